// The choice of pixel mode and of colour depth.
#include <gtest/gtest.h>

#include <vector>

#include "terminal/Detection.h"

namespace korvane::terminal {
namespace {

// A request is honoured whatever the traits say, even inside tmux, and an empty one leaves the
// choice to them. A name that is unknown or in another case gives nullopt and no fallback mode.
TEST(Detection, PixelMode) {
    struct Case {
        const char* name;
        const char* requested;
        TerminalTraits traits;
        std::optional<PixelMode> mode;
    };
    // With no request, the first trait forces Symbols even when the other two are set. Without it
    // the second wins over the third, so a terminal with both gets Kitty.
    const std::vector<Case> cases{
        {"plain terminal", "", {false, false, false}, PixelMode::Symbols},
        {"kitty", "", {false, true, true}, PixelMode::Kitty},
        {"sixels", "", {false, false, true}, PixelMode::Sixels},
        {"inside tmux", "", {true, true, true}, PixelMode::Symbols},
        {"asked for sixels in tmux", "sixels", {true, false, false}, PixelMode::Sixels},
        {"asked for kitty", "kitty", {true, false, false}, PixelMode::Kitty},
        {"asked for symbols", "symbols", {false, true, true}, PixelMode::Symbols},
        {"bad value", "pixels", {false, false, false}, std::nullopt},
        {"wrong case", "Kitty", {false, false, false}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choosePixelMode(c.requested, c.traits), c.mode) << c.name;
}

// A colorterm of truecolor or 24bit outranks the count, so 8 colours with 24bit still gives
// Direct; other text leaves the count to decide. A count of -1 falls to Indexed16.
TEST(Detection, ColourDepth) {
    const struct {
        const char* name;
        int colours;
        const char* colorterm;
        ColourDepth depth;
    } cases[] = {
        {"vt100 has no colours", -1, "", ColourDepth::Indexed16},
        {"linux console", 8, "", ColourDepth::Indexed16},
        {"xterm", 8, "", ColourDepth::Indexed16},
        {"sixteen", 16, "", ColourDepth::Indexed16},
        {"xterm-256color", 256, "", ColourDepth::Indexed256},
        {"COLORTERM says true colour", 256, "truecolor", ColourDepth::Direct},
        {"COLORTERM says 24bit", 8, "24bit", ColourDepth::Direct},
        {"COLORTERM names no depth", 256, "rxvt-xpm", ColourDepth::Indexed256},
        {"a -direct entry", 1 << 24, "", ColourDepth::Direct},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseColourDepth(c.colours, c.colorterm), c.depth) << c.name;
}

}  // namespace
}  // namespace korvane::terminal
