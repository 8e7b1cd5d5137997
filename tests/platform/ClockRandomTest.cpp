// The clock, the one-second wait, and the clock-seeded random source.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/Pc.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {
namespace {

struct TickCase {
    const char* name;
    Ticks ticks;
    double seconds;  // what the clock shows for them
    // GoogleTest finds this friend by argument-dependent lookup and prints the case name instead
    // of the raw bytes of the struct.
    friend void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }
};

class ClockReading : public ::testing::TestWithParam<TickCase> {};

// The count wraps at 0x1800B0 = 1573040, so that tick reads 0 again and tick 1573045 reads the
// same as tick 5. Tick 786520 is half a day and reads about 43199.93, not exactly 43200. The
// static_assert stops compilation if secondsForTicks no longer returns float.
TEST_P(ClockReading, CountsTicksSinceMidnightInSinglePrecision) {
    static_assert(std::is_same_v<decltype(secondsForTicks(0)), float>);
    ScriptedHost host(GetParam().ticks);
    Clock clock(host);
    EXPECT_FLOAT_EQ(clock.secondsSinceMidnight(), static_cast<float>(GetParam().seconds));
}

// 1193182 / 65536 ticks a second; the BIOS day has 0x1800B0 of them.
INSTANTIATE_TEST_SUITE_P(Clock, ClockReading,
                         ::testing::Values(TickCase{"Midnight", 0, 0.0}, TickCase{"OneTick", 1, 65536.0 / 1193182.0},
                                           TickCase{"AboutASecond", 18, 18 * 65536.0 / 1193182.0},
                                           TickCase{"Noon", 786520, 786520 * 65536.0 / 1193182.0},
                                           TickCase{"LastTickOfTheDay", 0x1800AF, 0x1800AF * 65536.0 / 1193182.0},
                                           TickCase{"NextMidnight", 0x1800B0, 0.0},
                                           TickCase{"FiveTicksIntoTheNextDay", 0x1800B0 + 5, 5 * 65536.0 / 1193182.0}),
                         [](const auto& p) { return std::string(p.param.name); });

// Near 43200 neighbouring floats are 1/256 s apart, about 0.0039, while a tick is about 0.0549 s.
// The 0.06 limit leaves room for rounding but not for a skipped tick.
TEST(Clock, EveryTickAdvancesTheReading) {
    float last = secondsForTicks(786519);
    for (Ticks t = 786520; t < 786520 + 40; ++t) {
        const float now = secondsForTicks(t);
        EXPECT_GT(now, last) << t;
        EXPECT_LT(now - last, 0.06f);
        last = now;
    }
}

// keyArrives and endsAt both count from the start of the pause, which the test puts at tick 1000.
struct SleepCase {
    const char* name;
    int seconds;
    Ticks keyArrives;  // 0: no key
    bool keyQueuedBefore;
    Ticks endsAt;  // ticks after the start
};

class Sleep : public ::testing::TestWithParam<SleepCase> {};

// A second is a whole 18 ticks, so 3 seconds last 54 ticks and 0 seconds return with no tick
// passed. A key due at tick 35 of a two-second, 36-tick pause ends it at 35.
TEST_P(Sleep, WaitsEighteenTicksASecondOrUntilAKeyArrives) {
    const SleepCase& c = GetParam();
    ScriptedHost host(1000);
    Pc pc(host);
    // This key goes straight into the queue before the pause starts, so it must not count as an
    // arrival.
    if (c.keyQueuedBefore) pc.keyboard.queue().push(KeyValue::character('q'));
    if (c.keyArrives) host.keyAt(1000 + c.keyArrives, KeyValue::character('k'));
    pc.keyboard.sleepSeconds(c.seconds);
    EXPECT_EQ(host.ticks - 1000, c.endsAt);
    // Keys stay queued, in the order typed.
    if (c.keyQueuedBefore) {
        EXPECT_TRUE(pc.keyboard.pollKey().isCharacter('q'));
    }
    if (c.keyArrives && c.keyArrives <= c.endsAt) {
        EXPECT_TRUE(pc.keyboard.pollKey().isCharacter('k'));
    }
    // With the expected keys taken out, an empty queue shows that the pause left no key in it
    // twice.
    EXPECT_TRUE(pc.keyboard.queue().empty());
}

