#include "GameIcon.h"

#include "BoardGeometry.h"
#include "platform/Screen.h"

namespace korvane::art {
namespace {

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

}  // namespace

Pixels drawIcon(int size) {
    const Art* art = nullptr;
    if (size > 0 && size % LargeArt.size == 0)
        art = &LargeArt;
    else if (size > 0 && size % SmallArt.size == 0)
        art = &SmallArt;
    if (!art) return {};
    const int factor = size / art->size;
    return enlarge(drawArt(*art), factor, factor);
}

Pixels enlarge(const Pixels& from, int xFactor, int yFactor) {
    Pixels to{from.width * xFactor, from.height * yFactor, {}};
    to.indices.reserve(static_cast<std::size_t>(to.width) * to.height);
    for (int y = 0; y < to.height; ++y)
        for (int x = 0; x < to.width; ++x)
            to.indices.push_back(from.indices[static_cast<std::size_t>(y / yFactor) * from.width + x / xFactor]);
    return to;
}

}  // namespace korvane::art
