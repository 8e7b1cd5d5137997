// The web page's program: runs the game on the page's canvas, records every run in memory for
// the page to save or share, replays a shared run when the page was opened with one, tells
// the page when a run has ended, and starts a fresh run when the player asks for one.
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

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "0"
#endif

namespace {

using namespace korvane;

// clang-format off
// The ?clock= parameter into the buffer (characters beyond ASCII as '?'), or -1 without one.
EM_JS(int, pageClockParameter, (char* buffer, int size), {
    const value = new URLSearchParams(location.search).get('clock');
    if (value === null) return -1;
    let n = 0;
    for (; n < value.length && n < size - 1; ++n) {
        const code = value.charCodeAt(n);
        HEAPU8[buffer + n] = code < 128 ? code : 63;
    }
    HEAPU8[buffer + n] = 0;
    return n;
});
EM_JS(void, pageFault, (const char* message), { Module.fault(UTF8ToString(message)); });
EM_JS(void, pageEnded, (int status), { Module.ended(status); });
EM_ASYNC_JS(void, pageAwaitRestart, (), {
    await new Promise(resolve => { Module.restart = resolve; });
});
// The recording that the page's link carries, which page.js has decoded: its length, or -1
// without one.
EM_JS(int, pageReplayLength, (), { return typeof Module.replayText === 'string' ? Module.replayText.length : -1; });
// Characters beyond ASCII as '?', which the reader refuses as it refuses any byte out of place.
EM_JS(void, pageReplayText, (char* buffer), {
    const text = Module.replayText;
    for (let n = 0; n < text.length; ++n) {
        const code = text.charCodeAt(n);
        HEAPU8[buffer + n] = code < 128 ? code : 63;
    }
    Module.replayText = null;
});
EM_JS(void, pageReplaying, (int replaying), { Module.replaying = replaying !== 0; });
EM_JS(void, pageRecording, (const char* text, int length), {
    Module.recordingText = UTF8ToString(text, length);
});
// clang-format on

// A run's recording, kept in memory as it is written, and whole at any moment: what is
// written so far with the end line it would have if the run ended now.
class MemoryRecording final : public Host {
  public:
    explicit MemoryRecording(Host& inner) {
        std::FILE* file = open_memstream(&data_, &size_);
        if (!file) return;  // no memory even for that: the run goes on unrecorded
        auto writer = std::make_unique<recording::Writer>(file, KORVANE_VERSION);
        writer_ = writer.get();
        recorder_ = std::make_unique<recording::RecordingHost>(inner, std::move(writer), "in the page");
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
class PageReplay final : public Host {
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
        paced_.wait(keys, screen, deadline);
    }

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
        if (!shownReplaying_ || !paced_.handedOver()) return;
        shownReplaying_ = false;
        pageReplaying(0);
    }
    Watch watch_;
    const recording::Recording recording_;
    recording::PacedReplayHost paced_;
    bool shownReplaying_ = true;
};

// The recording of the run in progress, or of the last one.
MemoryRecording* lastRecording = nullptr;

// The page's link's recording, or nullopt without one; a link that cannot be read is said.
std::optional<recording::Recording> linkedReplay(bool& refused) {
    refused = false;
    const int length = pageReplayLength();
    if (length < 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(length), '\0');
    pageReplayText(text.data());
    try {
        return recording::parseRecording(text);
    } catch (const recording::RecordingError& e) {
        refused = true;
        const std::string where = e.line ? " (line " + std::to_string(e.line) + ")" : "";
        pageFault(("The game in this link cannot be replayed: " + std::string(e.what()) + where + ".").c_str());
        return std::nullopt;
    }
}

}  // namespace

int main() {
    char text[64];
    std::optional<double> virtualStart;
    if (const int length = pageClockParameter(text, sizeof text); length >= 0) {
        double seconds = 0;
        if (parseClockOption(std::string(text, static_cast<std::size_t>(length)), seconds)) {
            virtualStart = seconds;
        } else {
            pageFault(("The clock parameter \"" + std::string(text) + "\" is not HH:MM:SS or HH:MM:SS.hh.").c_str());
            return 2;
        }
    }
    bool refused = false;
    std::optional<recording::Recording> replay = linkedReplay(refused);
    if (refused) return 2;
    const std::unique_ptr<PageHost> host = makeWebHost(virtualStart);
    std::unique_ptr<MemoryRecording> recorded;
    for (;;) {
        host->beginRun();
        int status = 0;
        {
            // The wrappers outlive the game: the web host keeps their queue between calls.
            std::unique_ptr<PageReplay> replayed;
            if (replay) replayed = std::make_unique<PageReplay>(*host, *std::exchange(replay, std::nullopt));
            if (!replayed) {
                lastRecording = nullptr;
                recorded = std::make_unique<MemoryRecording>(*host);
                if (recorded->recording()) lastRecording = recorded.get();
            }
            Host& played = replayed                ? static_cast<Host&>(*replayed)
                           : recorded->recording() ? static_cast<Host&>(*recorded)
                                                   : static_cast<Host&>(*host);
            auto pc = std::make_unique<Pc>(played);
            status = runToExit(*pc);
            if (!replayed) recorded->finish();
            host->endRun();
        }
        pageEnded(status);
        pageAwaitRestart();
    }
}

// Called by the page: the recording so far into Module.recordingText, empty when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE void korvane_recording() {
    const std::string text = lastRecording ? lastRecording->text() : std::string();
    pageRecording(text.data(), static_cast<int>(text.size()));
}