INSTANTIATE_TEST_SUITE_P(Keyboard, Sleep,
                         ::testing::Values(SleepCase{"OneSecond", 1, 0, false, 18},
                                           SleepCase{"ThreeSeconds", 3, 0, false, 54},
                                           SleepCase{"NoTime", 0, 0, false, 0},
                                           SleepCase{"KeyEndsItEarly", 1, 5, false, 5},
                                           SleepCase{"KeyAtTheLastTick", 2, 35, false, 35},
                                           SleepCase{"KeyAlreadyQueuedDoesNotEndIt", 1, 0, true, 18},
                                           SleepCase{"NewKeyEndsItBehindAQueuedOne", 2, 7, true, 7}),
                         [](const auto& p) { return std::string(p.param.name); });

// A key given with type() differs from one given with keyAt(): it does not cut the pause short,
// and waitKey() still finds it afterwards.
TEST(Sleep, APauseIsNotAnIdlePointAndTakesNoScriptedKey) {
    TestPc machine;
    machine.host.type("a");
    const Ticks start = machine.pc.clock.ticks();
    machine.keyboard().sleepSeconds(1);
    EXPECT_EQ(machine.pc.clock.ticks() - start, 18);
    EXPECT_EQ(machine.host.idleWaits, 0) << "a pause is not an idle point";
    EXPECT_EQ(machine.keyboard().waitKey(), 'a');
}

// A draw steps the state first and makes the fraction from the new state. 327680 is 5 * 65536, so
// only the multiplier's low byte, 253, matters in the first step: 5 * 253 = 1265 is 241 mod 256,
// and 241 * 65536 + 12820163 - 2^24 = 11837123.
TEST(Random, StartsAt327680AndStepsTheLinearCongruence) {
    RandomSource random;
    EXPECT_EQ(random.state(), 327680u);
    // (16598013 * state + 12820163) mod 2^24, worked out by hand from 327680.
    const std::uint32_t expected[] = {11837123, 8949370, 9722709};
    for (std::uint32_t state : expected) {
        const double fraction = random.nextFraction();
        EXPECT_EQ(random.state(), state);
        EXPECT_DOUBLE_EQ(fraction, state / 16777216.0);
    }
}

// The multiplier is 1 mod 4 and the increment is odd, which gives a congruence modulo 2^24 its
// full period. Changing either constant can split the states into shorter cycles.
TEST(Random, FullPeriodWithFractionsInZeroToOne) {
    RandomSource random;
    std::uint64_t steps = 0;
    std::array<int, 10> digits{};
    // The step limit ends the loop if the state never returns to its start; steps is then 2^24 + 1
    // and the check below fails.
    do {
        const double fraction = random.nextFraction();
        ASSERT_GE(fraction, 0.0);
        ASSERT_LT(fraction, 1.0);
        const int digit = static_cast<int>(10 * fraction);
        ASSERT_GE(digit, 0);
        ASSERT_LE(digit, 9);
        ++digits[static_cast<std::size_t>(digit)];
        ++steps;
    } while (random.state() != RandomSource::InitialState && steps <= (1u << 24));
    EXPECT_EQ(steps, 1u << 24) << "every 24-bit state comes once";
    // 2^24 is not a multiple of 10, so over a full period a digit comes 1677721 or 1677722 times.
    for (int d = 0; d < 10; ++d)
        EXPECT_NEAR(digits[d], (1 << 24) / 10, 2) << "digit " << d;
}

