// The floor the window host is measured against: about the least a program can do to show a
// 320 x 200 picture through SDL's window surface and wait for keys. It links SDL alone; it
// knows what it changed, so it draws and presents only that part, as the game's window does
// after finding it.
//
//   korvane_bench_window_bare                 wait in SDL_WaitEvent; a key changes the picture
//   korvane_bench_window_bare --blink         the same, with a cursor of the game's size that
//                                             blinks as the game's does, each blink put to the
//                                             X server with a plain XPutImage and a flush
//   korvane_bench_window_bare --blink-sdl     the same blink presented through SDL alone
//                                             (SDL_UpdateWindowSurfaceRects)
//   korvane_bench_window_bare --wake          only wake up as often as the cursor blinks, and
//                                             do nothing else (no events: end it with a signal)
//   korvane_bench_window_bare --first-frame   print the time the first frame was shown, end
//   korvane_bench_window_bare --frames KIND N SERVER_PID
//                                             change the picture N times (box, text, all, place,
//                                             move) and print the CPU per frame, its own and
//                                             the server's
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int Width = 320, Height = 200, MaxSize = 8192;
// The game's blink: a cursor of one cell's width, toggled every 229 ms.
constexpr int BlinkMs = 229;
constexpr int CursorX = 8, CursorY = 23, CursorWidth = 8, CursorHeight = 1;
std::uint8_t picture[Width * Height];
std::uint32_t colours[256];
int columnSource[MaxSize];
int preparedWidth = 0;  // the surface width colours and columnSource were made for

// A part of the picture, [x0, x1) x [y0, y1).
struct Area {
    int x0, y0, x1, y1;
};
constexpr Area Whole{0, 0, Width, Height};
constexpr int MaxAreas = 16;

double seconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double processCpu(pid_t pid) {
    clockid_t clock;
    return clock_getcpuclockid(pid, &clock) == 0 ? seconds(clock) : 0;
}

// The least a program can do to show a small part of its window on X11: one XPutImage of
// the surface's pixels, sent by a flush, with no answer awaited; and to wait for its next
// blink: a sleep on the X connection, SDL's queue read only when something came.
struct X11Put {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
};
X11Put x11Put;

bool attachX11(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* d = info.info.x11.display;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, info.info.x11.window, &attributes) || attributes.depth != 24) return false;
    x11Put.display = d;
    x11Put.window = info.info.x11.window;
    x11Put.gc = XCreateGC(d, x11Put.window, 0, nullptr);
    x11Put.image =
        XCreateImage(d, attributes.visual, 24, ZPixmap, 0, static_cast<char*>(surface->pixels),
                     static_cast<unsigned>(surface->w), static_cast<unsigned>(surface->h), 32, surface->pitch);
    if (x11Put.image) x11Put.image->byte_order = LSBFirst;
    return x11Put.gc && x11Put.image;
}

