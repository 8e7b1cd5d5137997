#include "PicturesFolder.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace korvane::window {
namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string value(const Environment& environment, const char* name) {
    const char* v = environment(name);
    return v ? v : "";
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
        if (v == "$HOME")
            v = home;
        else if (v.rfind("$HOME/", 0) == 0)
            v = home + v.substr(5);
        else if (v.empty() || v.front() != '/')
            continue;  // only the two forms the file may hold
        found = v;
    }
    return found;
}

std::string picturesFolder(const Environment& environment) {
    const std::string home = value(environment, "HOME");
    if (const std::string named = value(environment, "XDG_PICTURES_DIR"); isFolder(named)) return named;
    std::string config = value(environment, "XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::ostringstream text;
        text << in.rdbuf();
        if (const std::string named = picturesDirFromUserDirs(text.str(), home); isFolder(named)) return named;
    }
    if (isFolder(home + "/Pictures")) return home + "/Pictures";
    if (isFolder(home)) return home;
    return ".";
}

}  // namespace korvane::window
