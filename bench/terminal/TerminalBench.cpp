// The terminal host's figures: korvane on a pseudo-terminal of 120 x 40 cells (the same
// device tmux gives a pane), driven to the board and then by cursor moves. For symbols,
// sixels and kitty output it prints the CPU the program spends on each changed frame, the
// bytes written for it, and the CPU while it waits for a key; beside each, the floor: a bare
// program that writes the same bytes to the same kind of terminal, and one that only waits.
// With --sizes, the same game in terminals as large as a terminal can say it is, against the
// same figures in the 120 x 40 one.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Columns = 120, Rows = 40;
constexpr int CellWidth = 10, CellHeight = 20;

// A pseudo-terminal's size in cells, and in pixels (0 where it says none).
struct PtySize {
    int columns = Columns, rows = Rows;
    int pixelWidth = Columns * CellWidth, pixelHeight = Rows * CellHeight;
};

// Time the process has run on a CPU, in nanoseconds, from the scheduler's own count.
long long cpuNanoseconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = 0;
    file >> ns;
    return ns;
}

struct Child {
    pid_t pid = -1;
    int master = -1;
};

// The largest size the process has had in memory, in kilobytes.
long peakKilobytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const PtySize& size = {}) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(size.columns);
    ws.ws_row = static_cast<unsigned short>(size.rows);
    ws.ws_xpixel = static_cast<unsigned short>(size.pixelWidth);
    ws.ws_ypixel = static_cast<unsigned short>(size.pixelHeight);
    Child child;
    child.pid = forkpty(&child.master, nullptr, nullptr, &ws);
    if (child.pid < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (child.pid == 0) {
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return child;
}

// Reads what the program writes until it has been quiet for `quietMs`; returns the bytes.
std::string drainUntilQuiet(int fd, int quietMs, int limitMs = 5000) {
    std::string got;
    const auto start = Clock::now();
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
        if (Clock::now() - start > std::chrono::milliseconds(limitMs)) break;
    }
    return got;
}

