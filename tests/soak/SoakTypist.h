// The soak's random typist, at the hooks of the scripted host: at every idle point it checks
// the screen and then types; now and then it also types while the program is busy (during
// computer turns) or pausing (during a message's second).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "ScreenChecks.h"
#include "board/GameState.h"
#include "platform/KeyValue.h"
#include "support/ScriptedHost.h"

namespace korvane::soak {

// splitmix64: small, fast, and the same on every machine.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

  private:
    std::uint64_t state_;
};

// What one run is about: the video kind, the two colours and the first game's players.
struct Plan {
    char videoKind;
    int colour1, colour2;
    char players;
    bool breakInPrompt;  // types Ctrl+C into a colour line, which ends the run with *Break*
};
Plan planFor(std::uint64_t runSeed);

struct Counters {
    std::uint64_t keys = 0;
    std::uint64_t checks = 0;
    std::uint64_t games = 0;  // final counts reached
};

// Ends a run when its key budget is spent.
struct BudgetSpent {};

class SoakTypist {
  public:
    // Types into the host for one run of the program over the state; the clock starts at a
    // random time of day.
    SoakTypist(std::uint64_t runSeed, std::uint64_t keyBudget, const ScreenChecks& checks, Counters& counters,
               const GameState& state, testing::ScriptedHost& host);
    SoakTypist(const SoakTypist&) = delete;
    SoakTypist& operator=(const SoakTypist&) = delete;

    const Plan& plan() const { return plan_; }

  private:
    void onIdle(KeyQueue& keys, const Screen& screen);
    void onPump(KeyQueue& keys);
    void onPause();
    KeyValue spend(KeyValue key);
    void type(KeyQueue& keys, KeyValue key);
    void typeSetup(KeyQueue& keys, const Screen& screen);
    void typeInGame(KeyQueue& keys, const Screen& screen, Phase phase);
    void planSetup();
    void planLine(int colour);
    void planMove(const Screen& screen);
    KeyValue anyKey();
    KeyValue playKey();
    KeyValue tame(char c);

    Rng rng_;
    Plan plan_;
    std::uint64_t budget_;
    const ScreenChecks& checks_;
    Counters& counters_;
    const GameState& state_;
    testing::ScriptedHost& host_;
    // From the first players question on, a game's board is on the screen at every idle point.
    bool inGame_ = false;
    Phase lastPhase_ = Phase::Players;
    bool firstPlayersAnswer_ = true;
    // Keys planned ahead, typed one per idle point (the setup answers, a walk to a cell).
    std::deque<KeyValue> pending_;
};

}  // namespace korvane::soak
