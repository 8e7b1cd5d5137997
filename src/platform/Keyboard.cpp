// Key reads, the pause and the short wait.
#include "Keyboard.h"

#include "Screen.h"

namespace korvane {

KeyValue Keyboard::pollKey(const PressMeaning* meaning) {
    if (!keyWaiting()) {
        const bool idle = lastPollEmpty_ && screen_.activity() == emptyActivity_ && keyReads_ == emptyReads_;
        if (idle) {
            waitIdle(meaning);
        } else {
            host_.pump(queue_, screen_);
        }
    }
    const KeyValue key = takeKey();
    if (key.empty()) {
        lastPollEmpty_ = true;
        emptyActivity_ = screen_.activity();
        emptyReads_ = keyReads_;
    } else {
        ++keyReads_;
        lastPollEmpty_ = false;
    }
    return key;
}

void Keyboard::waitIdle(const PressMeaning* meaning) {
    // Only a press made while the program waits counts: one made while it was busy was made
    // on a screen that may since have changed.
    queue_.dropPress();
    host_.wait(queue_, screen_, std::nullopt);
    const std::optional<PointerPress> press = queue_.takePress();
    if (press && meaning && queue_.empty()) {
        pressKeys_.clear();
        meaning->keysFor(*press, screen_, pressKeys_);
    }
}

KeyValue Keyboard::takeKey() { return pressKeys_.empty() ? queue_.pop() : pressKeys_.take(); }

KeyValue Keyboard::nextKey(const PressMeaning* meaning) {
    while (!keyWaiting())
        waitIdle(meaning);
    ++keyReads_;
    lastPollEmpty_ = false;
    return takeKey();
}

char Keyboard::waitKey(const PressMeaning* meaning) { return nextKey(meaning).first(); }

void Keyboard::systemPause(const PressMeaning* meaning) {
    // The command interpreter's own answer to PAUSE; nothing is run on the host machine.
    if (screen_.cursorColumn() != 1) screen_.printText({}, true);
    screen_.printText("Press any key to continue . . .", false);
    screen_.setTypingCursor(true);
    nextKey(meaning);
    screen_.setTypingCursor(false);
    screen_.printText({}, true);
}

void Keyboard::sleepSeconds(int n) {
    if (n <= 0) return;
    const Ticks deadline = clock_.ticks() + 18 * static_cast<Ticks>(n);
    const std::uint64_t typedBefore = queue_.typedCount();
    while (queue_.typedCount() == typedBefore && clock_.ticks() < deadline) {
        host_.wait(queue_, screen_, deadline);
    }
}

}  // namespace korvane
