// Typed text as the emulated PC's keyboard delivers it: code page 437 characters.
#pragma once

#include <string>
#include <string_view>

namespace korvane::window {

// The code page 437 character of a Unicode code point, or 0 when it has none. Control
// characters have none: they come from key events, not from typed text.
unsigned char cp437FromUnicode(char32_t code);

// Decodes UTF-8 and keeps the characters code page 437 has; malformed bytes and characters
// it lacks are dropped.
std::string cp437FromUtf8(std::string_view utf8);

}  // namespace korvane::window
