// The web page's host. The JavaScript here is the whole of the page's side of the seam: the
// canvas, the promise that a waiting program awaits, and what the page is told for its tests.
// Its moments (the first frame, each wake and sleep) are the browser's User Timing marks,
// made by page.js's Module.mark, which keeps only the latest of each.
#include "WebHost.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "KeyTranslation.h"
#include "PointerMapping.h"
#include "common/BusyFrames.h"
#include "common/FrameChanges.h"
#include "common/Pixels.h"
#include "common/PngFile.h"
#include "common/Scaling.h"
#include "common/WallClock.h"
#include "platform/Clock.h"
#include "platform/CodePage437.h"
#include "platform/KeyQueue.h"
#include "platform/Screen.h"
#include "platform/VirtualClock.h"

namespace korvane {
namespace {

using std::chrono::milliseconds;

// A busy program is shown at most this often, and gives the browser its turn as often.
constexpr auto FramePeriod = milliseconds(16);

class WebHost final : public PageHost {
  public:
    explicit WebHost(std::optional<double> virtualStartSeconds);
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

    void beginRun() override;
    void endRun() override;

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
    // Where the picture goes on a canvas of this size, in the fit the page asks for.
    picture::PixelRect pictureArea(int width, int height) const;
    // Tells the page the rows of text that changed since it was last told, for readers.
    void tellText(const Screen& screen);
    // A row of the screen's text in UTF-8, without its trailing blanks.
    const std::string& rowText(const Screen& screen, int row);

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
    // The picture, without the bars: RGBA bytes, as the canvas takes them. Left unfilled when
    // made: a new picture is always drawn whole, and filling it first cost the first frame.
    std::unique_ptr<std::uint32_t[]> pixels_;
    picture::Scaler scaler_;
    std::uint32_t colours_[256] = {};
    const PaletteTable* palette_ = nullptr;
    bool stale_ = true;  // the whole canvas must be drawn again
    std::uint64_t shownVersion_ = ~std::uint64_t{0};
    CursorOverlay shownCursor_{};
    std::vector<std::uint8_t> shown_;  // the indices last drawn, to find the rows that changed
    int shownWidth_ = 0, shownHeight_ = 0;
    std::vector<std::uint8_t> screenshot_;
    // The screen's text rows as last told to the page; each keeps its room once it has grown,
    // so that an unchanged screen costs no allocation.
    std::array<std::string, Screen::TextRows> toldText_;
    int toldColumns_ = 0;
    std::string rowText_;
};

// clang-format off
// The page (page.js) keeps the canvas's device-pixel size in Module.canvasSize.
EM_JS(void, pageConnect, (void* host), {
    Module.host = host;
    Module.context = Module.canvas.getContext('2d', {alpha: false});
    Module.presents = 0;
});
EM_JS(int, pageCanvasWidth, (), { return Module.canvasSize.width; });
EM_JS(int, pageCanvasHeight, (), { return Module.canvasSize.height; });

// A rectangle of the RGBA picture, which is shown at (x, y) of the canvas. A canvas given a
// new size is black, so the bars around the picture are never drawn.
EM_JS(void, pagePresent, (const void* pixels, int canvasWidth, int canvasHeight, int x, int y, int width, int height,
                          int left, int top, int across, int down), {
    const canvas = Module.canvas;
    const place = [canvasWidth, canvasHeight, x, y, width, height].join();
    if (canvas.width !== canvasWidth || canvas.height !== canvasHeight) {
        canvas.width = canvasWidth;
        canvas.height = canvasHeight;
    } else if (Module.placed !== place) {
        // The picture moved on the same canvas (another fit): the old one goes with the bars.
        Module.context.fillStyle = '#000';
        Module.context.fillRect(0, 0, canvasWidth, canvasHeight);
    }
    Module.placed = place;
    // The ImageData is a view of the picture in the heap, made again only when it moved or the
    // heap grew.
    let image = Module.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || Module.imagePixels !== pixels || image.width !== width ||
        image.height !== height) {
        image = Module.image =
            new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
        Module.imagePixels = pixels;
    }
    Module.context.putImageData(image, x, y, left, top, across, down);
    if (!Module.presents) {
        Module.mark('korvane-first-frame');
        Module.pictureShown();
    }
    Module.presents++;
});

// The frame's size and, while it shows, the cursor's place in it (tests leave it out).
EM_JS(void, pageShows, (int width, int height, int cursorX, int cursorY, int cursorWidth, int cursorHeight), {
    Module.frame = {width: width, height: height};
    Module.cursor = cursorWidth > 0 ? {x: cursorX, y: cursorY, width: cursorWidth, height: cursorHeight} : null;
});

// The cursor, at a place in the canvas's device pixels: the page shows it over the canvas and
// blinks it by itself, from the moment `restart` is set; the program does not wake for blinks.
EM_JS(void, pageCursor, (int shown, int left, int top, int width, int height, int rgb, int blinks, int restart), {
    Module.showCursor(shown !== 0, left, top, width, height, rgb, blinks !== 0, restart !== 0);
});

// What the program waits for: 0 nothing (it runs), 1 a key (an idle point), 2 a pause's end.
// The page's loader hands the keys typed before the start over at idle points.
EM_JS(void, pageWaiting, (int kind, int idleWaits, int pauses), {
    Module.waiting = kind;
    Module.idleWaits = idleWaits;
    Module.pauses = pauses;
    if (kind && Module.waits) Module.waits(kind);
});

// Sleeps until the page calls Module.wake (a key, a press, a resize) or the timeout passes;
// a negative timeout never passes. Nothing else runs meanwhile: no timer, no frame loop.
// The measure 'korvane-ran', from the last wake to this sleep, is how long the program ran;
// before the first wake, or once a reader cleared the marks, there is none this time.
EM_ASYNC_JS(void, pageSleep, (int timeout), {
    Module.mark('korvane-slept');
    if (performance.getEntriesByName('korvane-woke', 'mark').length) {
        performance.clearMeasures('korvane-ran');
        performance.measure('korvane-ran', 'korvane-woke', 'korvane-slept');
    }
    await new Promise(resolve => {
        let timer = 0;
        Module.wake = () => {
            Module.mark('korvane-woke');
            Module.wake = null;
            clearTimeout(timer);
            resolve();
        };
        if (timeout >= 0) timer = setTimeout(Module.wake, timeout);
    });
});
EM_JS(void, pageWake, (), {
    if (Module.wake) Module.wake();
});

// The frame's palette indices and its palette's RGB bytes, copied for the page's PNG file.
EM_JS(void, pageSaveScreenshot, (const void* indices, int width, int height, const void* palette, int colours,
                                 int aspectWidth, int aspectHeight), {
    Module.saveScreenshot({width: width, height: height, indices: HEAPU8.slice(indices, indices + width * height),
                           palette: HEAPU8.slice(palette, palette + colours * 3),
                           aspect: [aspectWidth, aspectHeight]});
});

// 'exact' for whole display pixels per screen pixel, else the sharp 4:3 picture.
EM_JS(int, pageExactPicture, (), { return Module.pictureFit === 'exact' ? 1 : 0; });
// clang-format on
picture::Fit pictureFit() { return pageExactPicture() ? picture::Fit::Exact : picture::Fit::Sharp; }
// clang-format off
// Where the picture lies in the canvas, for the page's tests.
EM_JS(void, pageArea, (int x, int y, int width, int height), {
    Module.area = {x: x, y: y, width: width, height: height};
});

// A row of the screen's text that changed (row 1 to 25), as the program printed it.
EM_JS(void, pageTextRow, (int row, const char* text, int length), {
    Module.textRow(row, UTF8ToString(text, length));
});
EM_JS(void, pageTextShown, (), { Module.textShown(); });
// The row the program printed last when its run ended, for the end page.
EM_JS(void, pageLastText, (const char* text, int length), { Module.lastText = UTF8ToString(text, length); });
// clang-format on

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* host) {
    return static_cast<WebHost*>(host)->keyDown(
        event->key, {event->ctrlKey != 0, event->altKey != 0, event->shiftKey != 0, event->metaKey != 0});
}

}  // namespace

