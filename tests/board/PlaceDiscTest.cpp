// Placing a disc: small positions drawn on a fresh board, one placing each, and the screen
// compared cell by cell with the rules model, pixel by pixel with the picture before.
#include <algorithm>
#include <array>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "BoardFixture.h"
#include "board/PlaceDisc.h"

namespace korvane::testing {
namespace {

constexpr int Occupied = -1;

struct CaptureCase {
    const char* name;
    char videoKind;
    int mover, waiting;
    // "W34 M44": a waiting disc on column 3, row 4 and a mover's disc on column 4, row 4.
    const char* discs;
    int column, row;  // the target
    int turned;       // discs the placing turns; 0 refused as illegal; Occupied
};
// Failures name the case.
void PrintTo(const CaptureCase& c, std::ostream* out) { *out << c.name; }

// The black around the EGA frame reads as the mover's colour 0: a scan that stepped off the
// board would find a closing disc there and capture.
const CaptureCase captureCases[] = {
    {"Right", '2', 9, 12, "W34 M44", 2, 4, 1},
    {"Left", '2', 9, 12, "W54 M44", 6, 4, 1},
    {"Up", '2', 9, 12, "W45 M44", 4, 6, 1},
    {"Down", '2', 9, 12, "W43 M44", 4, 2, 1},
    {"DownRight", '2', 9, 12, "W33 M44", 2, 2, 1},
    {"UpLeft", '2', 9, 12, "W55 M44", 6, 6, 1},
    {"DownLeft", '2', 9, 12, "W53 M44", 6, 2, 1},
    {"UpRight", '2', 9, 12, "W35 M44", 2, 6, 1},
    {"WholeTopRowFromCorner", '2', 9, 12, "W10 W20 W30 W40 W50 W60 W70 W80 M90", 0, 0, 8},
    {"WholeRightColumnFromCorner", '1', 9, 12, "W91 W92 W93 W94 W95 W96 W97 W98 M99", 9, 0, 8},
    {"WholeDiagonalFromCorner", '2', 4, 2, "W88 W77 W66 W55 W44 W33 W22 W11 M00", 9, 9, 8},
    {"AllEightAtOnce", '2', 9, 12, "W54 M64 W34 W24 M14 W43 M42 W45 W46 W47 M48 W55 M66 W33 M22 W35 M26 W53 W62 M71", 4,
     4, 12},
    {"OneLineClosedOneBroken", '2', 9, 12, "W54 M64 W34 M14", 4, 4, 1},
    {"BlockedByEmptyCell", '2', 9, 12, "W34 M54", 2, 4, 0},
    {"DiagonalBlockedByEmptyCell", '2', 9, 12, "W33 M55", 2, 2, 0},
    {"RowRunsToEdge", '1', 0, 12, "W74 W84 W94", 6, 4, 0},
    {"ColumnRunsToTop", '1', 0, 12, "W31 W30", 3, 2, 0},
    {"ColumnRunsToBottom", '1', 0, 12, "W38 W39", 3, 7, 0},
    {"RowRunsToLeftEdge", '1', 0, 12, "W05 W15", 2, 5, 0},
    {"DiagonalReachesLeftEdge", '1', 0, 12, "W04", 1, 3, 0},
    {"DiagonalReachesRightEdge", '1', 0, 12, "W94", 8, 3, 0},
    {"DiagonalReachesTopEdge", '1', 0, 12, "W40", 3, 1, 0},
    {"DiagonalReachesBottomEdge", '1', 0, 12, "W49", 3, 8, 0},
    {"LineToEdgeOnVga", '2', 9, 12, "W74 W84 W94", 6, 4, 0},
    {"OwnDiscNextToTarget", '2', 9, 12, "M34 W44 M54", 2, 4, 0},
    {"OwnDiscsAllAround", '2', 9, 12, "M33 M43 M53 M34 M54 M35 M45 M55 W22 M11", 4, 4, 0},
    {"CornerTopLeft", '2', 9, 12, "W10 M20", 0, 0, 1},
    {"CornerTopRight", '2', 9, 12, "W81 M72", 9, 0, 1},
    {"CornerBottomLeft", '2', 9, 12, "W18 M27", 0, 9, 1},
    {"CornerBottomRightThreeLines", '1', 9, 12, "W88 M77 W98 M97 W89 M79", 9, 9, 3},
    {"LeftEdgeTwoLines", '2', 9, 12, "W15 M25 W14 M23", 0, 5, 2},
    {"OccupiedByMover", '2', 9, 12, "W34 M44 M24", 2, 4, Occupied},
    {"OccupiedByOtherSide", '2', 9, 12, "W24 W34 M44", 2, 4, Occupied},
    // Colour 12 is the computer's only in a one-player game: here its refusals are shown.
    {"OccupiedForRedInATwoPlayerGame", '2', 12, 9, "W24 W34 M44", 2, 4, Occupied},
    {"IllegalForRedInATwoPlayerGame", '2', 12, 9, "W34 M54", 2, 4, 0},
    {"EqualColours", '2', 9, 9, "W34 M44", 2, 4, 0},
    {"ColoursOtherThanTheCountedOnes", '1', 2, 4, "W34 W35 M44 M36", 2, 4, 1},
};

Reversi positionFor(const CaptureCase& c) {
    Reversi position = Reversi::emptyBoard(c.mover, c.waiting);
    std::istringstream words(c.discs);
    std::string word;
    while (words >> word)
        position.set(word[1] - '0', word[2] - '0', word[0] == 'M' ? c.mover : c.waiting);
    return position;
}

bool insideBox(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// The cell whose interior holds the pixel, as column + 10 * row; -1 on grid lines and off the board.
int cellOfPixel(int x, int y) {
    if (x <= board::Left || x >= board::Right || y <= board::Top || y >= board::Bottom) return -1;
    if ((x - board::Left) % 20 == 0 || (y - board::Top) % 16 == 0) return -1;
    return (x - board::Left) / 20 + 10 * ((y - board::Top) / 16);
}

class CaptureTable : public BoardTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureTable, ScreenFollowsTheRules) {
    const CaptureCase& c = GetParam();
    const Reversi before = positionFor(c);
    if (c.turned == Occupied) {
        ASSERT_NE(before.at(c.column, c.row), Reversi::Empty) << "the table's target should hold a disc";
    } else {
        ASSERT_EQ(before.captures(c.column, c.row), c.turned) << "the table and the rules disagree";
    }
    freshBoard(c.videoKind, c.mover, c.waiting);
    drawPosition(before);
    ASSERT_EQ(compareBoard(screen, before), "");
    const std::int16_t discsBefore = state.discCount;
    cursorOn(c.column, c.row);
    const std::vector<std::uint8_t> picture(screen.frame().indices, screen.frame().indices + 320 * 200);
    const Ticks start = host.now();

