// Figures for the window host on a private X server with no GPU, each measured beside a bare
// SDL program (BareWindow.cpp) in the same run, in interleaved rounds, both pinned to one
// core and the X server to another: time to the first frame, CPU per changed frame, CPU
// while waiting in each waiting state (with the X server's share beside it), peak memory.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "XvfbSession.h"
#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "board/GameIcon.h"
#include "board/GameState.h"
#include "board/PlaceDisc.h"
#include "game/Game.h"
#include "platform/KeyQueue.h"
#include "platform/Pc.h"
#include "platform/ProgramExit.h"
#include "window/WindowHost.h"

#ifndef KORVANE_BINARY
#error "KORVANE_BINARY must name the korvane executable"
#endif
#ifndef KORVANE_BARE_CXX_BINARY
#error "KORVANE_BARE_CXX_BINARY must name the bare SDL program with the C++ runtime loaded"
#endif
#ifndef KORVANE_BARE_BINARY
#error "KORVANE_BARE_BINARY must name the bare SDL program"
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

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// --- The children that run the game's host in this binary -----------------------------------

// Stops the game as soon as its first picture has been handed to the X server.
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

// The window as the program opens it, with the game's icon.
std::unique_ptr<Host> openWindow() {
    return makeWindowHost({false, picture::Fit::Sharp, [](int size) { return art::drawIcon(size).indices; }});
}

int firstFrameChild() {
    auto host = openWindow();
    FirstFrameHost first(*host);
    auto pc = std::make_unique<Pc>(first);
    try {
        runGame(*pc);
    } catch (const ProgramExit&) {
    }
    return 0;
}

// A board where a disc placed on column 4, row 4 turns six discs along four lines: two to its
// right, two below it, one on each of two diagonals, as a game's placement does.
struct PlacementBoard {
    static constexpr int Mover = board::Red, Waiting = board::Blue;
    static constexpr int Turned[6][2] = {{5, 4}, {6, 4}, {4, 5}, {4, 6}, {5, 5}, {3, 3}};
    static constexpr int Closing[4][2] = {{7, 4}, {4, 7}, {6, 6}, {2, 2}};
    GameState state;

    void draw(Pc& pc) {
        state.videoKind = '1';
        state.playerCount = 2;
        state.turn = {Mover, Waiting};
        pc.screen.setMode(ScreenMode::Ega16);
        drawBoard(pc, state);
        for (const auto& [c, r] : Turned)
            drawDisc(pc, board::discX(c), board::discY(r), Waiting);
        for (const auto& [c, r] : Closing)
            drawDisc(pc, board::discX(c), board::discY(r), Mover);
        drawDisc(pc, board::IndicatorX, board::IndicatorY, Mover);
        state.cursorBox = cursorBoxOn(4, 4);
        pc.screen.drawBox(state.cursorBox.left, state.cursorBox.top, state.cursorBox.right, state.cursorBox.bottom,
                          board::Background);
    }
    // Back to the board before the placement: the turned discs, the empty cell, the turn.
    void undo(Pc& pc) {
        for (const auto& [c, r] : Turned)
            drawDisc(pc, board::discX(c), board::discY(r), Waiting);
        drawDisc(pc, board::discX(4), board::discY(4), board::Empty);
        passTurn(pc, state);
        state.discCount = 4;
    }
};

