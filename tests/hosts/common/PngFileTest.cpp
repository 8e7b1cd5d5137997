// Screenshot files: created afresh (never through a planted link), the 4:3 pixel shape
// recorded, and one reason when they cannot be written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "common/PngFile.h"
#include "platform/ProgramExit.h"
#include "support/Scratch.h"

namespace korvane {
namespace {

std::string stampAt(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "korvane-%Y%m%d-%H%M%S", &local);
    return stamp;
}

TEST(SaveScreenshotIn, NeverWritesThroughAPlantedLinkAndTakesTheNextFreeName) {
    const testing::Scratch scratch, elsewhere;
    const std::string folder = scratch.path().string(), outside = elsewhere.path().string();
    Screen screen;
    screen.setMode(ScreenMode::Ega16);
    // Dangling links under the names of the next few seconds, pointing out of the folder.
    const std::time_t now = std::time(nullptr);
    for (int s = 0; s < 3; ++s) {
        const std::string name = folder + "/" + stampAt(now + s) + ".png";
        ASSERT_EQ(symlink((outside + "/planted-" + std::to_string(s)).c_str(), name.c_str()), 0);
    }
    const std::string path = saveScreenshotIn(folder, screen);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << path;
    EXPECT_NE(path.find("-2.png"), std::string::npos) << path;
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << "a file was made through the link";
    const IndexedImage image = readIndexedPng(path);
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.aspect, ScreenPixelAspect);
    // A second one in the same second gets the next number.
    const std::string again = saveScreenshotIn(folder, screen);
    EXPECT_NE(again, path);
}

TEST(SaveScreenshotIn, FailsWithOneReasonAndLeavesNoFile) {
    Screen screen;
    try {
        saveScreenshotIn("/nonexistent-folder", screen);
        FAIL() << "no error";
    } catch (const HostError& e) {
        EXPECT_EQ(e.message.rfind("cannot write /nonexistent-folder/korvane-", 0), 0u) << e.message;
        EXPECT_NE(e.message.find("No such file or directory"), std::string::npos) << e.message;
    }
}

TEST(WriteIndexedPng, AFullDeviceIsOneMessageWithItsReason) {
    Screen screen;
    ::testing::internal::CaptureStderr();
    try {
        writeScreenshot("/dev/full", screen);
        FAIL() << "no error";
    } catch (const HostError& e) {
        EXPECT_EQ(e.message, "cannot write /dev/full: No space left on device");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "libpng printed its own message";
}

}  // namespace
}  // namespace korvane
