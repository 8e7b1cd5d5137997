// Whole two-player games from the title screen to the hundredth disc and on to the next game,
// planned with the rules model and typed at the keyboard; the screen is checked against the
// model after every move and pass, at every final count and at every players prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "board/Discs.h"
#include "game/Game.h"
#include "hosts/common/PngFile.h"
#include "platform/KeyQueue.h"
#include "platform/Pc.h"
#include "platform/ProgramExit.h"
#include "support/HeadlessRun.h"
#include "support/Reversi.h"
#include "support/Scratch.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {
namespace {

int countOf(const Reversi& model, int colour) {
    return static_cast<int>(std::count(model.cells().begin(), model.cells().end(), colour));
}

struct Outcome {
    int status = -1;
    int games = 0;
    int turns = 0;
    int passes = 0;
    int prompts = 0;
};

// Plays the games and checks every screen on the way.
Outcome playAndCheck(char videoKind, int colour1, int colour2, int games, char playersKey) {
    PlannedGames player(videoKind, colour1, colour2, games, playersKey);
    Outcome result;
    std::uint64_t scrollsAtPrompt = 0;
    int lastMover = -1;
    player.atPlayersPrompt = [&](const Screen& screen, const Reversi& start) {
        ++result.prompts;
        SCOPED_TRACE("players prompt of game " + std::to_string(result.prompts));
        EXPECT_EQ(screen.mode(), videoKind == '2' ? ScreenMode::Vga256 : ScreenMode::Ega16);
        // A later game starts with the colour that was to move when the last one ended.
        if (lastMover >= 0) {
            EXPECT_EQ(start.mover(), lastMover);
        }
        EXPECT_EQ(compareBoard(screen, start), "");
        EXPECT_EQ(pixel(screen, 275, 30), start.mover());
        EXPECT_EQ(textAt(screen, 9, 32, 7), "PLAYERS");
        EXPECT_EQ(textAt(screen, 11, 31, 6), "1. ONE");
        EXPECT_EQ(textAt(screen, 13, 31, 6), "2. TWO");
        EXPECT_EQ(textAt(screen, 2, 32, 7), "KORVANE");
        for (int row : {8, 10, 15, 19, 20, 22, 25})
            EXPECT_EQ(rowText(screen, row), std::string(40, ' ')) << "row " << row;
        scrollsAtPrompt = screen.scrollCount();
    };
    player.afterTurn = [&](const Screen& screen, const Reversi& model) {
        ++result.turns;
        const std::string difference = compareBoard(screen, model);
        EXPECT_EQ(difference, "") << "after turn " << result.turns << " of game " << result.prompts;
        EXPECT_EQ(pixel(screen, 275, 30), model.mover()) << "after turn " << result.turns;
        if (!difference.empty()) throw ProgramExit{4};
    };
    player.atFinalScore = [&](const Screen& screen, const Reversi& model) {
        SCOPED_TRACE("final score of game " + std::to_string(result.prompts));
        ASSERT_EQ(model.discs(), 100);
        EXPECT_EQ(compareBoard(screen, model), "");
        const int blue = countOf(model, 9), red = countOf(model, 12);
        EXPECT_EQ(textAt(screen, 8, 31, 10), "  FINAL   ");
        EXPECT_EQ(textAt(screen, 10, 31, 10), "  SCORE   ");
        EXPECT_EQ(screen.colourAt(8, 33), 10);
        EXPECT_EQ(screen.colourAt(10, 33), 10);
        EXPECT_EQ(textAt(screen, 9, 31, 10), std::string(10, ' '));
        // The labels take the turn colours; the numbers beside them are the blue and red counts.
        EXPECT_EQ(textAt(screen, 13, 31, 3), "P1:");
        EXPECT_EQ(textAt(screen, 15, 31, 4), "P2: ");
        for (int column = 31; column <= 33; ++column)
            EXPECT_EQ(screen.colourAt(13, column), model.mover()) << "column " << column;
        for (int column = 31; column <= 34; ++column)
            EXPECT_EQ(screen.colourAt(15, column), model.waiting()) << "column " << column;
        const auto number = [](int n) { return n == 0 ? std::string(5, ' ') : (" " + std::to_string(n) + " "); };
        EXPECT_EQ(textAt(screen, 13, 36, 5), (number(blue) + "     ").substr(0, 5));
        EXPECT_EQ(textAt(screen, 15, 36, 5), (number(red) + "     ").substr(0, 5));
        if (blue > 0) {
            EXPECT_EQ(screen.colourAt(13, 37), 15);
        }
        if (red > 0) {
            EXPECT_EQ(screen.colourAt(15, 37), 15);
        }
        const std::string winner = red < blue ? "BLUE WINS!" : blue < red ? "RED WINS! " : "IT'S A TIE";
        EXPECT_EQ(textAt(screen, 19, 31, 10), winner);
        EXPECT_EQ(screen.colourAt(19, 31), 14);
        EXPECT_EQ(rowText(screen, 20), std::string(40, ' '));
        EXPECT_EQ(rowText(screen, 22), std::string(40, ' '));
        EXPECT_EQ(rowText(screen, 25), "ANOTHER GAME [Y/N] " + std::string(21, ' '));
        for (int column = 1; column <= 18; ++column)
            EXPECT_EQ(screen.colourAt(25, column), 14) << "column " << column;
        // No scroll: the heading is where the new game put it.
        EXPECT_EQ(screen.scrollCount(), scrollsAtPrompt);
        EXPECT_EQ(textAt(screen, 2, 32, 7), "KORVANE");
        lastMover = model.mover();
    };
    ScriptedHost host;
    player.hookTo(host);
    Pc pc(host);
    result.status = runToExit(pc);
    result.games = player.gamesFinished();
    // "N" leaves a cleared text screen.
    if (result.status == 0) {
        EXPECT_EQ(pc.screen.mode(), ScreenMode::Text80);
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(rowText(pc.screen, row), std::string(80, ' ')) << "row " << row;
    }
    return result;
}

struct ColourCase {
    const char* name;
    char videoKind;
    int colour1, colour2;
    char playersKey = '2';
};

// Failures name the case.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

// The counted colours 9 and 12 in both orders, one counted colour against an uncounted one,
// two colours that count for nobody, and a one-player game without the computer's colour, in
// which both sides move from the keyboard.
const ColourCase colourCases[] = {
    {"BlueAgainstRed", '2', 9, 12},          {"RedAgainstBlueOnEga", '1', 12, 9},
    {"BlueAgainstGreen", '2', 9, 2},         {"RedAgainstBlack", '1', 12, 0},
    {"NeitherCounted", '2', 4, 2},           {"BrightWhiteAgainstYellowOnEga", '1', 15, 14},
    {"OnePlayerWithoutRed", '2', 9, 4, '1'},
};

class WholeGames : public ::testing::TestWithParam<ColourCase> {};

TEST_P(WholeGames, TwoGamesFollowTheRulesToTheFinalCount) {
    const ColourCase& c = GetParam();
    const Outcome run = playAndCheck(c.videoKind, c.colour1, c.colour2, 2, c.playersKey);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.games, 2);
    EXPECT_EQ(run.prompts, 2);
    EXPECT_GE(run.turns, 2 * 96);
}

