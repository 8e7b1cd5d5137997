// The placement rules of the terminal host.
#include "Geometry.h"

#include <algorithm>
#include <cmath>

#include "common/Pixels.h"

namespace korvane::terminal {

double cellAspect(const TerminalSize& size) {
    if (size.pixelWidth <= 0 || size.pixelHeight <= 0 || size.columns <= 0 || size.rows <= 0) return 0.5;
    // Pixels per column over pixels per row: 800 x 480 pixels in 80 x 24 cells give 10 / 20 = 0.5.
    const double aspect =
        (static_cast<double>(size.pixelWidth) / size.columns) / (static_cast<double>(size.pixelHeight) / size.rows);
    // Pixel sizes that make no sense for a text cell are not believed.
    return aspect >= 0.2 && aspect <= 2.0 ? aspect : 0.5;
}

std::optional<CellArea> placeText(const TerminalSize& size, int textColumns, int textRows) {
    if (size.columns < textColumns || size.rows < textRows) return std::nullopt;
    return CellArea{(size.columns - textColumns) / 2, (size.rows - textRows) / 2, textColumns, textRows};
}

std::optional<int> omittedTextRow(int terminalRows, int textRows, std::uint32_t blankRows, int cursorRow) {
    if (terminalRows >= textRows) return 0;
    if (terminalRows < textRows - 1) return std::nullopt;
    // Rows count from 1 and bits from 0, so row 25 is bit 24; the cursor's row counts as filled
    // even if its bit is set.
    auto blank = [&](int row) { return row != cursorRow && (blankRows >> (row - 1) & 1u) != 0; };
    if (blank(textRows)) return textRows;
    for (int row = 1; row < textRows; ++row)
        if (blank(row)) return row;
    return std::nullopt;
}

CellCount minimumPictureTerminal(const TerminalSize& size) {
    // The narrowest terminal of cells of this shape that takes a picture, and the fewest rows
    // it needs for one; cells' rounding can make that a few columns more than the minimum.
    const bool pixels = size.pixelWidth > 0 && size.pixelHeight > 0 && size.columns > 0 && size.rows > 0;
    // Columns are the outer loop, so the first fit is the narrowest terminal and, for that width,
    // the lowest.
    for (int columns = MinPictureColumns; columns < 4 * MinPictureColumns; ++columns) {
        for (int rows = MinPictureRows; rows < 8 * MinPictureRows; ++rows) {
            TerminalSize trial{columns, rows};
            if (pixels) {
                // Scaling the pixels with the cell count keeps the cell shape: 800 pixels over 80
                // columns become 400 for 40. With no pixel size the zeros stay and cellAspect()
                // assumes one half.
                trial.pixelWidth = size.pixelWidth * columns / size.columns;
                trial.pixelHeight = size.pixelHeight * rows / size.rows;
            }
            if (fitPicture(trial)) return {columns, rows};
        }
    }
    return {MinPictureColumns, MinPictureRows};
}

namespace {

// The largest 4:3 picture within `columns` x `rows` cells of that aspect, centred in the
// terminal, or nothing below the minimum.
std::optional<CellArea> fitWithin(const TerminalSize& size, double aspect, int roomColumns, int roomRows) {
    // columns * aspect / rows = 4 / 3, in cells of that shape.
    int rows = std::min(roomRows, static_cast<int>(std::floor(roomColumns * aspect * 3.0 / 4.0)));
    // Rows are chosen first and columns follow from them: 80 x 24 cells of aspect 0.5 leave 24
    // rows, so 24 * 4 / 1.5 = 64 columns, with 8 free on either side.
    int columns = static_cast<int>(std::lround(rows * 4.0 / (3.0 * aspect)));
    if (columns > roomColumns) {
        columns = roomColumns;
        rows = static_cast<int>(std::lround(columns * aspect * 3.0 / 4.0));
    }
    if (columns < MinPictureColumns || rows < MinPictureRows) return std::nullopt;
    return CellArea{(size.columns - columns) / 2, (size.rows - rows) / 2, columns, rows};
}

}  // namespace

std::optional<CellArea> fitPicture(const TerminalSize& size) {
    // The minimum is the terminal's to meet; the cap only makes a picture that fits smaller.
    const double aspect = cellAspect(size);
    if (!fitWithin(size, aspect, size.columns, size.rows)) return std::nullopt;
    // At aspect 0.5 a terminal of 1000 x 400 cells is cut to 320 columns, which then allow 320 *
    // 0.5 * 3 / 4 = 120 rows.
    return fitWithin(size, aspect, std::min(size.columns, MaxPictureColumns), std::min(size.rows, MaxPictureRows));
}

CellPixels cellPixels(const TerminalSize& size) {
    if (size.pixelWidth <= 0 || size.pixelHeight <= 0 || size.columns <= 0 || size.rows <= 0) return {10, 20};
    // The floor of 1 matters to fitImage(), which divides by both sizes.
    return {std::max(1, size.pixelWidth / size.columns), std::max(1, size.pixelHeight / size.rows)};
}

std::optional<CellArea> fitImage(const TerminalSize& size) {
    const std::optional<CellArea> area = fitPicture(size);
    if (!area) return std::nullopt;
    const CellPixels cell = cellPixels(size);
    // Whole cells that fit the image limit: 20 x 40 pixel cells allow 2560 / 20 = 128 columns and
    // 1600 / 40 = 40 rows.
    const int roomColumns = std::min(area->columns, MaxImageWidth / cell.width);
    const int roomRows = std::min(area->rows, MaxImageHeight / cell.height);
    if (roomColumns == area->columns && roomRows == area->rows) return area;
    const std::optional<CellArea> capped = fitWithin(size, cellAspect(size), roomColumns, roomRows);
    // Cells of 100 x 200 pixels allow 25 columns, below the minimum, so the uncapped area is kept
    // and imageCell() shrinks the cells instead.
    return capped ? capped : area;
}

CellPixels imageCell(const TerminalSize& size, const CellArea& area) {
    const CellPixels cell = cellPixels(size);
    const double width = static_cast<double>(area.columns) * cell.width;
    const double height = static_cast<double>(area.rows) * cell.height;
    // One scale serves both sides, which keeps the proportion, and the inner 1.0 prevents a
    // division by zero for an empty area. 80 x 30 cells of 100 x 200 give the smaller of 0.32 and
    // 0.267, hence 26 x 53.
    const double scale = std::min({1.0, MaxImageWidth / std::max(width, 1.0), MaxImageHeight / std::max(height, 1.0)});
    if (scale >= 1.0) return cell;
    return {std::max(1, static_cast<int>(cell.width * scale)), std::max(1, static_cast<int>(cell.height * scale))};
}

std::optional<PointerPress> pixelForCell(const CellArea& area, int frameWidth, int frameHeight, int column, int row) {
    const int c = column - area.left, r = row - area.top;
    if (c < 0 || r < 0 || c >= area.columns || r >= area.rows) return std::nullopt;
    return PointerPress{picture::centreSource(c, area.columns, frameWidth),
                        picture::centreSource(r, area.rows, frameHeight)};
}

std::optional<PointerPress> pixelForPress(const CellArea& area, bool textMode, int textRows, int omittedRow,
                                          int frameWidth, int frameHeight, int column, int row) {
    if (!textMode) return pixelForCell(area, frameWidth, frameHeight, column, row);
    const int r = row - area.top;
    if (r < 0 || r >= area.rows) return std::nullopt;
    // With row 10 left out, r = 8 stays 8 and r = 9 becomes 10, skipping index 9, which the
    // terminal does not show.
    const int textRow = omittedRow > 0 && r + 1 >= omittedRow ? r + 1 : r;  // 0-based
    return pixelForCell(CellArea{area.left, 0, area.columns, textRows}, frameWidth, frameHeight, column, textRow);
}

}  // namespace korvane::terminal
