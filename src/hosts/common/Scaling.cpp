// The sharp scaler: whole-number enlargement, then area averaging to the final size.
#include "Scaling.h"

#include <algorithm>
#include <cstring>

#include "Pixels.h"

namespace korvane::picture {
namespace {

// Mixes two pixels byte by byte; `w` (0 to 256) is the share of `a`.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = (((a & 0x00FF00FFu) * w + (b & 0x00FF00FFu) * v) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * w + ((b >> 8) & 0x00FF00FFu) * v) & 0xFF00FF00u;
    return rb | ag;
}

#if defined(__wasm__) && !defined(__wasm_simd128__)
// Two pixels in a 64-bit word mixed as mix() mixes one: four channels to a multiply.
inline std::uint64_t mixPair(std::uint64_t a, std::uint64_t b, std::uint64_t w) {
    constexpr std::uint64_t Lanes = 0x00FF00FF00FF00FFu;
    const std::uint64_t v = 256 - w;
    const std::uint64_t rb = (((a & Lanes) * w + (b & Lanes) * v) >> 8) & Lanes;
    const std::uint64_t ag = (((a >> 8) & Lanes) * w + ((b >> 8) & Lanes) * v) & ~Lanes;
    return rb | ag;
}
#endif

inline std::uint64_t twice(std::uint32_t c) { return c | std::uint64_t{c} << 32; }

#if !defined(__wasm__) || defined(__wasm_simd128__)
// Byte by byte, which the compiler turns into vector code.
void blendBytes(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint8_t* __restrict out,
                std::size_t bytes, unsigned w) {
    const unsigned v = 256 - w;
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>((a[i] * w + b[i] * v) >> 8);
}
#endif

// Two rows of pixels mixed byte by byte, `w` (0 to 256) the share of `a`: the same as mix()
// on every pixel.
void blendRow(const std::uint32_t* __restrict a, const std::uint32_t* __restrict b, std::uint32_t* __restrict out,
              std::size_t pixels, unsigned w) {
#if defined(__wasm__) && !defined(__wasm_simd128__)
    // WebAssembly without vector instructions: two pixels to a 64-bit word.
    std::size_t i = 0;
    for (; i + 2 <= pixels; i += 2) {
        std::uint64_t p, q;
        std::memcpy(&p, a + i, 8);
        std::memcpy(&q, b + i, 8);
        const std::uint64_t m = mixPair(p, q, w);
        std::memcpy(out + i, &m, 8);
    }
    if (i < pixels) out[i] = mix(a[i], b[i], w);
#else
    blendBytes(reinterpret_cast<const std::uint8_t*>(a), reinterpret_cast<const std::uint8_t*>(b),
               reinterpret_cast<std::uint8_t*>(out), pixels * 4, w);
#endif
}

// n colours each as k output pixels from out on.
inline void widenColours(const std::uint32_t* __restrict in, std::uint32_t* __restrict out, int n, int k) {
    if (k == 2) {
        for (int i = 0; i < n; ++i) {
            const std::uint64_t c = twice(in[i]);
            std::memcpy(out + 2 * i, &c, 8);
        }
    } else {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < k; ++j)
                out[i * k + j] = in[i];
    }
}

// Source pixels [from, to) each as k output pixels from out[from * k] on: a colour looked up
// once per source pixel, and stored two output pixels at a time where k allows.
void widen(const std::uint8_t* __restrict in, const std::uint32_t* __restrict colours, std::uint32_t* __restrict out,
           int from, int to, int k) {
    if (k == 2) {
        for (int s = from; s < to; ++s) {
            const std::uint64_t c = twice(colours[in[s]]);
            std::memcpy(out + 2 * s, &c, 8);
        }
    } else if (k == 4) {
        for (int s = from; s < to; ++s) {
            const std::uint64_t c = twice(colours[in[s]]);
            std::memcpy(out + 4 * s, &c, 8);
            std::memcpy(out + 4 * s + 2, &c, 8);
        }
    } else {
        for (int s = from; s < to; ++s) {
            const std::uint32_t c = colours[in[s]];
            std::uint32_t* o = out + static_cast<std::ptrdiff_t>(s) * k;
            for (int i = 0; i < k; ++i)
                o[i] = c;
        }
    }
}

