// What changed between the frame a host last showed and the one it shows now, shared by the
// hosts that keep a copy of what they showed.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Screen.h"

namespace korvane {

inline bool sameCursor(const CursorOverlay& a, const CursorOverlay& b) {
    return a.visible == b.visible && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.colour == b.colour;
}

// Whether two rows differ and, if so, from where to where ([first, last)), eight bytes at a
// time: the C library's memcmp goes byte by byte, and a changed line of text is a few
// characters of a row 640 wide.
inline bool rowDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size, int& first, int& last) {
    std::size_t i = 0;
    for (;; i += 8) {
        if (i + 8 > size) {
            while (i < size && a[i] == b[i])
                ++i;
            if (i == size) return false;
            break;
        }
        std::uint64_t p, q;
        std::memcpy(&p, a + i, 8);
        std::memcpy(&q, b + i, 8);
        if (p == q) continue;
        if constexpr (std::endian::native == std::endian::little) {
            i += static_cast<std::size_t>(std::countr_zero(p ^ q) / 8);
        } else {
            while (a[i] == b[i])
                ++i;
        }
        break;
    }
    first = static_cast<int>(i);
    std::size_t end = size;
    for (; end - i >= 8; end -= 8) {
        std::uint64_t p, q;
        std::memcpy(&p, a + end - 8, 8);
        std::memcpy(&q, b + end - 8, 8);
        if (p == q) continue;
        if constexpr (std::endian::native == std::endian::little)
            end -= static_cast<std::size_t>(std::countl_zero(p ^ q) / 8);
        break;
    }
    // The difference at `first` stops this walk.
    while (a[end - 1] == b[end - 1])
        --end;
    last = static_cast<int>(end);
    return true;
}

// A part of a frame, [x0, x1) x [y0, y1); empty when x1 <= x0 or y1 <= y0.
struct FrameRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
    friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

inline FrameRect unite(const FrameRect& a, const FrameRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

inline FrameRect intersect(const FrameRect& a, const FrameRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// What a frame's changes are shown as: a few rectangles that lie apart (a placed disc, each
// line of turned discs, the turn indicator), each scaled and sent alone, so that a change
// costs its own pixels and not the box around all of them. Rows are added top to bottom;
// finish() then merges what is cheaper shown as one. Fixed storage: no allocation per frame.
class ChangedRects {
  public:
    // At most this many are shown; more are merged, the pair that wastes least first.
    static constexpr int Capacity = 16;
    // Unchanged pixels between two changes of a row that still make them one run: the gap
    // between two discs side by side is 5.
    static constexpr int RunGap = 8;
    // What one more rectangle costs (its request, its setup), as pixels of the frame: two
    // rectangles whose box holds no more unchanged pixels than this are shown as one.
    static constexpr long Overhead = 64;

    void clear() { count_ = 0; }
    int size() const { return count_; }
    const FrameRect* begin() const { return rects_.data(); }
    const FrameRect* end() const { return rects_.data() + count_; }
    const FrameRect& operator[](int i) const { return rects_[static_cast<std::size_t>(i)]; }

    // A rectangle that changed as a whole (the cursor's cells, the whole frame).
    void add(const FrameRect& r) {
        if (r.empty()) return;
        if (count_ == Working) mergeCheapest();
        rects_[static_cast<std::size_t>(count_++)] = r;
    }

    // Row `y`'s changes, `now` against `before`, `width` pixels: its runs, each joined to the
    // rectangle that ends on the row above and overlaps it.
    void addRow(const std::uint8_t* now, const std::uint8_t* before, int width, int y) {
        int first = 0, last = 0;
        if (!rowDifference(now, before, static_cast<std::size_t>(width), first, last)) return;
        int runStart = first, lastChanged = first;
        for (int x = first + 1; x < last; ++x) {
            // Equal stretches are passed eight pixels at a time.
            if (x + 8 <= last) {
                std::uint64_t p, q;
                std::memcpy(&p, now + x, 8);
                std::memcpy(&q, before + x, 8);
                if (p == q) {
                    x += 7;
                    continue;
                }
            }
            if (now[x] == before[x]) continue;
            if (x - lastChanged - 1 > RunGap) {
                addRun(runStart, lastChanged + 1, y);
                runStart = x;
            }
            lastChanged = x;
        }
        addRun(runStart, last, y);
    }

    // Merges rectangles that overlap or are cheaper as one, then keeps at most Capacity. What
    // is left never overlaps, so no pixel is sent twice.
    void finish() {
        for (bool merged = true; merged;) {
            merged = false;
            for (int i = 0; i < count_ && !merged; ++i)
                for (int j = i + 1; j < count_ && !merged; ++j)
                    if (!intersect(at(i), at(j)).empty() || waste(at(i), at(j)) <= Overhead) {
                        mergeInto(i, j);
                        merged = true;
                    }
        }
        while (count_ > Capacity) {
            mergeCheapest();
            finish();
        }
    }

  private:
    // Rectangles kept while rows are added, before finish() merges them down to Capacity.
    static constexpr int Working = 64;

    FrameRect& at(int i) { return rects_[static_cast<std::size_t>(i)]; }

    // The unchanged pixels the box around two rectangles adds.
    static long waste(const FrameRect& a, const FrameRect& b) {
        return unite(a, b).area() - a.area() - b.area() + intersect(a, b).area();
    }

    void mergeInto(int i, int j) {
        at(i) = unite(at(i), at(j));
        at(j) = at(--count_);
    }

    void mergeCheapest() {
        int bi = 0, bj = 1;
        long best = -1;
        for (int i = 0; i < count_; ++i)
            for (int j = i + 1; j < count_; ++j)
                if (const long w = waste(at(i), at(j)); best < 0 || w < best) {
                    best = w;
                    bi = i;
                    bj = j;
                }
        if (best >= 0) mergeInto(bi, bj);
    }

    void addRun(int x0, int x1, int y) {
        FrameRect run{x0, y, x1, y + 1};
        int joined = -1;
        for (int i = 0; i < count_; ++i) {
            FrameRect& r = at(i);
            if (r.y1 != y || r.x0 >= x1 || x0 >= r.x1) continue;
            if (joined < 0) {
                r = unite(r, run);
                joined = i;
            } else {
                // The run joins two shapes that were apart, as the bottom of a U does.
                at(joined) = unite(at(joined), r);
                r = at(--count_);
                --i;
            }
        }
        if (joined < 0) add(run);
    }

    std::array<FrameRect, Working> rects_{};
    int count_ = 0;
};

}  // namespace korvane
