/*
 * Pins down the exact output of a seeded pseudo-random generator as well as its ranges and edge
 * cases. Fixed figures cover the raw step, the expansion of a seed into a state, and the derived
 * integers and doubles. The shared generator must follow the same seeding as a local one.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

using engine::Random;

// Reference outputs of xoshiro128** from the state {1, 2, 3, 4}.
TEST(Random, MatchesTheReferenceGenerator) {
    // Sets the four state words directly, so this checks the step function without the seeding.
    Random r = Random::FromState(1, 2, 3, 4);
    const std::array<uint32_t, 6> expected{11520u, 0u, 5927040u, 70819200u, 2031721883u, 1637235492u};
    for (uint32_t e : expected) EXPECT_EQ(r.NextUInt(), e);
}

// The seeding procedure is part of the contract: stages rebuilt from a stored seed must match
// on every platform, so these figures must never change.
TEST(Random, SeedingIsFixed) {
    struct Case {
        int seed;
        std::array<uint32_t, 4> first;
    };
    const Case cases[] = {
        {7, {1801096769u, 1554325924u, 2992800842u, 3588980540u}},
        {-1, {477689756u, 2493998634u, 555695776u, 607808419u}},
        {0, {3737715805u, 2584255861u, 2876756834u, 3286328325u}},
    };
    for (const auto& c : cases) {
        Random r(c.seed);
        for (uint32_t e : c.first) EXPECT_EQ(r.NextUInt(), e) << "seed " << c.seed;
    }
    Random seven(7);
    // Fixes how a raw output becomes a bounded integer. The first output, 1801096769, is about
    // 0.419 of 2^32, which scales to 4 out of 10, whereas a remainder would give 9.
    const std::vector<int> digits{4, 3, 6, 8, 4, 2, 7, 0, 1, 3};
    for (int d : digits) EXPECT_EQ(seven.Next(10), d);
    EXPECT_DOUBLE_EQ(Random(7).NextDouble(), 0.4193505200934351);
}

TEST(Random, RangesStayInBounds) {
    Random r(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Next(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        seen.insert(v);
        const int w = r.Next(-3, 2);
        ASSERT_GE(w, -3);
        ASSERT_LT(w, 2);
        // The width of this range is 2^32 - 1, which overflows an int, so the computation needs
        // unsigned or wider arithmetic.
        const int wide = r.Next(INT32_MIN, INT32_MAX);
        ASSERT_LT(wide, INT32_MAX);
        const double d = r.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        const float f = r.NextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_EQ(seen.size(), 5u);
    // A bound of zero or less gives 0, and an empty or reversed range gives its first argument, so
    // (5, 1) yields 5.
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.Next(-4), 0);
    EXPECT_EQ(r.Next(3, 3), 3);
    EXPECT_EQ(r.Next(5, 1), 5);
    EXPECT_EQ(r.Next(9, 10), 9);
}

TEST(Random, ClockSeededGeneratorsDiffer) {
    Random a;
    Random b;
    // The two are created back to back, so they must differ even if the clock has not advanced.
    EXPECT_NE(a.State(), b.State());
}

TEST(Random, AllZeroStateIsRepaired) {
    Random r = Random::FromState(0, 0, 0, 0);
    // Left as it is, an all-zero state would produce zeros forever. Three outputs are combined
    // because a single zero is legitimate, as in the reference sequence above.
    EXPECT_NE(r.NextUInt() | r.NextUInt() | r.NextUInt(), 0u);
}

TEST(Random, SharedGeneratorCanBeSeeded) {
    Random::SeedShared(7);
    const uint32_t first = Random::Shared().NextUInt();
    Random::SeedShared(7);
    EXPECT_EQ(Random::Shared().NextUInt(), first);
    // The same first figure as for seed 7 in the seeding table.
    EXPECT_EQ(first, 1801096769u);
}

}  // namespace
