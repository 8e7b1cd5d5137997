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

class Keyboard {
  public:
    static constexpr int LineCapacity = 255;

    Keyboard(Host& host, Screen& screen, Clock& clock) : host_(host), screen_(screen), clock_(clock) {}

    // Never waits for a key. When it is asked again with nothing drawn, read or printed
    // since it last answered empty, the program is idle, and it lets the host block.
    KeyValue pollKey();
    // Waits for a key; an extended key answers NUL and its scan code is dropped.
    char waitKey();
    // The prompt, "? ", and a typed line read as a 16-bit number; asks again until it is one.
    std::int16_t promptNumber(std::string_view prompt);
    // The command interpreter's PAUSE.
    void systemPause();
    // Waits about n seconds (18 ticks each), or until a key is typed; that key stays queued.
    void sleepSeconds(int n);

    KeyQueue& queue() { return queue_; }

  private:
    KeyValue nextKey();  // blocks at an idle point until a key is there
    void readLine();     // into line_, with echo and editing

    Host& host_;
    Screen& screen_;
    Clock& clock_;
    KeyQueue queue_;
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
