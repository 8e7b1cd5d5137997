// The random typist of the soak, and its checks at idle points.
#include "SoakTypist.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "board/BoardGeometry.h"
#include "platform/Clock.h"
#include "platform/KeyQueue.h"
#include "platform/Screen.h"
#include "support/ScreenText.h"

namespace korvane::soak {
namespace {

using namespace board;

constexpr std::array<std::uint8_t, 20> extendedKeys{
    scan::Up,     scan::Down,   scan::Left,   scan::Right,  scan::Home,   scan::End,    scan::PgUp,
    scan::PgDn,   scan::Ins,    scan::Del,    scan::F1,     scan::F1 + 1, scan::F1 + 2, scan::F1 + 3,
    scan::F1 + 4, scan::F1 + 5, scan::F1 + 6, scan::F1 + 7, scan::F1 + 8, scan::F1 + 9};

// Lines the colour prompt must refuse: not numbers, out of 0..15, or overflowing.
constexpr std::array<std::string_view, 17> refusedLines{"abc",  "99",  "-1",   "40000",  "1..2", "&HG",
                                                        "7 7",  "16",  "&H10", "1e9",    "x",    "+",
                                                        "15.5", "&O8", "&17",  "&HFFFF", "1d1"};

std::string hexOf(int n, int base) {
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[n % base]);
        n /= base;
    } while (n);
    return digits;
}

KeyValue ch(char c) { return KeyValue::character(c); }

}  // namespace

std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The low ten bits of a run's seed pick its setup, so that 1024 consecutive runs cover every
// colour pair with both video kinds and both player counts; the rest seeds the typist.
Plan planFor(std::uint64_t runSeed) {
    const auto c = static_cast<unsigned>(runSeed & 1023);
    Plan plan{};
    plan.colour1 = static_cast<int>((c & 255) >> 4);
    plan.colour2 = static_cast<int>(c & 15);
    plan.videoKind = ((c + (c >> 8)) & 1) ? '2' : '1';
    plan.players = (((c >> 1) + (c >> 9)) & 1) ? '2' : '1';
    plan.breakInPrompt = ((runSeed >> 10) % 64) == 0;
    return plan;
}

SoakTypist::SoakTypist(std::uint64_t runSeed, std::uint64_t keyBudget, const ScreenChecks& checks, Counters& counters,
                       const GameState& state, testing::ScriptedHost& host)
    : rng_(runSeed),
      plan_(planFor(runSeed)),
      budget_(keyBudget),
      checks_(checks),
      counters_(counters),
      state_(state),
      host_(host) {
    host.ticks = static_cast<Ticks>(static_cast<double>(rng_.below(86400)) * TicksPerSecond);
    host.record = false;  // runs of a million keys
    host.onIdle = [this](KeyQueue& keys, const Screen& screen) { onIdle(keys, screen); };
    host.onPump = [this](KeyQueue& keys, const Screen&) { onPump(keys); };
    host.onPause = [this](const Screen&) { onPause(); };
    planSetup();
}

KeyValue SoakTypist::spend(KeyValue key) {
    // The budget counts the keys of the games only, so that every run reaches its board.
    if (inGame_) {
        if (budget_ == 0) throw BudgetSpent{};
        --budget_;
    }
    ++counters_.keys;
    return key;
}

void SoakTypist::type(KeyQueue& keys, KeyValue key) { keys.push(spend(key)); }

void SoakTypist::onPump(KeyQueue& keys) {
    if (!inGame_) return;
    // A person typing while the program is busy: mostly during the computer's trials.
    if (rng_.chance(1.0 / 300)) {
        const bool computer = state_.playerCount == 1 && state_.turn.moverColour == ComputerColour;
        type(keys, computer && rng_.chance(0.05) ? ch(key::Esc) : playKey());
    }
}

void SoakTypist::onPause() {
    // A message's second; now and then a key cuts it short.
    if (inGame_ && rng_.chance(0.15)) {
        const Ticks after = 1 + rng_.below(17);
        host_.keyAt(host_.ticks + after, spend(playKey()));
    }
}

