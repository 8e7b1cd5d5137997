/*
 * Tick counts run on past midnight, so they are folded into one day before becoming seconds.
 */
#include "Clock.h"

namespace korvane {

float secondsForTicks(Ticks ticks) {
    const Ticks ofDay = ((ticks % TicksPerDay) + TicksPerDay) % TicksPerDay;
    return static_cast<float>(static_cast<double>(ofDay) / TicksPerSecond);
}

float Clock::secondsSinceMidnight() const { return secondsForTicks(host_.now()); }

}  // namespace korvane
