// The real korvane binary on the headless host, run in a scratch folder: exit statuses, the
// one-line errors, and the indexed screenshots it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/PngFile.h"
#include "support/HeadlessRun.h"
#include "support/RunBinary.h"
#include "support/Scratch.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

using Outcome = BinaryOutcome;

// Starts the built program as a separate process in a scratch folder and judges it by what it
// leaves behind: exit status, standard output, standard error and PNG files. Most tests write a
// key script, run it through runScript or runKorvane, and then read the folder. Where the picture
// itself matters, the same script also runs inside the test through runProgram, and its frame is
// compared with the screenshot. The statuses tell endings apart: 0 for a normal end, 1 for a
// failure such as a screenshot that cannot be written, 2 for refused input, 3 for a script used
// up, 130 for a break.
Outcome runKorvane(const Scratch& dir, const std::vector<std::string>& arguments,
                   const std::vector<std::string>* environment = nullptr) {
    return runBinary(KORVANE_BINARY, dir.path(), arguments, environment);
}

// The script and the screenshot have relative names, which resolve because the program runs in
// `dir`. Extra arguments go after the fixed ones. The final picture is then found as end.png.
Outcome runScript(const Scratch& dir, const std::string& script, std::vector<std::string> more = {}) {
    dir.write("run.keys", script);
    std::vector<std::string> arguments{"--display", "headless", "--keys", "run.keys", "--screenshot", "end.png"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runKorvane(dir, arguments);
}

// The first newline must also be the last character, which rules out a second line as well as a
// missing end. The empty check comes first because back() on an empty string is undefined.
bool oneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1 &&
           text.rfind("korvane: ", 0) == 0;
}

// The PNG header itself: 8 bits per pixel, colour type 3 (indexed).
void expectIndexedPng(const fs::path& path, int width, int height, int paletteEntries, ScreenMode mode) {
    const std::string bytes = readFile(path);
    // The signature takes 8 bytes and the header chunk 25, so 33 is the least a PNG can have.
    // Bytes 24 and 25 follow the signature, the chunk's length and type, and two 4-byte sizes (8 +
    // 8 + 8). Stopping here keeps those reads inside the string.
    ASSERT_GE(bytes.size(), 33u) << path;
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(static_cast<int>(bytes[24]), 8) << "bit depth";
    EXPECT_EQ(static_cast<int>(bytes[25]), 3) << "colour type";
    const IndexedImage image = readIndexedPng(path.string());
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    // Stops on a wrong size, so that the loop does not index past the image's palette.
    ASSERT_EQ(static_cast<int>(image.palette.size()), paletteEntries);
    const PaletteTable& palette = paletteFor(mode);
    for (int i = 0; i < paletteEntries; ++i)
        ASSERT_TRUE(image.palette[i] == palette[i]) << "palette entry " << i;
}

// Space leaves the title and "1" picks the EGA mode on the video-type screen. The entries after it
// answer the prompts that lead to the board, where Q ends the run with status 0.
constexpr const char* toTheBoardAndQuit = "Space \"1\" \"9\" Enter \"12\" Enter \"2\" Q";

TEST(Binary, ShutdownEndsWithStatus0AndAClearedTextScreenshot) {
    Scratch dir;
    const Outcome run = runScript(dir, toTheBoardAndQuit);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The script plays in a 320 x 200 mode, yet the picture is 640 x 400 text: the program is back
    // in text mode before the last screenshot is taken.
    expectIndexedPng(dir / "end.png", 640, 400, 16, ScreenMode::Text80);
    const IndexedImage image = readIndexedPng((dir / "end.png").string());
    // Counting index 0 over the whole picture proves that the screen is blank, with no text left
    // on it.
    EXPECT_EQ(std::count(image.indices.begin(), image.indices.end(), 0), 640 * 400);
}

