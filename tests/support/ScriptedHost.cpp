// The scripted test host.
#include "ScriptedHost.h"

#include <algorithm>
#include <stdexcept>

#include "ScreenText.h"
#include "platform/KeyQueue.h"
#include "platform/ProgramExit.h"

namespace korvane::testing {

// Rows and columns count from 1: on 40 columns, row 2, column 3 starts at index 42.
std::string PauseSeen::text(int row, int column, int count) const {
    return characters.substr(static_cast<std::size_t>((row - 1) * columns + column - 1),
                             static_cast<std::size_t>(count));
}

int PauseSeen::colourOfText(int row, int column) const {
    for (int c = column; c <= columns; ++c) {
        const auto i = static_cast<std::size_t>((row - 1) * columns + c - 1);
        if (characters[i] != ' ') return colours[i];
    }
    return -1;
}

ScriptedHost& ScriptedHost::type(KeyValue key) {
    steps_.push_back({key});
    return *this;
}

ScriptedHost& ScriptedHost::type(std::string_view characters) {
    for (char c : characters)
        type(KeyValue::character(c));
    return *this;
}

ScriptedHost& ScriptedHost::type(const Keys& keys) {
    for (const KeyValue& key : keys.keys)
        type(key);
    return *this;
}

ScriptedHost& ScriptedHost::typeAtOnce(std::initializer_list<KeyValue> keys) {
    // The whole list becomes one vector, and so one step.
    steps_.emplace_back(keys);
    return *this;
}

ScriptedHost& ScriptedHost::typeAtOnce(std::string_view characters) {
    std::vector<KeyValue> keys;
    for (char c : characters)
        keys.push_back(KeyValue::character(c));
    steps_.push_back(std::move(keys));
    return *this;
}

ScriptedHost& ScriptedHost::keyAt(Ticks at, KeyValue key) {
    // Keeps arrivals sorted by tick. Going in after equal ticks, keys set for the same tick arrive
    // in the order of the calls.
    const auto later =
        std::upper_bound(arrivals_.begin(), arrivals_.end(), at, [](Ticks t, const Arrival& a) { return t < a.at; });
    arrivals_.insert(later, {at, key});
    return *this;
}

Ticks ScriptedHost::now() {
    const Ticks reading = ticks;
    if (onClockRead) onClockRead();
    return reading;
}

void ScriptedHost::deliverDue(KeyQueue& keys) {
    // Looking at the front alone is enough because arrivals_ is sorted.
    while (!arrivals_.empty() && arrivals_.front().at <= ticks) {
        keys.push(arrivals_.front().key);
        arrivals_.pop_front();
    }
}

// Steps of the script are not typed here; a pump delivers only due arrivals and whatever the hook
// types.
void ScriptedHost::pump(KeyQueue& keys, const Screen& screen) {
    ++pumps;
    deliverDue(keys);
    if (onPump) onPump(keys, screen);
}

// A deadline makes this a pause, which may end with no key; without one it is an idle point, which
// must bring a key or end the run.
void ScriptedHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    if (deadline) {
        ++timedWaits;
        PauseSeen pause;
        if (record) {
            pause.columns = screen.textColumns();
            for (int row = 1; row <= Screen::TextRows; ++row) {
                pause.characters += rowText(screen, row);
                for (int column = 1; column <= pause.columns; ++column)
                    pause.colours.push_back(screen.colourAt(row, column));
            }
        }
        // Runs before arrivals_ is looked at, so that a key the hook adds with keyAt can still
        // shorten this pause.
        if (onPause) onPause(screen);
        // Time runs on to the deadline, or to the next key to arrive if that comes first.
        const Ticks start = ticks;
        Ticks until = *deadline;
        // With a start at 100, a deadline of 118 and a key due at 105, the clock runs to 105 and
        // the recorded length is 5.
        if (!arrivals_.empty()) until = std::min(until, arrivals_.front().at);
        clock.runTo(until);
        deliverDue(keys);
        pause.length = ticks - start;
        if (record) pauses.push_back(std::move(pause));
        return;
    }
    ++idleWaits;
    if (record) cursorsSeen.push_back(screen.cursor());
    // Arrivals go before the script: no step is typed at an idle point while one is outstanding.
    if (!arrivals_.empty()) {
        clock.runTo(arrivals_.front().at);
        deliverDue(keys);
        return;
    }
    clock.keystroke();
    if (!steps_.empty()) {
        for (const KeyValue& key : steps_.front())
            keys.push(key);
        steps_.pop_front();
        return;
    }
    if (!onIdle) throw ProgramExit{OutOfKeys};
    // Comparing the counts shows whether the hook typed anything; without a key the program could
    // come back to this wait for ever.
    const std::uint64_t typed = keys.typedCount();
    onIdle(keys, screen);
    if (keys.typedCount() == typed) throw std::logic_error("the idle hook typed no key");
}

}  // namespace korvane::testing
