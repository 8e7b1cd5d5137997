// The host's command line, and the headless clock's start time.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Options.h"

namespace korvane::testing {
namespace {

// Checks parseOptions and parseClockOption through tables of cases, without starting a display or
// a clock. Rows of GoodCase run through the AreTaken body, which wants no error and then compares
// each option field; rows of BadCase want a one-line message holding a given fragment. A separate
// loop feeds control bytes in the arguments and looks at every byte of the message that comes
// back. ClockCase rows call the clock parser directly, so the limits of its format are tested
// apart from the rest of the command line.
struct GoodCase {
    const char* name;
    std::vector<std::string> arguments;
    Display display;
    const char* keys;        // "" when not given
    const char* screenshot;  // "" when not given
    double clock;
    bool help, version;
};

class GoodOptions : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptions, AreTaken) {
    const GoodCase& c = GetParam();
    const OptionsResult result = parseOptions(c.arguments);
    // ASSERT rather than EXPECT: after an error the case ends here, so the field checks below see
    // the options of accepted command lines only.
    ASSERT_EQ(result.error, "");
    const Options& o = result.options;
    EXPECT_EQ(o.display, c.display);
    // An option that was not given compares as "", which is how the rows write it.
    EXPECT_EQ(o.keysFile.value_or(""), c.keys);
    EXPECT_EQ(o.screenshotFile.value_or(""), c.screenshot);
    EXPECT_DOUBLE_EQ(o.clockSeconds, c.clock);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
}

// 43200 seconds after midnight, the clock expected of every row that gives no --clock.
constexpr double noon = 12 * 3600.0;

// Values come both as a word of their own and after an equals sign, and "--keys=a b.keys" must
// keep its blank. The clock 08:30:15.25 is 28800 + 1800 + 15.25 = 30615.25 seconds. The last row
// is the command line that BadOptions refuses as HeadlessWithoutKeys, plus --help, which makes it
// good. The lambda turns each row's name into the test's name, so names must be unique and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Options, GoodOptions,
    ::testing::Values(GoodCase{"None", {}, Display::Automatic, "", "", noon, false, false},
                      GoodCase{"Window", {"--display", "window"}, Display::Window, "", "", noon, false, false},
                      GoodCase{"Terminal", {"--display=terminal"}, Display::Terminal, "", "", noon, false, false},
                      GoodCase{"Headless",
                               {"--display", "headless", "--keys", "k.txt"},
                               Display::Headless,
                               "k.txt",
                               "",
                               noon,
                               false,
                               false},
                      GoodCase{"HeadlessInFull",
                               {"--keys=a b.keys", "--display=headless", "--screenshot", "out.png", "--clock",
                                "08:30:15.25"},
                               Display::Headless,
                               "a b.keys",
                               "out.png",
                               8 * 3600 + 30 * 60 + 15.25,
                               false,
                               false},
                      GoodCase{"Help", {"--help"}, Display::Automatic, "", "", noon, true, false},
                      GoodCase{"ShortHelp", {"-h"}, Display::Automatic, "", "", noon, true, false},
                      GoodCase{"Version", {"--version"}, Display::Automatic, "", "", noon, false, true},
                      GoodCase{"HelpOutranksAMissingKeys",
                               {"--display", "headless", "--help"},
                               Display::Headless,
                               "",
                               "",
                               noon,
                               true,
                               false}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadCase {
    const char* name;
    std::vector<std::string> arguments;
    // A fragment the message must contain, usually the word at fault or the option that is
    // lacking, so the wording around it can change freely.
    const char* says;
};

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, GiveOneLineOfError) {
    const OptionsResult result = parseOptions(GetParam().arguments);
    // No row has an empty fragment, so a command line accepted by mistake, with its empty error,
    // fails here too.
    EXPECT_NE(result.error.find(GetParam().says), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadOptions,
    ::testing::Values(
        BadCase{"UnknownOption", {"--frobnicate"}, "--frobnicate"}, BadCase{"UnknownShortOption", {"-x"}, "-x"},
        BadCase{"StrayWord", {"headless"}, "headless"}, BadCase{"UnknownDisplay", {"--display", "vnc"}, "vnc"},
        BadCase{"DisplayWithoutAValue", {"--display"}, "--display"},
        BadCase{"HeadlessWithoutKeys", {"--display", "headless"}, "--keys"},
        BadCase{"HeadlessWithoutKeysButAScreenshot", {"--display", "headless", "--screenshot", "s.png"}, "--keys"},
        BadCase{"KeysWithoutHeadless", {"--keys", "k"}, "headless"},
        BadCase{"ClockWithoutHeadless", {"--clock", "10:00:00"}, "headless"},
        BadCase{"KeysWithoutAValue", {"--display", "headless", "--keys"}, "--keys"},
        BadCase{"BadClock", {"--display", "headless", "--keys", "k", "--clock", "25:00:00"}, "25:00:00"},
        BadCase{"ValueForAFlag", {"--help=yes"}, "--help"}),
    [](const auto& p) { return std::string(p.param.name); });

// A word of the command line reaches the terminal in the message: its control bytes never do.
TEST(BadOptions, ShowOutsideBytesEscaped) {
    // A \x escape in a C++ literal takes in every hex digit after it, so the character following
    // one must not be a hex digit. The clock row writes \r before its 2 for that reason: \x0d2
    // would be read as a single escape. In the expected texts the doubled backslash stands for the
    // visible escape, such as the four characters \x1B.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {"display", {"--display", "\x1b]0;owned\x07"}, "not '\\x1B]0;owned\\x07'"},
        {"unknown option", {"--\x1b[2J"}, "unknown option '--\\x1B[2J'"},
        {"a stray word with a line end", {"a\nb\x9b"}, "unknown option 'a\\x0Ab\\x9B'"},
        {"picture", {"--picture", "\x07"}, "not '\\x07'"},
        {"clock", {"--display", "headless", "--keys", "k", "--clock", "1\r2"}, "not '1\\x0D2'"},
        {"a value for a flag", {"--help\x1b=yes"}, "option --help\\x1B takes no value"},
        {"a value missing", {"--display", "headless", "--keys"}, "option --keys needs a value"},
    };
    for (const auto& c : cases) {
        const std::string error = parseOptions(c.arguments).error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        // Printable ASCII only, 0x20 to 0x7E, which rules out line ends as well. The test holds
        // whether char is signed or not: byte 0x9B is negative and fails the first half, or is 155
        // and fails the second.
        for (const char byte : error)
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << c.name << ": " << error;
    }
}

struct ClockCase {
    const char* name;
    const char* text;
    bool good;
    double seconds;
    // GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it
    // the struct would be shown as raw bytes.
    friend void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name << " \"" << c.text << '"'; }
};

