// A new game's screen in both video kinds, from the scripts of its golden pictures: the
// drawing rules checked pixel by pixel on their own, so that a golden refreshed by mistake
// cannot hide a fault.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "support/HeadlessRun.h"

namespace korvane::testing {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool onCursorBox(int x, int y) {
    return ((x == 95 || x == 115) && y >= 79 && y <= 95) || ((y == 79 || y == 95) && x >= 95 && x <= 115);
}
bool onGridLine(int x, int y) {
    const bool vertical = x >= 35 && x <= 195 && (x - 15) % 20 == 0 && y >= 15 && y <= 175;
    const bool horizontal = y >= 31 && y <= 175 && (y - 15) % 16 == 0 && x >= 15 && x <= 215;
    return vertical || horizontal;
}

struct Kind {
    const char* name;
    char key;
};
// Failures name the case.
void PrintTo(const Kind& c, std::ostream* out) { *out << c.name; }

class FreshBoard : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        script = readFile(std::string(KORVANE_GOLDEN_DIR) + "/fresh_" + GetParam().name + ".keys");
        ASSERT_FALSE(script.empty());
        run = runProgram(script);
        // The script ends at the first idle point of the play loop.
        ASSERT_EQ(run->status, 3);
    }
    Screen& screen() { return run->screen(); }
    bool vga() const { return GetParam().key == '2'; }
    std::string script;
    std::unique_ptr<ProgramRun> run;
};

TEST_P(FreshBoard, FrameFollowsTheVideoKind) {
    if (vga()) {
        // Sixteen nested outlines, 16 outside to 31 inside; only the innermost is drawn over.
        for (int k = 0; k < 15; ++k) {
            for (int x = k; x <= 230 - k; ++x) {
                ASSERT_EQ(pixel(screen(), x, k), 16 + k) << "k " << k << " x " << x;
                ASSERT_EQ(pixel(screen(), x, 190 - k), 16 + k) << "k " << k << " x " << x;
            }
            for (int y = k; y <= 190 - k; ++y) {
                ASSERT_EQ(pixel(screen(), k, y), 16 + k) << "k " << k << " y " << y;
                ASSERT_EQ(pixel(screen(), 230 - k, y), 16 + k) << "k " << k << " y " << y;
            }
        }
        // The board's edges keep 31 except where grid lines end on them; the bottom is a grid line.
        for (int x = 15; x <= 215; ++x) {
            EXPECT_EQ(pixel(screen(), x, 15), (x > 15 && x < 215 && (x - 15) % 20 == 0) ? 15 : 31) << "x " << x;
            EXPECT_EQ(pixel(screen(), x, 175), 15) << "x " << x;
        }
        for (int y = 15; y < 175; ++y) {
            const int expected = (y > 15 && (y - 15) % 16 == 0) ? 15 : 31;
            EXPECT_EQ(pixel(screen(), 15, y), expected) << "y " << y;
            EXPECT_EQ(pixel(screen(), 215, y), expected) << "y " << y;
        }
        for (int y = 191; y < 200; ++y) {
            for (int x = 0; x <= 230; ++x)
                ASSERT_EQ(pixel(screen(), x, y), 0) << "(" << x << "," << y << ")";
        }
    } else {
        const int boxes[3][2] = {{15, 15}, {14, 7}, {13, 8}};
        for (const auto& [k, colour] : boxes) {
            for (int x = k; x <= 230 - k; ++x) {
                ASSERT_EQ(pixel(screen(), x, k), colour) << "k " << k << " x " << x;
                ASSERT_EQ(pixel(screen(), x, 190 - k), colour) << "k " << k << " x " << x;
            }
            for (int y = k; y <= 190 - k; ++y) {
                ASSERT_EQ(pixel(screen(), k, y), colour) << "k " << k << " y " << y;
                ASSERT_EQ(pixel(screen(), 230 - k, y), colour) << "k " << k << " y " << y;
            }
        }
        // Nothing of the frame lies outside (13,13)-(217,177).
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x <= 230; ++x) {
                if (x >= 13 && x <= 217 && y >= 13 && y <= 177) continue;
                ASSERT_EQ(pixel(screen(), x, y), 0) << "(" << x << "," << y << ")";
            }
        }
    }
}