WebHost::WebHost(std::optional<double> virtualStartSeconds)
    : virtualStart_(virtualStartSeconds), busyFrames_(FramePeriod) {
    pageConnect(this);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKeyDown);
}

void WebHost::beginRun() {
    // As the headless host counts: the whole ticks of the start time.
    if (virtualStart_) virtualClock_.ticks = static_cast<Ticks>(virtualStartTicks(*virtualStart_));
    keys_ = nullptr;
    screen_ = nullptr;
}

void WebHost::endRun() {
    if (screen_) {
        // What was printed last is on the text cursor's row (a *Break*); a cleared screen has none.
        const std::string& text = rowText(*screen_, screen_->cursorRow());
        pageLastText(text.data(), static_cast<int>(text.size()));
    }
    keys_ = nullptr;
    screen_ = nullptr;
    pageWaiting(0, idleWaits_, pauses_);
}

Ticks WebHost::now() {
    if (virtualStart_) return virtualClock_.now();
    return wallClock_.now();
}

void WebHost::attach(KeyQueue& keys, const Screen& screen) {
    keys_ = &keys;
    screen_ = &screen;
}

void WebHost::pump(KeyQueue& keys, const Screen& screen) {
    attach(keys, screen);
    refresh(screen, true);
    // A busy program lets the browser paint and deliver events now and then.
    const auto at = SteadyClock::now();
    if (at - lastYield_ >= FramePeriod) {
        pageSleep(0);
        lastYield_ = SteadyClock::now();
    }
}

