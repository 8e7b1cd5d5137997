// The SDL2 window host: shows the emulated screen through the window's own surface (no GL,
// which on a software rasteriser costs a hundred megabytes), takes keys from key and text
// events, and sleeps in SDL's blocking wait whenever the program waits for the user.
#include "WindowHost.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "KeyTranslation.h"
#include "LateWakeUps.h"
#include "common/PngFile.h"
#include "common/Scaling.h"
#include "common/WallClock.h"
#include "platform/Clock.h"
#include "platform/CodePage437.h"
#include "platform/KeyQueue.h"
#include "platform/ProgramExit.h"
#include "platform/Screen.h"

namespace korvane {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A busy program is shown at most this often; a waiting one at once.
constexpr auto FramePeriod = milliseconds(16);
// Busy programs call pump very often; SDL's event queue is read at most this often then.
constexpr auto PollPeriod = milliseconds(1);
// The adapters toggled the cursor every 16 frames of their 70 Hz picture.
constexpr auto BlinkPeriod = milliseconds(229);

window::PhysicalKey physicalKey(const SDL_Keysym& key, int& function) {
    using window::PhysicalKey;
    if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F12) {
        function = key.scancode - SDL_SCANCODE_F1 + 1;
        return PhysicalKey::Function;
    }
    switch (key.scancode) {
        case SDL_SCANCODE_RETURN:
            return PhysicalKey::Enter;
        case SDL_SCANCODE_KP_ENTER:
            return PhysicalKey::KeypadEnter;
        case SDL_SCANCODE_ESCAPE:
            return PhysicalKey::Esc;
        case SDL_SCANCODE_BACKSPACE:
            return PhysicalKey::Backspace;
        case SDL_SCANCODE_TAB:
            return PhysicalKey::Tab;
        case SDL_SCANCODE_UP:
            return PhysicalKey::Up;
        case SDL_SCANCODE_DOWN:
            return PhysicalKey::Down;
        case SDL_SCANCODE_LEFT:
            return PhysicalKey::Left;
        case SDL_SCANCODE_RIGHT:
            return PhysicalKey::Right;
        case SDL_SCANCODE_HOME:
            return PhysicalKey::Home;
        case SDL_SCANCODE_END:
            return PhysicalKey::End;
        case SDL_SCANCODE_PAGEUP:
            return PhysicalKey::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return PhysicalKey::PageDown;
        case SDL_SCANCODE_INSERT:
            return PhysicalKey::Insert;
        case SDL_SCANCODE_DELETE:
            return PhysicalKey::Delete;
        case SDL_SCANCODE_PAUSE:
            return PhysicalKey::Pause;
        default:
            break;
    }
    // Ctrl+C follows the layout's letter, not the key's position.
    return key.sym == SDLK_c ? PhysicalKey::LetterC : PhysicalKey::Other;
}

class WindowHost final : public Host {
  public:
    WindowHost();
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

  private:
    void pollEvents(KeyQueue& keys, const Screen& screen);
    void handle(const SDL_Event& event, KeyQueue& keys, const Screen& screen);
    void handleKey(const SDL_KeyboardEvent& event, KeyQueue& keys, const Screen& screen);
    void toggleFullscreen();
    void saveScreenshot(const Screen& screen);
    // Shows what changed; `busy` holds a changed screen back until a frame is due.
    void refresh(const Screen& screen, bool busy);
    bool cursorShown(const CursorOverlay& cursor, SteadyClock::time_point at) const;
    void draw(const Screen& screen, const CursorOverlay& cursor, bool cursorOn, bool whole);
    // Milliseconds until the blinking cursor next changes, or -1 when it does not blink.
    int nextBlinkIn(const Screen& screen) const;

    SDL_Window* window_ = nullptr;
    SDL_Surface* canvas_ = nullptr;  // 32-bit stand-in when the window's surface is not
    const WallClock clock_;
    SteadyClock::time_point lastPoll_{};
    SteadyClock::time_point lastPresent_{};

    picture::Scaler scaler_;
    std::uint32_t colours_[256] = {};
    const PaletteTable* palette_ = nullptr;
    std::uint32_t paletteFormat_ = 0;

    // What the window shows now.
    bool stale_ = true;  // the whole picture must be drawn again
    std::uint64_t shownVersion_ = 0;
    CursorOverlay shownCursor_{};
    bool shownCursorOn_ = false;
    SteadyClock::time_point blinkStart_{};
    std::vector<std::uint8_t> shown_;  // the indices last drawn, to find the rows that changed
    int shownWidth_ = 0;
};

