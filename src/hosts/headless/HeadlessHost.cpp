#include "HeadlessHost.h"

#include <cmath>

#include "hosts/common/PngFile.h"
#include "platform/Clock.h"
#include "platform/KeyQueue.h"
#include "platform/ProgramExit.h"

namespace korvane {

HeadlessHost::HeadlessHost(KeyScript script, double startSeconds)
    : script_(std::move(script)), ticks_(std::floor(startSeconds * TicksPerSecond)), ticksAtLastIdle_(ticks_) {}

Ticks HeadlessHost::now() { return static_cast<Ticks>(std::floor(ticks_)); }

void HeadlessHost::pump(KeyQueue&, const Screen&) {}

void HeadlessHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    if (deadline) {
        // Not an idle point: the script types nothing now, and the time simply passes.
        if (static_cast<double>(*deadline) > ticks_) ticks_ = static_cast<double>(*deadline);
        if (ticks_ - ticksAtLastIdle_ > RunawaySeconds * TicksPerSecond) {
            throw ProgramExit{RunawayStatus};  // main() says so once the screenshot is written
        }
        return;
    }
    ticksAtLastIdle_ = ticks_;
    ScriptStep step;
    while (script_.next(at_, step)) {
        switch (step.kind) {
            case ScriptStep::Kind::Shot:
                writeScreenshot(std::string(step.file), screen);
                break;
            case ScriptStep::Kind::Wait:
                ticks_ += step.seconds * TicksPerSecond;
                break;
            case ScriptStep::Kind::Keys:
                // A person's keystroke takes a tick; a group is typed at once.
                ticks_ += 1;
                step.keys.each([&](KeyValue key) { keys.push(key); });
                return;
            case ScriptStep::Kind::Click:
                ticks_ += 1;
                keys.press(step.click);
                return;
        }
    }
    // main() says so once the screenshot is written.
    throw ProgramExit{ScriptEndedStatus};
}

}  // namespace korvane
