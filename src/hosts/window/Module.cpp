// The window host's entry point when it is built as a module, which the program opens
// (src/hosts/HostModules.cpp). The host is handed over whole; the caller owns it.
#include "WindowHost.h"
#include "WindowModuleEntry.h"

extern "C" korvane::Host* korvane_window_host(const korvane::WindowOptions& options) {
    return korvane::makeWindowHost(options).release();
}
