// The start-up screens by their cells and pixels: the title, the video type, the colour
// legend (kept as golden pictures too, in GoldenPicturesTest), the colour prompts with their re-prompts and the
// scrolling under row 24, and the cleared text screen that shutdown leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "game/Game.h"
#include "platform/Font.h"
#include "platform/ProgramExit.h"
#include "support/HeadlessRun.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {
namespace {

// Every lit pixel of every cell is the cell's colour, on the glyph of its character.
void expectTextPicture(const Screen& screen) {
    const IndexedFrame frame = screen.frame();
    // The index sum below takes 640 pixels to a line, 80 columns of 8. A failed ASSERT here leaves
    // only this helper, and the calling test goes on.
    ASSERT_EQ(frame.width, 640);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            const Glyph8x16& glyph = font8x16[screen.characterAt(r, c)];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Bit 7 of a glyph's byte is its leftmost pixel, hence the shift by 7 - x.
                    const bool on = (glyph[y] >> (7 - x)) & 1;
                    // Cell to pixel: row 2, column 3, with y 0 and x 1, is 16 * 640 + 2 * 8 + 1 =
                    // 10257.
                    const int got = frame.indices[((r - 1) * 16 + y) * 640 + (c - 1) * 8 + x];
                    ASSERT_EQ(got, on ? screen.colourAt(r, c) : 0) << "row " << r << " column " << c;
                }
        }
}

// Where a graphics-mode row shows its text in the given colour, and nothing else.
void expectGraphicsRow(const Screen& screen, int r, const std::string& text, int colour) {
    // Goes on to column 40 whatever the length of the text, so anything standing after the text
    // fails. An empty text checks for a blank row, and the colour then plays no part.
    for (int c = 1; c <= 40; ++c) {
        // The cast keeps a character above 127 from becoming a negative index where char is
        // signed.
        const auto ch = static_cast<std::uint8_t>(c <= static_cast<int>(text.size()) ? text[c - 1] : ' ');
        const Glyph8x8& glyph = font8x8[ch];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool on = (glyph[y] >> (7 - x)) & 1;
                ASSERT_EQ(screen.readPixel((c - 1) * 8 + x, (r - 1) * 8 + y), on ? colour : 0)
                    << "row " << r << " column " << c;
            }
    }
}

// With an empty script the program gets no key at all, so it stops at the title's pause, and
// status 3 says that the script ran out while it waited.
TEST(TitleScreen, RowsAndColours) {
    const std::unique_ptr<ProgramRun> run = runProgram("");
    ASSERT_EQ(run->status, 3) << "the run waits in the pause";
    const Screen& screen = run->screen();
    EXPECT_EQ(screen.mode(), ScreenMode::Text80);
    EXPECT_EQ(screen.textColumns(), 80);
    EXPECT_EQ(row(screen, 1), "");
    for (int r = 2; r <= 11; ++r) {
        const std::string text = row(screen, r);
        EXPECT_FALSE(text.empty()) << "logo row " << r;
        EXPECT_LE(text.size(), 64u) << "logo row " << r;
        for (std::size_t c = 0; c < text.size(); ++c) {
            const auto ch = static_cast<std::uint8_t>(text[c]);
            // 176 and 177 are the light and medium shade characters of the PC's character set. The
            // cast above is needed for the comparison, since a signed char would hold them as
            // negative numbers.
            ASSERT_TRUE(ch == 176 || ch == 177 || ch == ' ') << "row " << r << " column " << c + 1 << ": " << int(ch);
            if (ch != ' ') {
                ASSERT_EQ(screen.colourAt(r, static_cast<int>(c) + 1), 4) << "row " << r;
            }
        }
    }
    EXPECT_EQ(row(screen, 12), "");
    EXPECT_EQ(row(screen, 13), "");
    // 32 blanks and 11 characters make 43, so the name stands in columns 33 to 43. The size check
    // on the next line shows that nothing follows it.
    EXPECT_EQ(rowText(screen, 14).substr(0, 43), std::string(32, ' ') + "VOQ KORVANE");
    EXPECT_EQ(row(screen, 14).size(), 43u);
    for (int c = 33; c <= 43; ++c)
        EXPECT_EQ(screen.colourAt(14, c), 4);
    EXPECT_EQ(row(screen, 15), "");
    for (int r : {16, 17, 18, 20, 21}) {
        const std::string text = row(screen, r);
        ASSERT_FALSE(text.empty()) << "row " << r;
        // Blanks are passed over because their colour cannot be seen. Rows 16 to 18 must be colour
        // 2, rows 20 and 21 colour 3.
        for (std::size_t c = 0; c < text.size(); ++c)
            if (text[c] != ' ') {
                ASSERT_EQ(screen.colourAt(r, static_cast<int>(c) + 1), r <= 18 ? 2 : 3) << "row " << r;
            }
    }
    EXPECT_EQ(row(screen, 19), "");
    EXPECT_EQ(row(screen, 22), "");
    EXPECT_EQ(row(screen, 23), "Press any key to continue . . .");
    EXPECT_EQ(row(screen, 24), "");
    EXPECT_EQ(row(screen, 25), "");
    // The checks above read characters and colours from the cells; this one makes sure that the
    // pixels agree with them.
    expectTextPicture(screen);
}

