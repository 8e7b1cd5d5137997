// The window host for real: korvane runs on a private X server, xdotool types, and the
// picture is checked as the server shows it. Skipped only where Xvfb or the tools are missing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "XvfbFixture.h"
#include "XvfbSession.h"
#include "hosts/common/PngFile.h"
#include "support/Scratch.h"

#ifndef KORVANE_BINARY
#error "KORVANE_BINARY must name the korvane executable"
#endif

namespace korvane {
namespace {

struct Region {
    int x0, y0, x1, y1;
};

// Pixels of a region sorted by how they relate to one colour: exactly it, a darker shade of
// it (its edges blended with the black background), black, or anything else.
struct Tally {
    int exact = 0, shade = 0, black = 0, foreign = 0;
};

Tally tally(const xvfb::Capture& c, Region r, std::uint32_t colour) {
    Tally t;
    const int cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
    const int top = std::max({cr, cg, cb});
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            const std::uint32_t p = c.at(x, y);
            if (p == 0) {
                ++t.black;
            } else if (p == colour) {
                ++t.exact;
            } else {
                const int pr = (p >> 16) & 0xFF, pg = (p >> 8) & 0xFF, pb = p & 0xFF;
                const double s = static_cast<double>(std::max({pr, pg, pb})) / top;
                const bool darker =
                    s < 1.0 && std::abs(pr - cr * s) <= 2 && std::abs(pg - cg * s) <= 2 && std::abs(pb - cb * s) <= 2;
                ++(darker ? t.shade : t.foreign);
            }
        }
    }
    return t;
}

std::string describe(const Tally& t) {
    return "exact " + std::to_string(t.exact) + ", shade " + std::to_string(t.shade) + ", black " +
           std::to_string(t.black) + ", foreign " + std::to_string(t.foreign);
}

class WindowOnXvfb : public xvfb::SuiteOnXvfb {
  protected:
    void TearDown() override {
        program_.kill();
        manager_.kill();
    }

