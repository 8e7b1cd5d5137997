// The computer's turn inside the game: the count after its hundredth disc, the headless
// host's clock during a turn, and a one-player game in which colour 12 moves first.
#include <gtest/gtest.h>

#include <cstdint>

#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "game/Game.h"
#include "opponent/ComputerTable.h"
#include "opponent/ComputerTurn.h"
#include "platform/ProgramExit.h"
#include "support/HeadlessRun.h"
#include "support/Reversi.h"
#include "support/ScreenText.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {
namespace {

// The hundredth disc placed by the computer ends the game inside its trial; the count that
// follows keeps row 9 blank and reads the full board.
TEST(ComputerTurnInAGame, TheCountAfterItsHundredthDiscShowsTheFullBoard) {
    constexpr std::uint32_t State = 0x777777;
    Table t(oneDiscFromFull(State), NoonTicks, false, '2');
    t.pc.random.setState(State);
    ASSERT_TRUE(t.turn());

    // The count that follows; it waits for the answer, and the host ends the run there.
    EXPECT_THROW(showFinalScore(t.pc, t.state), ProgramExit);
    const Screen& s = t.pc.screen;
    EXPECT_EQ(testing::textAt(s, 8, 33, 5), "FINAL");
    EXPECT_EQ(testing::textAt(s, 9, 31, 9), "         ");
    EXPECT_EQ(testing::textAt(s, 10, 33, 5), "SCORE");
    EXPECT_EQ(testing::textAt(s, 15, 36, 5), " 100 ");
    EXPECT_EQ(testing::textAt(s, 19, 31, 9), "RED WINS!");
}

TEST(ComputerTurnInAGame, TheHeadlessClockDoesNotMoveDuringATurn) {
    testing::ScriptedPc machine("");
    GameState state;
    state.videoKind = '1';
    state.turn = {12, 9};
    state.playerCount = 1;
    machine.screen().setMode(ScreenMode::Ega16);
    drawBoard(*machine.pc, state);
    drawDisc(*machine.pc, 25, 23, 12);  // only colour 12 on the board: 250 trials, then the pass
    state.cursorBox = {95, 79, 115, 95};
    drawDisc(*machine.pc, board::IndicatorX, board::IndicatorY, 12);
    const Ticks before = machine.host->now();
    computerTurn(*machine.pc, state);
    // The second of the pass is the only time that passes.
    EXPECT_EQ(machine.host->now() - before, 18);
}

// The whole program: colour 12 first in a one-player game. The computer's turn comes before
// the play loop's first poll, so a key typed with the players answer goes to the turn.
TEST(ComputerTurnInAGame, MovesFirstWhenColour12StartsAOnePlayerGame) {
    // Esc typed at once: read by the turn it ends the game with the count; read by the play
    // loop it would have ended the program.
    {
        testing::TestPc machine;
        machine.host.type("1").type(Keys{"12", keys::Enter, "9", keys::Enter});
        machine.host.typeAtOnce({KeyValue::character('1'), keys::Esc});
        GameState state;
        chooseVideoKind(machine.pc, state);
        chooseColours(machine.pc, state);
        const std::uint32_t randomBefore = machine.pc.random.state();
        EXPECT_THROW(startNewGame(machine.pc, state), GameOver);
        EXPECT_EQ(machine.pc.random.state(), randomBefore);
        EXPECT_EQ(state.discCount, 4);
        EXPECT_THROW(showFinalScore(machine.pc, state), ProgramExit);
        const Screen& s = machine.screen();
        EXPECT_EQ(testing::textAt(s, 8, 33, 5), "FINAL");
        EXPECT_EQ(testing::textAt(s, 9, 31, 9), "COMPUTING");
        EXPECT_EQ(testing::textAt(s, 10, 33, 5), "SCORE");
        EXPECT_EQ(s.colourAt(9, 31), 14);
    }
    // "P" typed at once is used up by the first trial; the computer moves, legally.
    {
        testing::TestPc machine;
        machine.host.type("2").type(Keys{"12", keys::Enter, "9", keys::Enter});
        machine.host.typeAtOnce({KeyValue::character('1'), KeyValue::character('P')});
        GameState state;
        chooseVideoKind(machine.pc, state);
        chooseColours(machine.pc, state);
        try {
            startNewGame(machine.pc, state);
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.status, ScriptedHost::OutOfKeys);  // at the play loop's idle poll
        }
        EXPECT_TRUE(machine.keyboard().queue().empty());
        EXPECT_EQ(state.turn.moverColour, 9);
        EXPECT_EQ(state.discCount, 5) << "the computer passed instead of moving";
        const Reversi start(Red, 9);
        const Reversi::Cells after = boardOnScreen(machine.screen());
        bool legal = false;
        for (int cell = 0; cell < 100; ++cell) {
            Reversi moved = start;
            legal = legal || (moved.place(cell % 10, cell / 10) && moved.cells() == after);
        }
        EXPECT_TRUE(legal);
        // The box still frames the starting cell; the computer never drew it elsewhere.
        EXPECT_EQ(state.cursorBox.left, 95);
        EXPECT_EQ(state.cursorBox.top, 79);
        EXPECT_EQ(testing::pixel(machine.screen(), 95, 85), 0);
    }
}

}  // namespace
}  // namespace korvane::testing
