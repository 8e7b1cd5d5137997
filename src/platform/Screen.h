// The emulated display: 320 x 200 palette indices in the graphics modes, 80 x 25 coloured
// character cells in the text mode. Everything the game shows goes through here, and the
// game reads the board back only through readPixel.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Palette.h"
#include "ScreenMode.h"

namespace korvane {

// A picture of the screen in palette indices, as hosts show it and screenshots store it:
// 320 x 200 in the graphics modes, 640 x 400 (80 x 25 cells of 8 x 16) in the text mode.
struct IndexedFrame {
    int width = 0;
    int height = 0;
    const std::uint8_t* indices = nullptr;  // width * height, row by row
    const PaletteTable* palette = nullptr;
    int paletteSize = 0;
};

// The typing or text cursor, which hosts draw over the frame; it is never screen content.
struct CursorOverlay {
    bool visible = false;
    bool blinks = true;
    int x = 0, y = 0, width = 0, height = 0;  // in frame pixels
    std::uint8_t colour = 7;
};

class Screen {
  public:
    static constexpr int Width = 320;
    static constexpr int Height = 200;
    static constexpr int TextRows = 25;
    static constexpr int WindowRows = 24;  // rows 1 to 24 scroll; row 25 stays

    Screen();

    // Mode and whole-screen services.
    void setMode(ScreenMode mode);
    ScreenMode mode() const { return mode_; }
    void clear();
    // The text mode's width, 40 or 80 columns; it always has 25 rows.
    void setTextSize(int columns);
    void showTextCursor();

    // Text output.
    void setTextPosition(int row, int column);
    void setTextColour(int colour);
    void printText(std::string_view text, bool lineEnd);
    void printNumber(int n);
    int textColumns() const { return columns_; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    // The character and colour at a text position; in a graphics mode only what was printed
    // there last is remembered (drawing over it does not change it).
    std::uint8_t characterAt(int row, int column) const;
    std::uint8_t colourAt(int row, int column) const;
    // Counts every scroll of the text window, so that a line editor can follow its text.
    std::uint64_t scrollCount() const { return scrolls_; }

    // Raster services (graphics modes; clipped at the screen's edges).
    void drawLine(int x1, int y1, int x2, int y2, int colour);
    void drawBox(int x1, int y1, int x2, int y2, int colour);
    void drawCircle(int x, int y, double radius, int colour);
    void floodFill(int x, int y, int fillColour, int borderColour);
    void floodFill(int x, int y, int fillColour) { floodFill(x, y, fillColour, fillColour); }
    int readPixel(int x, int y) const;

    // For the line editor of the keyboard: a cursor at the typing place, in every mode.
    void setTypingCursor(bool on);

    // For hosts. version() changes with every change of the picture; activity() also with
    // every pixel read, which is how the keyboard tells an idle program from a busy one.
    std::uint64_t version() const { return version_; }
    std::uint64_t activity() const { return activity_; }
    IndexedFrame frame() const;
    CursorOverlay cursor() const;
    // The version at which a row of the frame last changed, so that a host looks for changes
    // only in rows stamped after the version it last showed.
    std::uint64_t rowVersion(int frameRow) const { return rowVersions_[static_cast<std::size_t>(frameRow)]; }

  private:
    struct Cell {
        std::uint8_t character = ' ';
        std::uint8_t colour = 7;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    bool graphics() const { return mode_ != ScreenMode::Text80; }
    std::uint8_t drawColour(int colour) const;
    void putPixel(int x, int y, std::uint8_t colour);
    void putPixelUnchecked(int x, int y, std::uint8_t colour) {
        pixels_[y * Width + x] = colour;
        rowVersions_[static_cast<std::size_t>(y)] = version_ + 1;
    }
    // Stamps frame rows [first, last) with the version the change in progress ends with.
    void markFrameRows(int first, int last) {
        std::fill(rowVersions_.begin() + first, rowVersions_.begin() + last, version_ + 1);
    }
    // The frame rows of text rows [first, last), counted from 0.
    void markTextRows(int first, int last) {
        const int height = graphics() ? 8 : 16;
        markFrameRows(first * height, last * height);
    }
    void putCharacter(std::uint8_t character);
    void lineEnd();
    void scrollWindow();
    void touch() {
        ++version_;
        ++activity_;
    }
    void renderText() const;

    ScreenMode mode_ = ScreenMode::Text80;
    int columns_ = 80;
    int row_ = 1;
    int column_ = 1;
    int textColour_ = 7;
    bool textCursorShown_ = false;
    bool typingCursor_ = false;
    std::array<std::uint8_t, Width * Height> pixels_{};
    std::array<Cell, 80 * TextRows> cells_{};
    std::uint64_t version_ = 0;
    std::array<std::uint64_t, 400> rowVersions_{};  // 200 rows in the graphics modes, 400 in text
    mutable std::uint64_t activity_ = 0;
    std::uint64_t scrolls_ = 0;

    // The fill's own stack of seeds, kept between fills so that a fill allocates nothing once
    // the stack has grown to the screen's needs.
    struct Seed {
        std::int16_t x, y;
    };
    std::vector<Seed> fillStack_;

    // The text mode's picture, drawn from the cells when a host asks for it; only the rows
    // whose cells differ from those it was last drawn from are drawn again.
    mutable std::vector<std::uint8_t> textPicture_;
    mutable std::uint64_t textPictureVersion_ = ~std::uint64_t{0};
    mutable std::array<Cell, 80 * TextRows> drawnCells_{};
    mutable int drawnColumns_ = 0;
};

}  // namespace korvane
