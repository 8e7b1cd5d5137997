// A one-player game played in the real window with --record, typed by xdotool, then the
// recording replayed headless: its last screen must be the window's, index by index. The
// same recording with its first clock reading moved by a tick must not replay to it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PictureDifference.h"
#include "XvfbFixture.h"
#include "XvfbSession.h"
#include "hosts/common/PngFile.h"
#include "hosts/recording/Recording.h"
#include "support/RunBinary.h"
#include "support/Scratch.h"

#ifndef KORVANE_BINARY
#error "KORVANE_BINARY must name the korvane executable"
#endif

namespace korvane {
namespace {

using testing::Scratch;

// What the board screen (320 x 200) shows, read as the final count reads it: one pixel a cell.
struct BoardView {
    int discs = 0;              // cells holding a disc of either colour
    bool personToMove = false;  // the turn indicator in the person's light blue
    bool messageRowBlank = false;
    bool replayQuestion = false;  // "ANOTHER GAME [Y/N]" on the last row
};

bool anyPixel(const IndexedImage& image, int x0, int y0, int x1, int y1, int index) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (index < 0 ? image.at(x, y) != 0 : image.at(x, y) == index) return true;
    return false;
}

BoardView viewOf(const IndexedImage& image) {
    BoardView view;
    if (image.width != 320 || image.height != 200) return view;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            const int index = image.at(15 + 20 * column + 10, 15 + 16 * row + 8);
            if (index == 9 || index == 12) ++view.discs;
        }
    }
    view.personToMove = image.at(275, 30) == 9;
    // Row 9 of the side panel holds "COMPUTING" and "PASS!" while they show.
    view.messageRowBlank = !anyPixel(image, 248, 72, 320, 80, -1);
    view.replayQuestion = anyPixel(image, 0, 192, 144, 200, 14);
    return view;
}

// The recording with its first clock reading (a `clock N` line or an absolute @N) a tick
// later, and its end line made true again for the edit.
std::string withFirstReadingShifted(const std::string& text) {
    std::size_t at = std::string::npos, length = 0;
    std::istringstream lines(text);
    std::size_t lineStart = 0;
    for (std::string line; std::getline(lines, line) && at == std::string::npos; lineStart += line.size() + 1) {
        if (line.rfind("clock ", 0) == 0 && line.size() > 6 && line[6] != '+' && line[6] != '-') {
            at = lineStart + 6;
        } else if (const std::size_t sign = line.find(" @"); sign != std::string::npos && sign + 2 < line.size() &&
                                                             line[sign + 2] >= '0' && line[sign + 2] <= '9') {
            at = lineStart + sign + 2;
        }
    }
    if (at == std::string::npos) return "";
    while (at + length < text.size() && text[at + length] >= '0' && text[at + length] <= '9')
        ++length;
    std::string shifted = text;
    shifted.replace(at, length, std::to_string(std::stoll(text.substr(at, length)) + 1));
    const std::size_t endAt = shifted.rfind("\nend ") + 1;
    const std::string body = shifted.substr(0, endAt);
    const std::size_t countEnd = shifted.find(' ', endAt + 4);
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", recording::checksumOf(recording::ChecksumStart, body));
    return body + "end " + shifted.substr(endAt + 4, countEnd - endAt - 4) + " " + sum + "\n";
}

class RecordingInTheWindow : public xvfb::SuiteOnXvfb {
  protected:
    void TearDown() override { program_.kill(); }

    void xdo(const std::string& arguments) {
        int status = 0;
        const std::string out = xvfb::run("DISPLAY=" + display() + " xdotool " + arguments + " 2>&1", &status);
        ASSERT_EQ(status, 0) << "xdotool " << arguments << ": " << out;
    }

    // F12 is the window's own: it saves the screen as the window has it when it reads the key,
    // and names the file on stdout. Screenshots until one satisfies `shows`; the last either way.
    IndexedImage screenWhen(const std::string& awaited, const std::function<bool(const IndexedImage&)>& shows) {
        IndexedImage shot;
        const bool seen = xvfb::waitUntil([&] {
                              if (!program_.running()) return true;
                              shot = nextScreenshot();
                              return shot.width > 0 && shows(shot);
                          }) &&
                          shot.width > 0 && shows(shot);
        if (!seen)
            ADD_FAILURE() << "waited " << xvfb::Patience << " s for " << awaited
                          << "; stderr: " << testing::readFile(folder_ / "err.txt")
                          << (program_.running() ? "" : "; korvane has ended");
        return shot;
    }

    void typeWhileStopped(const std::string& keys) {
        ASSERT_EQ(::kill(program_.pid, SIGSTOP), 0);
        const bool stopped = xvfb::waitUntil([&] {
            const std::string stat = testing::readFile("/proc/" + std::to_string(program_.pid) + "/stat");
            const std::size_t name = stat.rfind(')');
            return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'T';
        });
        // Continued however this ends, so that a failure does not leave the program stopped.
        struct Continue {
            pid_t pid;
            ~Continue() { ::kill(pid, SIGCONT); }
        } resume{program_.pid};
        ASSERT_TRUE(stopped) << "korvane did not stop";
        ASSERT_NO_FATAL_FAILURE(xdo("key " + keys));
        // A request answered after the keys' is answered once the server has sent their events.
        ASSERT_NO_FATAL_FAILURE(xdo("getmouselocation"));
    }

