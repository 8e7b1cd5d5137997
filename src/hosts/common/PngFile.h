// Screenshots as 8-bit indexed PNG files whose pixel values are the screen's palette indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Screen.h"

namespace korvane {

// The screen's picture without any cursor. Throws HostError when the file cannot be written.
void writeScreenshot(const std::string& path, const Screen& screen);
void writeIndexedPng(const std::string& path, const IndexedFrame& frame);

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> palette;
    std::uint8_t at(int x, int y) const { return indices[static_cast<std::size_t>(y) * width + x]; }
};

// Throws HostError when the file is missing or not an 8-bit indexed PNG.
IndexedImage readIndexedPng(const std::string& path);

// A name for a screenshot that does not yet exist in the current folder:
// korvane-YYYYMMDD-HHMMSS.png, with -2, -3 ... added when needed.
std::string freshScreenshotName();

}  // namespace korvane
