// The window's options on the command line, and the help text that names them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Options.h"

namespace korvane {
namespace {

// Walks a table through parseOptions, giving values both as a separate argument and after an
// equals sign; the same options that pass alone or with the window are refused beside another
// display.
TEST(WindowOptions, AreTakenForTheWindowAndRefusedElsewhere) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // The last two flags count only in rows marked good; in refused rows they are fillers.
        // Sharp expects exactPixels false, the same as giving no option.
        bool good, fullscreen, exactPixels;
    } cases[] = {
        {"none", {}, true, false, false},
        {"fullscreen", {"--fullscreen"}, true, true, false},
        {"exact pixels", {"--picture", "exact"}, true, false, true},
        {"sharp picture", {"--picture=sharp"}, true, false, false},
        {"both, with the window named", {"--display", "window", "--fullscreen", "--picture=exact"}, true, true, true},
        {"another picture", {"--picture", "blurry"}, false, false, false},
        {"picture without a value", {"--picture"}, false, false, false},
        {"fullscreen takes no value", {"--fullscreen=yes"}, false, false, false},
        {"not for the terminal", {"--display", "terminal", "--fullscreen"}, false, false, false},
        {"not headless", {"--display", "headless", "--keys", "k", "--picture", "exact"}, false, false, false},
    };
    for (const auto& c : cases) {
        const OptionsResult r = parseOptions(c.arguments);
        EXPECT_EQ(r.error.empty(), c.good) << c.name << ": " << r.error;
        // Holds for accepted rows too, since an empty error has no newline; a refusal must stay on
        // one line.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.name;
        if (!c.good) continue;
        EXPECT_EQ(r.options.fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(r.options.exactPixels, c.exactPixels) << c.name;
    }
}

TEST(WindowOptions, HelpFitsOneScreenAndNamesTheKeysAndTheTerminalsVariable) {
    std::istringstream lines(usageText);
    std::string line;
    int count = 0;
    // getline strips the newline, so a line of exactly 80 bytes passes.
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LE(line.size(), 80u) << line;
    }
    // A closing newline adds no line: "a\nb\n" counts as 2.
    EXPECT_LE(count, 24);
    for (const char* needed :
         {"--fullscreen", "--picture", "Alt+Enter", "F11", "F12", "KORVANE_TERMINAL_GRAPHICS", "Esc", "Enter"})
        EXPECT_NE(std::string(usageText).find(needed), std::string::npos) << needed;
}

}  // namespace
}  // namespace korvane
