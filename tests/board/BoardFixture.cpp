// The board fixture: a fresh board drawn on the real screen, and the host that watches pauses.
#include "BoardFixture.h"

#include "board/PlaceDisc.h"
#include "support/HeadlessRun.h"

namespace korvane::testing {

void PauseHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    if (!deadline) throw ProgramExit{3};
    Pause pause;
    for (int i = 0; i < 3; ++i) {
        pause.rows[i] = rowText(screen, 9 + i).substr(30);
        pause.colours[i] = -1;
        for (int column = 31; column <= 40; ++column) {
            if (screen.characterAt(9 + i, column) != ' ') {
                pause.colours[i] = screen.colourAt(9 + i, column);
                break;
            }
        }
    }
    if (keyInPause) {
        keys.push(*keyInPause);
        now_ += 3;
        pause.length = 3;
        pauses.push_back(pause);
        return;
    }
    pause.length = *deadline - now_;
    pauses.push_back(pause);
    now_ = *deadline;
}

int pixel(const Screen& screen, int x, int y) {
    const IndexedFrame frame = screen.frame();
    return frame.indices[y * frame.width + x];
}

void BoardTest::freshBoard(char videoKind, int mover, int waiting, int players) {
    screen.setMode(videoKind == '2' ? ScreenMode::Vga256 : ScreenMode::Ega16);
    state.videoKind = videoKind;
    state.turn.moverColour = static_cast<std::int16_t>(mover);
    state.turn.waitingColour = static_cast<std::int16_t>(waiting);
    state.playerCount = static_cast<std::int16_t>(players);
    state.discCount = 0;
    drawBoard(*pc, state);
    drawDisc(*pc, board::IndicatorX, board::IndicatorY, mover);
}

void BoardTest::disc(int column, int row, int colour) {
    drawDisc(*pc, board::cellLeft(column) + board::DiscOffsetX, board::cellTop(row) + board::DiscOffsetY, colour);
    ++state.discCount;
}

void BoardTest::drawPosition(const Reversi& position) {
    for (int row = 0; row < Reversi::Size; ++row) {
        for (int column = 0; column < Reversi::Size; ++column) {
            if (position.at(column, row) != Reversi::Empty) disc(column, row, position.at(column, row));
        }
    }
}

void BoardTest::cursorOn(int column, int row) {
    const int left = board::cellLeft(column), top = board::cellTop(row);
    state.cursorBox = CursorBox{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                static_cast<std::int16_t>(left + 20), static_cast<std::int16_t>(top + 16)};
    screen.drawBox(left, top, left + 20, top + 16, board::Background);
}

bool BoardTest::place(int column, int row) {
    cursorOn(column, row);
    try {
        placeDisc(*pc, state);
    } catch (const GameOver&) {
        return true;
    }
    return false;
}

}  // namespace korvane::testing
