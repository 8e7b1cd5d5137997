// Opens the terminal host's module, so that only a run in a terminal maps libchafa, GLib
// and terminfo.
#pragma once

#include <memory>

#include "platform/Host.h"

namespace korvane {

// The module lies at a fixed place relative to the program's real file (its installed
// place, which the build tree copies); neither the current folder nor the environment can
// change which file is opened. Throws HostError naming the file and the reason when it
// cannot be loaded, and whatever the host's start throws.
std::unique_ptr<Host> loadTerminalHost();

}  // namespace korvane
