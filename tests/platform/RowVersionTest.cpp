// The rows of the frame a change stamps: every row whose pixels changed must carry a version
// later than the one a host last showed, or the host would never look at it again.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Screen.h"

namespace korvane::testing {
namespace {

struct RowCase {
    const char* name;
    ScreenMode mode;
    std::function<void(Screen&)> setUp;   // what the screen holds before
    std::function<void(Screen&)> change;  // the change whose rows are checked
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// instead of a dump of the struct.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// A screen with text on every row of the text window, so that a scroll moves something.
void fillRows(Screen& screen) {
    // Neighbouring rows differ in letter, length and colour, so a row moved up by one changes the
    // pixels there. The colours stay within 1 to 15, never the black 0: row 14 gets 15 and row 15
    // gets 1. Row 25 stays empty.
    for (int row = 1; row <= 24; ++row) {
        screen.setTextPosition(row, 1);
        screen.setTextColour(row % 15 + 1);
        screen.printText(std::string(1 + row % 7, static_cast<char>('A' + row)), false);
    }
}

// The frame hands out a pointer to its pixels, so they are copied here to keep the old picture
// comparable after the screen has changed.
std::vector<std::uint8_t> copyOf(const Screen& screen) {
    const IndexedFrame frame = screen.frame();
    return {frame.indices, frame.indices + static_cast<std::size_t>(frame.width) * frame.height};
}

class RowVersions : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowVersions, EveryChangedRowIsStampedAfterTheShownVersion) {
    const RowCase& c = GetParam();
    Screen screen;
    screen.setMode(c.mode);
    // Runs before the copy and the version are taken, so what it stamps cannot pass for a stamp of
    // the change.
    c.setUp(screen);
    const std::vector<std::uint8_t> before = copyOf(screen);
    const std::uint64_t shown = screen.version();
    c.change(screen);
    const IndexedFrame after = screen.frame();
    // Stops the test if the frame changed size, because the loop would then compare rows beyond
    // the end of the copy.
    ASSERT_EQ(static_cast<std::size_t>(after.width) * after.height, before.size());
    int changedRows = 0;
    for (int y = 0; y < after.height; ++y) {
        const std::uint8_t* row = after.indices + static_cast<std::size_t>(y) * after.width;
        // Rows with equal pixels are passed over, so stamping more rows than needed does not fail
        // here.
        if (std::equal(row, row + after.width, before.begin() + static_cast<std::ptrdiff_t>(y) * after.width)) continue;
        ++changedRows;
        EXPECT_GT(screen.rowVersion(y), shown) << "row " << y << " changed but was not stamped";
        // A row version above the screen's own would still look new to a host that has just noted
        // version().
        EXPECT_LE(screen.rowVersion(y), screen.version()) << "row " << y;
    }
    EXPECT_GT(changedRows, 0) << "the change must change something for the case to mean anything";
}

// A change must keep the frame size: GraphicsClear sets the mode the screen is already in, and
// FortyColumns stays within the same text frame.
const RowCase rowCases[] = {
    {"Line", ScreenMode::Vga256, [](Screen&) {}, [](Screen& s) { s.drawLine(3, 190, 300, 10, 14); }},
    {"Box", ScreenMode::Ega16, [](Screen&) {}, [](Screen& s) { s.drawBox(10, 20, 200, 150, 9); }},
    {"Circle", ScreenMode::Vga256, [](Screen&) {}, [](Screen& s) { s.drawCircle(160, 100, 40.5, 12); }},
    {"FloodFill", ScreenMode::Vga256, [](Screen& s) { s.drawCircle(160, 100, 40.5, 12); },
     [](Screen& s) { s.floodFill(160, 100, 9, 12); }},
    {"RefillInsideABorder", ScreenMode::Ega16,
     [](Screen& s) {
         s.drawCircle(100, 100, 30, 15);
         s.floodFill(100, 100, 4, 15);
     },
     [](Screen& s) { s.floodFill(100, 100, 2, 15); }},
    {"GraphicsText", ScreenMode::Vga256, [](Screen&) {},
     [](Screen& s) {
         s.setTextPosition(12, 3);
         s.printText("OCCUPIED!", true);
     }},
    {"GraphicsScroll", ScreenMode::Ega16, fillRows,
     [](Screen& s) {
         s.setTextPosition(24, 1);
         s.printText("", true);
     }},
    {"TextCharacters", ScreenMode::Text80, [](Screen&) {},
     [](Screen& s) {
         s.setTextPosition(25, 70);
         s.printText("\xB1Q", false);
     }},
    {"TextScroll", ScreenMode::Text80, fillRows,
     [](Screen& s) {
         s.setTextPosition(24, 1);
         s.printText("last", true);
     }},
    {"TextClear", ScreenMode::Text80, fillRows, [](Screen& s) { s.clear(); }},
    {"FortyColumns", ScreenMode::Text80, fillRows, [](Screen& s) { s.setTextSize(40); }},
    {"GraphicsClear", ScreenMode::Vga256, [](Screen& s) { s.drawBox(0, 0, 319, 199, 5); },
     [](Screen& s) { s.setMode(ScreenMode::Vga256); }},
};

INSTANTIATE_TEST_SUITE_P(Screen, RowVersions, ::testing::ValuesIn(rowCases),
                         [](const ::testing::TestParamInfo<RowCase>& p) { return std::string(p.param.name); });

TEST(ScreenRowVersions, ACharacterStampsOnlyItsTextRow) {
    Screen screen;
    const std::uint64_t shown = screen.version();
    screen.setTextPosition(7, 10);
    screen.printText("x", false);
    for (int y = 0; y < 400; ++y)
        EXPECT_EQ(screen.rowVersion(y) > shown, y >= 6 * 16 && y < 7 * 16) << "row " << y;
}

}  // namespace
}  // namespace korvane::testing
