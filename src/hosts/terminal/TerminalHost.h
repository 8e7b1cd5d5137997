// The terminal host.
#pragma once

#include <memory>

#include "platform/Host.h"

namespace korvane {

// Throws HostError when standard input and output are not a usable terminal.
std::unique_ptr<Host> makeTerminalHost();

}  // namespace korvane
