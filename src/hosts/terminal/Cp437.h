// Code page 437, the PC's character set, to and from Unicode: the screen's bytes become
// terminal characters, and characters typed in the terminal become the PC's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::terminal {

// The Unicode character that shows the byte; NUL shows as a blank.
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte for a typed character, or nothing where code page 437 has no such character.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// Appends the character in UTF-8.
void appendUtf8(std::string& out, char32_t character);

}  // namespace korvane::terminal
