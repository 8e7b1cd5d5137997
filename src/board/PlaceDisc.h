// The move rule: a disc of the side to move on the cell under the cursor box's left and top.
#pragma once

#include "GameState.h"
#include "platform/Pc.h"

namespace korvane {

// Sets captureMade. Throws GameOver after the hundredth disc.
void placeDisc(Pc& pc, GameState& state);

}  // namespace korvane
