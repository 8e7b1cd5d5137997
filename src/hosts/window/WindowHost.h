// The SDL2 window host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/Scaling.h"
#include "platform/Host.h"

namespace korvane {

struct WindowOptions {
    bool fullscreen = false;
    picture::Fit fit = picture::Fit::Sharp;
    // The window's icon at `size` x `size` pixels, EGA palette indices row by row; the game's
    // icon, which main hands over as the hosts do not know the board. No icon without one.
    std::vector<std::uint8_t> (*icon)(int size) = nullptr;
};

// Throws HostError with the reason when no window can be opened.
std::unique_ptr<Host> makeWindowHost(const WindowOptions& options = {});

}  // namespace korvane
