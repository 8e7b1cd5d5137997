// The window's key table.
#include "KeyTranslation.h"

namespace korvane::window {
namespace {

KeyMeaning key(KeyValue value) { return {WindowCommand::Key, value}; }
KeyMeaning character(char c) { return key(KeyValue::character(c)); }
KeyMeaning extended(std::uint8_t scanCode) { return key(KeyValue::extended(scanCode)); }

}  // namespace

KeyMeaning translateKey(const KeyPress& press) {
    const bool enter = press.key == PhysicalKey::Enter || press.key == PhysicalKey::KeypadEnter;
    // The window's own commands act once per press, not while the key repeats.
    if (enter && press.alt) return {press.repeat ? WindowCommand::None : WindowCommand::ToggleFullscreen, {}};
    if (press.key == PhysicalKey::Function && press.function == 11)
        return {press.repeat ? WindowCommand::None : WindowCommand::ToggleFullscreen, {}};
    if (press.key == PhysicalKey::Function && press.function == 12)
        return {press.repeat ? WindowCommand::None : WindowCommand::Screenshot, {}};
    if (enter) return character(key::Enter);
    switch (press.key) {
        case PhysicalKey::Esc:
            return character(key::Esc);
        case PhysicalKey::Backspace:
            return character(key::Backspace);
        case PhysicalKey::Tab:
            return character(key::Tab);
        case PhysicalKey::Up:
            return extended(scan::Up);
        case PhysicalKey::Down:
            return extended(scan::Down);
        case PhysicalKey::Left:
            return extended(scan::Left);
        case PhysicalKey::Right:
            return extended(scan::Right);
        case PhysicalKey::Home:
            return extended(scan::Home);
        case PhysicalKey::End:
            return extended(scan::End);
        case PhysicalKey::PageUp:
            return extended(scan::PgUp);
        case PhysicalKey::PageDown:
            return extended(scan::PgDn);
        case PhysicalKey::Insert:
            return extended(scan::Ins);
        case PhysicalKey::Delete:
            return extended(scan::Del);
        case PhysicalKey::Function:
            if (press.function >= 1 && press.function <= 10)
                return extended(static_cast<std::uint8_t>(scan::F1 + press.function - 1));
            return {};
        case PhysicalKey::LetterC:
            // A plain "c" arrives as text; only Ctrl+C is a key of its own.
            return press.ctrl ? character(key::CtrlC) : KeyMeaning{};
        case PhysicalKey::Pause:
            return press.ctrl ? extended(scan::Break) : KeyMeaning{};
        default:
            return {};
    }
}

}  // namespace korvane::window
