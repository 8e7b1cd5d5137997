// The key-script format: every key name, quoted text, groups, waits, shots and comments, and
// each error with the line and column where its bad token starts.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

#include "headless/KeyScript.h"

namespace korvane::testing {
namespace {

// The cast to unsigned char keeps a byte above 127 positive: 0xE9 prints as c233, not as a
// negative number.
std::string describeKey(const KeyValue& key) {
    return key.isExtended() ? "x" + std::to_string(key.scanCode())
                            : "c" + std::to_string(static_cast<unsigned char>(key.first()));
}

// A script as a line of words: c13 for a character, x72 for an extended key, {..} for a
// group, click:X,Y, wait:1.5 and shot:FILE.
std::string describe(const KeyScript& script) {
    std::ostringstream out;
    KeyScript::Cursor at;
    ScriptStep step;
    while (script.next(at, step)) {
        if (out.tellp() > 0) out << ' ';
        switch (step.kind) {
            case ScriptStep::Kind::Wait:
                out << "wait:" << step.seconds;
                break;
            case ScriptStep::Kind::Shot:
                out << "shot:" << step.file;
                break;
            case ScriptStep::Kind::Click:
                out << "click:" << step.click.x << "," << step.click.y;
                break;
            case ScriptStep::Kind::Keys: {
                // A group of one counts as a plain key here, so {Up} and Up both print x72. Any
                // other count gets braces, so a step without keys would show as {} instead of
                // vanishing.
                const bool group = step.keys.count() != 1;
                if (group) out << '{';
                bool first = true;
                step.keys.each([&](KeyValue key) {
                    out << (first ? "" : " ") << describeKey(key);
                    first = false;
                });
                if (group) out << '}';
            } break;
        }
    }
    // The check sits in the helper so that it runs for each described script: the steps handed out
    // must add up to the count the script reports.
    EXPECT_EQ(at.taken, script.stepCount());
    return out.str();
}

struct ParseCase {
    const char* name;
    const char* text;
    const char* steps;
};

class KeyScriptParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KeyScriptParse, Steps) { EXPECT_EQ(describe(parseKeyScript(GetParam().text)), GetParam().steps); }

// Quoted text becomes one step per character, while a group is one step holding its keys: a {b}
// "cd" {Up Down} e gives six steps, c97 c98 c99 c100 {x72 x80} c101. Ctrl+Break is an extended key
// with scan code 0, distinct from c0, the plain NUL character.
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
        ParseCase{"Empty", "", ""}, ParseCase{"TabsAndNewlines", "\tEnter\r\n\n  Esc\t", "c13 c27"},
        ParseCase{"Click", "click 105 87", "click:105,87"},
        ParseCase{"ClickCorners", "click 0 0 click 639 399", "click:0,0 click:639,399"},
        ParseCase{"ClickBetweenKeys", "a click 1 2 b{c d}", "c97 click:1,2 c98 {c99 c100}"},
        ParseCase{"KeysAfterAGroupOfOneAndAGroup", "a {b} \"cd\" {Up Down} e", "c97 c98 c99 c100 {x72 x80} c101"}),
    [](const auto& p) { return std::string(p.param.name); });

