/*
 * Plays a recording back by holding each call the program makes against the next one recorded.
 * take() advances the cursor, checks that kind and deadline agree and repeats a recorded exit or
 * failure; handOn() then puts that call's keys and presses into the program's queue. The host's
 * methods are thin layers over these two, so a queue is touched only after the call has matched. A
 * disagreement goes through end(), which leaves a message for the caller and unwinds with
 * ProgramExit.
 */
#include "ReplayHost.h"

#include "platform/ProgramExit.h"

namespace korvane::recording {

namespace {

std::string asked(CallKind kind, std::optional<Ticks> deadline, Ticks clock) {
    switch (kind) {
        case CallKind::Now:
            return "reads the clock";
        case CallKind::Pump:
            return "looks for keys while busy";
        case CallKind::Wait:
            return "waits for a key";
        case CallKind::WaitUntil:
            return "waits until " + std::to_string(deadline.value_or(clock) - clock) + " ticks on";
    }
    return {};
}

}  // namespace

void Replayer::end(std::string why) {
    // The exception carries only the status, so the reason must be stored before the throw.
    message_ = std::move(why);
    throw ProgramExit{ReplayEndedStatus};
}

bool Replayer::peek(Recording::Next& call) const {
    // Advancing a copy leaves at_ alone, which lets done() and leftOver() look ahead without using
    // up a call.
    Recording::Cursor at = at_;
    return recording_.next(at, call);
}

bool Replayer::done() const {
    Recording::Next call;
    return !peek(call);
}

Recording::Next Replayer::take(CallKind kind, std::optional<Ticks> deadline) {
    const Ticks clockBefore = at_.clock;
    Recording::Next call;
    if (!recording_.next(at_, call)) {
        if (recording_.cutShort)
            end("the recording ends early, at line " + std::to_string(recording_.endLine) +
                " without its end line, where the program " + asked(kind, deadline, clockBefore));
        if (kind == CallKind::Wait)
            end("the recording is used up while the program waits for a key (line " +
                std::to_string(recording_.endLine) + ")");
        end("the recording ends at line " + std::to_string(recording_.endLine) + ", but the program " +
            asked(kind, deadline, clockBefore));
    }
    // A recorded deadline counts from the call's own clock, while the program passes an absolute
    // one: at clock 100 a recorded 20 matches only a deadline of 120.
    const bool same =
        call.call.kind == kind && (kind != CallKind::WaitUntil || deadline == call.clock + call.call.deadline);
    if (!same)
        end("the replay left the recording at its call " + std::to_string(at_.calls) + " (line " +
            std::to_string(call.line) + "): the program " + asked(kind, deadline, call.clock) + ", the recording " +
            asked(call.call.kind, call.clock + call.call.deadline, call.clock) + " there");
    if (call.handover.end == Handover::End::Exit) throw ProgramExit{call.handover.exitStatus};
    if (call.handover.end == Handover::End::Fail) throw HostError{std::string(call.handover.failure)};
    return call;
}

void Replayer::handOn(const Recording::Next& call, KeyQueue& keys) {
    for (KeyValue key : call.handover.keys)
        keys.push(key);
    // The check comes after the keys are pushed, since the queue must be full with them in it
    // before another can be lost.
    if (call.handover.drops && keys.size() != KeyQueue::Capacity)
        end("the recording loses keys at its call " + std::to_string(at_.calls) + " (line " +
            std::to_string(call.line) + ") where the queue had room for them");
    for (std::uint32_t i = 0; i < call.handover.drops; ++i)
        keys.push(KeyValue::character(' '));
    for (PointerPress p : call.handover.presses)
        keys.press(p);
}

std::string Replayer::leftOver() const {
    if (done()) return {};
    return "the program ended at call " + std::to_string(at_.calls) + ", but the recording goes on at line " +
           std::to_string(recording_.lineAt(at_));
}

Ticks ReplayHost::now() { return replay_.take(CallKind::Now).clock; }

void ReplayHost::pump(KeyQueue& keys, const Screen&) { replay_.handOn(replay_.take(CallKind::Pump), keys); }

void ReplayHost::wait(KeyQueue& keys, const Screen&, std::optional<Ticks> deadline) {
    replay_.handOn(replay_.take(deadline ? CallKind::WaitUntil : CallKind::Wait, deadline), keys);
}

}  // namespace korvane::recording