    placeDisc(*pc, state);

    Reversi after = before;
    const bool placed = c.turned > 0;
    EXPECT_EQ(after.place(c.column, c.row), placed);
    EXPECT_EQ(compareBoard(screen, after), "");
    EXPECT_EQ(state.captureMade, placed ? True : False);
    EXPECT_EQ(state.discCount, discsBefore + (placed ? 1 : 0));
    EXPECT_EQ(state.turn.moverColour, placed ? c.waiting : c.mover);
    EXPECT_EQ(state.turn.waitingColour, placed ? c.mover : c.waiting);
    EXPECT_EQ(pixel(screen, board::IndicatorX, board::IndicatorY), state.turn.moverColour);

    // Nothing outside the board changes but the indicator and the message rows; on the
    // board only the target and the turned cells change.
    int strayPixels = 0;
    std::ostringstream stray;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (pixel(screen, x, y) == picture[y * 320 + x]) continue;
            const int cell = cellOfPixel(x, y);
            const bool allowed =
                insideBox(x, y, 268, 23, 282, 37) ||
                (cell >= 0 && (cell == c.column + 10 * c.row || before.cells()[cell] != after.cells()[cell]));
            if (allowed) continue;
            if (strayPixels++ < 4) stray << "(" << x << "," << y << ") ";
        }
    }
    EXPECT_EQ(strayPixels, 0) << stray.str();

