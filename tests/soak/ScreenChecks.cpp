// The soak's invariants, read from the screen's pixels. The reference board comes from
// drawBoard on a screen of its own; everything else is derived from the board rules.
#include "ScreenChecks.h"

#include <sstream>
#include <string_view>

#include "board/BoardGeometry.h"
#include "board/Discs.h"
#include "game/Game.h"
#include "platform/Pc.h"
#include "support/ScreenText.h"
#include "support/ScriptedHost.h"

namespace korvane::soak {
namespace {

using namespace board;

[[noreturn]] void fail(const std::string& what) { throw SoakFailure{what}; }

std::string at(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

std::string textAt(const Screen& screen, int row, int column, int length) {
    return testing::rowText(screen, row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

bool cellInterior(int x, int y) {
    if (x <= Left || x >= Right || y <= Top || y >= Bottom) return false;
    return (x - Left) % CellWidth != 0 && (y - Top) % CellHeight != 0;
}

struct TextArea {
    int row, first, last;  // columns
};

// The text cells the side panel may show in each phase; every other text cell stays black.
std::vector<TextArea> textAreas(Phase phase) {
    switch (phase) {
        case Phase::Players:
            return {{2, 32, 38}, {9, 32, 38}, {11, 31, 36}, {13, 31, 36}};
        case Phase::Play:
            return {{2, 32, 38}, {20, 32, 37}, {22, 32, 37}};
        case Phase::Final:
            // Row 9 keeps "COMPUTING" when Esc ended a computer turn; the legends are blanked.
            return {{2, 32, 38},  {8, 33, 37},  {9, 31, 39},  {10, 33, 37},
                    {13, 31, 40}, {15, 31, 40}, {19, 31, 40}, {25, 1, 19}};
    }
    return {};
}

bool inText(const std::vector<TextArea>& areas, int x, int y) {
    const int row = y / 8 + 1, column = x / 8 + 1;
    for (const TextArea& a : areas)
        if (a.row == row && column >= a.first && column <= a.last) return true;
    return false;
}

}  // namespace

Phase phaseOf(const Screen& screen) {
    if (textAt(screen, 9, 32, 7) == "PLAYERS") return Phase::Players;
    if (textAt(screen, 25, 1, 18) == "ANOTHER GAME [Y/N]") return Phase::Final;
    return Phase::Play;
}

ScreenChecks::ScreenChecks() : discMask_(21 * 17, 0) {
    testing::ScriptedHost host;  // drawing never waits
    Pc pc(host);
    GameState state;
    for (char kind : {'1', '2'}) {
        state.videoKind = kind;
        pc.screen.setMode(kind == '1' ? ScreenMode::Ega16 : ScreenMode::Vga256);
        drawBoard(pc, state);
        const IndexedFrame f = pc.screen.frame();
        (kind == '1' ? ega_ : vga_).assign(f.indices, f.indices + f.width * f.height);
    }
    for (Phase phase : {Phase::Players, Phase::Play, Phase::Final}) {
        std::vector<std::uint8_t>& skip = skip_[static_cast<int>(phase)];
        skip.assign(Screen::Width * Screen::Height, 0);
        const auto areas = textAreas(phase);
        for (int y = 0; y < Screen::Height; ++y)
            for (int x = 0; x < Screen::Width; ++x)
                skip[static_cast<std::size_t>(y * Screen::Width + x)] =
                    cellInterior(x, y) || inText(areas, x, y) ||
                    (x >= IndicatorX - 10 && x <= IndicatorX + 10 && y >= IndicatorY - 8 && y <= IndicatorY + 8);
    }
    pc.screen.setMode(ScreenMode::Ega16);
    drawDisc(pc, 100, 100, 1);
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -10; dx <= 10; ++dx)
            if (pc.screen.readPixel(100 + dx, 100 + dy) == 1) {
                discMask_[static_cast<std::size_t>((dy + 8) * 21 + dx + 10)] = 1;
            }
}

bool ScreenChecks::inDisc(int dx, int dy) const {
    if (dx < -10 || dx > 10 || dy < -8 || dy > 8) return false;
    return discMask_[static_cast<std::size_t>((dy + 8) * 21 + dx + 10)] != 0;
}

void ScreenChecks::check(const Screen& screen, const GameState& state, Phase phase) const {
    const ScreenMode expected = state.videoKind == '2' ? ScreenMode::Vga256 : ScreenMode::Ega16;
    if (screen.mode() != expected) fail("the screen left the game's graphics mode");
    const IndexedFrame frame = screen.frame();
    int discs = 0;
    checkCells(frame.indices, discs);
    checkIndicator(frame.indices, state);
    checkRest(frame.indices, state, phase);
    checkTexts(screen, phase);
    // At the players question discCount still belongs to the previous game: it is set only
    // after the answer. With a colour 7 side the count and the pixels part ways by design:
    // its discs are invisible, its cells read empty and can be played again, and the discs
    // it captures turn into board colour.
    const bool colour7 = state.turn.moverColour == Empty || state.turn.waitingColour == Empty;
    if (phase != Phase::Players && !colour7 && state.discCount != discs) {
        fail("discCount is " + std::to_string(state.discCount) + " but " + std::to_string(discs) +
             " cells hold a disc");
    }
    if (phase == Phase::Play) {
        const CursorBox& b = state.cursorBox;
        if (b.right != b.left + CellWidth || b.bottom != b.top + CellHeight || !onBoard(b.left, b.top))
            fail("the cursor box is not on a cell at an idle point of the play loop");
    }
}

void ScreenChecks::checkCells(const std::uint8_t* pixels, int& discs) const {
    auto pixel = [&](int x, int y) { return static_cast<int>(pixels[y * Screen::Width + x]); };
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            const int left = cellLeft(c), top = cellTop(r);
            const int colour = pixel(left + ProbeX, top + CentreProbeY);
            if (pixel(left + ProbeX, top + CountProbeY) != colour || pixel(left + ProbeX, top + RowProbeY) != colour) {
                fail("the three probes of the cell at " + at(left, top) + " disagree");
            }
            if (colour != Empty) ++discs;
            // Empty: the whole interior is board colour. A disc: exactly the disc's pixels in
            // one colour, inside a ring of board colour that nothing has broken.
            for (int y = top + 1; y < top + CellHeight; ++y) {
                for (int x = left + 1; x < left + CellWidth; ++x) {
                    const int p = pixels[y * Screen::Width + x];
                    const bool disc = colour != Empty && inDisc(x - left - DiscOffsetX, y - top - DiscOffsetY);
                    const int want = disc ? colour : Empty;
                    if (p != want) {
                        fail("the cell at " + at(left, top) + (colour == Empty ? " (empty)" : " (a disc)") +
                             " has colour " + std::to_string(p) + " at " + at(x, y) + " where " + std::to_string(want) +
                             " belongs");
                    }
                }
            }
        }
    }
}

void ScreenChecks::checkIndicator(const std::uint8_t* pixels, const GameState& state) const {
    // Always the mover's disc: a black side's indicator is a black disc, and passTurn draws a
    // black indicator anew (a fill bounded by black could not refill it).
    const int mover = state.turn.moverColour;
    for (int dy = -8; dy <= 8; ++dy) {
        for (int dx = -10; dx <= 10; ++dx) {
            const int p = pixels[(IndicatorY + dy) * Screen::Width + IndicatorX + dx];
            if (p != (inDisc(dx, dy) ? mover : Background))
                fail("the turn indicator does not show colour " + std::to_string(mover));
        }
    }
}

void ScreenChecks::checkRest(const std::uint8_t* pixels, const GameState& state, Phase phase) const {
    const bool vga = state.videoKind == '2';
    const std::vector<std::uint8_t>& reference = vga ? vga_ : ega_;
    const std::vector<std::uint8_t>& skip = skip_[static_cast<int>(phase)];
    // The box is drawn where the person left it. Its right and bottom are never borrowed by
    // the computer (only left and top are, and they stay borrowed when its turn ends the game).
    const int boxRight = state.cursorBox.right, boxBottom = state.cursorBox.bottom;
    const int boxLeft = boxRight - CellWidth, boxTop = boxBottom - CellHeight;
    auto onBox = [&](int x, int y) {
        return ((x == boxLeft || x == boxRight) && y >= boxTop && y <= boxBottom) ||
               ((y == boxTop || y == boxBottom) && x >= boxLeft && x <= boxRight);
    };
    for (int x = boxLeft; x <= boxRight; ++x)
        for (int y : {boxTop, boxBottom})
            if (pixels[y * Screen::Width + x] != Background) fail("the cursor box is broken at " + at(x, y));
    for (int y = boxTop; y <= boxBottom; ++y)
        for (int x : {boxLeft, boxRight})
            if (pixels[y * Screen::Width + x] != Background) fail("the cursor box is broken at " + at(x, y));
    for (int i = 0; i < Screen::Width * Screen::Height; ++i) {
        const int p = pixels[i];
        const int want = reference[static_cast<std::size_t>(i)];
        if (p == want || skip[static_cast<std::size_t>(i)]) continue;
        const int x = i % Screen::Width, y = i / Screen::Width;
        if (onBox(x, y)) continue;
        // Moving the box off a cell redraws its outline in the grid colour, also where it
        // lay on the VGA frame's innermost box: there the edge turns from 31 to 15.
        const bool vgaEdge = vga && want == 31 && p == GridColour && (x == Left || x == Right || y == Top) &&
                             x >= Left && x <= Right && y >= Top && y <= Bottom;
        if (vgaEdge) continue;
        fail("the pixel at " + at(x, y) + " is " + std::to_string(p) + ", not " + std::to_string(want) +
             " as the board was drawn");
    }
}

void ScreenChecks::checkTexts(const Screen& screen, Phase phase) const {
    if (textAt(screen, 2, 32, 7) != "KORVANE") fail("the heading is gone");
    if (phase == Phase::Play) {
        if (textAt(screen, 20, 32, 6) != "\"P\"ass" || textAt(screen, 22, 32, 6) != "\"Q\"uit")
            fail("the key legend is not on rows 20 and 22");
    }
    if (phase == Phase::Final) {
        // The winner line agrees with the colours 9 and 12 on the board.
        int blue = 0, red = 0;
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c) {
                const int p = testing::pixel(screen, cellLeft(c) + ProbeX, cellTop(r) + CountProbeY);
                blue += p == Blue;
                red += p == Red;
            }
        const std::string_view winner = red < blue ? "BLUE WINS!" : blue < red ? "RED WINS! " : "IT'S A TIE";
        if (textAt(screen, 19, 31, 10) != winner)
            fail("the winner line reads '" + textAt(screen, 19, 31, 10) + "' with " + std::to_string(blue) +
                 " blue and " + std::to_string(red) + " red");
    }
}

void ScreenChecks::checkExitScreen(const Screen& screen) {
    if (screen.mode() != ScreenMode::Text80 || screen.textColumns() != 80)
        fail("the program ended outside 80 x 25 text");
    for (int row = 1; row <= Screen::TextRows; ++row)
        if (testing::rowText(screen, row) != std::string(80, ' ')) fail("the screen was not cleared at the end");
}

}  // namespace korvane::soak
