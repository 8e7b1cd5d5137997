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

#include "board/GameIcon.h"
#include "common/PngFile.h"
#include "platform/ProgramExit.h"
#include "platform/Screen.h"

namespace {

using namespace korvane;
using art::enlarge;
using art::Pixels;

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
    const Pixels pixels = art::drawIcon(size.value_or(0));
    if (pixels.indices.empty()) {
        std::fprintf(stderr, "korvane-art: an icon's size is a multiple of 16, not '%.*s'\n",
                     static_cast<int>(sizeText.size()), sizeText.data());
        return 2;
    }
    write(path, pixels, paletteFor(ScreenMode::Ega16), 16);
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
