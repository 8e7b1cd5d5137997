// The grammar of a typed number line, as the PC's line input read it into a 16-bit integer.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvane {

struct NumberLine {
    enum class Kind { Number, Redo, Overflow };
    Kind kind = Kind::Redo;
    std::int16_t value = 0;
};

// Blanks around the number; decimal with sign, fraction and exponent (E or D), rounded half
// to even; &H hexadecimal, &O or & octal, up to 16 bits in two's complement; empty is 0.
NumberLine parseNumberLine(std::string_view line);

}  // namespace korvane
