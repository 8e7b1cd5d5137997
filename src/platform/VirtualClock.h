// The clock of the hosts that replay (the headless host, the page's ?clock= mode, the tests'
// host): it moves only while the program waits, so the same keys give the same screens.
#pragma once

#include <cmath>
#include <type_traits>

#include "Clock.h"

namespace korvane {

// `Count` is Ticks where time passes only in whole ticks, or double where a script's waits
// leave fractions of one behind.
template <typename Count>
struct VirtualClock {
    Count ticks;

    // What the PC's clock reads: the whole ticks.
    Ticks now() const {
        if constexpr (std::is_integral_v<Count>) {
            return ticks;
        } else {
            return static_cast<Ticks>(std::floor(ticks));
        }
    }
    // A pause runs the clock on to its deadline; one already past it stays where it is.
    void runTo(Ticks deadline) {
        if (static_cast<Count>(deadline) > ticks) ticks = static_cast<Count>(deadline);
    }
    // A key or a press that ends an idle wait takes a tick, as a person's keystroke does.
    void keystroke() { ticks += 1; }
};

// Where a replay's clock starts: the whole ticks of a time of day in seconds.
inline double virtualStartTicks(double seconds) { return std::floor(seconds * TicksPerSecond); }

}  // namespace korvane
