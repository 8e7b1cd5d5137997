// The texts of the game's screens, those printed at fixed places with the blanks that erase
// them, and those that a press may choose. The routines that draw the screens and the ones
// that tell what a press hit read these same tables.
#pragma once

#include <array>
#include <string_view>

#include "board/TextAt.h"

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

// A line printed in a colour of its own.
struct ColouredLine {
    std::string_view text;
    int colour;
};

// The title's logo, drawn in medium shade ('#', code page 437 character 177) with a
// light-shade shadow ('.', character 176), after a blank line in its colour.
inline constexpr int titleLogoColour = 4;
inline constexpr std::array<std::string_view, 10> titleLogo{
    "  ##   ##   #####   ######   ##   ##    ###    ##   ##  #######",
    "  ##. ##.. ##...##  ##...##  ##.  ##.  ##.##   ###  ##. ##......",
    "  ##.##..  ##.  ##. ##.  ##. ##.  ##. ##.. ##  #### ##. ##.",
    "  ####..   ##.  ##. ######.. ##.  ##. ##.  ##. ##.####. #####",
    "  ##.##    ##.  ##. ##.##..   ## ##.. #######. ##. ###. ##....",
    "  ##. ##   ##.  ##. ##. ##    ##.##.  ##...##. ##.  ##. ##.",
    "  ##.  ##  ##.  ##. ##.  ##    ###..  ##.  ##. ##.  ##. ##.",
    "  ##.  ##.  #####.. ##.  ##.    #..   ##.  ##. ##.  ##. #######",
    "   ..   ..   .....   ..   ..     .     ..   ..  ..   ..  .......",
    " ...............................................................",
};

// Under the logo, each paragraph in its colour; the last colour stays for the pause's prompt.
inline constexpr std::array<ColouredLine, 11> titleLines{{
    {"", 4},
    {"", 4},
    {"                                VOQ KORVANE", 4},
    {"", 4},
    {"Version 1.0", 2},
    {"Reversi on a board of ten by ten, for one or two players", 2},
    {"Written for the PC's EGA and VGA screens", 2},
    {"", 3},
    {"Brought to today's desktops and terminals by the Korvane developers", 3},
    {"Free software: share it and change it", 3},
    {"", 7},
}};

// The number, " = " and the colour's name, printed from row 1, one line each. "0 = BLACK" is
// shown in grey: black text would not show on the black screen.
inline constexpr std::array<ColouredLine, 16> colourLegend{{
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

// The two colour questions under the legend.
inline constexpr std::array<std::string_view, 2> colourQuestions{"SELECT PLAYER 1 COLOR", "SELECT PLAYER 2 COLOR"};

// Above the turn indicator, for the whole game.
inline constexpr PlacedText boardTitle{2, 32, "KORVANE"};

// The players question in the side panel; each line is erased with as many blanks.
inline constexpr std::array<PlacedText, 3> playersPrompt{{
    {9, 32, "PLAYERS"},
    {11, 31, "1. ONE", '1'},
    {13, 31, "2. TWO", '2'},
}};

// The pass and quit keys' legend: the letter between double quotes is shown in colour 10,
// the rest in colour 15; choosing it types the letter. The final count erases each line from
// a column before it to the grid's edge.
inline constexpr std::array<PlacedText, 2> keyLegends{{
    {20, 32, "\"P\"ass", 'P', {31, 9}},
    {22, 32, "\"Q\"uit", 'Q', {31, 9}},
}};

// The final count in the side panel, cleared with the whole screen. Each side's count is
// printed at its place as it grows.
inline constexpr PlacedText finalWord{8, 33, "FINAL"};
inline constexpr PlacedText scoreWord{10, 33, "SCORE"};
inline constexpr PlacedText firstPlayerLabel{13, 31, "P1:"};
inline constexpr PlacedText secondPlayerLabel{15, 31, "P2: "};
inline constexpr PlacedText firstPlayerCount{13, 36, ""};
inline constexpr PlacedText secondPlayerCount{15, 36, ""};
inline constexpr PlacedText blueWins{19, 31, "BLUE WINS!"};
inline constexpr PlacedText redWins{19, 31, "RED WINS!"};
inline constexpr PlacedText tie{19, 31, "IT'S A TIE"};

// Under the board at the end of a game; its "Y" and its "N" are the answers.
inline constexpr PlacedText replayPrompt{25, 1, "ANOTHER GAME [Y/N] "};

static_assert(allErasable(playersPrompt));
static_assert(allErasable(keyLegends));
static_assert(allErasable(std::array{boardTitle, finalWord, scoreWord, firstPlayerLabel, secondPlayerLabel, blueWins,
                                     redWins, tie, replayPrompt}));

}  // namespace korvane
