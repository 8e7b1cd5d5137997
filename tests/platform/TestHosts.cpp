// The timed test host.
#include "TestHosts.h"

#include <algorithm>

#include "platform/KeyQueue.h"

namespace korvane::testing {

void TimedHost::deliverDue(KeyQueue& keys) {
    while (!arrivals.empty() && arrivals.front().at <= ticks) {
        keys.push(arrivals.front().key);
        arrivals.pop_front();
    }
}

void TimedHost::pump(KeyQueue& keys, const Screen&) {
    ++pumps;
    deliverDue(keys);
}

void TimedHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    if (deadline) {
        ++timedWaits;
        // Time runs on to the next arrival or to the deadline, whichever is first.
        Ticks until = *deadline;
        if (!arrivals.empty()) until = std::min(until, arrivals.front().at);
        ticks = std::max(ticks, until);
        deliverDue(keys);
        return;
    }
    ++idleWaits;
    cursorsSeen.push_back(screen.cursor());
    if (arrivals.empty()) throw NoMoreKeys{};
    ticks = std::max(ticks, arrivals.front().at);
    deliverDue(keys);
}

}  // namespace korvane::testing
