// Pointer presses, screen by screen: a script with `click` shows, at every idle point, the
// screens of the script with the keys that the click stands for; a click on anything else,
// during a computer turn or during a pause changes nothing; a whole game played by clicks
// is the same game as by keys, to the final count. Click places are written out in pixels
// here, from the screens' layout, not taken from the game's tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/Game.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/KeyQueue.h"
#include "platform/Pc.h"
#include "support/Reversi.h"

namespace korvane::testing {
namespace {

std::uint64_t fingerprint(const Screen& screen) {
    const IndexedFrame frame = screen.frame();
    std::uint64_t hash = 1469598103934665603ull ^ static_cast<std::uint64_t>(frame.width);
    for (int i = 0; i < frame.width * frame.height; ++i)
        hash = (hash ^ frame.indices[i]) * 1099511628211ull;
    return hash;
}

// The headless host, recording the picture at every idle point. With `busyPress`, it also
// presses there at every pump and every timed wait, while the program is busy, and then
// wakes the next idle wait once with nothing typed, as a host may for anything.
class RecordingHost final : public Host {
  public:
    RecordingHost(std::string_view script, std::optional<PointerPress> busyPress)
        : inner_(parseKeyScript(script), 12 * 3600.0), busyPress_(busyPress) {}

    Ticks now() override { return inner_.now(); }
    void pump(KeyQueue& keys, const Screen& screen) override {
        pressWhileBusy(keys);
        inner_.pump(keys, screen);
    }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override {
        if (deadline) {
            pressWhileBusy(keys);
        } else if (pressedWhileBusy_) {
            pressedWhileBusy_ = false;
            return;
        } else {
            screens.push_back(fingerprint(screen));
        }
        inner_.wait(keys, screen, deadline);
    }

    std::vector<std::uint64_t> screens;

