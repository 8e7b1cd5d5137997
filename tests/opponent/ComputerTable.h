// The computer's turn on a table of its own: the draws it makes, worked out independently,
// and a board drawn from a Reversi model with colour 12 to move. The opponent's tests and the
// game's tests of the turn inside a game share it.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "opponent/ComputerTurn.h"
#include "support/Reversi.h"
#include "support/ScreenText.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {

inline constexpr int Red = board::ComputerColour;
inline constexpr int Empty = board::Empty;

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
inline std::vector<std::pair<int, int>> trialCells(std::uint32_t state, Ticks start, bool ticking, int n) {
    DrawModel model{state};
    std::vector<std::pair<int, int>> cells;
    for (int k = 0; k < n; ++k)
        cells.push_back(model.trial(ticking ? start + k : start));
    return cells;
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
    std::string row9() const { return textAt(pc.screen, 9, 31, 9); }
    bool row9Black() const {
        for (int y = 64; y < 72; ++y)
            for (int x = 240; x < 312; ++x)
                if (pixel(pc.screen, x, y) != 0) return false;
        return true;
    }
};

// Exactly one legal move for colour 12: at `target` (row, column), turning the disc next to it.
inline Reversi singleMove(std::pair<int, int> target) {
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

// The board full but for the one cell that the first trial from `state` at noon comes up
// with, which colour 12 can take: its hundredth disc.
inline Reversi oneDiscFromFull(std::uint32_t state) {
    const std::pair<int, int> target = trialCells(state, NoonTicks, false, 1)[0];
    Reversi position = singleMove(target);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            if (position.at(c, r) == Empty && std::pair{r, c} != target) position.set(c, r, Red);
    return position;
}

}  // namespace korvane::testing
