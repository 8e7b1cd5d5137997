// The private X server and the outside tools that drive it.
#include "XvfbSession.h"

#include <X11/Xlib.h>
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

extern char** environ;

namespace korvane::xvfb {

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

std::unique_ptr<Server> startTestServer(int width, int height, std::string& missing) {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
        if (!haveTool(tool)) {
            missing = tool;
            return nullptr;
        }
    }
    auto server = std::make_unique<Server>(width, height);
    if (server->running()) setenv("DISPLAY", server->display().c_str(), 1);
    return server;
}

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
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Process::kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (!waitExit(3)) {
        ::kill(pid, SIGKILL);
        waitExit(3);
    }
    pid = -1;
}

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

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
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // A parent that ignores SIGCHLD would have its children reaped before they could be waited for.
    signal(SIGCHLD, SIG_DFL);
    Process p;
    auto args = pointers(argv);
    auto envp = pointers(env);
    if (posix_spawnp(&p.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

}  // namespace

Process spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
              const std::string& outFile, const std::string& errFile) {
    return spawnWith(argv, env, cwd, outFile, errFile, -1);
}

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
    auto env = environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "XDG_PICTURES_DIR"});
    env.push_back("DISPLAY=" + display);
    env.push_back("XDG_PICTURES_DIR=" + picturesFolder);
    return env;
}

Process startWindowManager(const std::string& display) {
    auto env = environmentWithout({"DISPLAY"});
    env.push_back("DISPLAY=" + display);
    Process manager = spawn({"openbox"}, env, "/");
    for (int i = 0; i < 200 && manager.pid > 0; ++i) {
        if (run("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>&1").find("window id") !=
            std::string::npos)
            return manager;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    manager.kill();
    return {};
}

Server::Server(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server picks a free display itself and writes its number to fd 3.
    process_ = spawnWith({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
                         environmentWithout({}), {}, {}, {}, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (process_.pid > 0 && poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        process_.kill();
        return;
    }
    display_ = ":" + number;
}

Server::~Server() { process_.kill(); }

unsigned long findWindow(pid_t pid, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        const std::string out = run("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null");
        if (!out.empty()) return std::strtoul(out.c_str(), nullptr, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

Geometry windowGeometry(unsigned long window) {
    Geometry g;
    std::istringstream out(run("xdotool getwindowgeometry --shell " + std::to_string(window)));
    std::string line;
    while (std::getline(out, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (name == "X") g.x = value;
        if (name == "Y") g.y = value;
        if (name == "WIDTH") g.width = value;
        if (name == "HEIGHT") g.height = value;
    }
    return g;
}

Capture captureRoot(const std::string& display, int width, int height, const std::string& folder) {
    Capture c;
    const std::string file = folder + "/root.rgb";
    run("import -display " + display + " -window root -depth 8 rgb:" + file + " 2>/dev/null");
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != static_cast<std::size_t>(width) * height * 3) return c;
    c.width = width;
    c.height = height;
    c.rgb = std::move(bytes);
    return c;
}

namespace {
int ignoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool closeWindow(const std::string& display, unsigned long window) {
    // A window that is already gone is not a reason to end the caller.
    XSetErrorHandler(ignoreXError);
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
    XSync(x, False);
    XCloseDisplay(x);
    return sent;
}

bool destroyWindow(const std::string& display, unsigned long window) {
    XSetErrorHandler(ignoreXError);
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XDestroyWindow(x, window);
    XSync(x, False);
    XCloseDisplay(x);
    return true;
}

}  // namespace korvane::xvfb
