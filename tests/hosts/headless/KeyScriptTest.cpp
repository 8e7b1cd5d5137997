// The key-script format: every key name, quoted text, groups, waits, shots and comments, and
// each error with the line and column where its bad token starts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "headless/KeyScript.h"

namespace korvane::testing {
namespace {

std::string describeKey(const KeyValue& key) {
    return key.isExtended() ? "x" + std::to_string(key.scanCode())
                            : "c" + std::to_string(static_cast<unsigned char>(key.first()));
}

// A script as a line of words: c13 for a character, x72 for an extended key, {..} for a
// group, wait:1.5 and shot:FILE.
std::string describe(const KeyScript& script) {
    std::ostringstream out;
    for (const ScriptStep& step : script.steps) {
        if (out.tellp() > 0) out << ' ';
        switch (step.kind) {
            case ScriptStep::Kind::Wait:
                out << "wait:" << step.seconds;
                break;
            case ScriptStep::Kind::Shot:
                out << "shot:" << step.file;
                break;
            case ScriptStep::Kind::Keys:
                if (step.keyCount != 1) out << '{';
                for (std::size_t i = 0; i < step.keyCount; ++i)
                    out << (i ? " " : "") << describeKey(script.keys.at(step.firstKey + i));
                if (step.keyCount != 1) out << '}';
                break;
        }
    }
    return out.str();
}

struct ParseCase {
    const char* name;
    const char* text;
    const char* steps;
};

class KeyScriptParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KeyScriptParse, Steps) { EXPECT_EQ(describe(parseKeyScript(GetParam().text)), GetParam().steps); }

INSTANTIATE_TEST_SUITE_P(
    Headless, KeyScriptParse,
    ::testing::Values(
        ParseCase{"Enter", "Enter", "c13"}, ParseCase{"Esc", "Esc", "c27"}, ParseCase{"Backspace", "Backspace", "c8"},
        ParseCase{"Tab", "Tab", "c9"}, ParseCase{"Space", "Space", "c32"},
        ParseCase{"Arrows", "Up Down Left Right", "x72 x80 x75 x77"},
        ParseCase{"Navigation", "Home End PgUp PgDn Ins Del", "x71 x79 x73 x81 x82 x83"},
        ParseCase{"FunctionKeys", "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10", "x59 x60 x61 x62 x63 x64 x65 x66 x67 x68"},
        ParseCase{"CtrlC", "Ctrl+C", "c3"}, ParseCase{"CtrlBreak", "Ctrl+Break", "x0"},
        ParseCase{"SingleCharacters", "a 1 Q ?", "c97 c49 c81 c63"},
        ParseCase{"QuotedTextIsOneKeyEach", "\"ab1\"", "c97 c98 c49"},
        ParseCase{"QuotedBlank", "\"a b\"", "c97 c32 c98"}, ParseCase{"QuotedQuote", "\"a\\\"b\"", "c97 c34 c98"},
        ParseCase{"QuotedBackslash", "\"a\\\\b\"", "c97 c92 c98"}, ParseCase{"QuotedHash", "\"#1\"", "c35 c49"},
        ParseCase{"EmptyQuotes", "\"\" Enter", "c13"}, ParseCase{"Group", "{Enter Esc}", "{c13 c27}"},
        ParseCase{"GroupWithBlanks", "{ Enter  Esc }", "{c13 c27}"}, ParseCase{"GroupOfOne", "{Up}", "x72"},
        ParseCase{"GroupWithText", "{\"12\" Enter}", "{c49 c50 c13}"},
        ParseCase{"BracesTouchingNames", "Space{Enter Esc}Up", "c32 {c13 c27} x72"},
        ParseCase{"Wait", "wait 2", "wait:2"}, ParseCase{"WaitWithDecimals", "wait 1.25", "wait:1.25"},
        ParseCase{"WaitZero", "wait 0", "wait:0"}, ParseCase{"WaitBeforeAKey", "wait .5 a", "wait:0.5 c97"},
        ParseCase{"Shot", "shot title.png", "shot:title.png"},
        ParseCase{"ShotQuoted", "shot \"my title.png\"", "shot:my title.png"},
        ParseCase{"ShotInAFolder", "shot out/a.png Enter", "shot:out/a.png c13"},
        ParseCase{"CommentToTheEndOfTheLine", "Enter # Esc Up\nDown", "c13 x80"},
        ParseCase{"CommentTouchingAName", "Enter# Esc", "c13"}, ParseCase{"OnlyAComment", "# nothing", ""},
        ParseCase{"Empty", "", ""}, ParseCase{"TabsAndNewlines", "\tEnter\r\n\n  Esc\t", "c13 c27"}),
    [](const auto& p) { return std::string(p.param.name); });

struct ErrorCase {
    const char* name;
    const char* text;
    int line, column;
    const char* says;  // part of the message
};

class KeyScriptErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(KeyScriptErrors, NamesTheLineAndColumnOfTheBadToken) {
    const ErrorCase& c = GetParam();
    try {
        parseKeyScript(c.text);
        FAIL() << "parsed";
    } catch (const korvane::KeyScriptError& e) {
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.column, c.column);
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Headless, KeyScriptErrors,
                         ::testing::Values(ErrorCase{"UnknownKey", "Enter Bogus", 1, 7, "unknown key"},
                                           ErrorCase{"NamesAreCaseSensitive", "enter", 1, 1, "unknown key"},
                                           ErrorCase{"F0", "F0", 1, 1, "unknown key"},
                                           ErrorCase{"F11", "Up\n  F11", 2, 3, "unknown key"},
                                           ErrorCase{"UnknownKeyInAGroup", "{Enter Bogus}", 1, 8, "unknown key"},
                                           ErrorCase{"UnterminatedQuote", "Enter\n  \"abc", 2, 3, "unterminated"},
                                           ErrorCase{"QuoteEndsAtTheLineEnd", "\"abc\ndef\"", 1, 1, "unterminated"},
                                           ErrorCase{"BadEscape", "a \"x\\ny\"", 1, 3, "backslash"},
                                           ErrorCase{"NestedGroup", "{Enter {Esc}}", 1, 8, "nest"},
                                           ErrorCase{"EmptyGroup", "Up {}", 1, 4, "empty"},
                                           ErrorCase{"EmptyGroupWithBlanks", "{ \n }", 1, 1, "empty"},
                                           ErrorCase{"UnclosedGroup", "Enter\n{Esc Up", 2, 1, "without '}'"},
                                           ErrorCase{"CloseWithoutOpen", "Enter }", 1, 7, "without '{'"},
                                           ErrorCase{"WaitInAGroup", "{a wait 1}", 1, 4, "inside a group"},
                                           ErrorCase{"WaitWithoutANumber", "wait Enter", 1, 6, "wait"},
                                           ErrorCase{"WaitNegative", "wait -1", 1, 6, "wait"},
                                           ErrorCase{"WaitNotANumber", "wait 1.5s", 1, 6, "wait"},
                                           ErrorCase{"WaitInfinite", "wait inf", 1, 6, "wait"},
                                           ErrorCase{"WaitAtTheEnd", "Enter\nwait\n", 2, 1, "wait"},
                                           ErrorCase{"ShotAtTheEnd", "Enter shot", 1, 7, "shot"},
                                           ErrorCase{"ShotWithoutAFile", "shot {Enter}", 1, 6, "shot"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvane::testing
