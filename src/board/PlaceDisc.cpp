// Placing a disc: the eight capture scans read probe pixels cell by cell and turn captured
// discs with fills bounded by the board colour. The position is nowhere but on the screen.
#include "PlaceDisc.h"

#include <array>

#include "BoardGeometry.h"
#include "Discs.h"
#include "PanelTexts.h"

namespace korvane {
namespace {

struct Scan {
    int stepX, stepY;  // pixels per cell
    int probeY;        // offset of the probe from the cell origin
};

// In the order they run. The two row scans probe lower in the cell than the others.
using board::CellHeight, board::CellWidth;
constexpr std::array<Scan, 8> scans{{
    {+CellWidth, 0, board::RowProbeY},               // right
    {-CellWidth, 0, board::RowProbeY},               // left
    {0, -CellHeight, board::CentreProbeY},           // up
    {0, +CellHeight, board::CentreProbeY},           // down
    {+CellWidth, +CellHeight, board::CentreProbeY},  // down-right
    {-CellWidth, -CellHeight, board::CentreProbeY},  // up-left
    {-CellWidth, +CellHeight, board::CentreProbeY},  // down-left
    {+CellWidth, -CellHeight, board::CentreProbeY},  // up-right
}};

bool computerIsPlacing(const GameState& state) {
    return state.playerCount == 1 && state.turn.moverColour == board::ComputerColour;
}

// Walks from the target; on a capture recolours the discs between target and closing disc.
void runScan(Pc& pc, GameState& state, const Scan& scan, int targetLeft, int targetTop) {
    const int mover = state.turn.moverColour;
    int left = targetLeft + scan.stepX, top = targetTop + scan.stepY;
    int between = 0;
    for (;; left += scan.stepX, top += scan.stepY) {
        if (!board::onBoard(left, top)) return;
        const int colour = pc.screen.readPixel(left + board::ProbeX, top + scan.probeY);
        if (colour == board::Empty) return;
        if (colour == mover) break;
        ++between;
    }
    if (between == 0) return;
    state.captureMade = True;
    // Fills go by increasing y, and along a row by increasing x: from the target outward or
    // from the closing disc inward, as the direction has it.
    const bool outward = scan.stepY > 0 || (scan.stepY == 0 && scan.stepX > 0);
    for (int i = 1; i <= between; ++i) {
        const int k = outward ? i : between + 1 - i;
        pc.screen.floodFill(targetLeft + k * scan.stepX + board::ProbeX, targetTop + k * scan.stepY + scan.probeY,
                            mover, board::Empty);
    }
}

}  // namespace

void placeDisc(Pc& pc, GameState& state) {
    state.captureMade = False;
    const int left = state.cursorBox.left, top = state.cursorBox.top;
    if (pc.screen.readPixel(left + board::ProbeX, top + board::RowProbeY) != board::Empty) {
        if (computerIsPlacing(state)) return;
        pc.screen.setTextColour(10);
        printLineAt(pc.screen, board::OccupiedText);
        pc.keyboard.sleepSeconds(1);
        eraseLineAt(pc.screen, board::OccupiedText);
        return;
    }
    for (const Scan& scan : scans)
        runScan(pc, state, scan, left, top);
    if (state.captureMade == False) {
        if (computerIsPlacing(state)) return;
        pc.screen.setTextColour(14);
        printLineAt(pc.screen, board::IllegalText);
        printLineAt(pc.screen, board::MoveText);
        pc.keyboard.sleepSeconds(1);
        eraseLineAt(pc.screen, board::IllegalText);
        eraseLineAt(pc.screen, board::MoveText);
        return;
    }
    ++state.discCount;
    drawDisc(pc, left + board::DiscOffsetX, top + board::DiscOffsetY, state.turn.moverColour);
    passTurn(pc, state);
    if (state.discCount == 100) {
        // The computer's turn that placed it never gets back to erase its word.
        eraseLineAt(pc.screen, board::ComputingText);
        throw GameOver{};
    }
}

}  // namespace korvane
