// Where the PC's screen goes in a terminal of a given size: the text mode cell for cell,
// centred; the graphics modes as the largest 4:3 picture that fits, centred, up to a size
// beyond which a larger picture shows nothing more.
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
// A picture takes at most a cell for each of the PC's pixels: more cells would only repeat
// them, and a terminal of any size costs no more memory or time than this.
inline constexpr int MaxPictureColumns = 320;
inline constexpr int MaxPictureRows = 200;
// Images (sixels, kitty) have at most eight times the PC's pixels a side, a 4K screen's
// height and more; beyond it a frame would only grow.
inline constexpr int MaxImageWidth = 2560;
inline constexpr int MaxImageHeight = 1600;

// A terminal cell's size in pixels.
struct CellPixels {
    int width = 0, height = 0;
    friend bool operator==(const CellPixels&, const CellPixels&) = default;
};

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

// The largest 4:3 picture of at most MaxPictureColumns x MaxPictureRows, or nothing when it
// would be smaller than the minimum.
std::optional<CellArea> fitPicture(const TerminalSize& size);

// The size of a cell as the terminal gives it, or a common one (10 x 20) where it does not.
CellPixels cellPixels(const TerminalSize& size);
// The picture for images the terminal draws pixel for pixel (sixels): as fitPicture, and no
// larger than MaxImageWidth x MaxImageHeight in the terminal's own pixels. Where cells are so
// large that not even the minimum picture is as small, fitPicture's, with smaller cells.
std::optional<CellArea> fitImage(const TerminalSize& size);
// The cell size an image of `area` is made with: the terminal's own, or smaller in the same
// proportion where the image would be larger than MaxImageWidth x MaxImageHeight.
CellPixels imageCell(const TerminalSize& size, const CellArea& area);

// The frame pixel that the terminal cell shows, at the centre of the cell's share of the
// frame, or nothing for a cell outside the area.
std::optional<PointerPress> pixelForCell(const CellArea& area, int frameWidth, int frameHeight, int column, int row);

// The frame pixel for a press on a terminal cell, where the screen is laid out in `area`:
// in the text mode cell for cell, with the rows below `omittedRow` (1-based, 0 for none)
// standing one row lower on the screen; in the graphics modes as a picture.
std::optional<PointerPress> pixelForPress(const CellArea& area, bool textMode, int textRows, int omittedRow,
                                          int frameWidth, int frameHeight, int column, int row);

}  // namespace korvane::terminal
