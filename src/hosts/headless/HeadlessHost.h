// The headless host: no display, keys from a script, a virtual clock that moves only while
// the program waits. The same script gives the same screens on every run.
#pragma once

#include <string>

#include "KeyScript.h"
#include "platform/Host.h"
#include "platform/VirtualClock.h"

namespace korvane {

class HeadlessHost final : public Host {
  public:
    // startSeconds: the time of day the virtual clock starts at.
    HeadlessHost(KeyScript script, double startSeconds);

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

  private:
    KeyScript script_;
    KeyScript::Cursor at_;
    VirtualClock<double> clock_;  // a script's waits leave fractions of a tick behind
    double ticksAtLastIdle_;
};

// Exit status of a run whose key script ran out while the program waited for a key.
inline constexpr int ScriptEndedStatus = 3;

// Exit status of a run stopped because the program went on for an hour of virtual time
// without waiting for a key (a computer that can only pass, for instance, and a script that
// did not type Esc ahead for it): a replay must end, whatever the script.
inline constexpr int RunawayStatus = 4;
inline constexpr double RunawaySeconds = 3600;

}  // namespace korvane
