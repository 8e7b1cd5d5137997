// A fresh board on the real screen, set up by drawing discs the way the game draws them, on
// the scripted host, which notes what the side panel shows during every one-second pause.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "board/GameState.h"
#include "platform/KeyQueue.h"
#include "platform/Pc.h"
#include "platform/ProgramExit.h"
#include "support/Reversi.h"
#include "support/ScreenText.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {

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

    // Nothing is ever typed: an idle point ends the run, and a pause simply runs out.
    ScriptedHost host{1000};
    std::unique_ptr<Pc> pc = std::make_unique<Pc>(host);
    GameState state;
    Screen& screen = pc->screen;
};

}  // namespace korvane::testing
