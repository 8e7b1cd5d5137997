// The picture geometry and the sharp scaler shared by the hosts that draw pixels: a 320 x 200
// or 640 x 400 screen shown as a 4:3 picture, letterboxed in an area of any size.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Screen.h"

namespace korvane::picture {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest 4:3 rectangle that fits a window of this many pixels, centred in it.
PixelRect letterbox(int windowWidth, int windowHeight);

// How many times 320 x 240 the default window is: the largest multiple that fits the
// desktop's usable area with room for the window's frame around it; at least 1, no upper bound.
int defaultWindowScale(int usableWidth, int usableHeight, int frameWidth = 0, int frameHeight = 0);

// How the picture fills its area: the sharp 4:3 picture (letterbox), or exact whole-number
// pixels, every screen pixel the same number of display pixels.
enum class Fit { Sharp, Exact };

// Where a frame of this size is shown in the area. Exact pixels are 5 x 6 display pixels (or
// a multiple), the 4:3 shape, where that fits, square otherwise, centred between black bars;
// an area too small for even one display pixel a pixel gets the sharp picture.
PixelRect placePicture(Fit fit, int frameWidth, int frameHeight, int areaWidth, int areaHeight);

struct FramePoint {
    int x = 0, y = 0;
    friend bool operator==(const FramePoint&, const FramePoint&) = default;
};

// The frame pixel shown at a point of the area (the inverse of the scaling), or nothing when
// the point is on the bars or outside.
std::optional<FramePoint> framePointAt(const PixelRect& picture, int frameWidth, int frameHeight, int x, int y);

// One output pixel of an axis as source pixels and their weights (in 256ths, summing to 256).
struct AxisTaps {
    std::vector<int> start;   // per output pixel, its first entry in the two below; one extra at the end
    std::vector<int> source;  // source pixel index
    std::vector<int> weight;  // its share
    bool atMostTwo = true;    // every output pixel mixes at most two neighbouring source pixels
    int taps(int out) const { return start[out + 1] - start[out]; }
};

// The source picture is first enlarged by a whole number with nearest neighbours (to the
// smallest multiple at least as large as the target), then averaged over each output pixel's
// area. An output pixel therefore mixes two source pixels only where it straddles their edge,
// so every source row gets the same thickness to within one blended row and nothing blurs.
AxisTaps axisTaps(int sourceSize, int targetSize);

// Renders palette indices into 32-bit pixels of any 8-bit-per-channel layout: colours come
// from a table already in the destination's format, and mixing is done per byte.
class Scaler {
  public:
    // Rebuilds the taps when the source size or the target size changed.
    void configure(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }

    // Horizontal pass over source rows [y0, y1), with the cursor drawn over them when `cursor`
    // is not null. `indices` is sourceWidth x sourceHeight.
    void scaleRows(const std::uint8_t* indices, const std::uint32_t* colours, const CursorOverlay* cursor, int y0,
                   int y1);
    // Vertical pass into output rows [y0, y1) of the target; `dest` points at the target's
    // top-left pixel and `pitch` is the destination's row length in pixels.
    void compose(std::uint32_t* dest, int pitch, int y0, int y1) const;
    // The output rows that depend on source rows [y0, y1).
    void outputRowsFor(int y0, int y1, int& first, int& last) const;
    // The output columns that depend on source columns [x0, x1).
    void outputColumnsFor(int x0, int x1, int& first, int& last) const;

    // Both passes at once for output rows [y0, y1), keeping only the two source rows that an
    // output row mixes: no picture-sized buffer. `cursor` as for scaleRows.
    void render(const std::uint8_t* indices, const std::uint32_t* colours, const CursorOverlay* cursor,
                std::uint32_t* dest, int pitch, int y0, int y1) {
        render(indices, colours, cursor, dest, pitch, y0, y1, 0, targetWidth_);
    }
    // The same for output columns [x0, x1) of those rows only; the rest of the rows is left as
    // it is, so that a small change costs its own size, not the picture's width.
    void render(const std::uint8_t* indices, const std::uint32_t* colours, const CursorOverlay* cursor,
                std::uint32_t* dest, int pitch, int y0, int y1, int x0, int x1);

  private:
    int sourceWidth_ = 0, sourceHeight_ = 0, targetWidth_ = 0, targetHeight_ = 0;
    AxisTaps horizontal_, vertical_;
    int wholeFactor_ = 0;  // the horizontal factor when it is a whole number
    // render() for whole-number widths: rows mixed at the source's width, then widened.
    void renderWholeWidth(const std::uint8_t* indices, const std::uint32_t* colours, const CursorOverlay* cursor,
                          std::uint32_t* dest, int pitch, int y0, int y1, int x0, int x1);
    // Output columns [x0, x1) of source row `y` into `out`, a whole output row.
    void scaleRow(const std::uint8_t* indices, const std::uint32_t* colours, const CursorOverlay* cursor, int y,
                  std::uint32_t* out, int x0, int x1);
    // The same from a row of indices.
    void scaleSourceRow(const std::uint8_t* in, const std::uint32_t* colours, std::uint32_t* out, int x0, int x1) const;
    // Source row `y`, or a copy in `buffer` with the cursor drawn in where it crosses the row.
    const std::uint8_t* withCursor(const std::uint8_t* indices, const CursorOverlay* cursor, int y,
                                   std::vector<std::uint8_t>& buffer) const;

    std::vector<std::uint32_t> rows_;  // sourceHeight x targetWidth after the horizontal pass; made on first use
    std::vector<std::uint8_t> line_;   // one source row with the cursor drawn in
    std::vector<std::uint8_t> lineB_;  // the second row that renderWholeWidth() mixes, likewise
    std::vector<std::uint32_t> pair_;  // render()'s two source rows after the horizontal pass
    int pairRow_[2] = {-1, -1};        // which source row each half of pair_ holds
};

}  // namespace korvane::picture