// The general case, for pictures shown smaller than their source.
template <typename Pixel>
inline std::uint32_t average(const AxisTaps& taps, int out, Pixel pixel) {
    std::uint32_t sum[4] = {128, 128, 128, 128};
    for (int t = taps.start[out]; t < taps.start[out + 1]; ++t) {
        const std::uint32_t c = pixel(taps.source[t]);
        const auto w = static_cast<std::uint32_t>(taps.weight[t]);
        for (int lane = 0; lane < 4; ++lane)
            sum[lane] += ((c >> (8 * lane)) & 0xFFu) * w;
    }
    return (sum[0] >> 8) | ((sum[1] >> 8) << 8) | ((sum[2] >> 8) << 16) | ((sum[3] >> 8) << 24);
}

}  // namespace

PixelRect letterbox(int windowWidth, int windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return {};
    PixelRect r;
    if (static_cast<long>(windowWidth) * 3 >= static_cast<long>(windowHeight) * 4) {
        r.height = windowHeight;
        r.width = static_cast<int>((static_cast<long>(windowHeight) * 4 + 1) / 3);
    } else {
        r.width = windowWidth;
        r.height = static_cast<int>((static_cast<long>(windowWidth) * 3 + 2) / 4);
    }
    r.width = std::max(r.width, 1);
    r.height = std::max(r.height, 1);
    r.x = (windowWidth - r.width) / 2;
    r.y = (windowHeight - r.height) / 2;
    return r;
}

int defaultWindowScale(int usableWidth, int usableHeight, int frameWidth, int frameHeight) {
    return std::max(1, std::min((usableWidth - frameWidth) / 320, (usableHeight - frameHeight) / 240));
}

PixelRect placePicture(Fit fit, int frameWidth, int frameHeight, int areaWidth, int areaHeight) {
    if (fit == Fit::Sharp || frameWidth <= 0 || frameHeight <= 0) return letterbox(areaWidth, areaHeight);
    int kx = 0, ky = 0;
    if (const int m = std::min(areaWidth / (5 * frameWidth), areaHeight / (6 * frameHeight)); m >= 1) {
        kx = 5 * m;
        ky = 6 * m;
    } else {
        kx = ky = std::min(areaWidth / frameWidth, areaHeight / frameHeight);
    }
    if (kx < 1) return letterbox(areaWidth, areaHeight);
    const int width = frameWidth * kx, height = frameHeight * ky;
    return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

std::optional<FramePoint> framePointAt(const PixelRect& picture, int frameWidth, int frameHeight, int x, int y) {
    if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
    const long dx = x - picture.x, dy = y - picture.y;
    if (dx < 0 || dy < 0 || dx >= picture.width || dy >= picture.height) return std::nullopt;
    // The frame pixel under the centre of the display pixel, as the scaler's nearest source.
    return FramePoint{centreSource(dx, picture.width, frameWidth), centreSource(dy, picture.height, frameHeight)};
}

AxisTaps axisTaps(int sourceSize, int targetSize) {
    AxisTaps taps;
    if (sourceSize <= 0 || targetSize <= 0) {
        taps.start.assign(1, 0);
        return taps;
    }
    const long k = std::max(1L, (static_cast<long>(targetSize) + sourceSize - 1) / sourceSize);
    const long enlarged = sourceSize * k;
    // Measured in units of 1/targetSize of an enlarged pixel, output pixel j covers
    // [j * enlarged, (j + 1) * enlarged) and source pixel s covers [s * k * T, (s + 1) * k * T).
    const long sourceSpan = k * targetSize;
    taps.start.reserve(static_cast<std::size_t>(targetSize) + 1);
    for (int j = 0; j < targetSize; ++j) {
        taps.start.push_back(static_cast<int>(taps.source.size()));
        const long from = j * enlarged, to = from + enlarged;
        const long firstSource = from / sourceSpan;
        const long lastSource = (to - 1) / sourceSpan;
        int given = 0;
        for (long s = firstSource; s <= lastSource; ++s) {
            const long end = std::min(to, (s + 1) * sourceSpan) - from;
            // Rounded cumulatively, so that the shares always add up to 256.
            const int upTo = static_cast<int>((end * 256 + enlarged / 2) / enlarged);
            if (upTo > given) {
                taps.source.push_back(static_cast<int>(s));
                taps.weight.push_back(upTo - given);
                given = upTo;
            }
        }
        if (taps.source.size() - static_cast<std::size_t>(taps.start.back()) > 2) taps.atMostTwo = false;
    }
    taps.start.push_back(static_cast<int>(taps.source.size()));
    return taps;
}

void Scaler::configure(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && targetWidth == targetWidth_ &&
        targetHeight == targetHeight_)
        return;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    targetWidth_ = targetWidth;
    targetHeight_ = targetHeight;
    horizontal_ = axisTaps(sourceWidth, targetWidth);
    vertical_ = axisTaps(sourceHeight, targetHeight);
    wholeFactor_ = sourceWidth > 0 && targetWidth % sourceWidth == 0 ? targetWidth / sourceWidth : 0;
    rows_.clear();
    rows_.shrink_to_fit();
    line_.assign(static_cast<std::size_t>(sourceWidth), 0);
    lineB_.assign(static_cast<std::size_t>(sourceWidth), 0);
    pair_.assign(2 * static_cast<std::size_t>(targetWidth), 0);
    pairRow_[0] = pairRow_[1] = -1;
}

