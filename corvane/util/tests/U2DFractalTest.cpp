/*
 * Checks the order in which the fractal grid is filled, its limits and its exact values.
 * RecordingFractal overrides the per-cell virtual to log each generated cell, which makes the
 * order of the random draws visible; another order would give different values from the same seed.
 * The exact values come from RunRandomOracle and are compared bit by bit.
 */
#include "corvane/util/U2DFractal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "corvane/util/URandom.h"
#include "corvane/util/tests/URandomOracle.h"

namespace {

// Records which cells are generated, in order, and what they are given.
class RecordingFractal : public U2DFractal {
public:
    using U2DFractal::U2DFractal;
    std::vector<std::pair<unsigned long, unsigned long>> cells;
    std::vector<float> averages;

protected:
    // Logs the call and then defers to the base class, so recording changes no value. A virtual
    // call from the base constructor would not reach this override, so a recording grid is
    // constructed with its size alone and filled by ComputeFractal afterwards.
    float GenerateFractalValue(URandom& generator, float roughness, float scale, float average, unsigned long i,
                               unsigned long j) override
    {
        cells.emplace_back(i, j);
        averages.push_back(average);
        return U2DFractal::GenerateFractalValue(generator, roughness, scale, average, i, j);
    }
};

using Cells = std::vector<std::pair<unsigned long, unsigned long>>;

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(U2DFractal, SmallGridsDrawInOrder)
{
    RecordingFractal empty(0);
    empty.ComputeFractal(0.5f, 0.3f, 1);  // no storage: nothing is written
    EXPECT_TRUE(empty.cells.empty());
    EXPECT_EQ(empty.GetValue(0, 0), 0.0f);

    RecordingFractal single(1);
    single.ComputeFractal(0.25f, 0.3f, 1);
    EXPECT_TRUE(single.cells.empty());
    EXPECT_EQ(single.GetValue(0, 0), 0.25f);

    RecordingFractal two(2);
    two.ComputeFractal(0.25f, 0.3f, 1);
    EXPECT_EQ(two.cells, (Cells{{1, 1}, {0, 1}, {1, 0}}));
    EXPECT_EQ(two.GetSquareDimension(), 2u);

    RecordingFractal four(4);
    four.ComputeFractal(0.25f, 0.3f, 1);
    // (0, 0) holds the initial value and is not drawn. Spacing 2 makes 3 cells, centre (2, 2)
    // first; spacing 1 makes the other 12, starting with its four centres, the first index running
    // fastest.
    EXPECT_EQ(four.cells.size(), 15u) << "one draw per cell but (0, 0)";
    EXPECT_EQ(Cells(four.cells.begin(), four.cells.begin() + 3), (Cells{{2, 2}, {0, 2}, {2, 0}}));
    EXPECT_EQ(Cells(four.cells.begin() + 3, four.cells.begin() + 7), (Cells{{1, 1}, {3, 1}, {1, 3}, {3, 3}}));
}

TEST(U2DFractal, ZeroRoughnessKeepsTheAverage)
{
    // With no roughness the random part vanishes, and the average of equal neighbours is 0.7
    // again, exactly.
    const U2DFractal flat(8, 0.7f, 0.0f, 3);
    for (unsigned long i = 0; i < 8; ++i)
        for (unsigned long j = 0; j < 8; ++j) ASSERT_EQ(flat.GetValue(i, j), 0.7f) << i << "," << j;
    // Generated cells are limited to [0, 1]; the initial cell is not.
    const U2DFractal high(4, 1.5f, 0.0f, 3);
    EXPECT_EQ(high.GetValue(0, 0), 1.5f);
    EXPECT_EQ(high.GetValue(2, 2), 1.0f);
    EXPECT_EQ(high.GetValue(1, 3), 1.0f);
    const U2DFractal low(4, -0.5f, 0.0f, 3);
    EXPECT_EQ(low.GetValue(3, 1), 0.0f);
}

TEST(U2DFractal, MatchesAnIndependentRecomputation)
{
    struct Case {
        unsigned long n;
        float initial, roughness;
        unsigned long seed;
    };
    const Case cases[] = {{8, 0.5f, 0.3f, 7}, {16, 0.25f, 0.9f, 0}, {32, 0.6f, 0.45f, 2024}};
    for (const Case& t : cases) {
        // std::to_string writes six decimals, enough for these initial and roughness values; finer
        // ones would reach the oracle rounded. The answer holds the float bit patterns row by row,
        // so cell (i, j) is at i * n + j.
        const std::vector<long long> expected = RunRandomOracle(
            "fractal " + std::to_string(t.seed) + " " + std::to_string(t.n) + " " + std::to_string(t.initial) + " " +
            std::to_string(t.roughness));
        ASSERT_EQ(expected.size(), t.n * t.n);
        const U2DFractal grid(t.n, t.initial, t.roughness, t.seed);
        for (unsigned long i = 0; i < t.n; ++i)
            for (unsigned long j = 0; j < t.n; ++j)
                ASSERT_EQ(Bits(grid.GetValue(i, j)), expected[i * t.n + j]) << t.n << ": " << i << "," << j;
        // The torus wraps reads too, and copies own their grid.
        EXPECT_EQ(grid.GetValue(t.n + 1, 2 * t.n + 3), grid.GetValue(1, 3));
        U2DFractal copy = grid;
        copy.ComputeFractal(0.0f, 0.0f, 1);
        EXPECT_EQ(Bits(grid.GetValue(1, 1)), expected[t.n + 1]);
    }
}

}  // namespace
