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

// Sends what is waiting in Xlib's buffer, then sleeps until the server has sent something or
// `milliseconds` pass, without SDL's event pump, which makes a dozen calls on the connection
// each time. True when the time passed with nothing to read (nothing for SDL either); false
// when there is something, or may be.
bool x11SleepUntilInput(void* display, int milliseconds);

// Sends what is waiting in Xlib's buffer.
void x11Flush(void* display);

// Shows a part of a picture of 32-bit pixels in the window with a plain XPutImage: the pixels
// travel in the request, so nothing waits for the server's answer, where SDL's shared memory
// present waits for a round trip each time (the larger part of a blink's cost).
class X11SmallPresenter {
  public:
    X11SmallPresenter() = default;
    ~X11SmallPresenter();
    X11SmallPresenter(const X11SmallPresenter&) = delete;
    X11SmallPresenter& operator=(const X11SmallPresenter&) = delete;
    // False, and nothing is ever put, unless the window's pixels are 32-bit ones of depth 24.
    bool attach(void* display, unsigned long window);
    bool attached() const { return gc_ != nullptr; }
    // Frees what attach() made; call it while the display is still open.
    void detach();
    // Puts [x, x + w) x [y, y + h) of `pixels` (width x height, `pitch` bytes a row) at the
    // same place in the window. The request waits in Xlib's buffer for the next flush, which
    // the caller makes (x11Flush, or the flush before a sleep), so that a blink costs one write.
    void put(void* pixels, int width, int height, int pitch, int x, int y, int w, int h);

  private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
    void* gc_ = nullptr;
    void* image_ = nullptr;  // made once and pointed at the caller's pixels for each put
};

// Sets _NET_WM_ICON from pictures of several sizes, each as ARGB pixels row by row.
struct IconPicture {
    int size = 0;
    std::vector<std::uint32_t> argb;
};
void setX11Icon(void* display, unsigned long window, const std::vector<IconPicture>& pictures);

}  // namespace korvane::window