    // Screenshots go to the test's folder unless `environment` names another. Returns once the
    // window can be typed into: viewable, in the state asked for, with the focus.
    void start(const std::vector<std::string>& options = {}, const std::vector<std::string>& environment = {},
               const xvfb::Readiness& ready = {}) {
        auto env = xvfb::gameEnvironment(display(), folder_);
        for (const std::string& entry : environment) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            env.push_back(entry);
        }
        std::vector<std::string> argv = launcher_;
        argv.insert(argv.end(), {KORVANE_BINARY, "--display", "window"});
        argv.insert(argv.end(), options.begin(), options.end());
        program_ = xvfb::spawn(argv, env, folder_, folder_ + "/out.txt", folder_ + "/err.txt");
        ASSERT_GT(program_.pid, 0);
        window_ = xvfb::findWindow(display(), program_.pid);
        ASSERT_NE(window_, 0u) << "no window appeared; stderr: " << read("err.txt");
        const std::string notReady = xvfb::awaitReady(display(), window_, ready);
        ASSERT_EQ(notReady, "") << "stderr: " << read("err.txt")
                                << (ready.managed && !manager_.running() ? "; openbox has ended" : "");
        geometry_ = xvfb::windowGeometry(display(), window_);
    }

    void xdo(const std::string& arguments) {
        int status = 0;
        xvfb::run("DISPLAY=" + display() + " xdotool " + arguments + " 2>&1", &status);
        EXPECT_EQ(status, 0) << "xdotool " << arguments;
    }

    xvfb::Capture capture() const { return xvfb::captureRoot(display()); }

    // Captures until `ready` holds: the picture has been presented. On a timeout a failure
    // naming `awaited`; the last capture either way, for the checks to say what it showed.
    xvfb::Capture captureWhen(const std::string& awaited, const std::function<bool(const xvfb::Capture&)>& ready) {
        xvfb::Capture c;
        if (!xvfb::waitUntil([&] {
                c = capture();
                return c.width == ScreenWidth && c.height == ScreenHeight && ready(c);
            }))
            ADD_FAILURE() << "waited " << xvfb::Patience << " s for " << awaited
                          << "; the checks below say what showed";
        if (c.width != ScreenWidth || c.height != ScreenHeight) c = blank();
        return c;
    }

    // A black screen in place of a capture that could not be made, so that checks fail, not crash.
    static xvfb::Capture blank() {
        xvfb::Capture c;
        c.width = ScreenWidth;
        c.height = ScreenHeight;
        c.rgb.assign(static_cast<std::size_t>(ScreenWidth) * ScreenHeight * 3, 0);
        return c;
    }

    // A region of the picture given in frame pixels of a frame of this size, in screen pixels.
    Region inFrame(int frameWidth, int frameHeight, double fx0, double fy0, double fx1, double fy1) const {
        // The picture is the window's largest centred 4:3 rectangle.
        int w = geometry_.width, h = geometry_.height;
        if (w * 3 >= h * 4) {
            w = (h * 4 + 1) / 3;
        } else {
            h = (w * 3 + 2) / 4;
        }
        const double ox = geometry_.x + (geometry_.width - w) / 2, oy = geometry_.y + (geometry_.height - h) / 2;
        const double sx = static_cast<double>(w) / frameWidth, sy = static_cast<double>(h) / frameHeight;
        // Rounded inwards, so that rows blended with the neighbouring text stay outside.
        return {static_cast<int>(std::ceil(ox + fx0 * sx)), static_cast<int>(std::ceil(oy + fy0 * sy)),
                static_cast<int>(std::floor(ox + fx1 * sx)), static_cast<int>(std::floor(oy + fy1 * sy))};
    }

    std::string read(const std::string& file) const {
        std::ifstream in(folder_ + "/" + file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void closeAndExpectStatusZero() {
        ASSERT_TRUE(xvfb::closeWindow(display(), window_));
        const std::optional<int> status = program_.waitExit(xvfb::Patience);
        ASSERT_TRUE(status.has_value()) << "korvane did not end when its window was closed";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(read("err.txt"), "");
    }

    std::string xprop(const std::string& properties) const {
        return xvfb::run("DISPLAY=" + display() + " xprop -id " + std::to_string(window_) + " " + properties + " 2>&1");
    }

    // The path F12 printed on stdout after the `count` before it, waiting for it; a line is
    // taken only once whole.
    std::string nextScreenshot(std::size_t count) {
        std::string name;
        xvfb::waitUntil([&] {
            std::istringstream lines(read("out.txt"));
            std::size_t seen = 0;
            for (std::string line; std::getline(lines, line) && !lines.eof(); ++seen)
                if (seen == count) name = line;
            return !name.empty();
        });
        return name;
    }

    // The window's title, waiting until it holds `part`.
    std::string titleWith(const std::string& part) const {
        std::string title;
        xvfb::waitUntil([&] {
            title = xprop("_NET_WM_NAME");
            return title.find(part) != std::string::npos;
        });
        return title;
    }

    // What the program is started through, in the same process (an exec), or nothing.
    std::vector<std::string> launcher_;
    const testing::Scratch scratch_;
    const std::string folder_ = scratch_.path().string();
    xvfb::Process program_, manager_;
    unsigned long window_ = 0;
    xvfb::Geometry geometry_;
};

TEST_F(WindowOnXvfb, ShowsTheTitleAndTheLegendAsFourByThreeAndEndsWhenClosed) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The largest multiple of 320 x 240 that fits 1024 x 768.
    EXPECT_EQ(geometry_.width, 960);
    EXPECT_EQ(geometry_.height, 720);

    // The title in the 640 x 400 text picture: the logo (rows 2 to 11) in dark red, colour 4.
    const Region logo = inFrame(640, 400, 0, 16, 512, 176);
    xvfb::Capture c = captureWhen("the red logo of the title",
                                  [&](const xvfb::Capture& s) { return tally(s, logo, 0xAA0000).exact > 2000; });
    const Tally red = tally(c, logo, 0xAA0000);
    EXPECT_GT(red.exact, 2000) << describe(red);
    EXPECT_EQ(red.foreign, 0) << describe(red);
    // "Version 1.0" on row 16 in green, colour 2.
    const Tally green = tally(c, inFrame(640, 400, 0, 240, 88, 256), 0x00AA00);
    EXPECT_GT(green.exact, 100) << describe(green);
    EXPECT_EQ(green.foreign, 0) << describe(green);

    // The pause's cursor, under column 32 of row 23, blinks in grey: both phases are seen in
    // time, however slowly the captures come.
    const Region cursor = inFrame(640, 400, 248, 366, 256, 368);
    bool seenOn = false, seenOff = false;
    int foreign = 0;
    xvfb::waitUntil([&] {
        const xvfb::Capture shown = capture();
        if (shown.width != ScreenWidth) return false;
        const Tally t = tally(shown, cursor, 0xAAAAAA);
        if (t.foreign && foreign++ == 0) ADD_FAILURE() << "the cursor in a foreign colour: " << describe(t);
        seenOn = seenOn || t.exact >= 12;
        seenOff = seenOff || t.black == (cursor.x1 - cursor.x0) * (cursor.y1 - cursor.y0);
        return seenOn && seenOff;
    });
    EXPECT_TRUE(seenOn) << "the cursor never showed";
    EXPECT_TRUE(seenOff) << "the cursor never blinked off";

    // Space ends the pause, "2" picks VGA: the legend in the 320 x 200 picture.
    xdo("key --delay 40 space 2");
    const Region blueText = inFrame(320, 200, 0, 8, 64, 16);  // "1 = BLUE", row 2
    const Region greyText = inFrame(320, 200, 0, 0, 72, 8);   // "0 = BLACK", row 1, in grey
    c = captureWhen("the legend's blue \"1 = BLUE\"",
                    [&](const xvfb::Capture& s) { return tally(s, blueText, 0x0000AA).exact > 300; });
    const Tally blue = tally(c, blueText, 0x0000AA);
    EXPECT_GT(blue.exact, 300) << describe(blue);
    EXPECT_EQ(blue.foreign, 0) << describe(blue);
    const Tally grey = tally(c, greyText, 0x555555);
    EXPECT_GT(grey.exact, 300) << describe(grey);
    EXPECT_EQ(grey.foreign, 0) << describe(grey);

    // A wider window: the picture keeps 4:3, 800 x 600 between black bars 100 pixels wide.
    xdo("windowsize " + std::to_string(window_) + " 1000 600");
    ASSERT_EQ(xvfb::awaitReady(display(), window_, {.width = 1000, .height = 600}), "");
    geometry_ = xvfb::windowGeometry(display(), window_);
    ASSERT_EQ(geometry_.width, 1000);
    ASSERT_EQ(geometry_.height, 600);
    const Region leftBar{geometry_.x, geometry_.y, geometry_.x + 100, geometry_.y + 600};
    const Region rightBar{geometry_.x + 900, geometry_.y, geometry_.x + 1000, geometry_.y + 600};
    const Region wideBlue = inFrame(320, 200, 0, 8, 64, 16);
    ASSERT_EQ(wideBlue.x0, geometry_.x + 100);
    c = captureWhen("the legend between black bars", [&](const xvfb::Capture& s) {
        return tally(s, wideBlue, 0x0000AA).exact > 200 && tally(s, leftBar, 0).black == 100 * 600;
    });
    EXPECT_EQ(tally(c, leftBar, 0).black, 100 * 600);
    EXPECT_EQ(tally(c, rightBar, 0).black, 100 * 600);
    const Tally wide = tally(c, wideBlue, 0x0000AA);
    EXPECT_GT(wide.exact, 200) << describe(wide);
    EXPECT_EQ(wide.foreign, 0) << describe(wide);
    // Just left of the picture there is nothing: the text starts at the picture's edge.
    EXPECT_GT(tally(c, {wideBlue.x0, wideBlue.y0, wideBlue.x0 + 10, wideBlue.y1}, 0x0000AA).exact, 0);

    // F12 writes an indexed screenshot into the pictures folder and names it on stdout.
    xdo("key F12");
    const std::string name = nextScreenshot(0);
    ASSERT_FALSE(name.empty()) << "no screenshot name on stdout: " << read("out.txt");
    EXPECT_EQ(read("out.txt"), name + "\n");
    EXPECT_EQ(name.rfind(folder_ + "/korvane-", 0), 0u) << name;
    const IndexedImage shot = readIndexedPng(name);
    EXPECT_EQ(shot.aspect, ScreenPixelAspect) << "the pHYs chunk gives the pixels' 4:3 shape";
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 200);
    int blueIndices = 0;
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            blueIndices += shot.at(x, y) == 1;
    EXPECT_GT(blueIndices, 20);

    closeAndExpectStatusZero();
}

