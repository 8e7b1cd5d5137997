// Discs and the turn: drawing a disc, and handing the turn to the other side.
#pragma once

#include "GameState.h"
#include "platform/Pc.h"

namespace korvane {

// An outline of radius 7 in the colour, filled from the centre up to that same colour.
void drawDisc(Pc& pc, int x, int y, int colour);

// Swaps the turn colours and refills the turn indicator with the new mover's colour.
void passTurn(Pc& pc, GameState& state);

}  // namespace korvane
