// The choice of pixel mode.
#include "Detection.h"

namespace korvane::terminal {

std::optional<PixelMode> choosePixelMode(std::string_view requested, const TerminalTraits& traits) {
    if (requested == "symbols") return PixelMode::Symbols;
    if (requested == "sixels") return PixelMode::Sixels;
    if (requested == "kitty") return PixelMode::Kitty;
    if (!requested.empty()) return std::nullopt;
    if (traits.insideMultiplexer) return PixelMode::Symbols;
    if (traits.kitty) return PixelMode::Kitty;
    if (traits.sixels) return PixelMode::Sixels;
    return PixelMode::Symbols;
}

}  // namespace korvane::terminal
