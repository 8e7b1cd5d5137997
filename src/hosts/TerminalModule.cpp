// Finds the terminal module from the program's own path and makes the host it holds.
#include "TerminalModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ProgramExit.h"
#include "terminal/TerminalModuleEntry.h"

#ifndef KORVANE_TERMINAL_MODULE
#error "KORVANE_TERMINAL_MODULE must name the module's path from the program's folder"
#endif

namespace korvane {
namespace {

// The folder of the running program, from the kernel rather than argv[0] or PATH.
std::string programFolder() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            throw HostError{std::string("cannot find the terminal host: /proc/self/exe: ") + std::strerror(errno)};
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

std::unique_ptr<Host> loadTerminalHost() {
    const std::string module = programFolder() + KORVANE_TERMINAL_MODULE;
    // Never closed: GLib, once started inside it, cannot be unloaded.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw HostError{std::string("cannot load the terminal host: ") + (why ? why : module.c_str())};
    }
    void* entry = ::dlsym(handle, TerminalEntryName);
    if (!entry)
        throw HostError{"cannot load the terminal host: " + module + " has no " + TerminalEntryName +
                        " (not a terminal module of this program)"};
    return std::unique_ptr<Host>(reinterpret_cast<decltype(&korvane_terminal_host)>(entry)());
}

}  // namespace korvane
