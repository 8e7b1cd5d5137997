// What the PC's line input accepted as a number for a 16-bit integer.
#include "NumberGrammar.h"

#include <algorithm>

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

// &H hexadecimal and &O octal: a value like any other, so &H8000 (32768) overflows.
NumberLine parseRadix(std::string_view text) {
    if (text.empty()) return redo;
    int base = 0;
    if (text[0] == 'H' || text[0] == 'h') base = 16;
    if (text[0] == 'O' || text[0] == 'o') base = 8;
    if (base == 0) return redo;  // a bare & is no number
    text.remove_prefix(1);
    if (text.empty()) return redo;
    unsigned long value = 0;
    bool tooBig = false;
    for (char c : text) {
        const int d = digitValue(c);
        if (d >= base) return redo;  // a bad digit anywhere is other text, even after an overflow
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
        if (value > 32767) {
            tooBig = true;
            value = 32767;
        }
    }
    if (tooBig) return overflow;
    return number(static_cast<long>(value));
}

NumberLine parseDecimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // The mantissa's digits without the point; `point` counts those before it.
    const std::size_t mantissaStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    long point = static_cast<long>(i - mantissaStart);
    std::string_view whole = text.substr(mantissaStart, i - mantissaStart), fraction;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        fraction = text.substr(fractionStart, i - fractionStart);
    }
    if (whole.empty() && fraction.empty()) return redo;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        const std::size_t exponentStart = i;
        while (i < text.size() && isDigit(text[i])) {
            // Far beyond any digit count the editor allows, so the cap changes no result.
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i == exponentStart) return redo;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return redo;

    // The rounding is decided on the decimal digits themselves: a conversion to a double
    // first would round 15.4999999999999999999 up to 15.5, and then to 16.
    const auto digitAt = [&](long k) -> int {
        if (k < 0) return 0;
        const auto index = static_cast<std::size_t>(k);
        if (index < whole.size()) return whole[index] - '0';
        if (index - whole.size() < fraction.size()) return fraction[index - whole.size()] - '0';
        return 0;
    };
    const long digitCount = static_cast<long>(whole.size() + fraction.size());
    long first = 0;  // the first significant digit
    while (first < digitCount && digitAt(first) == 0)
        ++first;
    if (first == digitCount) return number(0);
    point += exponent;  // the digits before the point, now counted from the mantissa's start
    // Six or more whole digits are beyond any 16-bit value.
    if (point - first > 5) return overflow;
    long magnitude = 0;
    for (long k = first; k < point; ++k)
        magnitude = magnitude * 10 + digitAt(k);
    const int half = digitAt(point);
    bool beyondHalf = false;
    for (long k = std::max(point + 1, first); k < digitCount && !beyondHalf; ++k)
        beyondHalf = digitAt(k) != 0;
    if (half > 5 || (half == 5 && (beyondHalf || magnitude % 2 == 1))) ++magnitude;
    if (magnitude > (negative ? 32768 : 32767)) return overflow;
    return number(negative ? -magnitude : magnitude);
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
