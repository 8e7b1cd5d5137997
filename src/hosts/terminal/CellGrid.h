// The terminal's cells as the host last sent them, so that a new frame sends only the rows
// that changed. Colours are in the form the terminal takes: 24-bit RGB, a pen of the
// 256-colour palette, or one of the sixteen ANSI pens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Geometry.h"
#include "platform/Palette.h"

namespace korvane::terminal {

enum class ColourDepth { Direct, Indexed256, Indexed16 };

struct TermCell {
    char32_t character = U' ';
    std::int32_t foreground = 0;  // packed 0xRRGGBB for Direct, else a pen
    std::int32_t background = 0;
    friend bool operator==(const TermCell&, const TermCell&) = default;
};

// The terminal's form of one of the PC's colours.
std::int32_t terminalColour(Rgb rgb, ColourDepth depth);
// The nearest colour of the 256-colour palette's cube and grey ramp.
std::uint8_t nearest256(Rgb rgb);

class CellGrid {
  public:
    // A new place or size: every row is sent again. No picture is larger than
    // MaxPictureColumns x MaxPictureRows, and neither is the grid: a larger area is cut there.
    void reset(const CellArea& area);
    const CellArea& area() const { return area_; }

    TermCell& at(int column, int row) {
        return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(area_.columns) +
                      static_cast<std::size_t>(column)];
    }

    // Appends the cells of every row that differ from what was sent, from the first that
    // changed to the last, and remembers them as sent. Returns the number of rows appended.
    int appendChangedRows(ColourDepth depth, std::string& out);

  private:
    CellArea area_;
    std::vector<TermCell> cells_;
    std::vector<TermCell> sent_;
    bool sentValid_ = false;
};

// The attributes that paint cleared cells black, as the PC's border was.
std::string blackBackground(ColourDepth depth);

void appendNumber(std::string& out, int n);
// "ESC [ row ; column H" for a cell counted from 0.
void appendCursorTo(std::string& out, int column, int row);

}  // namespace korvane::terminal
