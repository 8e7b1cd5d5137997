// Placeholder until the terminal host lands.
#include "TerminalHost.h"

#include "platform/ProgramExit.h"

namespace korvane {

std::unique_ptr<Host> makeTerminalHost() { throw HostError{"the terminal host is not built yet"}; }

}  // namespace korvane