    // The refusal messages, as they stood during the pause, and their erasure.
    const std::string blanks(10, ' ');
    if (c.turned == Occupied) {
        ASSERT_EQ(host.pauses.size(), 1u);
        EXPECT_EQ(host.pauses[0].text(10, 31, 10), "OCCUPIED! ");
        EXPECT_EQ(host.pauses[0].colourOfText(10, 31), 10);
        EXPECT_EQ(host.pauses[0].text(9, 31, 10), blanks);
        EXPECT_EQ(host.pauses[0].length, 18);
    } else if (c.turned == 0) {
        ASSERT_EQ(host.pauses.size(), 1u);
        EXPECT_EQ(host.pauses[0].text(9, 31, 10), " ILLEGAL  ");
        EXPECT_EQ(host.pauses[0].colourOfText(9, 31), 14);
        EXPECT_EQ(host.pauses[0].text(11, 31, 10), "  MOVE!   ");
        EXPECT_EQ(host.pauses[0].colourOfText(11, 31), 14);
        EXPECT_EQ(host.pauses[0].length, 18);
    } else {
        EXPECT_TRUE(host.pauses.empty());
        EXPECT_EQ(host.now(), start);
    }
    for (int row = 9; row <= 11; ++row)
        EXPECT_EQ(rowText(screen, row).substr(30), blanks) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Positions, CaptureTable, ::testing::ValuesIn(captureCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The probe points, pinned one pixel at a time: the neighbour in the scan's direction is a
// single pixel of the other side's colour at the point where that scan reads its cells (and
// seeds its fill), and a disc of the mover closes the line behind it. Any other point reads
// board colour there, and the placing is refused.
struct ProbeCase {
    const char* name;
    int dc, dr;
    int probeY;  // offset from the cell origin; x is always origin + 10
};
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

const ProbeCase probeCases[] = {
    {"Right", +1, 0, 10},     {"Left", -1, 0, 10},   {"Up", 0, -1, 8},        {"Down", 0, +1, 8},
    {"DownRight", +1, +1, 8}, {"UpLeft", -1, -1, 8}, {"DownLeft", -1, +1, 8}, {"UpRight", +1, -1, 8},
};

class ProbePoint : public BoardTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbePoint, EachScanReadsAndSeedsAtItsOwnPoint) {
    const ProbeCase& c = GetParam();
    freshBoard('2', 9, 12);
    const int x = board::cellLeft(4 + c.dc) + 10, y = board::cellTop(4 + c.dr) + c.probeY;
    screen.drawLine(x, y, x, y, 12);
    disc(4 + 2 * c.dc, 4 + 2 * c.dr, 9);
    EXPECT_FALSE(place(4, 4));
    EXPECT_EQ(state.captureMade, True) << "the scan did not read the mark at (" << x << "," << y << ")";
    EXPECT_EQ(pixel(screen, x, y), 9) << "the fill was not seeded on the mark";
    EXPECT_TRUE(host.pauses.empty());
}

INSTANTIATE_TEST_SUITE_P(Scans, ProbePoint, ::testing::ValuesIn(probeCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The target is read at (+10, +10) alone: a single pixel there makes the cell occupied.
TEST_F(BoardTest, TheTargetIsReadAtOnePoint) {
    freshBoard('2', 9, 12);
    drawPosition(Reversi(9, 12));
    const int x = board::cellLeft(6) + 10, y = board::cellTop(4) + 10;
    screen.drawLine(x, y, x, y, 12);
    EXPECT_FALSE(place(6, 4));  // a legal move, were the cell empty
    EXPECT_EQ(state.captureMade, False);
    ASSERT_EQ(host.pauses.size(), 1u);
    EXPECT_EQ(host.pauses[0].text(10, 31, 9), "OCCUPIED!");
}

TEST_F(BoardTest, EqualColoursRefuseEveryCellOfANewGame) {
    freshBoard('2', 9, 9);
    const Reversi start(9, 9);
    drawPosition(start);
    for (int cell = 0; cell < 100; ++cell) {
        if (start.cells()[cell] != Reversi::Empty) continue;
        cursorOn(cell % 10, cell / 10);
        placeDisc(*pc, state);
        ASSERT_EQ(state.captureMade, False) << "column " << cell % 10 << " row " << cell / 10;
    }
    EXPECT_EQ(compareBoard(screen, start), "");
    EXPECT_EQ(state.discCount, 4);
    EXPECT_EQ(host.pauses.size(), 96u);
}

// A key typed during the pause of a refusal ends it early and stays queued for the play loop.
TEST_F(BoardTest, KeyTypedDuringARefusalEndsThePauseAndStaysQueued) {
    for (const auto& [column, row] : {std::array{4, 4}, std::array{0, 0}}) {
        freshBoard('2', 9, 12);
        drawPosition(Reversi(9, 12));
        host.pauses.clear();
        host.onPause = [&](const Screen&) { host.keyAt(host.ticks + 3, keys::Left); };
        const Ticks start = host.now();
        EXPECT_FALSE(place(column, row));
        EXPECT_EQ(state.captureMade, False);
        ASSERT_EQ(host.pauses.size(), 1u) << "column " << column;
        EXPECT_EQ(host.now() - start, 3);
        EXPECT_EQ(pc->keyboard.queue().size(), 1);
        EXPECT_EQ(pc->keyboard.queue().pop(), KeyValue::extended(scan::Left));
        for (int r = 9; r <= 11; ++r)
            EXPECT_EQ(rowText(screen, r).substr(30), std::string(10, ' ')) << "row " << r;
    }
}

// In a one-player game colour 12 is the computer's: its refused trials print nothing, draw
// nothing and take no time.
TEST_F(BoardTest, ComputerRefusalsAreSilent) {
    freshBoard('2', 12, 9, 1);
    drawPosition(Reversi(12, 9));
    const std::vector<std::uint8_t> picture(screen.frame().indices, screen.frame().indices + 320 * 200);
    const Ticks start = host.now();
    for (const auto& [column, row] : {std::array{4, 4}, std::array{0, 0}, std::array{5, 4}, std::array{7, 7}}) {
        state.cursorBox.left = static_cast<std::int16_t>(board::cellLeft(column));
        state.cursorBox.top = static_cast<std::int16_t>(board::cellTop(row));
        placeDisc(*pc, state);
        EXPECT_EQ(state.captureMade, False);
    }
    EXPECT_TRUE(host.pauses.empty());
    EXPECT_EQ(host.now(), start);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), screen.frame().indices));
    EXPECT_EQ(state.turn.moverColour, 12);
}

