// Clicks in the real window: xdotool moves the pointer and presses the left button on the
// choices of every screen, in windows of two sizes and in fullscreen (sharp and exact
// pixels), through a whole two-player game. After every press the window's F12 screenshot
// must be the headless host's screenshot of the same script written with `click` tokens,
// and of the script with the keys those clicks stand for. Presses on the black bars beside
// the picture, and during a message's pause, change nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PictureDifference.h"
#include "XvfbFixture.h"
#include "XvfbSession.h"
#include "hosts/common/PngFile.h"
#include "support/Reversi.h"
#include "support/Scratch.h"

#ifndef KORVANE_BINARY
#error "KORVANE_BINARY must name the korvane executable"
#endif

namespace korvane {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where the window should show a frame, found from the README's rules by trying every size
// rather than by the scaler's arithmetic, so that a fault there cannot hide here. Exact: the
// largest whole multiple of 5 x 6 display pixels a pixel that fits, else the largest whole
// square. Sharp (and an area too small for one display pixel a pixel): of the rectangles with
// one side given and the other 4:3 of it to the nearest display pixel (a half up), the largest
// that fits. Centred either way, an odd spare pixel going right or down.
Rect pictureIn(bool exact, int frameWidth, int frameHeight, int areaWidth, int areaHeight) {
    long width = 0, height = 0;
    const auto fits = [&](long w, long h) { return w >= 1 && h >= 1 && w <= areaWidth && h <= areaHeight; };
    const auto consider = [&](long w, long h) {
        if (fits(w, h) && w * h > width * height) width = w, height = h;
    };
    if (exact) {
        for (long m = 1; fits(5 * m * frameWidth, 6 * m * frameHeight); ++m)
            consider(5 * m * frameWidth, 6 * m * frameHeight);
        if (width == 0)
            for (long k = 1; fits(k * frameWidth, k * frameHeight); ++k)
                consider(k * frameWidth, k * frameHeight);
    }
    if (width == 0) {
        for (long h = 1; h <= areaHeight; ++h)
            consider((8 * h + 3) / 6, h);  // 4h / 3, to the nearest
        for (long w = 1; w <= areaWidth; ++w)
            consider(w, (6 * w + 4) / 8);  // 3w / 4, to the nearest, a half up
    }
    const int x = static_cast<int>((areaWidth - width) / 2), y = static_cast<int>((areaHeight - height) / 2);
    return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

long ceilDiv(long n, long d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); }

// The display pixels of one axis that show frame pixel `f`: those whose centres lie in it
// (where a press falls on it), or only those wholly inside it (where its colour is exact,
// as the sharp picture mixes colours only on a pixel's edge). The first, the middle or the
// last of them (`which` -1, 0, 1), counted from the picture's edge; -1 when there is none.
int displayPixelIn(int f, int frameSize, int pictureSize, int which, bool wholly = false) {
    const long from = static_cast<long>(f) * pictureSize, to = (static_cast<long>(f) + 1) * pictureSize;
    const long first = wholly ? ceilDiv(from, frameSize) : ceilDiv(2 * from - frameSize, 2L * frameSize);
    const long last = wholly ? to / frameSize - 1 : ceilDiv(2 * to - frameSize, 2L * frameSize) - 1;
    if (first > last) return -1;
    return static_cast<int>(which < 0 ? first : which > 0 ? last : (first + last) / 2);
}

enum class Bar { None, Left, Right, Top, Bottom };

// One press. On the picture: at frame pixel (x, y), on the first, middle or last of the
// display pixels that show it along each axis, standing for `keys` (key-script tokens; empty
// for a press on nothing). On a bar: just outside the picture's edge, beside its middle.
struct Press {
    std::string what;
    int x = 0, y = 0;
    int alongX = 0, alongY = 0;
    std::string keys;
    Bar bar = Bar::None;
    bool duringPause = false;   // a press on an occupied cell, with another press during its pause
    bool checkPicture = false;  // the screen after it checked as the X server shows it
};

std::string keyToken(const KeyValue& key) {
    return key.isExtended(scan::Right)  ? "Right"
           : key.isExtended(scan::Left) ? "Left"
           : key.isExtended(scan::Up)   ? "Up"
           : key.isExtended(scan::Down) ? "Down"
                                        : "Enter";
}

struct WindowCase {
    const char* name;
    std::vector<std::string> options;
    int width = 0, height = 0;  // the window resized to this; 0 for the size it opens at
    bool fullscreen = false;
    bool exact = false;
    bool pause = false;  // also press during a message's pause
    char answer = 'N';   // to "ANOTHER GAME [Y/N]"; "Y" is followed by a new game and Quit
};
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

// The presses of a whole run, from the title to the end of the program: every kind of
// choice, presses beside choices and on the bars, and a planned two-player game.
std::vector<Press> pressesFor(const WindowCase& c) {
    std::vector<Press> p;
    const auto bars = [&p](const std::string& screen) {
        for (Bar b : {Bar::Left, Bar::Right, Bar::Top, Bar::Bottom})
            p.push_back({"the bar beside the " + screen, 0, 0, 0, 0, "", b});
    };
    // The text mode: cells of 8 x 16 in 640 x 400.
    bars("title");
    p.push_back({"the title's last pixel", 639, 399, 1, 1, "Space"});
    p.push_back({"just past \"2. VGA\"", 48, 88, -1, -1, ""});
    p.push_back({"the heading \"Select Video Type\"", 20, 40, 0, 0, ""});
    p.push_back({"the last pixel of \"2. VGA\"", 47, 95, 1, 1, "\"2\"", Bar::None, false, true});
    // The graphics modes: cells of 8 x 8 in 320 x 200.
    p.push_back({"just past \"9 = LIGHT BLUE\"", 112, 76, -1, 0, ""});
    p.push_back({"the end of \"9 = LIGHT BLUE\"", 111, 72, 1, -1, "\"9\" Enter"});
    p.push_back({"the start of \"12 = LIGHT RED\"", 0, 103, -1, 1, "\"12\" Enter"});
    p.push_back({"the heading \"PLAYERS\"", 260, 68, 0, 0, ""});
    p.push_back({"the board during the players question", 145, 87, 0, 0, ""});
    p.push_back({"the end of \"2. TWO\"", 287, 96, 1, -1, "\"2\"", Bar::None, false, true});
    bars("board");
    if (c.pause) p.push_back({"the occupied cursor cell", 105, 87, 0, 0, "Enter", Bar::None, true});
    p.push_back({"the first pixel of \"P\"ass", 248, 152, -1, -1, "\"P\""});
    p.push_back({"the last pixel of \"P\"ass", 295, 159, 1, 1, "\"P\""});

    // A game of random legal moves by both sides; cells pressed on their top-left pixel (a
    // grid line's crossing, which belongs to the cell), their middle, or their last pixel.
    std::uint32_t seed = testing::FirstPlanSeed;
    std::vector<testing::PlannedTurn> plan;
    testing::planGame(seed, 9, 12, plan);
    int cursor = 44, turn = 0;
    for (const testing::PlannedTurn& t : plan) {
        ++turn;
        if (t.pass) {
            p.push_back({"\"P\"ass in turn " + std::to_string(turn), 271, 155, 0, 0, "\"P\""});
            continue;
        }
        std::vector<KeyValue> keys;
        testing::keysForPlacing(cursor, t.cell, keys);
        std::string tokens;
        for (const KeyValue& key : keys)
            tokens += keyToken(key) + " ";
        const int column = t.cell % 10, row = t.cell / 10, corner = turn % 3 - 1;
        const int x = 15 + 20 * column + (corner < 0 ? 0 : corner > 0 ? 19 : 10);
        const int y = 15 + 16 * row + (corner < 0 ? 0 : corner > 0 ? 15 : 8);
        p.push_back(
            {"cell " + std::to_string(t.cell) + " in turn " + std::to_string(turn), x, y, corner, corner, tokens});
        cursor = t.cell;
    }
    p.push_back({"the slash between the answers", 122, 195, 0, 0, ""});
    p.push_back({"the board at the final count", 105, 87, 0, 0, ""});
    bars("final count");
    if (c.answer == 'Y') {
        p.push_back({"the \"Y\" of the replay question", 112, 199, -1, 1, "\"Y\""});
        p.push_back({"the start of \"2. TWO\"", 240, 103, -1, 1, "\"2\""});
        p.push_back({"the last pixel of \"Q\"uit", 295, 175, 1, 1, "\"Q\""});
    } else {
        p.push_back({"the \"N\" of the replay question", 135, 192, 1, -1, "\"N\""});
    }
    return p;
}

// A laptop's 16:9 screen: fullscreen has bars beside the sharp picture, and around the exact one.
class ClicksInTheWindow : public xvfb::OnXvfb<::testing::TestWithParam<WindowCase>, 1366, 768> {
  protected:
    void SetUp() override {
        OnXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (GetParam().fullscreen && !xvfb::haveTool("openbox")) GTEST_SKIP() << "openbox is not installed";
    }
    void TearDown() override {
        program_.kill();
        manager_.kill();
    }

