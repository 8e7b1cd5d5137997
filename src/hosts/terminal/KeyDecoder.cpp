// The terminal's key sequences: the VT100/xterm forms (CSI and SS3, with or without
// modifier parameters, which are ignored) and the Linux console's F1 to F5.
#include "KeyDecoder.h"

#include "platform/CodePage437.h"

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

}  // namespace

void KeyDecoder::feed(std::string_view bytes, KeyQueue& keys) {
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (length_ > 0) {
            escape(byte, keys);
        } else {
            plain(byte, keys);
        }
    }
}

void KeyDecoder::expire(KeyQueue& keys) {
    if (length_ == 0) return;
    const std::array<std::uint8_t, 16> rest = sequence_;
    const std::size_t count = length_;
    reset();
    keys.push(KeyValue::character(key::Esc));
    for (std::size_t i = 1; i < count; ++i)
        plain(rest[i], keys);
}

void KeyDecoder::plain(std::uint8_t byte, KeyQueue& keys) {
    if (utf8Remaining_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
            if (--utf8Remaining_ == 0) {
                if (auto pc = unicodeToCp437(codePoint_)) keys.push(KeyValue::character(static_cast<char>(*pc)));
            }
            return;
        }
        utf8Remaining_ = 0;  // a broken character is dropped; the byte starts afresh
    }
    if (byte == Esc) {
        sequence_[0] = byte;
        length_ = 1;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        codePoint_ = byte & 0x1Fu;
        utf8Remaining_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        codePoint_ = byte & 0x0Fu;
        utf8Remaining_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        codePoint_ = byte & 0x07u;
        utf8Remaining_ = 3;
    } else if (byte >= 0x80) {
        // not the start of a UTF-8 character: dropped
    } else if (byte == 0x7F) {
        keys.push(KeyValue::character(key::Backspace));  // what most terminals send for Backspace
    } else if (byte == '\n') {
        keys.push(KeyValue::character(key::Enter));
    } else if (byte == 0x1A) {
        suspend_ = true;
    } else if (byte != 0) {
        keys.push(KeyValue::character(static_cast<char>(byte)));
    }
}

void KeyDecoder::escape(std::uint8_t byte, KeyQueue& keys) {
    if (byte == Esc) {
        // A new Esc ends what came before: a lone Esc, or a broken sequence that is dropped.
        if (length_ == 1) keys.push(KeyValue::character(key::Esc));
        length_ = 1;
        return;
    }
    if (length_ == 1) {
        if (byte == '[' || byte == 'O') {
            sequence_[length_++] = byte;
        } else {
            // Esc and then another key, as when Esc is typed quickly before it.
            reset();
            keys.push(KeyValue::character(key::Esc));
            plain(byte, keys);
        }
        return;
    }
    if (sequence_[1] == 'O') {
        reset();
        if (const std::uint8_t code = scanForLetter(byte)) keys.push(KeyValue::extended(code));
        return;
    }
    // CSI. The Linux console sends F1 to F5 as "ESC [ [ A" to "ESC [ [ E".
    if (length_ == 2 && byte == '[') {
        sequence_[length_++] = byte;
        return;
    }
    if (length_ == 3 && sequence_[2] == '[') {
        reset();
        if (byte >= 'A' && byte <= 'E') keys.push(KeyValue::extended(static_cast<std::uint8_t>(scan::F1 + byte - 'A')));
        return;
    }
    if (byte >= 0x20 && byte <= 0x3F) {
        if (length_ == sequence_.size()) {
            reset();  // longer than any key's sequence: dropped
            return;
        }
        sequence_[length_++] = byte;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        finishCsi(byte, keys);
    } else {
        // A control character inside a sequence: the sequence is dropped, the byte counts.
        reset();
        plain(byte, keys);
    }
}

void KeyDecoder::finishCsi(std::uint8_t final, KeyQueue& keys) {
    int first = 0;
    for (std::size_t i = 2; i < length_ && sequence_[i] >= '0' && sequence_[i] <= '9'; ++i)
        first = first * 10 + (sequence_[i] - '0');
    reset();
    const std::uint8_t code = final == '~' ? scanForTilde(first) : scanForLetter(final);
    if (code) keys.push(KeyValue::extended(code));
}

}  // namespace korvane::terminal
