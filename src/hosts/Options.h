// The command line: which host shows the PC, and the headless host's settings. The game
// itself has no options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane {

enum class Display { Automatic, Window, Terminal, Headless };

struct Options {
    Display display = Display::Automatic;
    std::optional<std::string> keysFile;
    std::optional<std::string> screenshotFile;
    // A recording of the session to write, or one to play again (as a key script with toKeys).
    std::optional<std::string> recordFile;
    std::optional<std::string> replayFile;
    bool toKeys = false;
    double clockSeconds = 12 * 3600.0;
    bool clockGiven = false;
    // The window's: start in fullscreen, and exact whole-number pixels instead of the sharp 4:3 picture.
    bool fullscreen = false;
    bool exactPixels = false;
    bool help = false;
    bool version = false;
};

struct OptionsResult {
    Options options;
    std::string error;  // empty when the command line was good
};

OptionsResult parseOptions(const std::vector<std::string>& arguments);

// "HH:MM:SS" or "HH:MM:SS.hh" as seconds since midnight; false when malformed.
bool parseClockOption(const std::string& text, double& seconds);

extern const char* const usageText;

}  // namespace korvane
