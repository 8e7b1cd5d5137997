// Figures for the window host on a private X server with no GPU: time from launch to the
// first frame, peak memory, CPU per changed frame at 1280 x 960, and CPU while the program
// waits for a key in each waiting state, against a naive busy spin.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "XvfbSession.h"
#include "game/Game.h"
#include "platform/KeyQueue.h"
#include "platform/Pc.h"
#include "platform/ProgramExit.h"
#include "window/WindowHost.h"

#ifndef KORVANE_BINARY
#error "KORVANE_BINARY must name the korvane executable"
#endif

namespace {

using namespace korvane;

double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double cpuSeconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double processCpu(pid_t pid) {
    clockid_t clock;
    if (clock_getcpuclockid(pid, &clock) != 0) return 0;
    return cpuSeconds(clock);
}

// The child of the first-frame figure: the game on the window host, stopped as soon as the
// first picture has been handed to the X server.
class FirstFrameHost final : public Host {
  public:
    explicit FirstFrameHost(Host& inner) : inner_(inner) {}
    Ticks now() override { return inner_.now(); }
    void pump(KeyQueue& keys, const Screen& screen) override { inner_.pump(keys, screen); }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks>) override {
        inner_.pump(keys, screen);  // the first pump presents at once
        std::printf("%.6f\n", monotonicSeconds());
        std::fflush(stdout);
        throw ProgramExit{0};
    }

  private:
    Host& inner_;
};

int firstFrameChild() {
    auto host = makeWindowHost();
    FirstFrameHost first(*host);
    auto pc = std::make_unique<Pc>(first);
    try {
        runGame(*pc);
    } catch (const ProgramExit&) {
    }
    return 0;
}

