// Finds a host module from the program's own path and makes the host it holds.
#include "HostModules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ProgramExit.h"
#include "terminal/TerminalModuleEntry.h"
#include "window/WindowModuleEntry.h"

#if !defined(KORVANE_TERMINAL_MODULE) || !defined(KORVANE_WINDOW_MODULE)
#error "KORVANE_TERMINAL_MODULE and KORVANE_WINDOW_MODULE must name the modules' paths from the program's folder"
#endif

namespace korvane {
namespace {

// The folder of the running program, from the kernel rather than argv[0] or PATH.
std::string programFolder(const std::string& host) {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) throw HostError{"cannot find the " + host + " host: /proc/self/exe: " + std::strerror(errno)};
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.rfind('/') + 1);
}

// The entry point `entryName` of the module at `relativePath` from the program's folder.
void* moduleEntry(const std::string& host, const char* relativePath, const char* entryName) {
    const std::string module = programFolder(host) + relativePath;
    // Never closed: the host it makes runs its code until the program ends, and GLib, once
    // started inside the terminal's, cannot be unloaded.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw HostError{"cannot load the " + host + " host: " + (why ? why : module.c_str())};
    }
    void* entry = ::dlsym(handle, entryName);
    if (!entry)
        throw HostError{"cannot load the " + host + " host: " + module + " has no " + entryName + " (not a " + host +
                        " module of this program)"};
    return entry;
}

}  // namespace

std::unique_ptr<Host> loadTerminalHost() {
    auto* make = reinterpret_cast<decltype(&korvane_terminal_host)>(
        moduleEntry("terminal", KORVANE_TERMINAL_MODULE, TerminalEntryName));
    return std::unique_ptr<Host>(make());
}

std::unique_ptr<Host> loadWindowHost(const WindowOptions& options) {
    auto* make =
        reinterpret_cast<decltype(&korvane_window_host)>(moduleEntry("window", KORVANE_WINDOW_MODULE, WindowEntryName));
    return std::unique_ptr<Host>(make(options));
}

}  // namespace korvane
