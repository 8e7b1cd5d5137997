// Keys typed ahead, many at once, through the whole program: every one of them acts, in the
// order typed, as if each had been typed on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/BoardGeometry.h"
#include "support/HeadlessRun.h"

namespace korvane::testing {
namespace {

TEST(TypingAhead, TwentyDigitsAtOnceAreAllEchoedAtTheColourPrompt) {
    const auto run = runProgram(R"(Space "1" { "12345678901234567890" })");
    ASSERT_EQ(run->status, 3);
    // "SELECT PLAYER 1 COLOR? " and 17 digits fill row 18; the line goes on in row 19.
    EXPECT_EQ(row(run->screen(), 18), "SELECT PLAYER 1 COLOR? 12345678901234567");
    EXPECT_EQ(row(run->screen(), 19), "890");
}

// The 19 keys walk the cursor box to the board's edges and back to cell (6, 4), a placing of
// the first mover's, and place it.
constexpr const char* walk =
    "Right Right Right Right Right Left Left Left Up Up Up Up Down Down Down Down Left Right Enter";
constexpr const char* twoPlayers = R"(Space "2" "9" Enter "12" Enter "2" )";

TEST(TypingAhead, NineteenArrowsAndEnterAtOnceActAsTypedOneByOne) {
    const auto atOnce = runProgram(std::string(twoPlayers) + "{ " + walk + " }");
    const auto oneByOne = runProgram(std::string(twoPlayers) + walk);
    ASSERT_EQ(atOnce->status, 3);
    ASSERT_EQ(oneByOne->status, 3);
    EXPECT_EQ(pixel(atOnce->screen(), board::cellLeft(6) + board::ProbeX, board::cellTop(4) + board::RowProbeY),
              board::Blue)
        << "the walk's Enter placed no disc at (6, 4)";
    const IndexedFrame a = atOnce->screen().frame(), b = oneByOne->screen().frame();
    ASSERT_EQ(a.width * a.height, b.width * b.height);
    EXPECT_TRUE(std::equal(a.indices, a.indices + a.width * a.height, b.indices)) << "the screens differ";
}

}  // namespace
}  // namespace korvane::testing
