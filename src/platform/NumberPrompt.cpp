// The number prompt: a line editor on the screen, and the PC's answers to a bad line.
#include "Keyboard.h"
#include "NumberGrammar.h"
#include "ProgramExit.h"
#include "Screen.h"

namespace korvane {

std::int16_t Keyboard::promptNumber(std::string_view prompt, const PressMeaning* meaning) {
    for (;;) {
        screen_.printText(prompt, false);
        screen_.printText("? ", false);
        readLine(meaning);
        screen_.printText({}, true);
        // line_ is not cleared between lines, so only its first lineLength_ characters belong to
        // this answer.
        const NumberLine answer =
            parseNumberLine(std::string_view(line_.data(), static_cast<std::size_t>(lineLength_)));
        if (answer.kind == NumberLine::Kind::Number) return answer.value;
        if (answer.kind == NumberLine::Kind::Overflow) {
            screen_.printText({}, true);
            screen_.printText("Overflow", false);
        }
        screen_.printText({}, true);
        screen_.printText("Redo from start", true);
    }
}

void Keyboard::readLine(const PressMeaning* meaning) {
    lineLength_ = 0;
    screen_.setTypingCursor(true);
    for (;;) {
        const KeyValue key = nextKey(meaning);
        if (key.isCharacter(key::CtrlC) || key.isExtended(scan::Break)) {
            // The throw skips the end of this function, so the typing cursor is turned off here
            // first.
            screen_.setTypingCursor(false);
            screen_.printText({}, true);
            screen_.printText("*Break*", false);
            throw ProgramExit{130};
        }
        if (key.isExtended()) continue;
        const char c = key.first();
        if (c == key::Enter) break;
        if (c == key::Backspace) {
            if (lineLength_ == 0) continue;
            const Echo& echo = echoes_[--lineLength_];
            // Each scroll since the echo moved the character up one row: echoed on row 25 at count
            // 3, with the count now 5, it stands on row 23. A result below 1 means it has left the
            // screen, and only the stored line gets shorter.
            const std::uint64_t scrolledSince = screen_.scrollCount() - echo.scrolls;
            const long row = static_cast<long>(echo.row) - static_cast<long>(scrolledSince);
            if (row >= 1) {
                screen_.setTextPosition(static_cast<int>(row), echo.column);
                screen_.printText(" ", false);
                screen_.setTextPosition(static_cast<int>(row), echo.column);
            }
            continue;
        }
        // Where char is signed, characters from 128 up are negative; without the cast they would
        // be refused as control keys.
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) continue;     // other control keys do nothing here
        if (lineLength_ == LineCapacity) continue;  // the line is full: refused
        screen_.printText(std::string_view(&c, 1), false);
        // Taken after the print, so that a scroll caused by the echo itself is already in both the
        // row and the count.
        echoes_[lineLength_] = Echo{static_cast<std::uint8_t>(screen_.cursorRow()),
                                    static_cast<std::uint8_t>(screen_.cursorColumn() - 1), screen_.scrollCount()};
        line_[lineLength_++] = c;
    }
    screen_.setTypingCursor(false);
}

}  // namespace korvane
