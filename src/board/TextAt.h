// Every message of the game is a line printed at a fixed row and column of the text grid, and
// erased by blanks printed over a span of that row.
#pragma once

#include <string_view>

#include "platform/Screen.h"

namespace korvane {

// The text grid of the graphics modes, where every placed text of the game is shown.
inline constexpr int GraphicsTextColumns = 40;

// Cells of one text row: `width` of them from `column` on, 1-based.
struct TextSpan {
    int row, column, width;
    friend constexpr bool operator==(const TextSpan&, const TextSpan&) = default;
    // Whether it lies in one row of the grid: printed there, it neither wraps nor starts a row early.
    constexpr bool fitsGrid() const {
        return row >= 1 && row <= Screen::TextRows && column >= 1 && width >= 0 &&
               column + width - 1 <= GraphicsTextColumns;
    }
    constexpr bool covers(const TextSpan& other) const {
        return row == other.row && column <= other.column && other.column + other.width <= column + width;
    }
};

// Blanks that erase a text wider than it is, from `column` on along the text's own row.
struct WiderBlanks {
    int column = 0, width = 0;
};

// A text at a place of the 40 x 25 grid; `key` is what choosing it types (0 when it is no
// choice). It is erased by blanks over its own span unless `wider` names more cells.
struct PlacedText {
    int row, column;
    std::string_view text;
    char key = 0;
    WiderBlanks wider{};

    constexpr TextSpan span() const { return {row, column, static_cast<int>(text.size())}; }
    constexpr TextSpan eraser() const { return wider.width == 0 ? span() : TextSpan{row, wider.column, wider.width}; }
    // What every table of texts asserts: the text and its eraser stay in the grid, and the
    // eraser leaves nothing of the text behind.
    constexpr bool erasable() const { return span().fitsGrid() && eraser().fitsGrid() && eraser().covers(span()); }
};

// Every text of a table is erasable; for the tables' static_asserts.
template <typename Texts>
constexpr bool allErasable(const Texts& texts) {
    for (const PlacedText& t : texts)
        if (!t.erasable()) return false;
    return true;
}

// Sets the text position, then prints the text and a line end.
inline void printLineAt(Screen& screen, int row, int column, std::string_view text) {
    screen.setTextPosition(row, column);
    screen.printText(text, true);
}

inline void printLineAt(Screen& screen, const PlacedText& text) {
    printLineAt(screen, text.row, text.column, text.text);
}

// Prints the text's eraser, with a line end as after the text.
inline void eraseLineAt(Screen& screen, const PlacedText& text) {
    constexpr std::string_view blanks = "                                        ";
    static_assert(blanks.size() == GraphicsTextColumns);
    const TextSpan eraser = text.eraser();
    printLineAt(screen, eraser.row, eraser.column, blanks.substr(0, static_cast<std::size_t>(eraser.width)));
}

}  // namespace korvane
