// The texts that the screens print at fixed places and that a press may choose. The routines
// that draw the screens and the ones that tell what a press hit read these same tables.
#pragma once

#include <array>
#include <string_view>

namespace korvane {

// A line of a screen printed line by line from row 1; `key` is what choosing it types (0 when
// it is no choice).
struct ScreenLine {
    std::string_view text;
    char key = 0;
};

inline constexpr std::array<ScreenLine, 6> videoTypeScreen{{
    {"Korvane: a board of 100 cells, one keyboard, and as many games as you like"},
    {""},
    {"Select Video Type"},
    {""},
    {"1. EGA", '1'},
    {"2. VGA", '2'},
}};

struct LegendLine {
    std::string_view text;  // the number, " = " and the colour's name
    int colour;
};

// Printed from row 1, one line each. "0 = BLACK" is shown in grey: black text would not show
// on the black screen.
inline constexpr std::array<LegendLine, 16> colourLegend{{
    {"0 = BLACK", 8},
    {"1 = BLUE", 1},
    {"2 = GREEN", 2},
    {"3 = CYAN", 3},
    {"4 = RED", 4},
    {"5 = MAGENTA", 5},
    {"6 = BROWN", 6},
    {"7 = WHITE", 7},
    {"8 = GRAY", 8},
    {"9 = LIGHT BLUE", 9},
    {"10 = LIGHT GREEN", 10},
    {"11 = LIGHT CYAN", 11},
    {"12 = LIGHT RED", 12},
    {"13 = LIGHT MAGENTA", 13},
    {"14 = YELLOW", 14},
    {"15 = BRIGHT WHITE", 15},
}};

// A text at a place of the 40 x 25 grid; `key` is what choosing it types (0 when it is no
// choice).
struct PlacedText {
    int row, column;
    std::string_view text;
    char key = 0;
};

// The players question in the side panel; each line is erased with as many blanks.
inline constexpr std::array<PlacedText, 3> playersPrompt{{
    {9, 32, "PLAYERS"},
    {11, 31, "1. ONE", '1'},
    {13, 31, "2. TWO", '2'},
}};

// The pass and quit keys' legend: the letter between double quotes is shown in colour 10,
// the rest in colour 15; choosing it types the letter.
inline constexpr std::array<PlacedText, 2> keyLegends{{
    {20, 32, "\"P\"ass", 'P'},
    {22, 32, "\"Q\"uit", 'Q'},
}};

// Under the board at the end of a game; its "Y" and its "N" are the answers.
inline constexpr PlacedText replayPrompt{25, 1, "ANOTHER GAME [Y/N] "};

}  // namespace korvane
