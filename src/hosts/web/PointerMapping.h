// Where a press on the canvas falls in the frame the page shows.
#pragma once

#include <optional>

#include "common/Scaling.h"
#include "platform/KeyQueue.h"

namespace korvane::web {

// The frame pixel under the point (x, y), in the canvas's device pixels, of a frameWidth x
// frameHeight frame shown in `area` of the canvas; nothing on the bars or off the canvas. The
// inverse of the picture's scaling.
std::optional<PointerPress> framePixelAt(const picture::PixelRect& area, int frameWidth, int frameHeight, double x,
                                         double y);

}  // namespace korvane::web
