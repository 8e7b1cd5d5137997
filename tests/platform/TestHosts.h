// A host for the keyboard's and the clock's tests: a clock that moves only when the program
// waits, keys that arrive at chosen ticks, and a record of every pump and wait.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/Host.h"
#include "platform/KeyValue.h"
#include "platform/Screen.h"

namespace korvane::testing {

// Thrown when the program waits for the user and no key is left to arrive.
struct NoMoreKeys {};

class TimedHost final : public Host {
  public:
    explicit TimedHost(Ticks start = 1000) : ticks(start) {}

    Ticks now() override { return ticks; }
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

    // The key arrives when the clock reaches the tick, or at the next idle wait if sooner.
    void keyAt(Ticks at, KeyValue key) { arrivals.push_back({at, key}); }

    Ticks ticks;
    int pumps = 0;
    int idleWaits = 0;
    int timedWaits = 0;
    // The cursor overlay as each idle wait found it: what a person sees while typing.
    std::vector<CursorOverlay> cursorsSeen;

  private:
    struct Arrival {
        Ticks at;
        KeyValue key;
    };
    void deliverDue(KeyQueue& keys);
    std::deque<Arrival> arrivals;
};

}  // namespace korvane::testing
