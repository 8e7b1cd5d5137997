// The web page's program: runs the game on the page's canvas, records every run in memory for
// the page to save, share and keep in the browser's storage, replays a shared run when the
// page was opened with one, continues a kept run at once where it stood, tells the page when a
// run has ended, and starts a fresh run when the player asks for one.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Options.h"
#include "WebHost.h"
#include "game/Game.h"
#include "platform/ProgramExit.h"
#include "recording/PacedReplayHost.h"
#include "recording/RecordingHost.h"
#include "recording/ReplayHost.h"

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "0"
#endif

namespace {

using namespace korvane;

// clang-format off
// The ?clock= parameter into the buffer (characters beyond ASCII as '?'): its whole length,
// which may be more than the buffer holds, or -1 without one.
EM_JS(int, pageClockParameter, (char* buffer, int size), {
    const value = new URLSearchParams(location.search).get('clock');
    if (value === null) return -1;
    let n = 0;
    for (; n < value.length && n < size - 1; ++n) {
        const code = value.charCodeAt(n);
        HEAPU8[buffer + n] = code < 128 ? code : 63;
    }
    HEAPU8[buffer + n] = 0;
    return value.length;
});
// The page quotes the refused value itself, from the address, as it stands.
EM_JS(void, pageClockRefused, (), { Module.clockRefused(); });
EM_JS(void, pageFault, (const char* message), { Module.fault(UTF8ToString(message)); });
EM_JS(void, pageEnded, (int status), { Module.ended(status); });
EM_ASYNC_JS(void, pageAwaitRestart, (), {
    await new Promise(resolve => { Module.restart = resolve; });
});
// A recording that page.js has put in Module[name] (the link's, "replayText", or the kept game
// the player chose to continue, "resumeText"): its length, or -1 without one.
EM_JS(int, pageTextLength, (const char* name), {
    const text = Module[UTF8ToString(name)];
    return typeof text === 'string' ? text.length : -1;
});
// Taken once; characters beyond ASCII as '?', which the reader refuses as it refuses any byte
// out of place.
EM_JS(void, pageTakeText, (const char* name, char* buffer), {
    const key = UTF8ToString(name);
    const text = Module[key];
    for (let n = 0; n < text.length; ++n) {
        const code = text.charCodeAt(n);
        HEAPU8[buffer + n] = code < 128 ? code : 63;
    }
    Module[key] = null;
});
EM_JS(void, pageKeep, (const char* text, int length), { Module.keep(UTF8ToString(text, length)); });
EM_JS(void, pageReplaying, (int replaying), { Module.replaying = replaying !== 0; });
// Where a shared run's replay stands, for the page's tests: paused or not, and how many times
// the program has waited for the player in it.
EM_JS(void, pageReplayState, (int paused, int idleWaits), {
    Module.replayPaused = paused !== 0;
    Module.replayIdleWaits = idleWaits;
});
EM_JS(void, pageRecording, (const char* text, int length), {
    Module.recordingText = UTF8ToString(text, length);
});
// clang-format on

// A run's recording, kept in memory as it is written, and whole at any moment: what is
// written so far with the end line it would have if the run ended now.
class MemoryRecording final : public Host {
  public:
    // `keysClock`: the inner host's, when it replays a recording.
    MemoryRecording(Host& inner, recording::KeysClock* keysClock) {
        std::FILE* file = open_memstream(&data_, &size_);
        if (!file) return;  // no memory even for that: the run goes on unrecorded
        auto writer = std::make_unique<recording::Writer>(file, KORVANE_VERSION);
        writer_ = writer.get();
        recorder_ = std::make_unique<recording::RecordingHost>(inner, std::move(writer), "in the page", keysClock);
    }
    ~MemoryRecording() override {
        recorder_.reset();  // closes the stream; its buffer is then ours
        std::free(data_);
    }
    MemoryRecording(const MemoryRecording&) = delete;
    MemoryRecording& operator=(const MemoryRecording&) = delete;

    bool recording() const { return recorder_ != nullptr; }

    // A run that ends (the program's own way out, or a host's failure) records its last call.
    Ticks now() override {
        const Ticks reading = recorder_->now();
        ++calls_;
        return reading;
    }
    void pump(KeyQueue& keys, const Screen& screen) override {
        recorder_->pump(keys, screen);
        ++calls_;
    }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override {
        recorder_->wait(keys, screen, deadline);
        ++calls_;
    }

    void finish() {
        if (!recorder_ || finished_) return;
        recorder_->finish();
        finished_ = true;
    }

