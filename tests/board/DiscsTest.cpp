// Discs, probes and the turn indicator: the pixel facts that every rule of the board relies on.
#include <algorithm>
#include <utility>
#include <vector>

#include "BoardFixture.h"
#include "board/PlaceDisc.h"

namespace korvane::testing {
namespace {

class EveryMode : public BoardTest, public ::testing::WithParamInterface<char> {};

// Every cell of the board, empty and then holding a disc of each colour but the board's.
TEST_P(EveryMode, ProbesOfACellAgreeAndARingOfBoardColourSurroundsEveryDisc) {
    freshBoard(GetParam(), 9, 12);
    for (int pass = 0; pass < 2; ++pass) {
        for (int cell = 0; cell < 100; ++cell) {
            const int left = board::cellLeft(cell % 10), top = board::cellTop(cell / 10);
            const int centre = pixel(screen, left + 10, top + 8);
            EXPECT_EQ(pixel(screen, left + 10, top + 9), centre) << "cell " << cell;
            EXPECT_EQ(pixel(screen, left + 10, top + 10), centre) << "cell " << cell;
            EXPECT_EQ(centre, pass == 0 ? 7 : (cell % 15 < 7 ? cell % 15 : cell % 15 + 1)) << "cell " << cell;
            for (int x = left + 1; x <= left + 19; ++x) {
                for (int y : {top + 1, top + 15})
                    EXPECT_EQ(pixel(screen, x, y), 7) << "(" << x << "," << y << ")";
            }
            for (int y = top + 1; y <= top + 15; ++y) {
                for (int x : {left + 1, left + 2, left + 18, left + 19})
                    EXPECT_EQ(pixel(screen, x, y), 7) << "(" << x << "," << y << ")";
            }
        }
        for (int cell = 0; cell < 100; ++cell)
            disc(cell % 10, cell / 10, cell % 15 < 7 ? cell % 15 : cell % 15 + 1);
    }
}

// The disc spans 15 pixels across and 13 down around its centre, one solid colour.
TEST_P(EveryMode, DiscCoversItsCellAsTheGeometrySays) {
    freshBoard(GetParam(), 9, 12);
    disc(3, 6, 9);
    const int left = board::cellLeft(3), top = board::cellTop(6);
    int minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (int y = top; y <= top + 16; ++y) {
        for (int x = left; x <= left + 20; ++x) {
            if (pixel(screen, x, y) != 9) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    EXPECT_EQ(minX, left + 3);
    EXPECT_EQ(maxX, left + 17);
    EXPECT_EQ(minY, top + 2);
    EXPECT_EQ(maxY, top + 14);
    for (int y = top + 3; y <= top + 13; ++y)
        EXPECT_EQ(pixel(screen, left + 10, y), 9) << "y " << y;
    for (int x = left + 4; x <= left + 16; ++x)
        EXPECT_EQ(pixel(screen, x, top + 8), 9) << "x " << x;
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode, ::testing::Values('1', '2'),
                         [](const auto& param) { return param.param == '1' ? "Ega" : "Vga"; });

// The captured disc has a disc in every neighbouring cell and the cursor box on its outline:
// the fill that turns it must change its own pixels and nothing else.
TEST_F(BoardTest, CaptureFillStaysInsideItsDisc) {
    for (char videoKind : {'1', '2'}) {
        freshBoard(videoKind, 9, 12);
        Reversi position = Reversi::emptyBoard(9, 12);
        for (int column = 3; column <= 5; ++column) {
            for (int row = 3; row <= 5; ++row)
                position.set(column, row, (column + row) % 2 ? 9 : 12);
        }
        position.set(4, 4, 12);
        position.set(4, 3, 12);
        position.set(4, 5, 9);
        drawPosition(position);
        cursorOn(4, 4);  // the box on the captured cell's outline, as after moving over it
        const std::vector<std::uint8_t> picture(screen.frame().indices, screen.frame().indices + 320 * 200);
        ASSERT_EQ(position.captures(4, 2), 2);

        ASSERT_FALSE(place(4, 2));
        position.place(4, 2);
        EXPECT_EQ(compareBoard(screen, position), "");
        int changedOutside = 0, unturned = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int before = picture[y * 320 + x], now = pixel(screen, x, y);
                const bool inTurnedCell = x > 95 && x < 115 && y > 63 && y < 95 && y != 79;
                const bool inTarget = x >= 95 && x <= 115 && y >= 47 && y <= 63;
                const bool inIndicator = x >= 268 && x <= 282 && y >= 23 && y <= 37;
                if (inTurnedCell) {
                    // Exactly the pixels of the old disc turn to the mover's colour.
                    unturned += before == 12 && now != 9;
                    changedOutside += before != 12 && now != before;
                } else if (!inTarget && !inIndicator) {
                    changedOutside += now != before;
                }
            }
        }
        EXPECT_EQ(changedOutside, 0) << "video kind " << videoKind;
        EXPECT_EQ(unturned, 0) << "video kind " << videoKind;
        for (int x = 95; x <= 115; ++x)
            EXPECT_EQ(pixel(screen, x, 95), 0) << "cursor box bottom at x " << x;
    }
}

// Two turn changes give back the pair; each time the whole indicator, outline included,
// takes the new mover's colour.
TEST_F(BoardTest, PassTurnSwapsTheColoursAndRecoloursTheWholeIndicator) {
    freshBoard('2', 9, 12);
    auto indicatorPixels = [&](int colour) {
        int count = 0, others = 0;
        for (int y = 20; y <= 40; ++y) {
            for (int x = 264; x <= 286; ++x) {
                const int p = pixel(screen, x, y);
                count += p == colour;
                others += p != colour && p != 0;
            }
        }
        return std::pair{count, others};
    };
    const auto [size, none] = indicatorPixels(9);
    ASSERT_GT(size, 100);
    ASSERT_EQ(none, 0);
    passTurn(*pc, state);
    EXPECT_EQ(state.turn.moverColour, 12);
    EXPECT_EQ(state.turn.waitingColour, 9);
    EXPECT_EQ(indicatorPixels(12), std::pair(size, 0));
    passTurn(*pc, state);
    EXPECT_EQ(state.turn.moverColour, 9);
    EXPECT_EQ(state.turn.waitingColour, 12);
    EXPECT_EQ(indicatorPixels(9), std::pair(size, 0));
}

// A side may choose black: the indicator goes black on its turn and must come back in the
// other colour on the next one, whole.
TEST_F(BoardTest, IndicatorComesBackAfterABlackTurn) {
    for (const auto& [first, second] : {std::pair{12, 0}, std::pair{0, 12}}) {
        freshBoard('1', first, second);
        int size = 0;
        for (int pass = 0; pass < 3; ++pass) {
            int shown = 0;
            for (int y = 20; y <= 40; ++y) {
                for (int x = 264; x <= 286; ++x) {
                    const int p = pixel(screen, x, y);
                    ASSERT_TRUE(p == 0 || p == 12) << "(" << x << "," << y << ")";
                    shown += p == 12;
                }
            }
            if (state.turn.moverColour == 12) {
                if (size == 0) size = shown;
                EXPECT_EQ(shown, size) << "pass " << pass << " from " << first;
                EXPECT_GT(shown, 100);
            } else {
                EXPECT_EQ(shown, 0) << "pass " << pass << " from " << first;
            }
            passTurn(*pc, state);
        }
    }
}

}  // namespace
}  // namespace korvane::testing