WindowHost::WindowHost() {
    // Keep the desktop's compositor, the screen saver, and SDL away from GL for the surface.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Left to itself, SDL falls back to an invisible off-screen "window" when there is no
    // display, and the program would wait forever for keys nobody can type. Unless the user
    // chose a driver, only the desktop's own window systems are tried.
    std::string where;
    if (!SDL_getenv("SDL_VIDEODRIVER")) {
        std::string drivers;
        for (const auto& [variable, driver] : {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
            const char* value = SDL_getenv(variable);
            if (!value || !*value) continue;
            drivers += (drivers.empty() ? "" : ",") + std::string(driver);
            where += std::string(where.empty() ? " (" : ", ") + variable + "=" + value;
        }
        if (drivers.empty()) throw HostError{"cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set"};
        where += ")";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_getenv("DISPLAY")) window::ignoreLateWakeUps();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw HostError{std::string("cannot open a window: ") + SDL_GetError() + where};
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = picture::defaultWindowScale(usable.w, usable.h);
    window_ = SDL_CreateWindow("Korvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        const std::string reason = SDL_GetError();
        SDL_Quit();
        throw HostError{"cannot open a window: " + reason};
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    // Nothing but keys, text and the window's own events may wake a waiting program.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_KEYUP,
                        SDL_TEXTEDITING, SDL_KEYMAPCHANGED, SDL_CLIPBOARDUPDATE})
        SDL_EventState(type, SDL_IGNORE);
    SDL_StartTextInput();
}

WindowHost::~WindowHost() {
    if (canvas_) SDL_FreeSurface(canvas_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

Ticks WindowHost::now() { return clock_.now(); }

void WindowHost::pump(KeyQueue& keys, const Screen& screen) {
    const auto at = SteadyClock::now();
    if (at - lastPoll_ >= PollPeriod) pollEvents(keys, screen);
    refresh(screen, true);
}

void WindowHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    const std::uint64_t typedBefore = keys.typedCount();
    for (;;) {
        pollEvents(keys, screen);
        refresh(screen, false);
        if (keys.typedCount() != typedBefore) return;
        int timeout = nextBlinkIn(screen);
        if (deadline) {
            const int untilDeadline = clock_.millisecondsUntil(*deadline);
            if (untilDeadline == 0) return;
            timeout = timeout < 0 ? untilDeadline : std::min(timeout, untilDeadline);
        }
        SDL_Event event;
        const int got = timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
        if (got) handle(event, keys, screen);
    }
}

void WindowHost::pollEvents(KeyQueue& keys, const Screen& screen) {
    lastPoll_ = SteadyClock::now();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle(event, keys, screen);
}

void WindowHost::handle(const SDL_Event& event, KeyQueue& keys, const Screen& screen) {
    switch (event.type) {
        case SDL_QUIT:
            throw ProgramExit{0};
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    throw ProgramExit{0};
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    stale_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            handleKey(event.key, keys, screen);
            break;
        case SDL_TEXTINPUT:
            for (char c : cp437FromUtf8(event.text.text))
                keys.push(KeyValue::character(c));
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            stale_ = true;
            break;
        default:
            break;
    }
}

void WindowHost::handleKey(const SDL_KeyboardEvent& event, KeyQueue& keys, const Screen& screen) {
    window::KeyPress press;
    press.key = physicalKey(event.keysym, press.function);
    press.ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
    press.alt = (event.keysym.mod & KMOD_ALT) != 0;
    press.repeat = event.repeat != 0;
    const window::KeyMeaning meaning = window::translateKey(press);
    switch (meaning.command) {
        case window::WindowCommand::Key:
            keys.push(meaning.key);
            break;
        case window::WindowCommand::ToggleFullscreen:
            toggleFullscreen();
            break;
        case window::WindowCommand::Screenshot:
            saveScreenshot(screen);
            break;
        case window::WindowCommand::None:
            break;
    }
}

void WindowHost::toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    stale_ = true;
}

void WindowHost::saveScreenshot(const Screen& screen) {
    // A screenshot that cannot be written is reported; it does not end the game.
    try {
        const std::string name = freshScreenshotName();
        writeScreenshot(name, screen);
        std::printf("%s\n", name.c_str());
        std::fflush(stdout);
    } catch (const HostError& e) {
        std::fprintf(stderr, "korvane: %s\n", e.message.c_str());
    }
}

bool WindowHost::cursorShown(const CursorOverlay& cursor, SteadyClock::time_point at) const {
    if (!cursor.visible) return false;
    if (!cursor.blinks) return true;
    return ((at - blinkStart_) / BlinkPeriod) % 2 == 0;
}

int WindowHost::nextBlinkIn(const Screen& screen) const {
    const CursorOverlay cursor = screen.cursor();
    if (!cursor.visible || !cursor.blinks) return -1;
    const auto since = SteadyClock::now() - blinkStart_;
    const auto next = (since / BlinkPeriod + 1) * BlinkPeriod;
    return static_cast<int>(std::chrono::ceil<milliseconds>(next - since).count());
}

