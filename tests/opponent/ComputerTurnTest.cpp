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

#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "game/Game.h"
#include "opponent/ComputerTurn.h"
#include "platform/ProgramExit.h"
#include "support/HeadlessRun.h"
#include "support/Reversi.h"
#include "support/ScreenText.h"
#include "support/ScriptedHost.h"

namespace korvane {
namespace {

using testing::boardOnScreen;
using testing::compareBoard;
using testing::Keys;
using testing::NoonTicks;
using testing::Reversi;
using testing::ScriptedHost;
namespace keys = testing::keys;

// The number of trials the game fixes before the computer passes; not the game's constant,
// so that a change of the constant fails here.
constexpr int Trials = 250;
constexpr int Red = board::ComputerColour;

// The draws the computer makes, worked out independently: the clock's seconds as a single,
// the seed from the top two words of that value as a double, a 24-bit LCG with the low byte
// carried over.
struct DrawModel {
    std::uint32_t state;

    static float seconds(Ticks ticks) {
        const Ticks ofDay = ticks % 0x1800B0;
        return static_cast<float>(static_cast<double>(ofDay) / (1193182.0 / 65536.0));
    }
    void seed(Ticks ticks) {
        const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(seconds(ticks)));
        const auto top = static_cast<std::uint32_t>((bits >> 48) ^ (bits >> 32)) & 0xFFFF;
        state = (top << 8) | (state & 0xFF);
    }
    int draw() {
        state = (16598013u * state + 12820163u) & 0xFFFFFF;
        return static_cast<int>(10.0 * state / 16777216.0);
    }
    // Zero-based (row, column) of one trial.
    std::pair<int, int> trial(Ticks ticks) {
        seed(ticks);
        const int row = draw();
        return {row, draw()};
    }
};

// The cells of trials 1 to n, for a clock that reads `start` (+ k at trial k when ticking).
std::vector<std::pair<int, int>> trialCells(std::uint32_t state, Ticks start, bool ticking, int n) {
    DrawModel model{state};
    std::vector<std::pair<int, int>> cells;
    for (int k = 0; k < n; ++k)
        cells.push_back(model.trial(ticking ? start + k : start));
    return cells;
}

constexpr int Empty = board::Empty;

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

// A board fixture: the real screen with the board, the position's discs, the cursor box and
// the indicator drawn as a game would have them, and a GameState for a one-player game in
// which colour 12 is to move. The clock stands still, or moves one tick at every reading as
// a busy PC's would. An idle wait ends the run: the turn itself never waits for the user.
struct Table {
    ScriptedHost host;
    Pc pc{host};
    GameState state;
    // Clock readings while "COMPUTING" shows, one per trial; and their count at each pause.
    int trials = 0;
    std::vector<int> trialsAtPause;

    Table(const Reversi& position, Ticks start, bool ticking = false, char videoKind = '1', int boxColumn = 4,
          int boxRow = 4)
        : host(start) {
        state.videoKind = videoKind;
        state.turn = {static_cast<std::int16_t>(position.mover()), static_cast<std::int16_t>(position.waiting())};
        state.playerCount = 1;
        state.discCount = static_cast<std::int16_t>(position.discs());
        pc.screen.setMode(videoKind == '2' ? ScreenMode::Vga256 : ScreenMode::Ega16);
        drawBoard(pc, state);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c)
                if (position.at(c, r) != Empty) drawDisc(pc, board::discX(c), board::discY(r), position.at(c, r));
        state.cursorBox = cursorBoxOn(boxColumn, boxRow);
        const CursorBox& box = state.cursorBox;
        pc.screen.drawBox(box.left, box.top, box.right, box.bottom, board::Background);
        drawDisc(pc, board::IndicatorX, board::IndicatorY, position.mover());
        host.onClockRead = [this, ticking] {
            if (pc.screen.characterAt(9, 31) == 'C') ++trials;
            if (ticking) ++host.ticks;
        };
        host.onPause = [this](const Screen&) { trialsAtPause.push_back(trials); };
    }

