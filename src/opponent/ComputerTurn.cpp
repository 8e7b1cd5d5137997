// The computer's turn: random cells tried through placeDisc until one captures, or a pass.
#include "ComputerTurn.h"

#include "board/Discs.h"
#include "board/PlaceDisc.h"

namespace korvane {

void computerTurn(Pc& pc, GameState& state) {
    pc.screen.setTextPosition(9, 31);
    pc.screen.setTextColour(14);
    pc.screen.printText("COMPUTING", true);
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
        // The box's left and top point at the trial cell; it is never drawn there.
        state.cursorBox.top = static_cast<std::int16_t>(16 * trialRow - 1);
        state.cursorBox.left = static_cast<std::int16_t>(20 * trialColumn - 5);
        placeDisc(pc, state);
        ++trialCount;
        if (state.captureMade != False) break;
        if (trialCount == ComputerTrials) {
            pc.screen.setTextPosition(9, 31);
            pc.screen.setTextColour(11);
            pc.screen.printText("  PASS!  ", true);
            pc.keyboard.sleepSeconds(1);
            passTurn(pc, state);
            break;
        }
    }
    pc.screen.setTextPosition(9, 31);
    pc.screen.printText("         ", true);
    state.cursorBox.left = savedLeft;
    state.cursorBox.top = savedTop;
}

}  // namespace korvane