    void xdo(const std::string& arguments) {
        int status = 0;
        const std::string out = xvfb::run("DISPLAY=" + display() + " xdotool " + arguments + " 2>&1", &status);
        ASSERT_EQ(status, 0) << "xdotool " << arguments << ": " << out;
    }

    std::string read(const std::string& file) const {
        std::ifstream in(folder_ + "/" + file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void startWindowManager() {
        manager_ = xvfb::startWindowManager(display());
        ASSERT_GT(manager_.pid, 0) << "openbox did not start";
    }

    void start(const WindowCase& c) {
        if (c.fullscreen) {
            ASSERT_NO_FATAL_FAILURE(startWindowManager());
        }
        std::vector<std::string> argv{KORVANE_BINARY, "--display", "window"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        program_ = xvfb::spawn(argv, xvfb::gameEnvironment(display(), folder_), folder_, folder_ + "/out.txt",
                               folder_ + "/err.txt");
        ASSERT_GT(program_.pid, 0);
        window_ = xvfb::findWindow(display(), program_.pid);
        ASSERT_NE(window_, 0u) << "no window appeared; stderr: " << read("err.txt");
        if (c.width) {
            ASSERT_NO_FATAL_FAILURE(xdo("windowsize " + std::to_string(window_) + " " + std::to_string(c.width) + " " +
                                        std::to_string(c.height)));
        }
        // The window manager makes the window fullscreen in its own time.
        const std::string notReady = xvfb::awaitReady(
            display(), window_,
            {.managed = c.fullscreen, .fullscreen = c.fullscreen, .width = c.width, .height = c.height});
        ASSERT_EQ(notReady, "") << "stderr: " << read("err.txt")
                                << (c.fullscreen && !manager_.running() ? "; openbox has ended" : "");
        geometry_ = xvfb::windowGeometry(display(), window_);
        if (c.fullscreen) {
            ASSERT_EQ(geometry_.width, ScreenWidth);
            ASSERT_EQ(geometry_.height, ScreenHeight);
        }
    }

    // Runs `actions` with xdotool, then F12, and reads the screenshot F12 wrote. F12 is the
    // window's own and saves the screen as it is when the window reads it, with the actions
    // before it read but perhaps not yet acted on; a screenshot asked for after this one was
    // written shows the screen once the game has handled them.
    IndexedImage screenshotAfter(const std::string& actions) {
        const std::string command = actions.empty() ? "key F12" : actions + " key F12";
        [&] { ASSERT_NO_FATAL_FAILURE(xdo(command)); }();
        std::string name;
        xvfb::waitUntil([&] {
            std::istringstream lines(read("out.txt"));
            std::size_t seen = 0;
            // A line is taken only once whole.
            for (std::string line; std::getline(lines, line) && !lines.eof(); ++seen)
                if (seen == shotsSeen_) name = line;
            return !name.empty();
        });
        if (name.empty()) {
            ADD_FAILURE() << "F12 wrote no screenshot in " << xvfb::Patience << " s; stderr: " << read("err.txt");
            return {};
        }
        ++shotsSeen_;
        return readIndexedPng(name);
    }

    // The screen once the game has handled `press` (see screenshotAfter).
    IndexedImage screenAfterHandling(const std::string& press) {
        screenshotAfter(press);
        return screenshotAfter("");
    }

    // The pointer moved onto a display pixel of the window, and the left button pressed there.
    static std::string clickAt(unsigned long window, int x, int y) {
        return "mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) +
               " click 1";
    }

    // The window point for a press on the screen now shown (a frame of `shown`'s size); false
    // for a bar this picture does not have.
    bool pointFor(const Press& press, const IndexedImage& shown, const WindowCase& c, int& x, int& y) const {
        const Rect r = pictureIn(c.exact, shown.width, shown.height, geometry_.width, geometry_.height);
        switch (press.bar) {
            case Bar::Left:
                x = r.x - 1, y = r.y + r.height / 2;
                return r.x > 0;
            case Bar::Right:
                x = r.x + r.width, y = r.y + r.height / 2;
                return x < geometry_.width;
            case Bar::Top:
                x = r.x + r.width / 2, y = r.y - 1;
                return r.y > 0;
            case Bar::Bottom:
                x = r.x + r.width / 2, y = r.y + r.height;
                return y < geometry_.height;
            case Bar::None:
                break;
        }
        const int dx = displayPixelIn(press.x, shown.width, r.width, press.alongX);
        const int dy = displayPixelIn(press.y, shown.height, r.height, press.alongY);
        EXPECT_GE(dx, 0) << press.what << ": no display pixel shows frame column " << press.x;
        EXPECT_GE(dy, 0) << press.what << ": no display pixel shows frame row " << press.y;
        x = r.x + dx, y = r.y + dy;
        return true;
    }

    // Makes the press (none when empty), then takes screenshots until one is `expected`. A
    // press made in the instant before the program waits again is dropped, as one made while
    // it is busy: it is made again once, when the game has handled it (several screenshots
    // later, each asked for once the one before was written) and the screen stayed `before`
    // for longer than a message's pause.
    IndexedImage awaitScreen(const IndexedImage& expected, const IndexedImage& before, const std::string& press,
                             const std::string& what) {
        const auto start = SteadyClock::now();
        bool pressedAgain = press.empty();
        int unchanged = 0;
        IndexedImage shot = screenshotAfter(press);
        const auto deadline = start + std::chrono::duration<double>(xvfb::Patience);
        while (!HasFatalFailure() && difference(shot, expected) != "" && SteadyClock::now() < deadline) {
            unchanged = difference(shot, before) == "" ? unchanged + 1 : 0;
            if (!pressedAgain && unchanged >= 3 && SteadyClock::now() - start > std::chrono::seconds(3)) {
                pressedAgain = true;
                ++pressedAgain_;
                unchanged = 0;
                shot = screenshotAfter(press);
                continue;
            }
            shot = screenshotAfter("");
        }
        EXPECT_EQ(difference(shot, expected), "") << "after a press on " << what;
        return shot;
    }

    // The picture the X server shows is the screenshot, display pixel for frame pixel, where
    // the presses are computed to fall: every display pixel wholly inside a frame pixel has
    // that pixel's palette colour. A blinking text cursor may cover up to 16 frame pixels.
    void expectPictureWhereComputed(const IndexedImage& shot, const WindowCase& c) {
        const Rect r = pictureIn(c.exact, shot.width, shot.height, geometry_.width, geometry_.height);
        const int allowed = shot.width == 640 ? 16 : 0;
        int wrong = -1;
        std::string first;
        // The screenshot is the screen; the window shows it once presented.
        const bool shown = xvfb::waitUntil([&] {
            const xvfb::Capture capture = xvfb::captureRoot(display());
            if (capture.width != ScreenWidth || capture.height != ScreenHeight) return false;
            wrong = 0;
            for (int fy = 0; fy < shot.height; ++fy) {
                const int dy = displayPixelIn(fy, shot.height, r.height, 0, true);
                for (int fx = 0; fx < shot.width && dy >= 0; ++fx) {
                    const int dx = displayPixelIn(fx, shot.width, r.width, 0, true);
                    if (dx < 0) continue;
                    const Rgb colour = shot.palette[shot.at(fx, fy)];
                    const std::uint32_t want = (std::uint32_t{colour.r} << 16) | (colour.g << 8) | colour.b;
                    const std::uint32_t got = capture.at(geometry_.x + r.x + dx, geometry_.y + r.y + dy);
                    if (got != want && wrong++ == 0)
                        first = "frame pixel (" + std::to_string(fx) + ", " + std::to_string(fy) + ")";
                }
            }
            return wrong <= allowed;
        });
        if (!shown)
            ADD_FAILURE() << "waited " << xvfb::Patience << " s for the screenshot in the window; " << wrong
                          << " frame pixels are not shown where the presses are aimed, the first " << first;
    }

    const testing::Scratch scratch_;
    const std::string folder_ = scratch_.path().string();
    xvfb::Process program_, manager_;
    unsigned long window_ = 0;
    xvfb::Geometry geometry_;
    std::size_t shotsSeen_ = 0;
    int pressedAgain_ = 0;
};

TEST_P(ClicksInTheWindow, ShowTheHeadlessScreensOfTheirClicksAndKeys) {
    const WindowCase& c = GetParam();
    const std::vector<Press> presses = pressesFor(c);

    // The same run headless: by clicks, and by the keys they stand for, a screenshot after each.
    std::ostringstream byClicks, byKeys;
    byClicks << "shot c0.png\n";
    byKeys << "shot k0.png\n";
    int shots = 1;
    for (const Press& p : presses) {
        if (p.bar != Bar::None) continue;
        byClicks << "click " << p.x << " " << p.y << " shot c" << shots << ".png\n";
        byKeys << p.keys << " shot k" << shots << ".png\n";
        ++shots;
    }
    std::ofstream(folder_ + "/clicks.keys") << byClicks.str();
    std::ofstream(folder_ + "/keys.keys") << byKeys.str();
    for (const char* script : {"clicks.keys", "keys.keys"}) {
        int status = -1;
        const std::string out = xvfb::run(
            "cd " + folder_ + " && " + KORVANE_BINARY + " --display headless --keys " + script + " 2>&1", &status);
        ASSERT_EQ(status, 0) << script << ": " << out;
    }
    std::vector<IndexedImage> expected;
    for (int i = 0; i < shots - 1; ++i) {
        expected.push_back(readIndexedPng(folder_ + "/c" + std::to_string(i) + ".png"));
        ASSERT_EQ(difference(expected.back(), readIndexedPng(folder_ + "/k" + std::to_string(i) + ".png")), "")
            << "headless, the clicks and their keys differ at screenshot " << i;
    }

    ASSERT_NO_FATAL_FAILURE(start(c));
    IndexedImage shown = awaitScreen(expected[0], {}, "", "nothing (the title)");
    expectPictureWhereComputed(shown, c);
    std::size_t next = 1;
    int barsPressed = 0;
    for (const Press& p : presses) {
        if (HasFailure()) break;
        int x = 0, y = 0;
        if (!pointFor(p, shown, c, x, y)) continue;
        const std::string press = clickAt(window_, x, y);
        if (p.bar != Bar::None) {
            ++barsPressed;
            EXPECT_EQ(difference(screenAfterHandling(press), shown), "") << "a press on " << p.what;
            continue;
        }
        if (&p == &presses.back()) {
            xdo(press);
            break;
        }
        const IndexedImage& want = expected[next++];
        if (p.keys.empty()) {
            EXPECT_EQ(difference(screenAfterHandling(press), want), "") << "a press on " << p.what;
            EXPECT_EQ(difference(want, shown), "") << p.what << " is no choice, but headless it changed the screen";
            continue;
        }
        if (p.duringPause) {
            ASSERT_EQ(difference(want, shown), "") << "headless, the message left something behind";
            // The message shows for a second. A press on the same cell while it shows is
            // dropped; one that came too late to tell makes the message again, and is tried anew.
            bool inPause = false;
            for (int attempt = 0; attempt < 5 && !inPause; ++attempt) {
                IndexedImage message = screenshotAfter(press);
                const auto start = SteadyClock::now();
                while (difference(message, shown) == "" &&
                       SteadyClock::now() - start < std::chrono::duration<double>(xvfb::Patience))
                    message = screenshotAfter("");
                ASSERT_NE(difference(message, shown), "") << "no message after a press on " << p.what;
                inPause = difference(screenshotAfter(press), shown) != "";
                awaitScreen(want, message, "", p.what);
                bool again = false;
                const auto gone = SteadyClock::now();
                while (!again && SteadyClock::now() - gone < std::chrono::milliseconds(1300))
                    again = difference(screenshotAfter(""), want) != "";
                if (inPause) {
                    EXPECT_FALSE(again) << "a press during the pause acted after it";
                }
                if (again) awaitScreen(want, message, "", p.what);
            }
            EXPECT_TRUE(inPause) << "in five tries no press landed inside the pause";
            continue;
        }
        const IndexedImage before = shown;
        shown = awaitScreen(want, before, press, p.what);
        if (p.checkPicture) expectPictureWhereComputed(shown, c);
    }
    EXPECT_EQ(next, expected.size()) << "not every press was made";
    if (c.fullscreen || c.width) {
        EXPECT_GT(barsPressed, 0) << "this picture should have bars";
    }
    // A press pressed again now and then is a loaded machine; every other one would be a fault.
    EXPECT_LE(pressedAgain_, 2) << "presses were dropped";

    // The last press ended the program.
    const std::optional<int> status = program_.waitExit(xvfb::Patience);
    ASSERT_TRUE(status.has_value()) << "korvane did not end after the last press";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(read("err.txt"), "");
}

const WindowCase windowCases[] = {
    {"AsItOpens", {}, 0, 0, false, false, true, 'Y'},
    {"WideWithBars", {}, 1000, 600, false, false, false, 'N'},
    {"Fullscreen", {"--fullscreen"}, 0, 0, true, false, false, 'Y'},
    {"FullscreenExactPixels", {"--fullscreen", "--picture", "exact"}, 0, 0, true, true, false, 'N'},
};

INSTANTIATE_TEST_SUITE_P(Window, ClicksInTheWindow, ::testing::ValuesIn(windowCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace korvane