void Scaler::scaleRows(const std::uint8_t* indices, const std::uint32_t* colours, const CursorOverlay* cursor, int y0,
                       int y1) {
    rows_.resize(static_cast<std::size_t>(sourceHeight_) * targetWidth_);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, sourceHeight_);
    for (int y = y0; y < y1; ++y)
        scaleRow(indices, colours, cursor, y, rows_.data() + static_cast<std::size_t>(y) * targetWidth_, 0,
                 targetWidth_);
}

void Scaler::scaleRow(const std::uint8_t* indices, const std::uint32_t* colours, const CursorOverlay* cursor, int y,
                      std::uint32_t* out, int x0, int x1) {
    scaleSourceRow(withCursor(indices, cursor, y, line_), colours, out, x0, x1);
}

const std::uint8_t* Scaler::withCursor(const std::uint8_t* indices, const CursorOverlay* cursor, int y,
                                       std::vector<std::uint8_t>& buffer) const {
    return rowWithCursor(indices, sourceWidth_, cursor, y, buffer.data());
}

void Scaler::scaleSourceRow(const std::uint8_t* in, const std::uint32_t* colours, std::uint32_t* out, int x0,
                            int x1) const {
    const AxisTaps& h = horizontal_;
    if (wholeFactor_ > 0) {
        const int k = wholeFactor_;
        const int inFirst = (x0 + k - 1) / k, inLast = x1 / k;
        widen(in, colours, out, inFirst, inLast, k);
        for (const int s : {x0 / k, inLast}) {
            if (s * k >= x1 || (s >= inFirst && s < inLast)) continue;
            for (int x = std::max(s * k, x0), end = std::min(s * k + k, x1); x < end; ++x)
                out[x] = colours[in[s]];
        }
    } else if (h.atMostTwo) {
        for (int x = x0; x < x1; ++x) {
            const int t = h.start[x];
            const std::uint32_t a = colours[in[h.source[t]]];
            out[x] = h.start[x + 1] - t == 1
                         ? a
                         : mix(a, colours[in[h.source[t + 1]]], static_cast<std::uint32_t>(h.weight[t]));
        }
    } else {
        for (int x = x0; x < x1; ++x)
            out[x] = average(h, x, [&](int s) { return colours[in[s]]; });
    }
}

