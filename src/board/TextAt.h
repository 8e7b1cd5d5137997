// Every message of the game is a line printed at a fixed row and column of the text grid.
#pragma once

#include <string_view>

#include "platform/Screen.h"

namespace korvane {

// Sets the text position, then prints the text and a line end.
inline void printLineAt(Screen& screen, int row, int column, std::string_view text) {
    screen.setTextPosition(row, column);
    screen.printText(text, true);
}

}  // namespace korvane
