// The run: the start-up screens once, then games one after another. A game ends by throwing
// GameOver, so that no abandoned loop resumes and the stack never grows from game to game.
#include "Game.h"
#include "platform/ProgramExit.h"

namespace korvane {
namespace {

[[noreturn]] void playGames(Pc& pc, GameState& state) {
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

}  // namespace

void runGame(Pc& pc) {
    GameState state;
    playGames(pc, state);
}

int runToExit(Pc& pc, GameState& state) {
    try {
        playGames(pc, state);
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
}

int runToExit(Pc& pc) {
    GameState state;
    return runToExit(pc, state);
}

}  // namespace korvane