    // Empty when the recording failed (no memory).
    std::string text() {
        if (!recorder_ || !writer_->failed().empty()) return {};
        // The call in progress, if any, is not yet the writer's: the calls before it are.
        if (!finished_) writer_->flush();
        std::string text(data_ ? data_ : "", size_);
        if (!finished_) {
            char end[64];
            std::snprintf(end, sizeof end, "end %llu %08x\n", static_cast<unsigned long long>(calls_),
                          recording::checksumOf(recording::ChecksumStart, text));
            text += end;
        }
        return text;
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    recording::Writer* writer_ = nullptr;  // the recorder's
    std::unique_ptr<recording::RecordingHost> recorder_;
    std::uint64_t calls_ = 0;
    bool finished_ = false;
};

// A shared run replayed at its pace, the page told while it goes on: a tap on the picture
// then pauses it, rather than reaching a game that is not yet the player's. The page is told
// before the web host is called, as a replay that hands over then waits for the player.
class PageReplay final : public Host, public recording::KeysClock {
  public:
    PageReplay(Host& inner, recording::Recording recording)
        : watch_(*this, inner), recording_(std::move(recording)), paced_(watch_, recording_) {
        pageReplaying(1);
    }
    ~PageReplay() override { pageReplaying(0); }
    PageReplay(const PageReplay&) = delete;
    PageReplay& operator=(const PageReplay&) = delete;

    Ticks now() override { return paced_.now(); }
    void pump(KeyQueue& keys, const Screen& screen) override { paced_.pump(keys, screen); }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override {
        if (!deadline) ++idleWaits_;
        paced_.wait(keys, screen, deadline);
    }
    Ticks keysCame() override { return paced_.keysCame(); }
    // The game is the player's: the replay ended, or Esc ended it.
    bool handedOver() const { return paced_.handedOver(); }

  private:
    // The web host as the replay sees it.
    class Watch final : public Host {
      public:
        Watch(PageReplay& owner, Host& inner) : owner_(owner), inner_(inner) {}
        Ticks now() override { return inner_.now(); }
        void pump(KeyQueue& keys, const Screen& screen) override {
            owner_.tell();
            inner_.pump(keys, screen);
        }
        void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override {
            owner_.tell();
            inner_.wait(keys, screen, deadline);
        }

      private:
        PageReplay& owner_;
        Host& inner_;
    };
    void tell() {
        if (shownReplaying_) pageReplayState(paced_.paused(), idleWaits_);
        if (!shownReplaying_ || !paced_.handedOver()) return;
        shownReplaying_ = false;
        pageReplaying(0);
    }
    Watch watch_;
    const recording::Recording recording_;
    recording::PacedReplayHost paced_;
    bool shownReplaying_ = true;
    int idleWaits_ = 0;
};

// A kept run continued: its recording answers the program at once, without the web host and
// so unseen, then the web host plays on from the screen that was waiting, its clock carried
// on from the recording's last reading.
class PageResume final : public Host, public recording::KeysClock {
  public:
    PageResume(Host& inner, recording::Recording recording)
        : inner_(inner), recording_(std::move(recording)), replay_(recording_) {}

    Ticks now() override {
        if (replaying()) return take(recording::CallKind::Now).clock;
        return inner_.now() - offset_;
    }
    Ticks keysCame() override { return handed_ ? inner_.now() - offset_ : replay_.clock(); }
    void pump(KeyQueue& keys, const Screen& screen) override {
        if (replaying()) {
            replay_.handOn(take(recording::CallKind::Pump), keys);
            return;
        }
        inner_.pump(keys, screen);
    }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override {
        if (replaying()) {
            const auto kind = deadline ? recording::CallKind::WaitUntil : recording::CallKind::Wait;
            replay_.handOn(take(kind, deadline), keys);
            return;
        }
        inner_.wait(keys, screen, deadline ? std::optional<Ticks>(*deadline + offset_) : std::nullopt);
    }

  private:
    recording::Recording::Next take(recording::CallKind kind, std::optional<Ticks> deadline = std::nullopt) {
        try {
            return replay_.take(kind, deadline);
        } catch (const ProgramExit&) {
            if (!replay_.message().empty())
                std::fprintf(stderr, "The kept game cannot be continued: %s.\n", replay_.message().c_str());
            throw;
        }
    }
    // The call that ended the kept run (the tab closed during it) is the player's, as is
    // everything after the recording.
    bool replaying() {
        if (handed_) return false;
        recording::Recording::Next call;
        if (replay_.peek(call) && call.handover.end == recording::Handover::End::None) return true;
        handed_ = true;
        offset_ = inner_.now() - replay_.clock();
        return false;
    }
    Host& inner_;
    const recording::Recording recording_;
    recording::Replayer replay_;
    bool handed_ = false;
    Ticks offset_ = 0;  // the web host's clock less the recording's
};

// The recording of the run in progress, or of the last one.
MemoryRecording* lastRecording = nullptr;

// Hands the recording so far to the page to keep whenever the player's run waits, and again
// whenever keys or a press came: then it holds every call before the screen that is waiting,
// and the key that set the program going (a move that the computer answers) as soon as it
// came, not only once the program waits again. A run is kept from the player's first key or
// press on: the title alone is nothing to continue. A shared run is kept from the player's first
// key after the replay handed the game over; the keys before are the recording's.
class PageKeep final : public Host {
  public:
    PageKeep(Host& inner, bool played, const PageReplay* replay) : inner_(inner), replay_(replay), played_(played) {}
    Ticks now() override { return inner_.now(); }
    void pump(KeyQueue& keys, const Screen& screen) override {
        const Seen before(keys);
        inner_.pump(keys, screen);
        if (notice(keys, before)) keep();
    }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override {
        keep();
        const Seen before(keys);
        inner_.wait(keys, screen, deadline);
        if (notice(keys, before)) keep();
    }

