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
#include <string>
#include <vector>

#include "game/Game.h"
#include "platform/KeyQueue.h"
#include "platform/Pc.h"
#include "platform/ProgramExit.h"
#include "support/AllocationCount.h"
#include "support/Reversi.h"

extern char** environ;

namespace {

using namespace korvane;
using namespace korvane::testing;

struct Measured {
    double seconds = 0;
    long peakKiB = 0;
};

Measured measuredSince(std::chrono::steady_clock::time_point start) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {seconds, usage.ru_maxrss};
}

// The floor: the same games planned and played by the test player alone, on the rules model,
// with the keys of every placing worked out, and no program to type them into. What the
// program costs above it is its own.
Measured playModelOnly(int games, int& turns) {
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t seed = FirstPlanSeed;
    Reversi model(9, 12);
    std::vector<PlannedTurn> plan;
    std::vector<KeyValue> keys;
    turns = 0;
    for (int game = 0; game < games; ++game) {
        model = Reversi(model.mover(), model.waiting());
        planGame(seed, model.mover(), model.waiting(), plan);
        int cursor = 4 + 4 * Reversi::Size;
        for (const PlannedTurn& turn : plan) {
            ++turns;
            if (turn.pass) {
                model.pass();
                continue;
            }
            keys.clear();
            keysForPlacing(cursor, turn.cell, keys);
            model.place(turn.cell % Reversi::Size, turn.cell / Reversi::Size);
            cursor = turn.cell;
        }
        if (model.discs() != 100) turns = -1;
    }
    return measuredSince(start);
}

int runGames(int games) {
    // What the process holds before the first game: the C++ runtime, the benchmark's player.
    const long startKiB = measuredSince(std::chrono::steady_clock::now()).peakKiB;
    PlannedGames player('2', 9, 12, games);
    int wrong = 0;
    std::size_t allocationsAfterFirst = 0;
    player.atFinalScore = [&](const Screen& screen, const Reversi& model) {
        // One check a game that the screen holds the game the rules give.
        if (model.discs() != 100 || !compareBoard(screen, model).empty()) ++wrong;
        if (player.gamesFinished() == 0) allocationsAfterFirst = allocationCount();
    };
    ScriptedHost host;
    host.record = false;
    player.hookTo(host);
    auto pc = std::make_unique<Pc>(host);
    const auto start = std::chrono::steady_clock::now();
    const int status = runToExit(*pc);
    const Measured run = measuredSince(start);
    const std::size_t later = allocationCount() - allocationsAfterFirst;
    std::printf("%6d games  %8.3f s  %9.1f games/s  %6d turns  peak RSS %6ld KiB  allocations after game 1: %zu\n",
                player.gamesFinished(), run.seconds, player.gamesFinished() / run.seconds, player.turnsPlayed(),
                run.peakKiB, later);
    // The floor runs after the program's figures are taken, so that its memory is not theirs.
    int floorTurns = 0;
    const Measured floor = playModelOnly(games, floorTurns);
    std::printf(
        "        floor, the player alone: %8.3f s  %9.1f games/s  %6d turns  peak RSS before the games %6ld KiB\n",
        floor.seconds, games / floor.seconds, floorTurns, startKiB);
    std::printf("        the program's time %.2fx the floor's; memory %.2fx the process before the games\n",
                run.seconds / floor.seconds, static_cast<double>(run.peakKiB) / static_cast<double>(startKiB));
    if (status != 0 || player.gamesFinished() != games || wrong != 0 || floorTurns != player.turnsPlayed()) {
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
