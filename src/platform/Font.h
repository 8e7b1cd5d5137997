// Code page 437 glyphs of the adapters' two character sizes, built into the binary from the
// VGA console fonts at build time (see tools/psf2cpp.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace korvane {

// One byte per glyph row, bit 7 the leftmost pixel.
using Glyph8x8 = std::array<std::uint8_t, 8>;
using Glyph8x16 = std::array<std::uint8_t, 16>;

extern const std::array<Glyph8x8, 256> font8x8;    // graphics modes
extern const std::array<Glyph8x16, 256> font8x16;  // text mode

}  // namespace korvane
