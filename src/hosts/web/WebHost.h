// The web page's host: draws the emulated screen on the page's canvas, takes keys and
// pointer presses from the page, and while the program waits lets the browser sleep until a
// key, a press, a resize or a deadline (Asyncify awaits a promise); the page blinks the cursor.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "KeyTranslation.h"
#include "common/BusyFrames.h"
#include "common/Scaling.h"
#include "common/WallClock.h"
#include "platform/Host.h"
#include "platform/Screen.h"
#include "platform/VirtualClock.h"

namespace korvane {

class WebHost final : public Host {
  public:
    // With a start time the clock is virtual, as in a headless run: it starts there and moves
    // only by the pauses' ticks and one tick for each idle wait that a key or a press ends.
    explicit WebHost(std::optional<double> virtualStartSeconds);
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

    // A run starts with the virtual clock at its start; between runs keys go nowhere.
    void beginRun();
    void endRun();

    // What the page reports.
    bool keyDown(std::string_view name, web::KeyModifiers modifiers);
    void pointerDown(double x, double y);
    void resized();
    void saveScreenshot();

  private:
    using SteadyClock = std::chrono::steady_clock;

    void attach(KeyQueue& keys, const Screen& screen);
    // Shows what changed; `busy` holds a changed screen back until a frame is due.
    void refresh(const Screen& screen, bool busy);
    // Milliseconds until the clock shows the tick; 0 once it does.
    int millisecondsUntil(Ticks tick);
    // Draws what changed on the canvas; false when the canvas has no size yet.
    bool draw(const Screen& screen);
    // Tells the page where the cursor is; `restart` starts its blink again from shown.
    void showCursor(const CursorOverlay& cursor, bool restart);

    const std::optional<double> virtualStart_;
    VirtualClock<Ticks> virtualClock_{0};
    // A pause on the virtual clock lasts its real length, then the clock jumps to its end.
    SteadyClock::time_point pauseEnd_{};
    const WallClock wallClock_;

    KeyQueue* keys_ = nullptr;
    const Screen* screen_ = nullptr;
    SteadyClock::time_point lastYield_{};
    BusyFrames busyFrames_;
    int idleWaits_ = 0, pauses_ = 0;

    // The canvas and what it shows now.
    int canvasWidth_ = 0, canvasHeight_ = 0;
    std::vector<std::uint32_t> pixels_;  // the picture, without the bars: RGBA bytes, as the canvas takes them
    picture::Scaler scaler_;
    std::uint32_t colours_[256] = {};
    const PaletteTable* palette_ = nullptr;
    bool stale_ = true;  // the whole canvas must be drawn again
    std::uint64_t shownVersion_ = ~std::uint64_t{0};
    CursorOverlay shownCursor_{};
    std::vector<std::uint8_t> shown_;  // the indices last drawn, to find the rows that changed
    int shownWidth_ = 0, shownHeight_ = 0;
    std::vector<std::uint32_t> screenshot_;
};

}  // namespace korvane
