// The terminal's colours in every depth, the row-by-row output of the cells, and how often
// a busy program's frames go out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/BusyFrames.h"
#include "terminal/CellGrid.h"
#include "terminal/TerminalHost.h"

namespace korvane::terminal {
namespace {

TEST(Colours, TheSixteenInEveryDepth) {
    const PaletteTable& palette = paletteFor(ScreenMode::Text80);
    // PC order (blue before red) becomes ANSI order (red before blue).
    const std::vector<int> ansi{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int i = 0; i < 16; ++i) {
        const Rgb rgb = palette[static_cast<std::size_t>(i)];
        EXPECT_EQ(terminalColour(rgb, ColourDepth::Direct), (rgb.r << 16) | (rgb.g << 8) | rgb.b) << i;
        EXPECT_EQ(terminalColour(rgb, ColourDepth::Indexed16), ansi[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(nearest256({0, 0, 0}), 16);
    EXPECT_EQ(nearest256({255, 255, 255}), 231);
    EXPECT_EQ(nearest256({170, 0, 0}), 124);      // #af0000
    EXPECT_EQ(nearest256({85, 85, 255}), 63);     // #5f5fff
    EXPECT_EQ(nearest256({128, 128, 128}), 244);  // the grey ramp is nearer than the cube
}

// The surround and every cleared cell must be black on the terminal, which is not the
// default background: 256-colour pen 16 is the palette's black, pen 17 a dark blue.
TEST(Colours, TheClearedScreenIsBlackInEveryDepth) {
    const struct {
        const char* name;
        ColourDepth depth;
        const char* expected;
    } cases[] = {
        {"direct", ColourDepth::Direct, "\x1b[0;48;2;0;0;0m"},
        {"256 colours", ColourDepth::Indexed256, "\x1b[0;48;5;16m"},
        {"16 colours", ColourDepth::Indexed16, "\x1b[0;40m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blackBackground(c.depth), c.expected) << c.name;
}

// A busy program pumps every millisecond or so; what it draws must still move smoothly, and
// the terminal must not be sent a frame for every pump.
TEST(BusyFramesInTheTerminal, AboutThirtyFramesASecond) {
    BusyFrames frames(TerminalBusyFramePeriod);
    const auto start = std::chrono::steady_clock::now();
    int shown = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        const auto at = start + std::chrono::milliseconds(ms);
        if (!frames.due(at)) continue;
        frames.shown(at);
        ++shown;
    }
    EXPECT_GE(shown, 25);
    EXPECT_LE(shown, 60);
}

class CellGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
    out.clear();
    EXPECT_EQ(grid.appendChangedRows(ColourDepth::Direct, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(CellGridTest, OnlyTheChangedRowIsSent) {
    grid.appendChangedRows(ColourDepth::Direct, out);
    out.clear();
    grid.at(2, 1).character = U'\u2592';
    grid.at(2, 1).foreground = 0x5555FF;
    EXPECT_EQ(grid.appendChangedRows(ColourDepth::Direct, out), 1);
    // Only the changed cell, at its own place, with its colours.
    EXPECT_EQ(out, "\x1b[7;13H\x1b[38;2;85;85;255;48;2;0;0;0m\xe2\x96\x92");
    // Two changes in a row: the stretch between them goes too.
    out.clear();
    grid.at(0, 2).character = U'b';
    grid.at(3, 2).character = U'c';
    EXPECT_EQ(grid.appendChangedRows(ColourDepth::Direct, out), 1);
    EXPECT_EQ(out, "\x1b[8;11H\x1b[38;2;170;0;0;48;2;0;0;0mbaac");
}

TEST_F(CellGridTest, IndexedColourForms) {
    grid.at(0, 0) = TermCell{U'x', 9, 0};
    grid.appendChangedRows(ColourDepth::Indexed16, out);
    EXPECT_NE(out.find("\x1b[91;40mx"), std::string::npos);
    out.clear();
    grid.reset(CellArea{10, 5, 4, 3});
    grid.at(0, 0) = TermCell{U'x', 196, 16};
    grid.appendChangedRows(ColourDepth::Indexed256, out);
    EXPECT_NE(out.find("\x1b[38;5;196;48;5;16mx"), std::string::npos);
}

// An area of the widest terminal's size, whose cell count does not fit an int, is cut to the
// largest picture: the grid's memory stays that of 320 x 200 cells, whatever is asked.
TEST(CellGridSize, AHugeAreaIsCutToThePictureCap) {
    const struct {
        const char* name;
        CellArea area;
        int columns, rows;
    } cases[] = {
        {"65535 x 65535", CellArea{0, 0, 65535, 65535}, MaxPictureColumns, MaxPictureRows},
        {"4000 x 2000", CellArea{3, 4, 4000, 2000}, MaxPictureColumns, MaxPictureRows},
        {"wide and low", CellArea{0, 0, 65535, 3}, MaxPictureColumns, 3},
        {"negative", CellArea{0, 0, -5, -1}, 0, 0},
        {"the largest picture", CellArea{0, 0, MaxPictureColumns, MaxPictureRows}, MaxPictureColumns, MaxPictureRows},
    };
    for (const auto& c : cases) {
        CellGrid grid;
        grid.reset(c.area);
        EXPECT_EQ(grid.area().columns, c.columns) << c.name;
        EXPECT_EQ(grid.area().rows, c.rows) << c.name;
        EXPECT_EQ(grid.area().left, c.area.left) << c.name;
        if (c.columns > 0 && c.rows > 0) grid.at(c.columns - 1, c.rows - 1).character = U'x';
        std::string out;
        EXPECT_EQ(grid.appendChangedRows(ColourDepth::Indexed16, out), c.rows) << c.name;
    }
}

}  // namespace
}  // namespace korvane::terminal
