// The end of a game: the count read from one pixel of every cell, the winner, the replay.
#include <cctype>

#include "Clicks.h"
#include "Game.h"
#include "ScreenTexts.h"
#include "board/BoardGeometry.h"

namespace korvane {

void showFinalScore(Pc& pc, GameState& state) {
    Screen& screen = pc.screen;
    std::int16_t blueCount = 0;
    std::int16_t redCount = 0;
    for (const PlacedText& legend : keyLegends)
        eraseLineAt(screen, legend);
    screen.setTextColour(10);
    printLineAt(screen, finalWord);
    printLineAt(screen, scoreWord);
    screen.setTextColour(state.turn.moverColour);
    printLineAt(screen, firstPlayerLabel);
    screen.setTextColour(state.turn.waitingColour);
    printLineAt(screen, secondPlayerLabel);
    screen.setTextColour(15);
    // Each count is printed every time it grows, so the numbers run up while the board is read.
    for (int row = 0; row < board::Rows; ++row) {
        for (int column = 0; column < board::Columns; ++column) {
            const int colour =
                screen.readPixel(board::cellLeft(column) + board::ProbeX, board::cellTop(row) + board::CountProbeY);
            if (colour == board::Blue) {
                ++blueCount;
                screen.setTextPosition(firstPlayerCount.row, firstPlayerCount.column);
                screen.printNumber(blueCount);
            } else if (colour == board::Red) {
                ++redCount;
                screen.setTextPosition(secondPlayerCount.row, secondPlayerCount.column);
                screen.printNumber(redCount);
            }
        }
    }
    screen.setTextColour(14);
    printLineAt(screen, redCount < blueCount ? blueWins : blueCount < redCount ? redWins : tie);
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
