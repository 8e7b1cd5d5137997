// What the PC's line input accepted as a number for a 16-bit integer.
#include "NumberGrammar.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace korvane {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

NumberLine number(long value) { return {NumberLine::Kind::Number, static_cast<std::int16_t>(value)}; }
constexpr NumberLine redo{NumberLine::Kind::Redo, 0};
constexpr NumberLine overflow{NumberLine::Kind::Overflow, 0};

// &H, &O and bare &: unsigned 16-bit values read as two's complement.
NumberLine parseRadix(std::string_view text) {
    int base = 8;
    if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) {
        base = 16;
        text.remove_prefix(1);
    } else if (!text.empty() && (text[0] == 'O' || text[0] == 'o')) {
        text.remove_prefix(1);
    }
    if (text.empty()) return redo;
    unsigned long value = 0;
    bool tooBig = false;
    for (char c : text) {
        const int d = digitValue(c);
        if (d >= base) return redo;
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
        if (value > 0xFFFF) {
            tooBig = true;
            value = 0xFFFF;
        }
    }
    if (tooBig) return overflow;
    return number(value >= 0x8000 ? static_cast<long>(value) - 0x10000 : static_cast<long>(value));
}

NumberLine parseDecimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // Copied for the conversion, with D as E; sized from the text, which the editor keeps
    // to 255 characters but other callers need not.
    std::string digits(text.size() + 1, '\0');
    std::size_t n = 0;
    int wholeDigits = 0, mantissaDigits = 0;
    bool seenNonZero = false;
    while (i < text.size() && isDigit(text[i])) {
        if (text[i] != '0') seenNonZero = true;
        if (seenNonZero) ++wholeDigits;
        ++mantissaDigits;
        digits[n++] = text[i++];
    }
    if (i < text.size() && text[i] == '.') {
        digits[n++] = text[i++];
        while (i < text.size() && isDigit(text[i])) {
            ++mantissaDigits;
            digits[n++] = text[i++];
        }
    }
    if (mantissaDigits == 0) return redo;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        digits[n++] = 'e';
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            digits[n++] = text[i++];
        }
        const std::size_t exponentStart = i;
        while (i < text.size() && isDigit(text[i])) {
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
            digits[n++] = text[i++];
        }
        if (i == exponentStart) return redo;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return redo;

    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + n, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: which one the digits and exponent tell.
        if (wholeDigits + exponent > 0) return overflow;
        value = 0;
    } else if (result.ec != std::errc{}) {
        return redo;
    }
    if (negative) value = -value;
    const double rounded = std::nearbyint(value);  // the default rounding: halves to even
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) return overflow;
    return number(static_cast<long>(rounded));
}

}  // namespace

NumberLine parseNumberLine(std::string_view line) {
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ')
        line.remove_suffix(1);
    if (line.empty()) return number(0);
    if (line.front() == '&') return parseRadix(line.substr(1));
    return parseDecimal(line);
}

}  // namespace korvane
