// What changed between the frame a host last showed and the one it shows now, shared by the
// hosts that keep a copy of what they showed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Screen.h"

namespace korvane {

inline bool sameCursor(const CursorOverlay& a, const CursorOverlay& b) {
    return a.visible == b.visible && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.colour == b.colour;
}

// Whether two rows differ and, if so, from where to where ([first, last)), eight bytes at a
// time: the C library's memcmp goes byte by byte, and a changed line of text is a few
// characters of a row 640 wide.
inline bool rowDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size, int& first, int& last) {
    std::size_t i = 0;
    for (;; i += 8) {
        if (i + 8 > size) {
            while (i < size && a[i] == b[i])
                ++i;
            if (i == size) return false;
            break;
        }
        std::uint64_t p, q;
        std::memcpy(&p, a + i, 8);
        std::memcpy(&q, b + i, 8);
        if (p == q) continue;
        if constexpr (std::endian::native == std::endian::little) {
            i += static_cast<std::size_t>(std::countr_zero(p ^ q) / 8);
        } else {
            while (a[i] == b[i])
                ++i;
        }
        break;
    }
    first = static_cast<int>(i);
    std::size_t end = size;
    for (; end - i >= 8; end -= 8) {
        std::uint64_t p, q;
        std::memcpy(&p, a + end - 8, 8);
        std::memcpy(&q, b + end - 8, 8);
        if (p == q) continue;
        if constexpr (std::endian::native == std::endian::little)
            end -= static_cast<std::size_t>(std::countl_zero(p ^ q) / 8);
        break;
    }
    // The difference at `first` stops this walk.
    while (a[end - 1] == b[end - 1])
        --end;
    last = static_cast<int>(end);
    return true;
}

}  // namespace korvane
