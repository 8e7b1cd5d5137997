// The number prompt: the grammar of a typed line as one table, each row checked both by the
// parser and on the screen through the line editor; then the editor itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NumberGrammar.h"
#include "platform/ProgramExit.h"
#include "support/ScreenText.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {
namespace {

using Kind = NumberLine::Kind;

// A PC whose keyboard types the lines, each with its Enter.
struct Typist : TestPc {
    // This only fills the host's script; the lines are read when the test calls promptNumber.
    explicit Typist(std::initializer_list<std::string_view> lines) {
        for (std::string_view line : lines)
            host.type(line).type(keys::Enter);
    }
};

struct GrammarCase {
    const char* line;
    Kind kind;
    // Compared only where kind is Number; the Overflow and Redo rows carry a 0 that no check
    // reads.
    int value;
};

// Spells a typed line in characters allowed in a test name: "-1.2E4" becomes "Minus1Dot2E4" and
// "1,2" becomes "1X2". Different lines could share a spelling, so the suite adds the row's index
// to the name.
std::string nameOf(const GrammarCase& c) {
    std::string name;
    for (const char* p = c.line; *p; ++p) {
        const char ch = *p;
        if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
            name.push_back(ch);
        else if (ch == ' ')
            name += "_";
        else if (ch == '-')
            name += "Minus";
        else if (ch == '+')
            name += "Plus";
        else if (ch == '.')
            name += "Dot";
        else if (ch == '&')
            name += "Amp";
        else
            name += "X";
    }
    return name.empty() ? "Empty" : name;
}

// Rounding comes before the range check: 32767.5 goes to the even 32768 and overflows, while
// -32768.5 goes to the even -32768 and fits. 14.50000000000000001 would be exactly 14.5 as a
// double and round to 14; its digits lie above the half, so the answer is 15. Hexadecimal and
// octal do not wrap to negative values: &H8000 is 32768 and overflows. A row's position is part of
// its test's name, so a row put in the middle renames the tests after it.
constexpr GrammarCase grammar[] = {
    // Empty and blanks.
    {"", Kind::Number, 0},
    {"   ", Kind::Number, 0},
    {"7", Kind::Number, 7},
    {"  7  ", Kind::Number, 7},
    {"+7", Kind::Number, 7},
    {"-7", Kind::Number, -7},
    {"007", Kind::Number, 7},
    {"-0", Kind::Number, 0},
    // Fractions round to the nearest, halves to even.
    {"3.5", Kind::Number, 4},
    {"2.5", Kind::Number, 2},
    {"15.5", Kind::Number, 16},
    {"15.4", Kind::Number, 15},
    {"0.5", Kind::Number, 0},
    {"1.5", Kind::Number, 2},
    {"-2.5", Kind::Number, -2},
    {"-3.5", Kind::Number, -4},
    {"2.51", Kind::Number, 3},
    {".5", Kind::Number, 0},
    {"5.", Kind::Number, 5},
    // Long fractions are rounded on their digits, not through a double.
    {"15.4999999999999999999", Kind::Number, 15},
    {"1.49999999999999999", Kind::Number, 1},
    {"14.50000000000000001", Kind::Number, 15},
    {"-14.50000000000000001", Kind::Number, -15},
    {"0.50000000000000000000000001", Kind::Number, 1},
    {"32767.4999999999999999999", Kind::Number, 32767},
    {"14.5000000000000000000", Kind::Number, 14},
    {"145E-1", Kind::Number, 14},
    {"0.000155E5", Kind::Number, 16},
    {"0000000000000000000000000012", Kind::Number, 12},
    // Exponents with E.
    {"1E2", Kind::Number, 100},
    {"1e2", Kind::Number, 100},
    {"1.5E1", Kind::Number, 15},
    {"25E-1", Kind::Number, 2},
    {"1E+3", Kind::Number, 1000},
    {"-1.2E4", Kind::Number, -12000},
    {"1E-400", Kind::Number, 0},
    // The 16-bit range.
    {"32767", Kind::Number, 32767},
    {"-32768", Kind::Number, -32768},
    {"32767.4", Kind::Number, 32767},
    {"-32768.5", Kind::Number, -32768},
    {"32768", Kind::Overflow, 0},
    {"-32769", Kind::Overflow, 0},
    {"32767.5", Kind::Overflow, 0},
    {"1E5", Kind::Overflow, 0},
    {"1E400", Kind::Overflow, 0},
    {"99999999999999999999", Kind::Overflow, 0},
    // Hexadecimal and octal: values like any other, in the same range.
    {"&HF", Kind::Number, 15},
    {"&hf", Kind::Number, 15},
    {"  &HF  ", Kind::Number, 15},
    {"&H0", Kind::Number, 0},
    {"&H7FFF", Kind::Number, 32767},
    {"&H00007FFF", Kind::Number, 32767},
    {"&H8000", Kind::Overflow, 0},
    {"&HFFFF", Kind::Overflow, 0},
    {"&H0000FFFF", Kind::Overflow, 0},
    {"&H10000", Kind::Overflow, 0},
    {"&HFFFFFFFFFFFFFFFFFFFF", Kind::Overflow, 0},
    {"&O17", Kind::Number, 15},
    {"&o17", Kind::Number, 15},
    {"&O77777", Kind::Number, 32767},
    {"&O100000", Kind::Overflow, 0},
    {"&O177777", Kind::Overflow, 0},
    {"&O200000", Kind::Overflow, 0},
    // Text that is not a number.
    {"abc", Kind::Redo, 0},
    {"1a", Kind::Redo, 0},
    {"a1", Kind::Redo, 0},
    {"--1", Kind::Redo, 0},
    {"+", Kind::Redo, 0},
    {"-", Kind::Redo, 0},
    {"1.2.3", Kind::Redo, 0},
    {"E5", Kind::Redo, 0},
    {"1,2", Kind::Redo, 0},
    {"0x10", Kind::Redo, 0},
    {"&", Kind::Redo, 0},
    {"&H", Kind::Redo, 0},
    {"&O", Kind::Redo, 0},
    {"&HG", Kind::Redo, 0},
    {"&O8", Kind::Redo, 0},
    {"&H1G", Kind::Redo, 0},
    {"&HFFFFFG", Kind::Redo, 0},  // not a number, though its digits overflow first
    {"&H-1", Kind::Redo, 0},
    {"-&H1", Kind::Redo, 0},
    {"&H1.5", Kind::Redo, 0},
    {"& H1", Kind::Redo, 0},
    // A bare & is no octal form, and D is no exponent.
    {"&17", Kind::Redo, 0},
    {"&8", Kind::Redo, 0},
    {"&177777", Kind::Redo, 0},
    {"1d1", Kind::Redo, 0},
    {"1D2", Kind::Redo, 0},
    {"2.5D0", Kind::Redo, 0},
    {"1 2", Kind::Redo, 0},
    {"1E", Kind::Redo, 0},
    {".", Kind::Redo, 0},
    {"999999999999999999999x", Kind::Redo, 0},
    // Near the edges of each form: lower case, a sign or a blank where none belongs, a
    // marker without its digits, an exponent that only shrinks.
    {"&h1f", Kind::Number, 31},
    {" &H7FFF ", Kind::Number, 32767},
    {"&o7", Kind::Number, 7},
    {"&O9", Kind::Redo, 0},
    {"&o78", Kind::Redo, 0},
    {"+&H1", Kind::Redo, 0},
    {"&H 1", Kind::Redo, 0},
    {"&h", Kind::Redo, 0},
    {"&o", Kind::Redo, 0},
    {"1e5", Kind::Overflow, 0},
    {".5e-1", Kind::Number, 0},
    {"+.5e1", Kind::Number, 5},
    {"-.5", Kind::Number, 0},
    {"1.e1", Kind::Number, 10},
    {"0e99999", Kind::Number, 0},
    {"-32768.4", Kind::Number, -32768},
    {"-32768.6", Kind::Overflow, 0},
    {"1e", Kind::Redo, 0},
    {"1e+", Kind::Redo, 0},
    {"1e-", Kind::Redo, 0},
    {".e1", Kind::Redo, 0},
    {"1 5", Kind::Redo, 0},
    {"1. 5", Kind::Redo, 0},
    {"- 5", Kind::Redo, 0},
    {"1e 2", Kind::Redo, 0},
    {"1 e2", Kind::Redo, 0},
};

class NumberGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(NumberGrammar, ParsedLine) {
    const GrammarCase& c = GetParam();
    const NumberLine parsed = parseNumberLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind);
    // For the other kinds only the kind is checked, so what the parser leaves in value is not part
    // of the rule.
    if (c.kind == Kind::Number) {
        EXPECT_EQ(parsed.value, c.value);
    }
}

