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

// Decodes UTF-8 and keeps the printable characters code page 437 has; malformed bytes,
// control characters and characters it lacks are dropped.
std::string cp437FromUtf8(std::string_view utf8);

// Appends the character in UTF-8.
void appendUtf8(std::string& out, char32_t character);

}  // namespace korvane
