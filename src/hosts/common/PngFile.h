// Screenshots as 8-bit indexed PNG files whose pixel values are the screen's palette indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Screen.h"

namespace korvane {

// The shape of one pixel, width to height.
struct PixelAspect {
    int width = 1, height = 1;
    friend bool operator==(const PixelAspect&, const PixelAspect&) = default;
};
// 320 x 200 (and 640 x 400) shown at 4:3: each pixel five wide to six tall. Written into the
// file's pHYs chunk, so that viewers that honour it show the picture as the game does.
constexpr PixelAspect ScreenPixelAspect{5, 6};

// The screen's picture without any cursor. Throw HostError, with one reason, when the file
// cannot be written; libpng itself prints nothing.
void writeScreenshot(const std::string& path, const Screen& screen);
void writeIndexedPng(const std::string& path, const IndexedFrame& frame, PixelAspect aspect = {});

// Writes the screen into `folder` under a new name, korvane-YYYYMMDD-HHMMSS.png (with -2,
// -3 ... when taken), and returns its path. The file is created afresh: an existing file or a
// symbolic link of that name is never written through. A failed file is removed.
std::string saveScreenshotIn(const std::string& folder, const Screen& screen);

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> palette;
    PixelAspect aspect;  // from the pHYs chunk; square without one
    std::uint8_t at(int x, int y) const { return indices[static_cast<std::size_t>(y) * width + x]; }
};

// Throws HostError when the file is missing or not an 8-bit indexed PNG.
IndexedImage readIndexedPng(const std::string& path);

}  // namespace korvane
