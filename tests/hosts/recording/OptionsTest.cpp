// The recording options on the command line: where they go, and the one-line refusals.
#include <gtest/gtest.h>

#include "Options.h"

namespace korvane {
namespace {

// Runs one table of command lines through parseOptions to pin down which of --record, --replay and
// --to-keys go together, and with which displays and other options. A row is either good, with an
// empty error and the values expected, or refused, with a fragment of the message. The defaults
// let refused rows stop at the error and good rows name just what they set.
struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* error;  // empty when good
    const char* record = "";
    const char* replay = "";
    bool toKeys = false;
};

TEST(RecordingOptions, GoWhereTheyMeanSomething) {
    // A replay may be recorded again in the window, the terminal or with no display named, but not
    // headless.
    const std::vector<Case> cases{
        {"RecordInTheWindow", {"--display", "window", "--record", "a.rec"}, "", "a.rec"},
        {"RecordInTheTerminal", {"--display=terminal", "--record=a.rec"}, "", "a.rec"},
        {"RecordAKeyScript", {"--display", "headless", "--keys", "k", "--record", "a.rec"}, "", "a.rec"},
        {"ReplayWhereverItShows", {"--replay", "a.rec"}, "", "", "a.rec"},
        {"ReplayHeadless", {"--display", "headless", "--replay", "a.rec", "--screenshot", "s.png"}, "", "", "a.rec"},
        {"ToKeys", {"--replay", "a.rec", "--to-keys"}, "", "", "a.rec", true},
        {"RecordWithoutAFile", {"--record"}, "--record needs a value"},
        {"ToKeysWithoutAReplay", {"--to-keys"}, "--to-keys goes with --replay FILE alone"},
        {"ToKeysWithADisplay", {"--display", "headless", "--replay", "a.rec", "--to-keys"}, "--to-keys goes with"},
        {"ReplayWithKeys", {"--display", "headless", "--replay", "a.rec", "--keys", "k"}, "not --keys or --clock"},
        {"ReplayWithAClock", {"--display", "headless", "--replay", "a.rec", "--clock", "10:00:00"}, "not --keys"},
        {"RecordAReplayPlayedOn", {"--replay", "a.rec", "--record", "b.rec"}, "", "b.rec", "a.rec"},
        {"RecordAReplayInTheTerminal",
         {"--display", "terminal", "--replay=a.rec", "--record=b.rec"},
         "",
         "b.rec",
         "a.rec"},
        {"RecordAHeadlessReplay",
         {"--display", "headless", "--replay", "a.rec", "--record", "b.rec"},
         "in the window or the terminal"},
        {"RecordWithToKeys", {"--replay", "a.rec", "--record", "b.rec", "--to-keys"}, "--to-keys goes with"},
        {"HeadlessWithNeither", {"--display", "headless"}, "needs --keys SCRIPT or --replay FILE"},
        {"ScreenshotOfAWindowReplay", {"--replay", "a.rec", "--screenshot", "s.png"}, "need --display headless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OptionsResult r = parseOptions(c.arguments);
        // An empty fragment is found in any text, so for good rows this line proves nothing; the
        // next one does, by asking that the error be empty exactly when the row's is.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_EQ(r.error.empty(), std::string(c.error).empty()) << r.error;
        // A refused command line has no options worth comparing.
        if (!r.error.empty()) continue;
        EXPECT_EQ(r.options.recordFile.value_or(""), c.record);
        EXPECT_EQ(r.options.replayFile.value_or(""), c.replay);
        EXPECT_EQ(r.options.toKeys, c.toKeys);
    }
}

}  // namespace
}  // namespace korvane
