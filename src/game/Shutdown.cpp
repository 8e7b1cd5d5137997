/*
 * Resets the screen to blank 80-column text, then leaves by throwing ProgramExit.
 */
#include "Game.h"
#include "platform/ProgramExit.h"

namespace korvane {

void shutdown(Pc& pc) {
    pc.screen.setMode(ScreenMode::Text80);
    pc.screen.clear();
    pc.screen.setTextSize(80);
    throw ProgramExit{0};
}

}  // namespace korvane
