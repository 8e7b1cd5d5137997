#include "LateWakeUps.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace korvane::window {
namespace {

// Xlib's error handler is one per process and takes no context, hence this one pointer.
XErrorHandler defaultHandler = nullptr;

int ignoreLateWakeUp(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return defaultHandler ? defaultHandler(display, error) : 0;
}

}  // namespace

void ignoreLateWakeUps() {
    const XErrorHandler before = XSetErrorHandler(ignoreLateWakeUp);
    if (before != ignoreLateWakeUp) defaultHandler = before;
}

}  // namespace korvane::window
