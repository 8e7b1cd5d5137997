// Where the screen goes in terminals of many sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "terminal/Geometry.h"

namespace korvane::terminal {
namespace {

// Each size goes through both functions, since one may fit where the other does not: 79 x 25 has
// no room for the text but takes a picture. Text is never scaled, so it gets its full 80 x 25
// cells or nullopt.
TEST(Geometry, Placement) {
    struct Case {
        const char* name;
        // The last two numbers, where given, are the whole terminal's pixels: 1000 x 500 over 100
        // x 50 cells makes a cell 10 x 10, so 50 rows take 50 * 4 / 3, rounded to 67 columns.
        TerminalSize size;
        // Leftover cells are halved, rounding down: text in 100 x 40 starts at (100 - 80) / 2 = 10
        // and (40 - 25) / 2 = 7. At the usual cell shape 25 rows take 25 * 8 / 3, rounded to 67
        // columns, and the picture starts at (80 - 67) / 2 = 6.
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
        // Beyond a cell a pixel, a picture shows nothing more: it stays that size, centred.
        {"4000 x 2000", {4000, 2000}, CellArea{1960, 987, 80, 25}, CellArea{1840, 940, 320, 120}},
        {"the widest terminal", {65535, 65535}, CellArea{32727, 32755, 80, 25}, CellArea{32607, 32707, 320, 120}},
        {"the widest terminal, square cells",
         {65535, 65535, 65535, 65535},
         CellArea{32727, 32755, 80, 25},
         CellArea{32634, 32667, 267, 200}},
        {"one row of 65535 columns", {65535, 1}, std::nullopt, std::nullopt},
        {"one column of 65535 rows", {1, 65535}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placeText(c.size, 80, 25), c.text) << c.name;
        EXPECT_EQ(fitPicture(c.size), c.picture) << c.name;
    }
}

// The sweep gives no pixel sizes, so one cell shape holds throughout. It ends at 300 columns and
// 120 rows, below the 320-column cap, which the check for the largest fitting picture relies on.
TEST(Geometry, PictureIsFourByThreeAndInside) {
    for (int columns = 20; columns <= 300; columns += 7) {
        for (int rows = 5; rows <= 120; rows += 5) {
            const TerminalSize size{columns, rows};
            const auto area = fitPicture(size);
            // 40 columns at least, which takes 15 rows at this cell shape.
            const bool fits = columns >= 40 && rows >= 15;
            EXPECT_EQ(area.has_value(), fits) << columns << "x" << rows;
            // Sizes that are too small have been judged by the line above, and there is no area to
            // look into.
            if (!area) continue;
            EXPECT_GE(area->left, 0);
            EXPECT_GE(area->top, 0);
            EXPECT_LE(area->left + area->columns, columns);
            EXPECT_LE(area->top + area->rows, rows);
            // Cells twice as high as wide: columns / 2 : rows = 4 : 3, within a cell's rounding.
            const double shape = area->columns * 0.5 / area->rows;
            // The tolerance widens as the picture shrinks, because rounding to a whole cell then
            // shifts the shape more: about 0.12 at 15 rows, under 0.06 at 112.
            EXPECT_NEAR(shape, 4.0 / 3.0, 0.05 + 1.0 / area->rows) << columns << "x" << rows;
            // Centred, and as large as fits.
            EXPECT_LE(std::abs((columns - area->columns) - 2 * area->left), 1);
            // One side must be nearly used up. The columns get a slack of 3 because a row is worth
            // 8 / 3 columns, so a picture of whole rows can leave that much over.
            EXPECT_TRUE(area->columns >= columns - 3 || area->rows >= rows - 1) << columns << "x" << rows;
        }
    }
}

// Whatever the terminal says of its size and its pixels, the picture and its images stay
// within the caps, inside the terminal, and centred in it.
TEST(Geometry, HugeSizesStayWithinTheCaps) {
    // The sizes mix missing pixels, cells of many pixels and fewer pixels than cells, so that both
    // the caps and the divisions are pushed to their ends.
    const std::vector<TerminalSize> sizes{
        {65535, 65535},           {65535, 65535, 65535, 65535}, {4000, 2000},           {4000, 2000, 40000, 40000},
        {500, 200, 65535, 65535}, {65535, 40, 65535, 65535},    {40, 65535, 65535, 1},  {65535, 65535, 1, 1},
        {320, 200, 65535, 65535}, {100, 40, 65535, 65535},      {40, 12, 65535, 65535}, {1000, 500, 10000, 20000},
    };
    for (const TerminalSize& size : sizes) {
        const auto label = ::testing::Message() << size.columns << " x " << size.rows << " cells, " << size.pixelWidth
                                                << " x " << size.pixelHeight << " pixels";
        // The same limits hold for both kinds of area, so they share the checks; a size that one
        // of them refuses is skipped for that one only.
        for (const auto& area : {fitPicture(size), fitImage(size)}) {
            if (!area) continue;
            EXPECT_LE(area->columns, MaxPictureColumns) << label;
            EXPECT_LE(area->rows, MaxPictureRows) << label;
            EXPECT_GE(area->left, 0) << label;
            EXPECT_GE(area->top, 0) << label;
            // An odd number of spare cells cannot be split evenly, so the two margins may differ
            // by one.
            EXPECT_LE(std::abs((size.columns - area->columns) - 2 * area->left), 1) << label;
            EXPECT_LE(std::abs((size.rows - area->rows) - 2 * area->top), 1) << label;
            const CellPixels cell = imageCell(size, *area);
            // A terminal claiming 1 pixel for 65535 cells would come to 0 pixels a cell in whole
            // numbers; an image still needs at least one.
            EXPECT_GE(cell.width, 1) << label;
            EXPECT_GE(cell.height, 1) << label;
            // The cap is on the whole image, so it is the product that counts: many cells must be
            // small ones, and large cells must be few.
            EXPECT_LE(area->columns * cell.width, MaxImageWidth) << label;
            EXPECT_LE(area->rows * cell.height, MaxImageHeight) << label;
        }
    }
}

// An image keeps the terminal's own cell size as long as it can. The 4K screen has cells of 3840 /
// 192 = 20 by 2120 / 53 = 40 pixels, and its 107 x 40 cells make 2140 x 1600 pixels. Only when
// that leaves too few columns do the cells shrink, as at 500 x 200, where 317 x 95 cells of 6 x 16
// make 1902 x 1520.
TEST(Geometry, ImagesOfTheTerminalsOwnCellsUpToTheCap) {
    const struct {
        const char* name;
        TerminalSize size;
        std::optional<CellArea> area;
        CellPixels cell;
    } cases[] = {
        {"ordinary cells", {120, 39, 1200, 780}, CellArea{8, 0, 104, 39}, {10, 20}},
        {"no pixel size: 10 x 20 is guessed", {120, 39}, CellArea{8, 0, 104, 39}, {10, 20}},
        // 141 x 53 cells of 20 x 40 would be 2820 x 2120 pixels: fewer cells, the same size.
        {"a 4K screen", {192, 53, 3840, 2120}, CellArea{42, 6, 107, 40}, {20, 40}},
        // Not even 40 columns of 131 pixels fit: the picture's cells, drawn smaller.
        {"65535 pixels at 500 x 200", {500, 200, 65535, 65535}, CellArea{91, 52, 317, 95}, {6, 16}},
        {"too small however large its cells", {39, 200, 65535, 65535}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const std::optional<CellArea> area = fitImage(c.size);
        EXPECT_EQ(area, c.area) << c.name;
        // The cell size is worked out for a given area, so a case without one has no cell to
        // compare, and its empty value in the table goes unread.
        if (area) {
            EXPECT_EQ(imageCell(c.size, *area), c.cell) << c.name;
        }
    }
}

// The size the "too small" message asks for is one that fits.
TEST(Geometry, MinimumPictureTerminalFits) {
    // The four shapes have cells of unknown size, then 10 x 10, 6 x 13 and 9 x 25 pixels, so the
    // minimum is tried on both wide and narrow cells.
    for (const TerminalSize shape : {TerminalSize{80, 24}, TerminalSize{100, 50, 1000, 500},
                                     TerminalSize{100, 40, 600, 520}, TerminalSize{100, 40, 900, 1000}}) {
        const CellCount need = minimumPictureTerminal(shape);
        TerminalSize size = shape;
        size.columns = need.columns;
        size.rows = need.rows;
        // The pixels must shrink with the cell count, or the resized terminal would have cells of
        // another shape than the one asked about. At 10 x 10 a cell, for instance, 40 x 30 cells
        // would need 400 x 300 pixels.
        if (shape.pixelWidth > 0) {
            size.pixelWidth = shape.pixelWidth * need.columns / shape.columns;
            size.pixelHeight = shape.pixelHeight * need.rows / shape.rows;
        }
        EXPECT_TRUE(fitPicture(size).has_value()) << need.columns << " x " << need.rows;
        // One row fewer must fail, which shows that the row count is the smallest that works and
        // not merely a sufficient one.
        size.rows -= 1;
        if (shape.pixelWidth > 0) size.pixelHeight = shape.pixelHeight * size.rows / shape.rows;
        EXPECT_FALSE(fitPicture(size).has_value()) << need.columns << " x " << size.rows;
    }
    // The 40 columns a picture needs at least take 40 * 3 / 8 = 15 rows when cells are twice as
    // high as wide.
    EXPECT_EQ(minimumPictureTerminal(TerminalSize{80, 24}).rows, 15);
}

TEST(Geometry, TextRowLeftOutOnATerminalOneRowShort) {
    // Row n of the text screen is bit n - 1, so the 25 rows fill bits 0 to 24 and a set bit means
    // a blank row.
    const std::uint32_t allBlank = (1u << 25) - 1;
    auto blankExcept = [&](std::initializer_list<int> rows) {
        std::uint32_t mask = allBlank;
        for (int row : rows)
            mask &= ~(1u << (row - 1));
        return mask;
    };
    const struct {
        const char* name;
        int terminalRows;
        std::uint32_t blank;
        int cursorRow;
        // 0 says that nothing has to go, nullopt that leaving out one row cannot help. Otherwise
        // the last row is preferred, then the topmost blank one, and the cursor's row is kept even
        // when blank: with rows 1 and 2 written and the cursor on 25, row 3 goes.
        std::optional<int> omitted;
    } cases[] = {
        {"tall enough", 25, 0, 1, 0},
        {"row 25 blank", 24, blankExcept({1, 2, 24}), 0, 25},
        {"row 25 written, row 1 blank", 24, blankExcept({2, 25}), 0, 1},
        {"the cursor on blank row 25", 24, blankExcept({1, 2}), 25, 3},
        {"rows 1 and 25 written", 24, blankExcept({1, 25, 2, 3}), 0, 4},
        {"every row written", 24, 0, 0, std::nullopt},
        {"two rows short", 23, allBlank, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(omittedTextRow(c.terminalRows, 25, c.blank, c.cursorRow), c.omitted) << c.name;
}

// A cell stands for the screen pixel at its middle, rounded down. The picture's first cell of 67
// gives 1 * 320 / 134 = 2 across and 1 * 200 / 50 = 4 down. Columns 6 to 72 belong to the picture,
// so 5 and 73 give nullopt.
TEST(Geometry, PixelForCell) {
    const CellArea picture{6, 0, 67, 25};  // the picture in an 80 x 25 terminal
    const CellArea text{10, 7, 80, 25};    // the text screen in a 100 x 40 one
    const struct {
        const char* name;
        CellArea area;
        int width, height, column, row;
        std::optional<PointerPress> pixel;
    } cases[] = {
        {"picture's top left cell", picture, 320, 200, 6, 0, PointerPress{2, 4}},
        {"picture's bottom right cell", picture, 320, 200, 72, 24, PointerPress{317, 196}},
        {"picture's middle", picture, 320, 200, 39, 12, PointerPress{160, 100}},
        {"left of the picture", picture, 320, 200, 5, 3, std::nullopt},
        {"right of the picture", picture, 320, 200, 73, 3, std::nullopt},
        {"text cell", text, 640, 400, 10 + 4, 7 + 2, PointerPress{36, 40}},
        {"below the text", text, 640, 400, 20, 32, std::nullopt},
        {"above the text", text, 640, 400, 20, 6, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixelForCell(c.area, c.width, c.height, c.column, c.row), c.pixel) << c.name;
}

// In text mode a row left out shifts the rows below it. They are still 400 / 25 = 16 pixels high
// although only 24 are shown: without row 3, terminal row 2 shows text row 4, whose middle is 3 *
// 16 + 8 = 56.
TEST(Geometry, PixelForPress) {
    const CellArea text{10, 7, 80, 25};
    const CellArea short24{0, 0, 80, 24};  // an 80 x 24 terminal without one text row
    const CellArea picture{8, 0, 64, 24};
    const struct {
        const char* name;
        CellArea area;
        bool textMode;
        // The omitted row counts from 1, with 0 for none, while the pressed column and row count
        // from 0 at the terminal's corner.
        int omittedRow, column, row;
        std::optional<PointerPress> pixel;
    } cases[] = {
        {"text screen's first cell", text, true, 0, 10, 7, PointerPress{4, 8}},
        {"text screen's last cell", text, true, 0, 89, 31, PointerPress{636, 392}},
        {"outside the text screen", text, true, 0, 9, 7, std::nullopt},
        {"row 25 left out: row 24 is row 24", short24, true, 25, 0, 23, PointerPress{4, 376}},
        {"row 1 left out: the top row is row 2", short24, true, 1, 0, 0, PointerPress{4, 24}},
        {"row 3 left out: above it as it is", short24, true, 3, 0, 1, PointerPress{4, 24}},
        {"row 3 left out: below it one lower", short24, true, 3, 0, 2, PointerPress{4, 56}},
        {"below a short text screen", short24, true, 25, 0, 24, std::nullopt},
        {"picture's first cell", picture, false, 0, 8, 0, PointerPress{2, 4}},
        {"left of the picture", picture, false, 0, 7, 0, std::nullopt},
    };
    // The screen's pixel size follows the mode, 640 x 400 for text and 320 x 200 for a picture,
    // while the row count stays 25 even where the area has 24.
    for (const auto& c : cases)
        EXPECT_EQ(pixelForPress(c.area, c.textMode, 25, c.omittedRow, c.textMode ? 640 : 320, c.textMode ? 400 : 200,
                                c.column, c.row),
                  c.pixel)
            << c.name;
}

}  // namespace
}  // namespace korvane::terminal
