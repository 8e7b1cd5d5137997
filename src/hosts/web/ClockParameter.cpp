/*
 * Checks the length and separators before reading digit pairs at fixed positions, then sums the
 * fields once all are in range.
 */
#include "ClockParameter.h"

namespace korvane::web {
namespace {

// The two digits at `at`, or -1.
int twoDigits(std::string_view text, std::size_t at) {
    // The caller's length check must cover at + 1, since operator[] checks no bounds.
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

}  // namespace

std::optional<double> parseClockParameter(std::string_view text) {
    if (text.size() != 8 && text.size() != 11) return std::nullopt;
    if (text[2] != ':' || text[5] != ':' || (text.size() == 11 && text[8] != '.')) return std::nullopt;
    const int hours = twoDigits(text, 0), minutes = twoDigits(text, 3), seconds = twoDigits(text, 6);
    const int hundredths = text.size() == 11 ? twoDigits(text, 9) : 0;
    // The -1 for a non-digit fails here too; two digits cannot exceed 99 hundredths.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || hundredths < 0)
        return std::nullopt;
    // "01:02:03.50" gives 3600 + 120 + 3 + 0.5 = 3723.5.
    return hours * 3600.0 + minutes * 60.0 + seconds + hundredths / 100.0;
}

}  // namespace korvane::web
