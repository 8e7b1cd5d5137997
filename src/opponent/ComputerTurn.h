// The computer's move: random cells tried through the same placing rule as a person's.
#pragma once

#include "board/GameState.h"
#include "platform/Pc.h"

namespace korvane {

inline constexpr int ComputerTrials = 250;

// Returns after a move or a pass; throws GameOver on Esc or after the hundredth disc.
void computerTurn(Pc& pc, GameState& state);

}  // namespace korvane
