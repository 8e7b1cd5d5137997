// Text on the screen: the cursor, printing with wrapping, and the scrolling text window.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "Font.h"
#include "Screen.h"

namespace korvane {

void Screen::setTextPosition(int row, int column) {
    row_ = std::clamp(row, 1, TextRows);
    column_ = std::clamp(column, 1, columns_);
    ++version_;  // the cursor overlay moves
}

void Screen::setTextColour(int colour) {
    // The cursor is drawn in the text colour, so a new colour is a changed picture.
    if (colour != textColour_) ++version_;
    textColour_ = colour;
}

void Screen::printText(std::string_view text, bool withLineEnd) {
    const int length = static_cast<int>(text.size());
    // An item that does not fit in the rest of the row starts on the next one.
    if (column_ > 1 && column_ - 1 + length > columns_) lineEnd();
    for (char c : text)
        putCharacter(static_cast<std::uint8_t>(c));
    if (withLineEnd) lineEnd();
    touch();
}

void Screen::printNumber(int n) {
    std::array<char, 16> text{};
    text[0] = n < 0 ? '-' : ' ';
    const unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    char* end = std::to_chars(text.data() + 1, text.data() + text.size() - 1, magnitude).ptr;
    *end++ = ' ';
    printText(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())), true);
}

std::uint8_t Screen::characterAt(int row, int column) const {
    if (row < 1 || row > TextRows || column < 1 || column > columns_) return ' ';
    return cells_[(row - 1) * columns_ + column - 1].character;
}

std::uint8_t Screen::colourAt(int row, int column) const {
    if (row < 1 || row > TextRows || column < 1 || column > columns_) return 0;
    return cells_[(row - 1) * columns_ + column - 1].colour;
}

void Screen::putCharacter(std::uint8_t character) {
    if (column_ > columns_) lineEnd();
    const std::uint8_t colour = drawColour(textColour_);
    cells_[(row_ - 1) * columns_ + column_ - 1] = Cell{character, colour};
    markTextRows(row_ - 1, row_);
    if (graphics()) {
        // The whole 8 x 8 cell is written: the glyph in the text colour, the rest black.
        const Glyph8x8& glyph = font8x8[character];
        const int left = (column_ - 1) * 8;
        const int top = (row_ - 1) * 8;
        // Its rows are stamped above, once for the cell rather than once a pixel.
        for (int y = 0; y < 8; ++y) {
            std::uint8_t* out = &pixels_[(top + y) * Width + left];
            for (int x = 0; x < 8; ++x)
                out[x] = (glyph[y] >> (7 - x)) & 1 ? colour : 0;
        }
    }
    ++column_;
}

void Screen::lineEnd() {
    if (row_ >= WindowRows) {
        scrollWindow();
        row_ = WindowRows;
    } else {
        ++row_;
    }
    column_ = 1;
    touch();
}

void Screen::scrollWindow() {
    const int rowBytes = Width * 8;
    std::memmove(pixels_.data(), pixels_.data() + rowBytes, static_cast<std::size_t>(rowBytes * (WindowRows - 1)));
    std::fill_n(pixels_.data() + rowBytes * (WindowRows - 1), rowBytes, std::uint8_t{0});
    std::copy(cells_.begin() + columns_, cells_.begin() + columns_ * WindowRows, cells_.begin());
    std::fill_n(cells_.begin() + columns_ * (WindowRows - 1), columns_, Cell{});
    markTextRows(0, WindowRows);
    ++scrolls_;
}

}  // namespace korvane
