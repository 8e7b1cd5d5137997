// The side panel's messages while a disc is placed, each with the blanks that erase it.
#pragma once

#include "TextAt.h"

namespace korvane::board {

// A placing on a disc.
inline constexpr PlacedText OccupiedText{10, 31, "OCCUPIED!"};
// A placing that captures nothing. The upper word's blanks reach the grid's edge: the
// program has always erased it so.
inline constexpr PlacedText IllegalText{9, 32, "ILLEGAL", 0, {32, 9}};
inline constexpr PlacedText MoveText{11, 33, "MOVE!"};
// The computer's turn shows it while it tries cells. It is the board's to know, because the
// computer's placing of the hundredth disc ends the game from inside the turn, and that
// placing erases it.
inline constexpr PlacedText ComputingText{9, 31, "COMPUTING"};

static_assert(OccupiedText.erasable() && IllegalText.erasable() && MoveText.erasable() && ComputingText.erasable());

}  // namespace korvane::board
