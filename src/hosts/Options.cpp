/*
 * Turns the command line into an Options value, or into a message saying why it was refused.
 * parseOptions first reads the words from left to right, then checks which options go together;
 * those checks wait until every word is read, so the order of the options does not matter to them.
 * The first fault ends the work, and the options returned with it may be half filled, so a caller
 * has to look at the error first. The clock's time is read by parseClockOption, which can also be
 * used alone.
 */
#include "Options.h"

#include <cctype>

#include "common/ShownBytes.h"

namespace korvane {

// The clock default given here repeats the initial clockSeconds in Options, so the two must change
// together.
const char* const usageText =
    "Usage: korvane [--display window|terminal] [--fullscreen] [--picture MODE]\n"
    "       korvane --display headless --keys SCRIPT [--screenshot FILE]\n"
    "               [--clock HH:MM:SS[.hh]]\n"
    "       korvane [--record FILE] [--replay FILE [--to-keys]] [OPTION...]\n"
    "\n"
    "Reversi on a board of ten by ten cells, for one or two players at one keyboard.\n"
    "\n"
    "  --display window    a window (the default on a graphical desktop)\n"
    "  --display terminal  the terminal (the default elsewhere, in a terminal)\n"
    "  --display headless  no display: keys come from a script, on a virtual clock\n"
    "  --fullscreen        start the window in fullscreen\n"
    "  --picture sharp     the window shows a sharp 4:3 picture, as large as fits\n"
    "  --picture exact     or exact pixels, each a whole number of display pixels\n"
    "  --keys SCRIPT       the key script of a headless run\n"
    "  --screenshot FILE   an indexed PNG of the last screen of a headless run\n"
    "  --clock TIME        the virtual clock's start, default 12:00:00.00\n"
    "  --record FILE       write down the session as it goes, to replay it exactly\n"
    "  --replay FILE       play it again (Space pauses, Right skips, Esc plays on)\n"
    "  --to-keys           with --replay: print the key script it stands for\n"
    "  --help, --version   this text; the version\n"
    "\n"
    "Keys: arrows move, Enter places a disc, P passes, Q or Esc quits, then Y or N.\n"
    "Window: Alt+Enter or F11 fullscreen; F12 a screenshot into the Pictures folder.\n"
    "Terminal: KORVANE_TERMINAL_GRAPHICS=symbols|sixels|kitty chooses the drawing.\n";

OptionsResult parseOptions(const std::vector<std::string>& arguments) {
    OptionsResult result;
    Options& o = result.options;
    // Returns a copy of the result with the message set, so each refusal below can be a single
    // return statement.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    // A word of the command line as the message shows it: it reaches the terminal.
    const auto shown = [](const std::string& word) { return shownBytes(word, 100); };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Only a word starting with "--" is split, and at its first '=': "--keys=a=b" gives the
        // name "--keys" and the value "a=b".
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        // The branches below read *value without a test, relying on this list: a new option that
        // takes a value must be added here too, or its branch would read an empty optional.
        const bool takesValue = name == "--display" || name == "--keys" || name == "--screenshot" ||
                                name == "--clock" || name == "--picture" || name == "--record" || name == "--replay";
        if (takesValue && !value) {
            if (i + 1 >= arguments.size()) return fail("option " + shown(name) + " needs a value");
            // The next word is taken whatever it looks like, so "--keys --fullscreen" names a
            // script "--fullscreen". Advancing i keeps it from being read again as an option.
            value = arguments[++i];
        }
        if (!takesValue && value) {
            return fail("option " + shown(name) + " takes no value");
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
                return fail("--display takes window, terminal or headless, not '" + shown(*value) + "'");
        } else if (name == "--fullscreen") {
            o.fullscreen = true;
        } else if (name == "--picture") {
            if (*value != "sharp" && *value != "exact")
                return fail("--picture takes sharp or exact, not '" + shown(*value) + "'");
            // When an option is repeated the last one wins: exact and then sharp leaves this
            // false.
            o.exactPixels = *value == "exact";
        } else if (name == "--keys") {
            o.keysFile = *value;
        } else if (name == "--screenshot") {
            o.screenshotFile = *value;
        } else if (name == "--record") {
            o.recordFile = *value;
        } else if (name == "--replay") {
            o.replayFile = *value;
        } else if (name == "--to-keys") {
            o.toKeys = true;
        } else if (name == "--clock") {
            if (!parseClockOption(*value, o.clockSeconds))
                return fail("--clock takes HH:MM:SS or HH:MM:SS.hh, not '" + shown(*value) + "'");
            // Kept apart from the seconds because a given 12:00:00 equals the default, and the
            // checks below must still know it was asked for.
            o.clockGiven = true;
        } else {
            return fail("unknown option '" + shown(arguments[i]) + "'");
        }
    }
    // Help and version pass over the combination checks, but a bad word anywhere in the line has
    // already been refused by the loop.
    if (o.help || o.version) return result;
    // Even a display named outright is refused here, since only Automatic, the initial value,
    // passes.
    if (o.toKeys && (!o.replayFile || o.recordFile || o.display != Display::Automatic || o.keysFile ||
                     o.screenshotFile || o.clockGiven || o.fullscreen || o.exactPixels))
        return fail("--to-keys goes with --replay FILE alone");
    // Tested before the headless rules, so a replay given --keys gets this message and not the one
    // about --display headless.
    if (o.replayFile && (o.keysFile || o.clockGiven))
        return fail("--replay takes its keys and its clock from the recording, not --keys or --clock");
    // Recorded again, a replay is one recording with what the player played after it; a
    // headless replay plays nothing after it, and would only copy its file.
    if (o.replayFile && o.recordFile && o.display == Display::Headless)
        return fail("--record goes with --replay in the window or the terminal, where the game is played on");
    if (o.display == Display::Headless && !o.keysFile && !o.replayFile)
        return fail("--display headless needs --keys SCRIPT or --replay FILE");
    // Automatic counts as not headless: --keys alone is refused and does not select the headless
    // host.
    if (o.display != Display::Headless && (o.keysFile || o.screenshotFile || o.clockGiven))
        return fail("--keys, --screenshot and --clock need --display headless");
    const bool windowOptions = o.fullscreen || o.exactPixels;
    // Automatic passes, so --fullscreen can be given without --display window.
    if (windowOptions && (o.display == Display::Terminal || o.display == Display::Headless))
        return fail("--fullscreen and --picture are for the window");
    return result;
}

