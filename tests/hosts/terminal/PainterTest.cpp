// The graphics modes drawn with block symbols: the picture, the printed text shown as
// characters while it stands, and only the rows that changed sent again.
#include <gtest/gtest.h>

#include <string>

#include "terminal/Painters.h"

namespace korvane::terminal {
namespace {

class SymbolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.setMode(ScreenMode::Vga256);
        grid.reset(CellArea{0, 0, 80, 30});
    }
    std::string rowText(int row) {
        std::string text;
        for (int column = 0; column < grid.area().columns; ++column)
            if (grid.at(column, row).character < 0x80) text += static_cast<char>(grid.at(column, row).character);
        return text;
    }
    Screen screen;
    CellGrid grid;
    PicturePainter painter{ColourDepth::Direct};
    std::string out;
};

TEST_F(SymbolsTest, PrintedTextShowsAsCharactersInItsColour) {
    screen.setTextPosition(3, 5);
    screen.setTextColour(9);
    screen.printText("9 = LIGHT BLUE", false);
    painter.drawSymbols(screen, grid);
    // Text row 3 is pixel rows 16 to 23; its middle, 20, is terminal row 20 * 30 / 200 = 3;
    // column 5 of 40 starts at terminal column 4 * 80 / 40 = 8.
    EXPECT_EQ(rowText(3).find("9 = LIGHT BLUE"), 8u) << rowText(3);
    EXPECT_EQ(grid.at(8, 3).foreground, 0x5555FF);
    EXPECT_EQ(grid.at(8, 3).background, 0);
}

TEST_F(SymbolsTest, TheCellAfterTheTextIsWhereTheRunEnds) {
    // 80 terminal columns for 40 text columns: the text is laid one character a cell from
    // column 8, so the cell after "COLOR? 12" (text column 4 + 9 = 13) is terminal column 17,
    // not 26 as the picture's proportion would put it.
    screen.setTextPosition(3, 5);
    screen.printText("COLOR? 12", false);
    painter.drawSymbols(screen, grid);
    EXPECT_EQ(painter.cellOfText(13, 2), (std::pair<int, int>{17, 3}));
    EXPECT_EQ(painter.cellOfText(4, 2), (std::pair<int, int>{8, 3}));
    // Away from any text, the picture's own cell.
    EXPECT_EQ(painter.cellOfText(30, 10).first, 60);
    // And back: the cell that shows the "2" is text column 12 of row 2; cells beside the run
    // show no text.
    EXPECT_EQ(painter.textAt(16, 3), (std::pair<int, int>{12, 2}));
    EXPECT_EQ(painter.textAt(8, 3), (std::pair<int, int>{4, 2}));
    EXPECT_EQ(painter.textAt(7, 3), std::nullopt);
    EXPECT_EQ(painter.textAt(16, 10), std::nullopt);
}

// The game tells texts apart by the pixels they cover: a press on a character shown as a cell
// is a press on the middle of its 8 x 8 cell, not on its edge with the row or text beside it.
TEST_F(SymbolsTest, APressOnTextIsAPressOnTheMiddleOfItsCharacter) {
    screen.setTextPosition(3, 5);
    screen.printText("COLOR? 12", false);
    painter.drawSymbols(screen, grid);
    // The "2" is text column 12 of row 2 (from 0), shown at terminal cell (16, 3).
    EXPECT_EQ(painter.pressOnText(16, 3), (PointerPress{12 * 8 + 4, 2 * 8 + 4}));
    EXPECT_EQ(painter.pressOnText(8, 3), (PointerPress{4 * 8 + 4, 2 * 8 + 4}));
    EXPECT_EQ(painter.pressOnText(7, 3), std::nullopt);
}

TEST_F(SymbolsTest, EveryTextRowShowsOnAPictureWithFewerRows) {
    grid.reset(CellArea{0, 0, 64, 24});
    for (int row = 1; row <= 24; ++row) {
        screen.setTextPosition(row, 2);
        screen.printText("ROW " + std::to_string(row), false);
    }
    painter.drawSymbols(screen, grid);
    std::string all;
    for (int row = 0; row < 24; ++row)
        all += rowText(row) + "|";
    for (int row = 1; row <= 24; ++row)
        EXPECT_NE(all.find("ROW " + std::to_string(row) + " "), std::string::npos) << row << ": " << all;
}

TEST_F(SymbolsTest, TextDrawnOverIsNoLongerShown) {
    screen.setTextPosition(3, 5);
    screen.setTextColour(14);
    screen.printText("PASS", false);
    screen.drawLine(32, 20, 63, 20, 4);  // through the middle of the text
    painter.drawSymbols(screen, grid);
    EXPECT_EQ(rowText(3).find("PASS"), std::string::npos);
}

