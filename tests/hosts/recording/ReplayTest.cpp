// Sessions recorded at the seam and replayed from the file: the same screens at every idle
// point, the same exit status, and a replay that notices when the program leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "RecordingFixtures.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/KeyScript.h"
#include "recording/Recording.h"
#include "recording/ReplayHost.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {
namespace {

std::string twoPlayerGame() {
    std::ifstream in(KORVANE_SOURCE_DIR "/docs/screenshots/final-score.keys");
    std::string script, line;
    // Its picture is the screenshots' business, not this test's.
    while (std::getline(in, line))
        if (line.rfind("shot ", 0) != 0) script += line + "\n";
    return script;
}

// Ends with its line feed, so that a case can append the rest of its script as a new line.
const std::string setupOne = "Space \"2\" \"9\" Enter \"12\" Enter \"1\"\n";

struct ScriptCase {
    const char* name;
    std::string script;
    int status;
    bool hasKeyScript;  // to-keys gives one
};

const std::vector<ScriptCase>& scriptCases() {
    // Built at the first call and kept, so iterators from separate calls to scriptCases() belong
    // to the same vector. FullQueue sends Capacity + 2 keys at once, 4098 for a queue of 4096, so
    // that exactly two are lost. In ScriptUsedUp the status 3 belongs to the recorded session
    // itself, whose keys stop after "2", and the replay has to give it again.
    static const std::vector<ScriptCase> cases{
        {"TwoPlayerWholeGame", twoPlayerGame(), 0, true},
        {"TypingAndEditing", "Space \"2\" \"1x\" Backspace Backspace \"9\" Enter \"12\" Enter \"2\" Q\n", 0, true},
        {"OccupiedMessage", "Space \"1\" \"9\" Enter \"12\" Enter \"2\" Enter Right Enter Q\n", 0, true},
        {"KeysTypedAtOnce", "Space \"2\" { \"9\" Enter \"1\" \"2\" Enter } \"2\" { Down Down Enter } Q\n", 0, true},
        {"Clicks", "click 600 390 click 47 95 click 10 76 click 30 100 click 287 103 click 125 71 click 250 155 Q\n", 0,
         true},
        {"FullQueue",
         "Space { \"" + std::string(KeyQueue::Capacity + 2, 'x') + "\" } \"2\" \"9\" Enter \"12\" Enter \"2\" Q\n", 0,
         true},
        {"OnePlayerEscWhileComputing", setupOne + "Down Down Enter { Left Enter Esc } N\n", 0, false},
        {"OnePlayerMoves", setupOne + "Down Down Enter Left Enter Left Enter Q\n", 0, false},
        {"ScriptUsedUp", "Space \"2\"\n", 3, false},
    };
    return cases;
}

Session recordScript(const std::string& script) {
    // The same start time for each script, 43200 seconds, so that a session and the one made from
    // its key script start from equal clocks.
    HeadlessHost host(parseKeyScript(script), 12 * 3600.0);
    return recordSession(host);
}

TEST(Replay, GivesTheRecordedScreensAtEveryIdlePoint) {
    for (const ScriptCase& c : scriptCases()) {
        SCOPED_TRACE(c.name);
        const Session recorded = recordScript(c.script);
        ASSERT_EQ(recorded.status, c.status);
        // Keeps the comparison from passing on a session that ended almost at once.
        ASSERT_GT(recorded.screens.size(), 2u);
        const Replayed replayed = replaySession(recorded.recording);
        EXPECT_EQ(replayed.status, c.status) << replayed.message;
        // Nothing left over means the program used up the recorded calls, which equal screens
        // alone would not show.
        EXPECT_EQ(replayed.leftOver, "");
        ASSERT_EQ(replayed.screens.size(), recorded.screens.size());
        // The screens are raw pixels and palette bytes, so they are compared inside EXPECT_TRUE,
        // which reports the index and does not print them.
        for (std::size_t i = 0; i < recorded.screens.size(); ++i)
            EXPECT_TRUE(replayed.screens[i] == recorded.screens[i]) << "idle point " << i;
        EXPECT_TRUE(replayed.finalScreen == recorded.finalScreen);
    }
}

// The flood of the case above fills the queue at one call: the two keys beyond it are kept
// as lost, which its replay (above) loses again.
TEST(Replay, KeysBeyondAFullQueueAreRecordedAsLost) {
    // Found by name, so that the cases can be reordered; the assertion below guards the
    // dereference.
    const auto flood = std::find_if(scriptCases().begin(), scriptCases().end(),
                                    [](const ScriptCase& c) { return std::string_view(c.name) == "FullQueue"; });
    ASSERT_NE(flood, scriptCases().end());
    EXPECT_NE(recordScript(flood->script).recording.find(" drop 2"), std::string::npos);
}

TEST(Replay, ToKeysGivesAScriptOfTheSameScreensOrSaysWhyNot) {
    for (const ScriptCase& c : scriptCases()) {
        SCOPED_TRACE(c.name);
        const Session recorded = recordScript(c.script);
        const recording::KeyScriptText keys = recording::toKeyScript(recording::parseRecording(recorded.recording));
        // A recording without a key script must give an empty script together with a reason, so a
        // caller can tell the two outcomes apart.
        if (!c.hasKeyScript) {
            EXPECT_EQ(keys.script, "");
            EXPECT_NE(keys.whyNot, "");
            continue;
        }
        ASSERT_EQ(keys.whyNot, "");
        // The round trip: the script drawn from the recording is run as a new session. Status and
        // screens are compared, not the text of the two recordings.
        const Session again = recordScript(keys.script);
        EXPECT_EQ(again.status, c.status);
        ASSERT_EQ(again.screens.size(), recorded.screens.size()) << keys.script;
        for (std::size_t i = 0; i < recorded.screens.size(); ++i)
            EXPECT_TRUE(again.screens[i] == recorded.screens[i]) << "idle point " << i;
    }
}

TEST(Replay, SaysWhyAGameAgainstTheComputerHasNoKeyScript) {
    // The choice of "1" in the set-up brings the computer in, and the reason given has to name it.
    const Session recorded = recordScript(setupOne + "Down Down Enter Q\n");
    const recording::KeyScriptText keys = recording::toKeyScript(recording::parseRecording(recorded.recording));
    EXPECT_NE(keys.whyNot.find("computer"), std::string::npos) << keys.whyNot;
}

Session wholeOnePlayerGame(int pace = 0) {
    ScriptedHost host;
    playOnePlayerGame(host, pace);
    return recordSession(host);
}

TEST(Replay, AWholeOnePlayerGameIsAFewKilobytesAndReplaysExactly) {
    const Session recorded = wholeOnePlayerGame();
    ASSERT_EQ(recorded.status, 0);
    // Shows that a game was really played, so that the size limit below is not met by a session
    // that stopped early.
    ASSERT_GT(recorded.screens.size(), 100u);
    std::cout << "a whole one-player game: " << recorded.recording.size() << " bytes, " << recorded.screens.size()
              << " idle points\n";
    EXPECT_LT(recorded.recording.size(), 5000u);
    const Replayed replayed = replaySession(recorded.recording);
    EXPECT_EQ(replayed.status, 0) << replayed.message;
    ASSERT_EQ(replayed.screens.size(), recorded.screens.size());
    // Fatal, unlike the loops above: once one screen differs, the long rest of the game would
    // differ as well.
    for (std::size_t i = 0; i < recorded.screens.size(); ++i)
        ASSERT_TRUE(replayed.screens[i] == recorded.screens[i]) << "idle point " << i;
}

TEST(Replay, WholeOnePlayerGamesAtOtherPacesReplayExactly) {
    std::vector<std::string> finals;
    // Pace 0 is the game of the test above. The pace changes the ticks each key takes, and so the
    // clock readings recorded.
    for (int pace = 1; pace <= 4; ++pace) {
        SCOPED_TRACE(pace);
        const Session recorded = wholeOnePlayerGame(pace);
        ASSERT_EQ(recorded.status, 0);
        std::cout << "pace " << pace << ": " << recorded.recording.size() << " bytes\n";
        EXPECT_LT(recorded.recording.size(), 5000u);
        const Replayed replayed = replaySession(recorded.recording);
        EXPECT_EQ(replayed.status, 0) << replayed.message;
        EXPECT_TRUE(replayed.screens == recorded.screens);
        finals.push_back(recorded.screens.back());  // the final count
    }
    // The paces gave games of their own.
    std::sort(finals.begin(), finals.end());
    // std::unique drops equal neighbours only, hence the sort before it. It returns the end when
    // no two games finished on the same screen; a single pair would bring the result one short of
    // it.
    EXPECT_EQ(std::unique(finals.begin(), finals.end()), finals.end());
}

// The comparison above can fail: the computer's trials follow the clock's readings.
TEST(Replay, AClockReadingShiftedByOneTickGivesAnotherComputerMove) {
    const Session recorded = wholeOnePlayerGame();
    std::string text = recorded.recording;
    // The first reading of the computer's turn: the first clock line after the players' choice.
    const std::size_t board = text.find("w: \"1\"");
    ASSERT_NE(board, std::string::npos);
    // Searched from the handover of "1" onwards, so that clock lines from earlier in the set-up
    // are passed over.
    const std::size_t clock = text.find("\nclock +", board);
    ASSERT_NE(clock, std::string::npos) << text;
    // "\nclock +" is 8 characters, so this is the first digit. A line "clock +18" would become
    // "clock +19".
    const std::size_t number = clock + 8, numberEnd = text.find('\n', number);
    const long ticks = std::stol(text.substr(number, numberEnd - number));
    text.replace(number, numberEnd - number, std::to_string(ticks + 1));
    // The number of calls is unchanged but the checksum is not; without a new end line the reader
    // would refuse the text before the replay began.
    const Replayed replayed = replaySession(resealed(text));
    EXPECT_EQ(replayed.status, recording::ReplayEndedStatus);
    EXPECT_NE(replayed.message.find("left the recording"), std::string::npos) << replayed.message;
    // It played on the same screens until the computer moved elsewhere.
    ASSERT_LT(replayed.screens.size(), recorded.screens.size());
    // Index 7 is the eighth idle point, where the typist gives the last of its eight set-up keys,
    // before the changed reading can have an effect.
    EXPECT_TRUE(replayed.screens[7] == recorded.screens[7]);
}

}  // namespace
}  // namespace korvane::testing
