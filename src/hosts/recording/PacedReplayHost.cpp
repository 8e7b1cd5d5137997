#include "PacedReplayHost.h"

namespace korvane::recording {

namespace {
// How long a paused replay sleeps between looks at the keys, in ticks.
constexpr Ticks PausedLook = 18;
}  // namespace

void PacedReplayHost::handOver() {
    state_ = State::Handed;
    handOffset_ = inner_.now() - replay_.clock();
    while (!player_.empty())
        player_.pop();
    player_.takePress();
}

void PacedReplayHost::controls() {
    player_.takePress();
    while (!player_.empty()) {
        const KeyValue key = player_.pop();
        if (state_ == State::Handed) continue;
        if (key.isCharacter(' ')) {
            if (state_ == State::Paused) {
                offset_ += inner_.now() - pausedAt_;
                state_ = State::Playing;
            } else {
                pausedAt_ = inner_.now();
                state_ = State::Paused;
            }
        } else if (key.isExtended(scan::Right)) {
            if (state_ == State::Paused) offset_ += inner_.now() - pausedAt_;
            state_ = State::Skipping;
        } else if (key.isCharacter(key::Esc)) {
            handOver();
        }
    }
}

bool PacedReplayHost::paceTo(Ticks recorded, const Screen& screen) {
    if (!started_) {
        offset_ = inner_.now() - recorded;
        started_ = true;
    }
    for (;;) {
        controls();
        if (state_ == State::Handed) return false;
        if (state_ == State::Skipping) return true;
        // Never the inner host's idle wait: that one blocks until the user types.
        if (state_ == State::Paused) {
            inner_.wait(player_, screen, inner_.now() + PausedLook);
            continue;
        }
        const Ticks due = recorded + offset_;
        if (inner_.now() >= due) return true;
        inner_.wait(player_, screen, due);
    }
}

bool PacedReplayHost::nextIsDue(const Screen& screen) {
    if (state_ == State::Handed) return false;
    Recording::Next call;
    // A session that its host ended (a window closed) is a game saved there: the player
    // plays on from where it stood.
    if (!replay_.peek(call) || call.handover.end != Handover::End::None) {
        handOver();
        return false;
    }
    // A skip ends where the program waits for the user: that wait is shown at its pace.
    if (state_ == State::Skipping && call.call.kind == CallKind::Wait) {
        state_ = State::Playing;
        offset_ = inner_.now() - call.clock;
        started_ = true;
    }
    return paceTo(call.handover.clockAfter.value_or(call.clock), screen);
}

Ticks PacedReplayHost::now() {
    // The screen is the one the last pump or wait showed; before any, the pace starts later.
    if (screen_ && nextIsDue(*screen_)) return replay_.take(CallKind::Now).clock;
    if (state_ != State::Handed && !screen_) {
        if (!replay_.done()) return replay_.take(CallKind::Now).clock;
        handOver();
    }
    return inner_.now() - handOffset_;
}

void PacedReplayHost::pump(KeyQueue& keys, const Screen& screen) {
    screen_ = &screen;
    if (state_ == State::Handed) {
        inner_.pump(keys, screen);
        return;
    }
    inner_.pump(player_, screen);
    if (nextIsDue(screen)) {
        replay_.handOn(replay_.take(CallKind::Pump), keys);
        return;
    }
    inner_.pump(keys, screen);
}

void PacedReplayHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    screen_ = &screen;
    if (nextIsDue(screen)) {
        replay_.handOn(replay_.take(deadline ? CallKind::WaitUntil : CallKind::Wait, deadline), keys);
        return;
    }
    // The player's game: its deadlines are on the carried-on clock.
    inner_.wait(keys, screen, deadline ? std::optional<Ticks>(*deadline + handOffset_) : std::nullopt);
}

}  // namespace korvane::recording
