// The game's flow: start-up screens, a new game, the play loop, the end of a game, shutdown.
#pragma once

#include "board/GameState.h"
#include "platform/Pc.h"

namespace korvane {

// The program: returns only by throwing ProgramExit (from shutdown, *Break* or the host).
[[noreturn]] void runGame(Pc& pc);
// runGame, caught: the exit status the run ended with. The caller may own the run's one
// GameState, to watch it (the soak does).
int runToExit(Pc& pc);
int runToExit(Pc& pc, GameState& state);

// Start-up screens.
void showTitle(Pc& pc);
void chooseVideoKind(Pc& pc, GameState& state);
void chooseColours(Pc& pc, GameState& state);
// The choices of the video type and of the players: waits for the key "1" or "2" and
// returns it; every other key is dropped without echo.
char waitForOneOrTwo(Pc& pc, const PressMeaning* meaning = nullptr);

// One game: never returns normally; throws GameOver when the game ends with a count.
[[noreturn]] void startNewGame(Pc& pc, GameState& state);
[[noreturn]] void playLoop(Pc& pc, GameState& state);

enum class Direction { Left, Right, Up, Down };
void moveCursor(Pc& pc, GameState& state, Direction direction);

// The count and the replay question: returns after "Y" with the screen cleared.
void showFinalScore(Pc& pc, GameState& state);

// Text mode, cleared; then the run ends with exit status 0.
[[noreturn]] void shutdown(Pc& pc);

}  // namespace korvane
