// What must hold on the screen whenever the program waits for a key during a game: the
// cells, the frame and grid, the side panel, the indicator, and the disc count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/GameState.h"
#include "platform/Screen.h"

namespace korvane::soak {

// Where in a game the program waits: the players question, the play loop, the replay question.
enum class Phase { Players, Play, Final };

Phase phaseOf(const Screen& screen);

// Thrown from inside the run, at the idle point where an invariant broke.
struct SoakFailure {
    std::string message;
};

class ScreenChecks {
  public:
    ScreenChecks();

    // Throws SoakFailure naming the first broken invariant.
    void check(const Screen& screen, const GameState& state, Phase phase) const;
    // The program's last screen after a normal end.
    static void checkExitScreen(const Screen& screen);

  private:
    // The board as drawBoard leaves it, in each graphics mode.
    std::vector<std::uint8_t> ega_, vga_;
    // Per phase, the pixels that checkRest leaves to the other checks: cell interiors, the
    // indicator, and the text cells the side panel may show then.
    std::vector<std::uint8_t> skip_[3];
    // Whether (dx, dy) from a disc's centre is one of its pixels.
    std::vector<std::uint8_t> discMask_;  // 21 x 17, centred on (10, 8)
    bool inDisc(int dx, int dy) const;

    void checkCells(const std::uint8_t* pixels, int& discs) const;
    void checkIndicator(const std::uint8_t* pixels, const GameState& state) const;
    void checkRest(const std::uint8_t* pixels, const GameState& state, Phase phase) const;
    void checkTexts(const Screen& screen, Phase phase) const;
};

}  // namespace korvane::soak