// The hundredth disc ends the game at once, after the turn has passed and row 9 is blank.
TEST_F(BoardTest, HundredthDiscEndsTheGame) {
    freshBoard('2', 9, 12, 1);
    Reversi position = Reversi::emptyBoard(9, 12);
    for (int cell = 1; cell < 100; ++cell)
        position.set(cell % 10, cell / 10, cell == 9 ? 9 : 12);
    drawPosition(position);
    ASSERT_EQ(state.discCount, 99);
    screen.setTextPosition(9, 31);
    screen.setTextColour(14);
    screen.printText("COMPUTING", true);

    EXPECT_TRUE(place(0, 0));
    position.place(0, 0);
    EXPECT_EQ(compareBoard(screen, position), "");
    EXPECT_EQ(state.discCount, 100);
    EXPECT_EQ(state.turn.moverColour, 12);
    EXPECT_EQ(pixel(screen, board::IndicatorX, board::IndicatorY), 12);
    EXPECT_EQ(rowText(screen, 9).substr(30), std::string(10, ' '));
}

TEST_F(BoardTest, NinetyNinthDiscDoesNotEndTheGame) {
    freshBoard('2', 9, 12);
    Reversi position = Reversi::emptyBoard(9, 12);
    for (int cell = 2; cell < 100; ++cell)
        position.set(cell % 10, cell / 10, cell == 9 ? 9 : 12);
    drawPosition(position);
    ASSERT_EQ(state.discCount, 98);
    EXPECT_FALSE(place(1, 0));
    EXPECT_EQ(state.discCount, 99);
    EXPECT_EQ(state.captureMade, True);
}

}  // namespace
}  // namespace korvane::testing
