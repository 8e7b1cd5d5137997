// Pixels on the emulated screen: read-back, lines, boxes, the circle's extent and closedness,
// and the flood fill with its border, leaks and the rule for runs already in the fill colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Screen.h"

namespace korvane::testing {
namespace {

// Collects the pixels row by row, so the pixel at x, y has index y * Width + x and two snapshots
// can be compared as plain vectors.
std::vector<int> snapshot(const Screen& screen) {
    std::vector<int> pixels;
    for (int y = 0; y < Screen::Height; ++y)
        for (int x = 0; x < Screen::Width; ++x)
            pixels.push_back(screen.readPixel(x, y));
    return pixels;
}

// Scans the whole screen, and each comparison adds 0 or 1. Tests use the total to catch pixels
// drawn where they did not look.
int countColour(const Screen& screen, int colour) {
    int n = 0;
    for (int y = 0; y < Screen::Height; ++y)
        for (int x = 0; x < Screen::Width; ++x)
            n += screen.readPixel(x, y) == colour;
    return n;
}

struct Extent {
    // The start values lie outside the screen on the wrong sides, so the first pixel found
    // replaces all four. If the colour is nowhere, left stays greater than right.
    int left = 1000, top = 1000, right = -1, bottom = -1;
};

// All four edges are inclusive: a single pixel at 7, 7 gives left, right, top and bottom of 7.
Extent extentOf(const Screen& screen, int colour) {
    Extent e;
    for (int y = 0; y < Screen::Height; ++y)
        for (int x = 0; x < Screen::Width; ++x)
            if (screen.readPixel(x, y) == colour) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

class Graphics : public ::testing::Test {
  protected:
    // A new Screen starts in text mode, where drawing changes nothing, so the mode has to be set
    // before a test draws. GoogleTest builds a fresh fixture for each test, and no picture carries
    // over.
    void SetUp() override { screen.setMode(ScreenMode::Ega16); }
    Screen screen;
};

struct OffScreen {
    int x, y;
};

TEST_F(Graphics, ReadPixelIsMinusOneOffTheScreen) {
    // The screen is filled with 3 first, so that a read that wrapped round to the other side would
    // answer 3 and not -1.
    screen.floodFill(0, 0, 3);
    for (OffScreen p : {OffScreen{320, 0}, OffScreen{0, -1}, OffScreen{-1, 0}, OffScreen{0, 200},
                        OffScreen{-5000, 70000}, OffScreen{320, 200}})
        EXPECT_EQ(screen.readPixel(p.x, p.y), -1) << p.x << "," << p.y;
    // The four corners are the last valid points: 319 and 199 are still on the screen, 320 and 200
    // are not.
    for (OffScreen p : {OffScreen{0, 0}, OffScreen{319, 0}, OffScreen{0, 199}, OffScreen{319, 199}})
        EXPECT_EQ(screen.readPixel(p.x, p.y), 3) << p.x << "," << p.y;
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
};

class Line : public Graphics, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Line, SolidWithBothEnds) {
    const LineCase& c = GetParam();
    screen.drawLine(c.x1, c.y1, c.x2, c.y2, 6);
    EXPECT_EQ(screen.readPixel(c.x1, c.y1), 6);
    EXPECT_EQ(screen.readPixel(c.x2, c.y2), 6);
    // A line has one pixel for each step along its longer side, both ends included. Shallow runs
    // 100 across and 30 down and has 101 pixels; OnePoint has 1.
    EXPECT_EQ(countColour(screen, 6), std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1);
    const Extent e = extentOf(screen, 6);
    EXPECT_EQ(e.left, std::min(c.x1, c.x2));
    EXPECT_EQ(e.right, std::max(c.x1, c.x2));
    EXPECT_EQ(e.top, std::min(c.y1, c.y2));
    EXPECT_EQ(e.bottom, std::max(c.y1, c.y2));
    // Solid: every pixel of the line has a neighbour of the line, one step nearer its start.
    for (int y = e.top; y <= e.bottom; ++y)
        for (int x = e.left; x <= e.right; ++x) {
            // The start is skipped because nothing of the line lies nearer to it.
            if (screen.readPixel(x, y) != 6 || (x == c.x1 && y == c.y1)) continue;
            // The signs of a step back towards the start. Steep begins at 200, 10 and runs down to
            // the left, so from a pixel at x = 195 the step is +1 across and -1 down.
            const int sx = c.x1 < x ? -1 : (c.x1 > x ? 1 : 0), sy = c.y1 < y ? -1 : (c.y1 > y ? 1 : 0);
            const bool linked = screen.readPixel(x + sx, y) == 6 || screen.readPixel(x, y + sy) == 6 ||
                                screen.readPixel(x + sx, y + sy) == 6;
            ASSERT_TRUE(linked) << "gap before " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Screen, Line,
                         ::testing::Values(LineCase{"Horizontal", 10, 20, 60, 20}, LineCase{"Vertical", 30, 5, 30, 90},
                                           LineCase{"Diagonal", 0, 0, 50, 50}, LineCase{"Shallow", 5, 10, 105, 40},
                                           LineCase{"Steep", 200, 10, 190, 150},
                                           LineCase{"RightToLeft", 300, 100, 20, 60}, LineCase{"OnePoint", 7, 7, 7, 7},
                                           LineCase{"WholeScreen", 0, 199, 319, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Graphics, LineOffTheScreenIsClipped) {
    // Of the 451 columns from -50 to 400 only 0 to 319 are on the screen. The second line lies
    // wholly outside and must leave no pixel, not even at an edge.
    screen.drawLine(-50, 10, 400, 10, 5);
    EXPECT_EQ(countColour(screen, 5), 320);
    screen.drawLine(-10, -10, -1, -1, 4);
    EXPECT_EQ(countColour(screen, 4), 0);
}

TEST_F(Graphics, ColourAbove15DrawsAs15InEga16Only) {
    for (int colour : {16, 31, 200, 255}) {
        // Without clearing, the 15 left by the previous colour would satisfy both checks. The
        // colours tell limiting from masking: 16 has to become 15, where its low four bits would
        // give 0.
        screen.clear();
        screen.drawLine(0, 0, 9, 0, colour);
        EXPECT_EQ(screen.readPixel(5, 0), 15) << colour;
        screen.floodFill(0, 10, colour, 40);
        EXPECT_EQ(screen.readPixel(100, 100), 15) << colour;
    }
    // With 256 colours the same value is kept as it is.
    screen.setMode(ScreenMode::Vga256);
    screen.drawLine(0, 0, 9, 0, 200);
    EXPECT_EQ(screen.readPixel(5, 0), 200);
}

TEST_F(Graphics, BoxIsTheOutlineOfItsCorners) {
    screen.drawBox(115, 95, 95, 79, 14);  // corners given in either order
    // The window reaches at least nine pixels beyond the box, which spans 95 to 115 across and 79
    // to 95 down. Stray pixels around the outline show, and so does any drawn inside it.
    for (int y = 70; y < 105; ++y)
        for (int x = 85; x < 125; ++x) {
            const bool inside = x >= 95 && x <= 115 && y >= 79 && y <= 95;
            const bool edge = inside && (x == 95 || x == 115 || y == 79 || y == 95);
            ASSERT_EQ(screen.readPixel(x, y), edge ? 14 : 0) << x << "," << y;
        }
}

struct CircleCase {
    const char* name;
    int cx, cy, radius;
    // GoogleTest finds this function by argument lookup and prints a failing case by its name
    // instead of its raw bytes.
    friend void PrintTo(const CircleCase& c, std::ostream* os) { *os << c.name; }
};

class Circle : public Graphics, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(Circle, SpansRadiusAcrossAndRadiusTimes213Over256Down) {
    const CircleCase& c = GetParam();
    screen.drawCircle(c.cx, c.cy, c.radius, 4);
    // The height is the radius times 213/256, rounded to the nearest: 7 gives 5.82 and so 6 rows
    // up and down, 3 gives 2.50 from just below and so 2, 90 gives 74.88 and so 75.
    const int down = static_cast<int>(std::lround(c.radius * 213.0 / 256.0));
    const Extent e = extentOf(screen, 4);
    EXPECT_EQ(e.left, c.cx - c.radius);
    EXPECT_EQ(e.right, c.cx + c.radius);
    EXPECT_EQ(e.top, c.cy - down);
    EXPECT_EQ(e.bottom, c.cy + down);
    // Symmetric about its centre.
    for (int dy = -down; dy <= down; ++dy)
        for (int dx = -c.radius; dx <= c.radius; ++dx)
            ASSERT_EQ(screen.readPixel(c.cx + dx, c.cy + dy), screen.readPixel(c.cx - dx, c.cy - dy));
}

TEST_P(Circle, FillInsideDoesNotLeak) {
    const CircleCase& c = GetParam();
    screen.drawCircle(c.cx, c.cy, c.radius, 7);
    // The fill starts at the centre with the outline's colour as its border. A gap in the outline
    // would let it out, which the untouched corner and the extent below would show.
    screen.floodFill(c.cx, c.cy, 12, 7);
    const int down = static_cast<int>(std::lround(c.radius * 213.0 / 256.0));
    EXPECT_EQ(screen.readPixel(0, 0), 0);
    const Extent e = extentOf(screen, 12);
    // The fill has to stay at least one pixel inside the outline's extent on each side.
    EXPECT_GE(e.left, c.cx - c.radius + 1);
    EXPECT_LE(e.right, c.cx + c.radius - 1);
    EXPECT_GE(e.top, c.cy - down + 1);
    EXPECT_LE(e.bottom, c.cy + down - 1);
    // Background, outline and fill together account for all 64,000 pixels, so no other colour has
    // appeared.
    EXPECT_EQ(countColour(screen, 0) + countColour(screen, 7) + countColour(screen, 12), 320 * 200);
}

// Each circle must fit on the screen, since the extents are checked without clipping. The largest
// spans 70 to 250 across and 25 to 175 down.
INSTANTIATE_TEST_SUITE_P(Screen, Circle,
                         ::testing::Values(CircleCase{"DiscOfColumn4Row4", 105, 87, 7},
                                           CircleCase{"DiscOfColumn5Row5", 125, 103, 7},
                                           CircleCase{"Radius3", 160, 100, 3}, CircleCase{"Radius12", 160, 100, 12},
                                           CircleCase{"Radius40", 160, 100, 40}, CircleCase{"Radius90", 160, 100, 90}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Graphics, CircleOfRadius7HasTheDiscShape) {
    screen.drawCircle(105, 87, 7, 2);
    // The widest and tallest pixels of the outline.
    EXPECT_EQ(screen.readPixel(98, 87), 2);
    // The centre is 105, 87 with 7 pixels across and 6 down, so the outline touches columns 98 and
    // 112 and rows 81 and 93. The last two checks look one pixel further out.
    EXPECT_EQ(screen.readPixel(112, 87), 2);
    EXPECT_EQ(screen.readPixel(105, 81), 2);
    EXPECT_EQ(screen.readPixel(105, 93), 2);
    EXPECT_EQ(screen.readPixel(97, 87), 0);
    EXPECT_EQ(screen.readPixel(105, 80), 0);
}

TEST_F(Graphics, CircleOffTheEdgeIsClipped) {
    // Only the quarter to the lower right of the corner is on the screen. Radius 10 gives 8.32
    // rows down, rounded to 8, so the outline meets the left edge at row 8.
    screen.drawCircle(0, 0, 10, 9);
    EXPECT_EQ(screen.readPixel(10, 0), 9);
    EXPECT_EQ(screen.readPixel(0, 8), 9);
}

struct SeedCase {
    const char* name;
    int x, y;
};

class FillDoesNothing : public Graphics, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(FillDoesNothing, WhenTheSeedIsOffTheScreenOrOnTheBorder) {
    // The picture holds both the border colour and some of the fill colour, so the comparison
    // covers more than a blank screen.
    screen.drawBox(10, 10, 50, 50, 15);
    screen.drawLine(20, 20, 30, 20, 4);
    const std::vector<int> before = snapshot(screen);
    screen.floodFill(GetParam().x, GetParam().y, 4, 15);
    EXPECT_EQ(snapshot(screen), before);
}

INSTANTIATE_TEST_SUITE_P(Screen, FillDoesNothing,
                         ::testing::Values(SeedCase{"OnTheBorder", 10, 30}, SeedCase{"OnACorner", 50, 50},
                                           SeedCase{"LeftOfTheScreen", -1, 30}, SeedCase{"RightOfTheScreen", 320, 30},
                                           SeedCase{"AboveTheScreen", 30, -1}, SeedCase{"BelowTheScreen", 30, 200}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Graphics, FillCoversEveryColourButTheBorderInsideIt) {
    screen.drawBox(10, 10, 50, 50, 15);
    screen.drawLine(20, 30, 40, 35, 3);  // other colours inside are painted over
    screen.drawLine(12, 45, 12, 48, 9);
    screen.floodFill(30, 20, 4, 15);
    // The window includes the surroundings of the box, so a fill that crossed the border would
    // show as well as one that stopped at the lines drawn inside.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inside = x > 10 && x < 50 && y > 10 && y < 50;
            const bool edge = x >= 10 && x <= 50 && y >= 10 && y <= 50 && !inside;
            ASSERT_EQ(screen.readPixel(x, y), inside ? 4 : edge ? 15 : 0) << x << "," << y;
        }
}

TEST_F(Graphics, FillWithoutABorderColourStopsAtTheFillColour) {
    screen.drawBox(10, 10, 50, 50, 4);
    screen.floodFill(30, 30, 4);
    // The box covers columns and rows 10 to 50, which is 41 each way. Its outline has 160 pixels
    // and the fill adds the 39 by 39 inside, 1681 in all.
    EXPECT_EQ(countColour(screen, 4), 41 * 41);
}

TEST_F(Graphics, FillLeaksThroughAGapInTheBorder) {
    screen.drawBox(10, 10, 50, 50, 15);
    // Drawn in colour 0, this line of one pixel takes a point out of the right-hand wall.
    screen.drawLine(50, 30, 50, 30, 0);  // a one-pixel gap
    screen.floodFill(30, 30, 4, 15);
    EXPECT_EQ(screen.readPixel(0, 0), 4);
    EXPECT_EQ(screen.readPixel(319, 199), 4);
    // Everything except the remaining pixels of the outline is filled, the inside of the box
    // included.
    EXPECT_EQ(countColour(screen, 4), 320 * 200 - countColour(screen, 15));
}

TEST_F(Graphics, FillDoesNotPassADiagonalWall) {
    // A one-pixel diagonal line touches its next pixel only at a corner: a 4-connected fill
    // cannot get past it.
    screen.drawLine(100, 0, 299, 199, 15);
    // The wall holds the points where x is y + 100, and the seed lies to its left. The checks at
    // 298, 199 and 300, 198 sit close to the wall's lower end on either side.
    screen.floodFill(0, 199, 4, 15);
    EXPECT_EQ(screen.readPixel(0, 0), 4);
    EXPECT_EQ(screen.readPixel(319, 0), 0);
    EXPECT_EQ(screen.readPixel(300, 198), 0);
    EXPECT_EQ(screen.readPixel(298, 199), 4);
}

// A run other than the first that already had only the fill colour does not spread: a line
// of the fill colour across a box stops the fill there.
struct AlreadyFilledCase {
    const char* name;
    int seedX, seedY;
    bool markOnTheLine;  // one pixel of another colour on the dividing line
    // What is expected at 30, 20 above the dividing line and at 30, 40 below it.
    bool upperFilled, lowerFilled;
};

class AlreadyFilled : public Graphics, public ::testing::WithParamInterface<AlreadyFilledCase> {};

TEST_P(AlreadyFilled, RunOnlyInTheFillColourDoesNotSpread) {
    const AlreadyFilledCase& c = GetParam();
    screen.drawBox(10, 10, 50, 50, 15);
    // The line runs from wall to wall inside the box, so its row is a single run between the
    // borders and no way leads round it.
    screen.drawLine(11, 30, 49, 30, 4);
    // One pixel of colour 2 is enough to make the run on row 30 count as unfinished; it is then
    // filled and the fill goes on to the other half.
    if (c.markOnTheLine) screen.drawLine(30, 30, 30, 30, 2);
    screen.floodFill(c.seedX, c.seedY, 4, 15);
    EXPECT_EQ(screen.readPixel(30, 20), c.upperFilled ? 4 : 0);
    EXPECT_EQ(screen.readPixel(30, 40), c.lowerFilled ? 4 : 0);
    EXPECT_EQ(screen.readPixel(0, 0), 0);
}

// From above or below, the fill reaches row 30, finds only colour 4 and stops, leaving the far
// half at 0. A seed on the line itself makes that run the first one, which spreads both ways.
INSTANTIATE_TEST_SUITE_P(Screen, AlreadyFilled,
                         ::testing::Values(AlreadyFilledCase{"FromAbove", 30, 20, false, true, false},
                                           AlreadyFilledCase{"FromBelow", 30, 40, false, false, true},
                                           AlreadyFilledCase{"FirstRunSpreadsEvenWhenAlreadyFilled", 30, 30, false,
                                                             true, true},
                                           AlreadyFilledCase{"ARunWithAnotherColourSpreads", 30, 20, true, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Graphics, FillOfTheWholeScreen) {
    screen.floodFill(160, 100, 9, 15);
    EXPECT_EQ(countColour(screen, 9), 320 * 200);
    // And again in another colour over the first: nothing is left out.
    screen.floodFill(0, 0, 3, 15);
    EXPECT_EQ(countColour(screen, 3), 320 * 200);
}

TEST_F(Graphics, FillThroughAMazeOfManyRuns) {
    // Vertical walls every other column, open alternately at the top and the bottom: one long
    // winding path, the worst case for a fill that recursed.
    for (int x = 1; x < 320; x += 2) {
        // Column 1 gives 0 and is open at the top, column 3 gives 1 and is open at the bottom, and
        // so on. From the seed the path goes up column 0, over the top of column 1, down column 2
        // and under column 3.
        if ((x / 2) % 2 == 0)
            screen.drawLine(x, 1, x, 199, 15);
        else
            screen.drawLine(x, 0, x, 198, 15);
    }
    screen.floodFill(0, 199, 5, 15);
    // Every pixel is either wall or fill, so no stretch of the path was missed. Column 318,
    // checked next, is the last corridor.
    EXPECT_EQ(countColour(screen, 5) + countColour(screen, 15), 320 * 200);
    EXPECT_EQ(screen.readPixel(318, 100), 5);
}

TEST_F(Graphics, FillOfACheckerboardStaysInItsSquare) {
    // Border pixels on every other pixel: each square is its own region.
    for (int y = 0; y < 200; ++y)
        for (int x = (y % 2); x < 320; x += 2)
            screen.drawLine(x, y, x, y, 15);
    // On row 0 the border pixels have even x, so 1, 0 is open with border on its left, its right
    // and below. The open squares at its corners must not be reached.
    screen.floodFill(1, 0, 6, 15);
    EXPECT_EQ(countColour(screen, 6), 1);
}

TEST(Screen, DrawingInTextModeChangesNothing) {
    Screen screen;
    screen.drawLine(0, 0, 100, 100, 4);
    screen.drawCircle(50, 50, 10, 4);
    screen.floodFill(10, 10, 4, 4);
    const IndexedFrame frame = screen.frame();
    // Text mode is checked through the frame itself: all 640 by 400 indices must still be 0 after
    // the three drawing calls.
    EXPECT_EQ(std::count(frame.indices, frame.indices + 640 * 400, 0), 640 * 400);
}

}  // namespace
}  // namespace korvane::testing