TEST_F(WindowOnXvfb, ClosingTheWindowDuringThePauseEndsWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(start());
    const Region logo = inFrame(640, 400, 0, 16, 512, 176);
    captureWhen("the red logo of the title",
                [&](const xvfb::Capture& s) { return tally(s, logo, 0xAA0000).exact > 2000; });
    closeAndExpectStatusZero();
}

TEST_F(WindowOnXvfb, TiesItselfToItsDesktopEntryByClassAndIcon) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string id = KORVANE_APP_ID;
    EXPECT_NE(xprop("WM_CLASS").find("= \"" + id + "\", \"" + id + "\""), std::string::npos) << xprop("WM_CLASS");
    const std::string icon = xprop("_NET_WM_ICON");
    for (const char* size : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)", "Icon (64 x 64)"})
        EXPECT_NE(icon.find(size), std::string::npos) << size << " missing from " << icon.substr(0, 200);
    closeAndExpectStatusZero();
}

// The keypad with NumLock off (as Xvfb starts) is the PC's cursor keys, and keypad Enter is
// Enter: the game reaches the same board as with the arrow keys, placing a disc included.
TEST_F(WindowOnXvfb, KeypadKeysWithNumLockOffAreTheArrowsAndEnter) {
    std::ofstream(folder_ + "/arrows.keys")
        << "Space \"2\" \"9\" Enter \"12\" Enter \"2\" Left Up Down Right Left Down Enter\n"
           "shot arrows.png Q\n";
    int status = 0;
    xvfb::run("cd " + folder_ + " && " + KORVANE_BINARY + " --display headless --keys arrows.keys", &status);
    ASSERT_EQ(status, 0);
    const IndexedImage headless = readIndexedPng(folder_ + "/arrows.png");

    ASSERT_NO_FATAL_FAILURE(start());
    xdo("key --delay 60 space 2 9 Return 1 2 Return 2 KP_Left KP_Up KP_Down KP_Right KP_Left KP_Down KP_Enter");
    // F12 is the window's own and acts at once, the typed keys when the game reads them:
    // screenshots until one shows the board the keys lead to.
    IndexedImage window;
    std::size_t shots = 0;
    xvfb::waitUntil([&] {
        xdo("key F12");
        const std::string shot = nextScreenshot(shots++);
        if (shot.empty()) return true;
        window = readIndexedPng(shot);
        return window.indices == headless.indices;
    });
    ASSERT_GT(window.width, 0) << "no screenshot; stderr: " << read("err.txt");
    EXPECT_EQ(window.indices, headless.indices) << "the keypad gave another board than the arrow keys";
    closeAndExpectStatusZero();
}

