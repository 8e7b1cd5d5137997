// The one symbol the window module exports, for the module and for the program that opens
// it. It returns a host from makeWindowHost(), or throws HostError as that does.
#pragma once

#include "WindowHost.h"

extern "C" korvane::Host* korvane_window_host(const korvane::WindowOptions& options);

namespace korvane {
inline constexpr const char* WindowEntryName = "korvane_window_host";
}
