// The private X server and the outside tools that drive it.
#include "XvfbSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Starts a private Xvfb display and an optional openbox on it, then watches and drives windows
// there through Xlib. Child processes start through spawnWith and end through Process::kill, with
// waitExit doing the reaping in between. Functions that take a display name open a short-lived
// Connection of their own, and the waits go through waitUntil, which polls a condition up to a
// deadline. A caller first needs a running Server, then the window manager if fullscreen or
// reparenting matters, then findWindow for the window id that awaitReady and the closing functions
// take.
extern char** environ;

namespace korvane::xvfb {

// Reads the pipe to its end before pclose, so a command with much output never blocks on a full
// pipe. The status is -1 when the pipe could not be opened or the shell did not exit normally.
std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool haveTool(const char* name) {
    int status = 0;
    run(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

// An empty result has two meanings, told apart by pid: still positive when the time ran out, -1
// when waitpid failed and there is nothing left to wait for. This is why running() looks at pid
// again after calling it. The deadline is tested after waitpid, so 0 seconds still makes one check
// without blocking.
std::optional<int> Process::waitExit(double seconds) {
    if (pid <= 0) return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got < 0) {
            pid = -1;
            return std::nullopt;
        }
        if (got == pid) {
            // Once reaped, the number may be given to another process, so it is forgotten here and
            // a later kill() does nothing.
            pid = -1;
            // Death by a signal is reported as a shell does it: SIGTERM, signal 15, gives 128 + 15
            // = 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Process::kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // Time for an X server to remove its lock and socket, even on a busy machine.
    if (!waitExit(10)) {
        ::kill(pid, SIGKILL);
        // SIGKILL ends the process but does not reap it; this wait keeps a zombie from staying
        // behind.
        waitExit(10);
    }
    pid = -1;
}

namespace {

// The pointers lead into the strings themselves, so the vector must outlive the result and stay
// unchanged while it is used. The closing null is what the exec family takes as the end of the
// list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Takes argv and env by value because argv may be extended and both must hand out writable
// pointers. A passFd of 0 or more becomes descriptor 3 in the child; -1 passes none. The result
// has a pid of -1 when the spawn fails.
Process spawnWith(std::vector<std::string> argv, std::vector<std::string> env, const std::string& cwd,
                  const std::string& outFile, const std::string& errFile, int passFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    // File actions run in the order they were added. With the folder changed last, relative names
    // in outFile and errFile are resolved against this process's folder, not against cwd.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // A parent that ignores SIGCHLD would have its children reaped before they could be waited for.
    signal(SIGCHLD, SIG_DFL);
    // Ended with this process, even when it is killed (a test run out of time): nothing of a
    // test outlives it. setpriv execs the program, which keeps its pid.
    static const bool canTie = haveTool("setpriv");
    // Has to come before pointers() is called, since inserting moves the strings. {"Xvfb",
    // "-noreset"} becomes setpriv --pdeathsig TERM -- Xvfb -noreset, where "--" keeps setpriv from
    // reading the program's options as its own.
    if (canTie) argv.insert(argv.begin(), {"setpriv", "--pdeathsig", "TERM", "--"});
    Process p;
    auto args = pointers(argv);
    auto envp = pointers(env);
    // With setpriv in front, success here only says that setpriv started. A program that cannot be
    // run shows later as an early exit, not as a pid of -1.
    if (posix_spawnp(&p.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

}  // namespace

Process spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
              const std::string& outFile, const std::string& errFile) {
    return spawnWith(argv, env, cwd, outFile, errFile, -1);
}

// Matches the name together with its "=" at the start of the entry, so "DISPLAY" drops
// "DISPLAY=:0" but keeps "WAYLAND_DISPLAY=wayland-0".
std::vector<std::string> environmentWithout(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool drop = false;
        for (const std::string& name : names)
            drop = drop || entry.rfind(name + "=", 0) == 0;
        if (!drop) out.push_back(entry);
    }
    return out;
}

std::vector<std::string> gameEnvironment(const std::string& display, const std::string& picturesFolder) {
    // The old values go first so that each variable appears once. Without WAYLAND_DISPLAY, a
    // toolkit that prefers Wayland does not open its window on the user's own session.
    auto env = environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "XDG_PICTURES_DIR"});
    env.push_back("DISPLAY=" + display);
    env.push_back("XDG_PICTURES_DIR=" + picturesFolder);
    return env;
}

namespace {

// Xlib's default handler ends the process on a protocol error. The handler is set for the whole
// process, not for one connection, and its return value is ignored.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// A server killed before it could clean up leaves its lock and socket behind. Only while the
// lock still names it: once it is gone, another test's server may own the display.
void removeLeftovers(const std::string& number, pid_t server) {
    const std::string lock = "/tmp/.X" + number + "-lock";
    std::ifstream in(lock);
    long owner = 0;
    // The lock file holds the server's pid as padded text, which >> reads past the blanks. A
    // missing or unreadable file, or another owner, leaves both files alone.
    if (!(in >> owner) || owner != server) return;
    std::remove(("/tmp/.X11-unix/X" + number).c_str());
    std::remove(lock.c_str());
}

// A connection of our own; errors about windows that went away in the meantime, or a focus
// asked for a moment too early, are answered by the next poll, not by ending the test.
struct Connection {
    Display* x = nullptr;
    // On a loaded machine the server refuses a connection now and then: asked again.
    explicit Connection(const std::string& display) {
        XSetErrorHandler(ignoreXError);
        // x stays null when no connection came within the default patience, so users of a
        // Connection test it first.
        waitUntil([&] { return (x = XOpenDisplay(display.c_str())) != nullptr; });
    }
    ~Connection() {
        if (x) XCloseDisplay(x);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

// Empty when the property is absent or is not a single 32-bit item. Xlib hands out format 32 data
// as an array of long, even where long has 64 bits, hence the cast to unsigned long.
std::optional<unsigned long> cardinal(Display* x, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return value;
}

// Reads at most 64 atoms. An atom whose name cannot be fetched is kept as "?", so it still shows
// in a failure message.
std::vector<std::string> atomList(Display* x, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* atomName = XGetAtomName(x, atoms[i]);
            names.push_back(atomName ? atomName : "?");
            if (atomName) XFree(atomName);
        }
    }
    if (data) XFree(data);
    return names;
}

// Depth first, in stacking order, as xdotool search walks the tree.
Window windowOf(Display* x, Window at, unsigned long pid) {
    // An empty optional never equals a number, so windows without the property are passed over and
    // their children searched.
    if (cardinal(x, at, "_NET_WM_PID") == pid) return at;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // A window that went away during the walk makes the query fail; its branch then counts as
    // holding no match.
    if (!XQueryTree(x, at, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = windowOf(x, children[i], pid);
    if (children) XFree(children);
    return found;
}

struct WindowState {
    bool exists = false, viewable = false, reparented = false, fullscreen = false;
    Geometry geometry;
    unsigned long focus = 0;
    int screenWidth = 0, screenHeight = 0;
    std::string wmState;
};

// Collects the state through several separate requests, so it is not one atomic snapshot. A window
// that is already gone returns the defaults, with exists false.
WindowState stateOf(Display* x, Window window) {
    WindowState s;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, window, &a)) return s;
    s.exists = true;
    s.viewable = a.map_state == IsViewable;
    s.screenWidth = WidthOfScreen(a.screen);
    s.screenHeight = HeightOfScreen(a.screen);
    Window root = 0, parent = 0, *children = nullptr, child = 0;
    unsigned int count = 0;
    // A reparenting window manager puts the window inside a frame of its own, so its parent is
    // then no longer the root.
    if (XQueryTree(x, window, &root, &parent, &children, &count)) s.reparented = parent != root;
    if (children) XFree(children);
    int rx = 0, ry = 0;
    // The attributes give a position relative to the parent. A borderless window at (1, 20) inside
    // a frame whose origin is at (100, 50) on the screen is translated to (101, 70).
    XTranslateCoordinates(x, window, a.root, 0, 0, &rx, &ry, &child);
    s.geometry = {rx, ry, a.width, a.height};
    for (const std::string& name : atomList(x, window, "_NET_WM_STATE")) {
        s.wmState += (s.wmState.empty() ? "" : " ") + name;
        s.fullscreen = s.fullscreen || name == "_NET_WM_STATE_FULLSCREEN";
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    s.focus = focus;
    return s;
}

std::string describe(const WindowState& s) {
    if (!s.exists) return "no such window";
    std::ostringstream out;
    out << (s.viewable ? "viewable" : "not viewable") << ", " << (s.reparented ? "reparented" : "a child of the root")
        << ", _NET_WM_STATE [" << s.wmState << "], " << s.geometry.width << " x " << s.geometry.height << " at ("
        << s.geometry.x << ", " << s.geometry.y << ") on a screen of " << s.screenWidth << " x " << s.screenHeight
        << ", the focus on window 0x" << std::hex << s.focus;
    return out.str();
}

std::string describe(unsigned long window, const Readiness& want) {
    std::ostringstream out;
    // std::hex stays in force on the stream; without std::dec a width of 640 would be printed as
    // 280.
    out << "window 0x" << std::hex << window << std::dec << " viewable";
    if (want.managed) out << ", reparented by the window manager";
    if (want.fullscreen) out << ", fullscreen and as large as the screen";
    if (want.width) out << ", " << want.width << " x " << want.height;
    out << ", its geometry settled, with the input focus";
    return out.str();
}

}  // namespace

// The condition is tested before the deadline, so it runs at least once even with 0 seconds, and a
// last success counts although the time is up.
bool waitUntil(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Shared by the xprop command that sets the property and the check that looks for it, so both
// always use the same name.
constexpr const char* StartedMark = "_KORVANE_TEST_WM_STARTED";

Process startWindowManager(const std::string& display) {
    auto env = environmentWithout({"DISPLAY"});
    env.push_back("DISPLAY=" + display);
    // Its _NET_SUPPORTING_WM_CHECK comes before it handles the windows that ask to be mapped:
    // a window mapped in between was now and then never managed. Its startup command runs
    // once it is ready, and marks the root window.
    const std::string mark = StartedMark;
    Process manager = spawn(
        {"openbox", "--sm-disable", "--startup", "xprop -root -f " + mark + " 8s -set " + mark + " yes"}, env, "/");
    Connection c(display);
    const auto started = [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool marked =
            XGetWindowProperty(c.x, DefaultRootWindow(c.x), XInternAtom(c.x, StartedMark, False), 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            type != None;
        if (data) XFree(data);
        return marked;
    };
    // The wait also ends when openbox exits, which saves sitting out the full patience; the second
    // running() then tells that case from success. A missing connection or failed spawn goes
    // straight to the cleanup below.
    if (c.x && manager.pid > 0 && waitUntil([&] { return started() || !manager.running(); }) && manager.running())
        return manager;
    manager.kill();
    return {};
}

Server::Server(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server picks a free display itself and writes its number to fd 3.
    // -noreset: a server resets when its last client leaves, and refuses the clients that come
    // meanwhile; between two windows of a test there are none.
    process_ = spawnWith({"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", screen, "-nolisten", "tcp"},
                         environmentWithout({}), {}, {}, {}, fds[1]);
    // Only the child may keep the write end open. If the server dies, the pipe then hangs up, read
    // returns 0 and the loop below ends instead of running to the deadline.
    close(fds[1]);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Patience);
    pollfd p{fds[0], POLLIN, 0};
    // Waits at most 100 ms at a time so that the deadline is looked at again. A timeout leaves
    // revents at 0 and goes round once more.
    while (process_.pid > 0 && std::chrono::steady_clock::now() < until && poll(&p, 1, 100) >= 0) {
        char c;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        // The newline completes the number: the bytes "99" and a newline leave "99" in number.
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb named no display within " + std::to_string(static_cast<int>(Patience)) + " s";
        process_.kill();
        return;
    }
    // The number is written once the server listens; a first client is still refused now and
    // then on a loaded machine, so one is let in before any other starts.
    const std::string display = ":" + number;
    bool accepted = waitUntil([&] {
        // A server that died ends the polling at once; the check after the wait turns this into a
        // failure.
        if (!process_.running()) return true;
        Display* x = XOpenDisplay(display.c_str());
        if (x) XCloseDisplay(x);
        return x != nullptr;
    });
    accepted = accepted && process_.running();
    if (!accepted) {
        error_ =
            "Xvfb on " + display + " took no connection within " + std::to_string(static_cast<int>(Patience)) + " s";
        // Taken before kill(), which resets pid to -1; removeLeftovers needs the real number to
        // compare with the lock.
        const pid_t server = process_.pid;
        process_.kill();
        removeLeftovers(number, server);
        return;
    }
    // Set last, after a client got in: running() looks only at display_, so each earlier return
    // leaves the object not running, with error_ filled.
    display_ = display;
}

Server::~Server() {
    const pid_t server = process_.pid;
    process_.kill();
    // display_ is ":99" where the file names need "99". After an orderly exit the lock is already
    // gone and nothing is removed.
    if (!display_.empty()) removeLeftovers(display_.substr(1), server);
}

// A null result means a missing tool. A server that failed to start is still returned, so the
// caller has to check running() and error() too; DISPLAY is replaced only when it runs.
std::unique_ptr<Server> startTestServer(int width, int height, std::string& missing) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!haveTool(tool)) {
            missing = tool;
            return nullptr;
        }
    }
    auto server = std::make_unique<Server>(width, height);
    if (server->running()) setenv("DISPLAY", server->display().c_str(), 1);
    return server;
}

// Searches the tree afresh from the root on each poll over a single connection. Being mapped is
// not required for a match, so awaitReady is still needed before input.
unsigned long findWindow(const std::string& display, pid_t pid, double seconds) {
    Connection c(display);
    if (!c.x) return 0;
    Window found = 0;
    waitUntil(
        [&] {
            found = windowOf(c.x, DefaultRootWindow(c.x), static_cast<unsigned long>(pid));
            return found != 0;
        },
        seconds);
    return found;
}

// All zeros when there is no connection or no such window.
Geometry windowGeometry(const std::string& display, unsigned long window) {
    Connection c(display);
    return c.x ? stateOf(c.x, window).geometry : Geometry{};
}

std::string awaitReady(const std::string& display, unsigned long window, const Readiness& want, double seconds) {
    Connection c(display);
    if (!c.x) return "cannot connect to " + display;
    WindowState s;
    Geometry last;
    int settled = 0;
    const bool ready = waitUntil(
        [&] {
            s = stateOf(c.x, window);
            // Counts polls in a row with unchanged geometry, before the early returns, so that the
            // count grows while other conditions are still open. Four equal readings give 0, 1, 2,
            // 3 and satisfy the test at the end; a change starts again at 0. Without s.exists, a
            // missing window's zeros would count as settled.
            settled = s.exists && s.geometry == last ? settled + 1 : 0;
            last = s.geometry;
            if (!s.viewable) return false;
            if (want.managed && !s.reparented) return false;
            if (want.fullscreen &&
                !(s.fullscreen && s.geometry.width == s.screenWidth && s.geometry.height == s.screenHeight))
                return false;
            // A width of 0 accepts any size, and the height is then not looked at either.
            if (want.width && !(s.geometry.width == want.width && s.geometry.height == want.height)) return false;
            if (s.focus != window) {
                // Asked again on every poll: a window manager may still be busy with the window.
                XSetInputFocus(c.x, window, RevertToParent, CurrentTime);
                // Pushes the request through to the server now. The poll still fails, so focus is
                // believed only once a later stateOf reads it back.
                XSync(c.x, False);
                return false;
            }
            return settled >= 3;
        },
        seconds);
    if (ready) return "";
    return "waited " + std::to_string(static_cast<int>(seconds)) + " s for " + describe(window, want) + "; saw it " +
           describe(s);
}

Capture captureRoot(const std::string& display) {
    Capture c;
    Connection x(display);
    if (!x.x) return c;
    Screen* screen = DefaultScreenOfDisplay(x.x);
    const int width = WidthOfScreen(screen), height = HeightOfScreen(screen);
    XImage* image = XGetImage(x.x, RootWindowOfScreen(screen), 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return c;
    c.width = width;
    c.height = height;
    // Widened before multiplying so that the product is not computed in int: 1024 x 768 x 3 needs
    // 2359296 bytes.
    c.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* out = c.rgb.data();
    // In this layout pixel 0x112233 lies in memory as 33 22 11 and an unused byte, so red is read
    // from offset 2, green from 1 and blue from 0. Other layouts take the slower XGetPixel, which
    // handles byte order and pixel size.
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                       image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < height; ++y) {
        // Rows may be padded, so the step is bytes_per_line and not width times the pixel size.
        const auto* row =
            reinterpret_cast<const std::uint8_t*>(image->data) + static_cast<long>(y) * image->bytes_per_line;
        for (int px = 0; px < width; ++px, out += 3) {
            if (plain) {
                out[0] = row[px * 4 + 2], out[1] = row[px * 4 + 1], out[2] = row[px * 4];
            } else {
                const unsigned long p = XGetPixel(image, px, y);
                out[0] = (p >> 16) & 0xFF, out[1] = (p >> 8) & 0xFF, out[2] = p & 0xFF;
            }
        }
    }
    XDestroyImage(image);
    return c;
}

// Only asks: true means the event was sent, not that the window closed, since the program decides
// how to answer. The event mask is empty, which makes the X server deliver it to the client that
// created the window.
bool closeWindow(const std::string& display, unsigned long window) {
    Connection c(display);
    if (!c.x) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(c.x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(c.x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(c.x, window, False, NoEventMask, &event) != 0;
    XSync(c.x, False);
    return sent;
}

// True says that the request reached the server. An unknown window raises an X error, which
// ignoreXError swallows, so the result does not show it.
bool destroyWindow(const std::string& display, unsigned long window) {
    Connection c(display);
    if (!c.x) return false;
    XDestroyWindow(c.x, window);
    XSync(c.x, False);
    return true;
}

}  // namespace korvane::xvfb
