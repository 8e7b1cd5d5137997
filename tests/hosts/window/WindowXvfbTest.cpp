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
#include <thread>

#include "XvfbSession.h"
#include "hosts/common/PngFile.h"

#ifndef KORVANE_BINARY
#error "KORVANE_BINARY must name the korvane executable"
#endif

namespace korvane {
namespace {

constexpr int ScreenWidth = 1024, ScreenHeight = 768;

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

class WindowOnXvfb : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (!xvfb::haveTool(tool)) {
                missing_ = tool;
                return;
            }
        }
        server_ = std::make_unique<xvfb::Server>(ScreenWidth, ScreenHeight);
        // xdotool and import find the private server through DISPLAY.
        if (server_->running()) setenv("DISPLAY", server_->display().c_str(), 1);
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed";
        ASSERT_TRUE(server_ && server_->running()) << "Xvfb did not start";
        char name[] = "/tmp/korvane-window-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override {
        program_.kill();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    std::string display() const { return server_->display(); }

    void start() {
        auto env = xvfb::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"});
        env.push_back("DISPLAY=" + display());
        program_ = xvfb::spawn({KORVANE_BINARY, "--display", "window"}, env, folder_, folder_ + "/out.txt",
                               folder_ + "/err.txt");
        ASSERT_GT(program_.pid, 0);
        window_ = xvfb::findWindow(program_.pid, 10);
        ASSERT_NE(window_, 0u) << "no window appeared; stderr: " << read("err.txt");
        geometry_ = xvfb::windowGeometry(window_);
        xdo("windowfocus --sync " + std::to_string(window_));
    }

    void xdo(const std::string& arguments) {
        int status = 0;
        xvfb::run("DISPLAY=" + display() + " xdotool " + arguments + " 2>&1", &status);
        EXPECT_EQ(status, 0) << "xdotool " << arguments;
    }

    xvfb::Capture capture() const { return xvfb::captureRoot(display(), ScreenWidth, ScreenHeight, folder_); }

    // Captures until `ready` holds, for at most a few seconds; the last capture.
    xvfb::Capture captureWhen(const std::function<bool(const xvfb::Capture&)>& ready) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        xvfb::Capture c;
        do {
            c = capture();
            if (c.width && ready(c)) return c;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (std::chrono::steady_clock::now() < until);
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
        const std::optional<int> status = program_.waitExit(10);
        ASSERT_TRUE(status.has_value()) << "korvane did not end when its window was closed";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(read("err.txt"), "");
    }

    static inline std::string missing_;
    static inline std::unique_ptr<xvfb::Server> server_;
    std::string folder_;
    xvfb::Process program_;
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
    xvfb::Capture c = captureWhen([&](const xvfb::Capture& s) { return tally(s, logo, 0xAA0000).exact > 2000; });
    const Tally red = tally(c, logo, 0xAA0000);
    EXPECT_GT(red.exact, 2000) << describe(red);
    EXPECT_EQ(red.foreign, 0) << describe(red);
    // "Version 1.0" on row 16 in green, colour 2.
    const Tally green = tally(c, inFrame(640, 400, 0, 240, 88, 256), 0x00AA00);
    EXPECT_GT(green.exact, 100) << describe(green);
    EXPECT_EQ(green.foreign, 0) << describe(green);

    // The pause's cursor, under column 32 of row 23, blinks in grey.
    const Region cursor = inFrame(640, 400, 248, 366, 256, 368);
    bool seenOn = false, seenOff = false;
    for (int i = 0; i < 20 && !(seenOn && seenOff); ++i) {
        const Tally t = tally(capture(), cursor, 0xAAAAAA);
        EXPECT_EQ(t.foreign, 0) << describe(t);
        seenOn = seenOn || t.exact >= 12;
        seenOff = seenOff || t.black == (cursor.x1 - cursor.x0) * (cursor.y1 - cursor.y0);
        std::this_thread::sleep_for(std::chrono::milliseconds(70));
    }
    EXPECT_TRUE(seenOn) << "the cursor never showed";
    EXPECT_TRUE(seenOff) << "the cursor never blinked off";

