// The run: the start-up screens once, then games one after another. A game ends by throwing
// GameOver, so that no abandoned loop resumes and the stack never grows from game to game.
#include "Game.h"
#include "platform/ProgramExit.h"

namespace korvane {

void runGame(Pc& pc) {
    GameState state;
    showTitle(pc);
    chooseVideoKind(pc, state);
    chooseColours(pc, state);
    for (;;) {
        try {
            startNewGame(pc, state);
        } catch (const GameOver&) {
            showFinalScore(pc, state);
        }
    }
}

int runToExit(Pc& pc) {
    try {
        runGame(pc);
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
}

}  // namespace korvane
