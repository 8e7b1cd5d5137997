// The EGA's sixteen colours and the VGA's default 256-colour table.
#include "Palette.h"

namespace korvane {
namespace {

constexpr std::uint8_t from6(int level) { return static_cast<std::uint8_t>((level * 255 + 31) / 63); }

constexpr Rgb rgb6(int r, int g, int b) { return {from6(r), from6(g), from6(b)}; }

void putStandardSixteen(PaletteTable& table) {
    constexpr int lo = 0, mid = 42, hi = 63, half = 21;
    const Rgb sixteen[16] = {
        rgb6(lo, lo, lo),       rgb6(lo, lo, mid),    rgb6(lo, mid, lo),    rgb6(lo, mid, mid),
        rgb6(mid, lo, lo),      rgb6(mid, lo, mid),   rgb6(mid, half, lo),  rgb6(mid, mid, mid),
        rgb6(half, half, half), rgb6(half, half, hi), rgb6(half, hi, half), rgb6(half, hi, hi),
        rgb6(hi, half, half),   rgb6(hi, half, hi),   rgb6(hi, hi, half),   rgb6(hi, hi, hi),
    };
    for (int i = 0; i < 16; ++i)
        table[i] = sixteen[i];
}

// One ring of 24 hues around the colour wheel, from blue through magenta, red, yellow and
// green back to blue, with the given low, three middle and high 6-bit levels.
void putHueRing(PaletteTable& table, int start, int low, int m1, int m2, int m3, int high) {
    const int up[5] = {low, m1, m2, m3, high};
    int i = start;
    auto put = [&](int r, int g, int b) { table[i++] = rgb6(r, g, b); };
    for (int k = 0; k < 4; ++k)
        put(up[k], low, high);  // blue to magenta
    for (int k = 4; k > 0; --k)
        put(high, low, up[k]);  // magenta to red
    for (int k = 0; k < 4; ++k)
        put(high, up[k], low);  // red to yellow
    for (int k = 4; k > 0; --k)
        put(up[k], high, low);  // yellow to green
    for (int k = 0; k < 4; ++k)
        put(low, high, up[k]);  // green to cyan
    for (int k = 4; k > 0; --k)
        put(low, up[k], high);  // cyan to blue
}

PaletteTable makeEga() {
    PaletteTable table{};
    putStandardSixteen(table);
    return table;
}

PaletteTable makeVga() {
    PaletteTable table{};
    putStandardSixteen(table);
    const int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        table[16 + i] = rgb6(grey[i], grey[i], grey[i]);
    putHueRing(table, 32, 0, 16, 31, 47, 63);
    putHueRing(table, 56, 31, 39, 47, 55, 63);
    putHueRing(table, 80, 45, 49, 54, 58, 63);
    putHueRing(table, 104, 0, 7, 14, 21, 28);
    putHueRing(table, 128, 14, 17, 21, 24, 28);
    putHueRing(table, 152, 20, 22, 24, 26, 28);
    putHueRing(table, 176, 0, 4, 8, 12, 16);
    putHueRing(table, 200, 8, 10, 12, 14, 16);
    putHueRing(table, 224, 11, 12, 13, 15, 16);
    // 248 to 255 stay black.
    return table;
}

}  // namespace

const PaletteTable& paletteFor(ScreenMode mode) {
    static const PaletteTable ega = makeEga();
    static const PaletteTable vga = makeVga();
    return mode == ScreenMode::Vga256 ? vga : ega;
}

int paletteSize(ScreenMode mode) { return mode == ScreenMode::Vga256 ? 256 : 16; }

}  // namespace korvane
