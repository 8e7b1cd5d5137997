#include "HeadlessHost.h"

#include "hosts/common/PngFile.h"
#include "platform/Clock.h"
#include "platform/KeyQueue.h"
#include "platform/ProgramExit.h"

namespace korvane {

HeadlessHost::HeadlessHost(KeyScript script, double startSeconds)
    : script_(std::move(script)), clock_{virtualStartTicks(startSeconds)}, ticksAtLastIdle_(clock_.ticks) {}

Ticks HeadlessHost::now() { return clock_.now(); }

void HeadlessHost::pump(KeyQueue&, const Screen&) {}

void HeadlessHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    if (deadline) {
        // Not an idle point: the script types nothing now, and the time simply passes.
        clock_.runTo(*deadline);
        if (clock_.ticks - ticksAtLastIdle_ > RunawaySeconds * TicksPerSecond) {
            throw ProgramExit{RunawayStatus};  // main() says so once the screenshot is written
        }
        return;
    }
    ticksAtLastIdle_ = clock_.ticks;
    ScriptStep step;
    while (script_.next(at_, step)) {
        switch (step.kind) {
            case ScriptStep::Kind::Shot:
                writeScreenshot(std::string(step.file), screen);
                break;
            case ScriptStep::Kind::Wait:
                clock_.ticks += step.seconds * TicksPerSecond;
                break;
            case ScriptStep::Kind::Keys:
                // A group of keys is typed at once, in one keystroke's tick.
                clock_.keystroke();
                step.keys.each([&](KeyValue key) { keys.push(key); });
                return;
            case ScriptStep::Kind::Click:
                clock_.keystroke();
                keys.press(step.click);
                return;
        }
    }
    // main() says so once the screenshot is written.
    throw ProgramExit{ScriptEndedStatus};
}

}  // namespace korvane
