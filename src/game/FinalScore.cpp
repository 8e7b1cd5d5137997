// The end of a game: the count read from one pixel of every cell, the winner, the replay.
#include <cctype>

#include "Clicks.h"
#include "Game.h"
#include "ScreenTexts.h"
#include "board/BoardGeometry.h"
#include "board/TextAt.h"

namespace korvane {

void showFinalScore(Pc& pc, GameState& state) {
    Screen& screen = pc.screen;
    std::int16_t blueCount = 0;
    std::int16_t redCount = 0;
    printLineAt(screen, 20, 31, "         ");
    printLineAt(screen, 22, 31, "         ");
    screen.setTextColour(10);
    printLineAt(screen, 8, 33, "FINAL");
    printLineAt(screen, 10, 33, "SCORE");
    screen.setTextColour(state.turn.moverColour);
    printLineAt(screen, 13, 31, "P1:");
    screen.setTextColour(state.turn.waitingColour);
    printLineAt(screen, 15, 31, "P2: ");
    screen.setTextColour(15);
    // Each count is printed every time it grows, so the numbers run up while the board is read.
    for (int row = 0; row < board::Rows; ++row) {
        for (int column = 0; column < board::Columns; ++column) {
            const int colour =
                screen.readPixel(board::cellLeft(column) + board::ProbeX, board::cellTop(row) + board::CountProbeY);
            if (colour == board::Blue) {
                ++blueCount;
                screen.setTextPosition(13, 36);
                screen.printNumber(blueCount);
            } else if (colour == board::Red) {
                ++redCount;
                screen.setTextPosition(15, 36);
                screen.printNumber(redCount);
            }
        }
    }
    screen.setTextColour(14);
    printLineAt(screen, 19, 31,
                redCount < blueCount   ? "BLUE WINS!"
                : blueCount < redCount ? "RED WINS!"
                                       : "IT'S A TIE");
    screen.setTextPosition(replayPrompt.row, replayPrompt.column);
    screen.printText(replayPrompt.text, false);
    const ReplayClicks clicks;
    for (;;) {
        const char answer = static_cast<char>(std::toupper(static_cast<unsigned char>(pc.keyboard.waitKey(&clicks))));
        if (answer == 'Y') {
            screen.clear();
            return;
        }
        if (answer == 'N') shutdown(pc);
    }
}

}  // namespace korvane