// The host's CPU per changed frame, not counting the drawing of the change on the screen: in
// text mode the screen draws its characters into pixels when the host first asks for them,
// which is timed apart and printed third. A placement's board is put back between two
// placements and shown, untimed for the host; the X server cannot be timed apart from it (it
// works while the host goes on), but putting back changes the same parts, so its figure is per
// change shown, both counted.
int framesChild(const std::string& kind, int frames, pid_t server) {
    auto host = openWindow();
    auto pc = std::make_unique<Pc>(*host);
    KeyQueue keys;
    Screen& screen = pc->screen;
    const bool text = kind == "text";
    PlacementBoard board;
    if (kind == "place" || kind == "move") {
        board.draw(*pc);
    } else {
        screen.setMode(text ? ScreenMode::Text80 : ScreenMode::Vga256);
        if (text) screen.printText("The text mode at 640 x 400", true);
    }
    // Let the window be mapped and exposed before anything is counted.
    for (int i = 0; i < 20; ++i) {
        host->wait(keys, screen, host->now());
        sleepFor(0.005);
    }
    double cpu = 0, drawing = 0;
    const double server0 = processCpu(server);
    for (int i = 0; i < frames; ++i) {
        if (kind == "place" && i > 0) {
            board.undo(*pc);
            host->wait(keys, screen, host->now());
        }
        const double drawn = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        if (text) {
            screen.setTextPosition(2, 1);
            screen.setTextColour(1 + i % 15);
            screen.printText("A changed line of text", true);
        } else if (kind == "box") {
            screen.drawBox(10, 10, 100 + i % 50, 100, 1 + i % 15);
        } else if (kind == "place") {
            placeDisc(*pc, board.state);
        } else if (kind == "move") {
            // The play loop's move: the box drawn over in the grid's colour, then beside it.
            CursorBox& box = board.state.cursorBox;
            const int dx = i % 2 == 0 ? board::CellWidth : -board::CellWidth;
            screen.drawBox(box.left, box.top, box.right, box.bottom, board::GridColour);
            box.left = static_cast<std::int16_t>(box.left + dx);
            box.right = static_cast<std::int16_t>(box.right + dx);
            screen.drawBox(box.left, box.top, box.right, box.bottom, board::Background);
        } else {
            screen.floodFill(160, 100, 1 + i % 2);  // every pixel changes
        }
        (void)screen.frame();
        const double before = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        host->wait(keys, screen, host->now());  // presents the change, then returns
        cpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - before;
        drawing += before - drawn;
    }
    const int shown = kind == "place" ? 2 * frames - 1 : frames;
    std::printf("%.6f %.6f %.6f\n", cpu / frames * 1000.0, (processCpu(server) - server0) / shown * 1000.0,
                drawing / frames * 1000.0);
    return 0;
}

// --- Figures ----------------------------------------------------------------------------------

struct Samples {
    std::vector<double> game, floor;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string spread(const std::vector<double>& v, const char* format) {
    if (v.empty()) return "no sample";
    char out[128];
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const std::string f = std::string(format) + " (" + format + "-" + format + ")";
    std::snprintf(out, sizeof out, f.c_str(), median(v), *lo, *hi);
    return out;
}

// Every figure, in the order it was first measured.
class Figures {
  public:
    void add(const std::string& name, bool game, double value) {
        if (!samples_.count(name)) order_.push_back(name);
        (game ? samples_[name].game : samples_[name].floor).push_back(value);
    }
    const Samples& operator[](const std::string& name) { return samples_[name]; }
    void clear() {
        samples_.clear();
        order_.clear();
    }

  private:
    std::map<std::string, Samples> samples_;
    std::vector<std::string> order_;
};

struct Setup {
    std::string self, display, pin;  // pin: "taskset -c N" for the measured programs
    pid_t server = -1;
    int frames = 300;
    double waitSeconds = 2.0;  // nine blinks of the cursor
};

double timeToFirstFrame(const Setup& s, const std::string& command) {
    // A person starts the game once: let the X server finish tearing down the last window.
    sleepFor(0.5);
    const double t0 = monotonicSeconds();
    const std::string out = xvfb::run(s.pin + " " + command + " --first-frame 2>/dev/null");
    return out.empty() ? -1 : (std::atof(out.c_str()) - t0) * 1000.0;
}

// The figures of a child that prints "host-ms server-ms [screen-ms]".
bool frameCost(const Setup& s, const std::string& command, const std::string& kind, double& cpu, double& server,
               double& screen) {
    const std::string out = xvfb::run("DISPLAY=" + s.display + " " + s.pin + " " + command + " --frames " + kind + " " +
                                      std::to_string(s.frames) + " " + std::to_string(s.server) + " 2>/dev/null");
    screen = -1;
    return std::sscanf(out.c_str(), "%lf %lf %lf", &cpu, &server, &screen) >= 2;
}

// A program on the private server, driven with xdotool.
struct Program {
    pid_t pid = -1;
    unsigned long window = 0;
    std::string display;

