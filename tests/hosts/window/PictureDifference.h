// What the window tests share about pictures: two indexed screenshots compared.
#pragma once

#include <string>

#include "hosts/common/PngFile.h"

namespace korvane {

// "" when the two pictures are the same, else how they differ.
inline std::string difference(const IndexedImage& one, const IndexedImage& other) {
    if (one.width != other.width || one.height != other.height)
        return std::to_string(one.width) + " x " + std::to_string(one.height) + " against " +
               std::to_string(other.width) + " x " + std::to_string(other.height);
    int count = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < one.height; ++y) {
        for (int x = 0; x < one.width; ++x) {
            if (one.at(x, y) == other.at(x, y)) continue;
            if (count++ == 0) firstX = x, firstY = y;
        }
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at (" + std::to_string(firstX) + ", " +
           std::to_string(firstY) + "): " + std::to_string(one.at(firstX, firstY)) + " against " +
           std::to_string(other.at(firstX, firstY));
}

}  // namespace korvane
