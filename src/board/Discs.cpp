#include "Discs.h"

#include <utility>

#include "BoardGeometry.h"

namespace korvane {

void drawDisc(Pc& pc, int x, int y, int colour) {
    pc.screen.drawCircle(x, y, board::DiscRadius, colour);
    pc.screen.floodFill(x, y, colour, colour);
}

void passTurn(Pc& pc, GameState& state) {
    std::swap(state.turn.moverColour, state.turn.waitingColour);
    // A side may play black: a black indicator is all border to a fill bounded by black, so
    // it is drawn anew instead (the same outline and inside as the fill would give).
    if (pc.screen.readPixel(board::IndicatorX, board::IndicatorY) == board::Background) {
        drawDisc(pc, board::IndicatorX, board::IndicatorY, state.turn.moverColour);
        return;
    }
    // The indicator's outline still has the old colour, so the fill stops only at the black
    // around it and recolours outline and inside alike.
    pc.screen.floodFill(board::IndicatorX, board::IndicatorY, state.turn.moverColour, board::Background);
}

void drawBoard(Pc& pc, const GameState& state) {
    Screen& screen = pc.screen;
    const bool vga = state.videoKind == '2';
    using board::Left, board::Top, board::Right, board::Bottom;
    if (vga) {
        // Sixteen nested outlines down the VGA grey ramp (16 to 31), darkest outside; the
        // innermost one is the board outline.
        for (int ring = 15; ring >= 0; --ring)
            screen.drawBox(Left - ring, Top - ring, Right + ring, Bottom + ring, 31 - ring);
    } else {
        screen.drawBox(Left, Top, Right, Bottom, 15);
        screen.drawBox(Left - 1, Top - 1, Right + 1, Bottom + 1, 7);
        screen.drawBox(Left - 2, Top - 2, Right + 2, Bottom + 2, 8);
    }
    screen.floodFill(150, 100, board::Empty, vga ? 31 : 15);
    for (int x = board::Left + board::CellWidth; x < board::Right; x += board::CellWidth) {
        screen.drawLine(x, board::Top, x, board::Bottom, board::GridColour);
    }
    for (int y = board::Top + board::CellHeight; y <= board::Bottom; y += board::CellHeight) {
        screen.drawLine(board::Left, y, board::Right, y, board::GridColour);
    }
}

}  // namespace korvane