INSTANTIATE_TEST_SUITE_P(Colours, WholeGames, ::testing::ValuesIn(colourCases),
                         [](const auto& param) { return std::string(param.param.name); });

// With neither colour counted, both counts stay 0, nothing is printed beside the labels and
// the game is a tie, whatever the board.
TEST(FinalScore, ColoursThatCountForNobody) {
    PlannedGames player('2', 5, 3, 1);
    std::string rows[3];
    player.atFinalScore = [&](const Screen& screen, const Reversi&) {
        rows[0] = rowText(screen, 13).substr(30);
        rows[1] = rowText(screen, 15).substr(30);
        rows[2] = rowText(screen, 19).substr(30);
    };
    ScriptedHost host;
    player.hookTo(host);
    Pc pc(host);
    EXPECT_THROW(runGame(pc), ProgramExit);
    EXPECT_EQ(rows[0], "P1:       ");
    EXPECT_EQ(rows[1], "P2:       ");
    EXPECT_EQ(rows[2], "IT'S A TIE");
}

// The count reads one pixel of each cell, at (+10, +9): single pixels of colour 9 there are
// counted, and pixels of colour 12 one above or one below that point are not.
TEST(FinalScore, CountsOnePixelOfEachCell) {
    TestPc machine;
    GameState state;
    state.videoKind = '1';
    state.turn = {9, 12};
    machine.screen().setMode(ScreenMode::Ega16);
    drawBoard(machine.pc, state);
    auto mark = [&](int cell, int dy, int colour) {
        const int x = 15 + 20 * (cell % 10) + 10, y = 15 + 16 * (cell / 10) + dy;
        machine.screen().drawLine(x, y, x, y, colour);
    };
    for (int cell = 0; cell < 30; ++cell)
        mark(cell, 9, 9);
    for (int cell = 40; cell < 47; ++cell)
        mark(cell, 9, 12);
    for (int cell = 60; cell < 80; ++cell) {
        mark(cell, 8, 12);
        mark(cell, 10, 12);
    }
    std::string blue, red, winner;
    machine.host.onIdle = [&](KeyQueue& keys, const Screen& screen) {
        blue = textAt(screen, 13, 36, 5);
        red = textAt(screen, 15, 36, 5);
        winner = textAt(screen, 19, 31, 10);
        keys.push(KeyValue::character('N'));
    };
    EXPECT_THROW(showFinalScore(machine.pc, state), ProgramExit);
    EXPECT_EQ(blue, " 30  ");
    EXPECT_EQ(red, " 7   ");
    EXPECT_EQ(winner, "BLUE WINS!");
}

