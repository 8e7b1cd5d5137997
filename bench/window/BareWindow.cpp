// The floor the window host is measured against: about the least a program can do to show a
// 320 x 200 picture through SDL's window surface and wait for keys. It links SDL alone and
// redraws its whole window on every change, as a simple program does.
//
//   korvane_bench_window_bare                 wait in SDL_WaitEvent; a key changes the picture
//   korvane_bench_window_bare --first-frame   print the time the first frame was shown, end
//   korvane_bench_window_bare --frames KIND N SERVER_PID
//                                             change the picture N times (box, text, all) and
//                                             print the CPU per frame, its own and the server's
#include <SDL.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int Width = 320, Height = 200, MaxSize = 8192;
std::uint8_t picture[Width * Height];
std::uint32_t colours[256];
int columnSource[MaxSize];

double seconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double processCpu(pid_t pid) {
    clockid_t clock;
    return clock_getcpuclockid(pid, &clock) == 0 ? seconds(clock) : 0;
}

// Nearest neighbours from the 320 x 200 indices to the whole surface, then shown whole.
void draw(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4 || surface->w > MaxSize) return;
    for (int i = 0; i < 256; ++i)
        colours[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(i * 37), static_cast<Uint8>(i * 91),
                                static_cast<Uint8>(i * 53));
    for (int x = 0; x < surface->w; ++x)
        columnSource[x] = x * Width / surface->w;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * surface->pitch);
        const std::uint8_t* in = picture + (y * Height / surface->h) * Width;
        for (int x = 0; x < surface->w; ++x)
            out[x] = colours[in[columnSource[x]]];
    }
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
}

// The same changes the game's figures are taken for.
void change(const char* kind, int i) {
    const auto colour = static_cast<std::uint8_t>(1 + i % 15);
    if (std::strcmp(kind, "box") == 0) {
        const int right = 100 + i % 50;
        for (int x = 10; x <= right; ++x)
            picture[10 * Width + x] = picture[100 * Width + x] = colour;
        for (int y = 10; y <= 100; ++y)
            picture[y * Width + 10] = picture[y * Width + right] = colour;
    } else if (std::strcmp(kind, "text") == 0) {
        std::memset(picture + 8 * Width, colour, 8 * Width);
    } else {
        std::memset(picture, 1 + i % 2, sizeof picture);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool firstFrame = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
    const bool frames = argc > 4 && std::strcmp(argv[1], "--frames") == 0;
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
    draw(window);
    if (firstFrame) {
        std::printf("%.6f\n", seconds(CLOCK_MONOTONIC));
    } else if (frames) {
        const int n = std::atoi(argv[3]);
        const auto server = static_cast<pid_t>(std::atol(argv[4]));
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        double cpu = 0;
        const double server0 = processCpu(server);
        for (int i = 0; i < n; ++i) {
            change(argv[2], i);
            const double before = seconds(CLOCK_PROCESS_CPUTIME_ID);
            while (SDL_PollEvent(&event)) {
            }
            draw(window);
            cpu += seconds(CLOCK_PROCESS_CPUTIME_ID) - before;
        }
        std::printf("%.6f %.6f\n", cpu / n * 1000.0, (processCpu(server) - server0) / n * 1000.0);
    } else {
        SDL_Event event;
        int changes = 0;
        for (bool open = true; open && SDL_WaitEvent(&event);) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                open = false;
            } else if (event.type == SDL_KEYDOWN) {
                change("box", changes++);
                draw(window);
            } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                draw(window);
            }
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
