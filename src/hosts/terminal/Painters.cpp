// The text mode cell for cell; the graphics modes through a libchafa canvas that is kept
// while the picture's size stays the same.
#include "Painters.h"

#include <chafa.h>

#include <algorithm>

#include "common/FrameChanges.h"
#include "common/Pixels.h"
#include "platform/CodePage437.h"
#include "platform/Font.h"

namespace korvane::terminal {

void drawText(const Screen& screen, ColourDepth depth, CellGrid& grid, int omittedRow) {
    const PaletteTable& palette = paletteFor(ScreenMode::Text80);
    const std::int32_t black = terminalColour(palette[0], depth);
    const CellArea& area = grid.area();
    for (int row = 0; row < area.rows; ++row) {
        const int textRow = textRowForGrid(row, omittedRow);
        for (int column = 0; column < area.columns; ++column) {
            TermCell& cell = grid.at(column, row);
            cell.character = cp437ToUnicode(screen.characterAt(textRow, column + 1));
            cell.foreground = terminalColour(palette[screen.colourAt(textRow, column + 1) & 0x0F], depth);
            cell.background = black;
        }
    }
}

PicturePainter::PicturePainter(ColourDepth depth) : depth_(depth) {
    symbols_ = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE |
                                               CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_HALF));
}

PicturePainter::~PicturePainter() {
    for (ChafaCanvas* canvas : canvases_)
        if (canvas) chafa_canvas_unref(canvas);
    if (config_) chafa_canvas_config_unref(config_);
    chafa_symbol_map_unref(symbols_);
}

