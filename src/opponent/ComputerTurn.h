// The computer's move: random cells tried through the same placing rule as a person's.
#pragma once

#include "board/GameState.h"
#include "board/PanelTexts.h"
#include "platform/Pc.h"

namespace korvane {

inline constexpr int ComputerTrials = 250;

// Shown over "COMPUTING" when no trial captured; the turn's end erases either with the same
// blanks.
inline constexpr PlacedText ComputerPassText{9, 31, "  PASS!  "};
static_assert(ComputerPassText.erasable() && ComputerPassText.eraser() == board::ComputingText.eraser());

// Returns after a move or a pass; throws GameOver on Esc or after the hundredth disc.
void computerTurn(Pc& pc, GameState& state);

}  // namespace korvane
