// Opens the window's and the terminal's host modules, so that a run maps only the libraries
// of the host it uses: SDL and Xlib for a window, libchafa, GLib and terminfo for a terminal,
// neither for a headless run.
#pragma once

#include <memory>

#include "platform/Host.h"
#include "window/WindowHost.h"

namespace korvane {

// Each module lies at a fixed place relative to the program's real file (its installed
// place, which the build tree copies); neither the current folder nor the environment can
// change which file is opened. Both throw HostError naming the file and the reason when it
// cannot be loaded, and whatever the host's start throws.
std::unique_ptr<Host> loadTerminalHost();
std::unique_ptr<Host> loadWindowHost(const WindowOptions& options);

}  // namespace korvane
