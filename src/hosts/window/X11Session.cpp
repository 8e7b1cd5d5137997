#include "X11Session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane::window {
namespace {

// Xlib's handlers are one per process and take no context, hence these few statics.
char lostLine[256] = "korvane: lost the connection to the X server\n";
unsigned long lastBadResource = 0;

int recordError(Display*, XErrorEvent* error) {
    // Xlib's default handler would end the process: a window closed or destroyed while SDL
    // still talks to it is not a reason to. The game notices a vanished window by itself.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) lastBadResource = error->resourceid;
    return 0;
}

int serverGone(Display*) {
    // Only async-signal-safe calls: Xlib is in no state to be called again.
    const ssize_t ignored = write(STDERR_FILENO, lostLine, std::strlen(lostLine));
    (void)ignored;
    _exit(1);
}

// Whether something listens on a Unix socket, and errno when not.
int connectError(const std::string& path, bool abstract) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) {
        close(fd);
        return ENAMETOOLONG;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int result = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 ? 0 : errno;
    close(fd);
    return result;
}

}  // namespace

std::string x11SocketPath(const std::string& name) {
    std::string rest = name;
    if (rest.rfind("unix:", 0) == 0)
        rest = rest.substr(4);
    else if (rest.empty() || rest.front() != ':')
        return {};
    rest = rest.substr(1);
    const auto dot = rest.find('.');
    if (dot != std::string::npos) rest.resize(dot);
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) return {};
    return "/tmp/.X11-unix/X" + rest;
}

std::string x11DisplayProblem(const char* name) {
    if (Display* display = XOpenDisplay(name)) {
        XCloseDisplay(display);
        return {};
    }
    const std::string shown = name ? name : "";
    std::string why = "the X server refused the connection (is this user allowed to use it? see xhost and XAUTHORITY)";
    if (const std::string socketPath = x11SocketPath(shown); !socketPath.empty()) {
        // Linux X servers listen on an abstract socket beside the file; either will do.
        const int error = connectError(socketPath, false);
        if (error != 0 && connectError(socketPath, true) != 0)
            why = "no X server is running there (" + socketPath + ": " + std::strerror(error) + ")";
    } else if (shown.find(':') == std::string::npos) {
        why = "not a display name (they look like :0 or host:0)";
    } else {
        why = "no X server answered at that address";
    }
    return "cannot open display " + shown + ": " + why;
}

void installX11Handlers(const std::string& display) {
    const std::string line = "korvane: lost the connection to the X server " + display + "\n";
    if (line.size() < sizeof lostLine) std::memcpy(lostLine, line.c_str(), line.size() + 1);
    XSetErrorHandler(recordError);
    XSetIOErrorHandler(serverGone);
}

bool x11WindowExists(void* display, unsigned long window) {
    auto* x = static_cast<Display*>(display);
    lastBadResource = 0;
    XWindowAttributes attributes;
    const Status got = XGetWindowAttributes(x, window, &attributes);
    return got != 0 && lastBadResource != window;
}

bool x11SleepUntilInput(void* display, int milliseconds) {
    auto* d = static_cast<Display*>(display);
    // The flush reads what has come (the socket is then empty), so the queue is asked after it.
    XFlush(d);
    if (XEventsQueued(d, QueuedAlready) > 0) return false;  // read already, not yet handled
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    return poll(&connection, 1, milliseconds) == 0;  // a signal or an error: let SDL look
}

void x11Flush(void* display) { XFlush(static_cast<Display*>(display)); }

X11SmallPresenter::~X11SmallPresenter() { detach(); }

void X11SmallPresenter::detach() {
    if (auto* image = static_cast<XImage*>(image_)) {
        image->data = nullptr;  // the pixels are the caller's
        XDestroyImage(image);
    }
    image_ = nullptr;
    if (gc_) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
    gc_ = nullptr;
}

bool X11SmallPresenter::attach(void* display, unsigned long window) {
    auto* d = static_cast<Display*>(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.depth != 24) return false;
    int formats = 0;
    XPixmapFormatValues* list = XListPixmapFormats(d, &formats);
    bool wide = false;
    for (int i = 0; i < formats; ++i)
        wide = wide || (list[i].depth == 24 && list[i].bits_per_pixel == 32);
    if (list) XFree(list);
    if (!wide) return false;
    // One pixel for now: put() gives it the caller's pixels and their size each time.
    XImage* image = XCreateImage(d, attributes.visual, 24, ZPixmap, 0, nullptr, 1, 1, 32, 4);
    if (!image) return false;
    // The pixels are in this machine's order; Xlib turns them round for a server of the other.
    const std::uint32_t one = 1;
    image->byte_order = *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
    display_ = display;
    window_ = window;
    image_ = image;
    gc_ = XCreateGC(d, window, 0, nullptr);
    if (!gc_) detach();
    return gc_ != nullptr;
}

void X11SmallPresenter::put(void* pixels, int width, int height, int pitch, int x, int y, int w, int h) {
    if (!gc_) return;
    auto* image = static_cast<XImage*>(image_);
    image->data = static_cast<char*>(pixels);
    image->width = width;
    image->height = height;
    image->bytes_per_line = pitch;
    XPutImage(static_cast<Display*>(display_), window_, static_cast<GC>(gc_), image, x, y, x, y,
              static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void setX11Icon(void* display, unsigned long window, const std::vector<IconPicture>& pictures) {
    auto* x = static_cast<Display*>(display);
    // Format 32 properties are arrays of long, whatever its size: width, height, pixels.
    std::vector<long> data;
    for (const IconPicture& p : pictures) {
        data.push_back(p.size);
        data.push_back(p.size);
        for (std::uint32_t pixel : p.argb)
            data.push_back(static_cast<long>(pixel));
    }
    const Atom icon = XInternAtom(x, "_NET_WM_ICON", False);
    XChangeProperty(x, window, icon, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
    XFlush(x);
}

}  // namespace korvane::window
