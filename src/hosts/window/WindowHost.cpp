// The SDL2 window host: shows the emulated screen through the window's own surface (no GL,
// which on a software rasteriser costs a hundred megabytes), takes keys from key and text
// events, and sleeps in SDL's blocking wait whenever the program waits for the user.
#include "WindowHost.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KeyTranslation.h"
#include "PicturesFolder.h"
#include "X11Session.h"
#include "common/BusyFrames.h"
#include "common/FrameChanges.h"
#include "common/Pixels.h"
#include "common/PngFile.h"
#include "common/ShownBytes.h"
#include "common/WallClock.h"
#include "platform/Clock.h"
#include "platform/CodePage437.h"
#include "platform/KeyQueue.h"
#include "platform/Palette.h"
#include "platform/ProgramExit.h"
#include "platform/Screen.h"

#ifndef KORVANE_APP_ID
#error "KORVANE_APP_ID must name the desktop entry"
#endif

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
// Parts of the window up to this many pixels are sent in the request (X11SmallPresenter).
constexpr int SmallPresent = 64 * 64;
// ... and as many of them together as four such.
constexpr long SmallPresentTotal = 4 * SmallPresent;
// How long the title says where a screenshot went.
constexpr auto NoticePeriod = milliseconds(4000);
constexpr const char* Title = "Korvane";
// The window's icon at the sizes docks and task bars ask for.
constexpr int IconSizes[] = {16, 32, 48, 64};

// The scaled picture's rows [top, bottom] and columns [left, right] that show a part of the frame.
struct OutputArea {
    FrameRect source;
    int frameWidth = 0, frameHeight = 0, scaledWidth = 0, scaledHeight = 0;
    int top = 0, bottom = -1, left = 0, right = -1;
};

