// Code page 437 and Unicode, both ways: what hosts show for the screen's bytes and what
// typed text becomes.
#include "platform/CodePage437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Bytes below 0x20 show as pictures, not as control characters: 0x1B is a left arrow. The
// exception here is 0x00, which shows as a space.
TEST(CodePage437, KnownCharacters) {
    const std::vector<std::pair<std::uint8_t, char32_t>> table{
        {0x00, U' '},      {0x01, U'\u263A'}, {0x1B, U'\u2190'}, {'A', U'A'},       {0x7F, U'\u2302'},
        {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0x9C, U'\u00A3'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'},
        {0xB2, U'\u2593'}, {0xC4, U'\u2500'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDF, U'\u2580'},
        {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xF9, U'\u2219'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& [byte, unicode] : table)
        EXPECT_EQ(cp437ToUnicode(byte), unicode) << int(byte);
}

// The low half is left out because it cannot wholly round-trip: 0x00 shows as a space, and a typed
// space stays 0x20.
TEST(CodePage437, EveryHighByteRoundTrips) {
    // The counter is an int because a std::uint8_t would wrap from 0xFF to 0 and the loop would
    // not end.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const auto back = unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
        // This has to be an ASSERT, since the next line dereferences the optional and an empty one
        // has no value to read.
        ASSERT_TRUE(back.has_value()) << byte;
        EXPECT_EQ(*back, byte);
    }
    EXPECT_FALSE(unicodeToCp437(U'\u20AC').has_value());  // the euro sign came later
}

// One character of each encoded length goes onto the same string, so appending must keep what is
// there. U+2592 splits into the bit groups 0010, 010110 and 010010, which give E2, 96 and 92.
TEST(CodePage437, Utf8Encoding) {
    std::string out;
    appendUtf8(out, U'A');
    appendUtf8(out, U'\u00E9');
    appendUtf8(out, U'\u2592');
    appendUtf8(out, U'\U0001FB00');
    EXPECT_EQ(out, "A\xc3\xa9\xe2\x96\x92\xf0\x9f\xac\x80");
}

// Whatever has no place in the code page is dropped without a substitute, and the text around it
// closes up. U+007F is dropped too, although byte 0x7F has a picture. The euro case splits its
// literal because a hex escape takes in every hex digit after it, so the 2 would join \xAC.
TEST(CodePage437, TypedUtf8KeepsWhatThePcHasAndDropsTheRest) {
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

// Every character the decoder gives, with U+FFFD standing for each malformed sequence it
// dropped; a half-read character at the end shows as "pending".
struct Decoded {
    std::u32string characters;
    // The default lets a case that ends on a whole character give only its text; the comparison
    // below covers this flag as well.
    bool pending = false;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

// A malformed step with again set has not used up its byte, so the index stays and the byte is fed
// once more. For E2 96 Q, the Q first reports the broken sequence and then comes out as itself.
// The loop ends only if a byte fed again is then accepted or used up.
Decoded decodeAll(std::string_view bytes) {
    Decoded out;
    Utf8Decoder decoder;
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Decoder::Step step = decoder.feed(static_cast<std::uint8_t>(bytes[i]));
        if (!(step.status == Utf8Decoder::Outcome::Malformed && step.again)) ++i;
        if (step.status == Utf8Decoder::Outcome::Character) out.characters += decoder.character();
        if (step.status == Utf8Decoder::Outcome::Malformed) out.characters += U'\uFFFD';
    }
    out.pending = decoder.pending();
    return out;
}

// The number of U+FFFD marks shows which bytes were used up. In ED A0 80 the out-of-range A0 goes
// with its lead and 80 is a stray, giving two marks. In C3 C3 A9 the second C3 is fed again and
// starts a good character. Control characters pass through here, unlike in cp437FromUtf8.
TEST(Utf8Decoder, WellFormedAndMalformedSequences) {
    const struct {
        const char* name;
        std::string bytes;
        Decoded expected;
    } cases[] = {
        {"ascii and controls", "A\r\x1b", {U"A\r\x1b"}},
        {"two bytes", "\xC3\xA9", {U"\u00E9"}},
        {"three bytes", "\xE2\x96\x91", {U"\u2591"}},
        {"four bytes", "\xF0\x9F\x98\x80", {U"\U0001F600"}},
        {"lowest of each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", {U"\u0080\u0800\U00010000"}},
        {"highest of unicode", "\xF4\x8F\xBF\xBF", {U"\U0010FFFF"}},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {U"\uD7FF\uE000"}},
        // The overlong Enter: the first two bytes are broken, the third a stray continuation.
        {"overlong three-byte CR", "\xE0\x80\x8D", {U"\uFFFD\uFFFD"}},
        {"overlong two-byte slash", "\xC0\xAF", {U"\uFFFD\uFFFD"}},
        {"overlong four-byte", "\xF0\x80\x80\x80", {U"\uFFFD\uFFFD\uFFFD"}},
        {"surrogate", "\xED\xA0\x80", {U"\uFFFD\uFFFD"}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {U"\uFFFD\uFFFD\uFFFD"}},
        {"never a lead byte", "\xF5\xFF\xC1", {U"\uFFFD\uFFFD\uFFFD"}},
        {"stray continuation", "\x80x", {U"\uFFFDx"}},
        {"truncated by a new character", "\xE2\x96Q", {U"\uFFFDQ"}},
        {"truncated by a new lead", "\xC3\xC3\xA9", {U"\uFFFD\u00E9"}},
        {"truncated at the end", "a\xE2\x96", {U"a", true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeAll(c.bytes), c.expected) << c.name;
}

// Without the reset, the carriage return would meet a half-read three-byte character and be
// reported as Malformed first.
TEST(Utf8Decoder, ResetDropsAHalfCharacter) {
    Utf8Decoder decoder;
    decoder.feed(0xE2);
    decoder.reset();
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.feed('\r').status, Utf8Decoder::Outcome::Character);
    EXPECT_EQ(decoder.character(), U'\r');
}

}  // namespace
}  // namespace korvane
