// The board, its discs and the turn: drawing the empty board and a disc, and handing the turn
// to the other side.
#pragma once

#include "GameState.h"
#include "platform/Pc.h"

namespace korvane {

// The empty board in the game's video kind: its frame, surface and grid lines.
void drawBoard(Pc& pc, const GameState& state);

// An outline of radius 7 in the colour, filled from the centre up to that same colour.
void drawDisc(Pc& pc, int x, int y, int colour);

// Swaps the turn colours and refills the turn indicator with the new mover's colour.
void passTurn(Pc& pc, GameState& state);

}  // namespace korvane