void Scaler::render(const std::uint8_t* indices, const std::uint32_t* colours, const CursorOverlay* cursor,
                    std::uint32_t* dest, int pitch, int y0, int y1, int x0, int x1) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, targetHeight_);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, targetWidth_);
    if (y0 >= y1 || x0 >= x1) return;
    const AxisTaps& v = vertical_;
    if (v.atMostTwo && wholeFactor_ > 0) {
        renderWholeWidth(indices, colours, cursor, dest, pitch, y0, y1, x0, x1);
        return;
    }
    if (!v.atMostTwo) {
        // Shown smaller than its source: an output row mixes many rows, so keep them all.
        scaleRows(indices, colours, cursor, v.source[v.start[y0]], v.source[v.start[y1] - 1] + 1);
        compose(dest, pitch, y0, y1);
        return;
    }
    // The rows come in order, so the two kept are always the last two needed.
    pairRow_[0] = pairRow_[1] = -1;
    const auto scaled = [&](int s) {
        for (int slot = 0; slot < 2; ++slot)
            if (pairRow_[slot] == s) return pair_.data() + static_cast<std::size_t>(slot) * targetWidth_;
        const int slot = s & 1;
        std::uint32_t* row = pair_.data() + static_cast<std::size_t>(slot) * targetWidth_;
        scaleRow(indices, colours, cursor, s, row, x0, x1);
        pairRow_[slot] = s;
        return row;
    };
    const auto width = static_cast<std::size_t>(x1 - x0);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* out = dest + static_cast<std::size_t>(y) * pitch + x0;
        const int t = v.start[y];
        if (v.start[y + 1] - t == 1) {
            std::memcpy(out, scaled(v.source[t]) + x0, width * sizeof(std::uint32_t));
        } else {
            const std::uint32_t* a = scaled(v.source[t]) + x0;
            const std::uint32_t* b = scaled(v.source[t + 1]) + x0;
            blendRow(a, b, out, width, static_cast<unsigned>(v.weight[t]));
        }
    }
}

// Each output pixel is one source pixel's colour, or the mix of two above each other. A row
// that shows one source row unmixed looks each colour up once and widens it; a row that
// repeats the one above it is copied; a mixed row starts as a copy of the unmixed row above it
// (or as its upper source row widened) and is mixed only where the two source rows differ,
// eight indices compared at a time: on most of a screen they agree.
void Scaler::renderWholeWidth(const std::uint8_t* indices, const std::uint32_t* colours, const CursorOverlay* cursor,
                              std::uint32_t* dest, int pitch, int y0, int y1, int x0, int x1) {
    const AxisTaps& v = vertical_;
    const int k = wholeFactor_;
    // The source pixels that reach output columns [x0, x1), and those wholly inside them.
    const int first = x0 / k, last = (x1 + k - 1) / k;
    const int inFirst = (x0 + k - 1) / k, inLast = x1 / k;
    const auto put = [&](std::uint32_t* out, int s, std::uint32_t c) {
        for (int x = std::max(s * k, x0), end = std::min(s * k + k, x1); x < end; ++x)
            out[x] = c;
    };
    // Source pixels [from, to), at most eight, mixed from rows a and b; a colour mixed with
    // itself is itself, so they are mixed without a branch per pixel.
    const auto mixPixels = [&](const std::uint8_t* a, const std::uint8_t* b, std::uint32_t* out, std::uint32_t w,
                               int from, int to) {
        std::uint32_t mixed[8];
        const int n = to - from;
        for (int i = 0; i < n; ++i)
            mixed[i] = mix(colours[a[from + i]], colours[b[from + i]], w);
        if (n == 8 && from >= inFirst && to <= inLast) {
            widenColours(mixed, out + static_cast<std::ptrdiff_t>(from) * k, 8, k);
        } else {
            for (int i = 0; i < n; ++i)
                put(out, from + i, mixed[i]);
        }
    };
    const auto mixIn = [&](const std::uint8_t* a, const std::uint8_t* b, std::uint32_t* out, std::uint32_t w) {
        int s = first;
        for (; s + 8 <= last; s += 8) {
            std::uint64_t p, q;
            std::memcpy(&p, a + s, 8);
            std::memcpy(&q, b + s, 8);
            if (p != q) mixPixels(a, b, out, w, s, s + 8);
        }
        if (s < last) mixPixels(a, b, out, w, s, last);
    };
    const auto width = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
    int above = -1;  // the source row that the previous output row shows unmixed
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* out = dest + static_cast<std::ptrdiff_t>(y) * pitch;
        const int t = v.start[y];
        const int top = v.source[t];
        const std::uint8_t* a = nullptr;
        if (top == above) {
            std::memcpy(out + x0, out - pitch + x0, width);
        } else {
            a = withCursor(indices, cursor, top, line_);
            scaleSourceRow(a, colours, out, x0, x1);
        }
        if (v.start[y + 1] - t == 1) {
            above = top;
            continue;
        }
        if (!a) a = withCursor(indices, cursor, top, line_);
        mixIn(a, withCursor(indices, cursor, v.source[t + 1], lineB_), out, static_cast<std::uint32_t>(v.weight[t]));
        above = -1;
    }
}

