// Where everything on the board lies, in pixels of the 320 x 200 screen. The position is
// never stored: every rule reads it back from these points.
#pragma once

namespace korvane::board {

inline constexpr int Left = 15, Top = 15, Right = 215, Bottom = 175;  // board outline
inline constexpr int Columns = 10, Rows = 10;
inline constexpr int CellWidth = 20, CellHeight = 16;
inline constexpr int LastLeft = Left + (Columns - 1) * CellWidth;  // 195
inline constexpr int LastTop = Top + (Rows - 1) * CellHeight;      // 159

// A disc's horizontal radius; with the 213/256 circle aspect it is 6 pixels high. This size
// leaves a ring of board colour between every disc and its cell outline, and that ring is
// what stops the fill that turns a captured disc.
inline constexpr double DiscRadius = 7.0;
inline constexpr int DiscOffsetX = 10, DiscOffsetY = 8;  // disc centre from the cell origin

// Probe points, as offsets from a cell's origin.
inline constexpr int ProbeX = 10;
inline constexpr int RowProbeY = 10;    // the target test and the two row scans
inline constexpr int CentreProbeY = 8;  // the other six scans: the disc centre
inline constexpr int CountProbeY = 9;   // the final count

inline constexpr int IndicatorX = 275, IndicatorY = 30;

// Colours with a fixed meaning.
inline constexpr int Background = 0;  // also the cursor box and the indicator fill border
inline constexpr int Empty = 7;       // the board surface; the border of capture fills
inline constexpr int GridColour = 15;
inline constexpr int Blue = 9, Red = 12;  // the colours the final count counts
inline constexpr int ComputerColour = 12;

inline constexpr int cellLeft(int column) { return Left + CellWidth * column; }
inline constexpr int cellTop(int row) { return Top + CellHeight * row; }
inline constexpr int discX(int column) { return cellLeft(column) + DiscOffsetX; }
inline constexpr int discY(int row) { return cellTop(row) + DiscOffsetY; }
inline constexpr bool onBoard(int left, int top) {
    return left >= Left && left <= LastLeft && top >= Top && top <= LastTop;
}

}  // namespace korvane::board
