// Turns the bytes a terminal sends into the PC's keys: characters in code page 437, and the
// escape sequences of arrows, Home, End, PgUp, PgDn, Ins, Del and F1 to F10 into NUL plus
// the scan code. ESC followed by a byte is Alt plus that key, never Esc: only an ESC after
// which nothing came for EscapeTimeoutMs is the Esc key, and a sequence the decoder does not
// know, or one that breaks off, is dropped whole, its parameters and string body with it.
// Mouse reports, in the SGR form and the older X10 one, come out as presses in terminal cells.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/CodePage437.h"
#include "platform/KeyQueue.h"

namespace korvane::terminal {

// A press of the left mouse button on a terminal cell, counted from 0 at the top left.
struct CellPress {
    int column = 0;
    int row = 0;
    friend bool operator==(const CellPress&, const CellPress&) = default;
};

class KeyDecoder {
  public:
    // How long a lone ESC waits for the rest of a sequence before it counts as the Esc key:
    // over ssh or through tmux the bytes of one arrow key can come 60 ms apart.
    static constexpr int EscapeTimeoutMs = 100;
    // What follows an introducer (a string's body, a key's numbers, a mouse report's bytes) is
    // the terminal's, never typed: a sequence that stalls there over a slow link waits this
    // long for its end, so that its rest (an X10 column of "Q") never becomes keys.
    static constexpr int BodyTimeoutMs = 1000;
    // Numbers in a sequence saturate here; no key needs more, and no terminal has more cells
    // a side.
    static constexpr int MaxParameter = 65535;

    void feed(std::string_view bytes, KeyQueue& keys);
    // True while an ESC, or a sequence begun with one, waits for more bytes.
    bool pending() const { return state_ != State::Ground; }
    // How long what waits may wait for its next byte: BodyTimeoutMs past a sequence's
    // introducer, else EscapeTimeoutMs (an introducer alone may be typed: Alt+[, Alt+Shift+P).
    int quietLimitMs() const;
    // Nothing more came for this long. From quietLimitMs() on, a lone ESC is the Esc key and
    // the start of a sequence is dropped.
    void quiet(int milliseconds, KeyQueue& keys);

    // Ctrl+Z was typed since the last call: the user asks to suspend the program.
    bool takeSuspendRequest() { return take(suspend_); }
    // Ctrl+L was typed since the last call: the user asks for the picture to be drawn again.
    bool takeRepaintRequest() { return take(repaint_); }
    // The latest press of the left button since the last call.
    std::optional<CellPress> takePress() {
        const std::optional<CellPress> press = press_;
        press_.reset();
        return press;
    }

  private:
    enum class State : std::uint8_t {
        Ground,
        Escape,      // ESC seen
        Csi,         // ESC [
        LinuxF,      // ESC [ [, the Linux console's F1 to F5
        Ss3,         // ESC O, with a modifier before the letter in some terminals
        X10Mouse,    // ESC [ M: a mouse report of three bytes follows
        String,      // ESC P, X, ], ^ or _: a string of the terminal's, up to ST or BEL
        StringEsc,   // ESC inside a string: ST if a backslash follows
        AltUnicode,  // ESC and then the first byte of a UTF-8 character: Alt plus it
    };

    static bool take(bool& flag) {
        const bool was = flag;
        flag = false;
        return was;
    }
    void ground(std::uint8_t byte, KeyQueue& keys);
    void character(char32_t code, KeyQueue& keys);
    void afterEscape(std::uint8_t byte, KeyQueue& keys);
    void csi(std::uint8_t byte, KeyQueue& keys);
    void ss3(std::uint8_t byte, KeyQueue& keys);
    // A digit or separator of the sequence's numbers; false for any other byte.
    bool parameter(std::uint8_t byte);
    void finishCsi(std::uint8_t final, KeyQueue& keys);
    void finishX10();
    // The key of a sequence ending in `final`, with its key number (0 for none) and xterm's
    // modifier (1 for none).
    static void pushKey(std::uint8_t final, int number, int modifier, KeyQueue& keys);
    void startSequence(State state);

    State state_ = State::Ground;
    Utf8Decoder utf8_;
    // The CSI or SS3 being read: its private marker ('<', '?' ...), up to four numbers, and
    // whether anything in it made it one that no key has.
    std::uint8_t marker_ = 0;
    std::array<int, 4> parameters_{};
    int parameterCount_ = 0;
    bool unknown_ = false;
    // The bytes of an X10 mouse report: button, column and row, each plus 32.
    std::array<std::uint8_t, 3> x10_{};
    int x10Length_ = 0;
    bool body_ = false;  // a byte past the sequence's introducer has come
    bool suspend_ = false;
    bool repaint_ = false;
    std::optional<CellPress> press_;
};

}  // namespace korvane::terminal
