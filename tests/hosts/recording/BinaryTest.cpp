// The real korvane binary with --record, --replay and --to-keys, in a scratch folder: the
// exit statuses, the one-line messages, the screenshots, and a replay that writes nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "RecordingFixtures.h"
#include "support/RunBinary.h"
#include "support/Scratch.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

using Outcome = BinaryOutcome;

// Runs the built program as a child process in a scratch folder and judges it from outside, by
// exit status, standard error and the files it leaves. Most tests first record a game from a key
// script, then replay that recording or an altered copy of it, and compare screenshots byte for
// byte or messages by fragment. Altered copies pass through sealed() or resealed() where the end
// line has to fit the new text, and skip that where a broken ending is the point. Each test has a
// folder of its own, but the rows of a table share one.
Outcome runKorvane(const Scratch& dir, const std::vector<std::string>& arguments) {
    return runBinary(KORVANE_BINARY, dir.path(), arguments);
}

// True when the first line end is also the last character: "a\n" passes, "a" and "a\nb\n" do not.
// The empty check is needed because size() - 1 wraps round to npos for an empty text, which is
// just what find returns there.
bool oneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

std::vector<std::string> filesIn(const Scratch& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so two listings can be compared only once sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// The "1" before the first Down is the one key that differs from the two-player script further
// down, which has "2" there. The closing Q ends the program, and the next test but one cuts its
// recordings at the line of that key.
const std::string onePlayer = "Space \"2\" \"9\" Enter \"12\" Enter \"1\" Down Down Enter Left Enter Q\n";

TEST(RecordingBinary, ARecordedRunReplaysHeadlessToTheSameLastScreen) {
    Scratch dir;
    dir.write("one.keys", onePlayer);
    const Outcome played = runKorvane(
        dir, {"--display", "headless", "--keys", "one.keys", "--record", "one.rec", "--screenshot", "played.png"});
    // If the first run fails there is no recording to replay, so the test stops here with the
    // program's own message.
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.err, "");
    const Outcome replayed =
        runKorvane(dir, {"--display", "headless", "--replay", "one.rec", "--screenshot", "replayed.png"});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(readFile(dir / "replayed.png"), readFile(dir / "played.png"));
    const std::string text = readFile(dir / "one.rec");
    // rfind with position 0 looks at the start alone, so this asks whether the text begins with
    // the header.
    EXPECT_EQ(text.rfind("korvane-recording 1 korvane ", 0), 0u) << text;
    EXPECT_NE(text.find("\nend "), std::string::npos);
}

