// The PC's time of day, read from the host's tick counter.
#pragma once

#include "Host.h"

namespace korvane {

inline constexpr double TicksPerSecond = 1193182.0 / 65536.0;
// The BIOS day: the tick count wraps to 0 at midnight after this many ticks.
inline constexpr Ticks TicksPerDay = 0x1800B0;

class Clock {
  public:
    explicit Clock(Host& host) : host_(host) {}

    Ticks ticks() const { return host_.now(); }
    // Seconds since midnight in single precision, as the PC's clock function gave them.
    float secondsSinceMidnight() const;

  private:
    Host& host_;
};

float secondsForTicks(Ticks ticks);

}  // namespace korvane
