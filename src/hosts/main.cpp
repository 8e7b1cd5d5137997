// Picks a host from the command line and runs the game on it. The game's own ways out arrive
// here as a ProgramExit, a host's failure as a HostError, any other exception as a fault of
// the program, all after the host objects have been unwound (the terminal given back). Two
// end the process where they happen, as nothing can be unwound there: the loss of the X
// server (Xlib's handler ends it with status 1) and a signal that stops a busy run in the
// terminal (the terminal is given back, then the signal ends it).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>

#include "HostModules.h"
#include "Options.h"
#include "board/GameIcon.h"
#include "common/PngFile.h"
#include "common/ShownBytes.h"
#include "game/Game.h"
#include "headless/HeadlessHost.h"
#include "platform/ProgramExit.h"
#include "recording/PacedReplayHost.h"
#include "recording/RecordingHost.h"
#include "recording/ReplayHost.h"

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "0"
#endif

// The sanitizer runtimes read their options from the program itself, never from a module
// opened later: UndefinedBehaviorSanitizer aborts on a report, so that the terminal host's
// SIGABRT handler gives the terminal back, as AddressSanitizer's death callback does.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KORVANE_SANITIZED 1
#endif
#endif
#ifdef KORVANE_SANITIZED
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }
#endif

namespace {

using namespace korvane;

bool hasGraphicalDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Exit status 2 for a script that cannot be read or parsed, as for a bad option.
std::unique_ptr<HeadlessHost> makeHeadlessHost(const Options& options) {
    const std::string& path = *options.keysFile;
    const std::string shownPath = shownBytes(path);
    auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "korvane: cannot read key script %s: %s\n", shownPath.c_str(), why.c_str());
        return nullptr;
    };
    // A folder opens like a file here but reads as empty: it must not run as an empty script.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return refuse(std::strerror(EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(std::strerror(errno));
    // A file known to be too long is refused before any of it is read.
    if (std::filesystem::is_regular_file(path, ignored) && std::filesystem::file_size(path, ignored) > MaxScriptBytes &&
        !ignored)
        return refuse(scriptTooLongText());
    try {
        return std::make_unique<HeadlessHost>(parseKeyScript(in), options.clockSeconds);
    } catch (const KeyScriptError& e) {
        if (e.line == 0) return refuse(e.what());
        std::fprintf(stderr, "korvane: %s:%llu:%llu: %s\n", shownPath.c_str(), static_cast<unsigned long long>(e.line),
                     static_cast<unsigned long long>(e.column), e.what());
        return nullptr;
    }
}

