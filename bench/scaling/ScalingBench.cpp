// The sharp scaler's cost at the sizes the hosts use: whole screens of both modes into the web
// page's and the window's pictures, the terminal's two passes, and the small areas that a
// typed character or a cursor redraws. Each figure is printed beside its floor: writing the
// same output pixels with memset, the least that any scaler has to do.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/Scaling.h"
#include "platform/Screen.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

// A text screen full of coloured text, as the title and the prompts fill it.
Screen textScreen() {
    Screen s;
    for (int row = 1; row <= 25; ++row) {
        s.setTextPosition(row, 1);
        s.setTextColour(1 + row % 15);
        std::string line;
        for (int i = 0; i < 79; ++i)
            line += static_cast<char>(' ' + (row * 7 + i * 13) % 95);
        s.printText(line, false);
    }
    return s;
}

// A text screen of a few lines, as a prompt shows.
Screen promptScreen() {
    Screen s;
    for (int row = 2; row <= 25; row += 3) {
        s.setTextPosition(row, 10);
        s.setTextColour(row % 2 ? 7 : 14);
        s.printText("WHICH VIDEO TYPE DO YOU HAVE? 1 = EGA, 2 = VGA", false);
    }
    return s;
}

// A board of the graphics mode: a grid, discs of two colours and a line of text.
Screen boardScreen() {
    Screen s;
    s.setMode(ScreenMode::Vga256);
    for (int i = 0; i <= 10; ++i) {
        s.drawLine(60 + i * 20, 0, 60 + i * 20, 200, 7);
        s.drawLine(60, i * 20, 260, i * 20, 7);
    }
    for (int i = 0; i < 40; ++i)
        s.drawCircle(70 + (i % 10) * 20, 10 + (i / 10) * 40 + (i % 2) * 20, 7, i % 3 == 0 ? 9 : 12);
    s.setTextPosition(25, 1);
    s.printText("BLUE 20   RED 20", false);
    return s;
}

struct Case {
    const char* name;
    const Screen* screen;
    int targetWidth, targetHeight;
    // The source rectangle redrawn, or all of it when x1 is 0.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool twoPasses = false;  // scaleRows then compose, as the terminal draws
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
std::vector<double> timeIt(int runs, F&& f) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(runs));
    f();  // warm up
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    if (runs < 1) {
        std::fprintf(stderr, "usage: korvane_bench_scaling [RUNS]\n");
        return 2;
    }
    const Screen text = textScreen(), prompt = promptScreen(), board = boardScreen();
    const Case cases[] = {
        {"text 640x400 -> 1280x960 (page)", &text, 1280, 960},
        {"prompt 640x400 -> 1280x960 (page)", &prompt, 1280, 960},
        {"VGA 320x200 -> 1280x960 (page, window x4)", &board, 1280, 960},
        {"text 640x400 -> 960x720 (window x3)", &text, 960, 720},
        {"prompt 640x400 -> 960x720 (window x3)", &prompt, 960, 720},
        {"VGA 320x200 -> 960x720 (window x3)", &board, 960, 720},
        {"text 640x400 -> 1440x1080 (full HD)", &text, 1440, 1080},
        {"VGA 320x200 -> 1440x1080 (full HD)", &board, 1440, 1080},
        {"text 640x400 -> 1001x751 (odd)", &text, 1001, 751},
        {"text row 640x16 -> 1280x960", &text, 1280, 960, 0, 16 * 12, 640, 16 * 13},
        {"text cell 8x16 -> 1280x960", &text, 1280, 960, 8 * 40, 16 * 12, 8 * 41, 16 * 13},
        {"cursor 8x1 in VGA -> 1440x1080", &board, 1440, 1080, 8 * 10, 8 * 12 - 1, 8 * 11, 8 * 12},
        {"text 640x400 -> 1600x480 (terminal)", &text, 1600, 480, 0, 0, 0, 0, true},
        {"VGA 320x200 -> 640x192 (terminal)", &board, 640, 192, 0, 0, 0, 0, true},
    };
    std::printf(
        "Korvane scaler benchmark: median of %d runs, milliseconds; the floor writes the same output "
        "pixels with memset\n",
        runs);
    std::uint32_t sink = 0;  // read, so that no pass can be left out
    for (const Case& c : cases) {
        const IndexedFrame frame = c.screen->frame();
        std::uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            const Rgb rgb = (*frame.palette)[static_cast<std::size_t>(i)];
            colours[i] = 0xFF000000u | std::uint32_t{rgb.b} << 16 | std::uint32_t{rgb.g} << 8 | rgb.r;
        }
        std::vector<std::uint32_t> out(static_cast<std::size_t>(c.targetWidth) * c.targetHeight);
        picture::Scaler scaler;
        scaler.configure(frame.width, frame.height, c.targetWidth, c.targetHeight);
        int top = 0, bottom = c.targetHeight - 1, left = 0, right = c.targetWidth - 1;
        const int x1 = c.x1 > 0 ? c.x1 : frame.width, y1 = c.y1 > 0 ? c.y1 : frame.height;
        scaler.outputRowsFor(c.y0, y1, top, bottom);
        scaler.outputColumnsFor(c.x0, x1, left, right);
        std::vector<double> ms;
        if (c.twoPasses) {
            ms = timeIt(runs, [&] {
                scaler.scaleRows(frame.indices, colours, nullptr, c.y0, y1);
                scaler.compose(out.data(), c.targetWidth, top, bottom + 1);
            });
        } else {
            ms = timeIt(runs, [&] {
                scaler.render(frame.indices, colours, nullptr, out.data(), c.targetWidth, top, bottom + 1, left,
                              right + 1);
            });
        }
        int byte = 0;
        const std::vector<double> floor = timeIt(runs, [&] {
            byte ^= 1;
            for (int y = top; y <= bottom; ++y)
                std::memset(out.data() + static_cast<std::size_t>(y) * c.targetWidth + left, byte,
                            static_cast<std::size_t>(right - left + 1) * sizeof(std::uint32_t));
        });
        sink += out[static_cast<std::size_t>(top) * c.targetWidth + left];
        std::printf("  %-44s %8.4f ms (min %.4f)  floor %.4f ms  %4d x %-4d output pixels\n", c.name, median(ms),
                    *std::min_element(ms.begin(), ms.end()), median(floor), right - left + 1, bottom - top + 1);
    }
    return sink == 1 ? 1 : 0;
}