// The icon pictures in ARGB, from the drawing the installed icons are made of.
std::vector<window::IconPicture> iconPictures(std::vector<std::uint8_t> (*icon)(int size)) {
    const PaletteTable& palette = paletteFor(ScreenMode::Ega16);
    std::vector<window::IconPicture> pictures;
    for (const int size : IconSizes) {
        const std::vector<std::uint8_t> indices = icon(size);
        window::IconPicture picture{size, {}};
        picture.argb.reserve(indices.size());
        for (const std::uint8_t index : indices) {
            const Rgb c = palette[index];
            picture.argb.push_back(0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b);
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

class WindowHost final : public Host {
  public:
    explicit WindowHost(const WindowOptions& options);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

  private:
    void openWindow();
    void setIcon();
    void pollEvents(KeyQueue& keys, const Screen& screen);
    void handle(const SDL_Event& event, KeyQueue& keys, const Screen& screen);
    void handleKey(const SDL_KeyboardEvent& event, KeyQueue& keys, const Screen& screen);
    void handlePress(const SDL_MouseButtonEvent& event, KeyQueue& keys);
    void windowHidden();
    void toggleFullscreen();
    void fullscreenChanged();
    void saveScreenshot(const Screen& screen);
    void showNotice(const std::string& text);
    void endNoticeWhenDue();

    // Shows what changed; `busy` holds a changed screen back until a frame is due.
    void refresh(const Screen& screen, bool busy);
    bool cursorShown(const CursorOverlay& cursor, SteadyClock::time_point at) const;
    // Milliseconds until the window must next change by itself (the cursor blinks, a notice
    // ends), or -1 when nothing is due.
    int nextChangeIn(const Screen& screen) const;

    // Drawing, in the order of its steps.
    void draw(const Screen& screen, const CursorOverlay& cursor, bool cursorOn, bool whole);
    SDL_Surface* drawingTarget(SDL_Surface* surface, bool& whole);
    void placePicture(const IndexedFrame& frame, const SDL_Surface* target, bool& whole);
    // The cursor's cells where it is and where it was, and with them what changed since shown.
    void addCursorAreas(const IndexedFrame& frame, const CursorOverlay& cursor);
    void findChanges(const Screen& screen, const IndexedFrame& frame, const CursorOverlay& cursor);
    void remember(const IndexedFrame& frame);
    SDL_Rect renderArea(const IndexedFrame& frame, const CursorOverlay* cursor, SDL_Surface* target,
                        const FrameRect& area);
    void drawBars(SDL_Surface* target) const;
    void present(SDL_Surface* surface, SDL_Surface* target, bool whole, const SDL_Rect* changed, int count);
    // Sends what the small presenter put, unless a sleep on the connection is about to.
    void send();

    const WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* canvas_ = nullptr;  // 32-bit stand-in when the window's surface is not
    void* x11Display_ = nullptr;     // set when the window is on X11
    unsigned long x11Window_ = 0;
    window::X11SmallPresenter smallPresenter_;
    bool unsent_ = false;  // the small presenter put something not yet flushed
    const WallClock clock_;
    SteadyClock::time_point lastPoll_{};
    BusyFrames busyFrames_{FramePeriod};
    SteadyClock::time_point noticeUntil_{};
    bool noticeShown_ = false;

    picture::Scaler scaler_;
    ChangedRects changes_;  // what this frame shows again, in frame pixels
    OutputArea lastOutput_;
    picture::PixelRect picture_;  // where the frame is shown in the surface
    std::uint32_t colours_[256] = {};
    const PaletteTable* palette_ = nullptr;
    std::uint32_t paletteFormat_ = 0;

    // What the window shows now.
    bool stale_ = true;  // the whole picture must be drawn again
    std::uint64_t shownVersion_ = 0;
    CursorOverlay shownCursor_{};
    bool shownCursorOn_ = false;
    SteadyClock::time_point blinkStart_{};
    std::vector<std::uint8_t> shown_;  // the indices last drawn, to find what changed
    int shownWidth_ = 0, shownHeight_ = 0;
};

WindowHost::WindowHost(const WindowOptions& options) : options_(options) {
    // Keep the desktop's compositor, the screen saver, and SDL away from GL for the surface.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window's class (X11) and app id (Wayland) name the desktop entry, which is how
    // docks and task bars find its icon and group it with its menu entry.
    // SDL 2.26 reads these from the environment; a value the user set is kept.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", KORVANE_APP_ID, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", KORVANE_APP_ID, 0);
    // Left to itself, SDL falls back to an invisible off-screen "window" when there is no
    // display, and the program would wait forever for keys nobody can type. Unless the user
    // chose a driver, only the desktop's own window systems are tried.
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const bool haveX11 = x11 && *x11, haveWayland = wayland && *wayland;
    const bool onlyX11 = haveX11 && !haveWayland && !SDL_getenv("SDL_VIDEODRIVER");
    if (!SDL_getenv("SDL_VIDEODRIVER")) {
        if (!haveX11 && !haveWayland)
            throw HostError{"cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set"};
        SDL_SetHint(SDL_HINT_VIDEODRIVER, haveX11 && haveWayland ? "x11,wayland" : haveX11 ? "x11" : "wayland");
    }
    if (haveX11) window::installX11Handlers(x11);
    // A busy X server can refuse a connection for a moment (its queue of new clients is
    // full) just after another one was accepted: try again before giving up.
    for (int attempt = 1; SDL_Init(SDL_INIT_VIDEO) != 0; ++attempt) {
        if (attempt < 3) {
            SDL_Delay(100);
            continue;
        }
        // SDL says only "x11 not available"; say which display and why, as X programs do. Asked
        // only now: a connection opened and closed just before SDL's own makes the server keep
        // SDL waiting some 60 ms for its answer.
        if (onlyX11)
            if (const std::string problem = window::x11DisplayProblem(x11); !problem.empty()) throw HostError{problem};
        throw HostError{std::string("cannot open a window: ") + SDL_GetError()};
    }
    if (haveX11) window::installX11Handlers(x11);
    try {
        openWindow();
    } catch (...) {
        SDL_Quit();
        throw;
    }
}

void WindowHost::openWindow() {
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    int scale = picture::defaultWindowScale(usable.w, usable.h);
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN |
                         (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale, flags);
    if (!window_) throw HostError{std::string("cannot open a window: ") + SDL_GetError()};
    SDL_SetWindowMinimumSize(window_, 320, 240);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        x11Display_ = info.info.x11.display;
        x11Window_ = info.info.x11.window;
        smallPresenter_.attach(x11Display_, x11Window_);
    }
    setIcon();
    SDL_ShowWindow(window_);
    // The frame is known once the window manager has put it on: make room for it.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!options_.fullscreen && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
        const int framed = picture::defaultWindowScale(usable.w, usable.h, left + right, top + bottom);
        if (framed < scale) {
            scale = framed;
            SDL_SetWindowSize(window_, 320 * scale, 240 * scale);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    fullscreenChanged();
    // Nothing but keys, text, presses and the window's own events may wake a waiting program.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_KEYUP, SDL_TEXTEDITING,
                        SDL_KEYMAPCHANGED, SDL_CLIPBOARDUPDATE, SDL_FINGERMOTION, SDL_FINGERDOWN, SDL_FINGERUP})
        SDL_EventState(type, SDL_IGNORE);
    SDL_StartTextInput();
}

void WindowHost::setIcon() {
    if (!options_.icon) return;
    const std::vector<window::IconPicture> pictures = iconPictures(options_.icon);
    // SDL sets one size; on X11 the property gets every size, so that nothing is scaled.
    const window::IconPicture& one = pictures[1];
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(one.argb.data()), one.size,
                                                               one.size, 32, one.size * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    if (x11Display_) window::setX11Icon(x11Display_, x11Window_, pictures);
}

WindowHost::~WindowHost() {
    smallPresenter_.detach();
    if (canvas_) SDL_FreeSurface(canvas_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

Ticks WindowHost::now() { return clock_.now(); }

void WindowHost::pump(KeyQueue& keys, const Screen& screen) {
    const auto at = SteadyClock::now();
    if (at - lastPoll_ >= PollPeriod) pollEvents(keys, screen);
    refresh(screen, true);
    send();
}

void WindowHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    const std::uint64_t typedBefore = keys.typedCount(), pressedBefore = keys.pressCount();
    // SDL's queue is read again only when the wait brought something: every read costs calls
    // into the X connection, and a blink alone brings nothing.
    bool eventCame = true;
    for (;;) {
        if (eventCame) pollEvents(keys, screen);
        endNoticeWhenDue();
        refresh(screen, false);
        // A press is looked at only where the program waits for the user.
        if (keys.typedCount() != typedBefore || (!deadline && keys.pressCount() != pressedBefore)) {
            send();
            return;
        }
        int timeout = nextChangeIn(screen);
        if (deadline) {
            const int untilDeadline = clock_.millisecondsUntil(*deadline);
            if (untilDeadline == 0) {
                send();
                return;
            }
            timeout = timeout < 0 ? untilDeadline : std::min(timeout, untilDeadline);
        }
        // A blink or a deadline with nothing else to do sleeps on the X connection itself,
        // which also sends what was drawn. SDL's queue is empty after a sleep that brought
        // nothing (only its pump fills it), so it is asked only after events came.
        if (timeout >= 0 && x11Display_ && (!eventCame || !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))) {
            unsent_ = false;
            if (window::x11SleepUntilInput(x11Display_, timeout)) {
                eventCame = false;
                continue;
            }
        }
        send();
        SDL_Event event;
        eventCame = (timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout)) != 0;
        if (eventCame) handle(event, keys, screen);
    }
}

