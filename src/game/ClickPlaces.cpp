// Where a press falls on the text grid, and whether it is on a text the screen shows.
#include "Clicks.h"
#include "platform/Screen.h"

namespace korvane {

// Cell size is taken from the frame on show, so the result follows the current mode: in a 320 by
// 200 frame with 40 columns cells are 8 by 8, and a press at x 17, y 8 gives row 2, column 3.
std::optional<TextPlace> textPlaceAt(const Screen& screen, PointerPress where) {
    const IndexedFrame frame = screen.frame();
    // Integer division rounds towards zero, so without this test x = -3 would pass for column 1.
    if (where.x < 0 || where.y < 0 || where.x >= frame.width || where.y >= frame.height) return std::nullopt;
    const int cellWidth = frame.width / screen.textColumns();
    const int cellHeight = frame.height / Screen::TextRows;
    return TextPlace{where.y / cellHeight + 1, where.x / cellWidth + 1};
}

bool pressOnText(const Screen& screen, PointerPress where, int row, int column, std::string_view text) {
    const std::optional<TextPlace> place = textPlaceAt(screen, where);
    if (!place || place->row != row || place->column < column ||
        place->column >= column + static_cast<int>(text.size()))
        return false;
    // The place alone is not enough: the text may have been erased or overprinted since.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (screen.characterAt(row, column + static_cast<int>(i)) != static_cast<unsigned char>(text[i])) return false;
    }
    return true;
}

}  // namespace korvane