// RowsAndColours would accept a logo drawn in one shade only, so both are counted here.
TEST(TitleScreen, LogoUsesBothShades) {
    const std::unique_ptr<ProgramRun> run = runProgram("");
    int light = 0, medium = 0;
    for (int r = 2; r <= 11; ++r)
        for (int c = 1; c <= 80; ++c) {
            light += run->screen().characterAt(r, c) == 176;
            medium += run->screen().characterAt(r, c) == 177;
        }
    EXPECT_GT(light, 0);
    EXPECT_GT(medium, 0);
}

TEST(VideoTypeScreen, RowsAndTheVisibleCursor) {
    const std::unique_ptr<ProgramRun> run = runProgram("Space");
    ASSERT_EQ(run->status, 3);
    const Screen& screen = run->screen();
    EXPECT_EQ(screen.mode(), ScreenMode::Text80);
    EXPECT_FALSE(row(screen, 1).empty()) << "a credit";
    EXPECT_EQ(row(screen, 2), "");
    EXPECT_EQ(row(screen, 3), "Select Video Type");
    EXPECT_EQ(row(screen, 4), "");
    EXPECT_EQ(row(screen, 5), "1. EGA");
    EXPECT_EQ(row(screen, 6), "2. VGA");
    for (int r = 7; r <= 25; ++r)
        EXPECT_EQ(row(screen, r), "") << "row " << r;
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(screen.colourAt(5, c), 7);
    // The cursor waits at the start of the row under the two choices.
    EXPECT_EQ(screen.cursorRow(), 7);
    EXPECT_EQ(screen.cursorColumn(), 1);
    const CursorOverlay cursor = screen.cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.x, 0);
    EXPECT_GE(cursor.y, 6 * 16);
    EXPECT_LE(cursor.y + cursor.height, 7 * 16);
    // The cell under the cursor is blank and has to be all 0 in the frame, so the cursor must come
    // from cursor() alone and not be drawn into the frame.
    expectTextPicture(screen);
}

struct IgnoredCase {
    const char* name;
    const char* keys;  // in the key script's words
    friend void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name << ": " << c.keys; }
};

class VideoTypeIgnores : public ::testing::TestWithParam<IgnoredCase> {};

