// Where the PC's screen goes in a terminal of a given size: the text mode cell for cell,
// centred; the graphics modes as the largest 4:3 picture that fits, centred.
#pragma once

#include <optional>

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

// The largest 4:3 picture, or nothing when it would be smaller than the minimum.
std::optional<CellArea> fitPicture(const TerminalSize& size);

}  // namespace korvane::terminal