  private:
    void pressWhileBusy(KeyQueue& keys) {
        if (!busyPress_) return;
        keys.press(*busyPress_);
        pressedWhileBusy_ = true;
    }
    HeadlessHost inner_;
    std::optional<PointerPress> busyPress_;
    bool pressedWhileBusy_ = false;
};

struct Recorded {
    int status = -1;
    std::vector<std::uint64_t> screens;  // at every idle point, and the last screen
};

Recorded record(const std::string& script, std::optional<PointerPress> busyPress = std::nullopt) {
    RecordingHost host(script, busyPress);
    Pc pc(host);
    Recorded result;
    result.status = runToExit(pc);
    result.screens = std::move(host.screens);
    result.screens.push_back(fingerprint(pc.screen));
    return result;
}

// "" when the two runs ended alike and showed the same screens at the same idle points.
std::string compareRuns(const Recorded& one, const Recorded& other) {
    if (one.status != other.status)
        return "status " + std::to_string(one.status) + " against " + std::to_string(other.status);
    if (one.screens.size() != other.screens.size())
        return std::to_string(one.screens.size()) + " idle points against " + std::to_string(other.screens.size());
    for (std::size_t i = 0; i < one.screens.size(); ++i)
        if (one.screens[i] != other.screens[i]) return "the screens differ at idle point " + std::to_string(i + 1);
    return "";
}

// Where each screen is reached. Colours 9 (player 1) and 12.
constexpr const char* videoType = "Space ";
constexpr const char* colours = "Space \"2\" ";
constexpr const char* players = "Space \"2\" {\"9\" Enter} {\"12\" Enter} ";
constexpr const char* twoPlayers = "Space \"2\" {\"9\" Enter} {\"12\" Enter} \"2\" ";
constexpr const char* onePlayer = "Space \"2\" {\"9\" Enter} {\"12\" Enter} \"1\" ";
// The computer moves first and Esc, typed ahead, ends the game during its turn.
constexpr const char* finalCount = "Space \"1\" {\"12\" Enter} {\"9\" Enter} {\"1\" Esc} ";

struct ClickCase {
    const char* name;
    const char* start;
    const char* clicks;
    const char* keys;  // what the clicks stand for; a key ignored there for a click on nothing
};
void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

// Text mode: cells of 8 x 16 in 640 x 400. Graphics modes: cells of 8 x 8 in 320 x 200. Board
// cell (c, r) spans x 15 + 20c to 35 + 20c and y 15 + 16r to 31 + 16r; the cursor starts on
// (4, 4), and the first mover's legal cells include (6, 4) and (4, 6).
const ClickCase clickCases[] = {
    {"TitleAnywhere", "", "click 600 390", "Space"},
    {"TitleCorner", "", "click 0 0", "Space"},
    {"Ega", videoType, "click 20 70", "\"1\""},
    {"VgaLastCharacter", videoType, "click 47 95", "\"2\""},
    {"PastTheVgaLine", videoType, "click 48 90 \"1\"", "\"3\" \"1\""},
    {"VideoTypeHeading", videoType, "click 20 40 \"2\"", "\"3\" \"2\""},
    {"LegendTwelve", colours, "click 30 100", "{\"12\" Enter}"},
    {"LegendBlack", colours, "click 4 4", "{\"0\" Enter}"},
    {"LegendAfterTypedDigit", colours, "\"1\" click 10 44", "\"1\" {\"5\" Enter}"},
    {"LegendOutOfRangeAskedAgain", colours, "\"1\" click 10 124", "\"1\" {\"15\" Enter}"},
    {"SecondPrompt", colours, "click 30 4 click 100 108", "{\"0\" Enter} {\"13\" Enter}"},
    {"LegendScrolledByWrongAnswers", colours,
     "{\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} "
     "{\"16\" Enter} click 40 60",
     "{\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} "
     "{\"16\" Enter} {\"9\" Enter}"},
    // Refused text, an overflow and a D exponent scroll the legend four rows, where "9 = LIGHT
    // BLUE" is row 6; the answer scrolls it once more, and row 1 is then "5 = MAGENTA".
    {"LegendScrolledByRefusedText", colours, "{\"abc\" Enter} {\"&HFFFF\" Enter} {\"1d1\" Enter} click 40 44 click 4 4",
     "{\"abc\" Enter} {\"&HFFFF\" Enter} {\"1d1\" Enter} {\"9\" Enter} {\"5\" Enter}"},
    // A refused answer whose wrapped row reads "9 = LIGHT BLUE" in colour 15: 17 characters
    // fill row 18 after the prompt, the rest starts row 19. Only the legend as printed counts.
    {"TypedAnswerThatReadsLikeALegendLine", colours, "\"xxxxxxxxxxxxxxxxx9 = LIGHT BLUE\" Enter click 4 148",
     "\"xxxxxxxxxxxxxxxxx9 = LIGHT BLUE\" Enter F1"},
    {"TypedLegendLineAfterTheLegendScrolled", colours,
     "{\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} "
     "\"xxxxxxxxxxxxxxxxx15 = BRIGHT WHITE\" Enter click 4 164 click 4 92",
     "{\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} {\"16\" Enter} "
     "\"xxxxxxxxxxxxxxxxx15 = BRIGHT WHITE\" Enter F1 {\"15\" Enter}"},
    {"PastTheLegendText", colours, "click 112 100", "F1"},
    {"BlankRowUnderTheLegend", colours, "click 10 132", "F1"},
    {"ThePromptItself", colours, "click 10 140", "F1"},
    {"OffTheGraphicsPicture", colours, "click 400 100", "F1"},
    {"OffTheBoardInTheTextModesPixels", twoPlayers, "click 500 300", "\"x\""},
    {"OnePlayer", players, "click 250 84", "\"1\""},
    {"TwoPlayers", players, "click 287 103", "\"2\""},
    {"PlayersHeading", players, "click 260 68", "\"3\""},
    {"BoardDuringThePlayersQuestion", players, "click 145 87", "\"3\""},
    {"LegalCell", twoPlayers, "click 145 87", "{Right Right Enter}"},
    {"LegalCellBelow", twoPlayers, "click 105 119", "{Down Down Enter}"},
    {"GridLineBelongsToTheCellRightOfIt", twoPlayers, "click 135 80", "{Right Right Enter}"},
    {"OccupiedCell", twoPlayers, "click 105 87", "Enter"},
    {"IllegalCornerCell", twoPlayers, "click 25 23", "{Left Left Left Left Up Up Up Up Enter}"},
    {"BottomRightEdge", twoPlayers, "click 215 175", "{Right Right Right Right Right Down Down Down Down Down Enter}"},
    {"ComputerReplies", onePlayer, "click 145 87 click 105 87", "{Right Right Enter} {Left Left Enter}"},
    {"Pass", twoPlayers, "click 250 155", "\"P\""},
    {"PassThenMove", twoPlayers, "click 295 159 click 125 119", "\"P\" {Right Down Down Enter}"},
    {"Quit", twoPlayers, "click 250 170", "\"Q\""},
    {"PastTheQuitLegend", twoPlayers, "click 296 170", "\"x\""},
    {"Heading", twoPlayers, "click 270 12", "\"x\""},
    {"TurnIndicator", twoPlayers, "click 275 30", "\"x\""},
    {"FrameOutsideTheBoard", twoPlayers, "click 5 5", "\"x\""},
    {"Yes", finalCount, "click 115 195", "\"Y\""},
    {"No", finalCount, "click 128 199", "\"N\""},
    {"SlashBetweenTheAnswers", finalCount, "click 122 195", "\"x\""},
    {"ReplayQuestionText", finalCount, "click 20 195", "\"x\""},
    {"FinalCountOnTheBoard", finalCount, "click 105 87", "\"x\""},
};

class Click : public ::testing::TestWithParam<ClickCase> {};

TEST_P(Click, ShowsTheScreensOfTheKeysItStandsFor) {
    const ClickCase& c = GetParam();
    const Recorded clicks = record(std::string(c.start) + c.clicks);
    const Recorded keys = record(std::string(c.start) + c.keys);
    EXPECT_EQ(compareRuns(clicks, keys), "");
}

INSTANTIATE_TEST_SUITE_P(Clicks, Click, ::testing::ValuesIn(clickCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The table compares two runs: a click that acts and a key that does nothing must differ,
// or a comparison that always agreed would go unseen.
TEST(Clicks, AChoiceAndANothingDiffer) {
    EXPECT_NE(compareRuns(record(std::string(videoType) + "click 20 70"), record(std::string(videoType) + "\"3\"")),
              "");
    EXPECT_NE(compareRuns(record(std::string(twoPlayers) + "click 145 87"), record(std::string(twoPlayers) + "\"x\"")),
              "");
}

// A walk across the whole board is 18 arrows and Enter: more than the 15-key buffer holds.
// The click takes them all at its one idle point; the keys typed one at a time show the same
// screens on the way, and the same screen at the end.
TEST(Clicks, TheLongestWalkNeedsNoBuffer) {
    const std::string start = std::string(twoPlayers) + "click 25 23 ";
    std::string keys = std::string(twoPlayers) + "{Left Left Left Left Up Up Up Up Enter} ";
    for (int i = 0; i < 9; ++i)
        keys += "Right ";
    for (int i = 0; i < 9; ++i)
        keys += "Down ";
    keys += "Enter";
    const Recorded byClicks = record(start + "click 205 167");
    const Recorded byKeys = record(keys);
    EXPECT_EQ(byClicks.status, byKeys.status);
    ASSERT_EQ(byClicks.screens.size() + 18, byKeys.screens.size());
    // Up to the idle point of the long walk the runs agree, and from its end on.
    const auto before = static_cast<long>(byClicks.screens.size()) - 2;
    EXPECT_EQ(std::vector(byClicks.screens.begin(), byClicks.screens.begin() + before),
              std::vector(byKeys.screens.begin(), byKeys.screens.begin() + before));
    EXPECT_EQ(std::vector(byClicks.screens.end() - 2, byClicks.screens.end()),
              std::vector(byKeys.screens.end() - 2, byKeys.screens.end()));
}

// Presses while the program is busy: in a one-player game with the computer's replies, a
// refused move's one-second pause and the occupied cell's pause, a press on the quit legend
// and one on a legal cell are made at every pump and every timed wait. None of them acts,
// then or later.
TEST(Clicks, DuringAComputerTurnOrAPauseChangeNothing) {
    const std::string game =
        std::string(onePlayer) + "{Right Right Enter} Enter {Up Enter} {Down Down Down Enter} \"q\"";
    const Recorded quiet = record(game);
    ASSERT_EQ(quiet.status, 0);
    for (const PointerPress press : {PointerPress{250, 170}, PointerPress{25, 23}, PointerPress{145, 87}}) {
        EXPECT_EQ(compareRuns(record(game, press), quiet), "") << press.x << "," << press.y;
    }
}

std::string cellClick(int cell) {
    return "click " + std::to_string(25 + 20 * (cell % 10)) + " " + std::to_string(23 + 16 * (cell / 10)) + "\n";
}

std::string keyName(const KeyValue& key) {
    return key.isExtended(scan::Right)  ? "Right "
           : key.isExtended(scan::Left) ? "Left "
           : key.isExtended(scan::Up)   ? "Up "
           : key.isExtended(scan::Down) ? "Down "
                                        : "Enter\n";
}

// Two whole games of planned moves, with passes, each by clicks and by keys typed one at a
// time: every screen the clicks showed, the keys showed in the same order, and the two runs
// end on the same final count and the same answer.
TEST(Clicks, AWholeGameByClicksIsTheGameByKeys) {
    for (std::uint32_t seed : {3u, 11u}) {
        std::vector<PlannedTurn> plan;
        std::uint32_t planSeed = seed;
        planGame(planSeed, 9, 12, plan);
        plan.insert(plan.begin(), 2, PlannedTurn{true, 0});
        std::string byClicks = twoPlayers, byKeys = twoPlayers;
        Reversi model(9, 12);
        int cursor = 44;
        for (const PlannedTurn& turn : plan) {
            if (turn.pass) {
                byClicks += "click 260 156\n";
                byKeys += "\"p\"\n";
                model.pass();
                continue;
            }
            byClicks += cellClick(turn.cell);
            std::vector<KeyValue> keys;
            keysForPlacing(cursor, turn.cell, keys);
            for (const KeyValue& key : keys)
                byKeys += keyName(key);
            cursor = turn.cell;
            ASSERT_TRUE(model.place(turn.cell % 10, turn.cell / 10));
        }
        ASSERT_EQ(model.discs(), 100);
        byClicks += "click 130 195";
        byKeys += "\"N\"";
        const Recorded clicks = record(byClicks), keys = record(byKeys);
        EXPECT_EQ(clicks.status, 0);
        EXPECT_EQ(keys.status, 0);
        // The clicks' screens, in order, among the keys' screens (which also show the walks).
        std::size_t found = 0;
        for (std::uint64_t screen : keys.screens)
            if (found < clicks.screens.size() && clicks.screens[found] == screen) ++found;
        EXPECT_EQ(found, clicks.screens.size()) << "seed " << seed;
        // The final count is the screen before the answer.
        ASSERT_GE(clicks.screens.size(), 2u);
        ASSERT_GE(keys.screens.size(), 2u);
        EXPECT_EQ(clicks.screens[clicks.screens.size() - 2], keys.screens[keys.screens.size() - 2]) << "seed " << seed;
        EXPECT_GT(clicks.screens.size(), plan.size()) << "an idle point for every turn";
    }
}

}  // namespace
}  // namespace korvane::testing