void WindowHost::pollEvents(KeyQueue& keys, const Screen& screen) {
    lastPoll_ = SteadyClock::now();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle(event, keys, screen);
    endNoticeWhenDue();
}

void WindowHost::handle(const SDL_Event& event, KeyQueue& keys, const Screen& screen) {
    switch (event.type) {
        case SDL_QUIT:
            throw ProgramExit{0};
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    throw ProgramExit{0};
                case SDL_WINDOWEVENT_HIDDEN:
                    windowHidden();
                    break;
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
        case SDL_MOUSEBUTTONDOWN:
            handlePress(event.button, keys);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            stale_ = true;
            break;
        default:
            break;
    }
}

void WindowHost::windowHidden() {
    // A window destroyed from outside is first unmapped; SDL says no more than that. A closed
    // window is a finished game, as the close button is.
    if (x11Display_ && !window::x11WindowExists(x11Display_, x11Window_)) throw ProgramExit{0};
}

void WindowHost::handleKey(const SDL_KeyboardEvent& event, KeyQueue& keys, const Screen& screen) {
    window::KeyStroke press;
    press.scancode = event.keysym.scancode;
    press.sym = event.keysym.sym;
    press.ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
    press.alt = (event.keysym.mod & KMOD_ALT) != 0;
    press.numLock = (event.keysym.mod & KMOD_NUM) != 0;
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
        case window::WindowCommand::Nothing:
            break;
    }
}

