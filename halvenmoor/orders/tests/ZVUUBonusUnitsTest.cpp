#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUUBonusUnits.h"

TEST(BonusUnits, ReplacementKeepsTheShareOfHitPoints)
{
    const struct {
        int32_t hp, max, newMax, expected;
    } cases[] = {
        {50, 100, 150, 75}, {1, 300, 100, 1}, {0, 100, 80, 80}, {-5, 100, 80, 80}, {100, 100, 40, 40}, {3, 0, 70, 70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVUUReplacementHitPoints(c.hp, c.max, c.newMax), c.expected) << c.hp << "/" << c.max;
}

TEST(BonusUnits, ChoiceStaysWithinTheBudgetAndEnds)
{
    URandomIntegers random(7);
    const auto draw = [&](int32_t low, int32_t high) { return int32_t(random.Generate(long(low), long(high))); };
    const auto cost = [](const std::vector<ZVBonusCandidate>& c, const std::vector<int32_t>& ids) {
        int32_t sum = 0;
        for (int32_t id : ids)
            for (const ZVBonusCandidate& k : c)
                if (k.mClassId == id) sum += k.mCost;
        return sum;
    };
    const std::vector<ZVBonusCandidate> army = {{10, 60}, {11, 100}, {12, 250}};
    struct Case {
        std::vector<ZVBonusCandidate> candidates;
        int32_t budget;
        bool someChosen;
    };
    const Case cases[] = {
        {army, 1000, true},
        {army, 60, false},                          // the cheapest must stay below the budget
        {army, 0, false},
        {{}, 1000, false},                          // no candidates
        {{{20, 12000}, {21, 15000}}, 30000, true},  // every price above 10000
        {{{20, 12000}, {21, 15000}}, 12000, false},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> ids = ZVUUChooseBonusUnitIds(c.candidates, c.budget, draw);
        EXPECT_EQ(!ids.empty(), c.someChosen) << c.budget;
        EXPECT_LT(cost(c.candidates, ids), std::max(c.budget, 1)) << c.budget;
        // Nothing cheaper still fits.
        int32_t cheapest = INT32_MAX;
        for (const ZVBonusCandidate& k : c.candidates) cheapest = std::min(cheapest, k.mCost);
        if (!c.candidates.empty() && c.budget > 0) {
            EXPECT_GE(cost(c.candidates, ids) + cheapest, c.budget);
        }
    }
    // The same generator state draws the same classes.
    URandomIntegers a(3), b(3);
    const auto drawA = [&](int32_t l, int32_t h) { return int32_t(a.Generate(long(l), long(h))); };
    const auto drawB = [&](int32_t l, int32_t h) { return int32_t(b.Generate(long(l), long(h))); };
    EXPECT_EQ(ZVUUChooseBonusUnitIds(army, 2000, drawA), ZVUUChooseBonusUnitIds(army, 2000, drawB));
}