    std::vector<std::uint8_t> boardPixels() const {
        const IndexedFrame f = pc.screen.frame();
        std::vector<std::uint8_t> out;
        for (int y = 0; y <= 190; ++y)
            for (int x = 0; x <= 230; ++x)
                out.push_back(f.indices[y * f.width + x]);
        return out;
    }
    // Throws nothing when the turn returned; true when it ended the game.
    bool turn() {
        try {
            computerTurn(pc, state);
            return false;
        } catch (const GameOver&) {
            return true;
        }
    }
    std::string row9() const { return testing::textAt(pc.screen, 9, 31, 9); }
    bool row9Black() const {
        for (int y = 64; y < 72; ++y)
            for (int x = 240; x < 312; ++x)
                if (testing::pixel(pc.screen, x, y) != 0) return false;
        return true;
    }
};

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

// Exactly one legal move for colour 12: at `target` (row, column), turning the disc next to it.
Reversi singleMove(std::pair<int, int> target) {
    Reversi m = Reversi::emptyBoard(Red, board::Blue);
    const auto [r, c] = target;
    // Any direction in which two cells fit on the board.
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            const int r2 = r + 2 * dr, c2 = c + 2 * dc;
            if ((dr || dc) && r2 >= 0 && r2 < 10 && c2 >= 0 && c2 < 10) {
                m.set(c + dc, r + dr, board::Blue);
                m.set(c2, r2, Red);
                return m;
            }
        }
    }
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

TEST(ComputerTurn, TheHeadlessClockDoesNotMoveDuringATurn) {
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
    const std::array<KeyValue, KeyQueue::Capacity> typed{keys::Down,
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
    ASSERT_LT(k, KeyQueue::Capacity);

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
        const int left = std::max(0, KeyQueue::Capacity - trials);
        ASSERT_EQ(t.pc.keyboard.queue().size(), left);
        for (int i = KeyQueue::Capacity - left; i < KeyQueue::Capacity; ++i)
            EXPECT_EQ(t.pc.keyboard.pollKey(), typed[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(sameBox(t.state.cursorBox, box));  // the arrows moved nothing
        // "P" and "p" did not pass: the turn changed hands exactly once.
        EXPECT_EQ(t.state.turn.moverColour, board::Blue);
        EXPECT_EQ(t.state.discCount, before.discs() + (legalMove ? 1 : 0));
    }
}

// The board full but for one cell that colour 12 can take: the hundredth disc ends the game
// inside the trial, with row 9 blanked, and the count shows the full board.
TEST(ComputerTurn, TheHundredthDiscEndsTheGameWithRow9Blank) {
    constexpr std::uint32_t State = 0x777777;
    const std::pair<int, int> target = trialCells(State, NoonTicks, false, 1)[0];
    Reversi before = singleMove(target);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            if (before.at(c, r) == Empty && std::pair{r, c} != target) before.set(c, r, Red);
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

    // The count that follows; it waits for the answer, and the host ends the run there.
    EXPECT_THROW(showFinalScore(t.pc, t.state), ProgramExit);
    const Screen& s = t.pc.screen;
    EXPECT_EQ(testing::textAt(s, 8, 33, 5), "FINAL");
    EXPECT_EQ(testing::textAt(s, 9, 31, 9), "         ");
    EXPECT_EQ(testing::textAt(s, 10, 33, 5), "SCORE");
    EXPECT_EQ(testing::textAt(s, 15, 36, 5), " 100 ");
    EXPECT_EQ(testing::textAt(s, 19, 31, 9), "RED WINS!");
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

// The whole program: colour 12 first in a one-player game. The computer's turn comes before
// the play loop's first poll, so a key typed with the players answer goes to the turn.
TEST(ComputerTurn, MovesFirstWhenColour12StartsAOnePlayerGame) {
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
}  // namespace korvane
