/*
 * Steps a heal goal by hand on a fixed clock and checks when it heals, where it stops, whom it
 * refuses and what it saves. The fixture answers upgrade lookups with a single set of stats, from
 * which the goal takes its healing points and maximum, and sets a simulation step to 100 ms. The
 * tests call DoWork directly and read back the elapsed time the goal keeps. Saving is checked as a
 * round trip in which resolving the healee is a separate step after loading.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

class HealGoals : public GroupFixture {
protected:
    void SetUp() override
    {
        GroupFixture::SetUp();
        mHealer = MakeClass(10, 13);
        mStats = std::make_unique<ZVUnitClassUpgrade>(*mHealer);
        mStats->mHealingPoints = 7;
        mStats->mMaxHitPoints = 100;
        sStats = mStats.get();
        // The lambda captures nothing and reaches the stats through the static sStats, so that
        // pointer has to be set before a goal asks for an upgrade.
        ZVGetUnitServices().mGetUpgrade = [](RTSPlayer*, int32_t) { return sStats; };
        ZVGetSimulationClock().mStepMilliseconds = 100.0f;
        ZVResetTargetSearchServices();
    }
    void TearDown() override
    {
        // Drops the hook while mStats is still alive. The fixture's members are destroyed after
        // TearDown, and a hook left in place would then hand out a dangling pointer.
        ZVGetUnitServices() = ZVUnitServices();
        GroupFixture::TearDown();
    }
    uint32_t Ticks(ZVUGHealUnit& goal, ZVComplexUnit* healer, int n)
    {
        for (int i = 0; i < n; ++i) goal.DoWork(healer);
        return goal.GetElapsed();
    }

    ZVUnitClass* mHealer = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mStats;
    static inline ZVUnitClassUpgrade* sStats = nullptr;
};

} // namespace

TEST_F(HealGoals, HealsOncePerFullSecondUpToTheMaximumAndOnlyFriends)
{
    ZVComplexUnit* healer = Make(mHealer, 1, 1, 1);
    ZVComplexUnit* wounded = Make(mHealer, 2, 1, 1, 50);
    ZVUGHealUnit goal(wounded, true);
    healer->SetState(int32_t(kzvStateHealUnit));
    ASSERT_EQ(healer->GetStateCode(), int32_t(kzvStateHealUnit));
    EXPECT_EQ(Ticks(goal, healer, 10), 1000u);
    EXPECT_EQ(wounded->mHitPoints, 50); // 1000 is not above 1000
    // The eleventh step brings the clock to 1100, which is above 1000: one healing of 7 lifts 50
    // to 57, and 100 ms carry over.
    EXPECT_EQ(Ticks(goal, healer, 1), 100u);
    EXPECT_EQ(wounded->mHitPoints, 57);
    wounded->mHitPoints = 98;
    // Starting from the 100 carried over, ten steps reach 1100 again and heal once; 98 + 7 would
    // give 105, so the maximum cuts it to 100.
    Ticks(goal, healer, 10);
    EXPECT_EQ(wounded->mHitPoints, 100);

    // A hostile healee: no healing, no clock.
    ZVComplexUnit* enemy = Make(mHealer, 3, 1, 2, 40);
    ZVUGHealUnit hostile(enemy, true);
    EXPECT_EQ(Ticks(hostile, healer, 20), 0u);
    EXPECT_EQ(enemy->mHitPoints, 40);
    EXPECT_FALSE(hostile.CanStart(healer));

    // Another healee restarts the clock.
    Ticks(goal, healer, 5);
    goal.ReplaceUnit(wounded, enemy, false);
    EXPECT_EQ(goal.GetElapsed(), 0u);
    EXPECT_EQ(goal.GetHealee(), enemy);
}

TEST_F(HealGoals, SavedBodyHasNoBasePart)
{
    ZVComplexUnit* wounded = Make(mHealer, 2, 1, 1, 50);
    ZVUGHealUnit goal(wounded, true);
    goal.DoWork(nullptr);
    std::vector<uint8_t> bytes;
    ZVArchive out = ZVArchive::Writer(bytes);
    ASSERT_EQ(goal.Save(0, 0, out), 0);
    // One byte says whether there is a healee, as the empty goal below shows; eight more follow
    // when there is one.
    EXPECT_EQ(bytes.size(), 9u);
    ZVUGHealUnit back;
    ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(back.Load(0, 0, in), 0);
    EXPECT_EQ(back.ResolveUnitReferences(0, 0), 0);
    EXPECT_EQ(back.GetHealee(), wounded);
    EXPECT_EQ(back.GetType(), kzvGoalHealUnit);

    // Without a healee: one byte, and resolving is no error.
    ZVUGHealUnit empty;
    bytes.clear();
    ZVArchive out2 = ZVArchive::Writer(bytes);
    ASSERT_EQ(empty.Save(0, 0, out2), 0);
    EXPECT_EQ(bytes, std::vector<uint8_t>{0});
    ZVUGHealUnit restored;
    ZVArchive in2 = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(restored.Load(0, 0, in2), 0);
    EXPECT_EQ(restored.ResolveUnitReferences(0, 0), 0);
    EXPECT_EQ(restored.GetHealee(), nullptr);
}
