// Row-by-row output of the cell grid, with a colour change only where the colour changes.
#include "CellGrid.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/CodePage437.h"

namespace korvane::terminal {
namespace {

// Appends only the parameters, without the opening ESC [ or the closing m, so that a caller can
// join a foreground and a background in one sequence.
void appendColour(std::string& out, std::int32_t value, bool background, ColourDepth depth) {
    switch (depth) {
        case ColourDepth::Direct:
            out += background ? "48;2;" : "38;2;";
            appendNumber(out, (value >> 16) & 0xFF);
            out += ';';
            appendNumber(out, (value >> 8) & 0xFF);
            out += ';';
            appendNumber(out, value & 0xFF);
            break;
        case ColourDepth::Indexed256:
            out += background ? "48;5;" : "38;5;";
            appendNumber(out, value & 0xFF);
            break;
        case ColourDepth::Indexed16: {
            const int pen = value & 0x0F;
            // Pens 0 to 7 start at 30 and pens 8 to 15 at 90, with 10 more for a background: pen 3
            // gives 33 or 43, pen 9 gives 82 + 9 = 91 or 101.
            appendNumber(out, (pen < 8 ? 30 : 90 - 8) + pen + (background ? 10 : 0));
            break;
        }
    }
}

int square(int v) { return v * v; }

}  // namespace

void appendNumber(std::string& out, int n) {
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), n);
    out.append(digits.data(), result.ptr);
}

std::string blackBackground(ColourDepth depth) {
    // The leading 0 clears the attributes in force before the background is set, so for Direct the
    // whole is ESC [0;48;2;0;0;0m.
    std::string out = "\x1b[0;";
    appendColour(out, terminalColour({0, 0, 0}, depth), true, depth);
    out += 'm';
    return out;
}

void appendCursorTo(std::string& out, int column, int row) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

// Finds the best cube colour and the best grey separately and returns the one with the smaller
// squared error. Mid-grey 128,128,128 is 147 from cube level 135 but 0 from grey step 12, so it
// becomes pen 244. A tie goes to the cube, and pens 0 to 15 are never returned.
std::uint8_t nearest256(Rgb rgb) {
    static constexpr std::array<int, 6> levels{0, 95, 135, 175, 215, 255};
    auto nearestLevel = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
        return best;
    };
    const int r = nearestLevel(rgb.r), g = nearestLevel(rgb.g), b = nearestLevel(rgb.b);
    const int cubeError = square(levels[r] - rgb.r) + square(levels[g] - rgb.g) + square(levels[b] - rgb.b);
    // The grey ramp: 232 to 255 are 8, 18, ... 238.
    const int mean = (rgb.r + rgb.g + rgb.b) / 3;
    // Adding 5 before the division rounds to the nearest step, and the clamp holds the ends: a
    // mean of 255 gives 25, cut to 23, which is level 238.
    const int grey = std::clamp((mean - 8 + 5) / 10, 0, 23);
    const int level = 8 + 10 * grey;
    const int greyError = square(level - rgb.r) + square(level - rgb.g) + square(level - rgb.b);
    if (greyError < cubeError) return static_cast<std::uint8_t>(232 + grey);
    return static_cast<std::uint8_t>(16 + 36 * r + 6 * g + b);
}

std::int32_t terminalColour(Rgb rgb, ColourDepth depth) {
    switch (depth) {
        case ColourDepth::Direct:
            return (rgb.r << 16) | (rgb.g << 8) | rgb.b;
        case ColourDepth::Indexed256:
            return nearest256(rgb);
        case ColourDepth::Indexed16:
            break;
    }
    // The nearest of the sixteen colours as ANSI terminals number them (red before blue).
    static constexpr std::array<Rgb, 16> ansi{{{0, 0, 0},
                                               {170, 0, 0},
                                               {0, 170, 0},
                                               {170, 85, 0},
                                               {0, 0, 170},
                                               {170, 0, 170},
                                               {0, 170, 170},
                                               {170, 170, 170},
                                               {85, 85, 85},
                                               {255, 85, 85},
                                               {85, 255, 85},
                                               {255, 255, 85},
                                               {85, 85, 255},
                                               {255, 85, 255},
                                               {85, 255, 255},
                                               {255, 255, 255}}};
    // The largest possible error is 3 * 255 * 255 = 195075, so the first entry always replaces
    // this start; on a tie the lower pen stays.
    int best = 0, bestError = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int error = square(ansi[i].r - rgb.r) + square(ansi[i].g - rgb.g) + square(ansi[i].b - rgb.b);
        if (error < bestError) {
            best = i;
            bestError = error;
        }
    }
    return best;
}

// Both copies are refilled with blanks, so the picture must be written through at() again before
// the next appendChangedRows(). Clearing sentValid_ keeps blank cells from being taken for ones
// the terminal already shows.
void CellGrid::reset(const CellArea& area) {
    area_ = area;
    area_.columns = std::clamp(area.columns, 0, MaxPictureColumns);
    area_.rows = std::clamp(area.rows, 0, MaxPictureRows);
    const std::size_t count = static_cast<std::size_t>(area_.columns) * static_cast<std::size_t>(area_.rows);
    cells_.assign(count, TermCell{});
    sent_.assign(count, TermCell{});
    sentValid_ = false;
}

int CellGrid::appendChangedRows(ColourDepth depth, std::string& out) {
    int sentRows = 0;
    const auto width = static_cast<std::size_t>(area_.columns);
    for (int row = 0; row < area_.rows; ++row) {
        const auto begin = static_cast<std::size_t>(row) * width;
        // Only the stretch from the first cell that changed to the last one.
        std::size_t first = begin, last = begin + width;
        if (sentValid_) {
            // If nothing changed, first runs up to last and the second loop does not start. With
            // changes in columns 10 and 12, columns 10 to 12 are sent, the unchanged 11 included.
            while (first < last && cells_[first] == sent_[first])
                ++first;
            while (last > first && cells_[last - 1] == sent_[last - 1])
                --last;
            if (first == last) continue;
        }
        appendCursorTo(out, area_.left + static_cast<int>(first - begin), area_.top + row);
        // Starting each row without a current colour makes its first cell set both, whatever
        // colours were in force before.
        const TermCell* current = nullptr;
        for (std::size_t i = first; i < last; ++i) {
            const TermCell& cell = cells_[i];
            if (!current || cell.foreground != current->foreground || cell.background != current->background) {
                out += "\x1b[";
                appendColour(out, cell.foreground, false, depth);
                out += ';';
                appendColour(out, cell.background, true, depth);
                out += 'm';
            }
            appendUtf8(out, cell.character);
            current = &cell;
            // Cells outside the stretch already equal their sent copies, so copying these alone
            // brings sent_ level with cells_.
            sent_[i] = cell;
        }
        ++sentRows;
    }
    sentValid_ = true;
    return sentRows;
}

}  // namespace korvane::terminal
