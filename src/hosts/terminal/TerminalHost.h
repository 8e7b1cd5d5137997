// The terminal host.
#pragma once

#include <chrono>
#include <memory>

#include "platform/Host.h"

namespace korvane {

// While the program is busy its changes go out at most this often: about 30 frames a second,
// smooth to watch and few enough bytes for a terminal over a slow line.
inline constexpr auto TerminalBusyFramePeriod = std::chrono::milliseconds(33);

// Throws HostError when standard input and output are not a usable terminal.
std::unique_ptr<Host> makeTerminalHost();

}  // namespace korvane
