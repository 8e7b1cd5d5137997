// The page's key table: what each browser key delivers and which keys the page keeps from
// the browser, one row per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "web/KeyTranslation.h"

namespace korvane::web {
namespace {

struct KeyCase {
    const char* what;
    std::string name;  // the event's `key`
    KeyModifiers modifiers;
    KeyValue expected;
    bool keep;
};

constexpr KeyModifiers none{};
constexpr KeyModifiers ctrl{true, false, false, false};
constexpr KeyModifiers alt{false, true, false, false};
constexpr KeyModifiers shift{false, false, true, false};
constexpr KeyModifiers meta{false, false, false, true};
constexpr KeyModifiers ctrlShift{true, false, true, false};
constexpr KeyModifiers altGr{true, true, false, false};

KeyValue ch(char c) { return KeyValue::character(c); }
KeyValue ext(std::uint8_t s) { return KeyValue::extended(s); }

const KeyCase keyCases[] = {
    // Characters come from the layout, as typed; the page keeps them (no quick find, no scroll).
    {"Digit", "9", none, ch('9'), true},
    {"Letter", "q", none, ch('q'), true},
    {"ShiftedLetter", "Q", shift, ch('Q'), true},
    {"Space", " ", none, ch(' '), true},
    {"Slash", "/", none, ch('/'), true},
    {"LatinOneLetter", "\xc3\xa9", none, ch(static_cast<char>(0x82)), true},  // é in code page 437
    {"AltGrCharacter", "@", altGr, ch('@'), true},
    {"NotInCodePage", "\xe2\x82\xac", none, {}, false},  // €
    // The keys the game reads.
    {"Enter", "Enter", none, ch(key::Enter), true},
    {"Escape", "Escape", none, ch(key::Esc), true},
    {"OldEscape", "Esc", none, ch(key::Esc), true},
    {"Backspace", "Backspace", none, ch(key::Backspace), true},
    {"Tab", "Tab", none, ch(key::Tab), false},  // the page's, to reach its controls
    {"Up", "ArrowUp", none, ext(scan::Up), true},
    {"Down", "ArrowDown", none, ext(scan::Down), true},
    {"Left", "ArrowLeft", none, ext(scan::Left), true},
    {"Right", "ArrowRight", none, ext(scan::Right), true},
    {"ShiftRight", "ArrowRight", shift, ext(scan::Right), true},
    {"OldRight", "Right", none, ext(scan::Right), true},
    {"CtrlC", "c", ctrl, ch(key::CtrlC), true},
    {"CtrlCapitalC", "C", ctrl, ch(key::CtrlC), true},
    {"CtrlBreakAsCancel", "Cancel", ctrl, ext(scan::Break), true},
    {"CtrlBreakAsPause", "Pause", ctrl, ext(scan::Break), true},
    // Keys the PC delivered but the game never reads: delivered, and left to the browser.
    {"Home", "Home", none, ext(scan::Home), false},
    {"End", "End", none, ext(scan::End), false},
    {"PgUp", "PageUp", none, ext(scan::PgUp), false},
    {"PgDn", "PageDown", none, ext(scan::PgDn), false},
    {"Ins", "Insert", none, ext(scan::Ins), false},
    {"Del", "Delete", none, ext(scan::Del), false},
    {"F1", "F1", none, ext(59), false},
    {"F5", "F5", none, ext(63), false},
    {"F10", "F10", none, ext(68), false},
    // The browser's own: nothing for the game, nothing kept.
    {"F11", "F11", none, {}, false},
    {"F12", "F12", none, {}, false},
    {"CtrlR", "r", ctrl, {}, false},
    {"CtrlTab", "Tab", ctrl, {}, false},
    {"CtrlShiftC", "C", ctrlShift, {}, false},
    {"AltLeft", "ArrowLeft", alt, {}, false},
    {"AltLetter", "f", alt, {}, false},
    {"MetaLetter", "c", meta, {}, false},
    {"PlainPause", "Pause", none, {}, false},
    {"ShiftAlone", "Shift", shift, {}, false},
    {"DeadKey", "Dead", none, {}, false},
    {"Unidentified", "Unidentified", none, {}, false},
    {"Empty", "", none, {}, false},
};

class WebKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WebKeys, DeliversThePcKeyAndKeepsOnlyTheGamesKeys) {
    const KeyCase& c = GetParam();
    const KeyMeaning meaning = translateKey(c.name, c.modifiers);
    EXPECT_EQ(meaning.key, c.expected);
    EXPECT_EQ(meaning.keep, c.keep);
}

INSTANTIATE_TEST_SUITE_P(Table, WebKeys, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.what); });

TEST(WebKeys, EveryFunctionKeyOneToTenIsItsScanCode) {
    for (int n = 1; n <= 10; ++n) {
        const KeyMeaning meaning = translateKey("F" + std::to_string(n), {});
        EXPECT_EQ(meaning.key, KeyValue::extended(static_cast<std::uint8_t>(58 + n))) << "F" << n;
    }
}

// The page's loader holds the keys typed before the program runs, and can only name them: its
// list must be the keys this table delivers, and the ones it also leaves to the browser must be
// those this table does not keep. Tab stays the page's while it loads, for its controls.
TEST(WebKeys, TheLoaderHoldsTheKeysTheProgramReads) {
    std::ifstream file(KORVANE_BOOT_JS);
    ASSERT_TRUE(file) << KORVANE_BOOT_JS;
    std::stringstream text;
    text << file.rdbuf();
    const std::string loader = text.str();
    std::smatch list, browsers;
    ASSERT_TRUE(std::regex_search(loader, list, std::regex(R"(const named = \[([^\]]*)\];)")));
    ASSERT_TRUE(std::regex_search(loader, browsers, std::regex(R"(const browsersToo = /(.*)/;)")));
    const std::regex browsersToo(browsers[1].str());
    std::vector<std::string> held;
    const std::string names = list[1].str();
    const std::regex quoted("'([^']*)'");
    for (auto at = std::sregex_iterator(names.begin(), names.end(), quoted); at != std::sregex_iterator(); ++at)
        held.push_back((*at)[1].str());
    ASSERT_FALSE(held.empty());
    for (const std::string& name : held) {
        const KeyMeaning meaning = translateKey(name, none);
        EXPECT_FALSE(meaning.key.empty()) << name << " is held but the program reads nothing of it";
        EXPECT_EQ(meaning.keep, !std::regex_match(name, browsersToo)) << name;
    }
    // The browser's names for keys that are no character.
    const char* const named[] = {
        "Enter",   "Escape",     "Esc",   "Backspace", "Tab",  "ArrowUp", "ArrowDown",   "ArrowLeft",   "ArrowRight",
        "Up",      "Down",       "Left",  "Right",     "Home", "End",     "PageUp",      "PageDown",    "Insert",
        "Delete",  "Cancel",     "Pause", "F1",        "F2",   "F3",      "F4",          "F5",          "F6",
        "F7",      "F8",         "F9",    "F10",       "F11",  "F12",     "PrintScreen", "ContextMenu", "CapsLock",
        "NumLock", "ScrollLock", "Shift", "Control",   "Alt",  "Meta"};
    for (const std::string name : named) {
        if (name == "Tab" || translateKey(name, none).key.empty()) continue;
        EXPECT_NE(std::find(held.begin(), held.end(), name), held.end())
            << name << " is read but not held while loading";
    }
}

}  // namespace
}  // namespace korvane::web