TEST_P(FreshBoard, BoardColourGridDiscsAndCursorBox) {
    const struct { int x, y, colour; } discs[] = {{105, 87, 9}, {125, 87, 12}, {105, 103, 12}, {125, 103, 9}};
    int discPixels[4] = {};
    for (int y = 16; y <= 174; ++y) {
        for (int x = 16; x <= 214; ++x) {
            const int p = pixel(screen(), x, y);
            if (onCursorBox(x, y)) {
                ASSERT_EQ(p, 0) << "cursor box (" << x << "," << y << ")";
            } else if (onGridLine(x, y)) {
                ASSERT_EQ(p, 15) << "grid (" << x << "," << y << ")";
            } else if (p != 7) {
                // Off the grid, anything but the board colour belongs to a starting disc.
                bool found = false;
                for (int i = 0; i < 4; ++i) {
                    if (std::abs(x - discs[i].x) <= 7 && std::abs(y - discs[i].y) <= 6) {
                        ASSERT_EQ(p, discs[i].colour) << "(" << x << "," << y << ")";
                        ++discPixels[i];
                        found = true;
                    }
                }
                ASSERT_TRUE(found) << "(" << x << "," << y << ") is " << p;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(discPixels[i], discPixels[0]) << "disc " << i;
        for (int dy : {0, 1, 2})
            EXPECT_EQ(pixel(screen(), discs[i].x, discs[i].y + dy), discs[i].colour) << "disc " << i;
    }
    EXPECT_GT(discPixels[0], 100);
    // Every empty cell reads the board colour at its probes.
    for (int cell = 0; cell < 100; ++cell) {
        const int column = cell % 10, row = cell / 10;
        if ((column == 4 || column == 5) && (row == 4 || row == 5)) continue;
        for (int dy : {8, 9, 10})
            EXPECT_EQ(pixel(screen(), 25 + 20 * column, 15 + 16 * row + dy), 7) << "cell " << cell;
    }
    // The indicator: the same disc in the mover's colour at (275,30), on black.
    int indicator = 0;
    for (int y = 20; y <= 40; ++y) {
        for (int x = 262; x <= 288; ++x) {
            const int p = pixel(screen(), x, y);
            if (p == 0) continue;
            ASSERT_EQ(p, 9) << "(" << x << "," << y << ")";
            ASSERT_TRUE(std::abs(x - 275) <= 7 && std::abs(y - 30) <= 6) << "(" << x << "," << y << ")";
            ++indicator;
        }
    }
    EXPECT_EQ(indicator, discPixels[0]);
}

// The side panel after the players prompt: the heading and the key legend, nothing else.
TEST_P(FreshBoard, SidePanelHoldsTheHeadingAndTheLegend) {
    struct Text {
        int row, column;
        const char* text;
        int colour;
    };
    const Text texts[] = {
        {2, 32, "KORVANE", 15}, {20, 32, "\"", 15}, {20, 33, "P", 10},     {20, 34, "\"ass", 15},
        {22, 32, "\"", 15},     {22, 33, "Q", 10},  {22, 34, "\"uit", 15},
    };
    std::string expected[26];
    for (int row = 1; row <= 25; ++row)
        expected[row] = std::string(40, ' ');
    for (const Text& t : texts) {
        const std::string text = t.text;
        expected[t.row].replace(t.column - 1, text.size(), text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int column = t.column + static_cast<int>(i);
            EXPECT_EQ(screen().colourAt(t.row, column), t.colour) << "row " << t.row << " column " << column;
            // The glyph is drawn in the text colour on black.
            int lit = 0;
            for (int y = (t.row - 1) * 8; y < t.row * 8; ++y) {
                for (int x = (column - 1) * 8; x < column * 8; ++x) {
                    const int p = pixel(screen(), x, y);
                    ASSERT_TRUE(p == 0 || p == t.colour) << "row " << t.row << " column " << column;
                    lit += p != 0;
                }
            }
            EXPECT_GT(lit, 0) << "row " << t.row << " column " << column;
        }
    }
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(rowText(screen(), row), expected[row]) << "row " << row;
    // Below the board and right of it only text cells are drawn; blank ones are black.
    for (int y = 0; y < 200; ++y) {
        for (int x = 232; x < 320; ++x) {
            const int row = y / 8 + 1, column = x / 8 + 1;
            const bool indicator = std::abs(x - 275) <= 7 && std::abs(y - 30) <= 6;
            if (!indicator && screen().characterAt(row, column) == ' ') {
                ASSERT_EQ(pixel(screen(), x, y), 0) << "(" << x << "," << y << ")";
            }
        }
    }
}

TEST_P(FreshBoard, PlayersPromptBeforeTheAnswerAndOnlyOneOrTwoAnswerIt) {
    // Drop the final "2", and type keys that the prompt ignores.
    const std::string prefix = script.substr(0, script.rfind("\"2\""));
    for (const char* ignored : {"", "\"3\"", "\"x\" Right Enter Esc \"0\" \"Q\""}) {
        auto prompt = runProgram(prefix + " " + ignored);
        ASSERT_EQ(prompt->status, 3);
        const Screen& s = prompt->screen();
        EXPECT_EQ(rowText(s, 9).substr(30), " PLAYERS  ") << ignored;
        EXPECT_EQ(rowText(s, 11).substr(30), "1. ONE    ") << ignored;
        EXPECT_EQ(rowText(s, 13).substr(30), "2. TWO    ") << ignored;
        for (int row : {9, 11, 13})
            EXPECT_EQ(s.colourAt(row, 33), 15) << "row " << row;
        // The legend comes only after the answer.
        EXPECT_EQ(rowText(s, 20), std::string(40, ' ')) << ignored;
        EXPECT_EQ(rowText(s, 2).substr(31, 7), "KORVANE");
    }
}

INSTANTIATE_TEST_SUITE_P(VideoKinds, FreshBoard, ::testing::Values(Kind{"ega", '1'}, Kind{"vga", '2'}),
                         [](const auto& param) { return std::string(param.param.name); });

// Player 2's colour is never the first to move on a first game; equal colours give four
// discs of one colour.
TEST(NewGame, EqualColoursDrawFourDiscsOfThatColour) {
    auto run = runProgram("Space \"2\" \"4\" Enter \"4\" Enter \"2\"");
    ASSERT_EQ(run->status, 3);
    for (const auto& [x, y] : {std::pair{105, 87}, {125, 87}, {105, 103}, {125, 103}, {275, 30}})
        EXPECT_EQ(pixel(run->screen(), x, y), 4) << "(" << x << "," << y << ")";
}

}  // namespace
}  // namespace korvane::testing
