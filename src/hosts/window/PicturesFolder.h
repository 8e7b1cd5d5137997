// Where F12 puts its screenshots: where the desktop keeps the user's pictures.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace korvane::window {

using Environment = std::function<const char*(const char*)>;

// XDG_PICTURES_DIR (from the environment, else from user-dirs.dirs in XDG_CONFIG_HOME or
// ~/.config), else ~/Pictures when it exists, else the home folder, else the current folder.
// A named folder that does not exist is passed over, and so is a relative one (HOME and
// XDG_CONFIG_HOME too), as XDG says. A folder reached through a symbolic link is used: users
// link their pictures to another disk.
std::string picturesFolder(const Environment& environment);

// How much of user-dirs.dirs is read: the file xdg-user-dirs writes is under a kilobyte.
inline constexpr std::size_t UserDirsLimit = 16 * 1024;

// The value of XDG_PICTURES_DIR in the text of a user-dirs.dirs file, "$HOME/" expanded;
// empty when the file does not set it.
std::string picturesDirFromUserDirs(const std::string& text, const std::string& home);

}  // namespace korvane::window
