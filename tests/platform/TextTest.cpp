// Text on the emulated screen: where printed items land, how the text window scrolls (cells
// and pixels), how numbers are printed, and what setMode, clear and setTextSize leave.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Font.h"
#include "platform/Screen.h"
#include "support/ScreenText.h"

namespace korvane::testing {
namespace {

// The 8 x 8 pixels of a text cell in a graphics mode, row by row.
std::vector<int> cellPixels(const Screen& screen, int r, int c) {
    // Rows and columns count from 1 and pixels from 0, so cell (24, 2) starts at x 8, y 184. The
    // result holds 64 colours, and pixel (x, y) of the cell is at y * 8 + x.
    std::vector<int> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.push_back(screen.readPixel((c - 1) * 8 + x, (r - 1) * 8 + y));
    return pixels;
}

struct WrapCase {
    const char* name;
    ScreenMode mode;
    int column;
    int length;
    int firstRow;     // where the item's first character lands
    int firstColumn;  // and its column
};

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

// An item fits when column + length - 1 is at most the number of columns: five characters from
// column 36 end in column 40 and stay, six would end in 41 and move. An item that starts in column
// 1 is not moved, since the next row would offer no more room.
TEST_P(Wrapping, ItemStartsOnTheNextRowOnlyWhenItDoesNotFit) {
    const WrapCase& c = GetParam();
    Screen screen;
    screen.setMode(c.mode);
    screen.setTextPosition(5, c.column);
    std::string item;
    // The letters run through the alphabet and start again after 26, so a character that lands one
    // cell off shows up as the wrong letter.
    for (int i = 0; i < c.length; ++i)
        item.push_back(static_cast<char>('A' + i % 26));
    screen.printText(item, false);

    const int columns = screen.textColumns();
    int r = c.firstRow, col = c.firstColumn;
    for (int i = 0; i < c.length; ++i) {
        ASSERT_EQ(screen.characterAt(r, col), static_cast<std::uint8_t>(item[i])) << "character " << i;
        // Follows an item longer than a row: with 45 characters from row 5, column 1, characters 0
        // to 39 are looked for on row 5 and the last five on row 6.
        if (++col > columns) {
            col = 1;
            ++r;
        }
    }
    // Checked just for the items that move, because the others do start on row 5. It catches an
    // item that is split at the edge instead of moved whole.
    if (c.firstRow != 5) {
        EXPECT_EQ(row(screen, 5), "") << "nothing stays behind on the row it did not fit";
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, Wrapping,
                         ::testing::Values(WrapCase{"FiveFromColumn36Stays", ScreenMode::Ega16, 36, 5, 5, 36},
                                           WrapCase{"SixFromColumn36Moves", ScreenMode::Ega16, 36, 6, 6, 1},
                                           WrapCase{"FiveFromColumn37Moves", ScreenMode::Vga256, 37, 5, 6, 1},
                                           WrapCase{"OneInTheLastColumnStays", ScreenMode::Ega16, 40, 1, 5, 40},
                                           WrapCase{"TwoFromTheLastColumnMove", ScreenMode::Ega16, 40, 2, 6, 1},
                                           WrapCase{"LongItemInColumnOneWrapsInPlace", ScreenMode::Ega16, 1, 45, 5, 1},
                                           WrapCase{"LongItemElsewhereStartsOnTheNextRow", ScreenMode::Ega16, 3, 45, 6,
                                                    1},
                                           WrapCase{"TextModeFiveFromColumn76Stays", ScreenMode::Text80, 76, 5, 5, 76},
                                           WrapCase{"TextModeFiveFromColumn77Moves", ScreenMode::Text80, 77, 5, 6, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// Fills rows 1 to 25 with a letter each, in a colour each, then prints a line end on `from`.
struct ScrollCase {
    const char* name;
    ScreenMode mode;
    int from;
    bool scrolls;
};

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, LineEndOnRow24Or25ScrollsRows1To24) {
    const ScrollCase& c = GetParam();
    Screen screen;
    screen.setMode(c.mode);
    // Row r gets three copies of the r-th letter, A to Y, in colour 1 + r % 15, so both show which
    // row a line came from. Printing on row 25 without a line end must not scroll, or the rows
    // above would already be shifted.
    for (int r = 1; r <= 25; ++r) {
        screen.setTextPosition(r, 1);
        screen.setTextColour(1 + r % 15);
        screen.printText(std::string(3, static_cast<char>('A' + r - 1)), false);
    }
    // Counts from 0 while rows count from 1: before[r - 1] holds row r. Column 2 is the middle one
    // of the three letters, so its cell is not blank. It stays empty in the text mode, where
    // readPixel gives no pixels.
    std::vector<std::vector<int>> before;
    if (c.mode != ScreenMode::Text80)
        for (int r = 1; r <= 25; ++r)
            before.push_back(cellPixels(screen, r, 2));

    // Column 4 is where the three letters end. The empty item prints nothing, so what follows
    // comes from the line end alone.
    screen.setTextPosition(c.from, 4);
    screen.printText({}, true);

    // From row 23 there is still a row below in the window: the cursor goes to row 24 and the A's
    // stay on row 1.
    if (!c.scrolls) {
        EXPECT_EQ(screen.cursorRow(), c.from + 1);
        EXPECT_EQ(row(screen, 1), "AAA");
        return;
    }
    // The cursor ends on row 24 from row 25 as well, so the next item is printed inside the
    // window.
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
    // Letters and colours must move together. After the scroll row 1 holds what row 2 had: 'B' in
    // colour 1 + 2 % 15 = 3. Row 24 is left out, as nothing moves up into it from row 25.
    for (int r = 1; r <= 23; ++r) {
        EXPECT_EQ(row(screen, r), std::string(3, static_cast<char>('A' + r))) << "row " << r;
        EXPECT_EQ(screen.colourAt(r, 1), 1 + (r + 1) % 15) << "row " << r;
    }
    EXPECT_EQ(row(screen, 24), "") << "the new bottom row of the window is blank";
    EXPECT_EQ(row(screen, 25), "YYY") << "row 25 is not part of the window";
    // The pixel checks below index into before, which is empty in the text mode.
    if (c.mode == ScreenMode::Text80) return;
    for (int r = 1; r <= 23; ++r)
        EXPECT_EQ(cellPixels(screen, r, 2), before[r]) << "pixels of row " << r << " came from the row below";
    // Blank means black pixels too, not just empty cells: all 64 are colour 0.
    EXPECT_EQ(cellPixels(screen, 24, 2), std::vector<int>(64, 0));
    // Index 24 is row 25, so its pixels are compared with its own earlier ones.
    EXPECT_EQ(cellPixels(screen, 25, 2), before[24]);
}

INSTANTIATE_TEST_SUITE_P(Screen, Scrolling,
                         ::testing::Values(ScrollCase{"GraphicsFromRow24", ScreenMode::Ega16, 24, true},
                                           ScrollCase{"GraphicsFromRow25", ScreenMode::Vga256, 25, true},
                                           ScrollCase{"GraphicsFromRow23", ScreenMode::Ega16, 23, false},
                                           ScrollCase{"TextFromRow24", ScreenMode::Text80, 24, true},
                                           ScrollCase{"TextFromRow25", ScreenMode::Text80, 25, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The 42 characters start in column 1, so they are not moved first: 40 fill row 24 and the other
// two need a new row. The scroll lifts the full line to row 23, and the two land on row 24,
// leaving the cursor in column 3.
TEST(Screen, WrappingPastRow24Scrolls) {
    Screen screen;
    screen.setMode(ScreenMode::Ega16);
    screen.setTextPosition(1, 1);
    screen.printText("top", false);
    screen.setTextPosition(24, 1);
    screen.printText(std::string(42, 'x'), false);
    EXPECT_EQ(row(screen, 23), std::string(40, 'x'));
    EXPECT_EQ(row(screen, 24), "xx");
    EXPECT_EQ(row(screen, 1), "") << "row 1 scrolled away";
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 3);
}

// Neither positioning on row 25 nor printing there scrolls as long as the item fits and no line
// end follows; "top" must still be on row 1.
TEST(Screen, Row25IsWrittenWithoutAScroll) {
    Screen screen;
    screen.setMode(ScreenMode::Ega16);
    screen.setTextPosition(1, 1);
    screen.printText("top", false);
    screen.setTextPosition(25, 1);
    screen.printText("bottom", false);
    EXPECT_EQ(row(screen, 25), "bottom");
    EXPECT_EQ(row(screen, 1), "top");
}

// The expected text includes the blank or minus sign in front and the blank behind, so 7 is three
// characters long.
struct NumberCase {
    const char* name;
    int value;
    const char* printed;
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

class PrintNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PrintNumber, SignOrBlankDigitsBlankThenLineEnd) {
    Screen screen;
    screen.setMode(ScreenMode::Ega16);
    screen.setTextPosition(3, 1);
    screen.printNumber(GetParam().value);
    // Compares one character more than was printed, so a stray character right after the number
    // fails. For 7 the first four columns must be a blank, the digit and two blanks. rowText keeps
    // these trailing blanks, which row() drops.
    EXPECT_EQ(rowText(screen, 3).substr(0, std::string(GetParam().printed).size() + 1),
              std::string(GetParam().printed) + " ");
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

// The extremes are those of a 16-bit signed integer; at -32768 the digits cannot be had by
// negating within 16 bits.
INSTANTIATE_TEST_SUITE_P(Screen, PrintNumber,
                         ::testing::Values(NumberCase{"OneDigit", 7, " 7 "}, NumberCase{"Zero", 0, " 0 "},
                                           NumberCase{"Negative", -3, "-3 "},
                                           NumberCase{"SmallestInteger", -32768, "-32768 "},
                                           NumberCase{"LargestInteger", 32767, " 32767 "},
                                           NumberCase{"Hundred", 100, " 100 "}),
                         [](const auto& p) { return std::string(p.param.name); });

// Sign place and trailing blank count towards the width. From column 38 the three characters end
// in column 40 and fit; from 39 they would end in 41, so the whole item moves, although the blank
// and the digit alone would fit.
TEST(Screen, PrintedNumberIsOneItemForWrapping) {
    Screen screen;
    screen.setMode(ScreenMode::Ega16);
    screen.setTextPosition(2, 38);
    screen.printNumber(7);  // " 7 " fits in columns 38 to 40
    // Index 37 is column 38, and the comparison runs to the end of the row.
    EXPECT_EQ(rowText(screen, 2).substr(37), " 7 ");
    screen.setTextPosition(5, 39);
    screen.printNumber(7);  // it does not fit from 39: the next row
    EXPECT_EQ(row(screen, 5), "");
    EXPECT_EQ(row(screen, 6), " 7");
}

struct CellCase {
    const char* name;
    ScreenMode mode;
    int textColour;
    // Differs from textColour where the mode cannot show the colour asked for: 20 becomes 15 in
    // Ega16 but stays 20 in Vga256.
    int shownColour;
};

class TextCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(TextCell, CharacterOverwritesItsWholeCell) {
    const CellCase& c = GetParam();
    Screen screen;
    screen.setMode(c.mode);
    // Paint the cells first, so that the character has something to overwrite.
    for (int y = 8; y < 16; ++y)
        screen.drawLine(0, y, 31, y, 9);
    // Row 2 is pixel rows 8 to 15, the band just painted. The two characters take columns 2 and 3,
    // x 8 to 23, which leaves a painted cell on either side.
    screen.setTextPosition(2, 2);
    screen.setTextColour(c.textColour);
    screen.printText("A ", false);
    const Glyph8x8& glyph = font8x8['A'];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The highest bit of a glyph row is its leftmost dot, hence the shift by 7 for x = 0.
            // Dots that are off must be 0, not the 9 painted before.
            const bool on = (glyph[y] >> (7 - x)) & 1;
            ASSERT_EQ(screen.readPixel(8 + x, 8 + y), on ? c.shownColour : 0) << "glyph pixel " << x << "," << y;
            ASSERT_EQ(screen.readPixel(16 + x, 8 + y), 0) << "a blank erases its cell";
        }
    }
    EXPECT_EQ(screen.readPixel(7, 8), 9) << "the cell before is untouched";
    EXPECT_EQ(screen.readPixel(24, 8), 9) << "the cell after is untouched";
    // The cell reports the colour it was drawn in, which for 20 in Ega16 is 15.
    EXPECT_EQ(screen.colourAt(2, 2), c.shownColour);
}

INSTANTIATE_TEST_SUITE_P(Screen, TextCell,
                         ::testing::Values(CellCase{"Ega", ScreenMode::Ega16, 12, 12},
                                           CellCase{"EgaAbove15IsDrawnAs15", ScreenMode::Ega16, 20, 15},
                                           CellCase{"Vga", ScreenMode::Vga256, 12, 12},
                                           CellCase{"VgaGrey", ScreenMode::Vga256, 20, 20}),
                         [](const auto& p) { return std::string(p.param.name); });

// Goes through the frame and not readPixel, so that it also works in the text mode, where
// readPixel returns -1.
bool allPixels(const Screen& screen, int value) {
    const IndexedFrame frame = screen.frame();
    for (int i = 0; i < frame.width * frame.height; ++i)
        if (frame.indices[i] != value) return false;
    return true;
}

// Leaves both pixels and characters behind, so a reset that forgets one of the two is noticed. The
// line runs corner to corner of a 320 x 200 screen, so a graphics mode must be set first.
void scribble(Screen& screen) {
    screen.drawLine(0, 0, 319, 199, 14);
    screen.setTextPosition(10, 10);
    screen.printText("HELLO", false);
}

TEST(Screen, SetModeStartsAllBlackAtRow1Column1) {
    for (ScreenMode mode : {ScreenMode::Ega16, ScreenMode::Vga256}) {
        Screen screen;
        // Starting from a used Vga256 screen covers both a change of mode and setting the same
        // mode again, which must blank the screen as well.
        screen.setMode(ScreenMode::Vga256);
        scribble(screen);
        screen.setMode(mode);
        EXPECT_TRUE(allPixels(screen, 0));
        EXPECT_EQ(screen.cursorRow(), 1);
        EXPECT_EQ(screen.cursorColumn(), 1);
        EXPECT_EQ(screen.textColumns(), 40);
        EXPECT_EQ(row(screen, 10), "");
        const IndexedFrame frame = screen.frame();
        EXPECT_EQ(frame.width, 320);
        EXPECT_EQ(frame.height, 200);
        EXPECT_EQ(frame.paletteSize, mode == ScreenMode::Vga256 ? 256 : 16);
    }
}

TEST(Screen, ClearBlanksEverythingAndHomesTheCursor) {
    Screen screen;
    screen.setMode(ScreenMode::Ega16);
    scribble(screen);
    screen.clear();
    EXPECT_TRUE(allPixels(screen, 0));
    EXPECT_EQ(row(screen, 10), "");
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.mode(), ScreenMode::Ega16);
}

TEST(Screen, TextModeAfterGraphicsIsAnEmpty80By25Screen) {
    Screen screen;
    screen.setMode(ScreenMode::Vga256);
    scribble(screen);
    screen.setMode(ScreenMode::Text80);
    screen.clear();
    screen.setTextSize(80);
    EXPECT_EQ(screen.textColumns(), 80);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    for (int r = 1; r <= 25; ++r)
        ASSERT_EQ(row(screen, r), "") << "row " << r;
    const IndexedFrame frame = screen.frame();
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 400);
    EXPECT_EQ(frame.paletteSize, 16);
    EXPECT_TRUE(allPixels(screen, 0));
    EXPECT_EQ(screen.readPixel(0, 0), -1) << "the text mode has no pixels to read";
}

// In 40 columns every cell is 16 pixels wide: each of the glyph's dots is two pixels.
class TextFrame : public ::testing::TestWithParam<int> {};

TEST_P(TextFrame, DrawsEachCellWithThe8By16Font) {
    // The frame is 640 pixels wide with either size, so stretch is 1 for 80 columns and 2 for 40.
    const int columns = GetParam(), stretch = 80 / columns;
    Screen screen;
    screen.setTextSize(columns);
    // Printed over an earlier frame, so that a row drawn again replaces what was there.
    screen.setTextPosition(3, columns - 1);
    screen.printText("\xDB\xDB", false);
    (void)screen.frame();
    screen.setTextPosition(3, columns - 1);
    screen.setTextColour(14);
    // The two characters fill the last two columns exactly, so the item is not moved to the next
    // row. The escape ends before Q, which is not a hexadecimal digit.
    screen.printText("\xB1Q", false);
    const IndexedFrame frame = screen.frame();
    for (int k = 0; k < 2; ++k) {
        const Glyph8x16& glyph = font8x16[k == 0 ? 0xB1 : 'Q'];
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8 * stretch; ++x) {
                const bool on = (glyph[y] >> (7 - x / stretch)) & 1;
                // Column columns - 1 is columns - 2 when counted from 0. The first character
                // therefore starts at x 624 with 80 columns and at 608 with 40, and the second
                // ends at x 639 in both.
                const int px = (columns - 2 + k) * 8 * stretch + x, py = 2 * 16 + y;
                ASSERT_EQ(frame.indices[py * 640 + px], on ? 14 : 0) << "character " << k << " at " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, TextFrame, ::testing::Values(80, 40),
                         [](const auto& p) { return std::to_string(p.param) + "Columns"; });

TEST(Screen, CursorIsAnOverlayNeverInTheFrame) {
    Screen screen;
    screen.setTextPosition(7, 1);
    screen.showTextCursor();
    const CursorOverlay cursor = screen.cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.x, 0);
    EXPECT_GE(cursor.y, 6 * 16);
    EXPECT_LT(cursor.y + cursor.height, 7 * 16 + 1);
    EXPECT_TRUE(allPixels(screen, 0));

    // The text cursor was switched on above and not off again, so it is the mode that hides it
    // here.
    screen.setMode(ScreenMode::Ega16);
    EXPECT_FALSE(screen.cursor().visible) << "no text cursor in graphics modes";
    screen.setTypingCursor(true);
    EXPECT_TRUE(screen.cursor().visible) << "the typing cursor shows in every mode";
    EXPECT_TRUE(allPixels(screen, 0));
}

// The underline the adapters drew: the last scan line of an 8-pixel graphics cell, the last
// two of a 16-pixel text cell, as wide as the cell, in the text colour.
struct CursorShapeCase {
    const char* name;
    ScreenMode mode;
    int columns;  // of the text mode
    bool typing;  // the typing cursor, or the text mode's own
    int width, height;
    int cellHeight;
    friend void PrintTo(const CursorShapeCase& c, std::ostream* os) { *os << c.name; }
};

class CursorShape : public ::testing::TestWithParam<CursorShapeCase> {};

TEST_P(CursorShape, UnderlinesTheCellAtTheTextPosition) {
    const CursorShapeCase& c = GetParam();
    Screen screen;
    screen.setMode(c.mode);
    // The graphics cases carry 40 in this field, but it is not passed on for them.
    if (c.mode == ScreenMode::Text80) screen.setTextSize(c.columns);
    if (c.typing) {
        screen.setTypingCursor(true);
    } else {
        screen.showTextCursor();
    }
    screen.setTextColour(11);
    // Colour and position are set after the cursor is switched on, so the overlay must follow the
    // current values and not those from when it was shown.
    screen.setTextPosition(6, 4);
    const CursorOverlay cursor = screen.cursor();
    ASSERT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.x, 3 * c.width);
    EXPECT_EQ(cursor.width, c.width);
    EXPECT_EQ(cursor.height, c.height);
    // Row 6 ends at 6 * cellHeight. In the text mode that is 96, so a cursor two lines high starts
    // at 94; with 8-pixel cells it is 48, and the single line is 47.
    EXPECT_EQ(cursor.y, 6 * c.cellHeight - c.height) << "on the cell's last scan lines";
    EXPECT_EQ(cursor.colour, 11);
}

INSTANTIATE_TEST_SUITE_P(Screen, CursorShape,
                         ::testing::Values(CursorShapeCase{"Text80", ScreenMode::Text80, 80, false, 8, 2, 16},
                                           CursorShapeCase{"Text40", ScreenMode::Text80, 40, false, 16, 2, 16},
                                           CursorShapeCase{"TypingText80", ScreenMode::Text80, 80, true, 8, 2, 16},
                                           CursorShapeCase{"TypingEga", ScreenMode::Ega16, 40, true, 8, 1, 8},
                                           CursorShapeCase{"TypingVga", ScreenMode::Vga256, 40, true, 8, 1, 8}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvane::testing
