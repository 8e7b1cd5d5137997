// The one symbol the terminal module exports (its version script), for the module and for the
// program that opens it. It returns a host from makeTerminalHost(), or throws HostError as
// that does.
#pragma once

#include "platform/Host.h"

extern "C" korvane::Host* korvane_terminal_host();

namespace korvane {
inline constexpr const char* TerminalEntryName = "korvane_terminal_host";
}
