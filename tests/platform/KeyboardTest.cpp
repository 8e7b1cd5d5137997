// The keyboard: the 15-key buffer, key reads, the idle rule of pollKey and the pause.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestHosts.h"
#include "platform/ProgramExit.h"
#include "support/HeadlessRun.h"

namespace korvane::testing {
namespace {

TEST(KeyQueue, HoldsFifteenKeysAndDropsTheSixteenth) {
    KeyQueue queue;
    for (int i = 0; i < 16; ++i)
        queue.push(KeyValue::character(static_cast<char>('a' + i)));
    EXPECT_EQ(queue.size(), 15);
    EXPECT_EQ(queue.typedCount(), 16u);
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(queue.pop().isCharacter(static_cast<char>('a' + i))) << i;
    EXPECT_TRUE(queue.pop().empty());
}

TEST(KeyQueue, FreedPlaceTakesTheNextKeyInOrder) {
    KeyQueue queue;
    for (int i = 0; i < 15; ++i)
        queue.push(KeyValue::character('x'));
    queue.pop();
    queue.push(KeyValue::extended(scan::Up));
    queue.push(KeyValue::character('z'));  // full again: dropped
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(queue.pop().isCharacter('x'));
    EXPECT_TRUE(queue.pop().isExtended(scan::Up));
    EXPECT_TRUE(queue.empty());
}

TEST(KeyQueue, GroupOfSixteenTypedAtOnceLosesTheLast) {
    ScriptedPc machine("{a b c d e f g h i j k l m n o p} q");
    std::string read;
    for (int i = 0; i < 16; ++i)
        read.push_back(machine.keyboard().waitKey());
    EXPECT_EQ(read, "abcdefghijklmnoq");
}

struct ExtendedCase {
    const char* name;
};

class WaitKeyOnExtended : public ::testing::TestWithParam<ExtendedCase> {};

TEST_P(WaitKeyOnExtended, AnswersNulAndDropsTheScanCode) {
    ScriptedPc machine(std::string(GetParam().name) + " x");
    EXPECT_EQ(machine.keyboard().waitKey(), '\0');
    EXPECT_EQ(machine.keyboard().waitKey(), 'x') << "the scan code is not read as a key of its own";
}

INSTANTIATE_TEST_SUITE_P(Keyboard, WaitKeyOnExtended,
                         ::testing::Values(ExtendedCase{"Up"}, ExtendedCase{"Down"}, ExtendedCase{"Left"},
                                           ExtendedCase{"Right"}, ExtendedCase{"Home"}, ExtendedCase{"PgDn"},
                                           ExtendedCase{"Del"}, ExtendedCase{"F1"}, ExtendedCase{"F10"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Keyboard, WaitKeyDoesNotEcho) {
    ScriptedPc machine("a b");
    machine.screen().setMode(ScreenMode::Ega16);
    EXPECT_EQ(machine.keyboard().waitKey(), 'a');
    EXPECT_EQ(trimmed(rowText(machine.screen(), 1)), "");
    EXPECT_EQ(machine.screen().cursorColumn(), 1);
}

TEST(Keyboard, PollKeyGivesTheWholeExtendedValue) {
    ScriptedPc machine;
    machine.keyboard().queue().push(KeyValue::extended(scan::Left));
    machine.keyboard().queue().push(KeyValue::character(key::Enter));
    EXPECT_EQ(machine.keyboard().pollKey(), KeyValue::extended(scan::Left));
    EXPECT_EQ(machine.keyboard().pollKey(), KeyValue::character(key::Enter));
    EXPECT_TRUE(machine.keyboard().pollKey().empty());
}

// Two empty polls with nothing drawn, read or printed between them: the second one is an
// idle point, where the headless host types the next key of its script.
struct IdleCase {
    const char* name;
    std::function<void(Screen&)> between;
    bool idle;
};

class PollIdle : public ::testing::TestWithParam<IdleCase> {};

TEST_P(PollIdle, SecondEmptyPollIsIdleOnlyWithNothingDoneBetween) {
    ScriptedPc machine("a");
    Screen& screen = machine.screen();
    screen.setMode(ScreenMode::Ega16);
    EXPECT_TRUE(machine.keyboard().pollKey().empty()) << "the first poll never waits";
    GetParam().between(screen);
    const KeyValue second = machine.keyboard().pollKey();
    if (GetParam().idle) {
        EXPECT_TRUE(second.isCharacter('a'));
        EXPECT_EQ(machine.host->stepsTaken(), 1u);
    } else {
        EXPECT_TRUE(second.empty());
        EXPECT_EQ(machine.host->stepsTaken(), 0u);
        // With nothing done since, the next one is idle.
        EXPECT_TRUE(machine.keyboard().pollKey().isCharacter('a'));
    }
}

INSTANTIATE_TEST_SUITE_P(Keyboard, PollIdle,
                         ::testing::Values(IdleCase{"NothingBetween", [](Screen&) {}, true},
                                           IdleCase{"ReadPixelBetween", [](Screen& s) { s.readPixel(10, 10); }, false},
                                           IdleCase{"ReadPixelOffTheScreenBetween",
                                                    [](Screen& s) { s.readPixel(-1, 10); }, false},
                                           IdleCase{"LineBetween", [](Screen& s) { s.drawLine(0, 0, 5, 5, 3); }, false},
                                           IdleCase{"FillBetween", [](Screen& s) { s.floodFill(0, 0, 3, 3); }, false},
                                           IdleCase{"PrintBetween", [](Screen& s) { s.printText("x", false); }, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PollIdle, KeyReadBetweenEmptyPollsIsWork) {
    TimedHost host;
    Pc pc(host);
    host.keyAt(0, KeyValue::character('k'));
    EXPECT_TRUE(pc.keyboard.pollKey().isCharacter('k'));
    EXPECT_TRUE(pc.keyboard.pollKey().empty());
    EXPECT_EQ(host.idleWaits, 0);
    EXPECT_THROW(pc.keyboard.pollKey(), NoMoreKeys) << "an idle poll lets the host block";
    EXPECT_EQ(host.idleWaits, 1);
}

TEST(PollIdle, BusyPollsNeverWait) {
    TimedHost host;
    Pc pc(host);
    pc.screen.setMode(ScreenMode::Ega16);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(pc.keyboard.pollKey().empty());
        pc.screen.readPixel(i, 0);
    }
    EXPECT_EQ(host.idleWaits, 0);
    EXPECT_EQ(host.pumps, 100);
}

struct PauseCase {
    const char* name;
    int row, column;  // where the cursor stands before the pause
    int promptRow;    // where the prompt stands once the pause is over
    int cursorRow;
};

class Pause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(Pause, PromptOnItsOwnRowOneKeyThenALineEnd) {
    const PauseCase& c = GetParam();
    ScriptedPc machine("x y");
    Screen& screen = machine.screen();
    screen.setTextPosition(c.row, 1);
    screen.printText(std::string(static_cast<std::size_t>(c.column - 1), '-'), false);
    machine.keyboard().systemPause();
    EXPECT_EQ(trimmed(rowText(screen, c.promptRow)), "Press any key to continue . . .");
    EXPECT_EQ(screen.cursorRow(), c.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(machine.host->stepsTaken(), 1u) << "one key";
    EXPECT_EQ(machine.keyboard().waitKey(), 'y');
}

INSTANTIATE_TEST_SUITE_P(Keyboard, Pause,
                         ::testing::Values(PauseCase{"AtColumn1", 23, 1, 23, 24}, PauseCase{"MidRow", 5, 9, 6, 7},
                                           PauseCase{"OnRow24Scrolls", 24, 4, 23, 24}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Pause, TypingCursorShowsWhileItWaits) {
    TimedHost host;
    Pc pc(host);
    host.keyAt(0, KeyValue::extended(scan::Up));
    pc.keyboard.systemPause();
    ASSERT_EQ(host.cursorsSeen.size(), 1u);
    EXPECT_TRUE(host.cursorsSeen[0].visible);
    EXPECT_EQ(host.cursorsSeen[0].x, 31 * 8) << "after the prompt";
    EXPECT_FALSE(pc.screen.cursor().visible);
}

TEST(Pause, RunsNothingOnTheHost) {
    // Even a command interpreter named by the environment is not run.
    ::setenv("COMSPEC", "/bin/false", 1);
    ScriptedPc machine("x");
    machine.keyboard().systemPause();
    ::unsetenv("COMSPEC");
    EXPECT_EQ(trimmed(rowText(machine.screen(), 1)), "Press any key to continue . . .");
}

TEST(Keyboard, ScriptUsedUpAtAnIdlePointEndsTheRunWithStatus3) {
    ScriptedPc machine("a");
    EXPECT_EQ(machine.keyboard().waitKey(), 'a');
    try {
        machine.keyboard().waitKey();
        FAIL() << "waitKey returned with no key left";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 3);
    }
}

}  // namespace
}  // namespace korvane::testing
