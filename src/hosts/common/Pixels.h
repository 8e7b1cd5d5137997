// How the hosts that draw pixels take them from the frame: the source pixel under the centre of
// a target pixel, a source row with the cursor drawn in, and the palette as 32-bit colours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/Palette.h"
#include "platform/Screen.h"

namespace korvane::picture {

// The source pixel under the centre of target pixel `at`, `sourceSize` pixels spread over
// `targetSize`: enlarged pixels are spread evenly, and a point maps back as the scaler drew it.
inline int centreSource(long long at, int targetSize, int sourceSize) {
    return static_cast<int>((2 * at + 1) * sourceSize / (2LL * targetSize));
}

// Source row `y` of a frame `width` pixels wide with the cursor drawn in: the frame's own row
// where the cursor is not, else `buffer` (`width` bytes) holding the row and the cursor.
inline const std::uint8_t* rowWithCursor(const std::uint8_t* indices, int width, const CursorOverlay* cursor, int y,
                                         std::uint8_t* buffer) {
    const std::uint8_t* in = indices + static_cast<std::size_t>(y) * width;
    if (!cursor || !cursor->visible || y < cursor->y || y >= cursor->y + cursor->height) return in;
    std::memcpy(buffer, in, static_cast<std::size_t>(width));
    for (int x = std::max(cursor->x, 0), to = std::min(cursor->x + cursor->width, width); x < to; ++x)
        buffer[x] = cursor->colour;
    return buffer;
}

// A colour as the bytes R, G, B, A in memory, the form a canvas's ImageData and libchafa's
// RGBA pixels take.
inline std::uint32_t rgbaPixel(Rgb c) {
    return 0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.r};
}

// The palette's 256 colours in a host's own 32-bit form.
template <typename Form>
void mapPalette(const PaletteTable& palette, std::uint32_t* colours, Form form) {
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = form(palette[i]);
}

}  // namespace korvane::picture