struct ErrorCase {
    const char* name;
    std::string text;  // a string, so that a case may hold a NUL
    // Both count from 1: in "Enter Bogus" the bad token starts at column 7.
    std::uint64_t line, column;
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

// An unclosed group or quote is reported where it opens, not where the text runs out: "Enter\n{Esc
// Up" gives 2:1. A bad argument is reported at the argument (click 640 0 at column 7), but one
// missing at the end of the script at the command word (click 10 at column 1). The two NUL cases
// pass an explicit length of 19, since a string built from the bare literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Headless, KeyScriptErrors,
    ::testing::Values(
        ErrorCase{"UnknownKey", "Enter Bogus", 1, 7, "unknown key"},
        ErrorCase{"NamesAreCaseSensitive", "enter", 1, 1, "unknown key"}, ErrorCase{"F0", "F0", 1, 1, "unknown key"},
        ErrorCase{"F11", "Up\n  F11", 2, 3, "unknown key"},
        ErrorCase{"UnknownKeyInAGroup", "{Enter Bogus}", 1, 8, "unknown key"},
        ErrorCase{"UnterminatedQuote", "Enter\n  \"abc", 2, 3, "unterminated"},
        ErrorCase{"QuoteEndsAtTheLineEnd", "\"abc\ndef\"", 1, 1, "unterminated"},
        ErrorCase{"BadEscape", "a \"x\\ny\"", 1, 3, "backslash"},
        ErrorCase{"NestedGroup", "{Enter {Esc}}", 1, 8, "nest"}, ErrorCase{"EmptyGroup", "Up {}", 1, 4, "empty"},
        ErrorCase{"EmptyGroupWithBlanks", "{ \n }", 1, 1, "empty"},
        ErrorCase{"UnclosedGroup", "Enter\n{Esc Up", 2, 1, "without '}'"},
        ErrorCase{"CloseWithoutOpen", "Enter }", 1, 7, "without '{'"},
        ErrorCase{"WaitInAGroup", "{a wait 1}", 1, 4, "inside a group"},
        ErrorCase{"WaitWithoutANumber", "wait Enter", 1, 6, "wait"}, ErrorCase{"WaitNegative", "wait -1", 1, 6, "wait"},
        ErrorCase{"WaitNotANumber", "wait 1.5s", 1, 6, "wait"}, ErrorCase{"WaitInfinite", "wait inf", 1, 6, "wait"},
        ErrorCase{"WaitAtTheEnd", "Enter\nwait\n", 2, 1, "wait"}, ErrorCase{"ShotAtTheEnd", "Enter shot", 1, 7, "shot"},
        ErrorCase{"ShotWithoutAFile", "shot {Enter}", 1, 6, "shot"},
        ErrorCase{"ClickWithoutY", "click 10", 1, 1, "'click' needs X and Y"},
        ErrorCase{"ClickXOffTheLargestFrame", "click 640 0", 1, 7, "0 to 639"},
        ErrorCase{"ClickYOffTheLargestFrame", "click 0 400", 1, 9, "0 to 399"},
        ErrorCase{"ClickNegative", "click -1 5", 1, 7, "'click' needs"},
        ErrorCase{"ClickNotANumber", "click 1.5 5", 1, 7, "not '1.5'"},
        ErrorCase{"ClickInAGroup", "{a click 1 2}", 1, 4, "inside a group"},
        ErrorCase{"ShotNameWithANul", std::string("Space\n shot a\0b.png", 19), 2, 7, "NUL"},
        ErrorCase{"QuotedShotNameWithANul", std::string("shot \"x.png\0\" Enter", 19), 1, 6, "NUL"}),
    [](const auto& p) { return std::string(p.param.name); });

// Folds the outcome into one string, line:column: message, or "parsed" when nothing is thrown, so
// that success and failure are compared in the same way.
std::string errorOf(const std::string& text) {
    try {
        parseKeyScript(text);
    } catch (const KeyScriptError& e) {
        return std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what();
    }
    return "parsed";
}

TEST(KeyScriptMessages, ShowUnprintableBytesEscapedAndCutLongTokens) {
    // Control bytes come out as \x and two upper-case hex digits, so the escape byte does not
    // reach the terminal raw.
    EXPECT_EQ(errorOf("Space \x1b]0;owned\x07 Enter"), "1:7: unknown key '\\x1B]0;owned\\x07'");
    // Bytes above 127 are escaped one by one, so a two-byte UTF-8 letter shows as two escapes. The
    // token ends at the blank, which keeps the \\n after it out of the message.
    EXPECT_EQ(errorOf("\xc3\xa9t\xc3\xa9 \\n"), "1:1: unknown key '\\xC3\\xA9t\\xC3\\xA9'");
    EXPECT_EQ(errorOf("a\\b"), "1:1: unknown key 'a\\\\b'") << "a backslash is doubled, so that \\x is not ambiguous";
    const std::string message = errorOf("Up\n " + std::string(1000000, 'k'));
    EXPECT_EQ(message, "2:2: unknown key '" + std::string(40, 'k') + "...' (1000000 bytes)");
}

TEST(KeyScriptMessages, ColumnsBeyondAnyIntAreCounted) {
    // A line longer than 2^24 blanks, then a bad key: the column is counted exactly.
    const std::size_t blanks = (std::size_t{1} << 24) + 3;
    // 2^24 + 3 is 16777219 blanks, so the bad key starts at column 16777220. A count stepped up
    // one by one in a float would stick at 16777216.
    EXPECT_EQ(errorOf("a\n" + std::string(blanks, ' ') + "Bogus"),
              "2:" + std::to_string(blanks + 1) + ": unknown key 'Bogus'");
}

