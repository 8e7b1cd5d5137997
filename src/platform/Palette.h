// The standard colour tables of the two graphics adapters and of the text mode.
#pragma once

#include <array>
#include <cstdint>

#include "ScreenMode.h"

namespace korvane {

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

using PaletteTable = std::array<Rgb, 256>;

// Entries beyond the mode's colour count are black.
const PaletteTable& paletteFor(ScreenMode mode);

// How many palette entries the mode can show: 16, or 256 for Vga256.
int paletteSize(ScreenMode mode);

}  // namespace korvane
