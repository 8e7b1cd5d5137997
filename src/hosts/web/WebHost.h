// The web page's host: draws the emulated screen on the page's canvas, takes keys and
// pointer presses from the page, and while the program waits lets the browser sleep until a
// key, a press, a resize or a deadline (Asyncify awaits a promise); the page blinks the cursor.
#pragma once

#include <memory>
#include <optional>

#include "platform/Host.h"

namespace korvane {

// The page's program keeps one host for all its runs.
class PageHost : public Host {
  public:
    // A run starts with the virtual clock at its start; between runs keys go nowhere.
    virtual void beginRun() = 0;
    virtual void endRun() = 0;
};

// With a start time the clock is virtual, as in a headless run: it starts there and moves
// only by the pauses' ticks and one tick for each idle wait that a key or a press ends.
std::unique_ptr<PageHost> makeWebHost(std::optional<double> virtualStartSeconds);

}  // namespace korvane