TEST(KeyScriptLimit, AScriptLongerThan64MegabytesIsRefusedAsAWhole) {
    // The text is one byte over the limit. Line and column are 0 because the refusal concerns the
    // whole script and not one token.
    EXPECT_EQ(errorOf(std::string(MaxScriptBytes, ' ') + "a"), "0:0: " + scriptTooLongText());
    EXPECT_EQ(errorOf(std::string(MaxScriptBytes - 1, ' ') + "a"), "parsed") << "the limit itself is taken";
}

// An endless stream of one byte, like /dev/zero.
class Endless : public std::streambuf {
  public:
    explicit Endless(char c) : block_(4096, c) {}

  protected:
    // Hands out the same block again and again and never reports end of file, so the stream is
    // endless yet needs just one block of 4096 bytes.
    int_type underflow() override {
        setg(block_.data(), block_.data(), block_.data() + block_.size());
        return traits_type::to_int_type(block_[0]);
    }

  private:
    std::string block_;
};

TEST(KeyScriptLimit, AnEndlessStreamIsRefusedAtTheLimit) {
    // The bytes strain the parser in different ways: a run of letters is one token that never
    // ends, while blanks give no token at all. The limit has to stop both, or the test would not
    // return.
    for (char c : {'\0', 'k', ' '}) {
        Endless bytes(c);
        std::istream in(&bytes);
        try {
            parseKeyScript(in);
            ADD_FAILURE() << "parsed";
        } catch (const KeyScriptError& e) {
            EXPECT_EQ(e.line, 0u) << static_cast<int>(c);
            EXPECT_EQ(std::string(e.what()), scriptTooLongText());
        }
    }
}

TEST(KeyScriptStream, GivesTheSameStepsAsTheWholeTextAcrossBufferEdges) {
    // Tokens cut by every 64 KB edge of the reader: names, quotes, groups, numbers.
    std::string text;
    // One round of five pieces is 45 bytes, an odd number, so the 64 KB edges fall at shifting
    // places in it. The third edge, at 196608, comes 3 bytes into a round, inside the quotes after
    // ab; the fourth, at 262144, comes 19 bytes in and splits the word wait. 300000 bytes take in
    // both.
    for (int i = 0; text.size() < 300000; ++i)
        text += (i % 5 == 0   ? "\"ab c\" "
                 : i % 5 == 1 ? "{Up Down} "
                 : i % 5 == 2 ? "wait 0.25 "
                 : i % 5 == 3 ? "click 12 34 "
                              : "Enter ");
    // The explicit length of 5 keeps the NUL and what follows it, so the stream and the whole-text
    // parser both meet a NUL inside quotes.
    text += std::string("\"a\0b\"", 5);
    std::istringstream in(text);
    EXPECT_EQ(describe(parseKeyScript(in)), describe(parseKeyScript(text)));
    // A NUL in quoted keys is a key like the others, c0, whereas in a shot's file name it is an
    // error.
    EXPECT_EQ(describe(parseKeyScript(std::string("\"a\0b\" Up", 8))), "c97 c0 c98 x72");
}

struct ShapeCase {
    const char* name;
    const char* unit;  // repeated up to a megabyte
};

// GoogleTest finds this overload through the argument's namespace when it prints a parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class KeyScriptMemory : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(KeyScriptMemory, StaysWithinTwiceTheScriptsSize) {
    std::string text;
    while (text.size() < (1u << 20))
        text += GetParam().unit;
    const KeyScript script = parseKeyScript(text);
    // Rules out a script that stores nothing and would meet the memory bound trivially.
    EXPECT_GT(script.stepCount(), 0u);
    EXPECT_LE(script.bytesUsed(), 2 * text.size()) << script.bytesUsed() << " bytes for " << text.size();
}

// The unit decides how much room a step has under the bound. "a " spends 2 bytes on a key and so
// leaves 4 to store it, "Up " leaves 6, and the quoted text leaves 20 for 8 keys, or 2.5 each, so
// keeping a whole ScriptStep per key would not fit.
INSTANTIATE_TEST_SUITE_P(Headless, KeyScriptMemory,
                         ::testing::Values(ShapeCase{"QuotedText", "\"abcdefgh\""}, ShapeCase{"SingleKeys", "a "},
                                           ShapeCase{"NamedKeys", "Up "}, ShapeCase{"Groups", "{a b}"},
                                           ShapeCase{"KeysAndGroups", "a{b c}"}, ShapeCase{"Waits", "wait 0 a "},
                                           ShapeCase{"Clicks", "click 1 2 "}, ShapeCase{"Shots", "shot a "}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvane::testing
