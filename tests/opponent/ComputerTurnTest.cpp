// The computer's turn: random trials through placeDisc, the pass after 250 misses, Esc, keys
// used up by the trials, the hundredth disc, and the period of 128 within one clock reading.
// Boards are drawn on the real screen from a small Reversi model and read back from pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ComputerTable.h"
#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "opponent/ComputerTurn.h"
#include "platform/ProgramExit.h"
#include "support/Reversi.h"
#include "support/ScreenText.h"
#include "support/ScriptedHost.h"

namespace korvane {
namespace {

using testing::boardOnScreen;
using testing::compareBoard;
using testing::DrawModel;
using testing::Empty;
using testing::Keys;
using testing::NoonTicks;
using testing::oneDiscFromFull;
using testing::Red;
using testing::Reversi;
using testing::ScriptedHost;
using testing::singleMove;
using testing::Table;
using testing::trialCells;
namespace keys = testing::keys;

// The number of trials the game fixes before the computer passes; not the game's constant,
// so that a change of the constant fails here.
constexpr int Trials = 250;

int legalMoves(const Reversi& position) {
    std::array<int, 100> moves{};
    return position.legalMoves(moves);
}

// The position after the computer's disc on (row, column), by the rules.
Reversi afterMove(const Reversi& before, std::pair<int, int> cell) {
    Reversi after = before;
    EXPECT_TRUE(after.place(cell.second, cell.first)) << "not a legal move";
    return after;
}

bool sameBox(const CursorBox& a, const CursorBox& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Colour 12 has discs but nothing to close a line against.
Reversi onlyComputerDiscs(int waiting) {
    Reversi m = Reversi::emptyBoard(Red, waiting);
    m.set(4, 4, Red);
    m.set(5, 5, Red);
    m.set(9, 0, Red);
    return m;
}

// The other side's discs are all on the edge of a corner with no colour-12 disc behind them:
// there are discs to jump but no line that closes.
Reversi blockedCorner(int waiting) {
    Reversi m = Reversi::emptyBoard(Red, waiting);
    for (const auto& [c, r] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        m.set(c, r, board::Blue);
    m.set(9, 9, Red);
    return m;
}

// First trial (1-based) at which `cell` comes up among the first n, or 0.
int firstTrial(const std::vector<std::pair<int, int>>& cells, std::pair<int, int> cell) {
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (cells[k] == cell) return static_cast<int>(k) + 1;
    return 0;
}

struct PassCase {
    const char* name;
    Reversi (*board)(int waiting);
    char videoKind;
    int waiting;
    std::uint32_t randomState;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class NoMove : public ::testing::TestWithParam<PassCase> {};

TEST_P(NoMove, PassesAfterExactly250TrialsAndLeavesTheBoardAsItWas) {
    const PassCase& p = GetParam();
    const Reversi before = p.board(p.waiting);
    ASSERT_EQ(legalMoves(before), 0);
    Table t(before, NoonTicks, false, p.videoKind, 2, 7);
    t.pc.random.setState(p.randomState);
    const CursorBox box = t.state.cursorBox;
    const auto pixels = t.boardPixels();
    const std::int16_t discs = t.state.discCount;

    ASSERT_FALSE(t.turn());

    // One clock reading per trial, all before the pause; the generator went exactly 500 steps.
    ASSERT_EQ(t.host.pauses.size(), 1u);
    EXPECT_EQ(t.trialsAtPause, std::vector{Trials});
    DrawModel model{p.randomState};
    for (int k = 0; k < Trials; ++k)
        model.trial(NoonTicks);
    EXPECT_EQ(t.pc.random.state(), model.state);

    EXPECT_EQ(t.host.pauses[0].length, 18);
    EXPECT_EQ(t.host.pauses[0].text(9, 31, 9), "  PASS!  ");
    for (int column = 31; column <= 39; ++column)
        EXPECT_EQ(t.host.pauses[0].colour(9, column), 11) << "column " << column;

    EXPECT_EQ(t.row9(), "         ");
    EXPECT_TRUE(t.row9Black());
    EXPECT_EQ(t.state.turn.moverColour, p.waiting);
    EXPECT_EQ(t.state.turn.waitingColour, Red);
    EXPECT_EQ(t.pc.screen.readPixel(board::IndicatorX, board::IndicatorY), p.waiting);
    EXPECT_TRUE(sameBox(t.state.cursorBox, box));
    EXPECT_EQ(t.state.discCount, discs);
    EXPECT_EQ(t.state.captureMade, False);
    // Not a pixel of the board or its frame changed: no disc, and the box was never drawn.
    EXPECT_EQ(t.boardPixels(), pixels);
}

INSTANTIATE_TEST_SUITE_P(ComputerTurn, NoMove,
                         ::testing::Values(PassCase{"OnlyOwnDiscsEga", onlyComputerDiscs, '1', board::Blue, 327680},
                                           PassCase{"OnlyOwnDiscsVga", onlyComputerDiscs, '2', 3, 0x123456},
                                           PassCase{"BlockedCornerEga", blockedCorner, '1', 0, 0xABCDEF},
                                           PassCase{"BlockedCornerVga", blockedCorner, '2', 15, 17}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ComputerTurn, AKeyTypedDuringThePassEndsThePauseAndStaysQueued) {
    Table t(onlyComputerDiscs(board::Blue), NoonTicks);
    t.host.onPause = [&](const Screen&) { t.host.keyAt(t.host.ticks + 3, keys::Up); };
    const Ticks before = t.host.ticks;
    ASSERT_FALSE(t.turn());
    ASSERT_EQ(t.host.pauses.size(), 1u);
    EXPECT_EQ(t.host.pauses[0].length, 3);
    EXPECT_EQ(t.host.ticks - before, 3);
    EXPECT_EQ(t.state.turn.moverColour, board::Blue);
    ASSERT_EQ(t.pc.keyboard.queue().size(), 1);
    EXPECT_EQ(t.pc.keyboard.pollKey(), keys::Up);
}

// With the clock moving one tick per trial, a start is chosen for which the 250th trial is
// the first to come up with some cell; that cell is made the only legal move.
TEST(ComputerTurn, ACaptureOnTheLastTrialIsAMoveNotAPass) {
    std::optional<std::pair<Ticks, std::uint32_t>> start;
    std::pair<int, int> target{};
    for (Ticks t0 = NoonTicks; !start && t0 < NoonTicks + 200; ++t0) {
        for (std::uint32_t low = 0; !start && low < 256; ++low) {
            const auto cells = trialCells(low, t0, true, Trials);
            if (firstTrial(cells, cells.back()) == Trials) {
                start = {t0, low};
                target = cells.back();
            }
        }
    }
    ASSERT_TRUE(start) << "no start found for which trial 250 draws a new cell";
    const Reversi before = singleMove(target);
    ASSERT_EQ(legalMoves(before), 1);
    Table t(before, start->first, true);
    t.pc.random.setState(start->second);
    const CursorBox box = t.state.cursorBox;

    ASSERT_FALSE(t.turn());

    EXPECT_EQ(t.trials, Trials);
    EXPECT_TRUE(t.host.pauses.empty()) << "a capturing last trial must not show the pass";
    EXPECT_EQ(compareBoard(t.pc.screen, afterMove(before, target)), "");
    EXPECT_EQ(t.state.discCount, before.discs() + 1);
    EXPECT_EQ(t.state.turn.moverColour, board::Blue);
    EXPECT_EQ(t.state.captureMade, True);
    EXPECT_EQ(t.row9(), "         ");
    EXPECT_TRUE(sameBox(t.state.cursorBox, box));
}

// Within one clock reading the draws repeat after 128 trials. With each cell in turn as the
// only legal move, the computer finds exactly the cells among the first 128 draws, each at
// its first draw, and passes on the others although they are legal.
TEST(ComputerTurn, WithinOneClockReadingOnlyTheFirst128DrawsAreEverTried) {
    constexpr std::uint32_t State = 0x4D2E91;
    const auto cells = trialCells(State, NoonTicks, false, Trials);
    int found = 0, missed = 0;
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            SCOPED_TRACE("cell row " + std::to_string(r) + " column " + std::to_string(c));
            Table t(singleMove({r, c}), NoonTicks);
            t.pc.random.setState(State);
            ASSERT_FALSE(t.turn());
            const int expected = firstTrial(std::vector(cells.begin(), cells.begin() + 128), {r, c});
            if (expected) {
                ++found;
                EXPECT_TRUE(t.host.pauses.empty());
                EXPECT_EQ(t.trials, expected);
                EXPECT_EQ(t.state.captureMade, True);
            } else {
                ++missed;
                ASSERT_EQ(t.host.pauses.size(), 1u);
                EXPECT_EQ(t.trialsAtPause, std::vector{Trials});
                EXPECT_EQ(t.state.captureMade, False);
                EXPECT_EQ(compareBoard(t.pc.screen, singleMove({r, c})), "");
            }
        }
    }
    // 128 draws with replacement leave some of the 100 cells out, so a legal move was passed.
    EXPECT_GT(missed, 0);
    EXPECT_GT(found, 0);
}

struct EscCase {
    const char* name;
    std::vector<KeyValue> keys;  // typed before the turn; Esc last
};

void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

class EscDuringTurn : public ::testing::TestWithParam<EscCase> {};

TEST_P(EscDuringTurn, EndsTheGameAfterOneTrialPerKeyBeforeIt) {
    const EscCase& p = GetParam();
    Table t(blockedCorner(board::Blue), NoonTicks, false, '2');
    for (const KeyValue& key : p.keys)
        t.pc.keyboard.queue().push(key);
    const std::uint32_t stateBefore = t.pc.random.state();
    const auto pixels = t.boardPixels();
    const CursorBox box = t.state.cursorBox;
    const int trials = static_cast<int>(p.keys.size()) - 1;

    ASSERT_TRUE(t.turn());

    EXPECT_EQ(t.trials, trials);
    if (trials == 0) {
        EXPECT_EQ(t.pc.random.state(), stateBefore) << "no trial may run before the first poll";
    }
    EXPECT_TRUE(t.host.pauses.empty());
    EXPECT_EQ(t.row9(), "COMPUTING");
    for (int column = 31; column <= 39; ++column)
        EXPECT_EQ(t.pc.screen.colourAt(9, column), 14);
    EXPECT_EQ(t.boardPixels(), pixels);
    EXPECT_EQ(t.state.turn.moverColour, Red);
    EXPECT_EQ(t.state.cursorBox.right, box.right);
    EXPECT_EQ(t.state.cursorBox.bottom, box.bottom);
    if (trials == 0) {
        EXPECT_TRUE(sameBox(t.state.cursorBox, box));
    }
}

INSTANTIATE_TEST_SUITE_P(ComputerTurn, EscDuringTurn,
                         ::testing::Values(EscCase{"AlreadyQueued", {keys::Esc}},
                                           EscCase{"AfterAnArrow", {keys::Left, keys::Esc}},
                                           EscCase{"AfterFiveKeys",
                                                   {KeyValue::character('Q'), keys::Enter, KeyValue::character('p'),
                                                    keys::Down, KeyValue::character('x'), keys::Esc}}),
                         [](const auto& param) { return std::string(param.param.name); });

// Fifteen keys of the play loop's table typed ahead: each trial uses one up, none acts.
TEST(ComputerTurn, KeysReadDuringTheTurnAreUsedUpOnePerTrialAndDoNothing) {
    constexpr int Typed = 15;
    const std::array<KeyValue, Typed> typed{keys::Down,
                                            keys::Left,
                                            keys::Right,
                                            keys::Up,
                                            KeyValue::character('P'),
                                            KeyValue::character('q'),
                                            keys::Enter,
                                            KeyValue::character('Q'),
                                            KeyValue::character('p'),
                                            KeyValue::character('1'),
                                            keys::F1,
                                            KeyValue::character('y'),
                                            KeyValue::character(' '),
                                            keys::Home,
                                            KeyValue::character('N')};
    constexpr std::uint32_t State = 0x00C0DE;
    const auto cells = trialCells(State, NoonTicks, false, 128);
    // The cell of the eighth trial, if it was not drawn before; else the next such trial.
    int k = 8;
    while (firstTrial(cells, cells[k - 1]) != k)
        ++k;
    ASSERT_LT(k, Typed);

    for (bool legalMove : {true, false}) {
        SCOPED_TRACE(legalMove ? "with a move at trial " + std::to_string(k) : "with no move");
        const Reversi before = legalMove ? singleMove(cells[k - 1]) : blockedCorner(board::Blue);
        Table t(before, NoonTicks);
        t.pc.random.setState(State);
        for (const KeyValue& key : typed)
            t.pc.keyboard.queue().push(key);
        const CursorBox box = t.state.cursorBox;

        ASSERT_FALSE(t.turn());  // "Q" and "q" did not end the program

        const int trials = legalMove ? k : Trials;
        EXPECT_EQ(t.host.pauses.size(), legalMove ? 0u : 1u);
        const int left = std::max(0, Typed - trials);
        ASSERT_EQ(t.pc.keyboard.queue().size(), left);
        for (int i = Typed - left; i < Typed; ++i)
            EXPECT_EQ(t.pc.keyboard.pollKey(), typed[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(sameBox(t.state.cursorBox, box));  // the arrows moved nothing
        // "P" and "p" did not pass: the turn changed hands exactly once.
        EXPECT_EQ(t.state.turn.moverColour, board::Blue);
        EXPECT_EQ(t.state.discCount, before.discs() + (legalMove ? 1 : 0));
    }
}

// The board full but for one cell that colour 12 can take: the hundredth disc ends the game
// inside the trial, with row 9 blanked (the game's tests follow it to the count).
TEST(ComputerTurn, TheHundredthDiscEndsTheGameWithRow9Blank) {
    constexpr std::uint32_t State = 0x777777;
    const Reversi before = oneDiscFromFull(State);
    ASSERT_EQ(before.discs(), 99);
    Table t(before, NoonTicks, false, '2');
    t.pc.random.setState(State);

    ASSERT_TRUE(t.turn());

    EXPECT_EQ(t.trials, 1);
    EXPECT_EQ(t.state.discCount, 100);
    Reversi full = Reversi::emptyBoard(board::Blue, Red);
    for (int cell = 0; cell < 100; ++cell)
        full.set(cell % 10, cell / 10, Red);
    EXPECT_EQ(compareBoard(t.pc.screen, full), "");
    EXPECT_EQ(t.row9(), "         ");
    EXPECT_TRUE(t.row9Black());
    EXPECT_EQ(t.state.turn.moverColour, board::Blue);
    EXPECT_EQ(t.pc.screen.readPixel(board::IndicatorX, board::IndicatorY), board::Blue);
}

// Random positions: whatever the computer does is a legal move of colour 12 with exactly the
// captures of the rules, or a pass that leaves every pixel of the board as it was.
TEST(ComputerTurn, EveryMoveIsLegalAndEveryPassLeavesTheBoard) {
    std::mt19937 rng(20261222);
    int moves = 0, passes = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::uniform_int_distribution<int> colourOf(0, 13);
        int other = colourOf(rng);
        if (other >= 7) ++other;  // neither 7 (empty) nor 12
        if (other >= 12) ++other;
        Reversi before = Reversi::emptyBoard(Red, other);
        const double density = std::uniform_real_distribution<double>(0.05, 0.95)(rng);
        for (int cell = 0; cell < 100; ++cell) {
            const double u = std::uniform_real_distribution<double>(0, 1)(rng);
            before.set(cell % 10, cell / 10, u < density / 2 ? Red : u < density ? other : Empty);
        }
        const Ticks clock = NoonTicks + std::uniform_int_distribution<Ticks>(-500000, 500000)(rng);
        Table t(before, clock, round % 3 == 0, round % 2 ? '1' : '2', std::uniform_int_distribution<int>(0, 9)(rng),
                std::uniform_int_distribution<int>(0, 9)(rng));
        t.pc.random.setState(static_cast<std::uint32_t>(rng()));
        const auto pixels = t.boardPixels();
        const CursorBox box = t.state.cursorBox;

        if (before.discs() == 99 && legalMoves(before) > 0) {
            (void)t.turn();  // may place the hundredth disc
        } else {
            ASSERT_FALSE(t.turn());
            EXPECT_TRUE(sameBox(t.state.cursorBox, box));
            EXPECT_EQ(t.row9(), "         ");
        }
        const Reversi::Cells after = boardOnScreen(t.pc.screen);
        EXPECT_EQ(t.state.turn.moverColour, other);
        if (t.state.captureMade == True) {
            ++moves;
            std::vector<std::pair<int, int>> placed;
            for (int cell = 0; cell < 100; ++cell)
                if (before.cells()[cell] == Empty && after[cell] != Empty) placed.push_back({cell / 10, cell % 10});
            ASSERT_EQ(placed.size(), 1u);
            ASSERT_GT(before.captures(placed[0].second, placed[0].first), 0)
                << "an illegal move at row " << placed[0].first << " column " << placed[0].second;
            EXPECT_EQ(compareBoard(t.pc.screen, afterMove(before, placed[0])), "");
            EXPECT_EQ(t.state.discCount, before.discs() + 1);
        } else {
            ++passes;
            EXPECT_EQ(t.boardPixels(), pixels);
            EXPECT_EQ(t.state.discCount, before.discs());
        }
    }
    EXPECT_GT(moves, 50);
    EXPECT_GT(passes, 5);
}

}  // namespace
}  // namespace korvane