TEST(Binary, ScriptUsedUpEndsWithStatus3AfterTheScreenshot) {
    Scratch dir;
    const Outcome run = runScript(dir, "Space");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "korvane: key script ended\n");
    EXPECT_TRUE(fs::exists(dir / "end.png"));
    // It shows the screen the program was waiting on: the video type.
    const IndexedImage image = readIndexedPng((dir / "end.png").string());
    const std::unique_ptr<ProgramRun> same = runProgram("Space");
    const IndexedFrame frame = same->screen().frame();
    // std::equal reads as many indices from the frame as the image holds, so a picture of another
    // mode has to stop the test first.
    ASSERT_EQ(image.width, frame.width);
    EXPECT_TRUE(std::equal(image.indices.begin(), image.indices.end(), frame.indices));
}

struct ScreenshotCase {
    const char* name;
    const char* script;
    int width, height, paletteEntries;
    ScreenMode mode;
};

class Screenshot : public ::testing::TestWithParam<ScreenshotCase> {};

// These scripts just run out, hence status 3, and the picture shows the screen reached by then. An
// empty script stays at the title.
TEST_P(Screenshot, IsAnIndexedPngWithTheModesPalette) {
    const ScreenshotCase& c = GetParam();
    Scratch dir;
    const Outcome run = runScript(dir, c.script);
    EXPECT_EQ(run.status, 3);
    expectIndexedPng(dir / "end.png", c.width, c.height, c.paletteEntries, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Binary, Screenshot,
                         ::testing::Values(ScreenshotCase{"Title", "", 640, 400, 16, ScreenMode::Text80},
                                           ScreenshotCase{"Ega", "Space \"1\"", 320, 200, 16, ScreenMode::Ega16},
                                           ScreenshotCase{"Vga", "Space \"2\"", 320, 200, 256, ScreenMode::Vga256}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Binary, ScreenshotsNeverShowTheCursor) {
    Scratch dir;
    // The video-type screen shows the text cursor at row 7, column 1; the colour prompt its
    // typing cursor at row 18, column 24.
    const Outcome run = runScript(dir, "Space shot video.png \"1\"");
    EXPECT_EQ(run.status, 3);
    const IndexedImage video = readIndexedPng((dir / "video.png").string());
    // Text cells are 8 x 16 pixels, so row 7 covers y 96 to 111 and column 1 covers x 0 to 7. A
    // cursor drawn into the picture would leave an index other than 0 there.
    for (int y = 6 * 16; y < 7 * 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(video.at(x, y), 0) << x << "," << y;
    const IndexedImage prompt = readIndexedPng((dir / "end.png").string());
    // In the 320 x 200 mode cells are 8 x 8: row 18 is y 136 to 143, column 24 is x 184 to 191.
    for (int y = 17 * 8; y < 18 * 8; ++y)
        for (int x = 23 * 8; x < 24 * 8; ++x)
            ASSERT_EQ(prompt.at(x, y), 0) << x << "," << y;
}

TEST(Binary, SameScriptGivesByteIdenticalScreenshots) {
    const std::string script =
        "shot a.png Space \"2\" \"-1\" Enter wait 1.5 shot b.png \"9\" Enter \"12\" Enter \"2\" Right Enter";
    Scratch first, second;
    // The clock is fixed for both runs because the computer's moves are seeded from it; without
    // that the later pictures could differ from run to run.
    const Outcome one = runScript(first, script, {"--clock", "09:15:00.50"});
    const Outcome two = runScript(second, script, {"--clock", "09:15:00.50"});
    EXPECT_EQ(one.status, two.status);
    for (const char* name : {"a.png", "b.png", "end.png"}) {
        const std::string a = readFile(first / name), b = readFile(second / name);
        // Two empty contents would compare equal as well, so the match below means nothing without
        // this check.
        EXPECT_FALSE(a.empty()) << name;
        // A plain comparison instead of EXPECT_EQ, which would print the bytes of both files on
        // failure.
        EXPECT_TRUE(a == b) << name << " differs between two runs";
    }
}

TEST(Binary, BreakAtThePromptEndsWith130AfterTheScreenshot) {
    Scratch dir;
    const std::string script = "Space \"1\" \"12\" Ctrl+C";
    const Outcome run = runScript(dir, script);
    // 130 is 128 plus 2, the number of the interrupt signal, as shells report it. Here the break
    // comes as a key in the script while "12" is still unconfirmed at the prompt.
    EXPECT_EQ(run.status, 130);
    const IndexedImage image = readIndexedPng((dir / "end.png").string());
    const std::unique_ptr<ProgramRun> same = runProgram(script);
    EXPECT_EQ(same->status, 130);
    // The run inside the test proves that the break message is on the screen, and the comparison
    // below then proves that the screenshot was taken after it.
    EXPECT_EQ(rowText(same->screen(), 19).substr(0, 7), "*Break*");
    const IndexedFrame frame = same->screen().frame();
    ASSERT_EQ(image.width, frame.width);
    EXPECT_TRUE(std::equal(image.indices.begin(), image.indices.end(), frame.indices));
}

struct BadScriptCase {
    const char* name;
    const char* text;  // nullptr: the file does not exist; "" with directory: a folder
    bool directory;
    const char* where;  // what the line names after the file
};

class BadScript : public ::testing::TestWithParam<BadScriptCase> {};

TEST_P(BadScript, OneLineNamingTheFileAndStatus2) {
    const BadScriptCase& c = GetParam();
    Scratch dir;
    // With no folder and no text, nothing is created at all, which is the missing-file case.
    if (c.directory) fs::create_directory(dir / "run.keys");
    if (c.text) dir.write("run.keys", c.text);
    const Outcome run = runKorvane(dir, {"--display", "headless", "--keys", "run.keys", "--screenshot", "end.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(oneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find(std::string("run.keys") + c.where), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "end.png")) << "nothing ran";
}

INSTANTIATE_TEST_SUITE_P(Binary, BadScript,
                         ::testing::Values(BadScriptCase{"Missing", nullptr, false, ""},
                                           BadScriptCase{"AFolder", nullptr, true, ""},
                                           BadScriptCase{"UnknownKey", "Space\n  Bogus", false, ":2:3:"},
                                           BadScriptCase{"Unterminated", "Space \"1", false, ":1:7:"},
                                           BadScriptCase{"UnclosedGroup", "\n\n{Enter", false, ":3:1:"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct BadOptionCase {
    const char* name;
    std::vector<std::string> arguments;
};

class BadOption : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(BadOption, OneLineAndStatus2) {
    Scratch dir;
    // The script named by the cases really exists and is valid, so a refusal must come from the
    // options and not from an unreadable file.
    dir.write("k", "Space");
    const Outcome run = runKorvane(dir, GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(oneLine(run.err)) << run.err;
    // A refusal goes to standard error alone; standard output stays free for what was asked for,
    // such as the help text.
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Binary, BadOption,
    ::testing::Values(BadOptionCase{"HeadlessWithoutKeys", {"--display", "headless"}},
                      BadOptionCase{"UnknownOption", {"--frobnicate"}},
                      BadOptionCase{"UnknownDisplay", {"--display", "vnc"}},
                      BadOptionCase{"MissingValue", {"--display", "headless", "--keys"}},
                      BadOptionCase{"KeysWithoutHeadless", {"--keys", "k"}},
                      BadOptionCase{"ClockOutOfRange", {"--display", "headless", "--keys", "k", "--clock", "25:00:00"}},
                      BadOptionCase{"ClockWithoutSeconds",
                                    {"--display", "headless", "--keys", "k", "--clock", "12:00"}},
                      BadOptionCase{"ClockWithText", {"--display", "headless", "--keys", "k", "--clock", "noon"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The computer (colour 12) moves first, and its random trials are seeded from the clock: its
// first move shows which time of day the run started at.
TEST(Binary, ClockOptionSetsTheTimeTheRunStartsAt) {
    const std::string computerFirst = "Space \"1\" \"12\" Enter \"9\" Enter \"1\"";
    // The time of day in seconds: 82800 + 3540 + 59.99 = 86399.99, the same moment as 23:59:59.99
    // on the command line.
    const double lateEvening = 23 * 3600 + 59 * 60 + 59.99;
    const std::unique_ptr<ProgramRun> late = runProgram(computerFirst, lateEvening);
    const std::unique_ptr<ProgramRun> noon = runProgram(computerFirst);
    const IndexedFrame lateFrame = late->screen().frame(), noonFrame = noon->screen().frame();
    // The rest of the test depends on this. If both clocks led to the same first move, a program
    // that ignored --clock would pass.
    ASSERT_FALSE(std::equal(lateFrame.indices, lateFrame.indices + 320 * 200, noonFrame.indices))
        << "these two clocks must give the computer different first moves";
    struct Run {
        std::vector<std::string> clock;
        const IndexedFrame& expected;
    };
    // Covers both spellings, "--clock" with a separate value and "--clock=". The empty list shows
    // that a run without the option starts at noon.
    for (const Run& c :
         {Run{{"--clock", "23:59:59.99"}, lateFrame}, Run{{}, noonFrame}, Run{{"--clock=12:00:00"}, noonFrame}}) {
        Scratch dir;
        const Outcome run = runScript(dir, computerFirst, c.clock);
        EXPECT_EQ(run.status, 3);
        const IndexedImage image = readIndexedPng((dir / "end.png").string());
        ASSERT_EQ(image.width, 320);
        EXPECT_TRUE(std::equal(image.indices.begin(), image.indices.end(), c.expected.indices))
            << (c.clock.empty() ? "no --clock" : c.clock.back());
    }
}

TEST(Binary, HelpAndVersionExit0) {
    Scratch dir;
    const Outcome help = runKorvane(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--display"), std::string::npos);
    EXPECT_NE(help.out.find("--keys"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Outcome version = runKorvane(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("korvane ", 0), 0u) << version.out;
    // On empty output find gives npos, and size() - 1 wraps round to the same value, so this line
    // alone would pass; the prefix check above catches that case.
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
}

TEST(Binary, WithoutADisplayItSaysHowToRunIt) {
    Scratch dir;
    // The list names just PATH and HOME and no display variable, so the result does not depend on
    // the desktop the tests are started from.
    const std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=" + dir.path().string()};
    const Outcome run = runKorvane(dir, {}, &environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(oneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find("--display headless"), std::string::npos) << run.err;
}

// The lines of stderr; each must be the program's own (nothing from the PNG encoder).
std::vector<std::string> programLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void. A foreign line is reported and still collected, so the callers' line
        // counts see it too.
        EXPECT_EQ(line.rfind("korvane: ", 0), 0u) << line;
        lines.push_back(line);
    }
    return lines;
}

struct LastShotCase {
    const char* name;
    const char* script;
    const char* screenshot;
    int status;             // the run's own status, kept; a run that went well fails
    const char* endedLine;  // the line that says why the run ended, or ""
};

class LastScreenshotFails : public ::testing::TestWithParam<LastShotCase> {};

// A failing last screenshot adds its own line but does not hide how the run ended: 3 and 130 stay.
// Only a run that would have given 0 turns into 1, as in the shutdown case.
TEST_P(LastScreenshotFails, IsSaidOnceAndKeepsTheRunsStatus) {
    const LastShotCase& c = GetParam();
    Scratch dir;
    dir.write("run.keys", c.script);
    const Outcome run = runKorvane(dir, {"--display", "headless", "--keys", "run.keys", "--screenshot", c.screenshot});
    EXPECT_EQ(run.status, c.status);
    std::vector<std::string> lines = programLines(run.err);
    std::vector<std::string> expected;
    if (*c.endedLine) expected.push_back(c.endedLine);
    // One line more than the reason for the ending, if there is one. Stopping on a wrong count
    // also ensures that there is a last line to look at and remove.
    ASSERT_EQ(lines.size(), expected.size() + 1) << run.err;
    EXPECT_NE(lines.back().find(c.screenshot), std::string::npos) << run.err;
    // The screenshot's line comes last; with it gone, what remains must be exactly the reason for
    // the ending.
    lines.pop_back();
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Binary, LastScreenshotFails,
                         ::testing::Values(LastShotCase{"FullDeviceAfterTheScriptEnded", "Space", "/dev/full", 3,
                                                        "korvane: key script ended"},
                                           LastShotCase{"NoFolderAfterTheScriptEnded", "Space",
                                                        "no/such/folder/end.png", 3, "korvane: key script ended"},
                                           LastShotCase{"FullDeviceAfterShutdown", toTheBoardAndQuit, "/dev/full", 1,
                                                        ""},
                                           LastShotCase{"AfterBreak", "Space \"1\" Ctrl+C", "/dev/full", 130, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Binary, ShotInTheScriptThatCannotBeWrittenEndsTheRunWithStatus1) {
    Scratch dir;
    const Outcome run = runScript(dir, "Space shot /dev/full \"1\"");
    // Unlike the last screenshot, a shot inside the script stops the run at that point, so the
    // status is 1 and the line about a script used up does not appear.
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(programLines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
}

// Every byte a message shows is printable ASCII: nothing a script holds can drive the terminal.
bool printableLines(const std::string& text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the lower bound; where it is
    // unsigned they fail the upper one. DEL, 0x7F, is excluded too.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); });
}

struct HostileScriptCase {
    const char* name;
    std::string path;  // "" for run.keys, written from `text`
    std::string text;
    const char* says;  // part of the one line
};

// GoogleTest looks this up in the namespace of the type and uses it to print a parameter. It keeps
// control sequences and a million characters out of the test's own output.
void PrintTo(const HostileScriptCase& c, std::ostream* out) { *out << c.name; }

class HostileScript : public ::testing::TestWithParam<HostileScriptCase> {};

TEST_P(HostileScript, IsRefusedInOneShortPrintableLineWithStatus2) {
    const HostileScriptCase& c = GetParam();
    Scratch dir;
    std::string path = c.path;
    if (path.empty()) {
        dir.write("run.keys", c.text);
        path = "run.keys";
    }
    const Outcome run = runKorvane(dir, {"--display", "headless", "--keys", path, "--screenshot", "end.png"});
    EXPECT_EQ(run.status, 2);
    // The message is cut to 200 characters, so that a failure which echoes the huge key does not
    // flood the log.
    EXPECT_TRUE(oneLine(run.err)) << run.err.substr(0, 200);
    EXPECT_TRUE(printableLines(run.err)) << run.err.substr(0, 200);
    // Holds for the key of a million characters as well: the message has to give its size instead
    // of its full text.
    EXPECT_LT(run.err.size(), 200u);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "end.png")) << "nothing ran";
}

// The NUL case passes its length of 18, as a plain literal would end at the NUL; its file name
// starts at column 6, the place the message gives. /dev/zero has no end, so the limit must act
// while the data is being read.
INSTANTIATE_TEST_SUITE_P(
    Binary, HostileScript,
    ::testing::Values(HostileScriptCase{"TitleSequenceInAnUnknownKey", "", "Space \x1b]0;owned\x07 Enter",
                                        "unknown key '\\x1B]0;owned\\x07'"},
                      HostileScriptCase{"MillionCharacterKey", "", "Space " + std::string(1000000, 'k'),
                                        "(1000000 bytes)"},
                      HostileScriptCase{"BadWaitWithControls", "", "wait \x1b[2J", "not '\\x1B[2J'"},
                      HostileScriptCase{"NulInAShotName", "", std::string("shot a\0b.png Space", 18),
                                        "run.keys:1:6: a file name cannot hold a NUL byte"},
                      HostileScriptCase{"EndlessZeros", "/dev/zero", "", "64 MB"},
                      HostileScriptCase{"RandomBytes", "/dev/urandom", "", "/dev/urandom"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Binary, ScriptFileBeyondTheLimitIsRefusedBeforeItIsRead) {
    Scratch dir;
    // A sparse file: 200 MB long, with no disk behind it.
    dir.write("big.keys", "");
    // 200u << 20 is 209715200 bytes, well above the 64 MB the message names.
    fs::resize_file(dir / "big.keys", 200u << 20);
    const Outcome run = runKorvane(dir, {"--display", "headless", "--keys", "big.keys"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(oneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find("big.keys"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("64 MB"), std::string::npos) << run.err;
}

TEST(Binary, ScriptFromAPipeIsReadAsAStream) {
    Scratch dir;
    const Outcome run = runKorvane(dir, {"--display", "headless", "--keys", "/dev/stdin", "--screenshot", "end.png"});
    // stdin is /dev/null here: an empty script, which ends at the title.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "korvane: key script ended\n");
}

// A script's path comes from outside, in the message that it cannot be read and in the place
// of a bad token, as do a recording's.
TEST(Binary, PathsInMessagesAreShownEscaped) {
    Scratch dir;
    // The name on disk holds the raw control bytes; `shown` spells the same bytes with
    // backslashes, as the message must print them.
    const std::string name = "k\x1b]0;owned\x07.keys";
    const std::string shown = "k\\x1B]0;owned\\x07.keys";
    dir.write("ok.keys", "Space");
    const struct {
        const char* name;
        std::string contents;  // "" for no file at all
        std::vector<std::string> arguments;
        std::string says;
        // Cases that leave out the last two fields expect status 2 and an ordinary file. The
        // recording cut short is the exception with status 0: it prints its line but does not
        // fail.
        int status = 2;
        const char* linkTo = nullptr;  // the file is a link to this one
    } cases[] = {
        {"missing script", "", {"--display", "headless", "--keys", name}, "cannot read key script " + shown + ": "},
        {"bad token", "Space Bogus", {"--display", "headless", "--keys", name}, shown + ":1:7: unknown key"},
        {"missing recording", "", {"--display", "headless", "--replay", name}, "cannot read recording " + shown},
        {"bad recording", "nonsense\n", {"--display", "headless", "--replay", name}, shown + ":1:"},
        {"recording in no folder",
         "",
         {"--display", "headless", "--keys", "ok.keys", "--record", "none/" + name},
         "cannot create recording none/" + shown + ": "},
        {"recording on a full disk",
         "",
         {"--display", "headless", "--keys", "ok.keys", "--record", name},
         "cannot write recording " + shown + ": ",
         2,
         "/dev/full"},
        {"recording cut short",
         "korvane-recording 1 korvane 1.0.0\nw: \" \" @786522\n",
         {"--replay", name, "--to-keys"},
         shown + " ends early",
         0},
    };
    for (const auto& c : cases) {
        // The cases share one folder and one name, so what the last one left must go before a
        // "missing" case can be true. On a link this removes the link and not the device behind
        // it.
        fs::remove(dir / name);
        if (!c.contents.empty()) dir.write(name, c.contents);
        // /dev/full can be opened but refuses the data, which leads to "cannot write" where the
        // folder that does not exist leads to "cannot create".
        if (c.linkTo) fs::create_symlink(c.linkTo, dir / name);
        const Outcome run = runKorvane(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_TRUE(oneLine(run.err)) << c.name << ": " << run.err;
        EXPECT_TRUE(printableLines(run.err)) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    }
}

TEST(Binary, ShotNameInAnErrorIsShownEscaped) {
    Scratch dir;
    // The quotes let the name carry raw control bytes through the script. The folder does not
    // exist, so the name has to appear in the error.
    const Outcome run = runScript(dir, "shot \"no/such/\x1b]0;x\x07.png\" Space");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(oneLine(run.err)) << run.err;
    EXPECT_TRUE(printableLines(run.err)) << run.err;
    EXPECT_NE(run.err.find("no/such/\\x1B]0;x\\x07.png"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace korvane::testing