class ClockOption : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockOption, IsHoursMinutesSecondsAndHundredths) {
    // No row expects -1, so a parser that returned true without setting the value would be caught,
    // even for Midnight, where 0 is the right answer.
    double seconds = -1;
    EXPECT_EQ(parseClockOption(GetParam().text, seconds), GetParam().good) << GetParam().text;
    // For refused text just the return value counts; the seconds of those rows are fillers.
    if (GetParam().good) {
        EXPECT_DOUBLE_EQ(seconds, GetParam().seconds);
    }
}

// The good rows reach both ends of the day, and 08:05:03.07 is 28800 + 300 + 3.07 = 29103.07.
// Hundredths are either absent or exactly two digits after the dot. The rows with a sign or a
// leading blank have the same eight characters as a good time, so checking the length and the
// colons would not refuse them; each place must hold a digit.
INSTANTIATE_TEST_SUITE_P(
    Options, ClockOption,
    ::testing::Values(ClockCase{"Midnight", "00:00:00", true, 0}, ClockCase{"Noon", "12:00:00", true, 43200},
                      ClockCase{"LastHundredth", "23:59:59.99", true, 86399.99},
                      ClockCase{"EveryFieldWithALeadingZero", "08:05:03.07", true, 29103.07},
                      ClockCase{"Hour24", "24:00:00", false, 0}, ClockCase{"Minute60", "12:60:00", false, 0},
                      ClockCase{"Second60", "12:00:60", false, 0}, ClockCase{"OneDigitHour", "1:00:00", false, 0},
                      ClockCase{"NoSeconds", "12:00", false, 0},
                      ClockCase{"DotWithoutHundredths", "12:00:00.", false, 0},
                      ClockCase{"OneDigitHundredths", "12:00:00.5", false, 0},
                      ClockCase{"ThreeDigitHundredths", "12:00:00.123", false, 0},
                      ClockCase{"Letters", "aa:bb:cc", false, 0}, ClockCase{"MinusSign", "-1:00:00", false, 0},
                      ClockCase{"LeadingBlank", " 1:00:00", false, 0}, ClockCase{"PlusSign", "+1:00:00", false, 0},
                      ClockCase{"Dashes", "12-00-00", false, 0}, ClockCase{"Empty", "", false, 0},
                      ClockCase{"TrailingLetter", "12:00:00x", false, 0},
                      ClockCase{"LetterInMinutes", "12:0a:00", false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvane::testing
