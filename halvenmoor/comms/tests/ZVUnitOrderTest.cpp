// The candidate orders of the build and smart-farmer orders.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "halvenmoor/comms/ZVUnitOrder.h"

namespace {

struct Unit {
    int mName;
    ZVUnitRank mRank;
};

std::vector<int> Sorted(std::vector<Unit> units, bool closer)
{
    if (closer) {
        ZVUnitCloserFirst order(10, 10);
        std::stable_sort(units.begin(), units.end(), [&](const Unit& a, const Unit& b) { return order(a.mRank, b.mRank); });
    } else {
        ZVUnitFartherFirst order(10, 10);
        std::stable_sort(units.begin(), units.end(), [&](const Unit& a, const Unit& b) { return order(a.mRank, b.mRank); });
    }
    std::vector<int> names;
    for (const Unit& unit : units) names.push_back(unit.mName);
    return names;
}

const std::vector<Unit> kUnits = {
    {1, {false, false, 10, 11}}, // incomplete, never completed, near
    {2, {true, false, 40, 40}},  // complete, far
    {3, {false, true, 30, 10}},  // once completed, middle
    {4, {true, false, 11, 10}},  // complete, near
    {5, {false, true, 10, 10}},  // once completed, on the tile
    {6, {true, false, 9, 10}},   // complete, as near as 4
};

TEST(UnitOrderTest, CompleteUnitsFirstThenOnceCompletedThenTheRestEachNearestFirst)
{
    EXPECT_EQ(Sorted(kUnits, true), (std::vector<int>{4, 6, 2, 5, 3, 1}));
}

TEST(UnitOrderTest, FartherFirstIsTheExactReverse)
{
    // Ties keep their order under the stable sort, in both orders.
    EXPECT_EQ(Sorted(kUnits, false), (std::vector<int>{1, 3, 5, 2, 4, 6}));
    ZVUnitCloserFirst closer(0, 0);
    ZVUnitFartherFirst farther(0, 0);
    for (const Unit& a : kUnits)
        for (const Unit& b : kUnits) EXPECT_EQ(farther(a.mRank, b.mRank), closer(b.mRank, a.mRank));
}

TEST(UnitOrderTest, FarTilesDoNotOverflowTheDistance)
{
    ZVUnitCloserFirst order(0, 0);
    const ZVUnitRank farthest{true, false, 2000000000, 2000000000};
    const ZVUnitRank far{true, false, 2000000000, 0};
    EXPECT_TRUE(order(far, farthest));
    EXPECT_FALSE(order(farthest, far));
}

} // namespace
