// The rules model, the board read from the screen, and the planned games typed at the keyboard.
#include "Reversi.h"

#include <sstream>
#include <utility>

#include "ScreenText.h"
#include "platform/KeyQueue.h"
#include "platform/Screen.h"

namespace korvane::testing {
namespace {

// Column step, then row step, for the eight lines that leave a cell; place and captures must scan
// the same set.
constexpr std::array<std::array<int, 2>, 8> directions{
    {{+1, 0}, {-1, 0}, {0, -1}, {0, +1}, {+1, +1}, {-1, -1}, {-1, +1}, {+1, -1}}};

bool inside(int column, int row) { return column >= 0 && column < Reversi::Size && row >= 0 && row < Reversi::Size; }

// A small generator of our own, so that a seed plans the same game with every library.
std::uint32_t nextRandom(std::uint32_t& state) {
    // An xorshift step: zero would stay zero for ever, so the state must not be 0. A state of 1
    // becomes 270369.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

// Columns and rows count from 0, so the four middle cells of the board are 4 and 5 each way.
Reversi::Reversi(int mover, int waiting) : Reversi(emptyBoard(mover, waiting)) {
    set(4, 4, mover);
    set(5, 4, waiting);
    set(4, 5, waiting);
    set(5, 5, mover);
}

Reversi Reversi::emptyBoard(int mover, int waiting) {
    Reversi position;
    // The private constructor leaves zeros, and 0 would count as a disc, so the cells have to be
    // filled with Empty.
    position.cells_.fill(Empty);
    position.mover_ = mover;
    position.waiting_ = waiting;
    return position;
}

int Reversi::discs() const {
    int count = 0;
    for (int colour : cells_)
        count += colour != Empty;
    return count;
}

// Walks from the cell over the other side's discs until something else stops it. In the starting
// position, column 3, row 5 going right passes one waiting disc at column 4 and meets the mover's
// at column 5, which gives 1.
int Reversi::capturedAlong(int column, int row, int dc, int dr) const {
    int c = column + dc, r = row + dr, between = 0;
    while (inside(c, r) && at(c, r) != Empty && at(c, r) != mover_) {
        ++between;
        c += dc;
        r += dr;
    }
    // A line that runs off the board or into an empty cell captures nothing. The bounds test comes
    // before at(), which does no checking of its own.
    return between > 0 && inside(c, r) && at(c, r) == mover_ ? between : 0;
}

// The cell must lie on the board, as at() indexes the array directly.
int Reversi::captures(int column, int row) const {
    if (at(column, row) != Empty) return 0;
    int total = 0;
    for (const auto& [dc, dr] : directions)
        total += capturedAlong(column, row, dc, dr);
    return total;
}

bool Reversi::place(int column, int row) {
    if (captures(column, row) == 0) return false;
    for (const auto& [dc, dr] : directions) {
        // Every line is measured before the cell is taken, as the scans all start from it.
        const int between = capturedAlong(column, row, dc, dr);
        for (int k = 1; k <= between; ++k)
            set(column + k * dc, row + k * dr, mover_);
    }
    set(column, row, mover_);
    // This comes after the last set, because pass swaps mover_, the colour being placed.
    pass();
    return true;
}

void Reversi::pass() { std::swap(mover_, waiting_); }

// Only the first count entries are written; later ones keep their old values. Cell 37 is column 7,
// row 3.
int Reversi::legalMoves(std::array<int, Size * Size>& moves) const {
    int count = 0;
    for (int cell = 0; cell < Size * Size; ++cell) {
        if (captures(cell % Size, cell / Size) > 0) moves[count++] = cell;
    }
    return count;
}

Reversi::Cells boardOnScreen(const Screen& screen) {
    Reversi::Cells cells{};
    // A picture of any other width gives -1 for every cell instead of reading pixels that are no
    // disc centres.
    const bool graphics = screen.frame().width == Screen::Width;
    for (int cell = 0; cell < Reversi::Size * Reversi::Size; ++cell) {
        // Cells are 20 pixels wide and 16 high from (15,15), and the added halves reach the
        // centre: cell 23, column 3 and row 2, is read at (85,55).
        const int x = 15 + 20 * (cell % Reversi::Size) + 10;
        const int y = 15 + 16 * (cell / Reversi::Size) + 8;
        cells[cell] = graphics ? pixel(screen, x, y) : -1;
    }
    return cells;
}

std::string compareBoard(const Screen& screen, const Reversi& model) {
    const Reversi::Cells shown = boardOnScreen(screen);
    std::ostringstream report;
    int differing = 0;
    for (int cell = 0; cell < Reversi::Size * Reversi::Size; ++cell) {
        if (shown[cell] == model.cells()[cell]) continue;
        if (differing++ < 6) {
            report << "column " << cell % Reversi::Size << " row " << cell / Reversi::Size << " shows " << shown[cell]
                   << ", expected " << model.cells()[cell] << "; ";
        }
    }
    if (differing) report << differing << " cells differ";
    return report.str();
}

void planGame(std::uint32_t& seed, int mover, int waiting, std::vector<PlannedTurn>& turns) {
    if (seed == 0) seed = FirstPlanSeed;
    for (;;) {
        turns.clear();
        Reversi position(mover, waiting);
        // Each attempt uses up a seed, and the caller's variable keeps the next one, so a later
        // call plans from a fresh seed.
        std::uint32_t state = seed++;
        // The seed can wrap round to 0, a state the generator would never leave.
        if (state == 0) state = seed++;
        std::array<int, Reversi::Size * Reversi::Size> moves{};
        int passesInARow = 0;
        // Two passes in a row mean that neither side can move, which ends the attempt even with
        // empty cells left.
        while (position.discs() < Reversi::Size * Reversi::Size && passesInARow < 2) {
            const int count = position.legalMoves(moves);
            if (count == 0) {
                turns.push_back({true, 0});
                position.pass();
                ++passesInARow;
                continue;
            }
            passesInARow = 0;
            const int cell = moves[nextRandom(state) % static_cast<std::uint32_t>(count)];
            turns.push_back({false, cell});
            position.place(cell % Reversi::Size, cell / Reversi::Size);
        }
        if (position.discs() == Reversi::Size * Reversi::Size) return;
    }
}

// From cell 44 to cell 23 the keys are one Left, two Up and Enter. Equal cells give Enter alone,
// so at least one key is always added.
void keysForPlacing(int fromCell, int toCell, std::vector<KeyValue>& keys) {
    int column = fromCell % Reversi::Size, row = fromCell / Reversi::Size;
    for (; column < toCell % Reversi::Size; ++column)
        keys.push_back(KeyValue::extended(scan::Right));
    for (; column > toCell % Reversi::Size; --column)
        keys.push_back(KeyValue::extended(scan::Left));
    for (; row < toCell / Reversi::Size; ++row)
        keys.push_back(KeyValue::extended(scan::Down));
    for (; row > toCell / Reversi::Size; --row)
        keys.push_back(KeyValue::extended(scan::Up));
    keys.push_back(KeyValue::character(key::Enter));
}

PlannedGames::PlannedGames(char videoKind, int colour1, int colour2, int games, char playersKey)
    : games_(games), playersKey_(playersKey), model_(colour1, colour2) {
    // The setup answers wait here for onIdle to type them one by one; a colour of 12 becomes '1',
    // '2' and Enter.
    pending_ = {KeyValue::character(' '), KeyValue::character(videoKind)};
    for (int colour : {colour1, colour2}) {
        for (char digit : std::to_string(colour))
            pending_.push_back(KeyValue::character(digit));
        pending_.push_back(KeyValue::character(key::Enter));
    }
    // A plan has at most 96 placings with at most one pass before each and two at the end, and a
    // walk is at most 18 arrows and Enter, so neither vector outgrows its reserve during play.
    plan_.reserve(256);
    pending_.reserve(64);
}

// Plans from the model's colours, so model_ must already hold the new starting position. The
// cursor is taken to start at column 4, row 4, in each game.
void PlannedGames::startGame() {
    planGame(seed_, model_.mover(), model_.waiting(), plan_);
    nextTurn_ = 0;
    cursor_ = 4 + 4 * Reversi::Size;
    phase_ = Phase::Turns;
}

// Types one key per idle point. Pending keys go first; once they are used up, the phase decides
// what comes next, so the checks run only when the previous turn has been typed in full.
void PlannedGames::onIdle(KeyQueue& keys, const Screen& screen) {
    if (nextKey_ < pending_.size()) {
        keys.push(pending_[nextKey_++]);
        return;
    }
    pending_.clear();
    nextKey_ = 0;
    switch (phase_) {
        case Phase::Setup:
        case Phase::Players:
            // The colours stand in the order the last game left them.
            model_ = Reversi(model_.mover(), model_.waiting());
            if (atPlayersPrompt) atPlayersPrompt(screen, model_);
            keys.push(KeyValue::character(playersKey_));
            startGame();
            return;
        case Phase::Turns:
            // Before a game's first turn there is no turn to check, hence the test on nextTurn_.
            if (nextTurn_ > 0 && afterTurn) afterTurn(screen, model_);
            if (nextTurn_ == plan_.size()) {
                if (atFinalScore) atFinalScore(screen, model_);
                // Counted before the answer is chosen: with two games the first final count types
                // 'Y' and the second 'N'.
                ++finished_;
                phase_ = Phase::Players;
                keys.push(KeyValue::character(finished_ < games_ ? 'Y' : 'N'));
                return;
            }
            {
                const PlannedTurn turn = plan_[nextTurn_++];
                ++turnsPlayed_;
                if (turn.pass) {
                    model_.pass();
                    keys.push(KeyValue::character('P'));
                    return;
                }
                keysForPlacing(cursor_, turn.cell, pending_);
                cursor_ = turn.cell;
                // The model moves ahead at once, while the keys of the walk are still to be typed;
                // model() therefore leads the screen until pending_ is used up.
                model_.place(turn.cell % Reversi::Size, turn.cell / Reversi::Size);
                keys.push(pending_[nextKey_++]);
            }
            return;
    }
}

}  // namespace korvane::testing