TEST(RecordingBinary, ExitStatusesAndMessagesOfBadAndUsedUpRecordings) {
    Scratch dir;
    dir.write("one.keys", onePlayer);
    ASSERT_EQ(runKorvane(dir, {"--display", "headless", "--keys", "one.keys", "--record", "one.rec"}).status, 0);
    const std::string good = readFile(dir / "one.rec");
    std::string future = good;
    // Replaces the 11 characters of "recording 1". The digit is at column 19 of the header, after
    // the 17 of "korvane-recording" and a blank, which is the 1:19 the message must name.
    future.replace(future.find("recording 1"), 11, "recording 7");
    dir.write("future.rec", future);
    // Takes off the end line, adds a wait answered with one more key after the Q that quits, and
    // seals the text again: well formed, but with a call the program does not come to.
    dir.write("extra.rec", sealed(good.substr(0, good.rfind("end ")) + "w: \"1\"\n"));
    // Everything before the wait that took Q, with + 1 keeping the line end of the line before.
    // Sealed, it is a whole recording that runs out of keys; the same text unsealed, in cut.rec,
    // is one that breaks off.
    dir.write("usedup.rec", sealed(good.substr(0, good.find("\nw: \"Q\"") + 1)));
    dir.write("cut.rec", good.substr(0, good.find("\nw: \"Q\"") + 1));
    dir.write("bad.keys", "Space Hyper\n");
    // A relative link target is resolved from the link's own folder, so this leads to the one.keys
    // beside it.
    fs::create_symlink("one.keys", dir / "link.keys");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* says;
    };
    // Status 2 goes with command lines and files that are refused, 3 with a replay and a recording
    // that do not end together, and 1 with a key script that cannot be made. Rows run in order in
    // one folder and several read one.keys and one.rec, so a row that damaged either would upset
    // later ones. new.rec does not exist beforehand, so its two spellings have to be matched as
    // paths.
    const std::vector<Case> cases{
        {"FutureFormat",
         {"--display", "headless", "--replay", "future.rec"},
         2,
         "korvane: future.rec:1:19: format version 7 is newer"},
        {"Missing",
         {"--display", "headless", "--replay", "none.rec"},
         2,
         "korvane: cannot read recording none.rec: No such file"},
        {"Folder", {"--display", "headless", "--replay", "."}, 2, "cannot read recording .: Is a directory"},
        {"UsedUp",
         {"--display", "headless", "--replay", "usedup.rec", "--screenshot", "usedup.png"},
         3,
         "korvane: the recording is used up while the program waits for a key"},
        {"CutShort", {"--display", "headless", "--replay", "cut.rec"}, 3, "korvane: the recording ends early, at line"},
        {"KeysAtCallsThatNeverCome",
         {"--display", "headless", "--replay", "extra.rec"},
         3,
         "but the recording goes on at line"},
        {"CannotBeCreated",
         {"--display", "headless", "--keys", "one.keys", "--record", "no/such/folder.rec", "--screenshot", "never.png"},
         2,
         "korvane: cannot create recording no/such/folder.rec: No such file or directory"},
        {"BadScriptCreatesNoRecording",
         {"--display", "headless", "--keys", "bad.keys", "--record", "bad.rec"},
         2,
         "korvane: bad.keys:1:7: unknown key"},
        // What a run writes never replaces what it reads, nor the other file it writes.
        {"RecordOverTheKeyScript",
         {"--display", "headless", "--keys", "one.keys", "--record", "one.keys"},
         2,
         "korvane: --record and --keys name the same file, one.keys, and the key script would be lost"},
        {"ScreenshotOverTheKeyScriptThroughALink",
         {"--display", "headless", "--keys", "link.keys", "--screenshot", "one.keys"},
         2,
         "--screenshot and --keys name the same file"},
        {"ScreenshotOverTheReplay",
         {"--display", "headless", "--replay", "one.rec", "--screenshot", "./one.rec"},
         2,
         "--screenshot and --replay name the same file, ./one.rec, and the recording would be lost"},
        {"ScreenshotOverTheRecording",
         {"--display", "headless", "--keys", "one.keys", "--record", "new.rec", "--screenshot",
          "../" + dir.path().filename().string() + "/new.rec"},
         2,
         "--screenshot and --record name the same file"},
        {"NoKeyScriptForTheComputer", {"--replay", "one.rec", "--to-keys"}, 1, "the computer's move"},
        {"ReplayWithKeys",
         {"--display", "headless", "--replay", "one.rec", "--keys", "one.keys"},
         2,
         "not --keys or --clock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = runKorvane(dir, c.arguments);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_TRUE(oneLine(o.err)) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    // The used-up replay leaves its last screen; the recording that could not be made
    // started nothing.
    EXPECT_TRUE(fs::exists(dir / "usedup.png"));
    EXPECT_FALSE(fs::exists(dir / "never.png"));
    // Holds only if the key script is read through before the recording file is created.
    EXPECT_FALSE(fs::exists(dir / "bad.rec"));
    EXPECT_FALSE(fs::exists(dir / "new.rec"));
    // The refusals must come before any file is opened for writing, since opening alone could
    // empty it.
    EXPECT_EQ(readFile(dir / "one.keys"), onePlayer);
    EXPECT_EQ(readFile(dir / "one.rec"), good);
}

TEST(RecordingBinary, ToKeysPrintsTheKeyScriptOfATwoPlayerGame) {
    Scratch dir;
    dir.write("two.keys", "Space \"2\" \"9\" Enter \"12\" Enter \"2\" Down Down Enter Left Enter Q\n");
    ASSERT_EQ(runKorvane(dir, {"--display", "headless", "--keys", "two.keys", "--record", "two.rec", "--screenshot",
                               "played.png"})
                  .status,
              0);
    // Standard output must be the key script and nothing else, because it is written to again.keys
    // as it stands. A two-player game is needed: the one-player recording above is refused for the
    // computer's move.
    const Outcome keys = runKorvane(dir, {"--replay", "two.rec", "--to-keys"});
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_EQ(keys.err, "");
    dir.write("again.keys", keys.out);
    ASSERT_EQ(runKorvane(dir, {"--display", "headless", "--keys", "again.keys", "--screenshot", "again.png"}).status,
              0);
    EXPECT_EQ(readFile(dir / "again.png"), readFile(dir / "played.png"));
}

// Another version's recording is said to be one, whether it replays or not: a korvane whose
// queue held 15 keys lost the rest, which this one would not lose.
TEST(RecordingBinary, AnotherVersionsRecordingIsSaidToBeOne) {
    Scratch dir;
    dir.write("one.keys", onePlayer);
    ASSERT_EQ(runKorvane(dir, {"--display", "headless", "--keys", "one.keys", "--record", "one.rec"}).status, 0);
    const std::string ours = readFile(dir / "one.rec");
    // The + 1 keeps the line end, so a call line can be put straight after it.
    const std::string ourHeader = ours.substr(0, ours.find('\n') + 1);
    // One call, sealed by hand: the reader refuses it before it could count the calls.
    const std::string keysLost = "w: \"123456789012345\" drop 5 @786522\nend 1 00000000\n";
    struct Case {
        const char* name;
        std::string text;
        int status;
        std::vector<std::string> lines;  // what stderr says, line by line, each from its start
    };
    // The first row's text after the version starts with the old header's line end, so none is
    // added there. The last row keeps this program's header and so expects the refusal without the
    // line about another version.
    const std::vector<Case> cases{
        {"Replays",
         resealed("korvane-recording 1 korvane 0.0.1" + ours.substr(ours.find('\n'))),
         0,
         {"korvane: old.rec was recorded by korvane 0.0.1; this is korvane "}},
        {"LostKeysOfASmallerQueue",
         resealed("korvane-recording 1 korvane 0.0.1\n" + keysLost),
         2,
         {"korvane: old.rec was recorded by korvane 0.0.1; this is korvane ",
          "korvane: old.rec:2:22: keys lost after 15 keys at one call, though only a full queue of 4096 loses any: "
          "the recording was made by a korvane with a smaller queue"}},
        {"LostKeysUnderThisVersion", resealed(ourHeader + keysLost), 2, {"korvane: old.rec:2:22: keys lost after 15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("old.rec", c.text);
        const Outcome o = runKorvane(dir, {"--display", "headless", "--replay", "old.rec"});
        EXPECT_EQ(o.status, c.status) << o.err;
        std::istringstream said(o.err);
        std::string line;
        for (const std::string& expected : c.lines) {
            ASSERT_TRUE(std::getline(said, line)) << o.err;
            // Only the start is compared, as the line about versions ends with this program's own,
            // which the table leaves open.
            EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
        }
        // Nothing may follow the expected lines, so an extra message fails the case.
        EXPECT_FALSE(std::getline(said, line)) << o.err;
    }
}

// A hundred megabytes of noise is refused from its first bytes, without reading it all.
TEST(RecordingBinary, RefusesNoiseInOneLine) {
    Scratch dir;
    {
        std::ofstream noise(dir / "noise.rec", std::ios::binary);
        // A fixed seed gives the same bytes on every run and with every standard library.
        std::mt19937 random(21);
        for (int i = 0; i < 4096; ++i)
            noise.put(static_cast<char>(random()));
    }
    // Grows the file to 104857600 bytes; what lies past the 4096 written reads as zeros. The
    // stream's block has ended by now, so its bytes are already in the file.
    fs::resize_file(dir / "noise.rec", 100u << 20);
    const Outcome o = runKorvane(dir, {"--display", "headless", "--replay", "noise.rec"});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(oneLine(o.err)) << o.err;
    EXPECT_NE(o.err.find("noise.rec:1:1: not a recording"), std::string::npos) << o.err;
}

// What a recording holds is what the host said: a message shown escaped, and no file
// written, whatever the lines name.
TEST(RecordingBinary, AHostileRecordingWritesNothingAndRunsNothing) {
    Scratch dir;
    // The doubled backslashes put the escapes into the recording as text; the control bytes would
    // first arise when the line is read.
    const std::string hostile =
        "korvane-recording 1 korvane 1.0.0\n"
        "w: \" \" @786522\n"
        "w: \"$(touch pwn)\" @+1\n"
        "w: \"shot x.png`id`\"\n"
        "w: fail \"\\x1b]2;title\\x07 ../../etc/passwd\"\n";
    dir.write("hostile.rec", sealed(hostile));
    // Taken after hostile.rec is written, so the run must add no name to the list and remove none.
    const std::vector<std::string> before = filesIn(dir);
    const Outcome o = runKorvane(dir, {"--display", "headless", "--replay", "hostile.rec"});
    // Status 1, not the 2 of a refused recording: the replay gets as far as the recorded failure.
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_TRUE(oneLine(o.err)) << o.err;
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\x07'), std::string::npos) << o.err;
    EXPECT_EQ(filesIn(dir), before);
}

}  // namespace
}  // namespace korvane::testing
