// Placeholder until the SDL2 window host lands.
#include "WindowHost.h"

#include "platform/ProgramExit.h"

namespace korvane {

std::unique_ptr<Host> makeWindowHost() { throw HostError{"the window host is not built yet"}; }

}  // namespace korvane