TEST(Random, LargestStateStillGivesADigitBelow10) {
    RandomSource random;
    // The state before 0xFFFFFF: solve 16598013 * s + 12820163 = 0xFFFFFF (mod 2^24) by stepping.
    std::uint32_t s = 0;
    // The multiplier is odd, so the step is one-to-one modulo 2^24 and exactly one s fits.
    for (; s < (1u << 24); ++s) {
        if (((16598013ull * s + 12820163ull) & 0xFFFFFF) == 0xFFFFFF) break;
    }
    random.setState(s);
    const double fraction = random.nextFraction();
    EXPECT_EQ(random.state(), 0xFFFFFFu);
    EXPECT_EQ(static_cast<int>(10 * fraction), 9);
    // The fraction 1 - 2^-24 fits a float exactly. Ten times it lies 0.625 of a float step below
    // 10, so it rounds to the next float down, about 9.999999, and truncates to 9 rather than 10.
    EXPECT_EQ(static_cast<int>(10 * static_cast<float>(fraction)), 9);
}

struct SeedCase {
    const char* name;
    float seconds;
    std::uint32_t upper;  // xor of the double's two high-order 16-bit words
    friend void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }
};

class Seed : public ::testing::TestWithParam<SeedCase> {};

// The old middle and high bytes, 0x1234, must vanish and 0xAB must stay: one second gives
// 0x3FF0AB. Just before midnight the double starts 0x40F5 17FF, and 0x40F5 ^ 0x17FF = 0x570A.
TEST_P(Seed, UpperSixteenBitsFromTheTimeLowEightStay) {
    RandomSource random;
    random.setState(0x1234AB);
    random.seedFromClock(GetParam().seconds);
    EXPECT_EQ(random.state(), (GetParam().upper << 8) | 0xABu);
}

// 43200 is 0x40E51800 00000000 as a double: 0x40E5 ^ 0x1800 = 0x58E5.
INSTANTIATE_TEST_SUITE_P(Random, Seed,
                         ::testing::Values(SeedCase{"Noon", 43200.0f, 0x58E5}, SeedCase{"Midnight", 0.0f, 0x0000},
                                           SeedCase{"OneSecond", 1.0f, 0x3FF0}, SeedCase{"HalfASecond", 0.5f, 0x3FE0},
                                           SeedCase{"ThousandTicks", 54.9254150390625f, 0x363F},
                                           SeedCase{"JustBeforeMidnight", 86399.9921875f, 0x570A}),
                         [](const auto& p) { return std::string(p.param.name); });

// The draw between the two seeds changes the low byte, which seeding keeps. From the initial state
// it goes from 0x00 to 0xC3, so the second seed gives another state although the time is the same.
TEST(Random, TwoSeedsWithinOneTickGiveDifferentFractions) {
    RandomSource random;
    const float now = secondsForTicks(786520);
    random.seedFromClock(now);
    const double first = random.nextFraction();
    random.seedFromClock(now);
    const double second = random.nextFraction();
    EXPECT_NE(first, second);
}

TEST(Random, TrialsWithinOneClockReadingRepeatEvery128) {
    // A computer trial reseeds from the clock, then draws a row and a column. Within one
    // reading only the low 8 bits carry on, two steps a trial: 128 different trials, then
    // the same again.
    RandomSource random;
    const float now = secondsForTicks(786520);
    std::vector<std::pair<double, double>> trials;
    for (int i = 0; i < 256; ++i) {
        // Seeding resets the upper 16 bits, so a trial depends only on the low byte b. A draw
        // turns it into (253 * b + 195) mod 256, which runs through all 256 values before
        // repeating.
        random.seedFromClock(now);
        const double row = random.nextFraction();
        const double column = random.nextFraction();
        trials.emplace_back(row, column);
    }
    std::set<std::pair<double, double>> distinct(trials.begin(), trials.begin() + 128);
    EXPECT_EQ(distinct.size(), 128u);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(trials[i], trials[i + 128]) << "trial " << i;
}

}  // namespace
}  // namespace korvane::testing
