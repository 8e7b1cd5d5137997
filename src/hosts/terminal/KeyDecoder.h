// Turns the bytes a terminal sends into the PC's keys: characters in code page 437, and the
// escape sequences of arrows, Home, End, PgUp, PgDn, Ins, Del and F1 to F10 into NUL plus
// the scan code. A lone Esc is only known once nothing followed it for a short while, so the
// decoder keeps what it has seen until more bytes come or the caller says the time is up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/KeyQueue.h"

namespace korvane::terminal {

class KeyDecoder {
  public:
    // How long an Esc waits for the rest of a sequence before it counts as the Esc key.
    static constexpr int EscapeTimeoutMs = 40;

    void feed(std::string_view bytes, KeyQueue& keys);
    // True while an Esc, or the start of a sequence, waits for more bytes.
    bool pending() const { return length_ > 0; }
    // Nothing more came: what waits is an Esc key (and whatever was typed after it).
    void expire(KeyQueue& keys);
    // Ctrl+Z was typed since the last call: the user asks to suspend the program.
    bool takeSuspendRequest() {
        const bool requested = suspend_;
        suspend_ = false;
        return requested;
    }

  private:
    void plain(std::uint8_t byte, KeyQueue& keys);
    void escape(std::uint8_t byte, KeyQueue& keys);
    void finishCsi(std::uint8_t final, KeyQueue& keys);
    void reset() { length_ = 0; }

    std::array<std::uint8_t, 16> sequence_{};
    std::size_t length_ = 0;
    char32_t codePoint_ = 0;
    int utf8Remaining_ = 0;
    bool suspend_ = false;
};

}  // namespace korvane::terminal