// The answer: keys other than Y and N are dropped and the question stays; "y" starts the next
// game, "n" ends the run.
TEST(FinalScore, OnlyYAndNAnswerTheReplayQuestion) {
    const KeyValue ignored[] = {KeyValue::character(key::Enter), KeyValue::character(key::Esc),
                                KeyValue::character('1'),        KeyValue::character('x'),
                                KeyValue::extended(scan::Up),    KeyValue::character('q')};
    PlannedGames player('2', 9, 12, 1);
    int finals = 0, prompts = 0;
    std::size_t next = 0;
    bool asking = false, stillAsking = false;
    player.atFinalScore = [&](const Screen&, const Reversi&) {
        ++finals;
        asking = true;
    };
    player.atPlayersPrompt = [&](const Screen&, const Reversi&) { ++prompts; };
    ScriptedHost host;
    host.onIdle = [&](KeyQueue& keys, const Screen& screen) {
        if (!asking) {
            player.onIdle(keys, screen);
            if (!asking) return;
            keys.pop();  // the planned answer; this test answers instead
            next = 0;
        }
        if (finals == 1 && next < std::size(ignored)) {
            keys.push(ignored[next++]);
            return;
        }
        stillAsking = rowText(screen, 25).starts_with("ANOTHER GAME [Y/N] ") && screen.mode() == ScreenMode::Vga256;
        keys.push(KeyValue::character(finals == 1 ? 'y' : 'n'));
        asking = false;
    };
    Pc pc(host);
    const int status = runToExit(pc);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(stillAsking);
    EXPECT_EQ(finals, 2);
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(pc.screen.mode(), ScreenMode::Text80);
}

