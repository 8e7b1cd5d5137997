// The window's key table: which presses become keys of the PC and which are the window's own.
#include <gtest/gtest.h>

#include "window/KeyTranslation.h"

namespace korvane::window {
namespace {

// Feeds single key presses to translateKey and compares the whole KeyMeaning it returns with an
// expected one. press() builds the stroke from a scancode, modifier bits and, where the layout
// matters, a keycode. The small helpers and constants here build the expected meanings. Both tests
// hold their rows in tables and pass each one to check(), so a new key needs only a new row. No
// row sets anything up for another, so their order is free.
KeyMeaning key(KeyValue value) { return {WindowCommand::Key, value}; }
KeyMeaning character(char c) { return key(KeyValue::character(c)); }
KeyMeaning extended(std::uint8_t code) { return key(KeyValue::extended(code)); }
// A default-constructed KeyMeaning stands for a press that means nothing, so these rows also tie
// that default to translateKey's answer for such a press.
constexpr KeyMeaning nothing{};
// The empty braces leave the key at its default: a window command is expected to bring no PC key
// with it.
constexpr KeyMeaning fullscreen{WindowCommand::ToggleFullscreen, {}};
constexpr KeyMeaning screenshot{WindowCommand::Screenshot, {}};

// Each modifier is a bit of its own so that a row can join them: Alt | Repeat is 2 | 8 = 10, which
// press() takes apart into alt and repeat, with ctrl and numLock false. The joined value is no
// longer a Mods, which is why press() takes an unsigned.
enum Mods : unsigned { Plain = 0, Ctrl = 1, Alt = 2, NumLock = 4, Repeat = 8 };

KeyStroke press(SDL_Scancode scancode, unsigned mods = Plain, SDL_Keycode sym = SDLK_UNKNOWN) {
    // The macro gives the scancode with SDL's mask bit set, not the character keycode. Enter's
    // stroke therefore carries a keycode other than SDLK_RETURN and must still give 13, so that
    // row holds only if the scancode decides. Rows about letters pass the keycode themselves.
    if (sym == SDLK_UNKNOWN) sym = SDL_SCANCODE_TO_KEYCODE(scancode);
    // The four flags are filled by position, as Ctrl, Alt, NumLock, repeat. They are all bools, so
    // a changed order would still compile and quietly test other presses.
    return {scancode, sym, (mods & Ctrl) != 0, (mods & Alt) != 0, (mods & NumLock) != 0, (mods & Repeat) != 0};
}

struct Case {
    const char* name;
    KeyStroke press;
    KeyMeaning expected;
};

// EXPECT_EQ does not end the test, so one run reports each row that fails. The casts print the
// parts of the key as numbers, since a code such as 13 or 27 would be unreadable as a character.
void check(const Case& c) {
    const KeyMeaning got = translateKey(c.press);
    EXPECT_EQ(got, c.expected) << c.name << ": command " << static_cast<int>(got.command) << ", key length "
                               << got.key.length() << ", first " << int(got.key.first()) << ", scan "
                               << int(got.key.scanCode());
}

// Scancode and keycode disagree on purpose in two Ctrl rows: the J position with keycode c gives
// 3, and the C position with keycode j gives nothing.
TEST(KeyTranslation, Table) {
    const Case cases[] = {
        {"Enter", press(SDL_SCANCODE_RETURN), character(13)},
        {"held Enter repeats", press(SDL_SCANCODE_RETURN, Repeat), character(13)},
        {"Ctrl+Enter is Enter", press(SDL_SCANCODE_RETURN, Ctrl), character(13)},
        {"Esc", press(SDL_SCANCODE_ESCAPE), character(27)},
        {"Backspace", press(SDL_SCANCODE_BACKSPACE), character(8)},
        {"Tab", press(SDL_SCANCODE_TAB), character(9)},
        {"Up", press(SDL_SCANCODE_UP), extended(72)},
        {"Down", press(SDL_SCANCODE_DOWN), extended(80)},
        {"Left", press(SDL_SCANCODE_LEFT), extended(75)},
        {"Right", press(SDL_SCANCODE_RIGHT), extended(77)},
        {"held Right repeats", press(SDL_SCANCODE_RIGHT, Repeat), extended(77)},
        {"Home", press(SDL_SCANCODE_HOME), extended(71)},
        {"End", press(SDL_SCANCODE_END), extended(79)},
        {"PgUp", press(SDL_SCANCODE_PAGEUP), extended(73)},
        {"PgDn", press(SDL_SCANCODE_PAGEDOWN), extended(81)},
        {"Ins", press(SDL_SCANCODE_INSERT), extended(82)},
        {"Del", press(SDL_SCANCODE_DELETE), extended(83)},
        {"F1", press(SDL_SCANCODE_F1), extended(59)},
        {"F5", press(SDL_SCANCODE_F5), extended(63)},
        {"F10", press(SDL_SCANCODE_F10), extended(68)},
        {"Ctrl+C", press(SDL_SCANCODE_C, Ctrl, SDLK_c), character(3)},
        {"plain c comes as text", press(SDL_SCANCODE_C, Plain, SDLK_c), nothing},
        {"Ctrl+C follows the layout's letter", press(SDL_SCANCODE_J, Ctrl, SDLK_c), character(3)},
        {"Ctrl on the key where QWERTY has C", press(SDL_SCANCODE_C, Ctrl, SDLK_j), nothing},
        {"Ctrl+Break", press(SDL_SCANCODE_PAUSE, Ctrl), extended(0)},
        {"Pause alone", press(SDL_SCANCODE_PAUSE), nothing},
        {"Alt+Enter", press(SDL_SCANCODE_RETURN, Alt), fullscreen},
        {"Alt+keypad Enter", press(SDL_SCANCODE_KP_ENTER, Alt), fullscreen},
        {"held Alt+Enter toggles once", press(SDL_SCANCODE_RETURN, Alt | Repeat), nothing},
        {"F11", press(SDL_SCANCODE_F11), fullscreen},
        {"held F11", press(SDL_SCANCODE_F11, Repeat), nothing},
        {"F12", press(SDL_SCANCODE_F12), screenshot},
        {"held F12", press(SDL_SCANCODE_F12, Repeat), nothing},
        {"letters come as text", press(SDL_SCANCODE_Q, Plain, SDLK_q), nothing},
        {"other keys", press(SDL_SCANCODE_CAPSLOCK), nothing},
        {"Ctrl+other", press(SDL_SCANCODE_A, Ctrl, SDLK_a), nothing},
    };
    for (const Case& c : cases)
        check(c);
}

// With NumLock off the keypad is the PC's second set of cursor keys; with NumLock on its
// digits and point arrive as text, so the key event itself means nothing. Keypad Enter is
// Enter either way, and the operators always come as text.
TEST(KeyTranslation, KeypadWithNumLockOffAndOn) {
    const struct {
        const char* name;
        SDL_Scancode scancode;
        KeyMeaning numLockOff, numLockOn;
    } cases[] = {
        {"KP 8", SDL_SCANCODE_KP_8, extended(72), nothing},
        {"KP 2", SDL_SCANCODE_KP_2, extended(80), nothing},
        {"KP 4", SDL_SCANCODE_KP_4, extended(75), nothing},
        {"KP 6", SDL_SCANCODE_KP_6, extended(77), nothing},
        {"KP 7", SDL_SCANCODE_KP_7, extended(71), nothing},
        {"KP 1", SDL_SCANCODE_KP_1, extended(79), nothing},
        {"KP 9", SDL_SCANCODE_KP_9, extended(73), nothing},
        {"KP 3", SDL_SCANCODE_KP_3, extended(81), nothing},
        {"KP 0", SDL_SCANCODE_KP_0, extended(82), nothing},
        {"KP .", SDL_SCANCODE_KP_PERIOD, extended(83), nothing},
        {"KP 5", SDL_SCANCODE_KP_5, nothing, nothing},
        {"KP Enter", SDL_SCANCODE_KP_ENTER, character(13), character(13)},
        {"KP +", SDL_SCANCODE_KP_PLUS, nothing, nothing},
        {"KP -", SDL_SCANCODE_KP_MINUS, nothing, nothing},
        {"KP *", SDL_SCANCODE_KP_MULTIPLY, nothing, nothing},
        {"KP /", SDL_SCANCODE_KP_DIVIDE, nothing, nothing},
    };
    for (const auto& c : cases) {
        // The joined name is a temporary that lives until the whole call to check() ends, so the
        // pointer in the Case is good while it is read. Keeping the Case in a variable for later
        // use would leave its name dangling.
        check({(std::string(c.name) + ", NumLock off").c_str(), press(c.scancode), c.numLockOff});
        check({(std::string(c.name) + ", NumLock on").c_str(), press(c.scancode, NumLock), c.numLockOn});
    }
}

}  // namespace
}  // namespace korvane::window
