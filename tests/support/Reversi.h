// Test support for whole games: a 10 x 10 Reversi rules model that the tests check the
// screen against, the board as the screen shows it, and a host that plays planned games
// from the keyboard. The game itself holds no board; only these tests do.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedHost.h"
#include "platform/KeyValue.h"

namespace korvane::testing {

// A position as colour indices, read the way the game reads pixels: 7 is empty, the mover's
// colour is the mover's disc, and any other colour a disc of the other side.
class Reversi {
  public:
    static constexpr int Size = 10;
    static constexpr int Empty = 7;
    using Cells = std::array<int, Size * Size>;  // row by row

    // The four starting discs of a new game, the mover on one diagonal.
    Reversi(int mover, int waiting);
    static Reversi emptyBoard(int mover, int waiting);

    int at(int column, int row) const { return cells_[row * Size + column]; }
    void set(int column, int row, int colour) { cells_[row * Size + column] = colour; }
    const Cells& cells() const { return cells_; }
    int mover() const { return mover_; }
    int waiting() const { return waiting_; }
    int discs() const;

    // How many discs a disc of the mover on this cell would turn; 0 when it is refused.
    int captures(int column, int row) const;
    // Turns the captured discs, adds the disc and passes the turn; false (and no change)
    // when the placing is refused.
    bool place(int column, int row);
    void pass();
    // The cells where the mover may place, as column + 10 * row, in reading order.
    int legalMoves(std::array<int, Size * Size>& moves) const;

  private:
    // The other side's discs between the cell and a closing disc of the mover, or 0.
    int capturedAlong(int column, int row, int dc, int dr) const;
    Reversi() = default;
    Cells cells_{};
    int mover_ = 0;
    int waiting_ = 0;
};

// The colour of every cell at its disc centre, row by row.
Reversi::Cells boardOnScreen(const Screen& screen);
// "" when the screen shows the model's cells, else the first differing cells.
std::string compareBoard(const Screen& screen, const Reversi& model);

// One planned game: a cell to place on (column + 10 * row), or a pass.
struct PlannedTurn {
    bool pass = false;
    int cell = 0;
};
inline constexpr std::uint32_t FirstPlanSeed = 1;

// A game of random legal moves to the hundredth disc, passing only when the mover has no
// move. Plans whose sides both get stuck before the board is full are skipped: the seed
// moves on until one fills it. turns receives the plan and is cleared first.
void planGame(std::uint32_t& seed, int mover, int waiting, std::vector<PlannedTurn>& turns);

// The keys that take the cursor box from one cell to another (columns first), then Enter.
void keysForPlacing(int fromCell, int toCell, std::vector<KeyValue>& keys);

// Plays planned games with both sides at the keyboard, from the title screen on: the setup
// keys, then for every game the players key, the planned turns (P for a pass), and at the
// final count "Y", or "N" after the last game. It types at the idle points of a scripted
// host: see hookTo.
class PlannedGames {
  public:
    using Check = std::function<void(const Screen&, const Reversi&)>;
    PlannedGames(char videoKind, int colour1, int colour2, int games, char playersKey = '2');

    // Called with the position the screen should show after every turn, at every final
    // count, and at every players prompt (with the new game's starting position).
    Check afterTurn;
    Check atFinalScore;
    Check atPlayersPrompt;

    void onIdle(KeyQueue& keys, const Screen& screen);
    void hookTo(ScriptedHost& host) {
        host.onIdle = [this](KeyQueue& keys, const Screen& screen) { onIdle(keys, screen); };
    }
    int gamesFinished() const { return finished_; }
    int turnsPlayed() const { return turnsPlayed_; }
    const Reversi& model() const { return model_; }

  private:
    enum class Phase { Setup, Players, Turns };
    void startGame();

    int games_;
    char playersKey_;
    int finished_ = 0;
    int turnsPlayed_ = 0;
    Phase phase_ = Phase::Setup;
    std::vector<KeyValue> pending_;
    std::size_t nextKey_ = 0;
    Reversi model_;
    std::uint32_t seed_ = FirstPlanSeed;
    std::vector<PlannedTurn> plan_;
    std::size_t nextTurn_ = 0;
    int cursor_ = 0;
};

}  // namespace korvane::testing