    // Starts korvane in the window, in the test's folder, and returns its window once it can
    // be typed into; 0 after a failure.
    unsigned long startWindow(const std::vector<std::string>& options) {
        std::vector<std::string> argv{KORVANE_BINARY, "--display", "window"};
        argv.insert(argv.end(), options.begin(), options.end());
        program_ = xvfb::spawn(argv, xvfb::gameEnvironment(display(), folder_.path().string()), folder_.path().string(),
                               (folder_ / "out.txt").string(), (folder_ / "err.txt").string());
        shotsSeen_ = 0;
        if (program_.pid <= 0) return 0;
        const unsigned long window = xvfb::findWindow(display(), program_.pid);
        if (window == 0) {
            ADD_FAILURE() << "no window appeared; stderr: " << testing::readFile(folder_ / "err.txt");
            return 0;
        }
        const std::string notReady = xvfb::awaitReady(display(), window, {});
        if (!notReady.empty()) ADD_FAILURE() << notReady;
        return notReady.empty() ? window : 0;
    }

    static std::function<bool(const IndexedImage&)> showing(const IndexedImage& want) {
        return [&want](const IndexedImage& shot) { return difference(shot, want) == ""; };
    }

    // Types the start-up choices up to the board of a game against the computer, VGA, light
    // blue against light red, each screen checked against the headless host's (none of them
    // depends on the clock); the board is the last screen of opened_.
    void playOpening() {
        struct Step {
            std::string keys;  // for xdotool; the screen after them is the next shot
            std::string what;
        };
        const std::vector<Step> opening{{"space", "the video question"},
                                        {"2", "the first colour question"},
                                        {"9 Return", "the second colour question"},
                                        {"1 2 Return", "the players question"},
                                        {"1", "the board, the person to move"}};
        if (opened_.empty()) {
            folder_.write("opening.keys",
                          "shot s0.png Space shot s1.png \"2\" shot s2.png \"9\" Enter shot s3.png "
                          "\"12\" Enter shot s4.png \"1\" shot s5.png\n");
            testing::runBinary(KORVANE_BINARY, folder_.path(), {"--display", "headless", "--keys", "opening.keys"});
            for (std::size_t i = 0; i <= opening.size(); ++i) {
                opened_.push_back(readIndexedPng((folder_ / ("s" + std::to_string(i) + ".png")).string()));
                ASSERT_GT(opened_.back().width, 0) << "headless wrote no screenshot " << i;
            }
        }
        ASSERT_EQ(difference(screenWhen("the title", showing(opened_[0])), opened_[0]), "");
        for (std::size_t i = 0; i < opening.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(xdo("key " + opening[i].keys));
            ASSERT_EQ(difference(screenWhen(opening[i].what, showing(opened_[i + 1])), opened_[i + 1]), "");
        }
    }

    IndexedImage nextScreenshot() {
        if (!program_.running()) return {};
        [&] { ASSERT_NO_FATAL_FAILURE(xdo("key F12")); }();
        std::string name;
        // A line is taken only once whole.
        xvfb::waitUntil([&] {
            std::istringstream lines(testing::readFile(folder_ / "out.txt"));
            std::size_t seen = 0;
            for (std::string line; std::getline(lines, line) && !lines.eof(); ++seen)
                if (seen == shotsSeen_) name = line;
            return !name.empty() || !program_.running();
        });
        if (name.empty()) return {};
        ++shotsSeen_;
        return readIndexedPng(name);
    }

    Scratch folder_;
    xvfb::Process program_;
    std::size_t shotsSeen_ = 0;
    std::vector<IndexedImage> opened_;
};

