#include "PointerMapping.h"

#include <cmath>

namespace korvane::web {

std::optional<PointerPress> framePixelAt(const picture::PixelRect& area, int frameWidth, int frameHeight, double x,
                                         double y) {
    if (frameWidth <= 0 || frameHeight <= 0) return std::nullopt;
    if (area.width <= 0 || area.height <= 0) return std::nullopt;
    // Output pixel i shows the source span [i * S / T, (i + 1) * S / T), so the point maps
    // through the same ratio.
    const double fx = std::floor((x - area.x) * frameWidth / area.width);
    const double fy = std::floor((y - area.y) * frameHeight / area.height);
    if (!(fx >= 0 && fx < frameWidth && fy >= 0 && fy < frameHeight)) return std::nullopt;
    return PointerPress{static_cast<int>(fx), static_cast<int>(fy)};
}

}  // namespace korvane::web
