// The program's variables: one GameState lives for the whole run.
#pragma once

#include <cstdint>

#include "BoardGeometry.h"

namespace korvane {

// The side to move and the other side, as colour indices; only passTurn swaps them.
struct TurnColours {
    std::int16_t moverColour = 0;
    std::int16_t waitingColour = 0;
};

// The outline of the selected cell: right = left + 20, bottom = top + 16.
struct CursorBox {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

// The outline of the cell in that column and row, each 0 to 9 from the top left.
inline CursorBox cursorBoxOn(int column, int row) {
    const auto left = static_cast<std::int16_t>(board::cellLeft(column));
    const auto top = static_cast<std::int16_t>(board::cellTop(row));
    return {left, top, static_cast<std::int16_t>(left + board::CellWidth),
            static_cast<std::int16_t>(top + board::CellHeight)};
}

struct GameState {
    char videoKind = 0;  // '1' EGA, '2' VGA
    TurnColours turn;
    CursorBox cursorBox;
    std::int16_t playerCount = 0;
    std::int16_t discCount = 0;
    std::int16_t captureMade = 0;  // 0 false, -1 true, as the PC's truth values went
};

inline constexpr std::int16_t True = -1;
inline constexpr std::int16_t False = 0;

// Thrown when a game ends (the hundredth disc, or Esc during a computer turn): the play
// loop and the computer's trials are abandoned, and the final count takes over.
struct GameOver {};

}  // namespace korvane
