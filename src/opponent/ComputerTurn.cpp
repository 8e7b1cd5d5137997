// The computer's turn: random cells tried through placeDisc until one captures, or a pass.
#include "ComputerTurn.h"

#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "board/PanelTexts.h"
#include "board/PlaceDisc.h"

namespace korvane {

void computerTurn(Pc& pc, GameState& state) {
    pc.screen.setTextColour(14);
    printLineAt(pc.screen, board::ComputingText);
    const std::int16_t savedLeft = state.cursorBox.left;
    const std::int16_t savedTop = state.cursorBox.top;
    std::int16_t trialCount = 0;
    for (;;) {
        // One key per trial: only Esc means anything here, every other key is used up.
        if (pc.keyboard.pollKey().isCharacter(key::Esc)) throw GameOver{};
        // Reseeding keeps the generator's low byte, so trials within one clock reading
        // still differ (with a period of 128).
        pc.random.seedFromClock(pc.clock.secondsSinceMidnight());
        const auto trialRow = static_cast<std::int16_t>(static_cast<int>(10 * pc.random.nextFraction()) + 1);
        const auto trialColumn = static_cast<std::int16_t>(static_cast<int>(10 * pc.random.nextFraction()) + 1);
        // The box's left and top point at the trial cell (row and column counted from 1); it
        // is never drawn there.
        state.cursorBox.top = static_cast<std::int16_t>(board::cellTop(trialRow - 1));
        state.cursorBox.left = static_cast<std::int16_t>(board::cellLeft(trialColumn - 1));
        placeDisc(pc, state);
        ++trialCount;
        if (state.captureMade != False) break;
        if (trialCount == ComputerTrials) {
            pc.screen.setTextColour(11);
            printLineAt(pc.screen, ComputerPassText);
            pc.keyboard.sleepSeconds(1);
            passTurn(pc, state);
            break;
        }
    }
    eraseLineAt(pc.screen, board::ComputingText);
    state.cursorBox.left = savedLeft;
    state.cursorBox.top = savedTop;
}

}  // namespace korvane
