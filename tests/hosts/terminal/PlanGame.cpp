// Prints a planned two-player game for the terminal tests: one line a turn, "cell N" (column
// + 10 * row) or "pass", then "count BLUE RED" as the final count shows it when the headless
// host plays the same game by clicks, which must be the rules model's count.
#include <cstdio>
#include <string>
#include <vector>

#include "support/HeadlessRun.h"
#include "support/Reversi.h"

namespace {

// The number printed after a label on a row of the final count, or -1.
int countAfter(const std::string& row, const std::string& label) {
    const std::size_t at = row.find(label);
    return at == std::string::npos ? -1 : std::atoi(row.c_str() + at + label.size());
}

}  // namespace

int main() {
    using namespace korvane::testing;
    std::uint32_t seed = FirstPlanSeed;
    std::vector<PlannedTurn> plan;
    planGame(seed, 9, 12, plan);
    Reversi model(9, 12);
    std::string clicks = "Space \"2\" {\"9\" Enter} {\"12\" Enter} \"2\"\n";
    for (const PlannedTurn& turn : plan) {
        if (turn.pass) {
            model.pass();
            clicks += "click 271 155\n";
            std::puts("pass");
        } else {
            model.place(turn.cell % 10, turn.cell / 10);
            clicks += "click " + std::to_string(25 + 20 * (turn.cell % 10)) + " " +
                      std::to_string(23 + 16 * (turn.cell / 10)) + "\n";
            std::printf("cell %d\n", turn.cell);
        }
    }
    int blue = 0, red = 0;
    for (int colour : model.cells()) {
        blue += colour == 9;
        red += colour == 12;
    }
    // The script runs out at the replay question, with the final count on the screen.
    const auto run = runProgram(clicks);
    const int shownBlue = countAfter(row(run->screen(), 13), "P1:"),
              shownRed = countAfter(row(run->screen(), 15), "P2:");
    if (run->status != 3 || shownBlue != blue || shownRed != red) {
        std::fprintf(stderr,
                     "headless, the game by clicks ended with status %d and %d to %d; the model says %d to %d\n",
                     run->status, shownBlue, shownRed, blue, red);
        return 1;
    }
    std::printf("count %d %d\n", shownBlue, shownRed);
}
