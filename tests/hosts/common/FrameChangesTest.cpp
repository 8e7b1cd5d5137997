// What the hosts share to find what they must show again: where two rows differ (found a word
// at a time, exact wherever the difference falls against the eight-byte words and the row's
// short tail), the rectangles a frame's changes are shown as, whether the cursor changed, and
// when a busy program's frame is due.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "common/BusyFrames.h"
#include "common/FrameChanges.h"

namespace korvane {
// Found by the tests' messages where FrameRect lives.
std::ostream& operator<<(std::ostream& os, const FrameRect& r) {
    return os << "[" << r.x0 << ", " << r.x1 << ") x [" << r.y0 << ", " << r.y1 << ")";
}
}  // namespace korvane

namespace korvane::testing {
namespace {

struct DifferenceCase {
    const char* name;
    int size;
    std::vector<int> changed;  // the places that differ; none for equal rows
};

void PrintTo(const DifferenceCase& c, std::ostream* os) {
    *os << c.name << ": size " << c.size << ", " << c.changed.size() << " changed";
}

class RowDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(RowDifference, FindsTheFirstAndLastChangedPlace) {
    const DifferenceCase& c = GetParam();
    std::vector<std::uint8_t> a(static_cast<std::size_t>(c.size), 7), b = a;
    for (int at : c.changed)
        b[static_cast<std::size_t>(at)] = 9;
    int first = -1, last = -1;
    const bool differ = rowDifference(a.data(), b.data(), a.size(), first, last);
    ASSERT_EQ(differ, !c.changed.empty());
    if (!differ) return;
    EXPECT_EQ(first, *std::min_element(c.changed.begin(), c.changed.end()));
    EXPECT_EQ(last, *std::max_element(c.changed.begin(), c.changed.end()) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowDifference,
    ::testing::Values(DifferenceCase{"EqualWholeWords", 640, {}}, DifferenceCase{"EqualShorterThanAWord", 5, {}},
                      DifferenceCase{"Empty", 0, {}}, DifferenceCase{"TheFirstPlace", 640, {0}},
                      DifferenceCase{"TheLastPlace", 640, {639}}, DifferenceCase{"EitherSideOfAWordEdge", 640, {7, 8}},
                      DifferenceCase{"FarApartInTwoWords", 640, {100, 355}},
                      DifferenceCase{"TheTailsLastPlace", 13, {12}}, DifferenceCase{"InsideTheTail", 13, {9, 10}},
                      DifferenceCase{"FromTheWordIntoTheTail", 13, {3, 12}},
                      DifferenceCase{"InARowShorterThanAWord", 5, {2}},
                      DifferenceCase{"TheSecondWordsFirstPlace", 16, {8}}, DifferenceCase{"ATailOfOne", 17, {16}}),
    [](const auto& c) { return std::string(c.param.name); });

// A pattern of changed parts of a 320 x 200 frame, and the rectangles they must be shown as;
// `count` alone where the exact rectangles are the finder's choice.
struct RectsCase {
    const char* name;
    std::vector<FrameRect> changed;
    std::vector<FrameRect> expected;
    int count = -1;
};

void PrintTo(const RectsCase& c, std::ostream* os) { *os << c.name << ": " << c.changed.size() << " changed parts"; }

// A disc's box on the board: 15 x 13 pixels in a cell of 20 x 16 from (15, 15).
FrameRect disc(int column, int row) {
    const int x = 18 + 20 * column, y = 17 + 16 * row;
    return {x, y, x + 15, y + 13};
}

class ChangedRectsOf : public ::testing::TestWithParam<RectsCase> {};

TEST_P(ChangedRectsOf, CoverEveryChangeOnceInAFewRectangles) {
    constexpr int W = 320, H = 200;
    const RectsCase& c = GetParam();
    std::vector<std::uint8_t> before(W * H, 7), now = before;
    for (const FrameRect& r : c.changed)
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                now[static_cast<std::size_t>(y * W + x)] = 9;
    ChangedRects rects;
    rects.add({0, 0, W, H});  // what a frame before left must not be kept
    rects.clear();
    for (int y = 0; y < H; ++y)
        rects.addRow(now.data() + y * W, before.data() + y * W, W, y);
    rects.finish();

    std::vector<FrameRect> got(rects.begin(), rects.end());
    ASSERT_LE(got.size(), static_cast<std::size_t>(ChangedRects::Capacity));
    std::vector<int> cover(W * H, 0);
    for (const FrameRect& r : got) {
        ASSERT_FALSE(r.empty()) << r;
        ASSERT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= W && r.y1 <= H) << r;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                ++cover[static_cast<std::size_t>(y * W + x)];
    }
    int lost = 0, twice = 0;
    for (std::size_t i = 0; i < cover.size(); ++i) {
        lost += now[i] != before[i] && cover[i] == 0;
        twice += cover[i] > 1;
    }
    EXPECT_EQ(lost, 0) << "changed pixels in no rectangle";
    EXPECT_EQ(twice, 0) << "pixels in two rectangles, sent twice";
    if (c.count >= 0) {
        EXPECT_EQ(static_cast<int>(got.size()), c.count);
    }
    if (!c.expected.empty()) {
        const auto order = [](const FrameRect& a, const FrameRect& b) {
            return std::tie(a.y0, a.x0, a.y1, a.x1) < std::tie(b.y0, b.x0, b.y1, b.x1);
        };
        std::vector<FrameRect> want = c.expected;
        std::sort(got.begin(), got.end(), order);
        std::sort(want.begin(), want.end(), order);
        EXPECT_EQ(got, want);
    }
}

// Squares of 8 x 8, 12 apart over the whole frame: too far apart to be cheaper as one, and far
// more than are ever sent alone.
std::vector<FrameRect> scattered() {
    std::vector<FrameRect> squares;
    for (int y = 5; y + 8 <= 200; y += 20)
        for (int x = 5; x + 8 <= 320; x += 20)
            squares.push_back({x, y, x + 8, y + 8});
    return squares;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ChangedRectsOf,
    ::testing::Values(
        RectsCase{"Nothing", {}, {}, 0}, RectsCase{"OnePixel", {{5, 5, 6, 6}}, {{5, 5, 6, 6}}},
        RectsCase{"TheWholeFrame", {{0, 0, 320, 200}}, {{0, 0, 320, 200}}},
        RectsCase{"DisjointDiscAndIndicator", {disc(2, 3), {268, 24, 283, 37}}, {disc(2, 3), {268, 24, 283, 37}}},
        RectsCase{"TouchingSideBySide", {{10, 10, 20, 20}, {20, 10, 30, 20}}, {{10, 10, 30, 20}}},
        RectsCase{"TouchingAboveAndBelow", {{10, 10, 20, 20}, {10, 20, 20, 30}}, {{10, 10, 20, 30}}},
        RectsCase{"TouchingAtACornerOnly", {{10, 10, 20, 20}, {20, 20, 30, 30}}, {{10, 10, 20, 20}, {20, 20, 30, 30}}},
        RectsCase{"Overlapping", {{10, 10, 30, 30}, {20, 20, 40, 40}}, {{10, 10, 40, 40}}},
        RectsCase{"OneInsideAnother", {{10, 10, 60, 60}, {20, 20, 30, 30}}, {{10, 10, 60, 60}}},
        RectsCase{"AShapeOfU", {{10, 10, 14, 40}, {50, 10, 54, 40}, {10, 40, 54, 44}}, {{10, 10, 54, 44}}},
        RectsCase{"ARowOfDiscs", {disc(3, 4), disc(4, 4), disc(5, 4)}, {unite(disc(3, 4), disc(5, 4))}},
        RectsCase{"AColumnOfDiscs", {disc(6, 2), disc(6, 3), disc(6, 4)}, {unite(disc(6, 2), disc(6, 4))}},
        RectsCase{"ADiagonalOfDiscs", {disc(1, 1), disc(2, 2), disc(3, 3)}, {disc(1, 1), disc(2, 2), disc(3, 3)}},
        // A placement: the disc and the line it closes to the right, the line below, the indicator.
        RectsCase{"APlacementInTwoLines",
                  {disc(4, 4), disc(5, 4), disc(6, 4), disc(4, 5), disc(4, 6), {268, 24, 283, 37}},
                  {unite(disc(4, 4), disc(6, 4)), unite(disc(4, 5), disc(4, 6)), {268, 24, 283, 37}}},
        // Two short changes on one line are cheaper sent as one than as two.
        RectsCase{"CloseOnOneLine", {{10, 50, 14, 51}, {40, 50, 44, 51}}, {{10, 50, 44, 51}}},
        RectsCase{"FarApartOnOneLine", {{10, 50, 14, 51}, {300, 50, 304, 51}}, {{10, 50, 14, 51}, {300, 50, 304, 51}}},
        RectsCase{"ManySmallOnesMerge", scattered(), {}, ChangedRects::Capacity}),
    [](const auto& c) { return std::string(c.param.name); });

// Whole rectangles (the cursor's cells) join the rows' changes under the same rules.
TEST(ChangedRects, AddedRectanglesMergeWithTheRows) {
    ChangedRects rects;
    rects.add({10, 10, 20, 20});
    rects.add({15, 15, 25, 25});  // overlaps the first
    rects.add({200, 100, 208, 101});
    rects.add({0, 0, 0, 10});  // empty: nothing
    rects.finish();
    ASSERT_EQ(rects.size(), 2);
    EXPECT_EQ(rects[0], (FrameRect{10, 10, 25, 25}));
    EXPECT_EQ(rects[1], (FrameRect{200, 100, 208, 101}));
}

// Each part of the cursor that a person sees: a change of any one must be shown.
TEST(SameCursor, AChangeOfAnyVisiblePartIsAChange) {
    const CursorOverlay shown{true, true, 40, 198, 8, 1, 15};
    const struct {
        const char* name;
        void (*change)(CursorOverlay&);
    } changes[] = {
        {"hidden", [](CursorOverlay& c) { c.visible = false; }},
        {"column", [](CursorOverlay& c) { c.x += 8; }},
        {"row", [](CursorOverlay& c) { c.y += 8; }},
        {"width", [](CursorOverlay& c) { c.width = 16; }},
        {"height", [](CursorOverlay& c) { c.height = 2; }},
        {"colour", [](CursorOverlay& c) { c.colour = 4; }},
    };
    EXPECT_TRUE(sameCursor(shown, shown));
    for (const auto& c : changes) {
        CursorOverlay now = shown;
        c.change(now);
        EXPECT_FALSE(sameCursor(now, shown)) << c.name;
    }
}

// The cursor is drawn in the text colour: a host that redraws on a new version must see it.
TEST(SameCursor, ANewTextColourIsANewScreen) {
    Screen screen;
    screen.setMode(ScreenMode::Vga256);
    screen.setTypingCursor(true);
    const std::uint64_t before = screen.version();
    screen.setTextColour(4);
    EXPECT_NE(screen.version(), before);
    EXPECT_EQ(screen.cursor().colour, 4);
}

TEST(BusyFrames, TheFirstFrameAtOnceThenOnceAPeriod) {
    using std::chrono::milliseconds;
    BusyFrames frames(milliseconds(16));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(frames.due(start));
    frames.shown(start);
    EXPECT_FALSE(frames.due(start));
    EXPECT_FALSE(frames.due(start + milliseconds(15)));
    EXPECT_TRUE(frames.due(start + milliseconds(16)));
    // The first frame is due whatever the clock's epoch: the page's clock starts at its load.
    EXPECT_TRUE(BusyFrames(milliseconds(16)).due(BusyFrames::Time{} + milliseconds(1)));
    // The period runs from the frame last shown, however late it came.
    frames.shown(start + milliseconds(40));
    EXPECT_FALSE(frames.due(start + milliseconds(48)));
    EXPECT_TRUE(frames.due(start + milliseconds(56)));
}

}  // namespace
}  // namespace korvane::testing
