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

}  // namespace korvane