// Blinks and typed characters are shown by drawing only what changed, some of it sent to the
// server in small pieces: what the window then shows must be what a whole redraw shows.
TEST_F(WindowOnXvfb, SmallChangesShowWhatAWholeRedrawShows) {
    ASSERT_NO_FATAL_FAILURE(start());
    xdo("key --delay 40 space 2");  // the colour prompt, in text mode, its cursor blinking
    xdo("key --delay 60 1 3 BackSpace 2");
    const auto window = [&](const xvfb::Capture& c) {
        std::vector<std::uint32_t> pixels;
        for (int y = geometry_.y; y < geometry_.y + geometry_.height; ++y)
            for (int x = geometry_.x; x < geometry_.x + geometry_.width; ++x)
                pixels.push_back(c.at(x, y));
        return pixels;
    };
    const Region typedText = inFrame(640, 400, 176, 272, 200, 288);
    xvfb::Capture typed = captureWhen("\"12\" after the prompt",
                                      [&](const xvfb::Capture& c) { return tally(c, typedText, 0xFFFFFF).exact > 20; });
    EXPECT_GT(tally(typed, typedText, 0xFFFFFF).exact, 20) << "no \"12\" after the prompt";
    // Some blinks drawn as small changes, each seen to come.
    int blinks = 0;
    std::vector<std::uint32_t> before = window(typed);
    xvfb::waitUntil([&] {
        typed = capture();
        if (typed.width != ScreenWidth) return false;
        std::vector<std::uint32_t> now = window(typed);
        if (now != before) ++blinks;
        before = std::move(now);
        return blinks >= 3;
    });
    ASSERT_GE(blinks, 3) << "the cursor did not blink";
    // Unmapped and mapped again, the window is exposed and drawn whole; the cursor's phase
    // matches the first capture's again within a blink or two.
    xdo("windowunmap --sync " + std::to_string(window_) + " windowmap --sync " + std::to_string(window_));
    const bool same = xvfb::waitUntil([&] {
        const xvfb::Capture redrawn = capture();
        return redrawn.width == ScreenWidth && window(redrawn) == before;
    });
    EXPECT_TRUE(same) << "the window drawn whole differs from what the small changes left";
    closeAndExpectStatusZero();
}

