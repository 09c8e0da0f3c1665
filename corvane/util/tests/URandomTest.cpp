/*
 * Pins the exact number sequence of URandom and the way URandomIntegers maps it onto whole-number
 * ranges. Some tests compare with constants or with a twin generator that has the same seed and is
 * advanced in step. Others compare draw by draw with the numbers printed by a Python script, run
 * through RunRandomOracle, so they need python3. Changing the number of draws per call, or the
 * rounding, breaks these comparisons.
 */
#include "corvane/util/URandom.h"

#include <gtest/gtest.h>

#include "corvane/util/tests/URandomOracle.h"

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(URandom, FirstValuesAndConstants)
{
    URandom generator;
    EXPECT_EQ(generator.GetSeed(), 1u);
    EXPECT_EQ(generator.GetA(), 214013u);
    EXPECT_EQ(generator.GetM(), 0x80000000u);
    EXPECT_EQ(generator.GetC(), 2531011u);
    // Each state is (state * A + C) mod M. From seed 1 this is 214013 + 2531011 = 2745024, and the
    // next step gives 1210316419.
    EXPECT_EQ(generator.NextInSeries(), 2745024u);
    // The quotient comes back exact, not rounded to single precision.
    const double second = generator.Generate();
    EXPECT_EQ(second, 1210316419.0 / 2147483648.0);
    // 1210316419 is odd and needs 31 bits, more than the 24 a float holds, so a detour through
    // float would change the quotient.
    EXPECT_NE(second, static_cast<double>(static_cast<float>(second)));
    EXPECT_EQ(generator.GetKCurrent(), 1210316419u);
    EXPECT_EQ(generator.NextInSeries(), 415139642u);
}

TEST(URandom, SeedZeroActsAsOneAndSetSeedRestarts)
{
    URandom zero(0), one(1);
    EXPECT_EQ(zero.GetSeed(), 1u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(zero.NextInSeries(), one.NextInSeries());
    one.SetSeed(0);
    EXPECT_EQ(one.GetSeed(), 1u);
    EXPECT_EQ(one.NextInSeries(), 2745024u);
    URandom wide(0x100000000ul);  // only the low 32 bits of a seed count
    EXPECT_EQ(wide.GetSeed(), 1u);
}

TEST(URandom, CopyContinuesTheSequence)
{
    URandom original(4242);
    for (int i = 0; i < 10; ++i) original.Generate();
    URandom copy = original;
    URandom assigned;
    assigned = original;
    // Both copies were taken after ten draws, so all three objects must give the eleventh value
    // next, each from its own state.
    const double eleventh = original.Generate();
    EXPECT_EQ(copy.Generate(), eleventh);
    EXPECT_EQ(assigned.Generate(), eleventh);
}

TEST(URandom, RangeIsFormedInDoublePrecision)
{
    URandom generator(77), twin(77);
    for (int i = 0; i < 1000; ++i) {
        const double r = twin.Generate();
        // Both bounds are exact as floats and their distance is 9.75, so the expected value has no
        // rounding beyond that of the double arithmetic.
        ASSERT_EQ(generator.Generate(-2.5f, 7.25f), r * 9.75 + -2.5);
    }
}

TEST(URandom, MatchesABigIntegerRecomputation)
{
    // The last two seeds exceed the modulus 0x80000000, and 0 takes the path where the seed is
    // replaced by 1.
    for (unsigned long seed : {1ul, 0ul, 123456789ul, 0xFFFFFFFFul, 0x80000001ul}) {
        const std::vector<long long> expected = RunRandomOracle("sequence " + std::to_string(seed) + " 100000");
        ASSERT_EQ(expected.size(), 100000u) << seed;
        URandom generator(seed);
        for (size_t i = 0; i < expected.size(); ++i) {
            const double r = generator.Generate();
            ASSERT_EQ(generator.GetKCurrent(), static_cast<unsigned long>(expected[i])) << "seed " << seed << " step " << i;
            ASSERT_EQ(r, expected[i] / 2147483648.0) << "seed " << seed << " step " << i;
        }
    }
}

TEST(URandomIntegers, SmallRanges)
{
    URandomIntegers integers, twin;
    EXPECT_EQ(integers.GetSeed(), 1u);
    for (int i = 0; i < 100000; ++i) {
        const double r = twin.Generate();
        // The draw is scaled by the number of values, here 2r, and rounded half up. Below r = 0.25
        // this gives 0; from r = 0.75 it gives 2, which is brought back to 1.
        ASSERT_EQ(integers.Generate(0, 1), r < 0.25 ? 0 : 1) << r;
    }
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(integers.Generate(5, 5), 5);
        twin.Generate();
    }
    EXPECT_EQ(integers.GetKCurrent(), twin.GetKCurrent()) << "every call draws once, even for a single value";
}

