// libFuzzer target: the number grammar of the prompt. Any line gives a number, "Redo" or
// "Overflow"; blanks around a line change nothing; integers written in decimal, &H and &O
// read back as themselves, and integers out of the 16-bit range overflow in every form.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/NumberGrammar.h"

namespace {

using korvane::NumberLine;

void require(bool condition) {
    if (!condition) std::abort();
}

bool same(const NumberLine& a, const NumberLine& b) {
    return a.kind == b.kind && (a.kind != NumberLine::Kind::Number || a.value == b.value);
}

void requireNumber(const std::string& line, long expected) {
    const NumberLine parsed = korvane::parseNumberLine(line);
    require(parsed.kind == NumberLine::Kind::Number && parsed.value == expected);
}

std::string written(unsigned long value, int base) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    return std::string(digits, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The editor takes at most 255 characters.
    if (size > 255) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    const NumberLine parsed = korvane::parseNumberLine(line);
    require(parsed.kind == NumberLine::Kind::Number || parsed.kind == NumberLine::Kind::Redo ||
            parsed.kind == NumberLine::Kind::Overflow);
    require(parsed.kind == NumberLine::Kind::Number || parsed.value == 0);
    if (size <= 250) require(same(korvane::parseNumberLine("  " + line + "   "), parsed));

    // A line of blanks, an optional sign and decimal digits only: the value is exact.
    std::string_view text = line;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    bool integer = !digits.empty();
    for (char c : digits)
        integer = integer && c >= '0' && c <= '9';
    if (integer) {
        while (digits.size() > 1 && digits.front() == '0')
            digits.remove_prefix(1);
        long magnitude = 0;
        const bool big = digits.size() > 6;
        if (!big) std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        const long value = negative ? -magnitude : magnitude;
        if (!big && value >= -32768 && value <= 32767) {
            require(parsed.kind == NumberLine::Kind::Number && parsed.value == value);
        } else {
            require(parsed.kind == NumberLine::Kind::Overflow);
        }
    }

    // A D is no exponent, and a bare & no octal form.
    if (!text.empty() && text.front() != '&' && text.find_first_of("Dd") != std::string_view::npos)
        require(parsed.kind == NumberLine::Kind::Redo);
    if (text.size() >= 2 && text.front() == '&' && std::string_view("HhOo").find(text[1]) == std::string_view::npos)
        require(parsed.kind == NumberLine::Kind::Redo);

    // Every 16-bit value reads back as itself, in decimal and, when it is not negative, in
    // &H and &O; the unsigned values above 32767 overflow in both.
    if (size >= 2) {
        const auto value = static_cast<std::int16_t>(data[0] | (data[1] << 8));
        requireNumber(std::to_string(value), value);
        requireNumber(" " + std::to_string(value) + ".0 ", value);
        const auto bits = static_cast<std::uint16_t>(value);
        for (const auto& [prefix, base] : {std::pair{"&H", 16}, std::pair{"&O", 8}}) {
            const std::string written16 = prefix + written(bits, base);
            if (value >= 0) {
                requireNumber(written16, value);
            } else {
                require(korvane::parseNumberLine(written16).kind == NumberLine::Kind::Overflow);
            }
        }
        require(korvane::parseNumberLine("&" + written(bits, 8)).kind == NumberLine::Kind::Redo);
    }
    return 0;
}