void Scaler::compose(std::uint32_t* dest, int pitch, int y0, int y1) const {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, targetHeight_);
    const AxisTaps& v = vertical_;
    const auto row = [&](int s) { return rows_.data() + static_cast<std::size_t>(s) * targetWidth_; };
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* out = dest + static_cast<std::size_t>(y) * pitch;
        const int t = v.start[y];
        const int n = v.start[y + 1] - t;
        if (n == 1) {
            std::memcpy(out, row(v.source[t]), static_cast<std::size_t>(targetWidth_) * sizeof(std::uint32_t));
        } else if (n == 2) {
            blendRow(row(v.source[t]), row(v.source[t + 1]), out, static_cast<std::size_t>(targetWidth_),
                     static_cast<unsigned>(v.weight[t]));
        } else {
            for (int x = 0; x < targetWidth_; ++x)
                out[x] = average(v, y, [&](int s) { return row(s)[x]; });
        }
    }
}

namespace {

// The outputs of an axis that depend on sources [from, to): [first, last], or last < first.
// An output's first and last sources never go down along the axis, so both ends are found by
// bisection: a blink asks this twice and should not walk a thousand outputs for it.
void outputsFor(const AxisTaps& taps, int size, int from, int to, int& first, int& last) {
    first = size;
    last = -1;
    if (from >= to || size <= 0) return;
    const auto lo = [&](int o) { return taps.source[taps.start[o]]; };
    const auto hi = [&](int o) { return taps.source[taps.start[o + 1] - 1]; };
    const auto firstNotBelow = [size](auto below) {  // the first output for which below() is false
        int a = 0, b = size;
        while (a < b) {
            const int m = a + (b - a) / 2;
            if (below(m))
                a = m + 1;
            else
                b = m;
        }
        return a;
    };
    const int a = firstNotBelow([&](int o) { return hi(o) < from; });  // its last source reaches `from`
    const int c = firstNotBelow([&](int o) { return lo(o) < to; });    // its first source is past the area
    if (a < c) {
        first = a;
        last = c - 1;
    }
}

}  // namespace

void Scaler::outputRowsFor(int y0, int y1, int& first, int& last) const {
    outputsFor(vertical_, targetHeight_, y0, y1, first, last);
}

void Scaler::outputColumnsFor(int x0, int x1, int& first, int& last) const {
    outputsFor(horizontal_, targetWidth_, x0, x1, first, last);
}

}  // namespace korvane::picture
