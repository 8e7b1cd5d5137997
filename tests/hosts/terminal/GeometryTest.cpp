// Where the screen goes in terminals of many sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "terminal/Geometry.h"

namespace korvane::terminal {
namespace {

TEST(Geometry, Placement) {
    struct Case {
        const char* name;
        TerminalSize size;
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
    for (int columns = 20; columns <= 300; columns += 7) {
        for (int rows = 5; rows <= 120; rows += 5) {
            const TerminalSize size{columns, rows};
            const auto area = fitPicture(size);
            // 40 columns at least, which takes 15 rows at this cell shape.
            const bool fits = columns >= 40 && rows >= 15;
            EXPECT_EQ(area.has_value(), fits) << columns << "x" << rows;
            if (!area) continue;
            EXPECT_GE(area->left, 0);
            EXPECT_GE(area->top, 0);
            EXPECT_LE(area->left + area->columns, columns);
            EXPECT_LE(area->top + area->rows, rows);
            // Cells twice as high as wide: columns / 2 : rows = 4 : 3, within a cell's rounding.
            const double shape = area->columns * 0.5 / area->rows;
            EXPECT_NEAR(shape, 4.0 / 3.0, 0.05 + 1.0 / area->rows) << columns << "x" << rows;
            // Centred, and as large as fits.
            EXPECT_LE(std::abs((columns - area->columns) - 2 * area->left), 1);
            EXPECT_TRUE(area->columns >= columns - 3 || area->rows >= rows - 1) << columns << "x" << rows;
        }
    }
}

}  // namespace
}  // namespace korvane::terminal
