// The one host of the tests: a virtual clock that moves only while the program waits, keys
// typed at idle points (one step each) or arriving at chosen ticks, hooks for the few tests
// that type as they go, and a record of what the program did with the host.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/KeyValue.h"
#include "platform/Pc.h"
#include "platform/Screen.h"
#include "platform/VirtualClock.h"

namespace korvane::testing {

inline constexpr Ticks NoonTicks = static_cast<Ticks>(12 * 3600 * TicksPerSecond);

// Keys by name, for the scripts of the tests.
namespace keys {
inline constexpr KeyValue Enter = KeyValue::character(key::Enter), Esc = KeyValue::character(key::Esc),
                          Tab = KeyValue::character(key::Tab), Backspace = KeyValue::character(key::Backspace),
                          CtrlC = KeyValue::character(key::CtrlC), CtrlBreak = KeyValue::extended(scan::Break);
inline constexpr KeyValue Up = KeyValue::extended(scan::Up), Down = KeyValue::extended(scan::Down),
                          Left = KeyValue::extended(scan::Left), Right = KeyValue::extended(scan::Right),
                          Home = KeyValue::extended(scan::Home), PgDn = KeyValue::extended(scan::PgDn),
                          Del = KeyValue::extended(scan::Del), F1 = KeyValue::extended(scan::F1),
                          F10 = KeyValue::extended(scan::F1 + 9);
}  // namespace keys

// Keys written as a script: text stands for its characters, each a key of its own, among
// named keys: Keys{"12", keys::Backspace, "3", keys::Enter}.
class Keys {
  public:
    struct Piece {
        Piece(const char* characters) : text(characters) {}
        Piece(KeyValue named) : key(named) {}
        std::string_view text;
        KeyValue key;
    };
    Keys(std::initializer_list<Piece> pieces) {
        for (const Piece& piece : pieces) {
            if (!piece.key.empty()) keys.push_back(piece.key);
            for (char c : piece.text)
                keys.push_back(KeyValue::character(c));
        }
    }
    std::vector<KeyValue> keys;
};

// The text grid as a pause found it, and how long the pause lasted.
struct PauseSeen {
    Ticks length = 0;
    int columns = 0;
    std::string characters;  // row by row
    std::vector<std::uint8_t> colours;

    std::string text(int row, int column, int count) const;
    int colour(int row, int column) const {
        return colours[static_cast<std::size_t>((row - 1) * columns + column - 1)];
    }
    // The colour of the first character that is not a blank from the column on; -1 if none.
    int colourOfText(int row, int column) const;
};

class ScriptedHost final : public Host {
  public:
    // The status a run ends with when it waits for a key and none is left, as on the
    // headless host when its script is used up.
    static constexpr int OutOfKeys = 3;

    explicit ScriptedHost(Ticks start = NoonTicks) : clock{start} {}
    // Not copied: `ticks` refers to this host's own clock.
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // The script: each step is typed at one idle point.
    ScriptedHost& type(KeyValue key);
    ScriptedHost& type(std::string_view characters);  // one step per character
    ScriptedHost& type(const Keys& keys);             // one step per key
    // One step: the keys typed at once, as fast typing queues them.
    ScriptedHost& typeAtOnce(std::initializer_list<KeyValue> keys);
    ScriptedHost& typeAtOnce(std::string_view characters);
    // A key that arrives when the clock reaches the tick; a wait runs the clock on to it.
    ScriptedHost& keyAt(Ticks at, KeyValue key);
    std::size_t stepsLeft() const { return steps_.size(); }

    // When the script is used up, an idle point calls this; it must type a key (or throw).
    // Without it the run ends with OutOfKeys.
    std::function<void(KeyQueue&, const Screen&)> onIdle;
    // At every pump, for a typist who types while the program is busy.
    std::function<void(KeyQueue&, const Screen&)> onPump;
    // When a pause begins, before its time passes; it may call keyAt to cut the pause short.
    std::function<void(const Screen&)> onPause;
    // At every reading of the clock, once the reading is taken: a hook that moves the clock
    // moves it for the next reading, as a busy PC's clock would.
    std::function<void()> onClockRead;
    // Keeps the cursor at every idle point and the text of every pause; off for long runs.
    bool record = true;

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

    VirtualClock<Ticks> clock;
    Ticks& ticks = clock.ticks;  // a test may set the clock or move it on
    int pumps = 0;
    int idleWaits = 0;
    int timedWaits = 0;
    // The cursor overlay as each idle wait found it: what a person sees while typing.
    std::vector<CursorOverlay> cursorsSeen;
    std::vector<PauseSeen> pauses;

  private:
    struct Arrival {
        Ticks at;
        KeyValue key;
    };
    void deliverDue(KeyQueue& keys);
    std::deque<std::vector<KeyValue>> steps_;
    std::deque<Arrival> arrivals_;
};

// A PC on the scripted host, for tests that call the platform's or the game's routines.
struct TestPc {
    explicit TestPc(Ticks start = NoonTicks) : host(start) {}
    TestPc(const TestPc&) = delete;
    TestPc& operator=(const TestPc&) = delete;
    ScriptedHost host;
    Pc pc{host};
    Screen& screen() { return pc.screen; }
    Keyboard& keyboard() { return pc.keyboard; }
};

}  // namespace korvane::testing
