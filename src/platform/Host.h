// The seam between the emulated PC and whatever shows it: a window, a terminal, or a
// headless run driven by a key script on a virtual clock. The game never sees a host.
#pragma once

#include <cstdint>
#include <optional>

namespace korvane {

class KeyQueue;
class Screen;

// Timer ticks of the PC's clock, 1193182 / 65536 a second, counted from midnight of the day
// the run started (they go on past the next midnight).
using Ticks = std::int64_t;

class Host {
  public:
    virtual ~Host() = default;

    // The clock, in ticks.
    virtual Ticks now() = 0;

    // Never blocks: hands over the keys that arrived and shows a changed screen when the
    // host's frame time has come.
    virtual void pump(KeyQueue& keys, const Screen& screen) = 0;

    // Shows a changed screen, then blocks. Without a deadline the program waits for the user
    // (an idle point): return once a key or a pointer press was put into the queue, or once
    // anything else happened that the program may want to look at. With a deadline: return when the clock
    // reaches it or a key was put into the queue, whichever is first.
    virtual void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) = 0;
};

}  // namespace korvane
