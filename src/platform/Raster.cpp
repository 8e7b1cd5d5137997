// Pixels: lines, boxes, circles, the flood fill and the read-back of a pixel.
#include <cmath>
#include <cstdlib>

#include "Screen.h"

namespace korvane {

void Screen::putPixel(int x, int y, std::uint8_t colour) {
    if (x < 0 || x >= Width || y < 0 || y >= Height) return;
    putPixelUnchecked(x, y, colour);
}

int Screen::readPixel(int x, int y) const {
    ++activity_;
    if (!graphics() || x < 0 || x >= Width || y < 0 || y >= Height) return -1;
    return pixels_[y * Width + x];
}

void Screen::drawLine(int x1, int y1, int x2, int y2, int colour) {
    if (!graphics()) return;
    const std::uint8_t c = drawColour(colour);
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        putPixel(x1, y1, c);
        if (x1 == x2 && y1 == y2) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y1 += sy;
        }
    }
    touch();
}

void Screen::drawBox(int x1, int y1, int x2, int y2, int colour) {
    drawLine(x1, y1, x2, y1, colour);
    drawLine(x1, y2, x2, y2, colour);
    drawLine(x1, y1, x1, y2, colour);
    drawLine(x2, y1, x2, y2, colour);
}

// A midpoint ellipse: 320 x 200 pixels are taller than wide on a 4:3 tube, so the vertical
// radius is the horizontal one times 213/256. The outline is 8-connected, which is what
// keeps a 4-connected fill from leaking through it.
void Screen::drawCircle(int cx, int cy, double radius, int colour) {
    if (!graphics()) return;
    const std::uint8_t c = drawColour(colour);
    const long a = std::lround(radius);
    const long b = std::lround(radius * 213.0 / 256.0);
    auto plot4 = [&](long x, long y) {
        putPixel(static_cast<int>(cx + x), static_cast<int>(cy + y), c);
        putPixel(static_cast<int>(cx - x), static_cast<int>(cy + y), c);
        putPixel(static_cast<int>(cx + x), static_cast<int>(cy - y), c);
        putPixel(static_cast<int>(cx - x), static_cast<int>(cy - y), c);
    };
    if (a <= 0 || b <= 0) {
        for (long x = 0; x <= a; ++x)
            plot4(x, 0);
        for (long y = 0; y <= b; ++y)
            plot4(0, y);
        touch();
        return;
    }
    const long a2 = a * a, b2 = b * b;
    long x = 0, y = b;
    // Region 1: the slope is shallower than -1, step x.
    long px = 0, py = 2 * a2 * y;
    long p = b2 - a2 * b + a2 / 4;
    while (px < py) {
        plot4(x, y);
        ++x;
        px += 2 * b2;
        if (p < 0) {
            p += b2 + px;
        } else {
            --y;
            py -= 2 * a2;
            p += b2 + px - py;
        }
    }
    // Region 2: step y.
    p = b2 * (x * x + x) + b2 / 4 + a2 * (y - 1) * (y - 1) - a2 * b2;  // at (x + 1/2, y - 1)
    while (y >= 0) {
        plot4(x, y);
        --y;
        py -= 2 * a2;
        if (p > 0) {
            p += a2 - py;
        } else {
            ++x;
            px += 2 * b2;
            p += a2 - py + px;
        }
    }
    touch();
}

// A scan-line fill with its own stack of seeds. A run is the stretch of non-border pixels
// through a seed; each painted run seeds every run that touches it in the rows above and
// below. A run that already holds only the fill colour does not spread (the first excepted):
// that is what ends a fill whose fill colour differs from its border colour.
void Screen::floodFill(int x, int y, int fillColour, int borderColour) {
    if (!graphics() || x < 0 || x >= Width || y < 0 || y >= Height) return;
    const std::uint8_t fill = drawColour(fillColour);
    const std::uint8_t border = drawColour(borderColour);
    if (pixels_[y * Width + x] == border) return;

    fillStack_.clear();
    fillStack_.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    bool first = true;
    while (!fillStack_.empty()) {
        const Seed seed = fillStack_.back();
        fillStack_.pop_back();
        std::uint8_t* line = &pixels_[seed.y * Width];
        if (line[seed.x] == border) continue;
        int left = seed.x, right = seed.x;
        while (left > 0 && line[left - 1] != border)
            --left;
        while (right < Width - 1 && line[right + 1] != border)
            ++right;
        bool onlyFill = true;
        for (int i = left; i <= right && onlyFill; ++i)
            onlyFill = line[i] == fill;
        if (onlyFill && !first) continue;
        first = false;
        std::fill(line + left, line + right + 1, fill);
        markFrameRows(seed.y, seed.y + 1);
        for (int ny : {seed.y - 1, seed.y + 1}) {
            if (ny < 0 || ny >= Height) continue;
            const std::uint8_t* next = &pixels_[ny * Width];
            for (int i = left; i <= right; ++i) {
                if (next[i] != border && (i == left || next[i - 1] == border)) {
                    fillStack_.push_back({static_cast<std::int16_t>(i), static_cast<std::int16_t>(ny)});
                }
            }
        }
    }
    touch();
}

}  // namespace korvane
