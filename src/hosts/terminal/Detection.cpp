// The choice of pixel mode and colour depth.
#include "Detection.h"

namespace korvane::terminal {

std::optional<PixelMode> choosePixelMode(std::string_view requested, const TerminalTraits& traits) {
    if (requested == "symbols") return PixelMode::Symbols;
    if (requested == "sixels") return PixelMode::Sixels;
    if (requested == "kitty") return PixelMode::Kitty;
    // A name that matched nothing above ends here rather than falling back to detection, while a
    // valid name has already won, even inside a multiplexer.
    if (!requested.empty()) return std::nullopt;
    if (traits.insideMultiplexer) return PixelMode::Symbols;
    if (traits.kitty) return PixelMode::Kitty;
    if (traits.sixels) return PixelMode::Sixels;
    return PixelMode::Symbols;
}

ColourDepth chooseColourDepth(int terminfoColours, std::string_view colorterm) {
    if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::Direct;
    // Without a COLORTERM match the count decides: 16777216 or more is direct, and -1 falls
    // through to the sixteen pens.
    if (terminfoColours >= (1 << 24)) return ColourDepth::Direct;  // the "-direct" entries
    if (terminfoColours >= 256) return ColourDepth::Indexed256;
    return ColourDepth::Indexed16;
}

}  // namespace korvane::terminal