// Ends a child that may be stopped or slow to go.
void finish(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::usleep(20000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

void type(int fd, const std::string& keys) {
    if (::write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::perror("write");
}

struct Figures {
    double boardMs = 0;               // CPU from the start to the board drawn
    std::size_t boardBytes = 0;       // the board's frames, up to its key legend
    long peakKilobytes = 0;           // the most memory the game had
    std::vector<double> frameMs;      // CPU per changed frame
    std::vector<std::size_t> bytes;   // bytes per changed frame
    std::vector<std::string> frames;  // what was written, for the floor
    double waitingPercent = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

Figures measureGame(const std::string& binary, const std::string& mode, int moves, double waitSeconds,
                    const PtySize& size = {}) {
    Child game = spawn({binary, "--display", "terminal"},
                       {"KORVANE_TERMINAL_GRAPHICS=" + mode, "TERM=xterm-256color", "COLORTERM=truecolor"}, size);
    drainUntilQuiet(game.master, 400, 60000);
    Figures figures;
    for (const char* step : {" ", "2", "9\r", "12\r", "2"}) {
        type(game.master, step);
        const std::size_t bytes = drainUntilQuiet(game.master, 250, 60000).size();
        // The board comes after the second colour, its key legend after the players.
        figures.boardBytes = std::strcmp(step, "12\r") == 0 ? bytes : figures.boardBytes + bytes;
    }
    figures.boardMs = static_cast<double>(cpuNanoseconds(game.pid)) / 1e6;
    for (int i = 0; i < moves; ++i) {
        // Right and Left in turn: the cursor box moves, two cells of the board change.
        const long long before = cpuNanoseconds(game.pid);
        type(game.master, (i / 4) % 2 == 0 ? "\x1b[C" : "\x1b[D");
        std::string frame = drainUntilQuiet(game.master, 120);
        const long long after = cpuNanoseconds(game.pid);
        figures.frameMs.push_back(static_cast<double>(after - before) / 1e6);
        figures.bytes.push_back(frame.size());
        figures.frames.push_back(std::move(frame));
    }
    const long long before = cpuNanoseconds(game.pid);
    drainUntilQuiet(game.master, static_cast<int>(waitSeconds * 1000) + 100, static_cast<int>(waitSeconds * 1000));
    const long long after = cpuNanoseconds(game.pid);
    figures.waitingPercent = static_cast<double>(after - before) / (waitSeconds * 1e9) * 100.0;
    figures.peakKilobytes = peakKilobytes(game.pid);
    type(game.master, "q");
    drainUntilQuiet(game.master, 200);
    finish(game.pid);
    ::close(game.master);
    return figures;
}

// The floor: this same binary as a bare writer on a pseudo-terminal of the same size, which
// writes each recorded frame when told to (one byte on standard input each).
Figures measureFloor(const std::string& self, const Figures& game, double waitSeconds) {
    char path[] = "/tmp/korvane-bench-frames-XXXXXX";
    const int fd = ::mkstemp(path);
    std::string all;
    for (const std::string& frame : game.frames) {
        const std::uint32_t size = static_cast<std::uint32_t>(frame.size());
        all.append(reinterpret_cast<const char*>(&size), sizeof size);
        all += frame;
    }
    if (::write(fd, all.data(), all.size()) != static_cast<ssize_t>(all.size())) std::perror("write");
    ::close(fd);
    Child writer = spawn({self, "--write-frames", path}, {});
    drainUntilQuiet(writer.master, 200);
    Figures figures;
    for (std::size_t i = 0; i < game.frames.size(); ++i) {
        const long long before = cpuNanoseconds(writer.pid);
        type(writer.master, "x");
        const std::string frame = drainUntilQuiet(writer.master, 120);
        const long long after = cpuNanoseconds(writer.pid);
        figures.frameMs.push_back(static_cast<double>(after - before) / 1e6);
        figures.bytes.push_back(frame.size());
    }
    const long long before = cpuNanoseconds(writer.pid);
    drainUntilQuiet(writer.master, static_cast<int>(waitSeconds * 1000) + 100, static_cast<int>(waitSeconds * 1000));
    figures.waitingPercent = static_cast<double>(cpuNanoseconds(writer.pid) - before) / (waitSeconds * 1e9) * 100.0;
    finish(writer.pid);
    ::close(writer.master);
    ::unlink(path);
    return figures;
}

// The bare writer: raw mode as the game has it, then one recorded frame per byte read.
int writeFrames(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> frames;
    std::uint32_t size = 0;
    while (file.read(reinterpret_cast<char*>(&size), sizeof size)) {
        std::string frame(size, '\0');
        file.read(frame.data(), size);
        frames.push_back(std::move(frame));
    }
    termios raw{};
    ::tcgetattr(0, &raw);
    cfmakeraw(&raw);
    ::tcsetattr(0, TCSANOW, &raw);
    for (const std::string& frame : frames) {
        pollfd p{0, POLLIN, -1};
        ::poll(&p, 1, -1);
        char c;
        if (::read(0, &c, 1) != 1) return 0;
        for (std::size_t at = 0; at < frame.size();) {
            const ssize_t n = ::write(1, frame.data() + at, frame.size() - at);
            if (n <= 0) return 1;
            at += static_cast<std::size_t>(n);
        }
    }
    pollfd p{0, POLLIN, -1};
    ::poll(&p, 1, -1);
    return 0;
}

void print(const char* mode, const Figures& game, const Figures& floor, int round) {
    std::vector<double> bytes(game.bytes.begin(), game.bytes.end());
    std::vector<double> floorBytes(floor.bytes.begin(), floor.bytes.end());
    auto [lo, hi] = std::minmax_element(game.frameMs.begin(), game.frameMs.end());
    std::printf(
        "%-8s round %d  CPU per changed frame %6.3f ms (min %.3f, max %.3f)  floor %6.3f ms  ratio %5.1f x  "
        "bytes per frame %7.0f (floor %7.0f)  waiting %.3f %% of a core (floor %.3f %%)\n",
        mode, round, median(game.frameMs), *lo, *hi, median(floor.frameMs),
        median(game.frameMs) / median(floor.frameMs), median(bytes), median(floorBytes), game.waitingPercent,
        floor.waitingPercent);
}

// Terminals larger than any screen, and ones that say their cells are huge: the game must
// cost about what it does in an ordinary terminal, whatever the size.
int measureSizes() {
    const struct {
        const char* name;
        PtySize size;
    } sizes[] = {
        {"120 x 40, 10 x 20 cells", {}},
        {"192 x 54, 20 x 40 cells (4K)", {192, 54, 3840, 2160}},
        {"4000 x 2000, no pixel size", {4000, 2000, 0, 0}},
        {"65535 x 65535, no pixel size", {65535, 65535, 0, 0}},
        {"500 x 200, 65535 x 65535 px", {500, 200, 65535, 65535}},
        {"65535 x 65535, 65535 x 65535 px", {65535, 65535, 65535, 65535}},
    };
    std::printf(
        "korvane in large pseudo-terminals, %d cursor moves a run; the first row of each mode is the "
        "floor, an ordinary terminal\n",
        8);
    for (const char* mode : {"symbols", "sixels", "kitty"}) {
        for (const auto& [name, size] : sizes) {
            const Figures game = measureGame(KORVANE_BINARY, mode, 8, 0.2, size);
            std::vector<double> bytes(game.bytes.begin(), game.bytes.end());
            std::printf(
                "%-8s %-32s CPU to the board %7.1f ms  board frame %8zu bytes  "
                "per cursor move %6.3f ms, %7.0f bytes  peak memory %6.1f MB\n",
                mode, name, game.boardMs, game.boardBytes, median(game.frameMs), median(bytes),
                static_cast<double>(game.peakKilobytes) / 1024.0);
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-frames") == 0) return writeFrames(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--sizes") == 0) return measureSizes();
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int moves = quick ? 8 : 40;
    const double waitSeconds = quick ? 1.0 : 5.0;
    const int rounds = quick ? 1 : 3;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    std::printf(
        "korvane in a %d x %d pseudo-terminal (%d x %d pixel cells for images), %d cursor moves a run; "
        "medians\n",
        Columns, Rows, CellWidth, CellHeight, moves);
    for (int round = 1; round <= rounds; ++round) {
        for (const char* mode : {"symbols", "sixels", "kitty"}) {
            const Figures game = measureGame(KORVANE_BINARY, mode, moves, waitSeconds);
            const Figures floor = measureFloor(self, game, waitSeconds);
            print(mode, game, floor, round);
            std::fflush(stdout);
        }
    }
    return 0;
}