void WindowHost::refresh(const Screen& screen, bool busy) {
    const auto at = SteadyClock::now();
    const CursorOverlay cursor = screen.cursor();
    const bool moved = cursor.visible != shownCursor_.visible || cursor.x != shownCursor_.x ||
                       cursor.y != shownCursor_.y || cursor.width != shownCursor_.width ||
                       cursor.height != shownCursor_.height || cursor.colour != shownCursor_.colour;
    const bool changed = screen.version() != shownVersion_ || moved;
    if (changed || stale_) {
        if (busy && !stale_ && at - lastPresent_ < FramePeriod) return;
        // A cursor that moved or a picture that changed shows the cursor at once, as typing does.
        if (changed) blinkStart_ = at;
        draw(screen, cursor, cursorShown(cursor, at), stale_);
        return;
    }
    const bool on = cursorShown(cursor, at);
    if (on != shownCursorOn_) draw(screen, cursor, on, false);
}

void WindowHost::draw(const Screen& screen, const CursorOverlay& cursor, bool cursorOn, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;  // minimised, or the window is being resized; an expose follows
    const IndexedFrame frame = screen.frame();
    const picture::PixelRect area = picture::letterbox(surface->w, surface->h);

    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
        if (!canvas_ || canvas_->w != surface->w || canvas_->h != surface->h) {
            if (canvas_) SDL_FreeSurface(canvas_);
            canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
            if (!canvas_) return;
            whole = true;
        }
        target = canvas_;
    }
    if (frame.palette != palette_ || target->format->format != paletteFormat_) {
        palette_ = frame.palette;
        paletteFormat_ = target->format->format;
        for (int i = 0; i < 256; ++i) {
            const Rgb c = (*frame.palette)[static_cast<std::size_t>(i)];
            colours_[i] = SDL_MapRGB(target->format, c.r, c.g, c.b);
        }
        whole = true;
    }
    if (scaler_.targetWidth() != area.width || scaler_.targetHeight() != area.height) whole = true;
    const std::size_t size = static_cast<std::size_t>(frame.width) * frame.height;
    if (frame.width != shownWidth_ || shown_.size() != size) whole = true;
    scaler_.configure(frame.width, frame.height, area.width, area.height);

    // The source rows to draw again: all of them, or those that changed since last shown and
    // those of the cursor, where it is and where it was.
    int y0 = 0, y1 = frame.height;
    if (!whole) {
        y0 = frame.height;
        y1 = 0;
        for (int y = 0; y < frame.height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * frame.width;
            if (std::memcmp(frame.indices + row, shown_.data() + row, static_cast<std::size_t>(frame.width)) != 0) {
                y0 = std::min(y0, y);
                y1 = y + 1;
            }
        }
        for (const CursorOverlay* c : {&cursor, static_cast<const CursorOverlay*>(&shownCursor_)}) {
            if (!c->visible) continue;
            y0 = std::min(y0, c->y);
            y1 = std::max(y1, c->y + c->height);
        }
        y0 = std::max(y0, 0);
        y1 = std::min(y1, frame.height);
    }
    shown_.assign(frame.indices, frame.indices + size);
    shownWidth_ = frame.width;

    int first = 0, last = area.height - 1;
    if (y1 > y0) {
        scaler_.scaleRows(frame.indices, colours_, cursorOn ? &cursor : nullptr, y0, y1);
        if (!whole) scaler_.outputRowsFor(y0, y1, first, last);
    } else {
        first = 0;
        last = -1;
    }

    if (whole) {
        const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
        const SDL_Rect bars[4] = {{0, 0, target->w, area.y},
                                  {0, area.y + area.height, target->w, target->h - area.y - area.height},
                                  {0, area.y, area.x, area.height},
                                  {area.x + area.width, area.y, target->w - area.x - area.width, area.height}};
        SDL_FillRects(target, bars, 4, black);
    }
    if (last >= first) {
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        auto* pixels = static_cast<std::uint32_t*>(target->pixels);
        const int pitch = target->pitch / 4;
        scaler_.compose(pixels + static_cast<std::ptrdiff_t>(area.y) * pitch + area.x, pitch, first, last + 1);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    }

    if (target != surface) SDL_BlitSurface(canvas_, nullptr, surface, nullptr);
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (last >= first) {
        const SDL_Rect rows{area.x, area.y + first, area.width, last - first + 1};
        SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
    }
    lastPresent_ = SteadyClock::now();
    stale_ = false;
    shownVersion_ = screen.version();
    shownCursor_ = cursor;
    shownCursorOn_ = cursorOn;
}

}  // namespace

std::unique_ptr<Host> makeWindowHost() { return std::make_unique<WindowHost>(); }

}  // namespace korvane
