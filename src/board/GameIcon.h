// The game's icon, the opening position on two by two cells, drawn by the game's own raster
// code on an EGA screen and read back pixel by pixel: the installed icons are made of it at
// build time, and main hands it to the window for its own icon.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane::art {

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // EGA palette indices, row by row
};

// The icon at `size` x `size` pixels (a multiple of 16): the large drawing enlarged where it
// fits a whole number of times, the small one otherwise. Empty for any other size.
Pixels drawIcon(int size);

Pixels enlarge(const Pixels& from, int xFactor, int yFactor);

}  // namespace korvane::art