// Typed at the prompt: a number is returned; other text gets "Redo from start" with a blank
// row under the typed line, and a value out of range "Overflow" first; then the prompt again.
TEST_P(NumberGrammar, TypedAtThePrompt) {
    const GrammarCase& c = GetParam();
    // A refused line brings the prompt back, and the second line "0" lets it return. When the
    // first line is a number, the 0 is never asked for.
    Typist machine{c.line, "0"};
    Screen& screen = machine.screen();
    screen.setMode(ScreenMode::Ega16);
    const std::int16_t value = machine.keyboard().promptNumber("N");
    // The expected screen, built from the top row down. "1E5" gives "N? 1E5", a blank row,
    // "Overflow", "Redo from start" and "N? 0"; "abc" gives the same without "Overflow"; "7" gives
    // just "N? 7". Trimming the first row matters for lines that end in blanks, and for the empty
    // line, which leaves "N?".
    std::vector<std::string> rows = {trimmed(std::string("N? ") + c.line)};
    if (c.kind == Kind::Overflow) rows.insert(rows.end(), {"", "Overflow"});
    if (c.kind == Kind::Redo) rows.push_back("");
    if (c.kind != Kind::Number) rows.insert(rows.end(), {"Redo from start", "N? 0"});
    // After a refusal the result comes from the second line, which is 0.
    EXPECT_EQ(value, c.kind == Kind::Number ? c.value : 0);
    // All 25 rows are compared, those below the dialogue with an empty string, so stray output
    // anywhere shows.
    for (int r = 1; r <= 25; ++r) {
        const std::string expected = r <= static_cast<int>(rows.size()) ? rows[r - 1] : "";
        EXPECT_EQ(row(screen, r), expected) << "row " << r;
    }
    // The Enter of the accepted line moves the cursor to the row below it: row 2 after "7", row 5
    // after "abc" and its retry, row 6 after "1E5" and its retry.
    EXPECT_EQ(screen.cursorRow(), static_cast<int>(rows.size()) + 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, NumberGrammar, ::testing::ValuesIn(grammar),
                         [](const auto& p) { return nameOf(p.param) + "_" + std::to_string(p.index); });

// The editor holds at most 255 characters, so lines this long reach the parser only by a direct
// call. Leading zeros do not overflow however many there are, 300 nines do, and a fraction of 400
// fours rounds down.
TEST(NumberGrammarLimits, LinesLongerThanTheEditorsAreReadSafely) {
    EXPECT_EQ(parseNumberLine(std::string(300, '0')).kind, Kind::Number);
    EXPECT_EQ(parseNumberLine(std::string(300, '9')).kind, Kind::Overflow);
    EXPECT_EQ(parseNumberLine("1." + std::string(400, '4')).value, 1);
}

struct EditCase {
    const char* name;
    Keys script;
    int value;
    // The first row once the line is entered, without trailing blanks: an empty line leaves "N?".
    const char* firstRow;
};

class LineEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditing, BackspaceAndIgnoredKeys) {
    TestPc machine;
    machine.host.type(GetParam().script);
    machine.screen().setMode(ScreenMode::Vga256);
    EXPECT_EQ(machine.keyboard().promptNumber("N"), GetParam().value);
    EXPECT_EQ(row(machine.screen(), 1), GetParam().firstRow);
    // A line that was refused would have put its messages below the prompt; an empty second row
    // shows that the first try was accepted.
    EXPECT_EQ(row(machine.screen(), 2), "");
}

