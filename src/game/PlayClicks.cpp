// Presses on a game's board and side panel: the players question, the cells, the pass and
// quit legends, and the replay question.
#include <algorithm>
#include <cstdlib>

#include "Clicks.h"
#include "ScreenTexts.h"
#include "board/BoardGeometry.h"

namespace korvane {

void PlayersClicks::keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const {
    for (const PlacedText& line : playersPrompt) {
        if (line.key && pressOnText(screen, where, line.row, line.column, line.text))
            keys.add(KeyValue::character(line.key));
    }
}

void PlayClicks::keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const {
    if (where.x >= board::Left && where.x <= board::Right && where.y >= board::Top && where.y <= board::Bottom) {
        // A press on a grid line belongs to the cell right of it or below it; the board's
        // right and bottom edges to the last cells.
        const int column = std::min((where.x - board::Left) / board::CellWidth, board::Columns - 1);
        const int row = std::min((where.y - board::Top) / board::CellHeight, board::Rows - 1);
        const int across = (board::cellLeft(column) - state_.cursorBox.left) / board::CellWidth;
        const int down = (board::cellTop(row) - state_.cursorBox.top) / board::CellHeight;
        for (int i = 0; i < std::abs(across); ++i)
            keys.add(KeyValue::extended(across > 0 ? scan::Right : scan::Left));
        for (int i = 0; i < std::abs(down); ++i)
            keys.add(KeyValue::extended(down > 0 ? scan::Down : scan::Up));
        keys.add(KeyValue::character(key::Enter));
        return;
    }
    for (const PlacedText& legend : keyLegends) {
        if (pressOnText(screen, where, legend.row, legend.column, legend.text))
            keys.add(KeyValue::character(legend.key));
    }
}

void ReplayClicks::keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const {
    const std::string_view text = replayPrompt.text;
    const std::size_t yes = text.find("Y/N");
    for (std::size_t at : {yes, yes + 2}) {
        if (pressOnText(screen, where, replayPrompt.row, replayPrompt.column + static_cast<int>(at),
                        text.substr(at, 1)))
            keys.add(KeyValue::character(text[at]));
    }
}

}  // namespace korvane
