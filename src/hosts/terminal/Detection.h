// How the graphics modes are shown in this terminal, and in how many colours: the user's
// choice in KORVANE_TERMINAL_GRAPHICS, else block symbols inside tmux (which passes images
// on unreliably), else kitty graphics or sixels where the terminal is known to have them;
// the colours the terminal's description gives.
#pragma once

#include <optional>
#include <string_view>

#include "CellGrid.h"

namespace korvane::terminal {

enum class PixelMode { Symbols, Sixels, Kitty };

struct TerminalTraits {
    bool insideMultiplexer = false;  // tmux or screen
    bool kitty = false;
    bool sixels = false;
};

// The mode for the variable's value (empty or unset: choose), or nothing for a value that is
// none of "symbols", "sixels" and "kitty".
std::optional<PixelMode> choosePixelMode(std::string_view requested, const TerminalTraits& traits);

// The depth for terminfo's `colors` (-1 where the terminal has no entry or gives none) and
// the COLORTERM variable, which alone tells of true colour: 256 colours only where the
// terminal says so, else the sixteen every colour terminal has.
ColourDepth chooseColourDepth(int terminfoColours, std::string_view colorterm);

// terminfo's `colors` for $TERM, or -1. Kept apart because <term.h> defines macros with
// everyday names.
int terminfoColours(int fd);

}  // namespace korvane::terminal