// Nearest neighbours from the 320 x 200 indices to the parts of the surface that show `areas`,
// then those parts presented, all in one call (the whole window when an area is the whole
// picture).
void draw(SDL_Window* window, const Area* areas, int count) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4 || surface->w > MaxSize) return;
    if (preparedWidth != surface->w) {
        for (int i = 0; i < 256; ++i)
            colours[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(i * 37), static_cast<Uint8>(i * 91),
                                    static_cast<Uint8>(i * 53));
        for (int x = 0; x < surface->w; ++x)
            columnSource[x] = x * Width / surface->w;
        preparedWidth = surface->w;
    }
    const int w = surface->w, h = surface->h;
    SDL_Rect rects[MaxAreas];
    bool whole = false;
    SDL_LockSurface(surface);
    for (int a = 0; a < count; ++a) {
        const Area& area = areas[a];
        whole = whole || (area.x0 == 0 && area.y0 == 0 && area.x1 == Width && area.y1 == Height);
        // The output pixels whose source is inside the area.
        const int left = (area.x0 * w + Width - 1) / Width, right = (area.x1 * w + Width - 1) / Width;
        const int top = (area.y0 * h + Height - 1) / Height, bottom = (area.y1 * h + Height - 1) / Height;
        for (int y = top; y < bottom; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                         static_cast<std::ptrdiff_t>(y) * surface->pitch);
            const std::uint8_t* in = picture + (y * Height / h) * Width;
            for (int x = left; x < right; ++x)
                out[x] = colours[in[columnSource[x]]];
        }
        rects[a] = {left, top, right - left, bottom - top};
    }
    SDL_UnlockSurface(surface);
    if (whole) {
        SDL_UpdateWindowSurface(window);
    } else if (count == 1 && x11Put.image && x11Put.image->data == surface->pixels) {
        // Sent by the flush before the next sleep.
        const SDL_Rect& r = rects[0];
        XPutImage(x11Put.display, x11Put.window, x11Put.gc, x11Put.image, r.x, r.y, r.x, r.y,
                  static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    } else {
        SDL_UpdateWindowSurfaceRects(window, rects, count);
    }
}

void draw(SDL_Window* window, const Area& area) { draw(window, &area, 1); }

// The game's board: cells of 20 x 16 from (15, 15), a disc's box 15 x 13 in its cell.
constexpr Area disc(int column, int row) { return {18 + 20 * column, 17 + 16 * row, 33 + 20 * column, 30 + 16 * row}; }
constexpr Area unite(const Area& a, const Area& b) {
    return {a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1};
}
// A placement on column 4, row 4 as the game's figure makes it (the disc, the two it turns to
// its right, two below it, one on each of two diagonals, and the turn indicator), in the
// rectangles the game presents it as: discs side by side in a row are one.
constexpr Area Placement[] = {
    unite(disc(4, 4), disc(6, 4)), unite(disc(4, 5), disc(5, 5)), disc(4, 6), disc(3, 3), {268, 24, 283, 37}};
constexpr int PlacementAreas = sizeof Placement / sizeof Placement[0];
static_assert(PlacementAreas <= MaxAreas);

void fill(const Area& a, std::uint8_t colour) {
    for (int y = a.y0; y < a.y1; ++y)
        std::memset(picture + y * Width + a.x0, colour, static_cast<std::size_t>(a.x1 - a.x0));
}

// The same changes the game's figures are taken for, each in the same parts of the window as
// the game's: the parts that changed. Returns how many.
int change(const char* kind, int i, Area* areas) {
    const auto colour = static_cast<std::uint8_t>(1 + i % 15);
    if (std::strcmp(kind, "box") == 0) {
        const int right = 100 + i % 50;
        for (int x = 10; x <= right; ++x)
            picture[10 * Width + x] = picture[100 * Width + x] = colour;
        for (int y = 10; y <= 100; ++y)
            picture[y * Width + 10] = picture[y * Width + right] = colour;
        areas[0] = {10, 10, right + 1, 101};
        return 1;
    }
    if (std::strcmp(kind, "text") == 0) {
        // The game's line: 22 characters of 8 x 16 pixels at row 2 of 640 x 400 text.
        for (int y = 8; y < 16; ++y)
            std::memset(picture + y * Width, colour, 88);
        areas[0] = {0, 8, 88, 16};
        return 1;
    }
    if (std::strcmp(kind, "place") == 0) {
        for (int a = 0; a < PlacementAreas; ++a) {
            fill(Placement[a], colour);
            areas[a] = Placement[a];
        }
        return PlacementAreas;
    }
    if (std::strcmp(kind, "move") == 0) {
        // The cursor box from column 4 to column 5 of row 4 and back: both boxes' cells.
        areas[0] = {95, 79, 136, 96};
        fill(areas[0], colour);
        return 1;
    }
    std::memset(picture, 1 + i % 2, sizeof picture);
    areas[0] = Whole;
    return 1;
}

