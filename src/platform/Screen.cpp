// Modes, clearing, and the pictures that hosts show.
#include "Screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Font.h"

namespace korvane {

// Switches modes, clears the display and builds what hosts show: a frame of palette indices and a
// cursor overlay. In the graphics modes frame() points straight at the live pixels; in text it
// first has renderText() bring a cached picture up to date with the cells. Changes here raise
// version_, which tells that cache and the hosts that something moved.
Screen::Screen() {
    fillStack_.reserve(4096);
    setMode(ScreenMode::Text80);
}

void Screen::setMode(ScreenMode mode) {
    mode_ = mode;
    columns_ = graphics() ? 40 : 80;
    // The PC's default foreground: light grey in text, the brightest colour in graphics.
    textColour_ = graphics() ? 15 : 7;
    textCursorShown_ = false;
    typingCursor_ = false;
    clear();
}

void Screen::clear() {
    pixels_.fill(0);
    cells_.fill(Cell{});
    // Stamped before touch(), because the stamp is version_ + 1, the value touch() then gives
    // version_.
    markFrameRows(0, static_cast<int>(rowVersions_.size()));
    row_ = 1;
    column_ = 1;
    touch();
}

// Any width but 40 gives 80, and a graphics mode keeps its 40. The clear is needed because
// columns_ is the stride of cells_: old cells would land in the wrong places.
void Screen::setTextSize(int columns) {
    if (!graphics()) columns_ = columns == 40 ? 40 : 80;
    clear();
}

void Screen::showTextCursor() {
    textCursorShown_ = true;
    ++version_;
}

void Screen::setTypingCursor(bool on) {
    if (typingCursor_ == on) return;
    typingCursor_ = on;
    ++version_;
}

// Only the low byte counts. Above 15, EGA clamps and text wraps: 17 becomes 15 in EGA, 1 in text,
// and stays 17 in VGA.
std::uint8_t Screen::drawColour(int colour) const {
    int value = colour & 0xFF;
    if (mode_ == ScreenMode::Ega16 && value > 15) value = 15;
    if (mode_ == ScreenMode::Text80) value &= 0x0F;
    return static_cast<std::uint8_t>(value);
}

IndexedFrame Screen::frame() const {
    if (graphics()) return {Width, Height, pixels_.data(), &paletteFor(mode_), paletteSize(mode_)};
    renderText();
    return {640, 400, textPicture_.data(), &paletteFor(ScreenMode::Text80), 16};
}

CursorOverlay Screen::cursor() const {
    CursorOverlay overlay;
    overlay.visible = typingCursor_ || (!graphics() && textCursorShown_);
    if (!overlay.visible) return overlay;
    // After a full row column_ is columns_ + 1, since wrapping waits for the next character; the
    // cursor then stays on the last cell.
    const int column = std::min(column_, columns_);
    const int cellWidth = graphics() ? 8 : 640 / columns_;
    const int cellHeight = graphics() ? 8 : 16;
    overlay.x = (column - 1) * cellWidth;
    overlay.width = cellWidth;
    // An underline cursor, as the adapters drew it: the cell's last scan lines.
    overlay.height = graphics() ? 1 : 2;
    overlay.y = row_ * cellHeight - overlay.height;
    overlay.colour = drawColour(textColour_);
    return overlay;
}

namespace {

// Each glyph byte as the mask of its 8 (or, in 40 columns, 16 doubled) pixels in memory order,
// leftmost dot first, so that a cell's scan line is a masked word or two instead of a test per
// pixel.
template <int Stretch>
constexpr std::array<std::array<std::uint64_t, Stretch>, 256> glyphMasks() {
    std::array<std::array<std::uint64_t, Stretch>, 256> masks{};
    for (int bits = 0; bits < 256; ++bits)
        for (int x = 0; x < 8 * Stretch; ++x) {
            if (!((bits >> (7 - x / Stretch)) & 1)) continue;
            // drawCell() copies the word to memory as it stands, so the leftmost pixel must be the
            // lowest byte on a little-endian machine and the highest on a big-endian one.
            const int byte = std::endian::native == std::endian::little ? x % 8 : 7 - x % 8;
            masks[bits][x / 8] |= std::uint64_t{0xFF} << (8 * byte);
        }
    return masks;
}

template <int Stretch>
constexpr auto GlyphMasks = glyphMasks<Stretch>();

template <int Stretch>
void drawCell(const Glyph8x16& glyph, std::uint8_t colour, std::uint8_t* out) {
    // The product repeats the colour in all eight bytes, 7 giving 0x0707070707070707. Masked-out
    // bytes become 0, so the background is overwritten too.
    const std::uint64_t colours = colour * std::uint64_t{0x0101010101010101};
    for (int y = 0; y < 16; ++y, out += 640) {
        const auto& mask = GlyphMasks<Stretch>[glyph[y]];
        for (int word = 0; word < Stretch; ++word) {
            const std::uint64_t pixels = mask[word] & colours;
            std::memcpy(out + 8 * word, &pixels, 8);
        }
    }
}

}  // namespace

void Screen::renderText() const {
    if (textPictureVersion_ == version_) return;
    // A new width changes the stride of drawnCells_ as well, so comparing rows with it would mean
    // nothing and every row is redrawn.
    const bool whole = textPicture_.empty() || drawnColumns_ != columns_;
    if (textPicture_.empty()) textPicture_.assign(640 * 400, 0);
    const int cellWidth = 640 / columns_;
    for (int row = 0; row < TextRows; ++row) {
        const Cell* cells = &cells_[row * columns_];
        Cell* drawn = &drawnCells_[row * columns_];
        if (!whole && std::equal(cells, cells + columns_, drawn)) continue;
        std::copy(cells, cells + columns_, drawn);
        std::uint8_t* line = &textPicture_[row * 16 * 640];
        for (int column = 0; column < columns_; ++column) {
            const Cell& cell = cells[column];
            std::uint8_t* out = line + column * cellWidth;
            if (cellWidth == 8)
                drawCell<1>(font8x16[cell.character], cell.colour, out);
            else
                drawCell<2>(font8x16[cell.character], cell.colour, out);
        }
    }
    drawnColumns_ = columns_;
    textPictureVersion_ = version_;
}

}  // namespace korvane