TEST_F(SymbolsTest, FilledBoxIsSymbolsOfItsColour) {
    screen.drawBox(0, 0, 159, 99, 12);
    screen.floodFill(80, 50, 12);
    painter.drawSymbols(screen, grid);
    // The top left quarter is light red, the rest black; a cell well inside is solid.
    const TermCell& inside = grid.at(20, 7);
    const bool solid = (inside.character == U' ' && inside.background == 0xFF5555) ||
                       (inside.character == U'\u2588' && inside.foreground == 0xFF5555);
    EXPECT_TRUE(solid) << std::hex << static_cast<std::uint32_t>(inside.character) << " " << inside.foreground << " "
                       << inside.background;
    const TermCell& outside = grid.at(60, 22);
    EXPECT_TRUE(outside.character == U' ' ? outside.background == 0 : outside.foreground == 0);
}

// Drawing only the rows that changed must give the cells a fresh painter draws whole.
TEST_F(SymbolsTest, DrawingTheChangedRowsEqualsDrawingAll) {
    screen.drawBox(0, 0, 319, 199, 7);
    screen.setTextPosition(12, 3);
    screen.setTextColour(14);
    screen.printText("COMPUTING", false);
    painter.drawSymbols(screen, grid);
    const struct {
        const char* name;
        void (*change)(Screen&);
    } changes[] = {
        {"a box low down", [](Screen& s) { s.drawBox(100, 180, 140, 185, 10); }},
        {"a disc",
         [](Screen& s) {
             s.drawCircle(60, 60, 7, 12);
             s.floodFill(60, 60, 12);
         }},
        {"text erased",
         [](Screen& s) {
             s.setTextPosition(12, 3);
             s.printText("         ", false);
         }},
        {"text printed",
         [](Screen& s) {
             s.setTextPosition(20, 30);
             s.setTextColour(9);
             s.printText("PASS!", false);
         }},
        {"a line through text", [](Screen& s) { s.drawLine(0, 156, 319, 156, 4); }},
    };
    for (const auto& c : changes) {
        c.change(screen);
        painter.drawSymbols(screen, grid);
        CellGrid fresh;
        fresh.reset(grid.area());
        PicturePainter whole{ColourDepth::Direct};
        whole.drawSymbols(screen, fresh);
        for (int row = 0; row < grid.area().rows; ++row)
            for (int column = 0; column < grid.area().columns; ++column)
                ASSERT_EQ(grid.at(column, row), fresh.at(column, row)) << c.name << " at " << column << "," << row;
    }
}

TEST_F(SymbolsTest, AChangeLowDownResendsOnlyItsRows) {
    screen.drawBox(0, 0, 319, 199, 7);
    painter.drawSymbols(screen, grid);
    EXPECT_EQ(grid.appendChangedRows(ColourDepth::Direct, out), 30);
    screen.drawBox(100, 180, 140, 185, 10);
    painter.drawSymbols(screen, grid);
    out.clear();
    const int rows = grid.appendChangedRows(ColourDepth::Direct, out);
    // Pixel rows 180 to 185 lie in terminal rows 27 and 28.
    EXPECT_GE(rows, 1);
    EXPECT_LE(rows, 2);
    EXPECT_EQ(out.find("\x1b[1;"), std::string::npos);  // the top row is not sent again
}

// The picture in the widest terminal: every cell of the capped area gets the picture, a cell
// a PC pixel where the cells are square.
TEST_F(SymbolsTest, TheLargestPictureIsACellAPixel) {
    const std::optional<CellArea> area = fitPicture(TerminalSize{65535, 65535, 65535, 65535});
    ASSERT_TRUE(area.has_value());
    grid.reset(*area);
    ASSERT_EQ(grid.area().rows, MaxPictureRows);
    screen.drawBox(0, 0, 319, 199, 12);
    painter.drawSymbols(screen, grid);
    const TermCell& corner = grid.at(0, 0);
    const TermCell& last = grid.at(grid.area().columns - 1, MaxPictureRows - 1);
    for (const TermCell* cell : {&corner, &last})
        EXPECT_TRUE(cell->foreground == 0xFF5555 || cell->background == 0xFF5555) << std::hex << cell->foreground;
    EXPECT_EQ(grid.appendChangedRows(ColourDepth::Direct, out), MaxPictureRows);
}

}  // namespace
}  // namespace korvane::terminal
