// The terminal's key sequences: the VT100/xterm forms (CSI and SS3, with xterm's modifier
// parameter), the Linux console's F1 to F5, xterm's SGR and X10 mouse reports, and the
// strings (DCS, SOS, OSC, PM, APC) that only a terminal sends.
#include "KeyDecoder.h"

#include <algorithm>

namespace korvane::terminal {
namespace {

constexpr std::uint8_t Esc = 0x1B;

// The final letter of "ESC [ A" or "ESC O A" and friends; 0 for none.
std::uint8_t scanForLetter(std::uint8_t letter) {
    switch (letter) {
        case 'A':
            return scan::Up;
        case 'B':
            return scan::Down;
        case 'C':
            return scan::Right;
        case 'D':
            return scan::Left;
        case 'H':
            return scan::Home;
        case 'F':
            return scan::End;
        case 'P':
            return scan::F1;
        case 'Q':
            return scan::F1 + 1;
        case 'R':
            return scan::F1 + 2;
        case 'S':
            return scan::F1 + 3;
        default:
            return 0;
    }
}

// The number of "ESC [ n ~".
std::uint8_t scanForTilde(int n) {
    switch (n) {
        case 1:
        case 7:
            return scan::Home;
        case 2:
            return scan::Ins;
        case 3:
            return scan::Del;
        case 4:
        case 8:
            return scan::End;
        case 5:
            return scan::PgUp;
        case 6:
            return scan::PgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return static_cast<std::uint8_t>(scan::F1 + n - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return static_cast<std::uint8_t>(scan::F1 + 5 + n - 17);
        default:
            return 0;
    }
}

// Alt plus a letter or digit as the PC's BIOS gave it: NUL and the key's scan code (Alt+1
// to Alt+0 have codes of their own). Other Alt keys gave nothing the program could see.
std::uint8_t scanForAlt(std::uint8_t byte) {
    static constexpr std::array<std::uint8_t, 26> letters{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (byte >= 'a' && byte <= 'z') return letters[byte - 'a'];
    if (byte >= 'A' && byte <= 'Z') return letters[byte - 'A'];
    if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(120 + byte - '1');
    if (byte == '0') return 129;
    return 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, KeyQueue& keys) {
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (state_) {
            case State::Ground:
                ground(byte, keys);
                break;
            case State::Escape:
                afterEscape(byte, keys);
                break;
            case State::Csi:
                body_ = true;
                csi(byte, keys);
                break;
            case State::LinuxF:
                state_ = State::Ground;
                if (byte >= 'A' && byte <= 'E') {
                    keys.push(KeyValue::extended(static_cast<std::uint8_t>(scan::F1 + byte - 'A')));
                } else if (byte == Esc) {
                    state_ = State::Escape;
                }
                break;
            case State::Ss3:
                body_ = true;
                ss3(byte, keys);
                break;
            case State::X10Mouse:
                // Three bytes of any value, read as they are: an ESC or a CR among them is a
                // cell number, never a key.
                x10_[static_cast<std::size_t>(x10Length_++)] = byte;
                if (x10Length_ == static_cast<int>(x10_.size())) {
                    state_ = State::Ground;
                    finishX10();
                }
                break;
            case State::String:
                // However long: its body is the terminal's, never typed keys, and nothing of it
                // is kept.
                body_ = true;
                if (byte == 0x07) {
                    state_ = State::Ground;
                } else if (byte == Esc) {
                    state_ = State::StringEsc;
                }
                break;
            case State::StringEsc:
                if (byte == '\\') {
                    state_ = State::Ground;
                } else {
                    state_ = State::Escape;  // a new sequence: the string was broken off
                    afterEscape(byte, keys);
                }
                break;
            case State::AltUnicode: {
                const Utf8Decoder::Step step = utf8_.feed(byte);
                if (step.status == Utf8Decoder::Outcome::Pending) break;
                state_ = State::Ground;
                if (step.status == Utf8Decoder::Outcome::Malformed && step.again) ground(byte, keys);
                break;
            }
        }
    }
}

int KeyDecoder::quietLimitMs() const {
    // A lone ESC, and Alt with half a character, are typed.
    const bool typed = state_ == State::Ground || state_ == State::Escape || state_ == State::AltUnicode;
    return !typed && body_ ? BodyTimeoutMs : EscapeTimeoutMs;
}

void KeyDecoder::quiet(int milliseconds, KeyQueue& keys) {
    if (milliseconds < quietLimitMs()) return;
    if (state_ == State::Escape) keys.push(KeyValue::character(key::Esc));
    // Anything else that waits is a sequence broken off, or Alt with half a character.
    state_ = State::Ground;
    utf8_.reset();
}

void KeyDecoder::ground(std::uint8_t byte, KeyQueue& keys) {
    const Utf8Decoder::Step step = utf8_.feed(byte);
    if (step.status == Utf8Decoder::Outcome::Malformed && step.again) {
        ground(byte, keys);  // the byte after a broken character starts afresh
        return;
    }
    if (step.status == Utf8Decoder::Outcome::Character) character(utf8_.character(), keys);
}

void KeyDecoder::character(char32_t code, KeyQueue& keys) {
    switch (code) {
        case Esc:
            state_ = State::Escape;
            return;
        case 0x00:
            return;
        case 0x7F:
            keys.push(KeyValue::character(key::Backspace));  // what most terminals send for Backspace
            return;
        case '\n':
            keys.push(KeyValue::character(key::Enter));
            return;
        case 0x0C:
            repaint_ = true;  // Ctrl+L: the PC had no such key
            return;
        case 0x1A:
            suspend_ = true;
            return;
        default:
            break;
    }
    if (code >= 0x80 && code < 0xA0) return;  // C1 controls are no keys
    if (const auto pc = unicodeToCp437(code)) keys.push(KeyValue::character(static_cast<char>(*pc)));
}

void KeyDecoder::afterEscape(std::uint8_t byte, KeyQueue& keys) {
    switch (byte) {
        case '[':
            startSequence(State::Csi);
            return;
        case 'O':
            startSequence(State::Ss3);
            return;
        case 'P':  // DCS
        case 'X':  // SOS
        case ']':  // OSC
        case '^':  // PM
        case '_':  // APC
            // Alt+Shift+P and Alt+Shift+X send the same two bytes; those keys are lost to the
            // strings, which no key of the game may ever come out of.
            state_ = State::String;
            body_ = false;
            return;
        case Esc:
            return;  // Alt+Esc, which the PC did not pass on: the new ESC waits in its place
        default:
            break;
    }
    state_ = State::Ground;
    if (byte >= 0x80) {
        // Alt and a character beyond ASCII: read the character to its end, then drop it.
        utf8_.reset();
        const Utf8Decoder::Step step = utf8_.feed(byte);
        if (step.status == Utf8Decoder::Outcome::Pending) state_ = State::AltUnicode;
        return;
    }
    if (const std::uint8_t code = scanForAlt(byte)) keys.push(KeyValue::extended(code));
}

void KeyDecoder::startSequence(State state) {
    state_ = state;
    marker_ = 0;
    parameters_.fill(0);
    parameterCount_ = 0;
    unknown_ = false;
    x10Length_ = 0;
    body_ = false;
}

bool KeyDecoder::parameter(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        if (parameterCount_ == 0) parameterCount_ = 1;
        if (parameterCount_ <= static_cast<int>(parameters_.size())) {
            int& value = parameters_[static_cast<std::size_t>(parameterCount_ - 1)];
            value = std::min(MaxParameter, value * 10 + (byte - '0'));
        }
        return true;
    }
    if (byte == ';' || byte == ':') {
        parameterCount_ = std::max(parameterCount_, 1) + 1;
        if (parameterCount_ > static_cast<int>(parameters_.size())) {
            unknown_ = true;
            parameterCount_ = static_cast<int>(parameters_.size()) + 1;
        }
        return true;
    }
    return false;
}

void KeyDecoder::csi(std::uint8_t byte, KeyQueue& keys) {
    if (parameter(byte)) return;
    if (byte == 'M' && parameterCount_ == 0 && marker_ == 0 && !unknown_) {
        // An X10 mouse report: what a terminal sends that takes mouse reporting on but not
        // the SGR form of it.
        state_ = State::X10Mouse;
    } else if (byte >= 0x3C && byte <= 0x3F) {
        // A private marker belongs before the numbers.
        if (marker_ != 0 || parameterCount_ > 0) unknown_ = true;
        marker_ = byte;
    } else if (byte >= 0x20 && byte <= 0x2F) {
        unknown_ = true;  // intermediate bytes: no key sequence has them
    } else if (byte == '[' && parameterCount_ == 0 && marker_ == 0 && !unknown_) {
        state_ = State::LinuxF;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        finishCsi(byte, keys);
    } else if (byte == Esc) {
        state_ = State::Escape;  // the sequence broke off; a new one starts
    } else {
        // A control character inside a sequence breaks it: both are dropped, so that a broken
        // sequence never becomes Enter. A byte beyond ASCII is text typed after it.
        state_ = State::Ground;
        if (byte >= 0x80) ground(byte, keys);
    }
}

void KeyDecoder::finishCsi(std::uint8_t final, KeyQueue& keys) {
    if (unknown_) return;
    if (marker_ == '<') {
        // SGR mouse report: button;column;row, M for a press and m for a release. Button 0 is
        // the left one; 32 adds motion, 64 the wheel, 4, 8 and 16 the modifiers.
        if (final != 'M' || parameterCount_ != 3) return;
        if (parameters_[0] != 0 || parameters_[1] < 1 || parameters_[2] < 1) return;
        press_ = CellPress{parameters_[1] - 1, parameters_[2] - 1};
        return;
    }
    if (marker_ != 0 || parameterCount_ > 2) return;
    pushKey(final, parameterCount_ >= 1 ? parameters_[0] : 0, parameterCount_ >= 2 ? parameters_[1] : 1, keys);
}

void KeyDecoder::ss3(std::uint8_t byte, KeyQueue& keys) {
    // "ESC O 2 Q" (Shift+F2) and "ESC O 1;2 Q": a modifier, alone or after the key number 1.
    if (parameter(byte)) return;
    state_ = State::Ground;
    if (byte >= 0x40 && byte <= 0x7E) {
        if (unknown_ || parameterCount_ > 2) return;
        const int number = parameterCount_ == 2 ? parameters_[0] : 0;
        const int modifier = parameterCount_ == 2 ? parameters_[1] : parameterCount_ == 1 ? parameters_[0] : 1;
        if (byte != '~') pushKey(byte, number, modifier, keys);
    } else if (byte == Esc) {
        state_ = State::Escape;
    } else if (byte >= 0x80) {
        ground(byte, keys);  // typed text after a broken sequence
    }
}

void KeyDecoder::pushKey(std::uint8_t final, int number, int modifier, KeyQueue& keys) {
    // xterm's modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4. Shift leaves the PC's grey
    // keys as they are; Shift with an F key, and Alt and Ctrl with any key, made keys of
    // their own on the PC (Shift+F2 was 85), which the game never reads.
    if (modifier != 1 && modifier != 2) return;
    std::uint8_t code = 0;
    if (final == '~') {
        code = scanForTilde(number);
    } else if (number <= 1) {
        code = scanForLetter(final);
    }
    const bool functionKey = code >= scan::F1 && code < scan::F1 + 10;
    if (code != 0 && !(modifier == 2 && functionKey)) keys.push(KeyValue::extended(code));
}

void KeyDecoder::finishX10() {
    // Button 0 alone is a press of the left one; 3 is a release, and 4 to 64 add the
    // modifiers, motion and the wheel. A cell of 0 is one the report could not number.
    const int button = x10_[0] - 32, column = x10_[1] - 32, row = x10_[2] - 32;
    if (button != 0 || column < 1 || row < 1) return;
    press_ = CellPress{column - 1, row - 1};
}

}  // namespace korvane::terminal