// Compares two runs, one stopped at the menu and one given further keys. Equal pixels and an
// unmoved cursor together show that the keys were neither echoed nor acted on.
TEST_P(VideoTypeIgnores, KeysOtherThan1And2) {
    const std::unique_ptr<ProgramRun> before = runProgram("Space");
    const std::unique_ptr<ProgramRun> after = runProgram(std::string("Space ") + GetParam().keys);
    ASSERT_EQ(after->status, 3);
    EXPECT_EQ(after->screen().mode(), ScreenMode::Text80);
    const IndexedFrame a = before->screen().frame(), b = after->screen().frame();
    EXPECT_TRUE(std::equal(a.indices, a.indices + 640 * 400, b.indices));
    EXPECT_EQ(after->screen().cursorRow(), 7);
    EXPECT_EQ(after->screen().cursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(StartupScreens, VideoTypeIgnores,
                         ::testing::Values(IgnoredCase{"Digit3", "\"3\""}, IgnoredCase{"Digit0", "\"0\""},
                                           IgnoredCase{"Letter", "a"}, IgnoredCase{"CapitalE", "E"},
                                           IgnoredCase{"Enter", "Enter"}, IgnoredCase{"Up", "Up"},
                                           IgnoredCase{"Left", "Left"}, IgnoredCase{"Esc", "Esc"},
                                           IgnoredCase{"Space", "Space"}, IgnoredCase{"F1", "F1"},
                                           IgnoredCase{"AMixedRun", "\"3 ab 9\" Enter Down Right"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct KindCase {
    const char* name;
    // The quotes are part of the key script's text, so the value can be appended as it is.
    const char* key;
    ScreenMode mode;
};

class ColourLegend : public ::testing::TestWithParam<KindCase> {};

TEST_P(ColourLegend, SixteenLinesInTheirColoursAndThePrompt) {
    // Keys the video type ignores may come before the choice.
    const std::unique_ptr<ProgramRun> run = runProgram(std::string("Space \"3\" Up ") + GetParam().key);
    ASSERT_EQ(run->status, 3);
    const Screen& screen = run->screen();
    EXPECT_EQ(screen.mode(), GetParam().mode);
    // Each line is written in the colour it names, except BLACK, which is in 8 because colour 0
    // would not show on the background.
    const std::vector<std::pair<std::string, int>> legend = {
        {"0 = BLACK", 8},         {"1 = BLUE", 1},
        {"2 = GREEN", 2},         {"3 = CYAN", 3},
        {"4 = RED", 4},           {"5 = MAGENTA", 5},
        {"6 = BROWN", 6},         {"7 = WHITE", 7},
        {"8 = GRAY", 8},          {"9 = LIGHT BLUE", 9},
        {"10 = LIGHT GREEN", 10}, {"11 = LIGHT CYAN", 11},
        {"12 = LIGHT RED", 12},   {"13 = LIGHT MAGENTA", 13},
        {"14 = YELLOW", 14},      {"15 = BRIGHT WHITE", 15},
    };
    for (int r = 1; r <= 16; ++r) {
        // The text is read from the screen's characters here and from its pixels on the next line,
        // which also checks the colour.
        EXPECT_EQ(row(screen, r), legend[r - 1].first) << "row " << r;
        expectGraphicsRow(screen, r, legend[r - 1].first, legend[r - 1].second);
    }
    expectGraphicsRow(screen, 17, "", 0);
    expectGraphicsRow(screen, 18, "SELECT PLAYER 1 COLOR? ", 15);
    for (int r = 19; r <= 25; ++r)
        expectGraphicsRow(screen, r, "", 0);
}

INSTANTIATE_TEST_SUITE_P(StartupScreens, ColourLegend,
                         ::testing::Values(KindCase{"ega", "\"1\"", ScreenMode::Ega16},
                                           KindCase{"vga", "\"2\"", ScreenMode::Vga256}),
                         [](const auto& p) { return std::string(p.param.name); });

// chooseColours on its own, in EGA, with the given answers, each ended with Enter.
struct ColourRun {
    // The answers are all typed before chooseColours is called. If it takes two of them it returns
    // and finished is set; if they run out first, the wait for a key ends in a ProgramExit whose
    // status is kept. A test for a waiting prompt therefore expects status 3, and one for accepted
    // colours expects finished.
    explicit ColourRun(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            machine.host.type(line).type(keys::Enter);
        // The mode has to be set by hand because the video type screen, which normally comes
        // first, is left out.
        machine.screen().setMode(ScreenMode::Ega16);
        try {
            chooseColours(machine.pc, state);
            finished = true;
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
    }
    TestPc machine;
    GameState state;
    bool finished = false;
    // Stays -1 when no ProgramExit came.
    int status = -1;
    const Screen& screen() { return machine.screen(); }
};

struct AnswerCase {
    const char* name;
    // The answers for both players in one list. A refused answer uses up a line, so the same
    // player takes the next one.
    std::vector<std::string> lines;
    int player1, player2;
};

class ColourAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ColourAnswers, OnlyZeroTo15IsTaken) {
    ColourRun run(GetParam().lines);
    ASSERT_TRUE(run.finished) << "status " << run.status;
    // Player 1 is the one to move first, so the first accepted answer is moverColour.
    EXPECT_EQ(run.state.turn.moverColour, GetParam().player1);
    EXPECT_EQ(run.state.turn.waitingColour, GetParam().player2);
    // The legend and prompts must be gone once the second colour is taken.
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(row(run.screen(), r), "") << "cleared, row " << r;
}

INSTANTIATE_TEST_SUITE_P(
    StartupScreens, ColourAnswers,
    ::testing::Values(AnswerCase{"ZeroAndFifteen", {"0", "15"}, 0, 15}, AnswerCase{"EmptyLinesAreZero", {"", ""}, 0, 0},
                      AnswerCase{"OutOfRangeAskedAgain", {"-1", "16", "15.5", "15.4", "&HF"}, 15, 15},
                      AnswerCase{"TextAskedAgain", {"abc", "7", "  9 "}, 7, 9},
                      AnswerCase{"SameColourTwice", {"12", "12"}, 12, 12},
                      AnswerCase{"BoardColour", {"7", "&O17"}, 7, 15}),
    [](const auto& p) { return std::string(p.param.name); });

// Each refused number stays on the screen and the prompt comes again one row down, so three of
// them take it from row 18 to row 21. The run ends there, waiting.
TEST(ColourPrompts, AnAnswerOutOfRangeLeavesItsLineAndAsksOnTheNextRow) {
    ColourRun run({"-1", "16", "15.5"});
    ASSERT_EQ(run.status, 3);
    const Screen& screen = run.screen();
    EXPECT_EQ(row(screen, 1), "0 = BLACK");
    EXPECT_EQ(row(screen, 17), "");
    EXPECT_EQ(row(screen, 18), "SELECT PLAYER 1 COLOR? -1");
    EXPECT_EQ(row(screen, 19), "SELECT PLAYER 1 COLOR? 16");
    EXPECT_EQ(row(screen, 20), "SELECT PLAYER 1 COLOR? 15.5");
    EXPECT_EQ(row(screen, 21), "SELECT PLAYER 1 COLOR?");
    expectGraphicsRow(screen, 19, "SELECT PLAYER 1 COLOR? 16", 15);
    EXPECT_EQ(row(screen, 22), "");
    EXPECT_EQ(screen.cursorRow(), 21);
    // The prompt with its trailing blank is 23 characters long, so typing starts in column 24.
    EXPECT_EQ(screen.cursorColumn(), 24);
}

// Text costs three rows where a number out of range costs one: the blank row, the message and then
// the new prompt, from row 18 to row 21.
TEST(ColourPrompts, TextGetsRedoFromStartWithABlankRowUnderIt) {
    ColourRun run({"abc"});
    ASSERT_EQ(run.status, 3);
    const Screen& screen = run.screen();
    EXPECT_EQ(row(screen, 18), "SELECT PLAYER 1 COLOR? abc");
    EXPECT_EQ(row(screen, 19), "");
    EXPECT_EQ(row(screen, 20), "Redo from start");
    EXPECT_EQ(row(screen, 21), "SELECT PLAYER 1 COLOR?");
}

// Only 15.4 is accepted, so "abc" is player 2's answer and the prompt after the message is player
// 2's too.
TEST(ColourPrompts, EachAnswerAskedAgainMovesThePromptDownARow) {
    ColourRun run({"-1", "16", "15.5", "15.4", "abc"});
    ASSERT_EQ(run.status, 3) << "waiting for player 2";
    const Screen& screen = run.screen();
    // Prompts on rows 18 to 21, "abc" on 22, a blank row, then "Redo from start" ended on
    // row 24: the window scrolled one row, and the prompt stands on row 24.
    EXPECT_EQ(row(screen, 1), "1 = BLUE");
    // Checking pixels as well as characters shows that the scroll carried the picture and its
    // colours along.
    expectGraphicsRow(screen, 1, "1 = BLUE", 1);
    EXPECT_EQ(row(screen, 15), "15 = BRIGHT WHITE");
    EXPECT_EQ(row(screen, 16), "");
    EXPECT_EQ(row(screen, 17), "SELECT PLAYER 1 COLOR? -1");
    EXPECT_EQ(row(screen, 18), "SELECT PLAYER 1 COLOR? 16");
    EXPECT_EQ(row(screen, 19), "SELECT PLAYER 1 COLOR? 15.5");
    EXPECT_EQ(row(screen, 20), "SELECT PLAYER 1 COLOR? 15.4");
    // Typed on row 22 and moved up by the one scroll. The blank row 17 under the legend is
    // likewise found on row 16.
    EXPECT_EQ(row(screen, 21), "SELECT PLAYER 2 COLOR? abc");
    EXPECT_EQ(row(screen, 22), "");
    EXPECT_EQ(row(screen, 23), "Redo from start");
    EXPECT_EQ(row(screen, 24), "SELECT PLAYER 2 COLOR?");
    expectGraphicsRow(screen, 24, "SELECT PLAYER 2 COLOR? ", 15);
    EXPECT_EQ(row(screen, 25), "");
}

TEST(ColourPrompts, FromRow24EveryLineEndScrollsTheLegendUp) {
    // Nine refused answers make nine line ends: six take the prompt from row 18 to row 24, and the
    // other three scroll.
    ColourRun run(std::vector<std::string>(9, "-1"));
    ASSERT_EQ(run.status, 3);
    const Screen& screen = run.screen();
    // Prompts on rows 18 to 24, then three more line ends on row 24: three rows went away.
    EXPECT_EQ(row(screen, 1), "3 = CYAN");
    expectGraphicsRow(screen, 1, "3 = CYAN", 3);
    EXPECT_EQ(row(screen, 13), "15 = BRIGHT WHITE");
    EXPECT_EQ(row(screen, 14), "");
    // The nine refused answers now fill rows 15 to 23, with the tenth prompt under them.
    for (int r = 15; r <= 23; ++r)
        EXPECT_EQ(row(screen, r), "SELECT PLAYER 1 COLOR? -1") << "row " << r;
    EXPECT_EQ(row(screen, 24), "SELECT PLAYER 1 COLOR?");
    // Row 25 is outside the part that scrolls, so it must still be blank, in characters here and
    // in pixels below.
    EXPECT_EQ(row(screen, 25), "");
    expectGraphicsRow(screen, 25, "", 0);
}

struct ShutdownCase {
    const char* name;
    // The script has to answer every start-up prompt before its quit key, or the key would go to a
    // prompt and not to the play loop.
    const char* script;
};

class Shutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(Shutdown, LeavesAClearedTextScreenAndStatus0) {
    const std::unique_ptr<ProgramRun> run = runProgram(GetParam().script);
    EXPECT_EQ(run->status, 0);
    const Screen& screen = run->screen();
    EXPECT_EQ(screen.mode(), ScreenMode::Text80);
    EXPECT_EQ(screen.textColumns(), 80);
    // The cursor must be back in the top left corner, as on a newly cleared screen.
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(row(screen, r), "") << "row " << r;
    const IndexedFrame frame = screen.frame();
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 400);
    // Blank characters alone would not show leftover graphics, so all 256000 pixels are counted
    // and each must be 0.
    EXPECT_EQ(std::count(frame.indices, frame.indices + 640 * 400, 0), 640 * 400);
}

// Between them the cases leave from both graphics modes and with Q, q and Esc. In LowerCaseQ the
// two bare Enters give colour 0 to both players.
INSTANTIATE_TEST_SUITE_P(StartupScreens, Shutdown,
                         ::testing::Values(ShutdownCase{"FromEgaWithQ", "Space \"1\" \"9\" Enter \"12\" Enter \"2\" Q"},
                                           ShutdownCase{"FromVgaWithEsc",
                                                        "Space \"2\" \"4\" Enter \"2\" Enter \"2\" Esc"},
                                           ShutdownCase{"LowerCaseQ", "Space \"2\" Enter Enter \"1\" q"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvane::testing
