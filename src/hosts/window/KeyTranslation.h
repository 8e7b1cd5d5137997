// What a key press in the window means to the emulated PC: a key for its keyboard buffer, or
// one of the window's own commands. Kept apart from SDL so that the table is tested alone.
#pragma once

#include "platform/KeyValue.h"

namespace korvane::window {

// The keys the window looks at in key events; characters come from text input instead.
enum class PhysicalKey {
    Other,
    Enter,
    KeypadEnter,
    Esc,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Function,  // F1 to F12, with its number
    LetterC,   // the key that types "c" on the user's layout
    Pause,
};

struct KeyPress {
    PhysicalKey key = PhysicalKey::Other;
    int function = 0;
    bool ctrl = false;
    bool alt = false;
    bool repeat = false;  // the key is held down and repeating
};

enum class WindowCommand { None, Key, ToggleFullscreen, Screenshot };

struct KeyMeaning {
    WindowCommand command = WindowCommand::None;
    KeyValue key;
    friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

KeyMeaning translateKey(const KeyPress& press);

}  // namespace korvane::window
