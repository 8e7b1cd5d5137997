// The keyboard: the key queue, key reads, the idle rule of pollKey and the pause.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/ProgramExit.h"
#include "support/Scratch.h"
#include "support/ScreenText.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {
namespace {

// A key of its own for every place in the queue, so that a key out of order shows.
KeyValue keyNumber(int i) {
    // Two keys in three are characters and the third is extended, so both kinds pass through the
    // queue: 3 and 4 give characters, 5 gives an extended key with code 5. The remainder by 251
    // keeps that code within a byte.
    return i % 3 == 2 ? KeyValue::extended(static_cast<std::uint8_t>(i % 251))
                      : KeyValue::character(static_cast<char>(i));
}

TEST(KeyQueue, KeepsEveryKeyInOrderUpToItsBoundAndLosesOnlyThoseBeyond) {
    KeyQueue queue;
    // The last three pushes go past the bound. They leave size() at Capacity but still raise
    // typedCount(), which therefore counts pushes and not stored keys.
    for (int i = 0; i < KeyQueue::Capacity + 3; ++i)
        queue.push(keyNumber(i));
    EXPECT_EQ(queue.size(), KeyQueue::Capacity);
    EXPECT_EQ(queue.typedCount(), static_cast<std::uint64_t>(KeyQueue::Capacity) + 3) << "lost keys count as typed";
    // The oldest keys must survive: a queue that overwrote them when full would answer
    // keyNumber(3) first.
    for (int i = 0; i < KeyQueue::Capacity; ++i)
        ASSERT_EQ(queue.pop(), keyNumber(i)) << i;
    // Popping an empty queue is allowed and answers an empty KeyValue.
    EXPECT_TRUE(queue.pop().empty());
}

TEST(KeyQueue, FreedPlaceTakesTheNextKeyInOrder) {
    KeyQueue queue;
    for (int i = 0; i < KeyQueue::Capacity; ++i)
        queue.push(KeyValue::character('x'));
    queue.pop();
    // The single pop above freed one place, which this key takes behind the Capacity - 1 remaining
    // x keys.
    queue.push(KeyValue::extended(scan::Up));
    queue.push(KeyValue::character('z'));  // full again: lost
    for (int i = 0; i < KeyQueue::Capacity - 1; ++i)
        ASSERT_TRUE(queue.pop().isCharacter('x'));
    EXPECT_TRUE(queue.pop().isExtended(scan::Up));
    EXPECT_TRUE(queue.empty());
}

// Typing and reading in turns goes round the queue's storage many times.
TEST(KeyQueue, KeepsTheOrderRoundAndRoundItsStorage) {
    KeyQueue queue;
    int typed = 0, read = 0;
    while (typed < 3 * KeyQueue::Capacity) {
        // Seven keys in and five out leave two more in the queue after each round. By the end of
        // the loop the backlog is about six sevenths of Capacity, so the storage is gone round
        // without reaching the bound.
        for (int i = 0; i < 7; ++i)
            queue.push(keyNumber(typed++));
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(queue.pop(), keyNumber(read++)) << read;
    }
    while (!queue.empty())
        ASSERT_EQ(queue.pop(), keyNumber(read++)) << read;
    EXPECT_EQ(read, typed) << "none lost";
}

TEST(KeyQueue, GroupOfTwentyTypedAtOnceKeepsEveryKey) {
    TestPc machine;
    machine.host.typeAtOnce("12345678901234567890").type("q");
    std::string read;
    // Twenty-one reads take the whole group and then the key typed after it; a lost key would
    // bring the q forward.
    for (int i = 0; i < 21; ++i)
        read.push_back(machine.keyboard().waitKey());
    EXPECT_EQ(read, "12345678901234567890q");
}

TEST(KeyQueue, FloodBeyondTheBoundLosesTheRestOfTheGroupOnly) {
    TestPc machine;
    // The a keys fill the queue exactly, so b, c and d find no place. The q belongs to a later
    // step of the script and arrives once reading has made room.
    machine.host.typeAtOnce(std::string(KeyQueue::Capacity, 'a') + "bcd").type("q");
    std::string read;
    for (int i = 0; i < KeyQueue::Capacity + 1; ++i)
        read.push_back(machine.keyboard().waitKey());
    EXPECT_EQ(read, std::string(KeyQueue::Capacity, 'a') + "q");
}

struct ExtendedCase {
    const char* name;
    KeyValue key;
};

class WaitKeyOnExtended : public ::testing::TestWithParam<ExtendedCase> {};

// waitKey answers a single char, which has no room for an extended key. The caller gets NUL, and
// the next call already moves on to the next key, so the two reads here use up exactly the two
// typed keys.
TEST_P(WaitKeyOnExtended, AnswersNulAndDropsTheScanCode) {
    TestPc machine;
    machine.host.type(GetParam().key).type("x");
    EXPECT_EQ(machine.keyboard().waitKey(), '\0');
    EXPECT_EQ(machine.keyboard().waitKey(), 'x') << "the scan code is not read as a key of its own";
}

// The last argument turns each case's name into the test's suffix. GoogleTest wants these suffixes
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Keyboard, WaitKeyOnExtended,
                         ::testing::Values(ExtendedCase{"Up", keys::Up}, ExtendedCase{"Down", keys::Down},
                                           ExtendedCase{"Left", keys::Left}, ExtendedCase{"Right", keys::Right},
                                           ExtendedCase{"Home", keys::Home}, ExtendedCase{"PgDn", keys::PgDn},
                                           ExtendedCase{"Del", keys::Del}, ExtendedCase{"F1", keys::F1},
                                           ExtendedCase{"F10", keys::F10}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Keyboard, WaitKeyDoesNotEcho) {
    TestPc machine;
    machine.host.type("ab");
    machine.screen().setMode(ScreenMode::Ega16);
    EXPECT_EQ(machine.keyboard().waitKey(), 'a');
    EXPECT_EQ(trimmed(rowText(machine.screen(), 1)), "");
    EXPECT_EQ(machine.screen().cursorColumn(), 1);
}

TEST(Keyboard, PollKeyGivesTheWholeExtendedValue) {
    TestPc machine;
    // The keys go straight into the queue, past the host's script. The third poll is then the
    // first to find nothing, so it answers empty and does not wait.
    machine.keyboard().queue().push(KeyValue::extended(scan::Left));
    machine.keyboard().queue().push(KeyValue::character(key::Enter));
    EXPECT_EQ(machine.keyboard().pollKey(), KeyValue::extended(scan::Left));
    EXPECT_EQ(machine.keyboard().pollKey(), KeyValue::character(key::Enter));
    EXPECT_TRUE(machine.keyboard().pollKey().empty());
}

// Two empty polls with nothing drawn, read or printed between them: the second one is an
// idle point, where the host types the next key of its script.
struct IdleCase {
    const char* name;
    // Run on the screen between the two polls; the case expects it to count as work unless idle is
    // true.
    std::function<void(Screen&)> between;
    bool idle;
};

class PollIdle : public ::testing::TestWithParam<IdleCase> {};

TEST_P(PollIdle, SecondEmptyPollIsIdleOnlyWithNothingDoneBetween) {
    TestPc machine;
    machine.host.type("a");
    Screen& screen = machine.screen();
    screen.setMode(ScreenMode::Ega16);
    EXPECT_TRUE(machine.keyboard().pollKey().empty()) << "the first poll never waits";
    GetParam().between(screen);
    const KeyValue second = machine.keyboard().pollKey();
    // At an idle point the host is asked to wait and types its key, and the same poll already
    // returns it. Otherwise the poll comes back empty and the script stays untouched.
    if (GetParam().idle) {
        EXPECT_TRUE(second.isCharacter('a'));
        EXPECT_EQ(machine.host.idleWaits, 1);
    } else {
        EXPECT_TRUE(second.empty());
        EXPECT_EQ(machine.host.idleWaits, 0);
        // With nothing done since, the next one is idle.
        EXPECT_TRUE(machine.keyboard().pollKey().isCharacter('a'));
    }
}

// Reading a pixel counts as work even where the point is off the screen: the call matters, not its
// result.
INSTANTIATE_TEST_SUITE_P(Keyboard, PollIdle,
                         ::testing::Values(IdleCase{"NothingBetween", [](Screen&) {}, true},
                                           IdleCase{"ReadPixelBetween", [](Screen& s) { s.readPixel(10, 10); }, false},
                                           IdleCase{"ReadPixelOffTheScreenBetween",
                                                    [](Screen& s) { s.readPixel(-1, 10); }, false},
                                           IdleCase{"LineBetween", [](Screen& s) { s.drawLine(0, 0, 5, 5, 3); }, false},
                                           IdleCase{"FillBetween", [](Screen& s) { s.floodFill(0, 0, 3, 3); }, false},
                                           IdleCase{"PrintBetween", [](Screen& s) { s.printText("x", false); }, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The key read by the first poll makes the second poll, though empty, not idle. The third follows
// an empty poll with nothing done between, so it waits; the script has no more keys and the host
// ends the program. The wait is counted even though it throws.
TEST(PollIdle, KeyReadBetweenEmptyPollsIsWork) {
    TestPc machine;
    machine.host.keyAt(0, KeyValue::character('k'));
    Keyboard& keyboard = machine.keyboard();
    EXPECT_TRUE(keyboard.pollKey().isCharacter('k'));
    EXPECT_TRUE(keyboard.pollKey().empty());
    EXPECT_EQ(machine.host.idleWaits, 0);
    EXPECT_THROW(keyboard.pollKey(), ProgramExit) << "an idle poll lets the host block";
    EXPECT_EQ(machine.host.idleWaits, 1);
}

// A pixel read follows each poll, so none is idle, while each poll still pumps the host exactly
// once: 100 polls, 100 pumps.
TEST(PollIdle, BusyPollsNeverWait) {
    TestPc machine;
    machine.screen().setMode(ScreenMode::Ega16);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(machine.keyboard().pollKey().empty());
        machine.screen().readPixel(i, 0);
    }
    EXPECT_EQ(machine.host.idleWaits, 0);
    EXPECT_EQ(machine.host.pumps, 100);
}

struct PauseCase {
    const char* name;
    int row, column;  // where the cursor stands before the pause
    int promptRow;    // where the prompt stands once the pause is over
    // Where the cursor ends up, at column 1 of the row below the prompt.
    int cursorRow;
};

class Pause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(Pause, PromptOnItsOwnRowOneKeyThenALineEnd) {
    const PauseCase& c = GetParam();
    TestPc machine;
    machine.host.type("xy");
    Screen& screen = machine.screen();
    screen.setTextPosition(c.row, 1);
    // Moves the cursor to the wanted column by printing: column 9 takes eight dashes, column 1
    // takes an empty string.
    screen.printText(std::string(static_cast<std::size_t>(c.column - 1), '-'), false);
    machine.keyboard().systemPause();
    EXPECT_EQ(trimmed(rowText(screen, c.promptRow)), "Press any key to continue . . .");
    EXPECT_EQ(screen.cursorRow(), c.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(machine.host.idleWaits, 1) << "one key";
    // The second typed key is still there, so the pause took just the first.
    EXPECT_EQ(machine.keyboard().waitKey(), 'y');
}

// At column 1 the prompt stays on the cursor's row; from mid-row 5 it moves to row 6. On row 24
// the line end before the prompt scrolls, the prompt is printed on row 24, and the line end after
// the key scrolls it up to row 23.
INSTANTIATE_TEST_SUITE_P(Keyboard, Pause,
                         ::testing::Values(PauseCase{"AtColumn1", 23, 1, 23, 24}, PauseCase{"MidRow", 5, 9, 6, 7},
                                           PauseCase{"OnRow24Scrolls", 24, 4, 23, 24}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Pause, TypingCursorShowsWhileItWaits) {
    TestPc machine;
    // An extended key ends the pause as well as a character does.
    machine.host.type(keys::Up);
    machine.keyboard().systemPause();
    const std::vector<CursorOverlay>& seen = machine.host.cursorsSeen;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].visible);
    // The prompt is 31 characters long and starts at column 1, so the cursor stands 31 cells of 8
    // pixels in, at x = 248.
    EXPECT_EQ(seen[0].x, 31 * 8) << "after the prompt";
    EXPECT_FALSE(machine.screen().cursor().visible);
}

// Sets an environment variable for the test's lifetime, and puts back what was there.
class EnvironmentVariable {
  public:
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. A null
    // result means the variable was unset and leaves old_ empty, so the destructor removes the
    // variable again; one set to an empty string is put back as such.
    EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, so copying is ruled out.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Pause, RunsNothingOnTheHost) {
    // A command interpreter that leaves a file behind whenever it runs, whatever its options.
    const Scratch dir;
    const std::filesystem::path interpreter = dir / "comspec", mark = dir / "ran";
    dir.write("comspec", "#!/bin/sh\necho \"$@\" > '" + mark.string() + "'\n");
    // The script must be executable, or it could not run and the missing mark would prove nothing.
    ASSERT_EQ(::chmod(interpreter.c_str(), 0755), 0);
    {
        // Declared before the machine, so COMSPEC points at the script for the machine's whole
        // life and is restored only after the machine is gone.
        const EnvironmentVariable comspec("COMSPEC", interpreter.string());
        TestPc machine;
        machine.host.type("x");
        machine.keyboard().systemPause();
        EXPECT_EQ(trimmed(rowText(machine.screen(), 1)), "Press any key to continue . . .");
        EXPECT_EQ(machine.host.idleWaits, 1) << "the program's own prompt took the key";
    }
    EXPECT_FALSE(std::filesystem::exists(mark)) << "the pause ran COMSPEC";
    // The interpreter does leave its mark when it is run.
    ASSERT_EQ(std::system((interpreter.string() + " /C PAUSE").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(mark));
}

}  // namespace
}  // namespace korvane::testing
