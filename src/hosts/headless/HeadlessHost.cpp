#include "HeadlessHost.h"

#include <cctype>
#include <cmath>
#include <cstdio>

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

bool parseClockOption(const std::string& text, double& seconds) {
    int h = 0, m = 0, s = 0, hundredths = 0, used = 0;
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &used) != 3 || used != 8) return false;
    if (text.size() > 8) {
        if (text.size() != 11 || text[8] != '.' || !std::isdigit(static_cast<unsigned char>(text[9])) ||
            !std::isdigit(static_cast<unsigned char>(text[10])))
            return false;
        hundredths = (text[9] - '0') * 10 + (text[10] - '0');
    }
    for (int i : {0, 1, 3, 4, 6, 7}) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    seconds = h * 3600.0 + m * 60.0 + s + hundredths / 100.0;
    return true;
}

}  // namespace korvane
