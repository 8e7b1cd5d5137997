// Code page 437, the PC's character set, and Unicode: how hosts show the screen's bytes and
// turn typed characters into the bytes the PC's keyboard delivered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The character the PC showed for the byte, the graphic symbols of 1 to 31 and 127
// included; NUL shows as a blank.
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte of a character, or nothing where code page 437 has none. Below 128 every code
// maps to itself: control characters are the keys' own.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// A strict UTF-8 decoder fed one byte at a time, for text that arrives in pieces (a
// terminal's reads). Overlong forms, surrogates, code points above U+10FFFF and truncated
// sequences are malformed; a malformed sequence is dropped whole, never read as a control
// character.
class Utf8Decoder {
  public:
    // Not "Status": Xlib defines that as a macro, and the window host includes both.
    enum class Outcome : std::uint8_t {
        Pending,    // the byte belongs to a character not yet complete
        Character,  // a character is complete: character() holds it
        Malformed,  // what came so far is dropped
    };
    struct Step {
        Outcome status = Outcome::Pending;
        // With Malformed: the byte did not belong to the broken sequence and starts afresh,
        // so it must be fed again.
        bool again = false;
    };

    Step feed(std::uint8_t byte);
    char32_t character() const { return character_; }
    // True while a character is half read.
    bool pending() const { return remaining_ > 0; }
    // The input ended or was interrupted: a half-read character is dropped.
    void reset() { remaining_ = 0; }

  private:
    char32_t character_ = 0;
    int remaining_ = 0;
    // The range the next continuation byte must lie in: narrower than 80..BF only for the
    // second byte after E0, ED, F0 and F4, which is where overlong forms, surrogates and
    // values beyond U+10FFFF would start.
    std::uint8_t low_ = 0x80, high_ = 0xBF;
};

// Decodes UTF-8 and keeps the printable characters code page 437 has; malformed bytes,
// control characters and characters it lacks are dropped.
std::string cp437FromUtf8(std::string_view utf8);

// Appends the character in UTF-8.
void appendUtf8(std::string& out, char32_t character);

}  // namespace korvane
