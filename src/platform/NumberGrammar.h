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

// Blanks around one number: decimal with sign, fraction and E exponent, rounded half to even,
// or &H hexadecimal or &O octal; empty is 0. Outside -32768..32767 it is an overflow, in
// every form; anything else is to be typed again.
NumberLine parseNumberLine(std::string_view line);

}  // namespace korvane
