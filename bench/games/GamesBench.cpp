// Games per second: N two-player games to the hundredth disc, planned with the rules model
// and typed at the keyboard, played headless in one run, one "Y" between them. Each N runs
// in a fresh process so that its peak memory is its own.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/Game.h"
#include "platform/KeyQueue.h"
#include "platform/Pc.h"
#include "platform/ProgramExit.h"
#include "support/Reversi.h"

extern char** environ;

namespace {

// Every allocation of the process is counted, so that a run can show that games after the
// first allocate nothing.
std::size_t allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// This operator new takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace korvane;
using namespace korvane::testing;

int runGames(int games) {
    PlannedGames player('2', 9, 12, games);
    int wrong = 0;
    std::size_t allocationsAfterFirst = 0;
    player.atFinalScore = [&](const Screen& screen, const Reversi& model) {
        // One check a game that the screen holds the game the rules give.
        if (model.discs() != 100 || !compareBoard(screen, model).empty()) ++wrong;
        if (player.gamesFinished() == 0) allocationsAfterFirst = allocations;
    };
    ScriptedHost host;
    host.record = false;
    player.hookTo(host);
    auto pc = std::make_unique<Pc>(host);
    const auto start = std::chrono::steady_clock::now();
    const int status = runToExit(*pc);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t later = allocations - allocationsAfterFirst;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%6d games  %8.3f s  %9.1f games/s  %6d turns  peak RSS %6ld KiB  allocations after game 1: %zu\n",
                player.gamesFinished(), seconds, player.gamesFinished() / seconds, player.turnsPlayed(),
                usage.ru_maxrss, later);
    if (status != 0 || player.gamesFinished() != games || wrong != 0) {
        std::fprintf(stderr, "korvane_bench_games: status %d, %d of %d games, %d wrong boards\n", status,
                     player.gamesFinished(), games, wrong);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--run") return runGames(std::atoi(argv[2]));
    std::vector<std::string> counts;
    for (int i = 1; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        if (n <= 0) {
            std::fprintf(stderr, "usage: %s [GAMES ...]   (default 1 10 100 1000)\n", argv[0]);
            return 2;
        }
        counts.emplace_back(argv[i]);
    }
    if (counts.empty()) counts = {"1", "10", "100", "1000"};
    int failures = 0;
    for (const std::string& count : counts) {
        std::fflush(stdout);
        std::string run = "--run";
        char* child[] = {argv[0], run.data(), const_cast<char*>(count.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, child, environ) != 0) {
            std::perror("korvane_bench_games: posix_spawn");
            return 1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failures ? 1 : 0;
}
