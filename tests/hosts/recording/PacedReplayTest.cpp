// A replay at the recorded pace, on a host with a clock of its own: the recorded screens at
// the recorded times, Space, Right and Esc, the player's other keys kept from the game, and
// the game handed to the player where the recording ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "RecordingFixtures.h"
#include "game/Game.h"
#include "platform/Pc.h"
#include "platform/ProgramExit.h"
#include "recording/PacedReplayHost.h"
#include "recording/RecordingHost.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {
namespace {

// Ticks a person takes for each key of the recorded session, with the scripted host's own tick.
constexpr Ticks Think = 30, KeyTime = Think + 1;

// A two-player session typed at a person's pace, its last wait ended by its host (as a
// closed window ends one).
const Session& recorded() {
    static const Session session = [] {
        ScriptedHost host;
        host.record = false;
        auto keys =
            std::make_shared<std::vector<KeyValue>>(Keys{" ", "2", "9", keys::Enter, "12", keys::Enter, "2", keys::Down,
                                                         keys::Down, keys::Enter, keys::Left, keys::Enter}
                                                        .keys);
        host.onIdle = [&host, keys](KeyQueue& queue, const Screen&) {
            if (keys->empty()) throw ProgramExit{0};
            host.ticks += Think;
            queue.push(keys->front());
            keys->erase(keys->begin());
        };
        return recordSession(host);
    }();
    return session;
}

struct Watched {
    int status = -1;
    std::vector<std::string> screens;
    Ticks innerTime = 0;  // how long the replay took on the host's own clock
    int innerIdleWaits = 0;
    bool handedOver = false;
    Ticks clockAfter = 0;  // the program's clock once the run ended
};

// Replays the session on a scripted host that starts at another time of day; `player` sets
// up the keys its player types and when. With `recordedAgain`, the run is recorded too, the
// replayed part and what the player played after it, into that text.
Watched watch(const std::function<void(ScriptedHost&)>& player, std::string* recordedAgain = nullptr) {
    const recording::Recording recording = recording::parseRecording(recorded().recording);
    const Ticks start = NoonTicks / 2;
    ScriptedHost inner(start);
    inner.record = false;
    player(inner);
    recording::PacedReplayHost paced(inner, recording);
    char* buffer = nullptr;
    std::size_t size = 0;
    std::unique_ptr<recording::RecordingHost> recorder;
    if (recordedAgain)
        recorder = std::make_unique<recording::RecordingHost>(
            paced, std::make_unique<recording::Writer>(::open_memstream(&buffer, &size), "test"), "memory", &paced);
    IdleScreens seen(recorder ? static_cast<Host&>(*recorder) : paced);
    Pc pc(seen);
    Watched w;
    w.status = runToExit(pc);
    if (recorder) {
        recorder->finish();
        recorder.reset();  // closes the stream: its buffer is then whole
        recordedAgain->assign(buffer, size);
        std::free(buffer);
    }
    w.screens = std::move(seen.screens);
    w.innerTime = inner.ticks - start;
    w.innerIdleWaits = inner.idleWaits;
    w.handedOver = paced.handedOver();
    w.clockAfter = paced.now();
    return w;
}

Ticks recordedSpan() {
    const recording::Recording recording = recording::parseRecording(recorded().recording);
    recording::Recording::Cursor at;
    recording::Recording::Next call;
    Ticks last = 0;
    while (recording.next(at, call))
        last = call.handover.clockAfter.value_or(call.clock);
    return last - *recording.firstReading();
}

void expectRecordedScreens(const Watched& w, std::size_t count) {
    ASSERT_GE(w.screens.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_TRUE(w.screens[i] == recorded().screens[i]) << "idle point " << i;
}

TEST(PacedReplay, ShowsTheRecordedScreensAtTheRecordedPaceThenHandsTheGameOver) {
    const Watched w = watch([](ScriptedHost& player) { player.type("Q"); });
    EXPECT_EQ(w.status, 0);
    // Every recorded idle point, then the one where the player took over and typed Q.
    expectRecordedScreens(w, recorded().screens.size());
    EXPECT_EQ(w.screens.size(), recorded().screens.size());
    EXPECT_EQ(w.innerTime, recordedSpan() + 1);  // the player's Q takes a tick
    // The replay never entered the host's own wait for the user; the player's game did.
    EXPECT_EQ(w.innerIdleWaits, 1);
    EXPECT_TRUE(w.handedOver);
}

TEST(PacedReplay, KeepsThePlayersKeysFromTheGame) {
    const Watched w = watch([](ScriptedHost& player) {
        for (Ticks t : {5, 70, 200})
            player.keyAt(NoonTicks / 2 + t, KeyValue::character('q'));
        player.keyAt(NoonTicks / 2 + 100, KeyValue::extended(scan::Up));
        player.type("Q");
    });
    EXPECT_EQ(w.status, 0);
    expectRecordedScreens(w, recorded().screens.size());
    EXPECT_EQ(w.innerTime, recordedSpan() + 1);
}

TEST(PacedReplay, SpacePausesAndResumes) {
    const Watched w = watch([](ScriptedHost& player) {
        player.keyAt(NoonTicks / 2 + 100, KeyValue::character(' '));
        player.keyAt(NoonTicks / 2 + 400, KeyValue::character(' '));
        player.type("Q");
    });
    EXPECT_EQ(w.status, 0);
    expectRecordedScreens(w, recorded().screens.size());
    EXPECT_EQ(w.innerTime, recordedSpan() + 300 + 1);
}

TEST(PacedReplay, RightSkipsToTheNextIdlePoint) {
    // Right while the recorded player thinks about a key: that key comes at once.
    const Watched w = watch([](ScriptedHost& player) {
        player.keyAt(NoonTicks / 2 + 5, KeyValue::extended(scan::Right));
        player.type("Q");
    });
    EXPECT_EQ(w.status, 0);
    expectRecordedScreens(w, recorded().screens.size());
    EXPECT_EQ(w.innerTime, recordedSpan() - (KeyTime - 5) + 1);
}

TEST(PacedReplay, EscHandsTheGameToThePlayerWhereItStands) {
    const Watched w = watch([](ScriptedHost& player) {
        // While the recorded player thinks about the first move (the first key comes at once).
        player.keyAt(NoonTicks / 2 + 7 * KeyTime + 5, KeyValue::character(key::Esc));
        player.type("Q");
    });
    EXPECT_EQ(w.status, 0);
    // The start-up screens and the board were replayed; the player quit at the board.
    ASSERT_EQ(w.screens.size(), 9u);
    expectRecordedScreens(w, 9);
    EXPECT_TRUE(w.handedOver);
    // The clock carries on from the recording's reading, not from the host's time of day.
    const recording::Recording recording = recording::parseRecording(recorded().recording);
    EXPECT_GE(w.clockAfter, *recording.firstReading() + 7 * KeyTime);
    EXPECT_LE(w.clockAfter, *recording.firstReading() + 8 * KeyTime);
}

// A replay that the player took over and played on is a session of its own: recorded, it
// holds the replayed calls as they were answered and the player's after them, and replays
// headless to the same screens. (The recorder must not read the replay's clock for when keys
// came: the replay would take that for a call of the program's and leave its recording.)
TEST(PacedReplay, AReplayPlayedOnIsRecordedWhole) {
    std::string again;
    const Watched w = watch(
        [](ScriptedHost& player) {
            player.keyAt(NoonTicks / 2 + 7 * KeyTime + 5, KeyValue::character(key::Esc));
            player.type(Keys{keys::Right, keys::Enter, keys::Down, "Q"});
        },
        &again);
    ASSERT_EQ(w.status, 0);
    ASSERT_TRUE(w.handedOver);
    ASSERT_EQ(w.screens.size(), 9u + 3u);
    const Replayed replayed = replaySession(again);
    EXPECT_EQ(replayed.status, 0) << replayed.message << replayed.leftOver;
    EXPECT_EQ(replayed.leftOver, "");
    ASSERT_EQ(replayed.screens.size(), w.screens.size());
    for (std::size_t i = 0; i < w.screens.size(); ++i)
        EXPECT_TRUE(replayed.screens[i] == w.screens[i]) << "idle point " << i;
    // The replayed part is as the first recording had it, its keys at the same readings.
    const std::string first = recorded().recording;
    const std::size_t board = first.find("w: Down");
    ASSERT_NE(board, std::string::npos);
    EXPECT_EQ(again.substr(0, board), first.substr(0, board));
}

}  // namespace
}  // namespace korvane::testing