void WindowHost::handlePress(const SDL_MouseButtonEvent& event, KeyQueue& keys) {
    // Touch arrives as the left button too.
    if (event.button != SDL_BUTTON_LEFT || shownWidth_ == 0) return;
    // Events are in the window's points; the picture is placed in the surface's pixels.
    int width = 0, height = 0, pixelsWide = 0, pixelsHigh = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_GetWindowSizeInPixels(window_, &pixelsWide, &pixelsHigh);
    if (width <= 0 || height <= 0) return;
    const int x = static_cast<int>(static_cast<long>(event.x) * pixelsWide / width);
    const int y = static_cast<int>(static_cast<long>(event.y) * pixelsHigh / height);
    if (const auto at = picture::framePointAt(picture_, shownWidth_, shownHeight_, x, y))
        keys.press(PointerPress{at->x, at->y});
}

void WindowHost::toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullscreenChanged();
    stale_ = true;
}

void WindowHost::fullscreenChanged() {
    // In fullscreen the pointer would sit over the picture; presses still arrive.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
}

namespace {

// A line on standard output or error that a closed pipe cannot turn into the game's end:
// SIGPIPE is held for the write, and the one it raised taken before it is let through.
// Returns the write's errno, 0 when the line went out whole.
int writeLine(int fd, const std::string& text) {
    const std::string line = text + "\n";
    sigset_t pipeSignal, old, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    int error = 0;
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (error == EPIPE && !pendingBefore) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return error;
}

}  // namespace

void WindowHost::saveScreenshot(const Screen& screen) {
    // A screenshot that cannot be written is reported; it does not end the game. Said in the
    // title, as a program started from the menu has nobody reading its output. The folder's
    // name comes from outside: it is shown with its control bytes escaped.
    try {
        const std::string path = saveScreenshotIn(window::picturesFolder(SDL_getenv), screen);
        const std::string shown = shownText(path);
        std::fflush(stdout);
        if (const int error = writeLine(STDOUT_FILENO, shown); error != 0)
            writeLine(STDERR_FILENO, "korvane: cannot write the screenshot's name to standard output: " +
                                         std::string(std::strerror(error)));
        showNotice("screenshot saved as " + shown);
    } catch (const HostError& e) {
        const std::string shown = shownText(e.message);
        writeLine(STDERR_FILENO, "korvane: " + shown);
        showNotice("screenshot failed: " + shown);
    }
}

void WindowHost::showNotice(const std::string& text) {
    SDL_SetWindowTitle(window_, (std::string(Title) + " - " + text).c_str());
    noticeUntil_ = SteadyClock::now() + NoticePeriod;
    noticeShown_ = true;
}

void WindowHost::endNoticeWhenDue() {
    if (!noticeShown_ || SteadyClock::now() < noticeUntil_) return;
    SDL_SetWindowTitle(window_, Title);
    noticeShown_ = false;
}

bool WindowHost::cursorShown(const CursorOverlay& cursor, SteadyClock::time_point at) const {
    if (!cursor.visible) return false;
    if (!cursor.blinks) return true;
    return ((at - blinkStart_) / BlinkPeriod) % 2 == 0;
}

int WindowHost::nextChangeIn(const Screen& screen) const {
    const auto at = SteadyClock::now();
    int next = -1;
    const CursorOverlay cursor = screen.cursor();
    if (cursor.visible && cursor.blinks) {
        const auto since = at - blinkStart_;
        const auto flip = (since / BlinkPeriod + 1) * BlinkPeriod;
        next = static_cast<int>(std::chrono::ceil<milliseconds>(flip - since).count());
    }
    if (noticeShown_) {
        const int end = static_cast<int>(std::max<long>(0, std::chrono::ceil<milliseconds>(noticeUntil_ - at).count()));
        next = next < 0 ? end : std::min(next, end);
    }
    return next;
}

