// What the terminal shows of the PC's screen in cells: the text mode as characters, the
// graphics modes as block symbols through libchafa.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CellGrid.h"
#include "common/Scaling.h"
#include "platform/KeyQueue.h"
#include "platform/Screen.h"

// libchafa's objects, known here by name only: its header stays with the painter's code.
struct ChafaCanvas;
struct ChafaCanvasConfig;
struct ChafaSymbolMap;

namespace korvane::terminal {

// Fills the grid (already placed at the text area) with the screen's characters; with
// `omittedRow` (1-based) that row is left out and the rows below it move up one.
void drawText(const Screen& screen, ColourDepth depth, CellGrid& grid, int omittedRow = 0);
// The grid row that shows the text row (1-based), after drawText with the same `omittedRow`.
inline int gridRowForText(int row, int omittedRow) { return omittedRow > 0 && row > omittedRow ? row - 2 : row - 1; }
inline int textRowForGrid(int gridRow, int omittedRow) {
    return omittedRow > 0 && gridRow + 1 >= omittedRow ? gridRow + 2 : gridRow + 1;
}

class PicturePainter {
  public:
    explicit PicturePainter(ColourDepth depth);
    ~PicturePainter();
    PicturePainter(const PicturePainter&) = delete;
    PicturePainter& operator=(const PicturePainter&) = delete;

    // Symbols: fills the grid (already placed at the picture's area) with block symbols.
    // Text the program printed, where it still stands on the screen unchanged, is shown as
    // characters: an 8 x 8 glyph is a blur of blocks at a few cells a glyph.
    // Only the cell rows that changed since the last call are drawn again, unless the grid's
    // area changed or forget() was called (the grid was cleared).
    void drawSymbols(const Screen& screen, CellGrid& grid);
    void forget() { drawnArea_ = CellArea{}; }
    // The grid cell (column, row) where the text cell at 0-based (column, row) shows, after
    // drawSymbols: within a run of printed characters, and just after one, the run's own
    // cell; elsewhere the picture's cell.
    std::pair<int, int> cellOfText(int column, int row) const;
    // The text cell, 0-based (column, row), that the grid cell shows as a character, if any:
    // a press there means that character, wherever the run of text put it.
    std::optional<std::pair<int, int>> textAt(int column, int row) const;
    // A press on that grid cell as a press on the middle of the character it shows.
    std::optional<PointerPress> pressOnText(int column, int row) const;

  private:
    void prepare(int columns);
    // A canvas one cell row high and this many cells wide, kept for the next frames.
    ChafaCanvas* canvasFor(int columns);
    // Each text row's terminal row, for a picture of `rows` cell rows.
    void mapTextRows(int rows, int frameHeight);

    ColourDepth depth_;
    ChafaSymbolMap* symbols_ = nullptr;
    ChafaCanvasConfig* config_ = nullptr;
    std::vector<ChafaCanvas*> canvases_;  // by width in cells
    int columns_ = 0;
    CellArea drawnArea_;
    std::vector<std::uint8_t> masked_;  // the frame with the cells of shown text blanked
    picture::Scaler scaler_;
    std::array<std::uint32_t, 256> colours_{};
    std::vector<std::uint32_t> target_;  // the picture at 8 x 8 pixels a cell, RGBA
    std::vector<bool> dirty_;
    std::vector<int> dirtyFrom_, dirtyTo_;
    enum TextCell : std::uint8_t { None, Printed, Blank };
    std::vector<TextCell> textCells_;
    int textColumns_ = 0, textRows_ = 0;
    std::vector<int> textTerminalColumn_;  // per text cell
    std::vector<int> textTerminalRow_;     // per text row
    std::vector<int> shownText_;           // per grid cell: 1 + the text cell shown there, or 0
};

}  // namespace korvane::terminal
