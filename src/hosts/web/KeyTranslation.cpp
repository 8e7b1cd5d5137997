// The page's key table.
#include "KeyTranslation.h"

#include <array>
#include <string>

#include "platform/CodePage437.h"

namespace korvane::web {
namespace {

struct NamedKey {
    std::string_view name;
    KeyValue key;
    bool keep;
};

constexpr KeyValue character(char c) { return KeyValue::character(c); }
constexpr KeyValue extended(std::uint8_t scanCode) { return KeyValue::extended(scanCode); }

// Plain presses of named keys. "Up" and friends are the names older browsers gave.
constexpr std::array namedKeys{
    NamedKey{"Enter", character(key::Enter), true},      NamedKey{"Escape", character(key::Esc), true},
    NamedKey{"Esc", character(key::Esc), true},          NamedKey{"Backspace", character(key::Backspace), true},
    NamedKey{"Tab", character(key::Tab), false},         NamedKey{"ArrowUp", extended(scan::Up), true},
    NamedKey{"ArrowDown", extended(scan::Down), true},   NamedKey{"ArrowLeft", extended(scan::Left), true},
    NamedKey{"ArrowRight", extended(scan::Right), true}, NamedKey{"Up", extended(scan::Up), true},
    NamedKey{"Down", extended(scan::Down), true},        NamedKey{"Left", extended(scan::Left), true},
    NamedKey{"Right", extended(scan::Right), true},      NamedKey{"Home", extended(scan::Home), false},
    NamedKey{"End", extended(scan::End), false},         NamedKey{"PageUp", extended(scan::PgUp), false},
    NamedKey{"PageDown", extended(scan::PgDn), false},   NamedKey{"Insert", extended(scan::Ins), false},
    NamedKey{"Delete", extended(scan::Del), false},      NamedKey{"F1", extended(scan::F1), false},
    NamedKey{"F2", extended(scan::F1 + 1), false},       NamedKey{"F3", extended(scan::F1 + 2), false},
    NamedKey{"F4", extended(scan::F1 + 3), false},       NamedKey{"F5", extended(scan::F1 + 4), false},
    NamedKey{"F6", extended(scan::F1 + 5), false},       NamedKey{"F7", extended(scan::F1 + 6), false},
    NamedKey{"F8", extended(scan::F1 + 7), false},       NamedKey{"F9", extended(scan::F1 + 8), false},
    NamedKey{"F10", extended(scan::F1 + 9), false},
};

}  // namespace

KeyMeaning translateKey(std::string_view name, KeyModifiers modifiers) {
    // Ctrl+Break: browsers name it "Cancel", some "Pause" with Ctrl held.
    if (name == "Cancel" || (name == "Pause" && modifiers.ctrl)) return {extended(scan::Break), true};
    if (modifiers.ctrl && !modifiers.alt && !modifiers.shift && !modifiers.meta && (name == "c" || name == "C"))
        return {character(key::CtrlC), true};
    // AltGr arrives as Ctrl+Alt on some systems, and then its key is the character it makes.
    const bool altGr = modifiers.ctrl && modifiers.alt;
    const bool plain = !modifiers.ctrl && !modifiers.alt && !modifiers.meta;
    if (plain) {
        for (const NamedKey& named : namedKeys) {
            if (named.name == name) return {named.key, named.keep};
        }
    }
    // Every other combination with Ctrl, Alt or the system key is the browser's own.
    if (!plain && !altGr) return {};
    // A character of the user's layout: one code point, two to four bytes of UTF-8 at most.
    if (name.empty() || name.size() > 4) return {};
    const std::string bytes = cp437FromUtf8(name);
    if (bytes.size() != 1) return {};
    return {character(bytes[0]), true};
}

}  // namespace korvane::web
