/*
 * Reads text from the screen's remembered characters and colours from its current frame. The text
 * helpers build on rowText, which always gives a full row.
 */
#include "ScreenText.h"

namespace korvane::testing {

std::string rowText(const Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= screen.textColumns(); ++column)
        text.push_back(static_cast<char>(screen.characterAt(row, column)));
    return text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string row(const Screen& screen, int r) { return trimmed(rowText(screen, r)); }

std::string textAt(const Screen& screen, int row, int column, int length) {
    // Columns count from 1 but string positions from 0. A length past the row's end is cut short.
    return rowText(screen, row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

int pixel(const Screen& screen, int x, int y) {
    const IndexedFrame frame = screen.frame();
    // Rows follow each other in one array; x and y must lie inside the frame.
    return frame.indices[y * frame.width + x];
}

}  // namespace korvane::testing