void SoakTypist::onIdle(KeyQueue& keys, const Screen& screen) {
    host_.ticks += rng_.below(40);  // the host adds a tick of its own
    if (!inGame_) {
        typeSetup(keys, screen);
        if (!inGame_) return;
    }
    const Phase phase = phaseOf(screen);
    if (phase == Phase::Final && lastPhase_ != Phase::Final) ++counters_.games;
    lastPhase_ = phase;
    checks_.check(screen, state_, phase);
    ++counters_.checks;
    typeInGame(keys, screen, phase);
}

void SoakTypist::planSetup() {
    pending_.push_back(anyKey());  // the title's pause takes any key
    for (int junk = rng_.below(4); junk > 0; --junk) {
        KeyValue k = anyKey();
        if (k.first() == '1' || k.first() == '2') k = ch('x');
        pending_.push_back(k);
    }
    pending_.push_back(ch(plan_.videoKind));
    planLine(plan_.colour1);
    planLine(plan_.colour2);
}

// Refused lines, then one of the many ways to write the colour.
void SoakTypist::planLine(int colour) {
    auto typeText = [&](std::string_view text) {
        for (char c : text) {
            pending_.push_back(ch(c));
            // Keys the line editor ignores, and an edit that is taken back.
            if (rng_.chance(0.05)) pending_.push_back(KeyValue::extended(extendedKeys[rng_.below(20)]));
            if (rng_.chance(0.05)) pending_.push_back(ch(key::Tab));
            if (rng_.chance(0.05)) {
                pending_.push_back(ch(static_cast<char>('0' + rng_.below(10))));
                pending_.push_back(ch(key::Backspace));
            }
        }
        pending_.push_back(ch(key::Enter));
    };
    for (int refused = rng_.below(3); refused > 0; --refused)
        typeText(refusedLines[rng_.below(static_cast<int>(refusedLines.size()))]);
    if (plan_.breakInPrompt) {
        pending_.push_back(ch('1'));
        pending_.push_back(ch(key::CtrlC));
        return;
    }
    const std::string n = std::to_string(colour);
    const std::array<std::string, 11> forms{n,
                                            "  " + n + " ",
                                            "+" + n,
                                            n + ".0",
                                            "&H" + hexOf(colour, 16),
                                            "&o" + hexOf(colour, 8),
                                            "&O" + hexOf(colour, 8),
                                            n + "0E-1",
                                            n + ".4",
                                            "0" + n,
                                            colour == 0 ? std::string() : n + ".49e0"};
    typeText(forms[static_cast<std::size_t>(rng_.below(static_cast<int>(forms.size())))]);
}

void SoakTypist::typeSetup(KeyQueue& keys, const Screen& screen) {
    if (!pending_.empty()) {
        type(keys, pending_.front());
        pending_.pop_front();
        return;
    }
    // Every answer was typed: the first game must be asking for the players.
    if (phaseOf(screen) != Phase::Players || screen.mode() == ScreenMode::Text80)
        throw SoakFailure{"the setup screens still wait after all their answers were typed"};
    inGame_ = true;
}

void SoakTypist::typeInGame(KeyQueue& keys, const Screen& screen, Phase phase) {
    if (phase != Phase::Play) pending_.clear();
    switch (phase) {
        case Phase::Players: {
            if (rng_.chance(0.3)) {
                KeyValue k = anyKey();
                if (k.first() != '1' && k.first() != '2') {
                    type(keys, k);
                    return;
                }
            }
            const char answer = firstPlayersAnswer_ ? plan_.players : rng_.chance(0.5) ? '1' : '2';
            firstPlayersAnswer_ = false;
            type(keys, ch(answer));
            return;
        }
        case Phase::Final: {
            const int r = rng_.below(100);
            type(keys, r < 80   ? ch(rng_.chance(0.5) ? 'Y' : 'y')
                       : r < 85 ? ch(rng_.chance(0.5) ? 'N' : 'n')
                                : anyKey());
            return;
        }
        case Phase::Play:
            break;
    }
    if (!pending_.empty()) {
        type(keys, pending_.front());
        pending_.pop_front();
        return;
    }
    const int r = rng_.below(100);
    if (r < 50) {
        planMove(screen);
        if (pending_.empty()) {
            type(keys, rng_.chance(0.7) ? ch(rng_.chance(0.5) ? 'P' : 'p') : playKey());
            return;
        }
        // Half the time the whole walk and the Enter are typed at once, ahead of the program.
        if (rng_.chance(0.5)) {
            while (!pending_.empty()) {
                type(keys, pending_.front());
                pending_.pop_front();
            }
            return;
        }
        type(keys, pending_.front());
        pending_.pop_front();
    } else if (r < 90) {
        type(keys, playKey());
    } else {
        for (int n = 2 + rng_.below(19); n > 0; --n)
            type(keys, rng_.chance(0.7) ? playKey() : anyKey());
    }
}

