// The key loop of one game, and the cursor box.
#include <cctype>

#include "Clicks.h"
#include "Game.h"
#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "board/PlaceDisc.h"
#include "opponent/ComputerTurn.h"

namespace korvane {

// Has no normal way out: a quit key ends in shutdown, and GameOver from a placing passes straight
// through to the caller. The clicks object refers to the state, so each press is measured from the
// cursor box as it stands then.
void playLoop(Pc& pc, GameState& state) {
    const PlayClicks clicks(state);
    for (;;) {
        // Asked anew each round, because a pass or a successful placing may just have handed the
        // turn to the computer.
        if (state.turn.moverColour == board::ComputerColour && state.playerCount == 1) computerTurn(pc, state);
        const KeyValue key = pc.keyboard.pollKey(&clicks);
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key.first())));
        // The order of the key table; arrow keys are NUL plus a letter, so a plain "P" passes.
        if (key.isExtended(scan::Down)) {
            moveCursor(pc, state, Direction::Down);
        } else if (key.isExtended(scan::Left)) {
            moveCursor(pc, state, Direction::Left);
        } else if (key.isExtended(scan::Right)) {
            moveCursor(pc, state, Direction::Right);
        } else if (key.isExtended(scan::Up)) {
            moveCursor(pc, state, Direction::Up);
        } else if (key.length() == 1 && upper == 'P') {
            passTurn(pc, state);
        } else if (key.length() == 1 && upper == 'Q') {
            shutdown(pc);
        } else if (key.isCharacter(key::Enter)) {
            // A refused placing leaves the turn colours alone, so the same side chooses again.
            placeDisc(pc, state);
        } else if (key.isCharacter(key::Esc)) {
            shutdown(pc);
        }
    }
}

// Testing for equality with the board's edge is enough because the box starts on a cell and moves
// by whole cells.
void moveCursor(Pc& pc, GameState& state, Direction direction) {
    CursorBox& box = state.cursorBox;
    int dx = 0, dy = 0;
    switch (direction) {
        case Direction::Left:
            if (box.left == board::Left) return;
            dx = -board::CellWidth;
            break;
        case Direction::Right:
            if (box.right == board::Right) return;
            dx = board::CellWidth;
            break;
        case Direction::Down:
            if (box.bottom == board::Bottom) return;
            dy = board::CellHeight;
            break;
        case Direction::Up:
            if (box.top == board::Top) return;
            dy = -board::CellHeight;
            break;
    }
    // The old outline goes back to grid colour before the new one is drawn, as neighbouring boxes
    // share an edge: after a step right the old right edge, left + 20, is the new left edge and
    // must end up black.
    pc.screen.drawBox(box.left, box.top, box.right, box.bottom, board::GridColour);
    box.left = static_cast<std::int16_t>(box.left + dx);
    box.right = static_cast<std::int16_t>(box.right + dx);
    box.top = static_cast<std::int16_t>(box.top + dy);
    box.bottom = static_cast<std::int16_t>(box.bottom + dy);
    pc.screen.drawBox(box.left, box.top, box.right, box.bottom, board::Background);
}

}  // namespace korvane
