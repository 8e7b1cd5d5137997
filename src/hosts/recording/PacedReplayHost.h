// A replay shown by a window or a terminal at the recorded pace: the recording's clock
// readings say when each call is answered. Space pauses and resumes, Right skips to the
// next point where the program waits for the user, and Esc hands the game to the player
// where it stands; the player's keys never reach the game during the replay. When the
// recording is used up the player plays on, the clock carrying on from its last reading.
#pragma once

#include "RecordingHost.h"
#include "ReplayHost.h"
#include "platform/KeyQueue.h"

namespace korvane::recording {

class PacedReplayHost final : public Host, public KeysClock {
  public:
    PacedReplayHost(Host& inner, const Recording& recording) : inner_(inner), replay_(recording) {}

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

    // When the last call's keys came: as recorded, or on the player's clock once the game is theirs.
    Ticks keysCame() override { return state_ == State::Handed ? inner_.now() - handOffset_ : replay_.clock(); }

    const Replayer& replay() const { return replay_; }
    bool handedOver() const { return state_ == State::Handed; }
    bool paused() const { return state_ == State::Paused; }

  private:
    enum class State { Playing, Paused, Skipping, Handed };
    // Reads the player's keys: the replay's controls, and nothing for the game.
    void controls();
    // Lets the inner host show the screen until the recorded reading is due; false once the
    // game is the player's.
    bool paceTo(Ticks recorded, const Screen& screen);
    // The next call's reading as the pace goes by: when its keys came, else when it was made.
    bool nextIsDue(const Screen& screen);
    void handOver();

    Host& inner_;
    Replayer replay_;
    KeyQueue player_;
    State state_ = State::Playing;
    const Screen* screen_ = nullptr;
    bool started_ = false;
    Ticks offset_ = 0;  // the inner clock less the recording's, while the pace goes on
    Ticks pausedAt_ = 0;
    Ticks handOffset_ = 0;  // the same, fixed when the game became the player's
};

}  // namespace korvane::recording
