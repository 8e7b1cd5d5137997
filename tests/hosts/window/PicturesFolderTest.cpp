// Where F12 puts screenshots: the desktop's pictures folder, found as xdg-user-dirs says.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "support/Scratch.h"
#include "window/PicturesFolder.h"

namespace korvane::window {
namespace {

// Checks the choice of the screenshot folder at two levels. The first test gives
// picturesDirFromUserDirs plain text and a home path, with no files involved. The others call
// picturesFolder through a fixture that supplies a scratch home on the real file system and a map
// in place of the process environment. They change files or variables and then ask folder() again,
// so each answer depends on what the steps before it left behind.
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
    // The home path is only text put in for $HOME, so \"$HOME/Bilder\" becomes /home/u/Bilder. An
    // expected empty string means the text names no usable folder.
    for (const auto& c : cases)
        EXPECT_EQ(picturesDirFromUserDirs(c.text, "/home/u"), c.expected) << c.name;
}

class PicturesFolderTest : public ::testing::Test {
  protected:
    // Only HOME is set at first, so the XDG variables of the machine running the tests cannot
    // change a result.
    void SetUp() override { env_["HOME"] = home_; }
    std::string folder() {
        // An unset name gives a null pointer, as getenv does. A set one gives a pointer into env_,
        // which stays good because env_ is not changed during the call.
        return picturesFolder([this](const char* name) -> const char* {
            const auto it = env_.find(name);
            return it == env_.end() ? nullptr : it->second.c_str();
        });
    }
    // The stream is a temporary closed at the end of its statement, so the text is in the file
    // before folder() reads it.
    void writeUserDirs(const std::string& text) {
        std::filesystem::create_directories(home_ + "/.config");
        std::ofstream(home_ + "/.config/user-dirs.dirs") << text;
    }
    // Members are initialised in the order they are declared, so scratch_ must stay above home_,
    // which takes its path from it.
    const korvane::testing::Scratch scratch_;
    const std::string home_ = scratch_.path().string();
    std::map<std::string, std::string> env_;
};

// Earlier folders are left in place as each step adds a stronger source, so every new answer shows
// which source wins and not merely which one exists.
TEST_F(PicturesFolderTest, FallsBackFromTheNamedFolderToPicturesToHome) {
    EXPECT_EQ(folder(), home_) << "no Pictures folder: home";
    std::filesystem::create_directory(home_ + "/Pictures");
    EXPECT_EQ(folder(), home_ + "/Pictures");
    writeUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(folder(), home_ + "/Pictures") << "a named folder that does not exist is passed over";
    std::filesystem::create_directory(home_ + "/Bilder");
    EXPECT_EQ(folder(), home_ + "/Bilder");
    // Nothing was written under elsewhere, so the answer drops back to Pictures although .config
    // still names the existing Bilder.
    env_["XDG_CONFIG_HOME"] = home_ + "/elsewhere";
    EXPECT_EQ(folder(), home_ + "/Pictures") << "user-dirs.dirs is looked for in XDG_CONFIG_HOME";
    std::filesystem::create_directory(home_ + "/shots");
    env_["XDG_PICTURES_DIR"] = home_ + "/shots";
    EXPECT_EQ(folder(), home_ + "/shots") << "the environment names it first";
    // This drops HOME as well, while the folders stay on disk.
    env_.clear();
    EXPECT_EQ(folder(), ".") << "no home at all";
}

// What sits at user-dirs.dirs is read only when it is a regular file, and only its first
// kilobytes: a FIFO would hold F12 forever, a link to /dev/zero fill the memory.
TEST_F(PicturesFolderTest, ReadsUserDirsOnlyAsARegularFileAndOnlyItsStart) {
    std::filesystem::create_directories(home_ + "/.config");
    // Bilder exists and Pictures does not, so the answer tells whether the file was used:
    // home_/Bilder if its line was read, home_ if not.
    std::filesystem::create_directory(home_ + "/Bilder");
    const std::string file = home_ + "/.config/user-dirs.dirs";
    const std::string line = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // The makers capture locals by reference and run only in the loop below. In the row with the
    // long comment, \"#\", UserDirsLimit letters and a line end put the real line at offset
    // UserDirsLimit + 2, past what may be read.
    const struct {
        const char* name;
        std::function<void()> make;
        std::string expected;
    } cases[] = {
        {"a regular file", [&] { std::ofstream(file) << line; }, home_ + "/Bilder"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, home_},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); }, home_},
        {"a folder", [&] { std::filesystem::create_directory(file); }, home_},
        {"the line past the first kilobytes",
         [&] { std::ofstream(file) << "#" << std::string(UserDirsLimit, 'x') << "\n"
                                   << line; }, home_},
        {"a link to a regular file",
         [&] {
             std::ofstream(home_ + "/dirs") << line;
             std::filesystem::create_symlink(home_ + "/dirs", file);
         },
         home_ + "/Bilder"},
    };
    for (const auto& c : cases) {
        // What the row before left must go first, since mkfifo and create_symlink fail on a name
        // already in use. remove() takes away a link itself, not its target, and a missing file is
        // no error.
        std::filesystem::remove(file);
        std::filesystem::remove(home_ + "/dirs");
        // An ASSERT inside a maker returns only from that lambda, so the check below still runs
        // after it fails.
        c.make();
        EXPECT_EQ(folder(), c.expected) << c.name;
    }
}

// XDG ignores a relative value; a folder reached through a link is the user's choice.
TEST_F(PicturesFolderTest, IgnoresRelativeValuesAndAMissingHome) {
    std::filesystem::create_directory(home_ + "/Pictures");
    std::filesystem::create_directory(home_ + "/shots");
    std::filesystem::create_directory_symlink(home_ + "/shots", home_ + "/linked");
    const korvane::testing::Scratch other;
    // These are the baits for relative values. Were \"cfg\" followed from the current folder, its
    // file would lead to home_/shots, which exists, and not to the expected home_/Pictures.
    std::filesystem::create_directory(other.path() / "Pictures");
    std::filesystem::create_directories(other.path() / "cfg");
    std::ofstream(other.path() / "cfg/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/shots\"\n";
    // The current folder belongs to the whole process, so it is put back after the loop. The loop
    // uses EXPECT, which lets a failed row still reach that line.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(other.path());  // where the relative values would lead
    const struct {
        const char* name;
        std::map<std::string, std::string> env;
        std::string expected;
    } cases[] = {
        {"absolute", {{"HOME", home_}, {"XDG_PICTURES_DIR", home_ + "/shots"}}, home_ + "/shots"},
        {"through a link", {{"HOME", home_}, {"XDG_PICTURES_DIR", home_ + "/linked"}}, home_ + "/linked"},
        {"relative XDG_PICTURES_DIR", {{"HOME", home_}, {"XDG_PICTURES_DIR", "Pictures"}}, home_ + "/Pictures"},
        {"relative XDG_CONFIG_HOME", {{"HOME", home_}, {"XDG_CONFIG_HOME", "cfg"}}, home_ + "/Pictures"},
        {"relative HOME", {{"HOME", "."}}, "."},
        {"no HOME: not /Pictures", {}, "."},
        {"no HOME, $HOME in user-dirs.dirs", {{"XDG_CONFIG_HOME", (other.path() / "cfg").string()}}, "."},
    };
    for (const auto& c : cases) {
        // The whole map is replaced, SetUp's HOME included, so rows that leave HOME out really run
        // without one.
        env_ = c.env;
        EXPECT_EQ(folder(), c.expected) << c.name;
    }
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace korvane::window
