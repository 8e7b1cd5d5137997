// Where the PC's screen goes in a terminal of a given size: the text mode cell for cell,
// centred; the graphics modes as the largest 4:3 picture that fits, centred.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/KeyQueue.h"

namespace korvane::terminal {

struct TerminalSize {
    int columns = 80;
    int rows = 24;
    int pixelWidth = 0;  // of the whole text area; 0 where the terminal does not say
    int pixelHeight = 0;
};

// A rectangle of terminal cells, counted from 0 at the top left.
struct CellArea {
    int left = 0, top = 0, columns = 0, rows = 0;
    friend bool operator==(const CellArea&, const CellArea&) = default;
};

// Below this a board drawn with symbols cannot be read.
inline constexpr int MinPictureColumns = 40;
inline constexpr int MinPictureRows = 12;

// A cell's width over its height; one half where the terminal does not give its pixel size.
double cellAspect(const TerminalSize& size);

// The text screen, or nothing when the terminal is smaller than it.
std::optional<CellArea> placeText(const TerminalSize& size, int textColumns, int textRows);

// Which of the text screen's rows a terminal one row short of it leaves out (1-based), 0
// for none: a blank row that the cursor is not on, row 25 first (most screens leave it
// blank), then row 1, then the lowest other. Nothing when every row holds something, or the
// terminal is shorter still. `blankRows` has bit r - 1 set for each blank row r.
std::optional<int> omittedTextRow(int terminalRows, int textRows, std::uint32_t blankRows, int cursorRow);

// The smallest terminal, in cells of this terminal's shape, that fitPicture accepts.
struct CellCount {
    int columns = 0, rows = 0;
};
CellCount minimumPictureTerminal(const TerminalSize& size);

// The largest 4:3 picture, or nothing when it would be smaller than the minimum.
std::optional<CellArea> fitPicture(const TerminalSize& size);

// The frame pixel that the terminal cell shows, at the centre of the cell's share of the
// frame, or nothing for a cell outside the area.
std::optional<PointerPress> pixelForCell(const CellArea& area, int frameWidth, int frameHeight, int column, int row);

// The frame pixel for a press on a terminal cell, where the screen is laid out in `area`:
// in the text mode cell for cell, with the rows below `omittedRow` (1-based, 0 for none)
// standing one row lower on the screen; in the graphics modes as a picture.
std::optional<PointerPress> pixelForPress(const CellArea& area, bool textMode, int textRows, int omittedRow,
                                          int frameWidth, int frameHeight, int column, int row);

}  // namespace korvane::terminal