// In the first case "12" loses its 2 and gains a 3, which reads as 13. Backspace on an empty line
// must not eat into "N? ". Del is among the keys that do nothing; it does not act as a Backspace.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, LineEditing,
    ::testing::Values(
        EditCase{"BackspaceErasesTheLastCharacter", {"12", keys::Backspace, "3", keys::Enter}, 13, "N? 13"},
        EditCase{"BackspaceEverything", {"99", keys::Backspace, keys::Backspace, "4", keys::Enter}, 4, "N? 4"},
        EditCase{
            "BackspaceOnAnEmptyLineKeepsThePrompt", {keys::Backspace, keys::Backspace, "4", keys::Enter}, 4, "N? 4"},
        EditCase{"ArrowsAndFunctionKeysDoNothing",
                 {"1", keys::Left, keys::Up, keys::F1, keys::Del, "2", keys::Enter},
                 12,
                 "N? 12"},
        EditCase{"TabDoesNothing", {"1", keys::Tab, "2", keys::Enter}, 12, "N? 12"},
        EditCase{"EnterAloneIsZero", {keys::Enter}, 0, "N?"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LineEditing, BackspaceFollowsTheLineBackAcrossAWrappedRow) {
    // "N? " and 37 zeros fill row 1; the "5" wraps to row 2.
    TestPc machine;
    // The first Backspace erases the 5 at the start of row 2. The second must go back to column 40
    // of row 1 and erase the last zero, and the 7 takes its place, leaving 36 zeros and a 7.
    machine.host.type(std::string(37, '0') + "5").type(Keys{keys::Backspace, keys::Backspace, "7", keys::Enter});
    Screen& screen = machine.screen();
    screen.setMode(ScreenMode::Ega16);
    EXPECT_EQ(machine.keyboard().promptNumber("N"), 7);
    EXPECT_EQ(row(screen, 1), "N? " + std::string(36, '0') + "7");
    EXPECT_EQ(row(screen, 2), "");
    // These 64 pixels are the 8 by 8 cell at row 2, column 1, where the 5 stood. Reading them
    // shows that the glyph itself is gone from the picture, beyond what the row's text tells.
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(screen.readPixel(x, y), 0) << "the erased character's pixels";
    // The 7 fills the last column of row 1, and the Enter after it leads to row 2: a full row does
    // not cost an extra blank one.
    EXPECT_EQ(screen.cursorRow(), 2);
}

TEST(LineEditing, BackspaceFollowsTheLineThroughAScroll) {
    TestPc machine;
    machine.host.type(std::string(37, '0') + "5").type(Keys{keys::Backspace, keys::Backspace, "7", keys::Enter});
    Screen& screen = machine.screen();
    screen.setMode(ScreenMode::Ega16);
    screen.setTextPosition(1, 1);
    screen.printText("top", false);
    // The prompt starts on row 24, so the wrap of the 5 scrolls the window and moves the line's
    // first row up to 23. The second Backspace has to find the last zero there and not on row 24,
    // where it was typed.
    screen.setTextPosition(24, 1);
    EXPECT_EQ(machine.keyboard().promptNumber("N"), 7);
    EXPECT_EQ(row(screen, 23), "N? " + std::string(36, '0') + "7");
    EXPECT_EQ(row(screen, 24), "");
    // The word "top" has left the window, which proves that the scroll took place and the case was
    // really exercised.
    EXPECT_EQ(row(screen, 1), "") << "the wrap scrolled the window";
}

struct LengthCase {
    const char* name;
    int zeros;
    int value;  // after a "5" typed behind the zeros
};

class LineLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LineLength, HoldsAt255CharactersAndRefusesMore) {
    const LengthCase& c = GetParam();
    // With 254 zeros the 5 is the 255th character and is kept, so the value is 5. With 255 zeros
    // the line is already full, the 5 is refused, and the zeros read as 0. The Enter still works
    // on a full line.
    Typist machine{std::string(static_cast<std::size_t>(c.zeros), '0') + "5"};
    Screen& screen = machine.screen();
    screen.setMode(ScreenMode::Ega16);
    EXPECT_EQ(machine.keyboard().promptNumber("N"), c.value);
    // Counts the typed characters that reached the screen. The prompt "N? " holds neither a 0 nor
    // a 5, and 255 characters behind it take seven rows of 40, so nothing has scrolled away before
    // the count.
    int echoed = 0;
    for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 40; ++col)
            echoed += screen.characterAt(r, col) == '0' || screen.characterAt(r, col) == '5';
    // Refused characters are not echoed either: 270 zeros and a 5 still show 255 characters.
    EXPECT_EQ(echoed, std::min(c.zeros + 1, 255));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, LineLength,
                         ::testing::Values(LengthCase{"LastCharacterFits", 254, 5},
                                           LengthCase{"OneMoreIsRefused", 255, 0},
                                           LengthCase{"ManyMoreAreRefused", 270, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

struct BreakCase {
    const char* name;
    // Both scripts go on with a 3 and an Enter after the break key, so a prompt that ignored the
    // break would return and reach the FAIL below.
    Keys script;
};

class Break : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Break, PrintsALineEndAndBreakThenEndsWith130) {
    TestPc machine;
    machine.host.type(GetParam().script);
    Screen& screen = machine.screen();
    screen.setMode(ScreenMode::Ega16);
    // Caught by hand, because the exit status has to be read from the exception.
    try {
        machine.keyboard().promptNumber("N");
        FAIL() << "the prompt returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 130);
    }
    EXPECT_EQ(row(screen, 1), "N? 12");
    EXPECT_EQ(row(screen, 2), "*Break*");
    // The typing cursor is hidden even though the prompt is left by an exception.
    EXPECT_FALSE(screen.cursor().visible);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, Break,
                         ::testing::Values(BreakCase{"CtrlC", {"12", keys::CtrlC, "3", keys::Enter}},
                                           BreakCase{"CtrlBreak", {"12", keys::CtrlBreak, "3", keys::Enter}}),
                         [](const auto& p) { return std::string(p.param.name); });

struct CursorCase {
    const char* name;
    ScreenMode mode;
    // The size of a character cell in pixels, which turns rows and columns into cursor positions.
    int cellWidth, cellHeight;
};

class TypingCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(TypingCursor, MarksTheTypingPlaceWhileTyping) {
    const CursorCase& c = GetParam();
    ScriptedHost host(0);
    Pc pc(host);
    pc.screen.setMode(c.mode);
    pc.screen.setTextPosition(3, 1);
    host.keyAt(1, KeyValue::character('4'));
    host.keyAt(2, KeyValue::character('2'));
    host.keyAt(3, KeyValue::character(key::Enter));
    EXPECT_EQ(pc.keyboard.promptNumber("N"), 42);
    // One cursor was seen for each key waited for: before the 4, before the 2 and before the
    // Enter.
    ASSERT_EQ(host.cursorsSeen.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const CursorOverlay& seen = host.cursorsSeen[static_cast<std::size_t>(i)];
        EXPECT_TRUE(seen.visible) << "before key " << i;
        // Before the Enter i is 2, so the cursor stands five cells in, at x = 40 with cells 8
        // wide.
        EXPECT_EQ(seen.x, (3 + i) * c.cellWidth) << "before key " << i;  // after "N? " and i digits
        // The height is left open as long as the cursor stays inside row 3: from y = 32 to 48 with
        // cells 16 high, from 16 to 24 with cells 8 high.
        EXPECT_GE(seen.y, 2 * c.cellHeight);
        EXPECT_LE(seen.y + seen.height, 3 * c.cellHeight);
        EXPECT_GT(seen.height, 0);
    }
    EXPECT_FALSE(pc.screen.cursor().visible) << "gone once the line is read";
}

INSTANTIATE_TEST_SUITE_P(Keyboard, TypingCursor,
                         ::testing::Values(CursorCase{"Text", ScreenMode::Text80, 8, 16},
                                           CursorCase{"Ega", ScreenMode::Ega16, 8, 8},
                                           CursorCase{"Vga", ScreenMode::Vga256, 8, 8}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvane::testing
