// The first visit's first floor: the least WebAssembly a page can run for its first frame. A
// module of a few kilobytes, without a runtime, that fills the page's picture.
#include <emscripten/emscripten.h>

#include <cstdint>

namespace {
// The largest picture the benchmark's window has room for, 1280 x 1000 device pixels.
constexpr int Largest = 1280 * 1000;
std::uint32_t picture[Largest];
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t* fill(int width, int height) {
    if (width <= 0 || height <= 0 || width > Largest / height) return nullptr;
    for (int i = 0; i < width * height; ++i)
        picture[i] = 0xff000000u | (static_cast<std::uint32_t>(i / 4) * 2654435761u >> 8);
    return picture;
}
