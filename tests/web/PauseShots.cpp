// The headless host's screens while a message shows: a run of a key script that also writes
// the screen at the start of every pause (PREFIX-1.png, PREFIX-2.png, ...). A headless run
// can take a screenshot only where the program waits for a key, and "OCCUPIED!" is gone by
// then; the browser tests compare the page during a pause with these.
//
//   korvane_pause_shots SCRIPT PREFIX
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/PngFile.h"
#include "game/Game.h"
#include "headless/HeadlessHost.h"
#include "platform/ProgramExit.h"

namespace {

using namespace korvane;

class PauseShotHost final : public Host {
  public:
    PauseShotHost(HeadlessHost& inner, std::string prefix) : inner_(inner), prefix_(std::move(prefix)) {}
    Ticks now() override { return inner_.now(); }
    void pump(KeyQueue& keys, const Screen& screen) override { inner_.pump(keys, screen); }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override {
        if (deadline && deadline != lastDeadline_) {
            lastDeadline_ = deadline;
            writeScreenshot(prefix_ + "-" + std::to_string(++shots_) + ".png", screen);
        }
        inner_.wait(keys, screen, deadline);
    }

  private:
    HeadlessHost& inner_;
    std::string prefix_;
    std::optional<Ticks> lastDeadline_;
    int shots_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: korvane_pause_shots SCRIPT PREFIX\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "korvane_pause_shots: cannot read %s\n", argv[1]);
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        HeadlessHost headless(parseKeyScript(text.str()), 12 * 3600.0);
        PauseShotHost host(headless, argv[2]);
        auto pc = std::make_unique<Pc>(host);
        const int status = runToExit(*pc);
        return status == ScriptEndedStatus ? 0 : status;  // the script's end is where it is meant to stop
    } catch (const KeyScriptError& e) {
        std::fprintf(stderr, "korvane_pause_shots: %s:%llu:%llu: %s\n", argv[1],
                     static_cast<unsigned long long>(e.line), static_cast<unsigned long long>(e.column), e.what());
    } catch (const HostError& e) {
        std::fprintf(stderr, "korvane_pause_shots: %s\n", e.message.c_str());
    }
    return 1;
}
