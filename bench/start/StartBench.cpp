// Process start: `korvane --version`, a short headless game and a headless replay, each timed
// from spawn to exit beside the floor (a bare C++ program, Floor.cpp), in interleaved rounds.
//
//   korvane_bench_start [--rounds N] [--program PATH]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Times whole processes from spawn to exit and prints each command's medians and its ratio to a
// bare program's. A temporary folder holds a key script, and one untimed recording run plays it to
// produce the file that the replay command reads. The rounds then start the commands one after
// another and collect a wall and a CPU sample from each. A run that ends with a nonzero status
// stops the rounds, and no table is printed, but the folder is still removed.
extern char** environ;

namespace {

struct Command {
    std::string name;
    std::vector<std::string> arguments;  // the program first
    // One sample for each counted round, pushed in pairs, so both lists have the same length.
    std::vector<double> wallMs, cpuMs;
};

struct Run {
    double wallMs = 0, cpuMs = 0;
    // Stays -1 when the spawn itself fails, which callers see as a failed run like any other
    // nonzero status.
    int status = -1;
};

// One start of the command, its output thrown away, timed from spawn until it is reaped.
Run runOnce(const Command& command, const std::string& folder) {
    std::vector<char*> argv;
    // The pointers borrow the command's own strings, so the command must outlive the spawn below.
    for (const std::string& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    // Lets the commands name game.keys and game.rec without a path, and keeps what they write
    // inside the temporary folder.
    posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&files);
        return run;
    }
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and returns the usage of that child alone, so no earlier run's CPU
    // time has to be subtracted.
    wait4(pid, &status, 0, &usage);
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&files);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    // A death by signal becomes 128 plus its number, as shells report it: signal 11 gives 139.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Takes a copy, so sorting leaves the caller's samples in round order. It needs at least one
// value; an even count averages the middle two, so 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage() {
    std::fputs("usage: korvane_bench_start [--rounds N] [--program PATH]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 41;
    std::string program = KORVANE_BINARY;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
            if (rounds < 1) return usage();
        } else if (option == "--program" && i + 1 < argc) {
            // Made absolute because the child changes folder before the program is started, where
            // a relative path would no longer lead to it.
            program = std::filesystem::absolute(argv[++i]).string();
        } else {
            return usage();
        }
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "korvane-bench-start-XXXXXX";
    std::string made = folder.string();
    // Replaces the X's in place, so from here on the string holds the real folder's name.
    if (!mkdtemp(made.data())) {
        std::perror("korvane_bench_start: mkdtemp");
        return 1;
    }
    // Title, VGA, colours 9 and 12, two players, a move and Q: every screen of a start, and
    // its recording for the replay.
    std::ofstream(made + "/game.keys") << "Space \"2\" \"9\" Enter \"12\" Enter \"2\" Right Right Enter Q\n";
    const Run recorded =
        runOnce({"", {program, "--display", "headless", "--keys", "game.keys", "--record", "game.rec"}, {}, {}}, made);
    std::vector<Command> commands = {
        {"a bare C++ program (the floor)", {KORVANE_FLOOR_BINARY}, {}, {}},
        {"korvane --version", {program, "--version"}, {}, {}},
        {"korvane --display headless --keys (a short game)",
         {program, "--display", "headless", "--keys", "game.keys"},
         {},
         {}},
        {"korvane --display headless --replay", {program, "--display", "headless", "--replay", "game.rec"}, {}, {}},
    };
    int failures = recorded.status != 0;
    if (failures)
        std::fprintf(stderr, "korvane_bench_start: the recording run ended with status %d\n", recorded.status);
    // One round not counted, for the page cache; then every round in a turned order, so that
    // a change of the machine's load falls on every command alike.
    for (int round = -1; round < rounds && !failures; ++round) {
        for (std::size_t k = 0; k < commands.size(); ++k) {
            // Round -1 starts at command 0, round 0 at command 1, and with four commands round 3
            // starts at the floor again.
            Command& command = commands[(k + static_cast<std::size_t>(round + 1)) % commands.size()];
            const Run run = runOnce(command, made);
            if (run.status != 0) {
                std::fprintf(stderr, "korvane_bench_start: %s ended with status %d\n", command.name.c_str(),
                             run.status);
                ++failures;
                // Leaves this round only; the outer loop then ends on its own failure test.
                break;
            }
            if (round < 0) continue;
            command.wallMs.push_back(run.wallMs);
            command.cpuMs.push_back(run.cpuMs);
        }
    }
    std::filesystem::remove_all(made, error);
    if (failures) return 1;

    double loads[3] = {};
    getloadavg(loads, 3);
    std::printf("process start, spawn to exit: medians of %d interleaved rounds (load average %.1f %.1f %.1f)\n",
                rounds, loads[0], loads[1], loads[2]);
    std::printf("%-50s %20s %8s %18s %8s\n", "command", "wall ms (min-max)", "ratio", "CPU ms (min-max)", "ratio");
    // The floor has to stay first in the list, as every ratio divides by its medians; its own row
    // shows 1.00x.
    const double floorWall = median(commands[0].wallMs), floorCpu = median(commands[0].cpuMs);
    for (const Command& command : commands) {
        const auto [wallMin, wallMax] = std::minmax_element(command.wallMs.begin(), command.wallMs.end());
        const auto [cpuMin, cpuMax] = std::minmax_element(command.cpuMs.begin(), command.cpuMs.end());
        std::printf("%-50s %6.2f (%5.2f-%5.2f) %7.2fx %5.2f (%4.2f-%5.2f) %7.2fx\n", command.name.c_str(),
                    median(command.wallMs), *wallMin, *wallMax, median(command.wallMs) / floorWall,
                    median(command.cpuMs), *cpuMin, *cpuMax, median(command.cpuMs) / floorCpu);
    }
    std::printf("target: each at most 1.5x the floor\n");
    return 0;
}
