// Build-time pictures for the desktop: the icons, drawn by the game's own raster code on an
// EGA screen and read back pixel by pixel, and the store screenshots, enlarged to 4:3. Both
// are enlarged by whole numbers with nearest neighbour, so every game pixel stays sharp.
//
//   korvane-art icon SIZE FILE                  an icon of SIZE x SIZE (16, 32, 48, 128, 256)
//   korvane-art enlarge XFACTOR YFACTOR IN OUT  an indexed PNG, each pixel XFACTOR x YFACTOR
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/BoardGeometry.h"
#include "common/PngFile.h"
#include "platform/ProgramExit.h"
#include "platform/Screen.h"

namespace {

using namespace korvane;

// A square of two by two board cells, each with its own outline, holding the opening
// position: player 1's colour on one diagonal, player 2's on the other. Two drawings, as
// a 16-pixel icon cannot be a 32-pixel one halved without losing the discs.
struct Art {
    int size;       // the square drawn, in screen pixels
    double radius;  // of each disc, horizontally
};
constexpr Art SmallArt{16, 2.0};
constexpr Art LargeArt{32, 5.0};
constexpr int Player1 = board::Blue, Player2 = board::Red;

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;
};

Pixels drawArt(const Art& art) {
    Screen screen;
    screen.setMode(ScreenMode::Ega16);
    const int cell = art.size / 2;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const int left = column * cell, top = row * cell;
            screen.drawBox(left, top, left + cell - 1, top + cell - 1, board::GridColour);
            screen.floodFill(left + 1, top + 1, board::Empty, board::GridColour);
            // The disc sits one pixel towards the outer edge, which keeps the four discs
            // symmetric about the centre of the square.
            const int x = column == 0 ? left + cell / 2 - 1 : left + cell / 2;
            const int y = row == 0 ? top + cell / 2 - 1 : top + cell / 2;
            const int colour = row == column ? Player1 : Player2;
            screen.drawCircle(x, y, art.radius, colour);
            screen.floodFill(x, y, colour, colour);
        }
    }
    Pixels pixels{art.size, art.size, {}};
    pixels.indices.reserve(static_cast<std::size_t>(art.size) * art.size);
    for (int y = 0; y < art.size; ++y)
        for (int x = 0; x < art.size; ++x)
            pixels.indices.push_back(static_cast<std::uint8_t>(screen.readPixel(x, y)));
    return pixels;
}

Pixels enlarge(const Pixels& from, int xFactor, int yFactor) {
    Pixels to{from.width * xFactor, from.height * yFactor, {}};
    to.indices.reserve(static_cast<std::size_t>(to.width) * to.height);
    for (int y = 0; y < to.height; ++y)
        for (int x = 0; x < to.width; ++x)
            to.indices.push_back(from.indices[static_cast<std::size_t>(y / yFactor) * from.width + x / xFactor]);
    return to;
}

void write(const std::string& path, const Pixels& pixels, const PaletteTable& palette, int paletteSize) {
    writeIndexedPng(path, IndexedFrame{pixels.width, pixels.height, pixels.indices.data(), &palette, paletteSize});
}

std::optional<int> wholeNumber(std::string_view text, int low, int high) {
    int value = 0;
    if (text.empty() || text.size() > 4) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

int icon(std::string_view sizeText, const std::string& path) {
    const std::optional<int> size = wholeNumber(sizeText, 1, 1024);
    // The large drawing where it fits a whole number of times, the small one otherwise.
    const Art* art = nullptr;
    if (size && *size % LargeArt.size == 0)
        art = &LargeArt;
    else if (size && *size % SmallArt.size == 0)
        art = &SmallArt;
    if (!art) {
        std::fprintf(stderr, "korvane-art: an icon's size is a multiple of 16, not '%.*s'\n",
                     static_cast<int>(sizeText.size()), sizeText.data());
        return 2;
    }
    const int factor = *size / art->size;
    write(path, enlarge(drawArt(*art), factor, factor), paletteFor(ScreenMode::Ega16), 16);
    return 0;
}

int enlargeFile(std::string_view xText, std::string_view yText, const std::string& in, const std::string& out) {
    const std::optional<int> x = wholeNumber(xText, 1, 16), y = wholeNumber(yText, 1, 16);
    if (!x || !y) {
        std::fputs("korvane-art: the factors are whole numbers from 1 to 16\n", stderr);
        return 2;
    }
    const IndexedImage image = readIndexedPng(in);
    PaletteTable palette{};
    for (std::size_t i = 0; i < image.palette.size() && i < palette.size(); ++i)
        palette[i] = image.palette[i];
    write(out, enlarge(Pixels{image.width, image.height, image.indices}, *x, *y), palette,
          static_cast<int>(image.palette.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "icon") return icon(args[1], args[2]);
        if (args.size() == 5 && args[0] == "enlarge") return enlargeFile(args[1], args[2], args[3], args[4]);
    } catch (const HostError& e) {
        std::fprintf(stderr, "korvane-art: %s\n", e.message.c_str());
        return 1;
    }
    std::fputs("usage: korvane-art icon SIZE FILE\n       korvane-art enlarge XFACTOR YFACTOR IN OUT\n", stderr);
    return 2;
}
