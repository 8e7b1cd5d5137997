// The headless host's virtual clock and its script steps, on the real platform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hosts/common/PngFile.h"
#include "platform/ProgramExit.h"
#include "support/HeadlessRun.h"
#include "support/Scratch.h"

namespace korvane::testing {
namespace {

TEST(VirtualClock, StartsAtTheGivenTimeOfDay) {
    ScriptedPc noon;
    // Without arguments the machine starts at noon, 12 * 3600 = 43200 seconds, turned into ticks
    // and rounded down to a whole one.
    EXPECT_EQ(noon.pc->clock.ticks(), static_cast<Ticks>(std::floor(43200 * TicksPerSecond)));
    ScriptedPc early("", 8 * 3600 + 30 * 60 + 15.25);
    // The clock counts whole ticks of about 0.055 seconds, so the time read back may miss 30615.25
    // by up to one tick, which 0.06 just covers.
    EXPECT_NEAR(early.pc->clock.secondsSinceMidnight(), 30615.25f, 0.06f);
}

struct StepCase {
    const char* name;
    const char* script;
    int keys;     // waitKey calls
    Ticks ticks;  // how far the clock moved
};

class VirtualTime : public ::testing::TestWithParam<StepCase> {};

TEST_P(VirtualTime, MovesOnlyWhileTheProgramWaits) {
    ScriptedPc machine(GetParam().script);
    const Ticks start = machine.pc->clock.ticks();
    machine.host->pump(machine.keyboard().queue(), machine.screen());
    EXPECT_EQ(machine.pc->clock.ticks(), start) << "a pump takes no time";
    for (int i = 0; i < GetParam().keys; ++i)
        machine.keyboard().waitKey();
    EXPECT_EQ(machine.pc->clock.ticks() - start, GetParam().ticks);
}

// A key or a group costs one tick, whatever the group's size: {a b c} moves the clock once for its
// three waitKey calls. A wait adds about 18.2 ticks a second, so "wait 10 a" comes to 182 + 1 =
// 183.
INSTANTIATE_TEST_SUITE_P(Headless, VirtualTime,
                         ::testing::Values(StepCase{"EachKeyATick", "a b c", 3, 3},
                                           StepCase{"GroupIsTypedAtOnce", "{a b c}", 3, 1},
                                           StepCase{"WaitTenSeconds", "wait 10 a", 1, 182 + 1},
                                           StepCase{"WaitWithDecimals", "wait 0.5 wait 0.5 a", 1, 18 + 1},
                                           StepCase{"QuotedTextAKeyATick", "\"1234\"", 4, 4}),
                         [](const auto& p) { return std::string(p.param.name); });

// A pause runs the clock on to its deadline; one whose deadline has passed takes no time,
// for the clock of a replay never runs back.
TEST(VirtualClock, APauseRunsToItsDeadlineAndNeverBack) {
    ScriptedPc machine("a");
    const Ticks start = machine.pc->clock.ticks();
    machine.host->wait(machine.keyboard().queue(), machine.screen(), start + 40);
    EXPECT_EQ(machine.pc->clock.ticks(), start + 40);
    // The deadline is an absolute tick count, not a length: start + 5 lies 35 ticks behind the
    // clock by now.
    machine.host->wait(machine.keyboard().queue(), machine.screen(), start + 5);
    EXPECT_EQ(machine.pc->clock.ticks(), start + 40);
}

TEST(Headless, AnHourOfVirtualTimeWithoutAnIdlePointEndsTheRun) {
    ScriptedPc machine("a");
    const Ticks start = machine.pc->clock.ticks();
    int pauses = 0;
    try {
        // The bound of 10000 minutes is far past the hour, so a guard that does not fire ends in
        // FAIL instead of an endless loop.
        for (; pauses < 10000; ++pauses)
            machine.keyboard().sleepSeconds(60);
        FAIL() << "the run went on";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, RunawayStatus);
    }
    EXPECT_GE(static_cast<double>(machine.pc->clock.ticks() - start) / TicksPerSecond, RunawaySeconds);
    // The limit may be crossed in the middle of a 60-second pause, so the run may overshoot by one
    // pause; the extra second leaves room for rounding to ticks.
    EXPECT_LE(static_cast<double>(machine.pc->clock.ticks() - start) / TicksPerSecond, RunawaySeconds + 61);
}

TEST(Headless, AnIdlePointRestartsTheHour) {
    ScriptedPc machine("a b");
    // 50 pauses are 3000 seconds, under the hour, but with the 50 after the key they make 6000, so
    // the second loop passes only if waitKey starts the count afresh.
    for (int i = 0; i < 50; ++i)
        machine.keyboard().sleepSeconds(60);
    EXPECT_EQ(machine.keyboard().waitKey(), 'a');
    EXPECT_NO_THROW({
        for (int i = 0; i < 50; ++i)
            machine.keyboard().sleepSeconds(60);
    });
}

TEST(Headless, ShotWritesTheScreenAsItIsAtThatIdlePoint) {
    Scratch dir;
    const std::string first = (dir / "first.png").string(), second = (dir / "second.png").string();
    ScriptedPc machine("shot \"" + first + "\" a shot \"" + second + "\" b");
    Screen& screen = machine.screen();
    screen.setMode(ScreenMode::Ega16);
    screen.drawLine(0, 0, 319, 0, 4);
    EXPECT_EQ(machine.keyboard().waitKey(), 'a');
    // Drawn after the first shot's idle point and before the second's, so row 199 must be 0 in the
    // first file and 9 in the second.
    screen.drawLine(0, 199, 319, 199, 9);
    EXPECT_EQ(machine.keyboard().waitKey(), 'b');
    const IndexedImage one = readIndexedPng(first), two = readIndexedPng(second);
    EXPECT_EQ(one.at(5, 0), 4);
    EXPECT_EQ(one.at(5, 199), 0);
    EXPECT_EQ(two.at(5, 0), 4);
    EXPECT_EQ(two.at(5, 199), 9);
}

TEST(Headless, ShotsAtTheEndAreTakenBeforeTheScriptEnds) {
    Scratch dir;
    const std::string last = (dir / "last.png").string();
    ScriptedPc machine("a shot \"" + last + "\"");
    machine.keyboard().waitKey();
    // No key is left, so this call takes the trailing shot and then ends the run by throwing
    // ProgramExit.
    EXPECT_THROW(machine.keyboard().waitKey(), ProgramExit);
    EXPECT_TRUE(std::filesystem::exists(last));
}

TEST(Headless, ShotThatCannotBeWrittenIsAHostError) {
    ScriptedPc machine("shot /no/such/folder/x.png a");
    EXPECT_THROW(machine.keyboard().waitKey(), HostError);
}

}  // namespace
}  // namespace korvane::testing