// `seconds` is written only on success; on false the caller's value stays as it was.
bool parseClockOption(const std::string& text, double& seconds) {
    // Read digit by digit: the web page takes this parser too, and scanf adds a quarter to its code.
    if (text.size() != 8 && !(text.size() == 11 && text[8] == '.')) return false;
    if (text[2] != ':' || text[5] != ':') return false;
    // Gives -1 unless both characters are digits. The cast matters because isdigit is undefined
    // for a negative char. The length test above keeps each index used here inside the text.
    const auto twoDigits = [&](std::size_t at) {
        const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        return digit(text[at]) && digit(text[at + 1]) ? (text[at] - '0') * 10 + (text[at + 1] - '0') : -1;
    };
    const int h = twoDigits(0), m = twoDigits(3), s = twoDigits(6), hundredths = text.size() == 11 ? twoDigits(9) : 0;
    // Hundredths need no upper limit, as two digits cannot pass 99. 23:59:59.99 is the latest time
    // taken; 24:00:00 and a 60th second are refused.
    if (h < 0 || m < 0 || s < 0 || hundredths < 0 || h > 23 || m > 59 || s > 59) return false;
    // "01:02:03.50" gives 3600 + 120 + 3 + 0.5 = 3723.5.
    seconds = h * 3600.0 + m * 60.0 + s + hundredths / 100.0;
    return true;
}

}  // namespace korvane
