// A host that answers the program's calls from a recording, as fast as the program asks:
// the same clock readings, the same keys at the same calls. A program that asks for what
// the recording does not hold ends the replay.
#pragma once

#include <string>

#include "Recording.h"
#include "platform/Host.h"

namespace korvane::recording {

// Exit status of a replay that ran out of recording, or that the program left, as of a key
// script used up.
inline constexpr int ReplayEndedStatus = 3;

// Takes the recording's calls one by one against the program's.
class Replayer {
  public:
    explicit Replayer(const Recording& recording) : recording_(recording) {}

    // The next call, which must be the one the program makes; otherwise the replay ends
    // (ProgramExit{ReplayEndedStatus}, with message() saying why). A call that ended the
    // recorded run ends this one the same way.
    Recording::Next take(CallKind kind, std::optional<Ticks> deadline = std::nullopt);
    // Hands a call's keys and presses on, as the recorded host did.
    void handOn(const Recording::Next& call, KeyQueue& keys);
    bool done() const;
    // What the next call is, without taking it; false at the end.
    bool peek(Recording::Next& call) const;
    // The clock as the recording last read it.
    Ticks clock() const { return at_.clock; }
    std::uint64_t callsTaken() const { return at_.calls; }
    const std::string& message() const { return message_; }
    // After the run: a line when the recording holds calls the program never made.
    std::string leftOver() const;

  private:
    [[noreturn]] void end(std::string why);
    const Recording& recording_;
    Recording::Cursor at_;
    std::string message_;
};

class ReplayHost final : public Host {
  public:
    explicit ReplayHost(const Recording& recording) : replay_(recording) {}

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

    const Replayer& replay() const { return replay_; }

  private:
    Replayer replay_;
};

}  // namespace korvane::recording