// Shows or hides the cursor in the picture; the part to draw again.
Area setCursor(bool on) {
    for (int y = CursorY; y < CursorY + CursorHeight; ++y)
        std::memset(picture + y * Width + CursorX, on ? 7 : 0, CursorWidth);
    return {CursorX, CursorY, CursorX + CursorWidth, CursorY + CursorHeight};
}

}  // namespace

int main(int argc, char** argv) {
    const bool firstFrame = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
    const bool frames = argc > 4 && std::strcmp(argv[1], "--frames") == 0;
    const bool blinkX11 = argc > 1 && std::strcmp(argv[1], "--blink") == 0;
    const bool blink = blinkX11 || (argc > 1 && std::strcmp(argv[1], "--blink-sdl") == 0);
    const bool wake = argc > 1 && std::strcmp(argv[1], "--wake") == 0;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "korvane_bench_window_bare: %s\n", SDL_GetError());
        return 1;
    }
    // The game's default size: the largest multiple of 320 x 240 that fits the desktop.
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    int scale = usable.w / 320 < usable.h / 240 ? usable.w / 320 : usable.h / 240;
    if (scale < 1) scale = 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                          240 * scale, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "korvane_bench_window_bare: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    draw(window, Whole);
    if (firstFrame) {
        std::printf("%.6f\n", seconds(CLOCK_MONOTONIC));
    } else if (wake) {
        for (;;)
            SDL_Delay(BlinkMs);
    } else if (frames) {
        const int n = std::atoi(argv[3]);
        const auto server = static_cast<pid_t>(std::atol(argv[4]));
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        double cpu = 0;
        const double server0 = processCpu(server);
        Area changed[MaxAreas];
        for (int i = 0; i < n; ++i) {
            const int count = change(argv[2], i, changed);
            const double before = seconds(CLOCK_PROCESS_CPUTIME_ID);
            while (SDL_PollEvent(&event)) {
            }
            draw(window, changed, count);
            cpu += seconds(CLOCK_PROCESS_CPUTIME_ID) - before;
        }
        std::printf("%.6f %.6f\n", cpu / n * 1000.0, (processCpu(server) - server0) / n * 1000.0);
    } else {
        if (blinkX11 && !attachX11(window)) {
            std::fprintf(stderr, "korvane_bench_window_bare: no 24-bit X11 window to put pixels in\n");
            SDL_DestroyWindow(window);
            SDL_Quit();
            return 1;
        }
        SDL_Event event;
        int changes = 0;
        bool cursorOn = blink;
        bool quiet = false;  // the last sleep on the X connection brought nothing
        Uint64 nextBlink = SDL_GetTicks64() + BlinkMs;
        for (bool open = true; open;) {
            int got = 0;
            if (blink) {
                const Uint64 now = SDL_GetTicks64();
                const int timeout = now >= nextBlink ? 0 : static_cast<int>(nextBlink - now);
                if (blinkX11) {
                    got = quiet ? 0 : SDL_PollEvent(&event);
                    if (!got) {
                        Display* d = x11Put.display;
                        XFlush(d);
                        pollfd connection{ConnectionNumber(d), POLLIN, 0};
                        quiet = XEventsQueued(d, QueuedAlready) == 0 && poll(&connection, 1, timeout) == 0;
                        if (!quiet) continue;  // something came: SDL reads it next time round
                    }
                } else {
                    got = SDL_WaitEventTimeout(&event, timeout);
                }
                if (!got && SDL_GetTicks64() >= nextBlink) {
                    cursorOn = !cursorOn;
                    draw(window, setCursor(cursorOn));
                    nextBlink += BlinkMs;
                }
                if (!got) continue;
            } else if (!SDL_WaitEvent(&event)) {
                break;
            }
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                open = false;
            } else if (event.type == SDL_KEYDOWN) {
                Area changed[MaxAreas];
                draw(window, changed, change("box", changes++, changed));
            } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                draw(window, Whole);
            }
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