    // Space ends the pause, "2" picks VGA: the legend in the 320 x 200 picture.
    xdo("key --delay 40 space 2");
    const Region blueText = inFrame(320, 200, 0, 8, 64, 16);  // "1 = BLUE", row 2
    const Region greyText = inFrame(320, 200, 0, 0, 72, 8);   // "0 = BLACK", row 1, in grey
    c = captureWhen([&](const xvfb::Capture& s) { return tally(s, blueText, 0x0000AA).exact > 300; });
    const Tally blue = tally(c, blueText, 0x0000AA);
    EXPECT_GT(blue.exact, 300) << describe(blue);
    EXPECT_EQ(blue.foreign, 0) << describe(blue);
    const Tally grey = tally(c, greyText, 0x555555);
    EXPECT_GT(grey.exact, 300) << describe(grey);
    EXPECT_EQ(grey.foreign, 0) << describe(grey);

    // A wider window: the picture keeps 4:3, 800 x 600 between black bars 100 pixels wide.
    xdo("windowsize --sync " + std::to_string(window_) + " 1000 600");
    geometry_ = xvfb::windowGeometry(window_);
    ASSERT_EQ(geometry_.width, 1000);
    ASSERT_EQ(geometry_.height, 600);
    const Region leftBar{geometry_.x, geometry_.y, geometry_.x + 100, geometry_.y + 600};
    const Region rightBar{geometry_.x + 900, geometry_.y, geometry_.x + 1000, geometry_.y + 600};
    const Region wideBlue = inFrame(320, 200, 0, 8, 64, 16);
    ASSERT_EQ(wideBlue.x0, geometry_.x + 100);
    c = captureWhen([&](const xvfb::Capture& s) {
        return tally(s, wideBlue, 0x0000AA).exact > 200 && tally(s, leftBar, 0).black == 100 * 600;
    });
    EXPECT_EQ(tally(c, leftBar, 0).black, 100 * 600);
    EXPECT_EQ(tally(c, rightBar, 0).black, 100 * 600);
    const Tally wide = tally(c, wideBlue, 0x0000AA);
    EXPECT_GT(wide.exact, 200) << describe(wide);
    EXPECT_EQ(wide.foreign, 0) << describe(wide);
    // Just left of the picture there is nothing: the text starts at the picture's edge.
    EXPECT_GT(tally(c, {wideBlue.x0, wideBlue.y0, wideBlue.x0 + 10, wideBlue.y1}, 0x0000AA).exact, 0);

    // F12 writes an indexed screenshot into the current folder and names it on stdout.
    xdo("key F12");
    std::string name;
    for (int i = 0; i < 200 && name.empty(); ++i) {
        name = read("out.txt");
        if (name.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(name.empty()) << "no screenshot name on stdout";
    ASSERT_EQ(name.back(), '\n');
    name.pop_back();
    EXPECT_EQ(name.rfind("korvane-", 0), 0u) << name;
    const IndexedImage shot = readIndexedPng(folder_ + "/" + name);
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
    captureWhen([&](const xvfb::Capture& s) { return tally(s, logo, 0xAA0000).exact > 2000; });
    closeAndExpectStatusZero();
}

TEST(WindowWithoutDisplay, FailsWithOneLineAndStatusOne) {
    char name[] = "/tmp/korvane-window-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    xvfb::Process p =
        xvfb::spawn({KORVANE_BINARY, "--display", "window"}, xvfb::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"}),
                    folder, folder + "/out.txt", folder + "/err.txt");
    ASSERT_GT(p.pid, 0);
    const std::optional<int> status = p.waitExit(10);
    std::ifstream in(folder + "/err.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(err.rfind("korvane: cannot open a window: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
}

}  // namespace
}  // namespace korvane