  private:
    struct Seen {
        explicit Seen(const KeyQueue& queue) : keys(queue.size()), presses(queue.pressCount()) {}
        int keys;
        std::uint64_t presses;
    };
    bool notice(const KeyQueue& keys, const Seen& before) {
        if (keys.size() <= before.keys && keys.pressCount() == before.presses) return false;
        if (replay_ && !replay_->handedOver()) return false;
        played_ = true;
        return true;
    }
    void keep() {
        if (!played_ || !lastRecording) return;
        const std::string text = lastRecording->text();
        if (!text.empty()) pageKeep(text.data(), static_cast<int>(text.size()));
    }
    Host& inner_;
    const PageReplay* replay_;
    bool played_;
};

// The page's recording under `name`, taken from it, or nullopt without one.
std::optional<std::string> pageText(const char* name) {
    const int length = pageTextLength(name);
    if (length < 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(length), '\0');
    pageTakeText(name, text.data());
    return text;
}

// The page's link's recording, or nullopt without one; a link that cannot be read is said.
std::optional<recording::Recording> linkedReplay(bool& refused) {
    refused = false;
    const std::optional<std::string> text = pageText("replayText");
    if (!text) return std::nullopt;
    try {
        return recording::parseRecording(*text);
    } catch (const recording::RecordingError& e) {
        refused = true;
        const std::string where = e.line ? " (line " + std::to_string(e.line) + ")" : "";
        pageFault(("The game in this link cannot be replayed: " + std::string(e.what()) + where + ".").c_str());
        return std::nullopt;
    }
}

// The kept run that the player chose to continue, or nullopt; one that cannot be read (the
// storage damaged, or written by another version) starts a fresh run instead.
std::optional<recording::Recording> keptRun() {
    const std::optional<std::string> text = pageText("resumeText");
    if (!text) return std::nullopt;
    try {
        return recording::parseRecording(*text);
    } catch (const recording::RecordingError&) {
        return std::nullopt;
    }
}

}  // namespace

int main() {
    char text[64];
    std::optional<double> virtualStart;
    if (const int length = pageClockParameter(text, sizeof text); length >= 0) {
        double seconds = 0;
        // A value longer than the buffer is longer than any time of day.
        if (length < static_cast<int>(sizeof text) &&
            parseClockOption(std::string(text, static_cast<std::size_t>(length)), seconds)) {
            virtualStart = seconds;
        } else {
            pageClockRefused();
            return 2;
        }
    }
    bool refused = false;
    std::optional<recording::Recording> replay = linkedReplay(refused);
    if (refused) return 2;
    std::optional<recording::Recording> kept = replay ? std::nullopt : keptRun();
    const std::unique_ptr<PageHost> host = makeWebHost(virtualStart);
    // The recording and the hosts under it outlive their run, for the page to save it after;
    // they outlive the game too, as the web host keeps their queue between calls.
    std::unique_ptr<PageKeep> keeping;
    std::unique_ptr<MemoryRecording> recorded;
    std::unique_ptr<PageReplay> replayed;
    std::unique_ptr<PageResume> resumed;
    for (;;) {
        host->beginRun();
        lastRecording = nullptr;
        keeping.reset();
        recorded.reset();
        replayed.reset();
        resumed.reset();
        // Under the recording: the shared run replayed, or the kept run continued, or the page.
        Host* source = host.get();
        recording::KeysClock* keysClock = nullptr;
        if (replay) {
            replayed = std::make_unique<PageReplay>(*host, *std::exchange(replay, std::nullopt));
            source = replayed.get();
            keysClock = replayed.get();
        } else if (kept) {
            resumed = std::make_unique<PageResume>(*host, *std::exchange(kept, std::nullopt));
            source = resumed.get();
            keysClock = resumed.get();
        }
        // A shared run is recorded too, what was replayed and what the player played after
        // it, and kept once the player plays on: the game is then theirs to continue.
        const bool played = resumed != nullptr;
        recorded = std::make_unique<MemoryRecording>(*source, keysClock);
        Host* live = source;
        if (recorded->recording()) {
            lastRecording = recorded.get();
            live = recorded.get();
        }
        live = (keeping = std::make_unique<PageKeep>(*live, played, replayed.get())).get();
        auto pc = std::make_unique<Pc>(*live);
        const int status = runToExit(*pc);
        recorded->finish();
        host->endRun();
        if (replayed) pageReplaying(0);
        pageEnded(status);
        pageAwaitRestart();
    }
}

// Called by the page: the recording so far into Module.recordingText, empty when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE void korvane_recording() {
    const std::string text = lastRecording ? lastRecording->text() : std::string();
    pageRecording(text.data(), static_cast<int>(text.size()));
}
