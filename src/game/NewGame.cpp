// A new game: the board, the four starting discs, the side panel, the players question.
#include "Clicks.h"
#include "Game.h"
#include "ScreenTexts.h"
#include "board/BoardGeometry.h"
#include "board/Discs.h"

namespace korvane {
namespace {

// The letter between the double quotes is shown in colour 10.
void keyLegend(Pc& pc, const PlacedText& legend) {
    pc.screen.setTextPosition(legend.row, legend.column);
    pc.screen.printText(legend.text.substr(0, 1), false);
    pc.screen.setTextColour(10);
    pc.screen.printText(legend.text.substr(1, 1), false);
    pc.screen.setTextColour(15);
    pc.screen.printText(legend.text.substr(2), true);
}

}  // namespace

void startNewGame(Pc& pc, GameState& state) {
    drawBoard(pc, state);
    // The four central cells, columns and rows 4 and 5; each side holds one diagonal.
    using board::discX, board::discY;
    const int mover = state.turn.moverColour, waiting = state.turn.waitingColour;
    drawDisc(pc, discX(4), discY(4), mover);
    drawDisc(pc, discX(5), discY(4), waiting);
    drawDisc(pc, discX(4), discY(5), waiting);
    drawDisc(pc, discX(5), discY(5), mover);

    pc.screen.setTextColour(15);
    printLineAt(pc.screen, boardTitle);
    // The cursor box starts on the first disc's cell.
    const CursorBox box = cursorBoxOn(4, 4);
    pc.screen.drawBox(box.left, box.top, box.right, box.bottom, board::Background);
    state.cursorBox = box;
    drawDisc(pc, board::IndicatorX, board::IndicatorY, mover);

    pc.screen.setTextColour(15);
    for (const PlacedText& text : playersPrompt)
        printLineAt(pc.screen, text);
    const PlayersClicks clicks;
    const char choice = waitForOneOrTwo(pc, &clicks);
    for (const PlacedText& text : playersPrompt)
        eraseLineAt(pc.screen, text);
    state.playerCount = choice == '1' ? 1 : 2;

    for (const PlacedText& legend : keyLegends)
        keyLegend(pc, legend);
    state.discCount = 4;
    playLoop(pc, state);
}

}  // namespace korvane
