// How the graphics modes are shown in this terminal: the user's choice in
// KORVANE_TERMINAL_GRAPHICS, else block symbols inside tmux (which passes images on
// unreliably), else kitty graphics or sixels where the terminal is known to have them.
#pragma once

#include <optional>
#include <string_view>

#include "Painters.h"

namespace korvane::terminal {

struct TerminalTraits {
    bool insideMultiplexer = false;  // tmux or screen
    bool kitty = false;
    bool sixels = false;
};

// The mode for the variable's value (empty or unset: choose), or nothing for a value that is
// none of "symbols", "sixels" and "kitty".
std::optional<PixelMode> choosePixelMode(std::string_view requested, const TerminalTraits& traits);

}  // namespace korvane::terminal
