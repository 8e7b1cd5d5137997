#include "PicturesFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <sstream>

namespace korvane::window {
namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG's rule for every folder it names: a relative value is ignored.
std::string absolute(const Environment& environment, const char* name) {
    const char* v = environment(name);
    return v && v[0] == '/' ? v : "";
}

// The first UserDirsLimit bytes of a regular file, or "": a FIFO put in its place must not
// hold F12 forever, nor a link to a device fill the memory. Opened without blocking, which
// a FIFO would do before anything could be checked.
std::string readUserDirs(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::array<char, 4096> buffer{};
        while (text.size() < UserDirsLimit) {
            const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), UserDirsLimit - text.size()));
            if (n <= 0) break;
            text.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return text;
}

}  // namespace

std::string picturesDirFromUserDirs(const std::string& text, const std::string& home) {
    // Lines of the form XDG_PICTURES_DIR="$HOME/Pictures" or XDG_PICTURES_DIR="/abs/path",
    // as xdg-user-dirs writes them; the last one counts, as when the shell reads the file.
    std::istringstream lines(text);
    std::string line, found;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string v = line.substr(start + key.size());
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
            v.pop_back();
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v == "$HOME" || v.rfind("$HOME/", 0) == 0) {
            if (home.empty()) continue;  // no home to put it under
            v = home + v.substr(5);
        } else if (v.empty() || v.front() != '/') {
            continue;  // only the two forms the file may hold
        }
        found = v;
    }
    return found;
}

std::string picturesFolder(const Environment& environment) {
    const std::string home = absolute(environment, "HOME");
    if (const std::string named = absolute(environment, "XDG_PICTURES_DIR"); isFolder(named)) return named;
    std::string config = absolute(environment, "XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (!config.empty()) {
        const std::string text = readUserDirs(config + "/user-dirs.dirs");
        if (const std::string named = picturesDirFromUserDirs(text, home); isFolder(named)) return named;
    }
    if (home.empty()) return ".";
    if (isFolder(home + "/Pictures")) return home + "/Pictures";
    if (isFolder(home)) return home;
    return ".";
}

}  // namespace korvane::window