int WebHost::millisecondsUntil(Ticks tick) {
    if (!virtualStart_) return wallClock_.millisecondsUntil(tick);
    if (now() >= tick) return 0;
    const auto at = SteadyClock::now();
    if (at >= pauseEnd_) {
        virtualClock_.runTo(tick);
        return 0;
    }
    return static_cast<int>(std::max<std::int64_t>(1, std::chrono::ceil<milliseconds>(pauseEnd_ - at).count()));
}

void WebHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    attach(keys, screen);
    const std::uint64_t typedBefore = keys.typedCount();
    const std::uint64_t pressesBefore = keys.pressCount();
    if (deadline) {
        if (virtualStart_) {
            const double seconds = static_cast<double>(*deadline - virtualClock_.ticks) / TicksPerSecond;
            pauseEnd_ = SteadyClock::now() +
                        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
        }
        ++pauses_;
        pageWaiting(2, idleWaits_, pauses_);
    } else {
        ++idleWaits_;
        pageWaiting(1, idleWaits_, pauses_);
    }
    // The picture first, then its text for readers: the page's DOM work waits for the frame.
    refresh(screen, false);
    tellText(screen);
    for (;;) {
        refresh(screen, false);
        // A person's keystroke or press takes a tick of the virtual clock, as a headless
        // run's key or click does; a press during a pause neither ends it nor takes a tick.
        if (keys.typedCount() != typedBefore) {
            if (!deadline) virtualClock_.keystroke();
            break;
        }
        if (!deadline && keys.pressCount() != pressesBefore) {
            virtualClock_.keystroke();
            break;
        }
        int timeout = -1;
        if (deadline) {
            timeout = millisecondsUntil(*deadline);
            if (timeout == 0) break;
        }
        pageSleep(timeout);
        lastYield_ = SteadyClock::now();
    }
    pageWaiting(0, idleWaits_, pauses_);
}

bool WebHost::keyDown(std::string_view name, web::KeyModifiers modifiers) {
    // Between runs the page's own buttons take the keys (Enter starts again).
    if (!keys_) return false;
    const web::KeyMeaning meaning = web::translateKey(name, modifiers);
    if (!meaning.key.empty()) {
        keys_->push(meaning.key);
        pageWake();
    }
    return meaning.keep;
}

void WebHost::pointerDown(double x, double y) {
    if (!keys_) return;
    const auto where = web::framePixelAt(pictureArea(canvasWidth_, canvasHeight_), shownWidth_, shownHeight_, x, y);
    if (!where) return;
    keys_->press(*where);
    pageWake();
}

void WebHost::resized() {
    stale_ = true;
    pageWake();
}

