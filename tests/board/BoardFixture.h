// A fresh board on the real screen, set up by drawing discs the way the game draws them, with
// a host that notes what the side panel shows during every one-second pause.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "board/GameState.h"
#include "game/Game.h"
#include "platform/KeyQueue.h"
#include "platform/Pc.h"
#include "platform/ProgramExit.h"
#include "support/Reversi.h"

namespace korvane::testing {

// What rows 9 to 11 held when a pause began, and how long it lasted.
struct Pause {
    std::string rows[3];
    int colours[3];
    Ticks length = 0;
};

// Nothing is ever typed: an idle point ends the run, and a pause simply runs out.
class PauseHost final : public Host {
  public:
    Ticks now() override { return now_; }
    void pump(KeyQueue&, const Screen&) override {}
    void wait(KeyQueue&, const Screen& screen, std::optional<Ticks> deadline) override;
    std::vector<Pause> pauses;
    // When set, typed three ticks into every pause.
    std::optional<KeyValue> keyInPause;

  private:
    Ticks now_ = 1000;
};

class BoardTest : public ::testing::Test {
  protected:
    // A drawn board with no discs and the indicator in the mover's colour.
    void freshBoard(char videoKind, int mover, int waiting, int players = 2);
    void disc(int column, int row, int colour);
    // Draws the model's discs and makes the turn colours the model's.
    void drawPosition(const Reversi& position);
    void cursorOn(int column, int row);
    // placeDisc on the cell, as the Enter key does it; true when it ended the game.
    bool place(int column, int row);

    PauseHost host;
    std::unique_ptr<Pc> pc = std::make_unique<Pc>(host);
    GameState state;
    Screen& screen = pc->screen;
};

int pixel(const Screen& screen, int x, int y);

}  // namespace korvane::testing
