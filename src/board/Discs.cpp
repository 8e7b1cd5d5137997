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
    // The indicator's outline still has the old colour, so the fill stops only at the black
    // around it and recolours outline and inside alike.
    pc.screen.floodFill(board::IndicatorX, board::IndicatorY, state.turn.moverColour, board::Background);
}

}  // namespace korvane
