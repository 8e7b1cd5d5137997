// A new game: the board, the four starting discs, the side panel, the players question.
#include "Clicks.h"
#include "Game.h"
#include "ScreenTexts.h"
#include "board/BoardGeometry.h"
#include "board/Discs.h"

namespace korvane {
namespace {

void at(Pc& pc, int row, int column, std::string_view text) {
    pc.screen.setTextPosition(row, column);
    pc.screen.printText(text, true);
}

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

void drawBoard(Pc& pc, const GameState& state) {
    Screen& screen = pc.screen;
    const bool vga = state.videoKind == '2';
    if (vga) {
        // Sixteen nested outlines down the VGA grey ramp, darkest outside.
        for (int k = 0; k < 16; ++k)
            screen.drawBox(k, k, 230 - k, 190 - k, 16 + k);
    } else {
        screen.drawBox(15, 15, 215, 175, 15);
        screen.drawBox(14, 14, 216, 176, 7);
        screen.drawBox(13, 13, 217, 177, 8);
    }
    screen.floodFill(150, 100, board::Empty, vga ? 31 : 15);
    for (int x = board::Left + board::CellWidth; x < board::Right; x += board::CellWidth) {
        screen.drawLine(x, board::Top, x, board::Bottom, board::GridColour);
    }
    for (int y = board::Top + board::CellHeight; y <= board::Bottom; y += board::CellHeight) {
        screen.drawLine(board::Left, y, board::Right, y, board::GridColour);
    }
}

void startNewGame(Pc& pc, GameState& state) {
    drawBoard(pc, state);
    const int mover = state.turn.moverColour, waiting = state.turn.waitingColour;
    drawDisc(pc, 105, 87, mover);
    drawDisc(pc, 125, 87, waiting);
    drawDisc(pc, 105, 103, waiting);
    drawDisc(pc, 125, 103, mover);

    pc.screen.setTextColour(15);
    at(pc, 2, 32, "KORVANE");
    pc.screen.drawBox(95, 79, 115, 95, board::Background);
    state.cursorBox = CursorBox{95, 79, 115, 95};
    drawDisc(pc, board::IndicatorX, board::IndicatorY, mover);

    pc.screen.setTextColour(15);
    for (const PlacedText& text : playersPrompt)
        at(pc, text.row, text.column, text.text);
    const PlayersClicks clicks;
    char choice = 0;
    do {
        choice = pc.keyboard.waitKey(&clicks);
    } while (choice != '1' && choice != '2');
    for (const PlacedText& text : playersPrompt)
        at(pc, text.row, text.column, std::string_view("          ").substr(0, text.text.size()));
    state.playerCount = choice == '1' ? 1 : 2;

    for (const PlacedText& legend : keyLegends)
        keyLegend(pc, legend);
    state.discCount = 4;
    playLoop(pc, state);
}

}  // namespace korvane
