// The text mode cell for cell; the graphics modes through a libchafa canvas that is kept
// while the picture's size stays the same.
#include "Painters.h"

#include <algorithm>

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
    if (canvas_) chafa_canvas_unref(canvas_);
    if (config_) chafa_canvas_config_unref(config_);
    chafa_symbol_map_unref(symbols_);
}

void PicturePainter::prepare(int columns, int rows) {
    if (canvas_ && columns == columns_ && rows == rows_) return;
    if (canvas_) chafa_canvas_unref(canvas_);
    if (config_) chafa_canvas_config_unref(config_);
    config_ = chafa_canvas_config_new();
    const ChafaCanvasMode canvasMode = depth_ == ColourDepth::Direct       ? CHAFA_CANVAS_MODE_TRUECOLOR
                                       : depth_ == ColourDepth::Indexed256 ? CHAFA_CANVAS_MODE_INDEXED_256
                                                                           : CHAFA_CANVAS_MODE_INDEXED_16;
    chafa_canvas_config_set_canvas_mode(config_, canvasMode);
    chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_geometry(config_, columns, rows);
    chafa_canvas_config_set_cell_geometry(config_, 8, 8);
    chafa_canvas_config_set_symbol_map(config_, symbols_);
    // Flat colours: the PC's pictures have no gradients to dither.
    chafa_canvas_config_set_dither_mode(config_, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_extractor(config_, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa_canvas_config_set_work_factor(config_, 0.2f);
    chafa_canvas_config_set_preprocessing_enabled(config_, FALSE);
    canvas_ = chafa_canvas_new(config_);
    columns_ = columns;
    rows_ = rows;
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
    prepare(area.columns, area.rows);
    rgb_.resize(static_cast<std::size_t>(frame.width * frame.height * 3));
    for (int i = 0; i < frame.width * frame.height; ++i) {
        const Rgb colour = (*frame.palette)[frame.indices[i]];
        rgb_[3 * i] = colour.r;
        rgb_[3 * i + 1] = colour.g;
        rgb_[3 * i + 2] = colour.b;
    }
    const int textColumns = std::min(screen.textColumns(), frame.width / 8);
    const int textRows = std::min(Screen::TextRows, frame.height / 8);
    textCells_.assign(static_cast<std::size_t>(textColumns * textRows), None);
    for (int row = 0; row < textRows; ++row) {
        for (int column = 0; column < textColumns; ++column) {
            const std::uint8_t character = screen.characterAt(row + 1, column + 1);
            const std::uint8_t colour = screen.colourAt(row + 1, column + 1);
            const bool blank = character == ' ' || character == 0 || colour == 0;
            if (!glyphStands(frame, column, row, blank ? ' ' : character, colour)) continue;
            textCells_[static_cast<std::size_t>(row * textColumns + column)] = blank ? Blank : Printed;
            if (blank) continue;
            for (int y = 0; y < 8; ++y)
                std::fill_n(&rgb_[static_cast<std::size_t>(((row * 8 + y) * frame.width + column * 8) * 3)], 24,
                            std::uint8_t{0});
        }
    }
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGB8, rgb_.data(), frame.width, frame.height, frame.width * 3);
    for (int row = 0; row < area.rows; ++row) {
        for (int column = 0; column < area.columns; ++column) {
            TermCell& cell = grid.at(column, row);
            cell.character = chafa_canvas_get_char_at(canvas_, column, row);
            gint foreground = 0, background = 0;
            if (depth_ == ColourDepth::Direct) {
                chafa_canvas_get_colors_at(canvas_, column, row, &foreground, &background);
            } else {
                chafa_canvas_get_raw_colors_at(canvas_, column, row, &foreground, &background);
            }
            cell.foreground = std::max(foreground, 0);
            cell.background = std::max(background, 0);
        }
    }
    // A run of characters from the cell where its first one stood, one terminal cell a
    // character.
    const std::int32_t black = terminalColour((*frame.palette)[0], depth_);
    textColumns_ = textColumns;
    textRows_ = textRows;
    textTerminalColumn_.resize(static_cast<std::size_t>(textColumns * textRows));
    textTerminalRow_.resize(static_cast<std::size_t>(textRows));
    auto rowHasText = [&](int row) {
        const auto begin = textCells_.begin() + static_cast<std::ptrdiff_t>(row * textColumns);
        return std::find(begin, begin + textColumns, Printed) != begin + textColumns;
    };
    // Each text row on the terminal row through its middle; where a picture has fewer rows
    // than the text, rows that hold text move apart so that none covers another.
    int previous = -1;
    for (int row = 0; row < textRows; ++row) {
        int terminalRow = std::min(area.rows - 1, (row * 8 + 4) * area.rows / frame.height);
        if (rowHasText(row)) terminalRow = std::max(terminalRow, previous + 1);
        textTerminalRow_[static_cast<std::size_t>(row)] = terminalRow;
        if (rowHasText(row)) previous = terminalRow;
    }
    int following = area.rows;
    for (int row = textRows - 1; row >= 0; --row) {
        if (!rowHasText(row)) continue;
        int& terminalRow = textTerminalRow_[static_cast<std::size_t>(row)];
        terminalRow = std::max(0, std::min(terminalRow, following - 1));
        following = terminalRow;
    }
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
            TermCell& cell = grid.at(next++, terminalRow);
            cell.character = kind == Blank ? U' ' : cp437ToUnicode(screen.characterAt(row + 1, column + 1));
            cell.foreground = terminalColour((*frame.palette)[screen.colourAt(row + 1, column + 1)], depth_);
            cell.background = black;
        }
    }
}

std::pair<int, int> PicturePainter::cellOfText(int column, int row) const {
    if (textColumns_ == 0 || textRows_ == 0) return {0, 0};
    column = std::clamp(column, 0, textColumns_ - 1);
    row = std::clamp(row, 0, textRows_ - 1);
    return {textTerminalColumn_[static_cast<std::size_t>(row * textColumns_ + column)],
            textTerminalRow_[static_cast<std::size_t>(row)]};
}

}  // namespace korvane::terminal
