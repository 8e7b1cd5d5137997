// The page's ?clock=HH:MM:SS.hh parameter: where the virtual clock starts.
#pragma once

#include <optional>
#include <string_view>

namespace korvane::web {

// Seconds since midnight for "HH:MM:SS" or "HH:MM:SS.hh"; nothing when malformed.
std::optional<double> parseClockParameter(std::string_view text);

}  // namespace korvane::web