    bool start(const Setup& s, const std::vector<std::string>& argv) {
        auto env = xvfb::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"});
        env.push_back("DISPLAY=" + s.display);
        std::vector<std::string> pinned = {"taskset", "-c", s.pin.substr(s.pin.rfind(' ') + 1)};
        pinned.insert(pinned.end(), argv.begin(), argv.end());
        pid = xvfb::spawn(pinned, env, "/tmp").pid;
        window = pid > 0 ? xvfb::findWindow(s.display, pid) : 0;
        // Typed into only once it can take the keys.
        const std::string notReady = window ? xvfb::awaitReady(s.display, window, {}) : "no window appeared";
        if (!notReady.empty()) {
            std::fprintf(stderr, "korvane_bench_window: %s\n", notReady.c_str());
            if (pid > 0) end();
            return false;
        }
        display = s.display;
        return true;
    }
    void keys(const std::string& names) const {
        xvfb::awaitReady(display, window, {});
        xvfb::run("xdotool key --delay 30 " + names);
        sleepFor(0.4);  // let the screen settle
    }
    bool alive() const { return ::kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    // The peak resident memory so far in kB, or -1. Not the rusage of wait4: a child started
    // with posix_spawn shares this process's memory until its exec, and the kernel counts this
    // process's peak as the child's.
    long peakMemory() const {
        FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
        if (!status) return -1;
        long kb = -1;
        char text[256];
        while (std::fgets(text, sizeof text, status))
            if (std::sscanf(text, "VmHWM: %ld kB", &kb) == 1) break;
        std::fclose(status);
        return kb;
    }
    void end() const {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    void close(const Setup& s) {
        xvfb::closeWindow(s.display, window);
        for (int i = 0; i < 500; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            sleepFor(0.01);
        }
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// CPU of the program and of the X server over `seconds`, as shares of one core.
void idle(const Setup& s, const Program& p, double seconds, double& program, double& server) {
    const double cpu0 = processCpu(p.pid), server0 = processCpu(s.server), wall0 = monotonicSeconds();
    sleepFor(seconds);
    const double wall = monotonicSeconds() - wall0;
    program = (processCpu(p.pid) - cpu0) / wall;
    server = (processCpu(s.server) - server0) / wall;
}

// One program waiting for a while with every other one stopped, so that the X server's figure
// is its alone. A stopped program's wake-up costs it a little CPU: let it pass before measuring.
void alone(const Setup& s, const Program& p, const std::vector<const Program*>& all, double& program, double& server) {
    for (const Program* other : all)
        if (other != &p) kill(other->pid, SIGSTOP);
    sleepFor(0.1);
    idle(s, p, s.waitSeconds, program, server);
    for (const Program* other : all)
        if (other != &p) kill(other->pid, SIGCONT);
    sleepFor(0.1);
}

// The game waiting in `state` and the bare program waiting as long, in the order `swap` says.
void waiting(const Setup& s, Figures& f, const std::string& state, const Program& game, const Program& bare,
             const std::vector<const Program*>& all, bool swap, bool reached) {
    if (!reached) return;
    for (int k = 0; k < 2; ++k) {
        const bool isGame = (k == 0) != swap;
        double program = 0, server = 0;
        alone(s, isGame ? game : bare, all, program, server);
        f.add("wait " + state, isGame, program * 100.0);
        f.add("server " + state, isGame, server * 100.0);
    }
}

// One round of every figure; `swap` runs the bare program first.
void round(const Setup& s, Figures& f, bool swap) {
    const std::string game = "'" + s.self + "'", bare = "'" KORVANE_BARE_BINARY "'";
    for (int k = 0; k < 2; ++k) {
        const bool isGame = (k == 0) != swap;
        if (const double ms = timeToFirstFrame(s, isGame ? game : bare); ms >= 0) f.add("first frame", isGame, ms);
    }
    for (const char* kind : {"box", "text", "all"}) {
        for (int k = 0; k < 2; ++k) {
            const bool isGame = (k == 0) != swap;
            double cpu = 0, server = 0, screen = -1;
            if (!frameCost(s, isGame ? game : bare, kind, cpu, server, screen)) continue;
            f.add(std::string("frame ") + kind, isGame, cpu);
            f.add(std::string("frame server ") + kind, isGame, server);
            if (isGame && screen >= 0) f.add(std::string("frame screen ") + kind, true, screen);
        }
    }

    // Where the game's cursor blinks, the floor is the bare program blinking one as large as
    // often, each blink one XPutImage; beside it the same blink through SDL alone, and a bare
    // program that only wakes up as often, which is what the wake-up alone costs.
    Program korvane, floor, blinking, sdlBlinking, wake;
    if (!floor.start(s, {KORVANE_BARE_BINARY})) return;
    floor.keys("space space");  // a couple of changed frames, as the game draws
    if (!blinking.start(s, {KORVANE_BARE_BINARY, "--blink"})) {
        floor.close(s);
        return;
    }
    blinking.keys("space space");
    if (!sdlBlinking.start(s, {KORVANE_BARE_BINARY, "--blink-sdl"})) {
        floor.close(s);
        blinking.close(s);
        return;
    }
    sdlBlinking.keys("space space");
    if (!wake.start(s, {KORVANE_BARE_BINARY, "--wake"})) {
        floor.close(s);
        blinking.close(s);
        sdlBlinking.close(s);
        return;
    }
    const std::vector<const Program*> floors = {&floor, &blinking, &sdlBlinking, &wake};
    if (korvane.start(s, {KORVANE_BINARY, "--display", "window"})) {
        const std::vector<const Program*> all = {&korvane, &floor, &blinking, &sdlBlinking, &wake};
        sleepFor(0.5);
        for (const auto& [name, program] : {std::pair{"wake", &wake}, std::pair{"sdl blink", &sdlBlinking}}) {
            double cpu = 0, server = 0;
            alone(s, *program, all, cpu, server);
            f.add(name, false, cpu * 100.0);
            f.add(std::string("server ") + name, false, server * 100.0);
        }
        waiting(s, f, "title", korvane, blinking, all, swap, korvane.alive());
        korvane.keys("space");
        waiting(s, f, "video type", korvane, blinking, all, swap, korvane.alive());
        korvane.keys("2");
        waiting(s, f, "colour prompt", korvane, blinking, all, swap, korvane.alive());
        korvane.keys("1 2 Return 9 Return");
        waiting(s, f, "players question", korvane, floor, all, swap, korvane.alive());
        korvane.keys("2");
        waiting(s, f, "board", korvane, floor, all, swap, korvane.alive());
        korvane.keys("Right Return");
        sleepFor(1.5);  // a refused move shows its message for a second
        waiting(s, f, "board after a move", korvane, floor, all, swap, korvane.alive());
        if (const long peak = korvane.peakMemory(); peak > 0)
            f.add("peak memory", true, static_cast<double>(peak) / 1024.0);
        korvane.close(s);
    }

    // One player, the computer (colour 12) moving first, and Esc typed during its turn: the
    // game ends and asks about another.
    Program end;
    if (end.start(s, {KORVANE_BINARY, "--display", "window"})) {
        end.keys("space 2 1 2 Return 9 Return");
        // Both keys must be there before the computer's quick turn ends: they are typed
        // while korvane is stopped, so that it finds them together.
        kill(end.pid, SIGSTOP);
        xvfb::run("xdotool key --delay 0 1 Escape");
        sleepFor(0.1);
        kill(end.pid, SIGCONT);
        // Reached when "FINAL" shows at row 8, column 33 of the 320 x 200 picture (x 4, y 4.8).
        const xvfb::Geometry g = xvfb::windowGeometry(s.display, end.window);
        int lit = 0;
        xvfb::waitUntil([&] {
            const xvfb::Capture c = xvfb::captureRoot(s.display);
            lit = 0;
            for (int y = g.y + 270; c.width && y < g.y + 306 && y < c.height; ++y)
                for (int x = g.x + 1024; x < g.x + 1184 && x < c.width; ++x)
                    lit += c.at(x, y) != 0;
            return lit > 0 || !end.alive();
        });
        if (lit == 0) std::fprintf(stderr, "korvane_bench_window: the final count did not show\n");
        std::vector<const Program*> all = floors;
        all.push_back(&end);
        waiting(s, f, "end-of-game question", end, floor, all, swap, end.alive() && lit > 0);
        end.close(s);
    }
    if (const long peak = floor.peakMemory(); peak > 0) f.add("peak memory", false, static_cast<double>(peak) / 1024.0);
    floor.close(s);
    // The floor again with the C++ runtime loaded, after the same keys.
    Program cxx;
    if (cxx.start(s, {KORVANE_BARE_CXX_BINARY})) {
        cxx.keys("space space");
        if (const long peak = cxx.peakMemory(); peak > 0)
            f.add("peak memory cxx", false, static_cast<double>(peak) / 1024.0);
        cxx.close(s);
    }
    blinking.close(s);
    sdlBlinking.close(s);
    wake.end();
}

// The window sizes a placement and a cursor move are measured at, each on an X server of its
// own just large enough for the window to open at that size by default.
struct WindowSize {
    int width, height, screenWidth, screenHeight;
};
constexpr WindowSize Sizes[] = {
    {640, 480, 800, 600}, {1280, 960, 1440, 1080}, {2560, 1920, 2600, 1950}, {3840, 2880, 3900, 2900}};

std::string sizeName(const WindowSize& size) {
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// A placement and a cursor move at every size, the game and the floor in the order `swap` says.
void sizeRound(const std::vector<Setup>& setups, Figures& f, bool swap) {
    const std::string game = "'" + setups[0].self + "'", bare = "'" KORVANE_BARE_BINARY "'";
    for (std::size_t i = 0; i < setups.size(); ++i) {
        for (const char* kind : {"place", "move"}) {
            for (int k = 0; k < 2; ++k) {
                const bool isGame = (k == 0) != swap;
                double cpu = 0, server = 0, screen = -1;
                if (!frameCost(setups[i], isGame ? game : bare, kind, cpu, server, screen)) continue;
                const std::string name = sizeName(Sizes[i]) + " " + kind;
                f.add(name, isGame, cpu);
                f.add(name + " server", isGame, server);
            }
        }
    }
}

void line(const char* what, const Samples& v, const char* unit, const char* format, const char* target) {
    const double g = median(v.game), b = median(v.floor);
    char ratio[32] = "-";
    if (b > 0) std::snprintf(ratio, sizeof ratio, "%.2f x", g / b);
    std::printf("  %-36s %s %s   floor %s %s   ratio %s%s%s\n", what, spread(v.game, format).c_str(), unit,
                spread(v.floor, format).c_str(), unit, ratio, *target ? "   target " : "", target);
}

void reportSizes(Figures& f) {
    std::printf(
        "CPU per placement (a disc turning six along four lines) and per cursor move, by window size\n"
        "(the host's, then the X server's); the floor presents the same changed rectangles:\n");
    for (const WindowSize& size : Sizes) {
        for (const auto& [kind, what] : {std::pair{"place", "a placement"}, std::pair{"move", "a cursor move"}}) {
            const std::string name = sizeName(size) + " " + kind;
            line((sizeName(size) + ", " + what).c_str(), f[name], "ms", "%.3f", "<= 1.20 x");
            line("  X server", f[name + " server"], "ms", "%.3f", "<= 1.20 x");
        }
    }
}

void report(Figures& f, int rounds) {
    std::printf("medians of %d rounds (min-max), the game beside the bare SDL program:\n", rounds);
    line("launch to first frame", f["first frame"], "ms", "%.1f", "");
    line("peak memory, game at the board", f["peak memory"], "MB", "%.1f", "<= 1.10 x");
    {
        const Samples& cxx = f["peak memory cxx"];
        const double g = median(f["peak memory"].game), b = median(cxx.floor);
        if (b > 0)
            std::printf("  %-36s %s MB   ratio of the game to it %.2f x\n", "  the floor with the C++ runtime loaded",
                        spread(cxx.floor, "%.1f").c_str(), g / b);
    }
    std::printf("CPU per changed frame at 1280 x 960 (the host's, then the X server's):\n");
    line("a box (graphics 320 x 200)", f["frame box"], "ms", "%.3f", "");
    line("  X server", f["frame server box"], "ms", "%.3f", "");
    line("a text row (text 640 x 400)", f["frame text"], "ms", "%.3f", "<= 0.05 ms");
    line("  X server", f["frame server text"], "ms", "%.3f", "");
    std::printf("  %-36s %s ms\n", "  the screen's own text drawing",
                spread(f["frame screen text"].game, "%.3f").c_str());
    line("every pixel (graphics 320 x 200)", f["frame all"], "ms", "%.3f", "");
    line("  X server", f["frame server all"], "ms", "%.3f", "");
    std::printf("CPU while waiting, %% of one core (the program's, then the X server's);\n");
    std::printf("where the cursor blinks (*), the floor blinks one too, each blink one XPutImage:\n");
    for (const char* state : {"title", "video type", "colour prompt", "players question", "board", "board after a move",
                              "end-of-game question"}) {
        const bool blinks = std::strcmp(state, "title") == 0 || std::strcmp(state, "video type") == 0 ||
                            std::strcmp(state, "colour prompt") == 0;
        line((std::string(state) + (blinks ? " *" : "")).c_str(), f[std::string("wait ") + state], "%", "%.4f",
             blinks ? "<= 0.02 %" : "");
        line("  X server", f[std::string("server ") + state], "%", "%.4f", "");
    }
    // The bare blink through SDL's own present, and a wake-up as often with nothing drawn:
    // what a blink costs before anything is shown.
    for (const auto& [what, name] : {std::pair{"the floor's blink through SDL alone", "sdl blink"},
                                     std::pair{"a bare wake-up as often, nothing drawn", "wake"}}) {
        std::printf("  %-36s %s %%   X server %s %%\n", what, spread(f[name].floor, "%.4f").c_str(),
                    spread(f[std::string("server ") + name].floor, "%.4f").c_str());
    }
    reportSizes(f);
}

// The last two processors this process may use: one for the programs measured, one for the
// X server, so that neither is moved about or shares a core with the other.
bool twoCores(int& program, int& server) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    program = server = -1;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && server < 0; --cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        if (program < 0)
            program = cpu;
        else
            server = cpu;
    }
    return server >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 1 && std::strcmp(argv[1], "--first-frame") == 0) return firstFrameChild();
        if (argc > 4 && std::strcmp(argv[1], "--frames") == 0)
            return framesChild(argv[2], std::atoi(argv[3]), static_cast<pid_t>(std::atol(argv[4])));
    } catch (const HostError& e) {
        std::fprintf(stderr, "korvane_bench_window: %s\n", e.message.c_str());
        return 1;
    }
    Setup s;
    s.self = argv[0];
    int rounds = 15;
    bool onlySizes = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0) {
            onlySizes = true;
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            rounds = 2;
            s.frames = 50;
            s.waitSeconds = 0.5;
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "korvane_bench_window: usage: korvane_bench_window [--quick] [--rounds N] [--sizes]\n");
            return 2;
        }
    }
    if (!xvfb::haveTool("xdotool") || !xvfb::haveTool("taskset")) {
        std::fprintf(stderr, "korvane_bench_window: needs xdotool and taskset\n");
        return 1;
    }
    int programCore = 0, serverCore = 0;
    if (!twoCores(programCore, serverCore)) {
        std::fprintf(stderr, "korvane_bench_window: needs two processors to pin to\n");
        return 1;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(serverCore, &set);
    const std::string pin = "taskset -c " + std::to_string(programCore);
    // 1440 x 1080, so that the default window is 1280 x 960, four times 320 x 240.
    std::unique_ptr<xvfb::Server> server;
    if (!onlySizes) {
        server = std::make_unique<xvfb::Server>(1440, 1080);
        if (!server->running()) {
            std::fprintf(stderr, "korvane_bench_window: Xvfb did not start: %s\n", server->error().c_str());
            return 1;
        }
        sched_setaffinity(server->pid(), sizeof set, &set);
        setenv("DISPLAY", server->display().c_str(), 1);
        s.display = server->display();
        s.server = server->pid();
        s.pin = pin;
        std::printf(
            "on a private Xvfb %s, 1440 x 1080, no GPU; windows 1280 x 960; programs on cpu %d, Xvfb on cpu %d\n",
            s.display.c_str(), programCore, serverCore);
    }
    // A server per size for the placements and cursor moves, all on the server's processor.
    std::vector<std::unique_ptr<xvfb::Server>> sizeServers;
    std::vector<Setup> sizeSetups;
    for (const WindowSize& size : Sizes) {
        sizeServers.push_back(std::make_unique<xvfb::Server>(size.screenWidth, size.screenHeight));
        const xvfb::Server& x = *sizeServers.back();
        if (!x.running()) {
            std::fprintf(stderr, "korvane_bench_window: Xvfb of %d x %d did not start: %s\n", size.screenWidth,
                         size.screenHeight, x.error().c_str());
            return 1;
        }
        sched_setaffinity(x.pid(), sizeof set, &set);
        Setup at = s;
        at.display = x.display();
        at.server = x.pid();
        at.pin = pin;
        sizeSetups.push_back(at);
    }
    std::printf(
        "windows of 640 x 480 to 3840 x 2880 on private Xvfb servers of 800 x 600, 1440 x 1080, 2600 x 1950 "
        "and 3900 x 2900; programs on cpu %d, Xvfb on cpu %d\n",
        programCore, serverCore);
    std::printf("%d rounds after one to warm up; %d frames per frame figure, %.1f s per waiting figure\n", rounds,
                s.frames, s.waitSeconds);
    std::fflush(stdout);
    Figures f;
    // The first round warms up: files in the page cache, the servers' first clients.
    for (int r = -1; r < rounds; ++r) {
        if (r == 0) f.clear();
        const bool swap = r >= 0 && r % 2 == 1;
        if (!onlySizes) round(s, f, swap);
        sizeRound(sizeSetups, f, swap);
    }
    if (onlySizes) {
        std::printf("medians of %d rounds (min-max), the game beside the bare SDL program:\n", rounds);
        reportSizes(f);
    } else {
        report(f, rounds);
    }
    return 0;
}