void WindowHost::refresh(const Screen& screen, bool busy) {
    const auto at = SteadyClock::now();
    const CursorOverlay cursor = screen.cursor();
    const bool changed = screen.version() != shownVersion_ || !sameCursor(cursor, shownCursor_);
    if (changed || stale_) {
        if (busy && !stale_ && !busyFrames_.due(at)) return;
        // A cursor that moved or a picture that changed shows the cursor at once, as typing does.
        if (changed) blinkStart_ = at;
        draw(screen, cursor, cursorShown(cursor, at), stale_);
        return;
    }
    const bool on = cursorShown(cursor, at);
    if (on != shownCursorOn_) draw(screen, cursor, on, false);
}

// What changed (or everything), converted and scaled for only those parts, the cursor drawn
// in, then only those parts handed to the window system, each alone.
void WindowHost::draw(const Screen& screen, const CursorOverlay& cursor, bool cursorOn, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;  // minimised, or the window is being resized; an expose follows
    SDL_Surface* target = drawingTarget(surface, whole);
    if (!target) return;
    const IndexedFrame frame = screen.frame();
    placePicture(frame, target, whole);
    changes_.clear();
    if (whole) {
        changes_.add({0, 0, frame.width, frame.height});
    } else if (screen.version() == shownVersion_) {
        // A blink, or a cursor that moved over an unchanged picture, touches the cursor's cells only.
        addCursorAreas(frame, cursor);
    } else {
        findChanges(screen, frame, cursor);
    }
    changes_.finish();
    remember(frame);

    if (whole) drawBars(target);
    SDL_Rect changed[ChangedRects::Capacity];
    int count = 0;
    for (const FrameRect& area : changes_) {
        const SDL_Rect out = renderArea(frame, cursorOn ? &cursor : nullptr, target, area);
        if (out.w > 0 && out.h > 0) changed[count++] = out;
    }
    present(surface, target, whole, changed, count);

    busyFrames_.shown(SteadyClock::now());
    stale_ = false;
    shownVersion_ = screen.version();
    shownCursor_ = cursor;
    shownCursorOn_ = cursorOn;
}

SDL_Surface* WindowHost::drawingTarget(SDL_Surface* surface, bool& whole) {
    if (surface->format->BytesPerPixel == 4) return surface;
    if (!canvas_ || canvas_->w != surface->w || canvas_->h != surface->h) {
        if (canvas_) SDL_FreeSurface(canvas_);
        canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
        whole = true;
    }
    return canvas_;
}

void WindowHost::placePicture(const IndexedFrame& frame, const SDL_Surface* target, bool& whole) {
    if (frame.palette != palette_ || target->format->format != paletteFormat_) {
        palette_ = frame.palette;
        paletteFormat_ = target->format->format;
        picture::mapPalette(*frame.palette, colours_, [&](Rgb c) { return SDL_MapRGB(target->format, c.r, c.g, c.b); });
        whole = true;
    }
    const picture::PixelRect place =
        picture::placePicture(options_.fit, frame.width, frame.height, target->w, target->h);
    if (!(place == picture_) || frame.width != shownWidth_ || frame.height != shownHeight_) whole = true;
    picture_ = place;
    scaler_.configure(frame.width, frame.height, place.width, place.height);
}

void WindowHost::remember(const IndexedFrame& frame) {
    const auto size = static_cast<std::size_t>(frame.width) * frame.height;
    if (shown_.size() != size) shown_.assign(size, 0);
    shownWidth_ = frame.width;
    shownHeight_ = frame.height;
    // Outside the changed parts nothing changed, so only they are copied.
    for (const FrameRect& area : changes_) {
        for (int y = area.y0; y < area.y1; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * frame.width + area.x0;
            std::memcpy(shown_.data() + at, frame.indices + at, static_cast<std::size_t>(area.x1 - area.x0));
        }
    }
}

void WindowHost::addCursorAreas(const IndexedFrame& frame, const CursorOverlay& cursor) {
    for (const CursorOverlay* c : {&cursor, static_cast<const CursorOverlay*>(&shownCursor_)})
        if (c->visible)
            changes_.add(intersect({c->x, c->y, c->x + c->width, c->y + c->height}, {0, 0, frame.width, frame.height}));
}

