// The SDL2 window host.
#pragma once

#include <memory>

#include "platform/Host.h"

namespace korvane {

// Throws HostError with SDL's reason when no window can be opened.
std::unique_ptr<Host> makeWindowHost();

}  // namespace korvane
