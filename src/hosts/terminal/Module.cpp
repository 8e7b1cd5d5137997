// The terminal host's entry point when it is built as a module, which the program opens
// (src/hosts/HostModules.cpp). The host is handed over whole; the caller owns it.
#include "TerminalHost.h"
#include "TerminalModuleEntry.h"

extern "C" korvane::Host* korvane_terminal_host() { return korvane::makeTerminalHost().release(); }
