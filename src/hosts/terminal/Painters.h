// What the terminal shows of the PC's screen: the text mode as characters, the graphics
// modes through libchafa, as block symbols or as an image (kitty graphics or sixels).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <chafa.h>

#include "CellGrid.h"
#include "platform/Screen.h"

namespace korvane::terminal {

enum class PixelMode { Symbols, Sixels, Kitty };

// Fills the grid (already placed at the text area) with the screen's characters.
void drawText(const Screen& screen, ColourDepth depth, CellGrid& grid);

class PicturePainter {
  public:
    PicturePainter(PixelMode mode, ColourDepth depth);
    ~PicturePainter();
    PicturePainter(const PicturePainter&) = delete;
    PicturePainter& operator=(const PicturePainter&) = delete;

    PixelMode mode() const { return mode_; }

    // Symbols: fills the grid (already placed at the picture's area) with block symbols.
    // Text the program printed, where it still stands on the screen unchanged, is shown as
    // characters: an 8 x 8 glyph is a blur of blocks at a few cells a glyph.
    void drawSymbols(const Screen& screen, CellGrid& grid);
    // Images: appends the picture for the area, with the cursor drawn into it; the cell size
    // in pixels tells sixels how large to be.
    void drawImage(const IndexedFrame& frame, const CursorOverlay& cursor, const CellArea& area, int cellWidth,
                   int cellHeight, ChafaTermInfo* termInfo, std::string& out);

  private:
    void prepare(int columns, int rows, int cellWidth, int cellHeight);

    PixelMode mode_;
    ColourDepth depth_;
    ChafaSymbolMap* symbols_ = nullptr;
    ChafaCanvasConfig* config_ = nullptr;
    ChafaCanvas* canvas_ = nullptr;
    int columns_ = 0, rows_ = 0, cellWidth_ = 0, cellHeight_ = 0;
    std::vector<std::uint8_t> rgb_;
    enum TextCell : std::uint8_t { None, Printed, Blank };
    std::vector<TextCell> textCells_;
};

}  // namespace korvane::terminal