// A placement changes parts of the board far apart (the disc, each line of turned discs, the
// turn indicator), each presented alone: after every move of a game whose captures run along
// several lines at once, the window shows, pixel for pixel, the screen the headless host
// reaches with the same keys.
TEST_F(WindowOnXvfb, PlacementsShowEveryPartThatChanged) {
    // Columns and rows of ten moves from the opening; the last turns five discs along three
    // lines, others along two.
    const int moves[][2] = {{5, 3}, {4, 3}, {3, 3}, {4, 2}, {3, 5}, {4, 6}, {3, 4}, {2, 4}, {3, 2}, {6, 4}};
    std::string script = "Space \"1\" \"9\" Enter \"12\" Enter \"2\"\n", typed[std::size(moves)];
    int column = 4, row = 4;  // the cursor box starts on the fifth cell of the fifth row
    for (std::size_t m = 0; m < std::size(moves); ++m) {
        std::string keys, names;
        const auto step = [&](const char* key, const char* name) {
            keys += std::string(key) + " ";
            names += std::string(name) + " ";
        };
        for (; column < moves[m][0]; ++column)
            step("Right", "Right");
        for (; column > moves[m][0]; --column)
            step("Left", "Left");
        for (; row < moves[m][1]; ++row)
            step("Down", "Down");
        for (; row > moves[m][1]; --row)
            step("Up", "Up");
        step("Enter", "Return");
        script += keys + "shot move" + std::to_string(m) + ".png\n";
        typed[m] = names;
    }
    std::ofstream(folder_ + "/moves.keys") << script << "Q\n";
    int status = 0;
    const std::string out =
        xvfb::run("cd " + folder_ + " && " + KORVANE_BINARY + " --display headless --keys moves.keys 2>&1", &status);
    ASSERT_EQ(status, 0) << out;

    ASSERT_NO_FATAL_FAILURE(start());
    xdo("key --delay 40 space 1 9 Return 1 2 Return 2");
    // The window's picture read at the centre of each screen pixel, where no edge is blended,
    // against the colours of the headless screen; "" when they agree.
    const auto mismatch = [&](const xvfb::Capture& c, const IndexedImage& want) -> std::string {
        const Region all = inFrame(want.width, want.height, 0, 0, want.width, want.height);
        const double sx = static_cast<double>(all.x1 - all.x0) / want.width;
        const double sy = static_cast<double>(all.y1 - all.y0) / want.height;
        int count = 0;
        std::string first;
        for (int y = 0; y < want.height; ++y) {
            for (int x = 0; x < want.width; ++x) {
                const Rgb rgb = want.palette[want.at(x, y)];
                const std::uint32_t colour = (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
                const std::uint32_t shown =
                    c.at(all.x0 + static_cast<int>((x + 0.5) * sx), all.y0 + static_cast<int>((y + 0.5) * sy));
                if (shown == colour || count++ > 0) continue;
                std::ostringstream at;
                at << "(" << x << ", " << y << ") shows " << std::hex << shown << " for index " << std::dec
                   << int{want.at(x, y)} << " (" << std::hex << colour << ")";
                first = at.str();
            }
        }
        return count == 0 ? "" : std::to_string(count) + " screen pixels differ, the first at " + first;
    };
    for (std::size_t m = 0; m < std::size(moves); ++m) {
        const IndexedImage want = readIndexedPng(folder_ + "/move" + std::to_string(m) + ".png");
        xdo("key --delay 40 " + typed[m]);
        std::string differs;
        const xvfb::Capture shown = captureWhen("the board after move " + std::to_string(m + 1), [&](const auto& c) {
            differs = mismatch(c, want);
            return differs.empty();
        });
        ASSERT_EQ(mismatch(shown, want), "") << "after move " << m + 1 << " (" << typed[m] << ")";
    }
    closeAndExpectStatusZero();
}

TEST_F(WindowOnXvfb, ScreenshotsSayInTheTitleWhereTheyWentOrWhyTheyFailed) {
    const std::string shots = folder_ + "/Bilder";
    std::filesystem::create_directory(shots);
    // /proc is a folder where nobody, not even root, can make a file.
    std::ofstream(folder_ + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << shots << "\"\n";
    ASSERT_NO_FATAL_FAILURE(start({}, {"XDG_CONFIG_HOME=" + folder_, "XDG_PICTURES_DIR="}));
    xdo("key F12");
    const std::string shot = nextScreenshot(0);
    ASSERT_EQ(shot.rfind(shots + "/korvane-", 0), 0u) << shot << "; stderr: " << read("err.txt");
    EXPECT_NE(titleWith(shot).find("saved as " + shot), std::string::npos) << titleWith(shot);
    EXPECT_EQ(readIndexedPng(shot).width, 640);
    // A few seconds later the title is the game's name again.
    const std::string title = titleWith("= \"Korvane\"");
    EXPECT_NE(title.find("= \"Korvane\""), std::string::npos) << title;
    closeAndExpectStatusZero();

    ASSERT_NO_FATAL_FAILURE(start({}, {"XDG_PICTURES_DIR=/proc"}));
    xdo("key F12");
    EXPECT_NE(titleWith("failed").find("screenshot failed: cannot write /proc/korvane-"), std::string::npos)
        << titleWith("failed");
    ASSERT_TRUE(xvfb::closeWindow(display(), window_));
    EXPECT_EQ(program_.waitExit(xvfb::Patience), std::optional<int>(0));
    const std::string err = read("err.txt");
    EXPECT_EQ(err.rfind("korvane: cannot write /proc/korvane-", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// The pictures folder's name comes from outside: its control bytes reach neither the
// terminal nor the title. And a closed pipe on stdout, where the saved name goes, is said on
// stderr; it does not end the game.
TEST_F(WindowOnXvfb, ScreenshotNamesAreEscapedAndAClosedStdoutEndsNothing) {
    const std::string shots = folder_ + "/shots\x1b]0;owned\x07";
    const std::string shown = folder_ + "/shots\\x1B]0;owned\\x07";
    std::filesystem::create_directory(shots);
    ASSERT_NO_FATAL_FAILURE(start({}, {"XDG_PICTURES_DIR=" + shots}));
    xdo("key F12");
    const std::string shot = nextScreenshot(0);
    ASSERT_EQ(shot.rfind(shown + "/korvane-", 0), 0u) << shot << "; stderr: " << read("err.txt");
    // xprop shows a backslash of the title doubled.
    const std::string inTitle = folder_ + "/shots\\\\x1B]0;owned\\\\x07";
    EXPECT_NE(titleWith("saved as").find("saved as " + inTitle + "/korvane-"), std::string::npos)
        << titleWith("saved as");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shots), std::filesystem::directory_iterator()), 1);
    closeAndExpectStatusZero();

    // Standard output a pipe whose reader has gone, as in `korvane | true`.
    launcher_ = {"/bin/bash", "-c", "exec \"$@\" > >(exit 0)", "bash"};
    ASSERT_NO_FATAL_FAILURE(start({}, {"XDG_PICTURES_DIR=" + folder_}));
    const std::string says = "korvane: cannot write the screenshot's name to standard output: Broken pipe\n";
    const auto timesSaid = [&] {
        const std::string err = read("err.txt");
        std::size_t times = 0;
        for (std::size_t at = err.find(says); at != std::string::npos; at = err.find(says, at + 1))
            ++times;
        return times;
    };
    for (std::size_t n = 1; n <= 2; ++n) {
        xdo("key F12");
        const bool said = xvfb::waitUntil([&] { return timesSaid() == n; });
        ASSERT_TRUE(said) << "stderr: " << read("err.txt") << "; running: " << program_.running();
    }
    EXPECT_TRUE(program_.running()) << "the game ended on F12 with stdout a closed pipe";
    EXPECT_NE(titleWith("saved as").find("saved as " + folder_ + "/korvane-"), std::string::npos);
    ASSERT_TRUE(xvfb::closeWindow(display(), window_));
    EXPECT_EQ(program_.waitExit(xvfb::Patience), std::optional<int>(0));
}

// In fullscreen on 1024 x 768 with exact pixels, 320 x 200 gets 3 x 3 display pixels a pixel
// (5 x 6 would need 1600 x 1200): 960 x 600, centred between black bars, no blended pixel.
TEST_F(WindowOnXvfb, FullscreenWithExactPixelsGivesWholeNumbersBetweenBars) {
    // Fullscreen is the window manager's to grant: with none, the window is made as large.
    if (xvfb::haveTool("openbox")) {
        manager_ = xvfb::startWindowManager(display());
        ASSERT_GT(manager_.pid, 0) << "openbox did not start";
    }
    const bool managed = manager_.pid > 0;
    ASSERT_NO_FATAL_FAILURE(
        start({"--fullscreen", "--picture", "exact"}, {}, {.managed = managed, .fullscreen = managed}));
    if (!managed) {
        xdo("windowmove " + std::to_string(window_) + " 0 0 windowsize " + std::to_string(window_) + " 1024 768");
        ASSERT_EQ(xvfb::awaitReady(display(), window_, {.width = ScreenWidth, .height = ScreenHeight}), "");
    }
    xdo("key --delay 40 space 2");
    const Region blueText{32 + 0, 84 + 8 * 3, 32 + 64 * 3, 84 + 16 * 3};  // "1 = BLUE", row 2
    const xvfb::Capture c = captureWhen("the legend's blue \"1 = BLUE\" in 3 x 3 pixels", [&](const xvfb::Capture& s) {
        return tally(s, blueText, 0x0000AA).exact > 300;
    });
    geometry_ = xvfb::windowGeometry(display(), window_);
    EXPECT_EQ(geometry_.width, ScreenWidth);
    EXPECT_EQ(geometry_.height, ScreenHeight);
    const Tally blue = tally(c, blueText, 0x0000AA);
    EXPECT_GT(blue.exact, 300) << describe(blue);
    EXPECT_EQ(blue.shade + blue.foreign, 0) << describe(blue);
    EXPECT_EQ(blue.exact % 9, 0) << "every pixel is 3 x 3: " << describe(blue);
    for (const Region bar : {Region{0, 0, ScreenWidth, 84}, Region{0, 684, ScreenWidth, ScreenHeight},
                             Region{0, 84, 32, 684}, Region{992, 84, ScreenWidth, 684}})
        EXPECT_EQ(tally(c, bar, 0).black, (bar.x1 - bar.x0) * (bar.y1 - bar.y0));
    // "1" of "1 = BLUE" starts in the picture's first columns: 3 x 3 blocks from x = 32.
    EXPECT_GT(tally(c, {32, blueText.y0, 32 + 24, blueText.y1}, 0x0000AA).exact, 0);
    closeAndExpectStatusZero();
}

// However and whenever the window is closed, by the window manager's close button or by
// destroying it, the game ends with status 0 and says nothing; under load, many times over.
// One test for each moment of closing, so that the rounds run in parallel: a moment's rounds
// still go through every combination of a typed space and the two ways of closing.
class ClosingUnderLoad : public WindowOnXvfb, public ::testing::WithParamInterface<int> {};

constexpr int Moments = 5;

TEST_P(ClosingUnderLoad, AlwaysEndsWithStatusZero) {
    const char* roundsText = std::getenv("KORVANE_CLOSE_ROUNDS");
    const int rounds = roundsText ? std::atoi(roundsText) : 200;
    const int moment = GetParam();
    // A busy core of its own, beside whatever else the machine runs.
    xvfb::Process load = xvfb::spawn({"sh", "-c", "while :; do :; done"}, xvfb::environmentWithout({}), "/");
    const xvfb::EndAtScopeExit endLoad(load);
    int failures = 0;
    for (int round = moment; round < rounds && failures < 5 && !HasFatalFailure(); round += Moments) {
        ASSERT_NO_FATAL_FAILURE(start());
        // A spread of moments after the window is ready: the first frame, the blinking pause,
        // the video type. The time passing is the point, not a wait for anything.
        std::this_thread::sleep_for(std::chrono::milliseconds(moment * 60));
        if (round % 3 == 2) xdo("key --window " + std::to_string(window_) + " space");
        const bool destroy = round % 2 == 1;
        if (destroy)
            xvfb::destroyWindow(display(), window_);
        else
            xvfb::closeWindow(display(), window_);
        const std::optional<int> status = program_.waitExit(xvfb::Patience);
        const std::string err = read("err.txt");
        if (status != std::optional<int>(0) || !err.empty()) {
            ++failures;
            ADD_FAILURE() << "round " << round << (destroy ? " (destroyed)" : " (closed)") << ": status "
                          << (status ? std::to_string(*status) : "none") << ", stderr: " << err;
        }
        program_.kill();
    }
}

INSTANTIATE_TEST_SUITE_P(AtMoments, ClosingUnderLoad, ::testing::Range(0, Moments),
                         [](const auto& moment) { return "After" + std::to_string(moment.param * 60) + "ms"; });

TEST(WindowServerLost, EndsWithOneLineAndStatusOneWithinASecond) {
    if (!xvfb::haveTool("Xvfb") || !xvfb::haveTool("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    auto server = std::make_unique<xvfb::Server>(640, 480);
    ASSERT_TRUE(server->running());
    auto env = xvfb::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"});
    env.push_back("DISPLAY=" + server->display());
    const testing::Scratch scratch;
    const std::string folder = scratch.path().string();
    xvfb::Process p = xvfb::spawn({KORVANE_BINARY, "--display", "window"}, env, folder, {}, folder + "/err.txt");
    const xvfb::EndAtScopeExit endGame(p);
    ASSERT_NE(xvfb::findWindow(server->display(), p.pid), 0u) << "no window appeared";
    const std::string display = server->display();
    server.reset();  // the X server goes away under the waiting game
    const auto before = std::chrono::steady_clock::now();
    const std::optional<int> status = p.waitExit(xvfb::Patience);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    std::ifstream in(folder + "/err.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(status.has_value()) << "still running after the X server ended";
    EXPECT_EQ(*status, 1);
    EXPECT_LT(seconds, 1.0);
    EXPECT_EQ(err, "korvane: lost the connection to the X server " + display + "\n");
}

TEST(WindowWithoutDisplay, NamesTheDisplayThatCannotBeOpenedAndWhy) {
    const testing::Scratch scratch;
    const std::string folder = scratch.path().string();
    auto env = xvfb::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"});
    env.push_back("DISPLAY=:987");
    xvfb::Process p = xvfb::spawn({KORVANE_BINARY}, env, folder, {}, folder + "/err.txt");
    const xvfb::EndAtScopeExit endGame(p);
    const std::optional<int> status = p.waitExit(xvfb::Patience);
    std::ifstream in(folder + "/err.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(err,
              "korvane: cannot open display :987: no X server is running there (/tmp/.X11-unix/X987: No such file "
              "or directory)\n");
}

TEST(WindowWithoutDisplay, FailsWithOneLineAndStatusOne) {
    const testing::Scratch scratch;
    const std::string folder = scratch.path().string();
    xvfb::Process p =
        xvfb::spawn({KORVANE_BINARY, "--display", "window"}, xvfb::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"}),
                    folder, folder + "/out.txt", folder + "/err.txt");
    const xvfb::EndAtScopeExit endGame(p);
    ASSERT_GT(p.pid, 0);
    const std::optional<int> status = p.waitExit(xvfb::Patience);
    std::ifstream in(folder + "/err.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(err.rfind("korvane: cannot open a window: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.empty() ? '\0' : err.back(), '\n');
}

}  // namespace
}  // namespace korvane