int spinChild(double seconds) {
    auto host = makeWindowHost();
    Screen screen;
    KeyQueue keys;
    const double start = monotonicSeconds(), cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    while (monotonicSeconds() - start < seconds)
        host->pump(keys, screen);
    std::printf("%.4f\n", (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / (monotonicSeconds() - start));
    return 0;
}

std::string self;

void firstFrame(int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        // A person starts the game once: let the X server finish tearing down the last window
        // first, which back to back costs the next launch some 25 ms of waiting for it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double t0 = monotonicSeconds();
        const std::string out = xvfb::run("'" + self + "' --first-frame");
        if (out.empty()) continue;
        ms.push_back((std::atof(out.c_str()) - t0) * 1000.0);
    }
    if (ms.empty()) {
        std::printf("launch to first frame: no run succeeded\n");
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("launch to first frame (%zu runs): median %.1f ms, best %.1f ms, worst %.1f ms  (target < 60 ms)\n",
                ms.size(), ms[ms.size() / 2], ms.front(), ms.back());
}

void changedFrames(pid_t server, int frames) {
    auto host = makeWindowHost();
    KeyQueue keys;
    enum class Change { Box, WholeScreen, TextLine };
    for (const Change change : {Change::Box, Change::WholeScreen, Change::TextLine}) {
        const ScreenMode mode = change == Change::TextLine ? ScreenMode::Text80 : ScreenMode::Vga256;
        Screen screen;
        screen.setMode(mode);
        if (mode == ScreenMode::Text80) screen.printText("The text mode at 640 x 400", true);
        host->wait(keys, screen, host->now());
        const double server0 = processCpu(server);
        double cpu = 0;  // in the host only, not in the drawing of the change
        const double wall0 = monotonicSeconds();
        for (int i = 0; i < frames; ++i) {
            if (change == Change::TextLine) {
                screen.setTextPosition(2, 1);
                screen.setTextColour(1 + i % 15);
                screen.printText("A changed line of text", true);
            } else if (change == Change::Box) {
                screen.drawBox(10, 10, 100 + i % 50, 100, 1 + i % 15);
            } else {
                screen.floodFill(160, 100, 1 + i % 2);  // every pixel changes
            }
            const double before = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            host->wait(keys, screen, host->now());  // presents the change, then returns
            cpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - before;
        }
        cpu = cpu / frames * 1000.0;
        const double serverCpu = (processCpu(server) - server0) / frames * 1000.0;
        std::printf(
            "changed frame at 1280 x 960, %s: %.3f ms CPU in the host (X server: %.3f ms), %.0f frames/s  "
            "(target < 1 ms)\n",
            change == Change::TextLine ? "text mode 640 x 400, one line"
            : change == Change::Box    ? "graphics 320 x 200, a box"
                                       : "graphics 320 x 200, every pixel",
            cpu, serverCpu, frames / (monotonicSeconds() - wall0));
    }
}

struct Korvane {
    pid_t pid = -1;
    unsigned long window = 0;

    bool start(const std::string& display) {
        auto env = xvfb::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"});
        env.push_back("DISPLAY=" + display);
        pid = xvfb::spawn({KORVANE_BINARY, "--display", "window"}, env, "/tmp").pid;
        window = pid > 0 ? xvfb::findWindow(pid, 10) : 0;
        if (!window) return false;
        xvfb::run("xdotool windowfocus --sync " + std::to_string(window));
        return true;
    }
    void keys(const std::string& names) {
        xvfb::run("xdotool key --delay 30 " + names);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // let the screen settle
    }
    bool alive() const { return kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    // CPU use over `seconds` of waiting, as a share of one core.
    double idle(double seconds) const {
        const double cpu0 = processCpu(pid), wall0 = monotonicSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return (processCpu(pid) - cpu0) / (monotonicSeconds() - wall0);
    }
    // Closes the window and returns the peak resident memory in kB, or -1.
    long close(const std::string& display) {
        xvfb::closeWindow(display, window);
        int status = 0;
        rusage usage{};
        for (int i = 0; i < 500; ++i) {
            if (wait4(pid, &status, WNOHANG, &usage) == pid) return usage.ru_maxrss;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
};

void report(const char* state, double share, bool reached) {
    std::printf("  %-44s %6.3f %%%s\n", state, share * 100.0, reached ? "" : "  (state not reached)");
}

void waitingStates(const std::string& display, double seconds) {
    std::printf("CPU while waiting for a key, %.0f s each (target <= 0.2 %% of a core):\n", seconds);
    Korvane k;
    if (!k.start(display)) {
        std::printf("  korvane did not open a window\n");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    report("title pause (blinking cursor)", k.idle(seconds), k.alive());
    k.keys("space");
    report("video type (waitKey, blinking cursor)", k.idle(seconds), k.alive());
    k.keys("2");
    report("colour prompt (blinking typing cursor)", k.idle(seconds), k.alive());
    k.keys("1 2 Return 9 Return");
    report("players question", k.idle(seconds), k.alive());
    k.keys("2");
    report("play loop idle (polling)", k.idle(seconds), k.alive());
    k.keys("Right Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a refused move shows its message for a second
    report("play loop idle after a move", k.idle(seconds), k.alive());
    const long peak = k.close(display);
    std::printf("peak memory of korvane through those screens at 1280 x 960: %.1f MB RSS  (target < 20 MB)\n",
                static_cast<double>(peak) / 1024.0);

    // One player, the computer (colour 12) moving first, and Esc typed during its turn: the
    // game ends and asks about another.
    Korvane end;
    if (end.start(display)) {
        end.keys("space 2 1 2 Return 9 Return");
        // Both keys must be there before the computer's quick turn ends: they are typed
        // while korvane is stopped, so that it finds them together.
        kill(end.pid, SIGSTOP);
        xvfb::run("xdotool key --delay 0 1 Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(end.pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // Reached when "FINAL" shows at row 8, column 33 of the 320 x 200 picture (x 4, y 4.8).
        const xvfb::Geometry g = xvfb::windowGeometry(end.window);
        const xvfb::Capture c = xvfb::captureRoot(display, 1600, 1200, "/tmp");
        int lit = 0;
        for (int y = g.y + 270; c.width && y < g.y + 306; ++y)
            for (int x = g.x + 1024; x < g.x + 1184; ++x)
                lit += c.at(x, y) != 0;
        report("end-of-game question", end.idle(seconds), end.alive() && lit > 0);
        end.close(display);
    }

    const std::string spin = xvfb::run("'" + self + "' --spin " + std::to_string(seconds));
    std::printf("  %-44s %6.1f %%\n", "a naive busy spin on the same host", std::atof(spin.c_str()) * 100.0);
}

}  // namespace

int main(int argc, char** argv) {
    self = argv[0];
    try {
        if (argc > 1 && std::strcmp(argv[1], "--first-frame") == 0) return firstFrameChild();
        if (argc > 2 && std::strcmp(argv[1], "--spin") == 0) return spinChild(std::atof(argv[2]));
    } catch (const HostError& e) {
        std::fprintf(stderr, "korvane_bench_window: %s\n", e.message.c_str());
        return 1;
    }
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // 1600 x 1200 so that the default window is the largest, 1280 x 960.
    xvfb::Server server(1600, 1200);
    if (!server.running()) {
        std::fprintf(stderr, "korvane_bench_window: Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    std::printf("on a private Xvfb %s, 1600 x 1200, no GPU; window 1280 x 960\n", server.display().c_str());
    try {
        firstFrame(quick ? 3 : 15);
        changedFrames(server.pid(), quick ? 30 : 500);
    } catch (const HostError& e) {
        std::fprintf(stderr, "korvane_bench_window: %s\n", e.message.c_str());
        return 1;
    }
    waitingStates(server.display(), quick ? 1.0 : 5.0);
    return 0;
}