void WebHost::saveScreenshot() {
    if (!screen_) return;
    // As the other hosts' screenshots: the frame's own pixels, without the cursor.
    const IndexedFrame frame = screen_->frame();
    screenshot_.clear();
    for (int i = 0; i < frame.paletteSize; ++i) {
        const Rgb c = (*frame.palette)[static_cast<std::size_t>(i)];
        screenshot_.insert(screenshot_.end(), {c.r, c.g, c.b});
    }
    pageSaveScreenshot(frame.indices, frame.width, frame.height, screenshot_.data(), frame.paletteSize,
                       ScreenPixelAspect.width, ScreenPixelAspect.height);
}

picture::PixelRect WebHost::pictureArea(int width, int height) const {
    return picture::placePicture(pictureFit(), shownWidth_, shownHeight_, width, height);
}

const std::string& WebHost::rowText(const Screen& screen, int row) {
    rowText_.clear();
    for (int column = 1; column <= screen.textColumns(); ++column)
        appendUtf8(rowText_, cp437ToUnicode(screen.characterAt(row, column)));
    const std::size_t end = rowText_.find_last_not_of(' ');
    rowText_.resize(end == std::string::npos ? 0 : end + 1);
    return rowText_;
}

void WebHost::tellText(const Screen& screen) {
    const bool all = screen.textColumns() != toldColumns_;
    toldColumns_ = screen.textColumns();
    for (int row = 1; row <= Screen::TextRows; ++row) {
        const std::string& text = rowText(screen, row);
        std::string& told = toldText_[static_cast<std::size_t>(row - 1)];
        if (!all && text == told) continue;
        told = text;
        pageTextRow(row, text.data(), static_cast<int>(text.size()));
    }
    pageTextShown();
}

void WebHost::refresh(const Screen& screen, bool busy) {
    const auto at = SteadyClock::now();
    const CursorOverlay cursor = screen.cursor();
    const bool changed = screen.version() != shownVersion_;
    const bool moved = !sameCursor(cursor, shownCursor_);
    bool drawn = false;
    if (changed || stale_) {
        if (busy && !stale_ && !busyFrames_.due(at)) return;
        if (!draw(screen)) return;
        drawn = true;
    }
    if (!drawn && !moved) return;
    pageShows(shownWidth_, shownHeight_, cursor.x, cursor.y, cursor.visible ? cursor.width : 0, cursor.height);
    // A cursor that moved or a picture that changed shows the cursor at once, as typing does;
    // a canvas drawn again only for its new size keeps the blink's phase.
    showCursor(cursor, changed || moved);
}

