// What the window needs of X11 beyond SDL: a reason when the display cannot be opened, an
// error handler that never ends the process, the end of the server said in one line, the
// icon at every size, and whether a window that vanished was destroyed from outside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::window {

// Empty when the X display opens; else "cannot open display NAME: why".
std::string x11DisplayProblem(const char* name);

// The Unix socket that a display name such as ":99" or "unix:99.0" is served on; empty for
// displays reached another way (over TCP, for instance).
std::string x11SocketPath(const std::string& name);

// Installs, for the rest of the process, an X error handler that records errors instead of
// ending the process, and an I/O error handler that says in one line that the server named
// `display` went away and ends with status 1 (nothing of the display is left to close).
// Call it before SDL_Init, which keeps and restores the handler it finds, and again after.
void installX11Handlers(const std::string& display);

// Whether the window still exists on the server (a round trip; an error is expected).
bool x11WindowExists(void* display, unsigned long window);

// Sleeps until the server has sent something or `milliseconds` pass, without SDL's event
// pump, which makes a dozen calls on the connection each time. True when the time passed with
// nothing to read (nothing for SDL either); false when there is something, or may be.
bool x11SleepUntilInput(void* display, int milliseconds);

// Sets _NET_WM_ICON from pictures of several sizes, each as ARGB pixels row by row.
struct IconPicture {
    int size = 0;
    std::vector<std::uint32_t> argb;
};
void setX11Icon(void* display, unsigned long window, const std::vector<IconPicture>& pictures);

}  // namespace korvane::window
