// Where F12 puts screenshots: the desktop's pictures folder, found as xdg-user-dirs says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/Scratch.h"
#include "window/PicturesFolder.h"

namespace korvane::window {
namespace {

TEST(PicturesDirFromUserDirs, ReadsTheTwoFormsTheFileHolds) {
    const struct {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"under home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
        {"home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u"},
        {"the last one counts", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"comments and others only", "# XDG_PICTURES_DIR=\"$HOME/x\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"relative is not a form", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
        {"CRLF line ends", "XDG_PICTURES_DIR=\"$HOME/P\"\r\n", "/home/u/P"},
        {"empty file", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picturesDirFromUserDirs(c.text, "/home/u"), c.expected) << c.name;
}

class PicturesFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { env_["HOME"] = home_; }
    std::string folder() {
        return picturesFolder([this](const char* name) -> const char* {
            const auto it = env_.find(name);
            return it == env_.end() ? nullptr : it->second.c_str();
        });
    }
    void writeUserDirs(const std::string& text) {
        std::filesystem::create_directories(home_ + "/.config");
        std::ofstream(home_ + "/.config/user-dirs.dirs") << text;
    }
    const korvane::testing::Scratch scratch_;
    const std::string home_ = scratch_.path().string();
    std::map<std::string, std::string> env_;
};

TEST_F(PicturesFolderTest, FallsBackFromTheNamedFolderToPicturesToHome) {
    EXPECT_EQ(folder(), home_) << "no Pictures folder: home";
    std::filesystem::create_directory(home_ + "/Pictures");
    EXPECT_EQ(folder(), home_ + "/Pictures");
    writeUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(folder(), home_ + "/Pictures") << "a named folder that does not exist is passed over";
    std::filesystem::create_directory(home_ + "/Bilder");
    EXPECT_EQ(folder(), home_ + "/Bilder");
    env_["XDG_CONFIG_HOME"] = home_ + "/elsewhere";
    EXPECT_EQ(folder(), home_ + "/Pictures") << "user-dirs.dirs is looked for in XDG_CONFIG_HOME";
    std::filesystem::create_directory(home_ + "/shots");
    env_["XDG_PICTURES_DIR"] = home_ + "/shots";
    EXPECT_EQ(folder(), home_ + "/shots") << "the environment names it first";
    env_.clear();
    EXPECT_EQ(folder(), ".") << "no home at all";
}

}  // namespace
}  // namespace korvane::window
