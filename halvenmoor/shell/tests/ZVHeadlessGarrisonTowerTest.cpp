// A headless game on the built data: the sample garrison tower shoots
// harder with every unit it holds, and as hard as empty again once they
// are out.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <vector>

#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

// Measures one tower's attack empty, after each of four spearmen is loaded, and after unloading,
// always against the same empty reading. The class values are asserted first because the expected
// attacks are worked out from them.
constexpr int32_t kSpearmanClass = 20, kGarrisonTowerClass = 39;

class HeadlessGarrisonTower : public HeadlessSampleGame {};

} // namespace

TEST_F(HeadlessGarrisonTower, ATowersAttackGrowsWithItsGarrison)
{
    RTSUnitManager cache(mPath);
    BeginTwoTowns(3, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    // A fatal assertion inside a helper only leaves that helper, so the test itself has to stop
    // here.
    ASSERT_FALSE(HasFatalFailure());
    const ZVUnitClass* towerClass = ZVGetUnitClass(kGarrisonTowerClass);
    ASSERT_NE(towerClass, nullptr);
    EXPECT_EQ(towerClass->mKind, 30);
    EXPECT_EQ(towerClass->mGarrisonCapacity, 4);
    // With capacity 4 and factor 0.5, one unit held gives 1.125 times the empty attack and four
    // give 1.5 times.
    EXPECT_FLOAT_EQ(towerClass->mGarrisonAttackFactor, 0.5f);
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* tower = Place(mPlayer, kGarrisonTowerClass, x, y);
    ASSERT_NE(tower, nullptr);
    tower->Reference();
    // The condition is never true, so the tick limit alone ends the run.
    RunUntil([] { return false; }, 1);
    ASSERT_EQ(tower->mFreeCapacity, 4);
    const float empty = tower->GetAttack();
    EXPECT_GT(empty, 0.0f);
    std::vector<ZVComplexUnit*> garrison;
    for (int32_t i = 0; i < 4; ++i) {
        // The spearmen stand in a column three tiles from the tower, from y - 2 to y + 1.
        ZVComplexUnit* s = Place(mPlayer, kSpearmanClass, x + 3, y - 2 + i);
        ASSERT_NE(s, nullptr);
        s->Reference();
        garrison.push_back(s);
    }
    RunUntil([] { return false; }, 1);
    for (size_t i = 0; i < garrison.size(); ++i) {
        ASSERT_EQ(tower->LoadUnit(garrison[i], false, false), 0) << i;
        RunUntil([] { return false; }, 1);
        // A quarter of the factor per unit of its four.
        EXPECT_FLOAT_EQ(tower->GetAttack(), empty * (1.0f + float(i + 1) / 4.0f * 0.5f)) << i + 1 << " held";
    }
    EXPECT_EQ(tower->mFreeCapacity, 0);
    tower->UnloadAll(tower->GetTileX(), tower->GetTileY());
    RunUntil([] { return false; }, 1);
    EXPECT_TRUE(tower->mCargo.empty());
    EXPECT_FLOAT_EQ(tower->GetAttack(), empty);
    // The references taken above are given back before the game ends.
    for (ZVComplexUnit* s : garrison) s->ReleaseReference();
    tower->ReleaseReference();
    End();
    ZVReleaseSimulationDescriptors();
}
