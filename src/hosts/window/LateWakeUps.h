// Closing the window on X11 without a stray error ending the process.
#pragma once

namespace korvane::window {

// SDL ends its own blocking wait by sending an event to the window over a second X
// connection. When the window is closed, that event can still be on its way as the window is
// destroyed; the server then answers BadWindow, and Xlib's default handler would end the
// process with status 1 while SDL shuts down. Call this before SDL_Init: SDL keeps the handler
// it finds and puts it back when it quits, so from then on that one answer is ignored and
// every other X error still goes to Xlib's default handler.
void ignoreLateWakeUps();

}  // namespace korvane::window
