// The placement of the screen in terminals of many sizes, the choice of pixel mode, and the
// row-by-row output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/CellGrid.h"
#include "terminal/Detection.h"
#include "terminal/Geometry.h"

namespace korvane::terminal {
namespace {

TEST(Geometry, Placement) {
    struct Case {
        const char* name;
        // Columns and rows, then the size in pixels where the terminal tells it. 1000 x 500 pixels
        // over 100 x 50 cells makes square cells, so 50 rows need 50 * 4 / 3, about 67 columns,
        // and the left edge is (100 - 67) / 2, rounded down to 16.
        TerminalSize size;
        // The two are placed independently, and no value means that it does not fit: 79 columns
        // are too few for the text yet still hold a picture.
        std::optional<CellArea> text, picture;
    };
    // Cells twice as high as wide unless the pixel size says otherwise: a 4:3 picture is
    // eight columns for every three rows.
    const std::vector<Case> cases{
        {"exact text size", {80, 25}, CellArea{0, 0, 80, 25}, CellArea{6, 0, 67, 25}},
        {"tmux test size", {100, 40}, CellArea{10, 7, 80, 25}, CellArea{0, 1, 99, 37}},
        {"tall terminal", {80, 60}, CellArea{0, 17, 80, 25}, CellArea{0, 15, 80, 30}},
        {"wide terminal", {200, 30}, CellArea{60, 2, 80, 25}, CellArea{60, 0, 80, 30}},
        {"one column short", {79, 25}, std::nullopt, CellArea{6, 0, 67, 25}},
        {"one row short", {80, 24}, std::nullopt, CellArea{8, 0, 64, 24}},
        {"graphics minimum", {40, 15}, std::nullopt, CellArea{0, 0, 40, 15}},
        {"too narrow for both", {39, 20}, std::nullopt, std::nullopt},
        {"too low for both", {120, 11}, std::nullopt, std::nullopt},
        {"square cells from pixels", {100, 50, 1000, 500}, CellArea{10, 12, 80, 25}, CellArea{16, 0, 67, 50}},
        {"nonsense pixels ignored", {100, 40, 1, 5000}, CellArea{10, 7, 80, 25}, CellArea{0, 1, 99, 37}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placeText(c.size, 80, 25), c.text) << c.name;
        EXPECT_EQ(fitPicture(c.size), c.picture) << c.name;
    }
}

TEST(Geometry, PictureIsFourByThreeAndInside) {
    // The steps pass over the smallest size, 40 x 15, which the table above checks exactly.
    for (int columns = 20; columns <= 300; columns += 7) {
        for (int rows = 5; rows <= 120; rows += 5) {
            const TerminalSize size{columns, rows};
            const auto area = fitPicture(size);
            // 40 columns at least, which takes 15 rows at this cell shape.
            const bool fits = columns >= 40 && rows >= 15;
            EXPECT_EQ(area.has_value(), fits) << columns << "x" << rows;
            // Without an area there is nothing to measure, and the checks below would read an
            // empty optional.
            if (!area) continue;
            EXPECT_GE(area->left, 0);
            EXPECT_GE(area->top, 0);
            EXPECT_LE(area->left + area->columns, columns);
            EXPECT_LE(area->top + area->rows, rows);
            // Cells twice as high as wide: columns / 2 : rows = 4 : 3, within a cell's rounding.
            const double shape = area->columns * 0.5 / area->rows;
            // The allowance shrinks as the picture grows, because a cell's rounding weighs less:
            // about 0.117 at 15 rows, 0.06 at 100.
            EXPECT_NEAR(shape, 4.0 / 3.0, 0.05 + 1.0 / area->rows) << columns << "x" << rows;
            // Centred, and as large as fits.
            EXPECT_LE(std::abs((columns - area->columns) - 2 * area->left), 1);
            // One direction must be nearly used up. A row is worth 8 / 3 columns, so rounding down
            // to whole rows can leave almost three columns over.
            EXPECT_TRUE(area->columns >= columns - 3 || area->rows >= rows - 1) << columns << "x" << rows;
        }
    }
}

TEST(Detection, PixelMode) {
    struct Case {
        const char* name;
        // An empty string asks for nothing and leaves the choice to the traits. A known name wins
        // over them, even inside tmux; any other spelling, "Kitty" included, gives no mode.
        const char* requested;
        TerminalTraits traits;
        std::optional<PixelMode> mode;
    };
    const std::vector<Case> cases{
        {"plain terminal", "", {false, false, false}, PixelMode::Symbols},
        {"kitty", "", {false, true, true}, PixelMode::Kitty},
        {"sixels", "", {false, false, true}, PixelMode::Sixels},
        {"inside tmux", "", {true, true, true}, PixelMode::Symbols},
        {"asked for sixels in tmux", "sixels", {true, false, false}, PixelMode::Sixels},
        {"asked for kitty", "kitty", {true, false, false}, PixelMode::Kitty},
        {"asked for symbols", "symbols", {false, true, true}, PixelMode::Symbols},
        {"bad value", "pixels", {false, false, false}, std::nullopt},
        {"wrong case", "Kitty", {false, false, false}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choosePixelMode(c.requested, c.traits), c.mode) << c.name;
}

TEST(Colours, TheSixteenInEveryDepth) {
    const PaletteTable& palette = paletteFor(ScreenMode::Text80);
    // PC order (blue before red) becomes ANSI order (red before blue).
    const std::vector<int> ansi{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    // The conversion swaps bit 0 with bit 2 and keeps the bright bit 3: 1 becomes 4, 3 becomes 6
    // and 9 becomes 12.
    for (int i = 0; i < 16; ++i) {
        const Rgb rgb = palette[static_cast<std::size_t>(i)];
        EXPECT_EQ(terminalColour(rgb, ColourDepth::Direct), (rgb.r << 16) | (rgb.g << 8) | rgb.b) << i;
        EXPECT_EQ(terminalColour(rgb, ColourDepth::Indexed16), ansi[static_cast<std::size_t>(i)]) << i;
    }
    // The colour cube starts at 16 and is numbered 16 + 36 * r + 6 * g + b, with levels from 0 to
    // 5. For 85, 85, 255 the nearest levels are 1, 1 and 5, so 16 + 36 + 6 + 5 = 63.
    EXPECT_EQ(nearest256({0, 0, 0}), 16);
    EXPECT_EQ(nearest256({255, 255, 255}), 231);
    EXPECT_EQ(nearest256({170, 0, 0}), 124);      // #af0000
    EXPECT_EQ(nearest256({85, 85, 255}), 63);     // #5f5fff
    EXPECT_EQ(nearest256({128, 128, 128}), 244);  // the grey ramp is nearer than the cube
}

class CellGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Four columns by three rows, with the top left at column 10, row 5, counted from 0.
        // Cursor positions in the output count from 1, hence row 6, column 11 in the tests.
        grid.reset(CellArea{10, 5, 4, 3});
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                grid.at(column, row) = TermCell{U'a', 0xAA0000, 0};
    }
    CellGrid grid;
    std::string out;
};

TEST_F(CellGridTest, FirstFrameSendsEveryRowThenNothing) {
    EXPECT_EQ(grid.appendChangedRows(ColourDepth::Direct, out), 3);
    EXPECT_EQ(out.substr(0, 7), "\x1b[6;11H");
    // One colour change for a row of one colour.
    EXPECT_EQ(out.find("\x1b[38;2;170;0;0;48;2;0;0;0maaaa"), 7u);
    // appendChangedRows adds to the string and does not empty it, so the old frame has to go
    // before the next one is checked.
    out.clear();
    EXPECT_EQ(grid.appendChangedRows(ColourDepth::Direct, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(CellGridTest, OnlyTheChangedRowIsSent) {
    // Sends the first frame, so that the change below is the only difference left.
    grid.appendChangedRows(ColourDepth::Direct, out);
    out.clear();
    grid.at(2, 1).character = U'\u2592';
    grid.at(2, 1).foreground = 0x5555FF;
    // A change to one cell sends its whole row again. The colour is set three times, for the two
    // cells before the changed one, for that cell, and for the one after it.
    EXPECT_EQ(grid.appendChangedRows(ColourDepth::Direct, out), 1);
    EXPECT_EQ(out,
              "\x1b[7;11H\x1b[38;2;170;0;0;48;2;0;0;0maa\x1b[38;2;85;85;255;48;2;0;0;0m\xe2\x96\x92"
              "\x1b[38;2;170;0;0;48;2;0;0;0ma");
}

TEST_F(CellGridTest, InvalidateSendsAllAgain) {
    grid.appendChangedRows(ColourDepth::Direct, out);
    // Forgets what was sent but keeps the cells, so all three rows count as changed though none
    // was touched.
    grid.invalidate();
    out.clear();
    EXPECT_EQ(grid.appendChangedRows(ColourDepth::Direct, out), 3);
}

TEST_F(CellGridTest, IndexedColourForms) {
    // Colours 8 to 15 use the bright codes from 90 up, so foreground 9 is 91, and background 0 is
    // 40.
    grid.at(0, 0) = TermCell{U'x', 9, 0};
    grid.appendChangedRows(ColourDepth::Indexed16, out);
    EXPECT_NE(out.find("\x1b[91;40mx"), std::string::npos);
    out.clear();
    grid.invalidate();
    grid.at(0, 0) = TermCell{U'x', 196, 16};
    grid.appendChangedRows(ColourDepth::Indexed256, out);
    EXPECT_NE(out.find("\x1b[38;5;196;48;5;16mx"), std::string::npos);
}

}  // namespace
}  // namespace korvane::terminal
