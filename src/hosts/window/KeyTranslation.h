// What a key press in the window means to the emulated PC: a key for its keyboard buffer, or
// one of the window's own commands. One table from SDL's keys, tested without a window.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include "platform/KeyValue.h"

namespace korvane::window {

// A key event as SDL gives it. Characters come from text input instead, so a key that types
// one (letters, digits, the keypad's digits with NumLock on) means nothing here.
struct KeyStroke {
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode sym = SDLK_UNKNOWN;  // the key's meaning on the user's layout
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;
    bool repeat = false;  // the key is held down and repeating
};

enum class WindowCommand { Nothing, Key, ToggleFullscreen, Screenshot };

struct KeyMeaning {
    WindowCommand command = WindowCommand::Nothing;
    KeyValue key;
    friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

KeyMeaning translateKey(const KeyStroke& press);

}  // namespace korvane::window
