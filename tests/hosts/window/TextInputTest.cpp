// Typed UTF-8 text as code page 437 characters.
#include <gtest/gtest.h>

#include "window/TextInput.h"

namespace korvane::window {
namespace {

// Checks the conversion of typed text in two ways: cp437FromUtf8 on whole strings, then
// cp437FromUnicode on a range of code points. Text that is malformed or has no place in the code
// page must vanish without taking its valid neighbours with it.
TEST(TextInput, MapsUtf8ToCodePage437AndDropsWhatItLacks) {
    // A hex escape takes in all the hex digits that follow, so the euro row splits its literal:
    // otherwise \\xAC and the 2 after it would be read as one escape.
    const struct {
        const char* name;
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"ascii", "Aa1 ~", "Aa1 ~"},
        {"accented latin", "\xC3\xA9\xC3\x87\xC3\xBC", "\x82\x80\x81"},
        {"german sharp s", "\xC3\x9F", "\xE1"},
        {"pound and yen", "\xC2\xA3\xC2\xA5", "\x9C\x9D"},
        {"box and shade", "\xE2\x96\x91\xE2\x95\xAC\xE2\x96\x88", "\xB0\xCE\xDB"},
        {"greek and maths", "\xCF\x80\xE2\x88\x9E\xC2\xB1", "\xE3\xEC\xF1"},
        {"no-break space is 255", "\xC2\xA0", "\xFF"},
        {"euro sign is not there",
         "1\xE2\x82\xAC"
         "2",
         "12"},
        {"emoji is not there", "\xF0\x9F\x98\x80x", "x"},
        {"control characters come from keys", "\t\r\x1B\x7F", ""},
        {"latin-1 controls too", "\xC2\x85", ""},
        {"stray continuation byte", "a\x80z", "az"},
        {"truncated at the end", "a\xC3", "a"},
        {"broken sequence keeps the next character", "\xE2\x96Q", "Q"},
        {"overlong form", "\xC0\xAF\xE0\x80\xAF", ""},
        {"surrogate", "\xED\xA0\x80", ""},
        {"beyond unicode", "\xF4\x90\x80\x80", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437FromUtf8(c.utf8), c.expected) << c.name;
    }
}

TEST(TextInput, EveryUpperCharacterHasOneCodePoint) {
    // The table is a bijection on 128 to 255: no two characters share a code point.
    int found = 0;
    // The range starts at the no-break space, just past the Latin-1 controls. Code points the page
    // lacks must give a result below 0x80, or the count would pass 128.
    for (char32_t code = 0xA0; code < 0x2600; ++code) {
        const unsigned char c = cp437FromUnicode(code);
        if (c >= 0x80) ++found;
    }
    EXPECT_EQ(found, 128);
    EXPECT_EQ(cp437FromUnicode(U'\u00C7'), 0x80);
    EXPECT_EQ(cp437FromUnicode(U'\u00A0'), 0xFF);
    EXPECT_EQ(cp437FromUnicode(U'\u25A0'), 0xFE);
}

}  // namespace
}  // namespace korvane::window
