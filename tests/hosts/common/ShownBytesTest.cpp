// Outside bytes in messages: nothing from a file name or a command line reaches a terminal as
// a control sequence.
#include <gtest/gtest.h>

#include <string>

#include "common/ShownBytes.h"

namespace korvane {
namespace {

// Runs each byte string through both escaping functions and compares the results with hand-written
// ones. shownBytes writes whatever is not printable ASCII as \xNN, while shownText also lets
// well-formed UTF-8 through, except for control characters.
TEST(ShownBytes, EscapesEveryByteThatIsNotPrintableAscii) {
    const struct {
        const char* name;
        // A std::string, so that the NUL case can carry its length of 3. Some literals are split
        // because a hex escape would take a following 2 as another digit.
        std::string bytes;
        std::string strict;  // shownBytes
        std::string text;    // shownText
    } cases[] = {
        {"plain", "board.png", "board.png", "board.png"},
        {"a title sequence", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07", "\\x1B]0;owned\\x07"},
        {"a backslash is doubled", "a\\x1B", "a\\\\x1B", "a\\\\x1B"},
        {"a NUL", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
        {"DEL", "\x7f", "\\x7F", "\\x7F"},
        {"a UTF-8 letter", "Im\xc3\xa1genes", "Im\\xC3\\xA1genes", "Im\xc3\xa1genes"},
        {"a C1 control in UTF-8 (CSI)",
         "\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J", "\\xC2\\x9B2J"},
        {"an 8-bit CSI",
         "\x9b"
         "2J",
         "\\x9B2J", "\\x9B2J"},
        {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
        {"a sequence cut short", "\xe2\x82", "\\xE2\\x82", "\\xE2\\x82"},
        {"four bytes", "\xf0\x9f\x96\xbc", "\\xF0\\x9F\\x96\\xBC", "\xf0\x9f\x96\xbc"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownBytes(c.bytes), c.strict) << c.name;
        EXPECT_EQ(shownText(c.bytes), c.text) << c.name;
    }
}

// The limit counts the text before the dots: 50 letters become 40 plus "...", while exactly 40
// stay whole.
TEST(ShownBytes, CutsALongNameAtTheLimit) {
    EXPECT_EQ(shownBytes(std::string(50, 'a'), 40), std::string(40, 'a') + "...");
    EXPECT_EQ(shownText(std::string(50, 'a'), 40), std::string(40, 'a') + "...");
    EXPECT_EQ(shownBytes(std::string(40, 'a'), 40), std::string(40, 'a'));
}

}  // namespace
}  // namespace korvane
