// The window's key table: which presses become keys of the PC and which are the window's own.
#include <gtest/gtest.h>

#include "window/KeyTranslation.h"

namespace korvane::window {
namespace {

KeyMeaning key(KeyValue value) { return {WindowCommand::Key, value}; }
KeyMeaning character(char c) { return key(KeyValue::character(c)); }
KeyMeaning extended(std::uint8_t code) { return key(KeyValue::extended(code)); }
constexpr KeyMeaning nothing{};
constexpr KeyMeaning fullscreen{WindowCommand::ToggleFullscreen, {}};
constexpr KeyMeaning screenshot{WindowCommand::Screenshot, {}};

KeyPress press(PhysicalKey k, int function = 0, bool ctrl = false, bool alt = false, bool repeat = false) {
    return {k, function, ctrl, alt, repeat};
}

TEST(KeyTranslation, Table) {
    using P = PhysicalKey;
    const struct {
        const char* name;
        KeyPress press;
        KeyMeaning expected;
    } cases[] = {
        {"Enter", press(P::Enter), character(13)},
        {"keypad Enter", press(P::KeypadEnter), character(13)},
        {"held Enter repeats", press(P::Enter, 0, false, false, true), character(13)},
        {"Esc", press(P::Esc), character(27)},
        {"Backspace", press(P::Backspace), character(8)},
        {"Tab", press(P::Tab), character(9)},
        {"Up", press(P::Up), extended(72)},
        {"Down", press(P::Down), extended(80)},
        {"Left", press(P::Left), extended(75)},
        {"Right", press(P::Right), extended(77)},
        {"Home", press(P::Home), extended(71)},
        {"End", press(P::End), extended(79)},
        {"PgUp", press(P::PageUp), extended(73)},
        {"PgDn", press(P::PageDown), extended(81)},
        {"Ins", press(P::Insert), extended(82)},
        {"Del", press(P::Delete), extended(83)},
        {"F1", press(P::Function, 1), extended(59)},
        {"F5", press(P::Function, 5), extended(63)},
        {"F10", press(P::Function, 10), extended(68)},
        {"Ctrl+C", press(P::LetterC, 0, true), character(3)},
        {"plain c comes as text", press(P::LetterC), nothing},
        {"Ctrl+Break", press(P::Pause, 0, true), extended(0)},
        {"Pause alone", press(P::Pause), nothing},
        {"Alt+Enter", press(P::Enter, 0, false, true), fullscreen},
        {"Alt+keypad Enter", press(P::KeypadEnter, 0, false, true), fullscreen},
        {"held Alt+Enter toggles once", press(P::Enter, 0, false, true, true), nothing},
        {"F11", press(P::Function, 11), fullscreen},
        {"held F11", press(P::Function, 11, false, false, true), nothing},
        {"F12", press(P::Function, 12), screenshot},
        {"held F12", press(P::Function, 12, false, false, true), nothing},
        {"other keys", press(P::Other), nothing},
        {"Ctrl+other", press(P::Other, 0, true), nothing},
    };
    for (const auto& c : cases) {
        const KeyMeaning got = translateKey(c.press);
        EXPECT_EQ(got, c.expected) << c.name << ": command " << static_cast<int>(got.command) << ", key length "
                                   << got.key.length() << ", first " << int(got.key.first()) << ", scan "
                                   << int(got.key.scanCode());
    }
}

}  // namespace
}  // namespace korvane::window
