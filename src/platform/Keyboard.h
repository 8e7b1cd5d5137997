// The keyboard services: the key queue, key reads, the number prompt, the pause and the
// short wait. Every blocking wait happens here, inside the host's wait.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "Clock.h"
#include "Host.h"
#include "KeyQueue.h"
#include "KeyValue.h"

namespace korvane {

class Screen;

// The keys a pointer press stands for, handed out as if typed at the idle point where the
// press was made. They wait apart from the key queue, which was empty when the press was
// made: a cursor walk across the board is up to 18 arrows and its Enter.
class KeyRun {
  public:
    static constexpr int Capacity = 20;

    // False, and nothing added, when the run is full.
    bool add(KeyValue key) {
        if (size_ == Capacity) return false;
        keys_[static_cast<std::size_t>(size_++)] = key;
        return true;
    }
    bool empty() const { return next_ == size_; }
    int size() const { return size_ - next_; }
    KeyValue take() { return empty() ? KeyValue{} : keys_[static_cast<std::size_t>(next_++)]; }
    void clear() { size_ = next_ = 0; }

  private:
    std::array<KeyValue, Capacity> keys_{};
    int size_ = 0;
    int next_ = 0;
};

// What a press means on the screen the program waits on, decided by whoever drew it.
class PressMeaning {
  public:
    virtual ~PressMeaning() = default;
    // Adds the keys that a press at these frame pixels stands for; none when the press is on
    // nothing that can be chosen.
    virtual void keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const = 0;
};

class Keyboard {
  public:
    static constexpr int LineCapacity = 255;

    Keyboard(Host& host, Screen& screen, Clock& clock) : host_(host), screen_(screen), clock_(clock) {}

    // Each read that waits for the user takes the meaning of a press on the screen it waits
    // on; without one, a press there means nothing. A press made while the program is busy
    // (a computer turn, a pause) is dropped when it next waits: it never acts ahead.

    // Never waits for a key. When it is asked again with nothing drawn, read or printed
    // since it last answered empty, the program is idle, and it lets the host block.
    KeyValue pollKey(const PressMeaning* meaning = nullptr);
    // Waits for a key; an extended key answers NUL and its scan code is dropped.
    char waitKey(const PressMeaning* meaning = nullptr);
    // The prompt, "? ", and a typed line read as a 16-bit number; asks again until it is one.
    std::int16_t promptNumber(std::string_view prompt, const PressMeaning* meaning = nullptr);
    // The command interpreter's PAUSE.
    void systemPause(const PressMeaning* meaning = nullptr);
    // Waits about n seconds (18 ticks each), or until a key is typed; that key stays queued.
    void sleepSeconds(int n);

    KeyQueue& queue() { return queue_; }

  private:
    KeyValue nextKey(const PressMeaning* meaning);  // blocks at an idle point until a key is there
    void waitIdle(const PressMeaning* meaning);
    bool keyWaiting() const { return !pressKeys_.empty() || !queue_.empty(); }
    KeyValue takeKey();                          // a press's keys first: the queue was empty then
    void readLine(const PressMeaning* meaning);  // into line_, with echo and editing

    Host& host_;
    Screen& screen_;
    Clock& clock_;
    KeyQueue queue_;
    KeyRun pressKeys_;
    std::uint64_t keyReads_ = 0;
    bool lastPollEmpty_ = false;
    std::uint64_t emptyActivity_ = 0;
    std::uint64_t emptyReads_ = 0;

    // The line being typed, and where each of its characters was echoed (the row as it was
    // then, with the scroll count at that moment, so that scrolling is followed).
    struct Echo {
        std::uint8_t row, column;
        std::uint64_t scrolls;
    };
    std::array<char, LineCapacity> line_{};
    std::array<Echo, LineCapacity> echoes_{};
    int lineLength_ = 0;
};

}  // namespace korvane