TEST_F(RecordingInTheWindow, ReplaysHeadlessToTheWindowsLastScreenAndNotWithTheClockMoved) {
    const unsigned long window = startWindow({"--record", "game.rec"});
    ASSERT_NE(window, 0u);
    ASSERT_NO_FATAL_FAILURE(playOpening());

    // A move of the person's that always captures, then the computer's reply; should the
    // computer find no capture and pass, the person passes until it has moved.
    ASSERT_NO_FATAL_FAILURE(xdo("key Down Down Return"));
    const auto personAgain = [](int atLeast) {
        return [atLeast](const IndexedImage& shot) {
            const BoardView v = viewOf(shot);
            return v.personToMove && v.messageRowBlank && v.discs >= atLeast;
        };
    };
    BoardView view = viewOf(screenWhen("the person's disc and the person to move again", personAgain(5)));
    for (int pass = 0; pass < 3 && view.discs == 5; ++pass) {
        ASSERT_NO_FATAL_FAILURE(xdo("key p"));
        view = viewOf(screenWhen("the computer's disc", personAgain(6)));
    }
    ASSERT_GE(view.discs, 6) << "the computer never moved";

    // The person passes, and Esc waits in the queue for the computer's turn, whose first poll
    // reads it and ends the game at the final count. Typed apart, Esc could come after the
    // turn (a few microseconds) and end the program; the program is held stopped while both
    // are typed, so that it finds them together, as keys typed while it was busy.
    ASSERT_NO_FATAL_FAILURE(typeWhileStopped("p Escape"));
    const IndexedImage last =
        screenWhen("the final count", [](const IndexedImage& shot) { return viewOf(shot).replayQuestion; });
    ASSERT_TRUE(viewOf(last).replayQuestion);
    EXPECT_EQ(viewOf(last).discs, view.discs) << "the computer moved after Esc";

    ASSERT_TRUE(xvfb::closeWindow(display(), window));
    const std::optional<int> status = program_.waitExit(xvfb::Patience);
    ASSERT_TRUE(status.has_value()) << "korvane did not end when its window was closed";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(testing::readFile(folder_ / "err.txt"), "");

    const testing::BinaryOutcome replayed =
        testing::runBinary(KORVANE_BINARY, folder_.path(),
                           {"--display", "headless", "--replay", "game.rec", "--screenshot", "replayed.png"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(difference(readIndexedPng((folder_ / "replayed.png").string()), last), "");

    // The computer reseeds from the clock at every trial: a tick later, another game, or a
    // replay that parts from its recording (status 3).
    const std::string shifted = withFirstReadingShifted(testing::readFile(folder_ / "game.rec"));
    ASSERT_NE(shifted, "") << "the recording read no clock";
    folder_.write("shifted.rec", shifted);
    const testing::BinaryOutcome moved =
        testing::runBinary(KORVANE_BINARY, folder_.path(),
                           {"--display", "headless", "--replay", "shifted.rec", "--screenshot", "moved.png"});
    if (moved.status == 3) {
        EXPECT_NE(moved.err.find("left the recording"), std::string::npos) << moved.err;
    } else {
        EXPECT_EQ(moved.status, 0) << moved.err;
        EXPECT_NE(difference(readIndexedPng((folder_ / "moved.png").string()), last), "")
            << "a clock a tick later replayed to the same last screen";
    }
}

// A session that ends without unwinding (a lost X server ends it with _exit; SIGKILL skips
// the same destructors) leaves every line written before the wait for the player: a game
// saved there. Headless it replays to that screen and says where it ends; in the window the
// player plays on from it.
TEST_F(RecordingInTheWindow, ASessionKilledWhereItWaitedIsAGameSavedThere) {
    ASSERT_NE(startWindow({"--record", "cut.rec"}), 0u);
    ASSERT_NO_FATAL_FAILURE(playOpening());
    ASSERT_EQ(::kill(program_.pid, SIGKILL), 0);
    ASSERT_TRUE(program_.waitExit(xvfb::Patience).has_value()) << "korvane did not end on SIGKILL";
    const std::string text = testing::readFile(folder_ / "cut.rec");
    ASSERT_EQ(text.find("\nend "), std::string::npos) << "an end line, though nothing was unwound:\n" << text;

    const testing::BinaryOutcome replayed =
        testing::runBinary(KORVANE_BINARY, folder_.path(),
                           {"--display", "headless", "--replay", "cut.rec", "--screenshot", "replayed.png"});
    EXPECT_EQ(replayed.status, 3) << replayed.err;
    EXPECT_NE(replayed.err.find("the recording ends early, at line"), std::string::npos) << replayed.err;
    EXPECT_NE(replayed.err.find("where the program waits for a key"), std::string::npos) << replayed.err;
    EXPECT_EQ(difference(readIndexedPng((folder_ / "replayed.png").string()), opened_.back()), "");

    // The window replays it and hands the game over at the board: the person's move places a
    // disc, and the computer answers it.
    const unsigned long window = startWindow({"--replay", "cut.rec"});
    ASSERT_NE(window, 0u);
    ASSERT_EQ(difference(screenWhen("the board replayed", showing(opened_.back())), opened_.back()), "");
    ASSERT_NO_FATAL_FAILURE(xdo("key Down Down Return"));
    const BoardView view = viewOf(screenWhen("the person's disc and the computer's reply", [](const IndexedImage& s) {
        const BoardView v = viewOf(s);
        return v.personToMove && v.messageRowBlank && v.discs >= 5;
    }));
    EXPECT_GE(view.discs, 5);
    ASSERT_TRUE(xvfb::closeWindow(display(), window));
    const std::optional<int> status = program_.waitExit(xvfb::Patience);
    ASSERT_TRUE(status.has_value()) << "korvane did not end when its window was closed";
    EXPECT_EQ(*status, 0);
    const std::string err = testing::readFile(folder_ / "err.txt");
    EXPECT_NE(err.find("cut.rec ends early, at line"), std::string::npos) << err;
}

}  // namespace
}  // namespace korvane