void WebHost::showCursor(const CursorOverlay& cursor, bool restart) {
    shownCursor_ = cursor;
    const picture::PixelRect area = pictureArea(canvasWidth_, canvasHeight_);
    if (!cursor.visible || shownWidth_ <= 0 || shownHeight_ <= 0 || area.width <= 0) {
        pageCursor(0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    // The output pixels that show the cursor's frame pixels, at least one each way.
    const auto edge = [](int at, int target, int source) {
        return static_cast<int>((static_cast<long>(at) * target + source / 2) / source);
    };
    const int left = edge(cursor.x, area.width, shownWidth_), top = edge(cursor.y, area.height, shownHeight_);
    const int right = std::max(left + 1, edge(cursor.x + cursor.width, area.width, shownWidth_));
    const int bottom = std::max(top + 1, edge(cursor.y + cursor.height, area.height, shownHeight_));
    const Rgb c = (*palette_)[cursor.colour];
    pageCursor(1, area.x + left, area.y + top, right - left, bottom - top, c.r << 16 | c.g << 8 | c.b, cursor.blinks,
               restart);
}

bool WebHost::draw(const Screen& screen) {
    const int width = pageCanvasWidth(), height = pageCanvasHeight();
    if (width <= 0 || height <= 0) return false;  // not laid out yet; a resize follows
    // A new canvas, or one the page says was resized, is put whole; the picture is drawn
    // again only where it changed, which for a resize that keeps its size is nowhere.
    bool putAll = stale_ || width != canvasWidth_ || height != canvasHeight_;
    canvasWidth_ = width;
    canvasHeight_ = height;
    const IndexedFrame frame = screen.frame();
    const picture::PixelRect area = picture::placePicture(pictureFit(), frame.width, frame.height, width, height);
    pageArea(area.x, area.y, area.width, area.height);
    bool whole = false;
    if (frame.palette != palette_) {
        palette_ = frame.palette;
        picture::mapPalette(*frame.palette, colours_, picture::rgbaPixel);
        whole = true;
    }
    if (scaler_.targetWidth() != area.width || scaler_.targetHeight() != area.height) {
        pixels_.reset(new std::uint32_t[static_cast<std::size_t>(area.width) * area.height]);
        whole = true;
    }
    const std::size_t size = static_cast<std::size_t>(frame.width) * frame.height;
    if (frame.width != shownWidth_ || frame.height != shownHeight_) whole = true;

    // The source rectangles to draw again: all of it, or bands of the rows that changed since
    // last shown, each as wide as its rows' changes. Rows that did not change between two
    // bands are neither drawn nor put, unless the gap is too small to be worth a second put.
    struct Band {
        int y0, y1, x0, x1;
    };
    constexpr int MaxBands = 8, SmallGap = 16;
    Band bands[MaxBands];
    int count = 0;
    if (whole) {
        bands[count++] = {0, frame.height, 0, frame.width};
    } else {
        for (int y = 0; y < frame.height; ++y) {
            // A row the screen has not touched since it was shown is as it was.
            if (screen.rowVersion(y) <= shownVersion_) continue;
            const std::size_t row = static_cast<std::size_t>(y) * frame.width;
            const std::uint8_t* now = frame.indices + row;
            const std::uint8_t* before = shown_.data() + row;
            int from = 0, to = 0;
            if (!rowDifference(now, before, static_cast<std::size_t>(frame.width), from, to)) continue;
            if (count > 0 && (y - bands[count - 1].y1 < SmallGap || count == MaxBands)) {
                Band& band = bands[count - 1];
                band.y1 = y + 1;
                band.x0 = std::min(band.x0, from);
                band.x1 = std::max(band.x1, to);
            } else {
                bands[count++] = {y, y + 1, from, to};
            }
        }
    }
    if (count > 0) shown_.assign(frame.indices, frame.indices + size);
    shownWidth_ = frame.width;
    shownHeight_ = frame.height;
    stale_ = false;
    shownVersion_ = screen.version();

    if (area.width <= 0 || area.height <= 0) return true;
    scaler_.configure(frame.width, frame.height, area.width, area.height);
    if (count == 0 && !putAll) return true;
    for (int i = 0; i < count; ++i) {
        const Band& band = bands[i];
        int first = 0, last = area.height - 1, left = 0, right = area.width - 1;
        if (!whole) {
            scaler_.outputRowsFor(band.y0, band.y1, first, last);
            scaler_.outputColumnsFor(band.x0, band.x1, left, right);
        }
        // Both passes at once: no picture-sized buffer between them to write and read again.
        scaler_.render(frame.indices, colours_, nullptr, pixels_.get(), area.width, first, last + 1, left, right + 1);
        if (!putAll)
            pagePresent(pixels_.get(), width, height, area.x, area.y, area.width, area.height, left, first,
                        right - left + 1, last - first + 1);
    }
    if (putAll)
        pagePresent(pixels_.get(), width, height, area.x, area.y, area.width, area.height, 0, 0, area.width,
                    area.height);
    busyFrames_.shown(SteadyClock::now());
    return true;
}

std::unique_ptr<PageHost> makeWebHost(std::optional<double> virtualStartSeconds) {
    return std::make_unique<WebHost>(virtualStartSeconds);
}

}  // namespace korvane

// Called by the page.
extern "C" {
EMSCRIPTEN_KEEPALIVE void korvane_pointer(void* host, double x, double y) {
    static_cast<korvane::WebHost*>(host)->pointerDown(x, y);
}
EMSCRIPTEN_KEEPALIVE void korvane_resized(void* host) { static_cast<korvane::WebHost*>(host)->resized(); }
EMSCRIPTEN_KEEPALIVE void korvane_screenshot(void* host) { static_cast<korvane::WebHost*>(host)->saveScreenshot(); }
}
