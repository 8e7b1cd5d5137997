// The page's ?clock= parameter: the headless host's HH:MM:SS.hh, and nothing else.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web/ClockParameter.h"

namespace korvane::web {
namespace {

// Each table row becomes its own test, which parses the row's text and compares the result with
// the expected seconds since midnight, or with no value where the text must be refused.
struct ClockCase {
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters and
    // digits.
    const char* what;
    const char* text;
    // 12:34:56.78 gives 43200 + 2040 + 56 + 0.78 = 45296.78.
    std::optional<double> seconds;
};

const ClockCase clockCases[] = {
    {"Noon", "12:00:00", 43200.0},
    {"WithHundredths", "12:34:56.78", 12 * 3600.0 + 34 * 60.0 + 56 + 78 / 100.0},
    {"Midnight", "00:00:00.00", 0.0},
    {"LastHundredth", "23:59:59.99", 23 * 3600.0 + 59 * 60.0 + 59 + 99 / 100.0},
    {"HourTooLarge", "24:00:00", std::nullopt},
    {"MinuteTooLarge", "12:60:00", std::nullopt},
    {"SecondTooLarge", "12:00:60", std::nullopt},
    {"OneHundredthDigit", "12:00:00.5", std::nullopt},
    {"ShortHour", "1:00:00", std::nullopt},
    {"Letters", "ab:cd:ef", std::nullopt},
    {"WrongSeparator", "12-00-00", std::nullopt},
    {"Comma", "12:00:00,00", std::nullopt},
    {"Sign", "+2:00:00", std::nullopt},
    {"TrailingText", "12:00:00.00x", std::nullopt},
    {"Empty", "", std::nullopt},
};

class WebClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(WebClock, ParsesOnlyTheHeadlessForm) {
    const ClockCase& c = GetParam();
    // The comparison is exact, with no tolerance for rounding, and an empty result differs from
    // midnight's 0.0.
    EXPECT_EQ(parseClockParameter(c.text), c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Table, WebClock, ::testing::ValuesIn(clockCases),
                         [](const ::testing::TestParamInfo<ClockCase>& row) { return std::string(row.param.what); });

}  // namespace
}  // namespace korvane::web
