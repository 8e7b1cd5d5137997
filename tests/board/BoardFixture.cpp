// The board fixture: a fresh board drawn on the real screen.
#include "BoardFixture.h"

#include "board/PlaceDisc.h"

namespace korvane::testing {

// Sets up positions on the emulated screen and plays single placings on them. freshBoard() comes
// first, as it sets the mode and colours, zeroes the disc count and draws the board the other
// helpers add to. The discs and the game's own drawing share one screen, which tests then read
// back.
void BoardTest::freshBoard(char videoKind, int mover, int waiting, int players) {
    screen.setMode(videoKind == '2' ? ScreenMode::Vga256 : ScreenMode::Ega16);
    state.videoKind = videoKind;
    state.turn.moverColour = static_cast<std::int16_t>(mover);
    state.turn.waitingColour = static_cast<std::int16_t>(waiting);
    state.playerCount = static_cast<std::int16_t>(players);
    state.discCount = 0;
    drawBoard(*pc, state);
    drawDisc(*pc, board::IndicatorX, board::IndicatorY, mover);
}

void BoardTest::disc(int column, int row, int colour) {
    drawDisc(*pc, board::cellLeft(column) + board::DiscOffsetX, board::cellTop(row) + board::DiscOffsetY, colour);
    ++state.discCount;
}

// Empty cells are skipped, not erased, so discs already on the board stay.
void BoardTest::drawPosition(const Reversi& position) {
    for (int row = 0; row < Reversi::Size; ++row) {
        for (int column = 0; column < Reversi::Size; ++column) {
            if (position.at(column, row) != Reversi::Empty) disc(column, row, position.at(column, row));
        }
    }
}

// placeDisc() is given no cell; the target reaches it through state.cursorBox.
void BoardTest::cursorOn(int column, int row) {
    state.cursorBox = cursorBoxOn(column, row);
    const CursorBox& box = state.cursorBox;
    screen.drawBox(box.left, box.top, box.right, box.bottom, board::Background);
}

bool BoardTest::place(int column, int row) {
    cursorOn(column, row);
    try {
        placeDisc(*pc, state);
    } catch (const GameOver&) {
        // A refused placing returns false just as a successful one does; state.captureMade tells
        // them apart.
        return true;
    }
    return false;
}

}  // namespace korvane::testing
