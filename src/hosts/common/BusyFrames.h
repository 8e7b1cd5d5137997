// While the program is busy, a host shows a changed screen at most once a period, so that
// drawing does not slow the program down; a waiting program is shown at once.
#pragma once

#include <chrono>

namespace korvane {

class BusyFrames {
  public:
    using Time = std::chrono::steady_clock::time_point;

    explicit constexpr BusyFrames(std::chrono::steady_clock::duration period) : period_(period) {}

    // Whether a busy program's changes may be shown now; the first frame is always due.
    bool due(Time now) const { return !shownOnce_ || now - lastShown_ >= period_; }
    void shown(Time now) {
        lastShown_ = now;
        shownOnce_ = true;
    }

  private:
    std::chrono::steady_clock::duration period_;
    Time lastShown_{};
    bool shownOnce_ = false;
};

}  // namespace korvane
