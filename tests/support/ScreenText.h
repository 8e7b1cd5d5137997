// Reading the screen back in tests: the text of a row and the colour of a pixel, taken from
// what the screen remembers and shows, so that looking never counts as the program's work.
#pragma once

#include <string>

#include "platform/Screen.h"

namespace korvane::testing {

// The text of a row as the screen remembers it (graphics modes too), blanks included.
std::string rowText(const Screen& screen, int row);
// The same without its trailing blanks.
std::string row(const Screen& screen, int row);
// The text without its trailing blanks.
std::string trimmed(std::string text);
// The text of a row from a column on, so many characters.
std::string textAt(const Screen& screen, int row, int column, int length);

// The palette index of a pixel of the picture. Unlike readPixel it is not the program's
// activity, which tells the keyboard whether the program is idle.
int pixel(const Screen& screen, int x, int y);

}  // namespace korvane::testing
