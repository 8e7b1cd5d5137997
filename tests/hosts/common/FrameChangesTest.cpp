// What the hosts share to find what they must show again: where two rows differ (found a word
// at a time, exact wherever the difference falls against the eight-byte words and the row's
// short tail), whether the cursor changed, and when a busy program's frame is due.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "common/BusyFrames.h"
#include "common/FrameChanges.h"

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
