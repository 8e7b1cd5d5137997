// Where a press on the canvas falls in the frame the page shows.
#pragma once

#include <optional>

#include "platform/KeyQueue.h"

namespace korvane::web {

// The frame pixel under the point (x, y) of a canvas of canvasWidth x canvasHeight device
// pixels that shows a frameWidth x frameHeight frame letterboxed at 4:3; nothing on the bars
// or off the canvas. The inverse of the picture's scaling.
std::optional<PointerPress> framePixelAt(int canvasWidth, int canvasHeight, int frameWidth, int frameHeight, double x,
                                         double y);

}  // namespace korvane::web
