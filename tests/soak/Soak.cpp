// The soak: whole runs of the program under random keys, checked at every idle point.
//
//   korvane_soak [--runs N] [--keys-per-run K] [--total-keys T] [--base B]   many runs
//   korvane_soak --seed S                                                    replays one run
//
// Each run is the program's own runGame on the scripted host, as every real run is, with the
// random typist at the host's hooks. The soak owns the run's one GameState, which runGame
// fills, so that the checks can read its disc count and colours beside the screen.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ScreenChecks.h"
#include "SoakTypist.h"
#include "game/Game.h"
#include "platform/Pc.h"
#include "platform/ProgramExit.h"
#include "support/ScriptedHost.h"

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace korvane::soak {
namespace {

volatile std::uint64_t currentSeed = 0;

// A crash or a sanitizer's report: name the run that did it, with async-signal-safe calls.
void reportCrash() {
    char text[96] = "soak: crashed in the run with seed ";
    std::size_t n = std::strlen(text);
    char digits[24];
    int d = 0;
    std::uint64_t s = currentSeed;
    do {
        digits[d++] = static_cast<char>('0' + s % 10);
        s /= 10;
    } while (s);
    while (d)
        text[n++] = digits[--d];
    text[n++] = '\n';
    (void)!write(2, text, n);
}

// A run that stops calling the host at all (a loop inside the game) is not bounded by its key
// budget; the alarm names it instead of leaving the soak to hang.
void onAlarm(int) {
    const char text[] = "soak: a run hung (no end after 60 seconds)\n";
    (void)!write(2, text, sizeof text - 1);
    reportCrash();
    _exit(1);
}

void onSignal(int signal) {
    reportCrash();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct Totals {
    std::uint64_t runs = 0, failures = 0;
    std::uint64_t quits = 0, breaks = 0, budgets = 0;  // how the runs ended
    Counters counters;
};

// One whole run; returns false and says why when it failed.
bool playRun(std::uint64_t seed, std::uint64_t keyBudget, const ScreenChecks& checks, Totals& totals) {
    currentSeed = seed;
    alarm(60);
    ++totals.runs;
    testing::ScriptedHost host;
    GameState state;
    const SoakTypist typist(seed, keyBudget, checks, totals.counters, state, host);
    Pc pc(host);
    std::string failure;
    try {
        const int status = runToExit(pc, state);
        if (status == 0) {
            ++totals.quits;
            ScreenChecks::checkExitScreen(pc.screen);
        } else if (status == 130 && typist.plan().breakInPrompt) {
            ++totals.breaks;
        } else {
            failure = "the program ended with status " + std::to_string(status);
        }
    } catch (const BudgetSpent&) {
        ++totals.budgets;
    } catch (const SoakFailure& f) {
        failure = f.message;
    } catch (const HostError& e) {
        failure = "host error: " + e.message;
    } catch (const std::exception& e) {
        failure = std::string("exception: ") + e.what();
    }
    alarm(0);
    if (failure.empty()) return true;
    ++totals.failures;
    const Plan& p = typist.plan();
    std::printf("FAIL seed %llu (video %c, colours %d and %d, %c player(s)): %s\n",
                static_cast<unsigned long long>(seed), p.videoKind, p.colour1, p.colour2, p.players, failure.c_str());
    std::printf("     replay: korvane_soak --seed %llu\n", static_cast<unsigned long long>(seed));
    return false;
}

std::uint64_t mix(std::uint64_t x) { return Rng(x).next(); }

// The seed of run i: the low ten bits are i's place among the 1024 setups, the rest random.
std::uint64_t runSeed(std::uint64_t base, std::uint64_t i) { return (mix(base * 1000003 + i) << 10) | (i & 1023); }

bool number(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end && *end == 0 && end != text;
}

int usage() {
    std::fputs("usage: korvane_soak [--runs N] [--keys-per-run K] [--total-keys T] [--base B] | --seed S\n", stderr);
    return 2;
}

}  // namespace
}  // namespace korvane::soak

int main(int argc, char** argv) {
    using namespace korvane::soak;
    std::uint64_t runs = 1024, keysPerRun = 300, totalKeys = 0, base = 1, seed = 0;
    bool replay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        std::uint64_t* target = option == "--runs"           ? &runs
                                : option == "--keys-per-run" ? &keysPerRun
                                : option == "--total-keys"   ? &totalKeys
                                : option == "--base"         ? &base
                                : option == "--seed"         ? &seed
                                                             : nullptr;
        if (!target || !number(argv[++i], *target)) return usage();
        replay = replay || option == "--seed";
    }
    for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
        std::signal(s, onSignal);
    std::signal(SIGALRM, onAlarm);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(reportCrash);

    const ScreenChecks checks;
    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    if (replay) {
        playRun(seed, keysPerRun, checks, totals);
    } else {
        for (std::uint64_t i = 0; totalKeys ? totals.counters.keys < totalKeys : i < runs; ++i)
            playRun(runSeed(base, i), keysPerRun, checks, totals);
    }
    std::printf("runs ended: %llu by Q, Esc or N, %llu by *Break*, %llu with their keys spent\n",
                static_cast<unsigned long long>(totals.quits), static_cast<unsigned long long>(totals.breaks),
                static_cast<unsigned long long>(totals.budgets));
    // The time is the whole soak's, on one core; it moves with the machine's load.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("soak: %llu runs, %llu keys, %llu games finished, %llu checks, %llu failures, %.1f s (%.1f s of CPU)\n",
                static_cast<unsigned long long>(totals.runs), static_cast<unsigned long long>(totals.counters.keys),
                static_cast<unsigned long long>(totals.counters.games),
                static_cast<unsigned long long>(totals.counters.checks),
                static_cast<unsigned long long>(totals.failures), seconds, cpu);
    return totals.failures ? 1 : 0;
}
