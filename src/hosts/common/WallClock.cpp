/*
 * Reads the local time of day once, in the constructor, and from then on adds the steady clock's
 * elapsed seconds to it, so both methods count from the same pair, start_ and startSeconds_.
 */
#include "WallClock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>

#include "platform/Clock.h"

namespace korvane {

WallClock::WallClock() : start_(std::chrono::steady_clock::now()) {
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    std::tm local{};
    localtime_r(&real.tv_sec, &local);
    startSeconds_ =
        local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(real.tv_nsec) / 1e9;
}

Ticks WallClock::now() const {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return static_cast<Ticks>(std::floor((startSeconds_ + elapsed) * TicksPerSecond));
}

int WallClock::millisecondsUntil(Ticks tick) const {
    if (now() >= tick) return 0;
    // The tick begins this many seconds after the start.
    const double due = static_cast<double>(tick) / TicksPerSecond - startSeconds_;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // The lower bound of 1 covers a tick that falls due between the two clock readings; INT_MAX
    // keeps a far deadline within the cast's range.
    return static_cast<int>(std::clamp(std::ceil((due - elapsed) * 1000.0), 1.0, double(INT_MAX)));
}

}  // namespace korvane
