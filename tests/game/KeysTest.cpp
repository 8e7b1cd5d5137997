// The play loop's key table, run through the whole program, and the cursor box moved over
// the whole board.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "game/Game.h"
#include "support/HeadlessRun.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {
namespace {

// Each case's keys are appended straight to this text, so the trailing blank has to stay to keep
// the last "2" a token of its own. Space ends the title's pause, "2" picks VGA, 9 and 12 are the
// two colours, and the last "2" answers the prompt after them.
constexpr const char* freshGame = "Space \"2\" \"9\" Enter \"12\" Enter \"2\" ";

// The cell outlined in black, as left and top; -1 when no single cell is.
std::pair<int, int> cursorCell(const Screen& screen) {
    std::pair<int, int> found{-1, -1};
    // Cells are 20 pixels wide and 16 high, and neighbours share their grid line. Tops run from 15
    // to 159 and lefts from 15 to 195, ten of each.
    for (int top = 15; top <= 159; top += 16) {
        for (int left = 15; left <= 195; left += 20) {
            bool black = true;
            // Both ends are included because the far sides lie on left + 20 and top + 16, the
            // lines shared with the next cells.
            for (int x = left; x <= left + 20 && black; ++x)
                black = pixel(screen, x, top) == 0 && pixel(screen, x, top + 16) == 0;
            for (int y = top; y <= top + 16 && black; ++y)
                black = pixel(screen, left, y) == 0 && pixel(screen, left + 20, y) == 0;
            if (!black) continue;
            // A second outlined cell makes the answer -1, so an old box left black fails the
            // comparison just as a missing one does.
            if (found.first != -1) return {-1, -1};
            found = {left, top};
        }
    }
    return found;
}

struct KeyCase {
    const char* name;
    const char* keys;
    // 0 means that the program quit, and then the fields below are not looked at.
    int status;  // 3: the script ran out in the play loop
    int left, top;
    // The colour index at pixel (275, 30): 9 in the fresh game, 12 after one pass or one move.
    int indicator;
    // Whether the whole frame equals the fresh game's, cursor box and indicator included. Moving
    // the box is enough to make it false.
    bool boardAsFresh;
};
// Failures name the case.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

// The box starts at 95, 79, which is column 4, row 4; Right twice gives 95 + 2 * 20 = 135. The
// letters P, K, M and H have the character codes 80, 75, 77 and 72, which are also the scan codes
// of Down, Left, Right and Up, so these cases show that a plain letter is not taken for an arrow.
const KeyCase keyCases[] = {
    {"NoKey", "", 3, 95, 79, 9, true},
    {"DownArrow", "Down", 3, 95, 95, 9, false},
    {"LeftArrow", "Left", 3, 75, 79, 9, false},
    {"RightArrow", "Right", 3, 115, 79, 9, false},
    {"UpArrow", "Up", 3, 95, 63, 9, false},
    {"PlainPPassesAndDoesNotMoveDown", "\"P\"", 3, 95, 79, 12, false},
    {"LowerCasePPasses", "\"p\"", 3, 95, 79, 12, false},
    {"TwoPassesGiveTheTurnBack", "\"p\" \"P\"", 3, 95, 79, 9, true},
    {"PlainKDoesNothing", "\"K\"", 3, 95, 79, 9, true},
    {"PlainMDoesNothing", "\"M\"", 3, 95, 79, 9, true},
    {"PlainHDoesNothing", "\"H\"", 3, 95, 79, 9, true},
    {"OtherKeysDoNothing", "\"x\" \"1\" Tab Space Backspace F1 Home Del", 3, 95, 79, 9, true},
    {"EnterOnAnOccupiedCellChangesNothing", "Enter", 3, 95, 79, 9, true},
    {"EnterPlacesALegalMove", "Right Right Enter", 3, 135, 79, 12, false},
    {"EnterRefusesAnIllegalMove", "Up Enter", 3, 95, 63, 9, false},
    {"UpperCaseQQuits", "\"Q\"", 0, 0, 0, 0, false},
    {"LowerCaseQQuits", "\"q\"", 0, 0, 0, 0, false},
    {"EscQuits", "Esc", 0, 0, 0, 0, false},
    {"QuitAfterAMove", "Right Right Enter \"q\" Right", 0, 0, 0, 0, false},
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, ActsAsTheTableSays) {
    const KeyCase& c = GetParam();
    // The reference picture comes from the same opening keys with nothing after them, so a
    // difference can only come from the case's own keys.
    auto fresh = runProgram(freshGame);
    auto run = runProgram(std::string(freshGame) + c.keys);
    ASSERT_EQ(run->status, c.status);
    const Screen& screen = run->screen();
    if (c.status == 0) {
        // Quit at once: no final score, a cleared 80 x 25 text screen.
        EXPECT_EQ(screen.mode(), ScreenMode::Text80);
        EXPECT_EQ(screen.textColumns(), 80);
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(rowText(screen, row), std::string(80, ' ')) << "row " << row;
        return;
    }
    EXPECT_EQ(cursorCell(screen), (std::pair(c.left, c.top)));
    EXPECT_EQ(pixel(screen, 275, 30), c.indicator);
    const bool same =
        std::equal(screen.frame().indices, screen.frame().indices + 320 * 200, fresh->screen().frame().indices);
    EXPECT_EQ(same, c.boardAsFresh);
    // Columns 31 to 40, to the right of the board, must be blank on these rows after refused keys
    // as well as accepted ones.
    for (int row = 9; row <= 11; ++row)
        EXPECT_EQ(rowText(screen, row).substr(30), std::string(10, ' ')) << "row " << row;
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(keyCases),
                         [](const auto& param) { return std::string(param.param.name); });

// moveCursor on a drawn board, called as the arrow keys call it.
class Cursor : public ::testing::Test {
  protected:
    // moveCursor works from cursorBox, so the black outline drawn here and the corners stored in
    // state have to be the same.
    void SetUp() override {
        screen().setMode(ScreenMode::Vga256);
        state.videoKind = '2';
        drawBoard(pc(), state);
        screen().drawBox(95, 79, 115, 95, 0);
        state.cursorBox = CursorBox{95, 79, 115, 95};
    }
    Pc& pc() { return machine.pc; }
    Screen& screen() { return machine.screen(); }
    // Walks one step at a time, columns first. The present cell is worked out from the box: left
    // 95 gives (95 - 15) / 20 = 4. The target must be within 0 to 9, or the loop would never reach
    // it.
    void moveTo(int column, int row) {
        while ((state.cursorBox.left - 15) / 20 < column)
            moveCursor(pc(), state, Direction::Right);
        while ((state.cursorBox.left - 15) / 20 > column)
            moveCursor(pc(), state, Direction::Left);
        while ((state.cursorBox.top - 15) / 16 < row)
            moveCursor(pc(), state, Direction::Down);
        while ((state.cursorBox.top - 15) / 16 > row)
            moveCursor(pc(), state, Direction::Up);
    }
    TestPc machine;
    GameState state;
};

TEST_F(Cursor, ReachesEveryCellFromTheStart) {
    for (int cell = 0; cell < 100; ++cell) {
        // Redraws the board and puts the box back at column 4, row 4, so each trip is judged
        // alone.
        SetUp();
        const int column = cell % 10, row = cell / 10;
        moveTo(column, row);
        const CursorBox& box = state.cursorBox;
        ASSERT_EQ(box.left, 15 + 20 * column) << "cell " << cell;
        ASSERT_EQ(box.top, 15 + 16 * row) << "cell " << cell;
        ASSERT_EQ(box.right, box.left + 20) << "cell " << cell;
        ASSERT_EQ(box.bottom, box.top + 16) << "cell " << cell;
        // Only the new outline is black; the old ones went back to the grid colour.
        ASSERT_EQ(cursorCell(screen()), (std::pair<int, int>(box.left, box.top))) << "cell " << cell;
        // cursorCell looks at outlines only; counting black over the whole grid also finds stray
        // pixels that do not close a box.
        int black = 0;
        for (int y = 15; y <= 175; ++y) {
            for (int x = 15; x <= 215; ++x)
                black += pixel(screen(), x, y) == 0;
        }
        // The top and bottom sides have 21 pixels each. The left and right add 15 each, since
        // their corners are already counted: 72 in all.
        ASSERT_EQ(black, 2 * 21 + 2 * 15) << "cell " << cell;
    }
    // The last trip was to cell 99, so the box must end on the board's far lines: 15 + 10 * 20 and
    // 15 + 10 * 16.
    EXPECT_EQ(state.cursorBox.right, 215);
    EXPECT_EQ(state.cursorBox.bottom, 175);
}

TEST_F(Cursor, DoesNothingAtAnEdge) {
    const struct {
        Direction direction;
        bool (*atEdge)(int column, int row);
    } edges[] = {
        {Direction::Left, [](int column, int) { return column == 0; }},
        {Direction::Right, [](int column, int) { return column == 9; }},
        {Direction::Up, [](int, int row) { return row == 0; }},
        {Direction::Down, [](int, int row) { return row == 9; }},
    };
    // Counts the tries so that a wrong atEdge cannot let the test pass by skipping cells. Four
    // edges of ten cells give 40; a corner is tried once for each of its two edges.
    int tried = 0;
    for (const auto& edge : edges) {
        for (int cell = 0; cell < 100; ++cell) {
            if (!edge.atEdge(cell % 10, cell / 10)) continue;
            moveTo(cell % 10, cell / 10);
            // Both the box and the version are noted after moveTo, so the walk to the cell does
            // not count as a change.
            const CursorBox before = state.cursorBox;
            const std::uint64_t version = screen().version();
            moveCursor(pc(), state, edge.direction);
            ASSERT_EQ(screen().version(), version) << "cell " << cell;
            ASSERT_EQ(state.cursorBox.left, before.left) << "cell " << cell;
            ASSERT_EQ(state.cursorBox.top, before.top) << "cell " << cell;
            ASSERT_EQ(state.cursorBox.right, before.right) << "cell " << cell;
            ASSERT_EQ(state.cursorBox.bottom, before.bottom) << "cell " << cell;
            ++tried;
        }
    }
    EXPECT_EQ(tried, 40);
}

}  // namespace
}  // namespace korvane::testing
