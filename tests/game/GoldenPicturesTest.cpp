// Every golden picture, in one table: each is the screen where its key script, beside it in
// tests/golden, leaves the program waiting. KORVANE_UPDATE_GOLDEN=1 rewrites them all.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "support/Golden.h"
#include "support/HeadlessRun.h"

namespace korvane::testing {
namespace {

struct Golden {
    const char* name;  // NAME.keys and NAME.png in tests/golden
    const char* shows;
};
void PrintTo(const Golden& g, std::ostream* out) { *out << g.name << " (" << g.shows << ")"; }

const Golden goldens[] = {
    {"legend_ega", "the colour legend and the first colour prompt in EGA"},
    {"legend_vga", "the colour legend and the first colour prompt in VGA"},
    {"fresh_ega", "a new two-player game on the EGA board, colours 9 and 12"},
    {"fresh_vga", "a new two-player game on the VGA board, colours 9 and 12"},
};

class GoldenPicture : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenPicture, IsWhatTheScriptLeavesOnTheScreen) {
    const std::string base = std::string(KORVANE_GOLDEN_DIR) + "/" + GetParam().name;
    std::ifstream in(base + ".keys");
    ASSERT_TRUE(in) << "cannot read " << base << ".keys";
    std::ostringstream script;
    script << in.rdbuf();
    const auto run = runProgram(script.str());
    ASSERT_EQ(run->status, 3) << "the script should end where the program waits for a key";
    EXPECT_EQ(compareWithGolden(run->screen(), base + ".png"), "");
}

INSTANTIATE_TEST_SUITE_P(Goldens, GoldenPicture, ::testing::ValuesIn(goldens),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace korvane::testing
