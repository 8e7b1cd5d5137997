/*
 * Runs the program against a chain of hosts and collects what a test compares. Calls from the
 * program reach IdleScreens first, which copies the screen at waits without a deadline and passes
 * them on to a recording or a replaying host. The text that recordSession() returns is what
 * replaySession() takes, whether as recorded or edited and given a new end line. For one-player
 * games a typist hooked into the scripted host reads the board off the screen and supplies one key
 * at each idle point.
 */
#include "RecordingFixtures.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game/Game.h"
#include "platform/Pc.h"
#include "recording/RecordingHost.h"
#include "recording/ReplayHost.h"
#include "support/Reversi.h"

namespace korvane::testing {

std::string screenText(const Screen& screen) {
    const IndexedFrame frame = screen.frame();
    std::string text(reinterpret_cast<const char*>(frame.indices),
                     static_cast<std::size_t>(frame.width * frame.height));
    text.append(reinterpret_cast<const char*>(frame.palette), static_cast<std::size_t>(frame.paletteSize) * 3);
    const CursorOverlay cursor = screen.cursor();
    text += cursor.visible ? "cursor " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) : "no cursor";
    return text;
}

void IdleScreens::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    // Copied before the wait is passed on, because a replay that has run out ends inside that wait
    // and the screen would be lost.
    if (!deadline) screens.push_back(screenText(screen));
    inner_.wait(keys, screen, deadline);
}

Session recordSession(Host& inner) {
    Session session;
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream sets buffer and size when the stream is flushed or closed, so the block below
    // destroys the recorder and its Writer before they are read. The buffer is the caller's to
    // free.
    std::FILE* memory = ::open_memstream(&buffer, &size);
    {
        recording::RecordingHost recorder(inner, std::make_unique<recording::Writer>(memory, "test"), "memory");
        IdleScreens seen(recorder);
        Pc pc(seen);
        session.status = runToExit(pc);
        recorder.finish();
        session.screens = std::move(seen.screens);
        session.finalScreen = screenText(pc.screen);
    }
    session.recording.assign(buffer, size);
    std::free(buffer);
    return session;
}

Replayed replaySession(const std::string& recordingText) {
    const recording::Recording recording = recording::parseRecording(recordingText);
    recording::ReplayHost replay(recording);
    IdleScreens seen(replay);
    Pc pc(seen);
    Replayed result;
    result.status = runToExit(pc);
    result.message = replay.replay().message();
    result.leftOver = replay.replay().leftOver();
    result.screens = std::move(seen.screens);
    result.finalScreen = screenText(pc.screen);
    return result;
}

std::string resealed(const std::string& text, int moreCalls) {
    // The checksum covers the text up to the start of the last end line, not that line. The count
    // is read from 4 characters in, after "end ": with moreCalls 1, "end 24 ..." becomes "end 25"
    // and a new sum.
    const std::size_t endAt = text.rfind("\nend ") + 1;
    const std::string body = text.substr(0, endAt);
    const std::size_t countEnd = text.find(' ', endAt + 4);
    const long calls = std::stol(text.substr(endAt + 4, countEnd - endAt - 4)) + moreCalls;
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", recording::checksumOf(recording::ChecksumStart, body));
    return body + "end " + std::to_string(calls) + " " + sum + "\n";
}

std::string sealed(const std::string& lines) {
    try {
        recording::parseRecording(lines + "end 0 00000000\n");
    } catch (const recording::RecordingError& e) {
        const std::string what = e.what();
        // The false end line makes the reader tell the true count, which it checks before the
        // checksum. "recording holds " is 16 characters, so for "recording holds 3 calls" stoi
        // reads 3 and resealed() adds it to the 0. A complaint about the checksum means 0 was
        // right; other errors lie in the lines and go on to the caller.
        const std::size_t holds = what.find("recording holds ");
        if (holds == std::string::npos && what.find("checksum") == std::string::npos) throw;
        return resealed(lines + "end 0 00000000\n",
                        holds == std::string::npos ? 0 : std::stoi(what.substr(holds + 16)));
    }
    throw std::logic_error("an end line with no checksum was taken");
}

namespace {

class OnePlayerTypist {
  public:
    OnePlayerTypist(ScriptedHost& host, int pace) : host_(host), pace_(pace) {}
    void onIdle(KeyQueue& keys, const Screen& screen) {
        // A person takes a second or two for a key, and longer for a move.
        ++keysTyped_;
        // Tested before plan() refills the list, so the first key of a plan takes 40 to 89 ticks
        // and the others 4 to 12. At pace 0 the first key takes 40 + 7 = 47 and the second 4 + 6 =
        // 10. plan() must leave at least one key, since front() is read next.
        host_.ticks += pending_.empty() ? 40 + (keysTyped_ * (7 + pace_)) % 50 : 4 + (keysTyped_ * (3 + pace_)) % 9;
        if (pending_.empty()) plan(screen);
        keys.push(pending_.front());
        pending_.erase(pending_.begin());
    }

  private:
    void plan(const Screen& screen) {
        if (!setUp_) {
            setUp_ = true;
            pending_ = Keys{" ", "2", "9", keys::Enter, "12", keys::Enter, "1"}.keys;
            return;
        }
        const Reversi::Cells cells = boardOnScreen(screen);
        Reversi board = Reversi::emptyBoard(9, 12);
        bool full = true;
        for (int cell = 0; cell < Reversi::Size * Reversi::Size; ++cell) {
            board.set(cell % Reversi::Size, cell / Reversi::Size, cells[cell]);
            full = full && cells[cell] != Reversi::Empty;
        }
        if (full) {
            pending_ = {KeyValue::character('N')};
            return;
        }
        std::array<int, Reversi::Size * Reversi::Size> moves{};
        const int count = board.legalMoves(moves);
        if (count == 0) {
            pending_ = {KeyValue::character('P')};
            return;
        }
        int best = moves[0];
        auto cost = [&](int cell) {
            const int c = cell % Reversi::Size, r = cell / Reversi::Size;
            // A capture costs 100 and distance across ten by ten cells at most 18, so distance
            // decides only between equal captures. From cell 44, one capture at column 7, row 5
            // costs 100 + 3 + 1 = 104.
            return board.captures(c, r) * 100 + std::abs(c - cursor_ % 10) + std::abs(r - cursor_ / 10);
        };
        for (int i = 1; i < count; ++i)
            if (cost(moves[i]) < cost(best)) best = moves[i];
        keysForPlacing(cursor_, best, pending_);
        cursor_ = best;
    }

    ScriptedHost& host_;
    int pace_;
    int keysTyped_ = 0;
    bool setUp_ = false;
    int cursor_ = 44;
    std::vector<KeyValue> pending_;
};

}  // namespace

void playOnePlayerGame(ScriptedHost& host, int pace) {
    // Shared with the callback, which keeps the typist and its state alive after this function
    // returns.
    auto typist = std::make_shared<OnePlayerTypist>(host, pace);
    host.record = false;
    host.onIdle = [typist](KeyQueue& keys, const Screen& screen) { typist->onIdle(keys, screen); };
}

}  // namespace korvane::testing
