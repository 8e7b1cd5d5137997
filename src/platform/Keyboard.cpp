// Key reads, the pause and the short wait.
#include "Keyboard.h"

#include "Screen.h"

namespace korvane {

KeyValue Keyboard::pollKey() {
    if (queue_.empty()) {
        const bool idle = lastPollEmpty_ && screen_.activity() == emptyActivity_ && keyReads_ == emptyReads_;
        if (idle) {
            host_.wait(queue_, screen_, std::nullopt);
        } else {
            host_.pump(queue_, screen_);
        }
    }
    const KeyValue key = queue_.pop();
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

KeyValue Keyboard::nextKey() {
    while (queue_.empty())
        host_.wait(queue_, screen_, std::nullopt);
    ++keyReads_;
    lastPollEmpty_ = false;
    return queue_.pop();
}

char Keyboard::waitKey() { return nextKey().first(); }

void Keyboard::systemPause() {
    // The command interpreter's own answer to PAUSE; nothing is run on the host machine.
    if (screen_.cursorColumn() != 1) screen_.printText({}, true);
    screen_.printText("Press any key to continue . . .", false);
    screen_.setTypingCursor(true);
    nextKey();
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