// A legal move for the side to move, read from the pixels, and the keys that walk the box
// there and place it.
void SoakTypist::planMove(const Screen& screen) {
    const int mover = state_.turn.moverColour;
    auto cell = [&](int r, int c) { return testing::pixel(screen, cellLeft(c) + ProbeX, cellTop(r) + RowProbeY); };
    std::array<std::pair<int, int>, 100> legal{};
    int count = 0;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            if (cell(r, c) != Empty) continue;
            bool captures = false;
            for (int dr = -1; dr <= 1 && !captures; ++dr) {
                for (int dc = -1; dc <= 1 && !captures; ++dc) {
                    if (!dr && !dc) continue;
                    int rr = r + dr, cc = c + dc, between = 0;
                    while (rr >= 0 && rr < Rows && cc >= 0 && cc < Columns) {
                        const int p = cell(rr, cc);
                        if (p == Empty) break;
                        if (p == mover) {
                            captures = between > 0;
                            break;
                        }
                        ++between;
                        rr += dr;
                        cc += dc;
                    }
                }
            }
            if (captures) legal[static_cast<std::size_t>(count++)] = {r, c};
        }
    }
    if (count == 0) return;
    const auto [row, column] = legal[static_cast<std::size_t>(rng_.below(count))];
    int dx = column - (state_.cursorBox.left - Left) / CellWidth;
    int dy = row - (state_.cursorBox.top - Top) / CellHeight;
    while (dx || dy) {
        if (dx && (!dy || rng_.chance(0.5))) {
            pending_.push_back(KeyValue::extended(dx > 0 ? scan::Right : scan::Left));
            dx += dx > 0 ? -1 : 1;
        } else {
            pending_.push_back(KeyValue::extended(dy > 0 ? scan::Down : scan::Up));
            dy += dy > 0 ? -1 : 1;
        }
    }
    pending_.push_back(ch(key::Enter));
    // In a game against the computer, Esc now and then typed right behind the move: the
    // computer's turn reads it.
    if (state_.playerCount == 1 && state_.turn.waitingColour == ComputerColour && rng_.chance(0.05))
        pending_.push_back(ch(key::Esc));
}

// Any key at all: the play keys, digits, letters, punctuation, control characters, bytes
// above 127, and the extended keys.
KeyValue SoakTypist::anyKey() {
    const int r = rng_.below(100);
    if (r < 35) return tame(static_cast<char>(32 + rng_.below(95)));
    if (r < 55) return KeyValue::extended(extendedKeys[rng_.below(20)]);
    if (r < 65) return tame(static_cast<char>(1 + rng_.below(31)));
    if (r < 72) return ch(static_cast<char>(128 + rng_.below(128)));
    if (r < 74) return KeyValue::extended(scan::Break);
    return playKey();
}

// The play loop's own keys, with the ones that end the program kept rare.
KeyValue SoakTypist::playKey() {
    const int r = rng_.below(10000);
    if (r < 4500) return KeyValue::extended(extendedKeys[rng_.below(4)]);
    if (r < 6000) return ch(key::Enter);
    if (r < 6300) return ch(rng_.chance(0.5) ? 'P' : 'p');
    if (r < 6302) return ch(rng_.chance(0.5) ? 'Q' : 'q');
    if (r < 6304) return ch(key::Esc);
    if (r < 7000) return ch(static_cast<char>('0' + rng_.below(10)));
    if (r < 8000) return tame(static_cast<char>((rng_.chance(0.5) ? 'a' : 'A') + rng_.below(26)));
    return anyKey();
}

// Q, q and Esc end the program in the play loop: most of those drawn at random become
// harmless keys, so that runs last long enough to finish games.
KeyValue SoakTypist::tame(char c) {
    if ((c == 'Q' || c == 'q' || c == key::Esc) && !rng_.chance(0.05)) return ch('x');
    return ch(c);
}

}  // namespace korvane::soak
