// The first visit's second floor: the least a program built as the page's is (the same
// toolchain, exceptions and Asyncify, loaded by the runtime emscripten writes) does before its
// first frame. It asks the canvas's size, fills a picture of that size, puts it, and waits.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

// clang-format off
EM_JS(int, canvasWidth, (), { return Math.round(document.getElementById('c').clientWidth * devicePixelRatio); });
EM_JS(int, canvasHeight, (), { return Math.round(document.getElementById('c').clientHeight * devicePixelRatio); });
EM_JS(void, put, (const void* pixels, int width, int height), {
    const canvas = document.getElementById('c');
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d', {alpha: false})
        .putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height), 0, 0);
    performance.mark('first-frame');
});
// clang-format on

int main() {
    const int width = canvasWidth(), height = canvasHeight();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Opaque and not all one colour, as a picture is.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xff000000u | (static_cast<std::uint32_t>(i / 4) * 2654435761u >> 8);
    put(pixels.data(), width, height);
    // A program that then waits for its player, as the game does at its title.
    emscripten_sleep(1000);
    return 0;
}
