// The window's key table.
#include "KeyTranslation.h"

namespace korvane::window {
namespace {

// What a table row asks of the modifiers.
enum class When { Always, Ctrl, Alt, NumLockOff };

// A row names its key in one of two ways, by `scancode` or by `sym`, and translateKey compares
// only the one in use. Only the Ctrl+C row goes by `sym`.
struct Row {
    SDL_Scancode scancode;  // the key's position, or UNKNOWN when `sym` names it
    SDL_Keycode sym;        // the key's letter on the user's layout (Ctrl+C follows the letter)
    // Checked once the key itself matches; a row whose condition fails is passed over, so a later
    // row for the same key can still apply.
    When when;
    KeyMeaning meaning;
};

constexpr KeyMeaning character(char c) { return {WindowCommand::Key, KeyValue::character(c)}; }
constexpr KeyMeaning extended(std::uint8_t scanCode) { return {WindowCommand::Key, KeyValue::extended(scanCode)}; }
// The key stays default-constructed: handleKey reads it only when the command is Key.
constexpr KeyMeaning command(WindowCommand c) { return {c, {}}; }
// `sym` can stay SDLK_UNKNOWN because a row with a known scancode never has its `sym` compared.
constexpr Row at(SDL_Scancode s, When w, KeyMeaning m) { return {s, SDLK_UNKNOWN, w, m}; }
// Counts from 1 and relies on the scan codes running on from F1: function(1) is scan::F1 itself,
// function(10) is scan::F1 + 9. The sum is an int, hence the cast back to a byte.
constexpr std::uint8_t function(int n) { return static_cast<std::uint8_t>(scan::F1 + n - 1); }

// The first row that matches a press gives its meaning. The keypad's keys with NumLock off
// are the PC's cursor keys, as its BIOS gave them; with NumLock on they type digits.
constexpr Row Table[] = {
    at(SDL_SCANCODE_RETURN, When::Alt, command(WindowCommand::ToggleFullscreen)),
    at(SDL_SCANCODE_KP_ENTER, When::Alt, command(WindowCommand::ToggleFullscreen)),
    at(SDL_SCANCODE_F11, When::Always, command(WindowCommand::ToggleFullscreen)),
    at(SDL_SCANCODE_F12, When::Always, command(WindowCommand::Screenshot)),
    at(SDL_SCANCODE_RETURN, When::Always, character(key::Enter)),
    at(SDL_SCANCODE_KP_ENTER, When::Always, character(key::Enter)),
    at(SDL_SCANCODE_ESCAPE, When::Always, character(key::Esc)),
    at(SDL_SCANCODE_BACKSPACE, When::Always, character(key::Backspace)),
    at(SDL_SCANCODE_TAB, When::Always, character(key::Tab)),
    {SDL_SCANCODE_UNKNOWN, SDLK_c, When::Ctrl, character(key::CtrlC)},
    at(SDL_SCANCODE_PAUSE, When::Ctrl, extended(scan::Break)),
    at(SDL_SCANCODE_UP, When::Always, extended(scan::Up)),
    at(SDL_SCANCODE_DOWN, When::Always, extended(scan::Down)),
    at(SDL_SCANCODE_LEFT, When::Always, extended(scan::Left)),
    at(SDL_SCANCODE_RIGHT, When::Always, extended(scan::Right)),
    at(SDL_SCANCODE_HOME, When::Always, extended(scan::Home)),
    at(SDL_SCANCODE_END, When::Always, extended(scan::End)),
    at(SDL_SCANCODE_PAGEUP, When::Always, extended(scan::PgUp)),
    at(SDL_SCANCODE_PAGEDOWN, When::Always, extended(scan::PgDn)),
    at(SDL_SCANCODE_INSERT, When::Always, extended(scan::Ins)),
    at(SDL_SCANCODE_DELETE, When::Always, extended(scan::Del)),
    at(SDL_SCANCODE_KP_8, When::NumLockOff, extended(scan::Up)),
    at(SDL_SCANCODE_KP_2, When::NumLockOff, extended(scan::Down)),
    at(SDL_SCANCODE_KP_4, When::NumLockOff, extended(scan::Left)),
    at(SDL_SCANCODE_KP_6, When::NumLockOff, extended(scan::Right)),
    at(SDL_SCANCODE_KP_7, When::NumLockOff, extended(scan::Home)),
    at(SDL_SCANCODE_KP_1, When::NumLockOff, extended(scan::End)),
    at(SDL_SCANCODE_KP_9, When::NumLockOff, extended(scan::PgUp)),
    at(SDL_SCANCODE_KP_3, When::NumLockOff, extended(scan::PgDn)),
    at(SDL_SCANCODE_KP_0, When::NumLockOff, extended(scan::Ins)),
    at(SDL_SCANCODE_KP_PERIOD, When::NumLockOff, extended(scan::Del)),
    at(SDL_SCANCODE_F1, When::Always, extended(function(1))),
    at(SDL_SCANCODE_F2, When::Always, extended(function(2))),
    at(SDL_SCANCODE_F3, When::Always, extended(function(3))),
    at(SDL_SCANCODE_F4, When::Always, extended(function(4))),
    at(SDL_SCANCODE_F5, When::Always, extended(function(5))),
    at(SDL_SCANCODE_F6, When::Always, extended(function(6))),
    at(SDL_SCANCODE_F7, When::Always, extended(function(7))),
    at(SDL_SCANCODE_F8, When::Always, extended(function(8))),
    at(SDL_SCANCODE_F9, When::Always, extended(function(9))),
    at(SDL_SCANCODE_F10, When::Always, extended(function(10))),
};

// Tests only the modifier the row names and ignores the others, so Ctrl+Alt+Enter still meets an
// Alt row and Shift or Ctrl with an arrow gives the plain arrow.
bool applies(When when, const KeyStroke& press) {
    switch (when) {
        case When::Always:
            return true;
        case When::Ctrl:
            return press.ctrl;
        case When::Alt:
            return press.alt;
        // With NumLock on, a keypad digit finds no other row and means nothing here; its character
        // arrives as text input, so it is not typed twice.
        case When::NumLockOff:
            return !press.numLock;
    }
    return false;
}

}  // namespace

// Scans the table from the top, so a key's conditional rows must stand before its Always row.
// Alt+Enter stops at the first row and toggles fullscreen; plain Enter fails that row's Alt
// condition and goes on to the one that types Enter. A repeat of Alt+Enter must return nothing at
// once: going on with the scan would reach that later row and type Enter.
KeyMeaning translateKey(const KeyStroke& press) {
    for (const Row& row : Table) {
        const bool same = row.scancode != SDL_SCANCODE_UNKNOWN ? row.scancode == press.scancode : row.sym == press.sym;
        if (!same || !applies(row.when, press)) continue;
        // The window's own commands act once per press, not while the key repeats.
        if (row.meaning.command != WindowCommand::Key && press.repeat) return {};
        // Keys for the program are returned for repeats too, so holding an arrow pushes it again
        // each time.
        return row.meaning;
    }
    // No row matched: the default meaning is Nothing, which handleKey ignores.
    return {};
}

}  // namespace korvane::window