void PicturePainter::prepare(int columns) {
    if (config_ && columns == columns_) return;
    for (ChafaCanvas* canvas : canvases_)
        if (canvas) chafa_canvas_unref(canvas);
    canvases_.assign(static_cast<std::size_t>(columns) + 1, nullptr);
    if (config_) chafa_canvas_config_unref(config_);
    config_ = chafa_canvas_config_new();
    const ChafaCanvasMode canvasMode = depth_ == ColourDepth::Direct       ? CHAFA_CANVAS_MODE_TRUECOLOR
                                       : depth_ == ColourDepth::Indexed256 ? CHAFA_CANVAS_MODE_INDEXED_256
                                                                           : CHAFA_CANVAS_MODE_INDEXED_16;
    chafa_canvas_config_set_canvas_mode(config_, canvasMode);
    chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_cell_geometry(config_, 8, 8);
    chafa_canvas_config_set_symbol_map(config_, symbols_);
    // Flat colours: the PC's pictures have no gradients to dither.
    chafa_canvas_config_set_dither_mode(config_, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_extractor(config_, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa_canvas_config_set_work_factor(config_, 0.2f);
    chafa_canvas_config_set_preprocessing_enabled(config_, FALSE);
    columns_ = columns;
}

ChafaCanvas* PicturePainter::canvasFor(int columns) {
    ChafaCanvas*& canvas = canvases_[static_cast<std::size_t>(columns)];
    if (!canvas) {
        chafa_canvas_config_set_geometry(config_, columns, 1);
        canvas = chafa_canvas_new(config_);
    }
    return canvas;
}

namespace {

// True when the 8 x 8 cell still shows the glyph as printed: glyph pixels in the colour, the
// rest black.
bool glyphStands(const IndexedFrame& frame, int column, int row, std::uint8_t character, std::uint8_t colour) {
    const Glyph8x8& glyph = font8x8[character];
    for (int y = 0; y < 8; ++y) {
        const std::uint8_t* pixels = &frame.indices[(row * 8 + y) * frame.width + column * 8];
        for (int x = 0; x < 8; ++x) {
            const bool on = (glyph[y] >> (7 - x)) & 1;
            if (pixels[x] != (on ? colour : 0)) return false;
        }
    }
    return true;
}

}  // namespace

void PicturePainter::drawSymbols(const Screen& screen, CellGrid& grid) {
    const IndexedFrame frame = screen.frame();
    const CellArea& area = grid.area();
    // One row of cells at a time: a small change draws only the rows it touched.
    prepare(area.columns);
    bool all = !(area == drawnArea_) || masked_.size() != static_cast<std::size_t>(frame.width * frame.height);
    drawnArea_ = area;

    // Printed text that stands on the screen is shown as characters; under it the picture
    // is drawn black, so that a glyph's pixels do not blur the symbols around it.
    const int textColumns = std::min(screen.textColumns(), frame.width / 8);
    const int textRows = std::min(Screen::TextRows, frame.height / 8);
    const std::vector<TextCell> lastCells = textCells_;
    textCells_.assign(static_cast<std::size_t>(textColumns * textRows), None);
    const std::vector<std::uint8_t> lastMasked = masked_;
    masked_.assign(frame.indices, frame.indices + frame.width * frame.height);
    for (int row = 0; row < textRows; ++row) {
        for (int column = 0; column < textColumns; ++column) {
            const std::uint8_t character = screen.characterAt(row + 1, column + 1);
            const std::uint8_t colour = screen.colourAt(row + 1, column + 1);
            const bool blank = character == ' ' || character == 0 || colour == 0;
            if (!glyphStands(frame, column, row, blank ? ' ' : character, colour)) continue;
            textCells_[static_cast<std::size_t>(row * textColumns + column)] = blank ? Blank : Printed;
            if (blank) continue;
            for (int y = 0; y < 8; ++y)
                std::fill_n(&masked_[static_cast<std::size_t>((row * 8 + y) * frame.width + column * 8)], 8,
                            std::uint8_t{0});
        }
    }

    textColumns_ = textColumns;
    textRows_ = textRows;
    const std::vector<int> lastTerminalRows = textTerminalRow_;
    mapTextRows(area.rows, frame.height);
    if (lastTerminalRows != textTerminalRow_) all = true;

    // The picture at 8 x 8 pixels a cell, then the cell rows whose pixels changed, and those
    // where text came or went.
    const int width = area.columns * 8, height = area.rows * 8;
    scaler_.configure(frame.width, frame.height, width, height);
    target_.resize(static_cast<std::size_t>(width) * height);
    picture::mapPalette(*frame.palette, colours_.data(), picture::rgbaPixel);
    dirty_.assign(static_cast<std::size_t>(area.rows), all);
    // Each dirty row's span of cells: [from, to).
    dirtyFrom_.assign(static_cast<std::size_t>(area.rows), all ? 0 : area.columns);
    dirtyTo_.assign(static_cast<std::size_t>(area.rows), all ? area.columns : 0);
    auto markRow = [&](int row, int from, int to) {
        const auto r = static_cast<std::size_t>(row);
        dirty_[r] = true;
        dirtyFrom_[r] = std::min(dirtyFrom_[r], std::max(0, from));
        dirtyTo_[r] = std::max(dirtyTo_[r], std::min(area.columns, to));
    };
    if (!all && lastCells.size() == textCells_.size()) {
        for (int row = 0; row < textRows; ++row) {
            const auto at = static_cast<std::ptrdiff_t>(row * textColumns);
            if (!std::equal(textCells_.begin() + at, textCells_.begin() + at + textColumns, lastCells.begin() + at))
                markRow(textTerminalRow_[static_cast<std::size_t>(row)], 0, area.columns);
        }
    }
    for (int y = 0; y < frame.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * frame.width;
        const std::uint8_t* now = masked_.data() + at;
        int x0 = 0, x1 = frame.width;
        if (!all && !rowDifference(now, lastMasked.data() + at, static_cast<std::size_t>(frame.width), x0, x1))
            continue;
        scaler_.scaleRows(masked_.data(), colours_.data(), nullptr, y, y + 1);
        int first = 0, last = -1;
        scaler_.outputRowsFor(y, y + 1, first, last);
        // The cells those pixels reach, and one more each side for the scaler's blend.
        const int from = x0 * area.columns / frame.width - 1;
        const int to = (x1 * area.columns + frame.width - 1) / frame.width + 1;
        for (int row = first / 8; row <= last / 8 && row < area.rows; ++row)
            markRow(row, from, to);
    }
    for (int row = 0; row < area.rows; ++row) {
        if (!dirty_[static_cast<std::size_t>(row)]) continue;
        scaler_.compose(target_.data(), width, row * 8, row * 8 + 8);
        // Cells are matched one by one, so a span of a row gives the cells the whole would.
        const int from = dirtyFrom_[static_cast<std::size_t>(row)];
        const int span = dirtyTo_[static_cast<std::size_t>(row)] - from;
        if (span <= 0) continue;
        ChafaCanvas* canvas = canvasFor(span);
        chafa_canvas_draw_all_pixels(
            canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
            reinterpret_cast<const guint8*>(&target_[static_cast<std::size_t>(row) * 8 * width + from * 8]), span * 8,
            8, width * 4);
        for (int column = 0; column < span; ++column) {
            TermCell& cell = grid.at(from + column, row);
            cell.character = chafa_canvas_get_char_at(canvas, column, 0);
            gint foreground = 0, background = 0;
            if (depth_ == ColourDepth::Direct) {
                chafa_canvas_get_colors_at(canvas, column, 0, &foreground, &background);
            } else {
                chafa_canvas_get_raw_colors_at(canvas, column, 0, &foreground, &background);
            }
            cell.foreground = std::max(foreground, 0);
            cell.background = std::max(background, 0);
            // The colour a blank or a solid block does not show is left out, so that it
            // depends on nothing around the cell and costs no colour change.
            if (cell.character == U' ') cell.foreground = cell.background;
            if (cell.character == U'\u2588') cell.background = cell.foreground;
        }
    }
    // A run of characters from the cell where its first one stood, one terminal cell a
    // character.
    const std::int32_t black = terminalColour((*frame.palette)[0], depth_);
    textTerminalColumn_.resize(static_cast<std::size_t>(textColumns * textRows));
    shownText_.assign(static_cast<std::size_t>(area.columns * area.rows), 0);
    for (int row = 0; row < textRows; ++row) {
        const int terminalRow = std::min(area.rows - 1, textTerminalRow_[static_cast<std::size_t>(row)]);
        int next = -1;  // the terminal column the run goes on at
        for (int column = 0; column < textColumns; ++column) {
            int& shownAt = textTerminalColumn_[static_cast<std::size_t>(row * textColumns + column)];
            // Blanks between characters belong to the run; elsewhere the picture shows.
            const TextCell kind = textCells_[static_cast<std::size_t>(row * textColumns + column)];
            if (kind == None || (kind == Blank && next < 0)) {
                shownAt = std::min(area.columns - 1, next >= 0 ? next : column * area.columns / textColumns);
                next = -1;
                continue;
            }
            if (next < 0) next = column * area.columns / textColumns;
            shownAt = std::min(area.columns - 1, next);
            if (next >= area.columns) continue;
            shownText_[static_cast<std::size_t>(terminalRow * area.columns + next)] = row * textColumns + column + 1;
            TermCell& cell = grid.at(next++, terminalRow);
            cell.character = kind == Blank ? U' ' : cp437ToUnicode(screen.characterAt(row + 1, column + 1));
            cell.foreground = terminalColour((*frame.palette)[screen.colourAt(row + 1, column + 1)], depth_);
            cell.background = black;
        }
    }
}

void PicturePainter::mapTextRows(int rows, int frameHeight) {
    textTerminalRow_.resize(static_cast<std::size_t>(textRows_));
    auto rowHasText = [&](int row) {
        const auto begin = textCells_.begin() + static_cast<std::ptrdiff_t>(row * textColumns_);
        return std::find(begin, begin + textColumns_, Printed) != begin + textColumns_;
    };
    // Each text row on the terminal row through its middle; where a picture has fewer rows
    // than the text, rows that hold text move apart so that none covers another.
    int previous = -1;
    for (int row = 0; row < textRows_; ++row) {
        int terminalRow = std::min(rows - 1, (row * 8 + 4) * rows / frameHeight);
        if (rowHasText(row)) terminalRow = std::max(terminalRow, previous + 1);
        textTerminalRow_[static_cast<std::size_t>(row)] = terminalRow;
        if (rowHasText(row)) previous = terminalRow;
    }
    int following = rows;
    for (int row = textRows_ - 1; row >= 0; --row) {
        if (!rowHasText(row)) continue;
        int& terminalRow = textTerminalRow_[static_cast<std::size_t>(row)];
        terminalRow = std::max(0, std::min(terminalRow, following - 1));
        following = terminalRow;
    }
}

std::optional<std::pair<int, int>> PicturePainter::textAt(int column, int row) const {
    const auto at = static_cast<std::size_t>(row * drawnArea_.columns + column);
    if (column < 0 || row < 0 || column >= drawnArea_.columns || at >= shownText_.size() || shownText_[at] == 0)
        return std::nullopt;
    return std::pair<int, int>{(shownText_[at] - 1) % textColumns_, (shownText_[at] - 1) / textColumns_};
}

std::optional<PointerPress> PicturePainter::pressOnText(int column, int row) const {
    const auto text = textAt(column, row);
    if (!text) return std::nullopt;
    return PointerPress{text->first * 8 + 4, text->second * 8 + 4};
}

std::pair<int, int> PicturePainter::cellOfText(int column, int row) const {
    if (textColumns_ == 0 || textRows_ == 0) return {0, 0};
    column = std::clamp(column, 0, textColumns_ - 1);
    row = std::clamp(row, 0, textRows_ - 1);
    return {textTerminalColumn_[static_cast<std::size_t>(row * textColumns_ + column)],
            textTerminalRow_[static_cast<std::size_t>(row)]};
}

}  // namespace korvane::terminal
