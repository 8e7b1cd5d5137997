// A private X server for tests and benchmarks, and the tools that drive it from outside:
// xdotool types and clicks, Xlib finds windows, waits on their state and captures the screen.
// Every wait polls a condition up to a deadline and, when it fails, says what it saw last.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::xvfb {

// Long enough for a machine busy with other tests; a condition met returns at once.
constexpr double Patience = 30.0;

// Runs `command` through the shell and returns its standard output; `status` gets its exit status.
std::string run(const std::string& command, int* status = nullptr);
bool haveTool(const char* name);

// Polls `done` every few milliseconds until it holds or `seconds` have passed; whether it held.
bool waitUntil(const std::function<bool()>& done, double seconds = Patience);

struct Process {
    pid_t pid = -1;
    // Waits up to `seconds` for the process to end: its exit status, or nothing when it did not.
    std::optional<int> waitExit(double seconds);
    // Whether it still runs; one that ended is reaped.
    bool running() { return pid > 0 && !waitExit(0) && pid > 0; }
    void kill();
};

// Ends the process when the scope ends, however a test leaves it.
class EndAtScopeExit {
  public:
    explicit EndAtScopeExit(Process& process) : process_(process) {}
    ~EndAtScopeExit() { process_.kill(); }
    EndAtScopeExit(const EndAtScopeExit&) = delete;
    EndAtScopeExit& operator=(const EndAtScopeExit&) = delete;

  private:
    Process& process_;
};

// Starts `argv` with exactly the environment `env`, in folder `cwd`, standard output and
// error written to the files given (empty: /dev/null).
Process spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
              const std::string& outFile = {}, const std::string& errFile = {});

// The environment of this process with `name` removed.
std::vector<std::string> environmentWithout(const std::vector<std::string>& names);
// The environment a game under test runs with: this process's, on `display` alone, with its
// screenshots in `picturesFolder`.
std::vector<std::string> gameEnvironment(const std::string& display, const std::string& picturesFolder);

// Starts openbox on `display` and waits until it has taken the screen and handles new windows
// (fullscreen is the window manager's to grant); a pid of -1 when it did not. Needs xprop.
Process startWindowManager(const std::string& display);

class Server {
  public:
    // Starts Xvfb on a free display and waits until it takes connections; empty() when it
    // could not, with why in error().
    Server(int width, int height);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    const std::string& error() const { return error_; }
    pid_t pid() const { return process_.pid; }

  private:
    Process process_;
    std::string display_, error_;
};

// For a test suite: when Xvfb or xdotool is missing, its name in `missing` and no server;
// otherwise a private server, made this process's DISPLAY, where the tools find it.
std::unique_ptr<Server> startTestServer(int width, int height, std::string& missing);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;  // x and y on the screen
    bool operator==(const Geometry&) const = default;
};

struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

// The first window of the process (by _NET_WM_PID), waiting for it to appear; 0 when none does.
unsigned long findWindow(const std::string& display, pid_t pid, double seconds = Patience);
Geometry windowGeometry(const std::string& display, unsigned long window);

// What a test needs of a window before it types into it or captures it.
struct Readiness {
    bool managed = false;       // a window manager runs: wait until it has reparented the window
    bool fullscreen = false;    // ... and granted fullscreen, the window as large as the screen
    int width = 0, height = 0;  // a size asked for (0: any)
};
// Waits until the window is viewable, in the state asked for, its geometry the same over
// several polls, and holds the input focus; "" then, else what was awaited and what was seen.
std::string awaitReady(const std::string& display, unsigned long window, const Readiness& want,
                       double seconds = Patience);

// The whole screen as the X server shows it; empty when it could not be read.
Capture captureRoot(const std::string& display);
// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
bool closeWindow(const std::string& display, unsigned long window);
// Destroys the window from outside, as xdotool windowclose does.
bool destroyWindow(const std::string& display, unsigned long window);

}  // namespace korvane::xvfb
