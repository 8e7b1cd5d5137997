// The PC's clock on a real host: the local time of day when the run started, carried on by the
// steady clock, so that a change of the system time never makes a wait jump.
#pragma once

#include <chrono>

#include "platform/Host.h"

namespace korvane {

class WallClock {
  public:
    WallClock();
    // Ticks since local midnight of the day the run started.
    Ticks now() const;
    // Milliseconds until the clock shows the tick, rounded up; 0 once it does.
    int millisecondsUntil(Ticks tick) const;

  private:
    std::chrono::steady_clock::time_point start_;
    double startSeconds_;  // local time of day at start_
};

}  // namespace korvane
