// The writer: every call on the disk before the program waits for the user, busy turns
// compacted, and a full disk that stops the recording with one line and never the game.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "RecordingFixtures.h"
#include "game/Game.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/KeyScript.h"
#include "platform/Pc.h"
#include "recording/RecordingHost.h"

namespace korvane::testing {
namespace {

// A file in memory that takes `room` bytes, then fails as a full disk does.
struct Disk {
    std::string written;
    std::size_t room = std::string::npos;
    std::FILE* open() {
        cookie_io_functions_t io{};
        io.write = [](void* cookie, const char* bytes, std::size_t size) -> ssize_t {
            Disk& disk = *static_cast<Disk*>(cookie);
            if (disk.written.size() + size > disk.room) {
                errno = ENOSPC;
                return -1;
            }
            disk.written.append(bytes, size);
            return static_cast<ssize_t>(size);
        };
        return ::fopencookie(this, "w", io);
    }
};

// Counts the program's calls, and checks at each idle point what the disk holds by then.
class Watcher final : public Host {
  public:
    Watcher(Host& inner, std::function<void()> atIdle) : inner_(inner), atIdle_(std::move(atIdle)) {}
    Ticks now() override { return inner_.now(); }
    void pump(KeyQueue& keys, const Screen& screen) override { inner_.pump(keys, screen); }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override {
        if (!deadline) atIdle_();
        inner_.wait(keys, screen, deadline);
    }

  private:
    Host& inner_;
    std::function<void()> atIdle_;
};

class Counter final : public Host {
  public:
    explicit Counter(Host& inner) : inner_(inner) {}
    Ticks now() override { return ++calls, inner_.now(); }
    void pump(KeyQueue& keys, const Screen& screen) override { ++calls, inner_.pump(keys, screen); }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override {
        ++calls, inner_.wait(keys, screen, deadline);
    }
    std::uint64_t calls = 0;

  private:
    Host& inner_;
};

const char* const onePlayer = "Space \"2\" \"9\" Enter \"12\" Enter \"1\" Down Down Enter Left Enter Left Enter Q\n";

TEST(RecordingWriter, HasEveryCallOnTheDiskWhenTheProgramWaitsForTheUser) {
    Disk disk;
    HeadlessHost headless(parseKeyScript(onePlayer), 43200);
    Counter* counter = nullptr;
    int idlePoints = 0;
    Watcher watcher(headless, [&] {
        ++idlePoints;
        ASSERT_FALSE(disk.written.empty());
        ASSERT_EQ(disk.written.back(), '\n');
        // The wait under way is the one call not written yet.
        EXPECT_EQ(recording::parseRecording(sealed(disk.written)).callCount, counter->calls - 1) << disk.written;
    });
    recording::RecordingHost recorder(watcher, std::make_unique<recording::Writer>(disk.open(), "test"), "disk");
    Counter counting(recorder);
    counter = &counting;
    Pc pc(counting);
    EXPECT_EQ(runToExit(pc), 0);
    recorder.finish();
    EXPECT_GT(idlePoints, 10);
    // The computer's trials are one line of repeated calls each, not a line a call.
    EXPECT_NE(disk.written.find("pn*"), std::string::npos) << disk.written;
    EXPECT_LT(std::count(disk.written.begin(), disk.written.end(), '\n'), 3 * idlePoints);
}

TEST(RecordingWriter, AFullDiskStopsTheRecordingWithOneLineAndTheGameGoesOn) {
    const Session unrecorded = [] {
        HeadlessHost host(parseKeyScript(onePlayer), 43200);
        return recordSession(host);
    }();
    for (std::size_t room : {0u, 40u, 300u}) {
        SCOPED_TRACE(room);
        Disk disk;
        disk.room = room;
        HeadlessHost headless(parseKeyScript(onePlayer), 43200);
        int status = -1;
        std::string finalScreen;
        ::testing::internal::CaptureStderr();
        {
            recording::RecordingHost recorder(headless, std::make_unique<recording::Writer>(disk.open(), "test"),
                                              "full.rec");
            Pc pc(recorder);
            status = runToExit(pc);
            recorder.finish();
            finalScreen = screenText(pc.screen);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(finalScreen == unrecorded.finalScreen);
        EXPECT_EQ(said, "korvane: the recording full.rec stopped: No space left on device\n");
        // What reached the disk is whole lines.
        EXPECT_TRUE(disk.written.empty() || disk.written.back() == '\n') << disk.written;
    }
}

}  // namespace
}  // namespace korvane::testing