void WindowHost::findChanges(const Screen& screen, const IndexedFrame& frame, const CursorOverlay& cursor) {
    const auto w = static_cast<std::size_t>(frame.width);
    for (int y = 0; y < frame.height; ++y) {
        // A row the screen has not touched since it was shown is as it was: no need to compare.
        if (screen.rowVersion(y) <= shownVersion_) continue;
        changes_.addRow(frame.indices + static_cast<std::size_t>(y) * w,
                        shown_.data() + static_cast<std::size_t>(y) * w, frame.width, y);
    }
    addCursorAreas(frame, cursor);
}

SDL_Rect WindowHost::renderArea(const IndexedFrame& frame, const CursorOverlay* cursor, SDL_Surface* target,
                                const FrameRect& area) {
    if (area.empty()) return {0, 0, 0, 0};
    // A blink asks for the same cells every time: their place in the picture is kept.
    OutputArea& out = lastOutput_;
    if (!(out.source == area) || out.frameWidth != frame.width || out.frameHeight != frame.height ||
        out.scaledWidth != scaler_.targetWidth() || out.scaledHeight != scaler_.targetHeight()) {
        out = {area, frame.width, frame.height, scaler_.targetWidth(), scaler_.targetHeight(), 0, -1, 0, -1};
        scaler_.outputRowsFor(area.y0, area.y1, out.top, out.bottom);
        scaler_.outputColumnsFor(area.x0, area.x1, out.left, out.right);
    }
    const int top = out.top, bottom = out.bottom, left = out.left, right = out.right;
    if (bottom < top || right < left) return {0, 0, 0, 0};
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    const int pitch = target->pitch / 4;
    scaler_.render(frame.indices, colours_, cursor,
                   pixels + static_cast<std::ptrdiff_t>(picture_.y) * pitch + picture_.x, pitch, top, bottom + 1, left,
                   right + 1);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return {picture_.x + left, picture_.y + top, right - left + 1, bottom - top + 1};
}

void WindowHost::drawBars(SDL_Surface* target) const {
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    const picture::PixelRect& p = picture_;
    const SDL_Rect bars[4] = {{0, 0, target->w, p.y},
                              {0, p.y + p.height, target->w, target->h - p.y - p.height},
                              {0, p.y, p.x, p.height},
                              {p.x + p.width, p.y, target->w - p.x - p.width, p.height}};
    SDL_FillRects(target, bars, 4, black);
}

void WindowHost::present(SDL_Surface* surface, SDL_Surface* target, bool whole, const SDL_Rect* changed, int count) {
    if (whole) {
        if (target != surface) SDL_BlitSurface(target, nullptr, surface, nullptr);
        SDL_UpdateWindowSurface(window_);
        return;
    }
    if (count == 0) return;
    // A cursor's cell, a typed character: a few kilobytes sent are cheaper than a round trip.
    // Once a larger part goes through the shared memory, and waits for its answer, the small
    // ones go with it in the same call: the server reads them in place, not from the socket.
    bool small = target == surface && smallPresenter_.attached();
    long total = 0;
    for (int i = 0; i < count && small; ++i) {
        total += static_cast<long>(changed[i].w) * changed[i].h;
        small = changed[i].w * changed[i].h <= SmallPresent && total <= SmallPresentTotal;
    }
    if (small) {
        for (int i = 0; i < count; ++i) {
            const SDL_Rect& r = changed[i];
            smallPresenter_.put(surface->pixels, surface->w, surface->h, surface->pitch, r.x, r.y, r.w, r.h);
        }
        unsent_ = true;
        return;
    }
    if (target != surface) {
        for (int i = 0; i < count; ++i) {
            SDL_Rect to = changed[i];
            SDL_BlitSurface(target, &changed[i], surface, &to);
        }
    }
    SDL_UpdateWindowSurfaceRects(window_, changed, count);
}

void WindowHost::send() {
    if (!unsent_) return;
    window::x11Flush(x11Display_);
    unsent_ = false;
}

}  // namespace

std::unique_ptr<Host> makeWindowHost(const WindowOptions& options) { return std::make_unique<WindowHost>(options); }

}  // namespace korvane
