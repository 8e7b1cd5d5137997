// The web page's program: runs the game on the page's canvas, tells the page when a run has
// ended, and starts a fresh run when the player asks for one.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <string>

#include "Options.h"
#include "WebHost.h"
#include "game/Game.h"

namespace {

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
// clang-format on

}  // namespace

int main() {
    using namespace korvane;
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
    const std::unique_ptr<PageHost> host = makeWebHost(virtualStart);
    for (;;) {
        host->beginRun();
        int status = 0;
        {
            auto pc = std::make_unique<Pc>(*host);
            status = runToExit(*pc);
            host->endRun();
        }
        pageEnded(status);
        pageAwaitRestart();
    }
}
