// A private X server for tests and benchmarks, and the tools that drive it from outside:
// xdotool types and finds windows, ImageMagick's import captures what the server shows.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::xvfb {

// Runs `command` through the shell and returns its standard output; `status` gets its exit status.
std::string run(const std::string& command, int* status = nullptr);
bool haveTool(const char* name);

struct Process {
    pid_t pid = -1;
    // Waits up to `seconds` for the process to end: its exit status, or nothing when it did not.
    std::optional<int> waitExit(double seconds);
    void kill();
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

// Starts openbox on `display` and waits until it has taken the screen (fullscreen is the
// window manager's to grant); a pid of -1 when it did not.
Process startWindowManager(const std::string& display);

class Server {
  public:
    // Starts Xvfb on a free display; empty() when it could not.
    Server(int width, int height);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    pid_t pid() const { return process_.pid; }

  private:
    Process process_;
    std::string display_;
};

// For a test suite: when Xvfb, xdotool or import is missing, its name in `missing` and no
// server; otherwise a private server, made this process's DISPLAY, where the tools find it.
std::unique_ptr<Server> startTestServer(int width, int height, std::string& missing);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

// The first window of the process, waiting for it to appear; 0 when none does.
unsigned long findWindow(pid_t pid, double seconds);
Geometry windowGeometry(unsigned long window);
// The whole screen as the X server shows it.
Capture captureRoot(const std::string& display, int width, int height, const std::string& folder);
// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
bool closeWindow(const std::string& display, unsigned long window);
// Destroys the window from outside, as xdotool windowclose does.
bool destroyWindow(const std::string& display, unsigned long window);

}  // namespace korvane::xvfb