// Exit status 2 for a recording that cannot be read or is not sound, as for a key script.
std::optional<recording::Recording> readRecording(const std::string& path) {
    const std::string shownPath = shownBytes(path);
    auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "korvane: cannot read recording %s: %s\n", shownPath.c_str(), why.c_str());
        return std::nullopt;
    };
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return refuse(std::strerror(EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(std::strerror(errno));
    // Said whether or not it can be replayed: another version may be why it cannot.
    const auto noteVersion = [&](const std::string& version) {
        if (!version.empty() && version != KORVANE_VERSION)
            std::fprintf(stderr, "korvane: %s was recorded by korvane %s; this is korvane %s\n", shownPath.c_str(),
                         version.c_str(), KORVANE_VERSION);
    };
    try {
        recording::Recording recording = recording::parseRecording(in);
        noteVersion(recording.programVersion);
        return recording;
    } catch (const recording::RecordingError& e) {
        noteVersion(e.programVersion);
        if (e.line == 0) return refuse(e.what());
        std::fprintf(stderr, "korvane: %s:%llu:%llu: %s\n", shownPath.c_str(), static_cast<unsigned long long>(e.line),
                     static_cast<unsigned long long>(e.column), e.what());
        return std::nullopt;
    }
}

// Whether two paths name one file that a write would replace: the same regular file where
// both exist (a terminal or a pipe is no such file), else the same path.
bool sameFile(const std::string& one, const std::string& other) {
    std::error_code failed;
    if (std::filesystem::exists(one, failed) && std::filesystem::exists(other, failed))
        return std::filesystem::equivalent(one, other, failed) && !failed &&
               std::filesystem::is_regular_file(one, failed);
    const auto resolved = [&](const std::string& path) {
        const std::filesystem::path whole = std::filesystem::absolute(path, failed);
        return failed ? whole : std::filesystem::weakly_canonical(whole, failed);
    };
    const std::filesystem::path a = resolved(one);
    if (failed) return false;
    const std::filesystem::path b = resolved(other);
    return !failed && a == b;
}

// A file the run writes must not be one it reads, nor the other one it writes: the key
// script would be gone before it is read, a recording under the last screenshot. A replay
// may be recorded over, as it is read whole first and the new recording holds all of it.
std::string clashingFiles(const Options& options) {
    struct File {
        const std::optional<std::string>& path;
        const char* option;
        const char* what;
    };
    const File keys{options.keysFile, "--keys", "key script"}, replay{options.replayFile, "--replay", "recording"},
        record{options.recordFile, "--record", "recording"}, screenshot{options.screenshotFile, "--screenshot", ""};
    for (const auto& [written, read] :
         {std::pair{record, keys}, {screenshot, keys}, {screenshot, replay}, {screenshot, record}}) {
        if (written.path && read.path && sameFile(*written.path, *read.path))
            return std::string(written.option) + " and " + read.option + " name the same file, " +
                   shownBytes(*written.path) + ", and the " + read.what + " would be lost";
    }
    return {};
}

// A recording cut short is a game saved where its session ended: said before it replays, as
// a headless replay says it where the recording runs out.
void noteCutShort(const std::string& path, const recording::Recording& recording) {
    if (!recording.cutShort) return;
    std::fprintf(stderr, "korvane: %s ends early, at line %u without its end line%s; it replays up to there\n",
                 shownBytes(path).c_str(), recording.endLine,
                 recording.lastLineCut ? " (that line, cut in the middle, is left out)" : "");
}

// A host's message may carry a name from a key script: it reaches the terminal escaped.
void report(const HostError& e) { std::fprintf(stderr, "korvane: %s\n", shownBytes(e.message, 8192).c_str()); }

int run(const Options& options) {
    if (options.toKeys) {
        const std::optional<recording::Recording> replay = readRecording(*options.replayFile);
        if (!replay) return 2;
        noteCutShort(*options.replayFile, *replay);
        const recording::KeyScriptText keys = recording::toKeyScript(*replay);
        if (!keys.whyNot.empty()) {
            std::fprintf(stderr, "korvane: no key script gives the screens of %s: %s\n",
                         shownBytes(*options.replayFile).c_str(), keys.whyNot.c_str());
            return 1;
        }
        std::fputs(keys.script.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Display display = options.display;
    if (display == Display::Automatic) {
        if (hasGraphicalDisplay()) {
            display = Display::Window;
        } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
            display = Display::Terminal;
        } else {
            std::fputs(
                "korvane: no graphical display and no terminal; run it on a desktop, in a terminal, "
                "or with --display headless --keys SCRIPT\n",
                stderr);
            return 1;
        }
    }
    // Every file is settled before any host starts, and what is read before what is written.
    if (const std::string clash = clashingFiles(options); !clash.empty()) {
        std::fprintf(stderr, "korvane: %s\n", clash.c_str());
        return 2;
    }
    std::optional<recording::Recording> replay;
    if (options.replayFile && !(replay = readRecording(*options.replayFile))) return 2;
    if (replay && display != Display::Headless) noteCutShort(*options.replayFile, *replay);
    std::unique_ptr<Host> host;
    if (display == Display::Headless && replay) {
        host = std::make_unique<recording::ReplayHost>(*replay);
    } else if (display == Display::Headless) {
        host = makeHeadlessHost(options);
        if (!host) return 2;
    }
    std::unique_ptr<recording::Writer> writer;
    if (options.recordFile && !(writer = recording::createRecording(*options.recordFile, KORVANE_VERSION))) return 2;
    if (display == Display::Window) {
        host = loadWindowHost({options.fullscreen, options.exactPixels ? picture::Fit::Exact : picture::Fit::Sharp,
                               [](int size) { return art::drawIcon(size).indices; }});
    } else if (display == Display::Terminal) {
        host = loadTerminalHost();
    }
    std::unique_ptr<recording::PacedReplayHost> paced;
    const recording::Replayer* replayer = nullptr;
    if (auto* headless = dynamic_cast<recording::ReplayHost*>(host.get())) {
        replayer = &headless->replay();
    } else if (replay) {
        paced = std::make_unique<recording::PacedReplayHost>(*host, *replay);
        replayer = &paced->replay();
    }
    // A replay recorded again is recorded as the program sees it: the replayed calls, then
    // the player's. The replay says when its keys came; a now() would be one of its calls.
    Host& source = paced ? static_cast<Host&>(*paced) : *host;
    std::unique_ptr<recording::RecordingHost> recorder;
    if (writer)
        recorder =
            std::make_unique<recording::RecordingHost>(source, std::move(writer), *options.recordFile, paced.get());
    auto pc = std::make_unique<Pc>(recorder ? static_cast<Host&>(*recorder) : source);
    int status = runToExit(*pc);
    if (recorder) recorder->finish();
    if (replayer && status == recording::ReplayEndedStatus && !replayer->message().empty()) {
        std::fprintf(stderr, "korvane: %s\n", replayer->message().c_str());
    } else if (replayer && display == Display::Headless) {
        // A program that ends before the recording does was not the one recorded; in a
        // window or a terminal the player may end it at any time.
        if (const std::string left = replayer->leftOver(); !left.empty()) {
            std::fprintf(stderr, "korvane: %s\n", left.c_str());
            status = recording::ReplayEndedStatus;
        }
    }
    if (display == Display::Headless && !replay && status == ScriptEndedStatus)
        std::fputs("korvane: key script ended\n", stderr);
    if (display == Display::Headless && !replay && status == RunawayStatus)
        std::fputs("korvane: the program ran for an hour of virtual time without waiting for a key\n", stderr);
    if (options.screenshotFile) {
        try {
            writeScreenshot(*options.screenshotFile, pc->screen);
        } catch (const HostError& e) {
            // The run's own status says more than the picture's; a run that went well but
            // could not leave its picture has still failed.
            report(e);
            return status == 0 ? 1 : status;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever reaches here has unwound the hosts: the terminal is given back before the line.
    try {
        const OptionsResult parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "korvane: %s (try korvane --help)\n", parsed.error.c_str());
            return 2;
        }
        if (parsed.options.help) {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (parsed.options.version) {
            std::printf("korvane %s\n", KORVANE_VERSION);
            return 0;
        }
        return run(parsed.options);
    } catch (const ProgramExit& e) {
        return e.status;  // a host that ended the session while it was being set up
    } catch (const HostError& e) {
        report(e);
    } catch (const std::bad_alloc&) {
        std::fputs("korvane: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvane: internal error: %s\n", shownBytes(e.what(), 200).c_str());
    } catch (...) {
        std::fputs("korvane: internal error: an exception of unknown type\n", stderr);
    }
    return 1;
}
