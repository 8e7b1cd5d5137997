#include "Options.h"

#include <cctype>
#include <cstdio>

namespace korvane {

const char* const usageText =
    "Usage: korvane [--display window|terminal|headless]\n"
    "       korvane --display headless --keys SCRIPT [--screenshot FILE] [--clock HH:MM:SS[.hh]]\n"
    "\n"
    "Reversi on a board of ten by ten cells, for one or two players at one keyboard.\n"
    "\n"
    "  --display window    an SDL window (the default where a graphical display is there)\n"
    "  --display terminal  the terminal (the default elsewhere, when run in a terminal)\n"
    "  --display headless  no display: keys come from a script, on a virtual clock\n"
    "  --keys SCRIPT       the key script of a headless run\n"
    "  --screenshot FILE   an indexed PNG of the last screen of a headless run\n"
    "  --clock TIME        the virtual clock's start, default 12:00:00.00\n"
    "  --help              this text\n"
    "  --version           the version\n";

OptionsResult parseOptions(const std::vector<std::string>& arguments) {
    OptionsResult result;
    Options& o = result.options;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const bool takesValue = name == "--display" || name == "--keys" || name == "--screenshot" || name == "--clock";
        if (takesValue && !value) {
            if (i + 1 >= arguments.size()) return fail("option " + name + " needs a value");
            value = arguments[++i];
        }
        if (!takesValue && value) {
            return fail("option " + name + " takes no value");
        } else if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--display") {
            if (*value == "window")
                o.display = Display::Window;
            else if (*value == "terminal")
                o.display = Display::Terminal;
            else if (*value == "headless")
                o.display = Display::Headless;
            else
                return fail("--display takes window, terminal or headless, not '" + *value + "'");
        } else if (name == "--keys") {
            o.keysFile = *value;
        } else if (name == "--screenshot") {
            o.screenshotFile = *value;
        } else if (name == "--clock") {
            if (!parseClockOption(*value, o.clockSeconds))
                return fail("--clock takes HH:MM:SS or HH:MM:SS.hh, not '" + *value + "'");
            o.clockGiven = true;
        } else {
            return fail("unknown option '" + arguments[i] + "'");
        }
    }
    if (o.help || o.version) return result;
    if (o.display == Display::Headless && !o.keysFile) return fail("--display headless needs --keys SCRIPT");
    if (o.display != Display::Headless && (o.keysFile || o.screenshotFile || o.clockGiven))
        return fail("--keys, --screenshot and --clock need --display headless");
    return result;
}

bool parseClockOption(const std::string& text, double& seconds) {
    int h = 0, m = 0, s = 0, hundredths = 0, used = 0;
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &used) != 3 || used != 8) return false;
    if (text.size() > 8) {
        if (text.size() != 11 || text[8] != '.' || !std::isdigit(static_cast<unsigned char>(text[9])) ||
            !std::isdigit(static_cast<unsigned char>(text[10])))
            return false;
        hundredths = (text[9] - '0') * 10 + (text[10] - '0');
    }
    for (int i : {0, 1, 3, 4, 6, 7}) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    seconds = h * 3600.0 + m * 60.0 + s + hundredths / 100.0;
    return true;
}

}  // namespace korvane