TEST(URandomIntegers, EndsComeHalfAsOften)
{
    URandomIntegers integers(99);
    long counts[5] = {};
    for (int i = 0; i < 80000; ++i) ++counts[integers.Generate(0, 4)];
    // Expected 8000, 16000, 16000, 16000, 24000: y = 5r rounded half up.
    EXPECT_NEAR(counts[0], 8000, 800);
    for (int v = 1; v <= 3; ++v) EXPECT_NEAR(counts[v], 16000, 1200) << v;
    // The top value takes 5r from 3.5 up to 5, because a rounded 5 is brought back to 4. That is
    // 1.5 / 5 of 80000 draws, or 24000.
    EXPECT_NEAR(counts[4], 24000, 1200);
}

TEST(URandomIntegers, MatchesTheRecomputationOnEveryKindOfRange)
{
    struct Range {
        long low, high;
    };
    const Range ranges[] = {
        {0, 1},
        {-10, 10},
        {0, 2000000},
        {-(1l << 24), (1l << 24) - 1},  // the widest range rounded through a float
        {0, 1l << 24},                  // one more and it is computed exactly
        {(1l << 24) + 1, (1l << 24) + 10},
        {INT_MIN, INT_MAX},
        {LONG_MIN, LONG_MAX},
        {1l << 40, (1l << 40) + 6},
        {3, 0},  // empty: the formula's value is kept
    };
    for (const Range& range : ranges) {
        const std::string name = std::to_string(range.low) + " " + std::to_string(range.high);
        const std::vector<long long> expected = RunRandomOracle("integers 31337 20000 " + name);
        ASSERT_EQ(expected.size(), 20000u) << name;
        URandomIntegers integers(31337);
        std::set<long> seen;
        for (size_t i = 0; i < expected.size(); ++i) {
            const long value = integers.Generate(range.low, range.high);
            ASSERT_EQ(value, expected[i]) << name << " draw " << i;
            // The range {3, 0} has no value inside its bounds, so only the comparison with the
            // script applies to it.
            if (range.low <= range.high) {
                ASSERT_GE(value, range.low) << name;
                ASSERT_LE(value, range.high) << name;
            }
            seen.insert(value);
        }
        // The subtraction is done unsigned because LONG_MAX - LONG_MIN overflows a long. Unsigned
        // it wraps to the right width, 2^64 - 1.
        const unsigned long long width = static_cast<unsigned long long>(range.high) - range.low;
        if (range.low <= range.high && width >= 1000) {
            // Even 0 to 2000000, the narrowest range that gets here, should repeat only about 100
            // of 20000 draws. Far fewer distinct values would mean lost low bits.
            EXPECT_GT(seen.size(), 19000u) << name;
        }
    }
}

TEST(URandomIntegers, WideBoundsStayInRange)
{
    // Float rounding used to put these outside their bounds.
    URandomIntegers integers(5);
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. Near two thousand million,
    // neighbouring floats are 128 apart.
    for (int i = 0; i < 20000; ++i) {
        const long a = integers.Generate(16777217, 16777218);
        ASSERT_TRUE(a == 16777217 || a == 16777218) << a;
        const long b = integers.Generate(-2000000001, -2000000000);
        ASSERT_TRUE(b == -2000000001 || b == -2000000000) << b;
    }
}

}  // namespace