// The same kind of game as a key script on the headless host, with a screenshot after every
// move and pass: each picture, read back from its file, shows the position the rules give.
TEST(ScriptedGame, ScreenshotsAfterEveryTurnShowTheRulesPosition) {
    const Scratch dir;
    std::uint32_t seed = 7;
    std::vector<PlannedTurn> plan;
    planGame(seed, 12, 9, plan);
    // A pass is allowed at any time, also with moves to make: two of them open the game.
    plan.insert(plan.begin(), 2, PlannedTurn{true, 0});
    std::string script = "Space \"1\" \"12\" Enter \"9\" Enter \"2\"\n";
    std::vector<Reversi> expected;
    Reversi model(12, 9);
    int cursor = 44;
    for (const PlannedTurn& turn : plan) {
        if (turn.pass) {
            script += "\"P\"";
            model.pass();
        } else {
            std::vector<KeyValue> keys;
            keysForPlacing(cursor, turn.cell, keys);
            // Every other move is typed as one group of keys, as fast typing queues them.
            const bool group = expected.size() % 2 == 1 && keys.size() <= KeyQueue::Capacity;
            if (group) script += " {";
            for (const KeyValue& key : keys) {
                script += key.isExtended(scan::Right)  ? " Right"
                          : key.isExtended(scan::Left) ? " Left"
                          : key.isExtended(scan::Up)   ? " Up"
                          : key.isExtended(scan::Down) ? " Down"
                                                       : " Enter";
            }
            if (group) script += " }";
            cursor = turn.cell;
            ASSERT_TRUE(model.place(turn.cell % 10, turn.cell / 10));
        }
        expected.push_back(model);
        script += " shot \"" + (dir / ("turn-" + std::to_string(expected.size()) + ".png")).string() + "\"\n";
    }
    script += "\"N\"\n";
    auto run = runProgram(script);
    EXPECT_EQ(run->status, 0);
    ASSERT_EQ(expected.back().discs(), 100);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const IndexedImage shot = readIndexedPng((dir / ("turn-" + std::to_string(i + 1) + ".png")).string());
        ASSERT_EQ(shot.width, 320);
        int wrong = 0;
        for (int cell = 0; cell < 100; ++cell)
            wrong += shot.at(25 + 20 * (cell % 10), 23 + 16 * (cell / 10)) != expected[i].cells()[cell];
        EXPECT_EQ(wrong, 0) << "turn " << i + 1;
        EXPECT_EQ(shot.at(275, 30), expected[i].mover()) << "turn " << i + 1;
    }
}

// Games follow one another without the stack growing: the players prompt of every game is
// reached through the same depth of calls, and shows the same picture as the first one did
// whenever the same colour is to move.
TEST(ManyGames, FollowOneAnotherAtTheSameStackDepthAndFromTheSamePicture) {
    constexpr int games = 40;
    PlannedGames player('1', 9, 12, games);
    std::uintptr_t first = 0, last = 0;
    int prompts = 0, samePicture = 0, compared = 0, firstMover = -1;
    std::vector<std::uint8_t> firstPicture;
    player.atPlayersPrompt = [&](const Screen& screen, const Reversi& start) {
        const auto depth = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        const IndexedFrame frame = screen.frame();
        if (prompts++ == 0) {
            first = depth;
            firstMover = start.mover();
            firstPicture.assign(frame.indices, frame.indices + frame.width * frame.height);
        } else if (start.mover() == firstMover) {
            ++compared;
            samePicture += std::equal(firstPicture.begin(), firstPicture.end(), frame.indices);
        }
        last = depth;
    };
    ScriptedHost host;
    player.hookTo(host);
    Pc pc(host);
    const int status = runToExit(pc);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(player.gamesFinished(), games);
    EXPECT_EQ(prompts, games);
    EXPECT_EQ(first, last);
    EXPECT_GT(compared, 0);
    EXPECT_EQ(samePicture, compared);
}

}  // namespace
}  // namespace korvane::testing
