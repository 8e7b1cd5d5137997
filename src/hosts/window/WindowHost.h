// The SDL2 window host.
#pragma once

#include <memory>

#include "common/Scaling.h"
#include "platform/Host.h"

namespace korvane {

struct WindowOptions {
    bool fullscreen = false;
    picture::Fit fit = picture::Fit::Sharp;
};

// Throws HostError with the reason when no window can be opened.
std::unique_ptr<Host> makeWindowHost(const WindowOptions& options = {});

}  // namespace korvane
