// A building that builds itself, in a headless game on the built data
// started as the program starts one: each construction step adds the share
// of its hit points that the build order's rule gives for its build time,
// so it stands finished after its build time, however many hit points it
// has.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <cmath>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kShrineItem = 7110; // a building of a minute's build time

class HeadlessSelfConstruction : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTownsApart(&mCentre);
        ASSERT_NE(mCentre, nullptr);
    }
    ZVComplexUnit* mCentre = nullptr;
};

TEST_F(HeadlessSelfConstruction, ABuildingThatBuildsItselfStandsFinishedAfterItsBuildTime)
{
    const ZVTechTreeNode* node = mPlayer->GetTechTree()->GetNode(kShrineItem);
    ASSERT_NE(node, nullptr);
    const int32_t classId = node->Data().mUnitClass;
    // The class builds itself, a step each tick.
    ZVUnitClassUpgrade* stats = mPlayer->GetUnitClassUpgrade(classId);
    ASSERT_NE(stats, nullptr);
    stats->mSelfBuild = 1;
    stats->mWorkRate = 1;
    stats->mWorkDelay = 0;
    ZVComplexUnit* site = Place(mPlayer, classId, mCentre->GetTileX() + 12, mCentre->GetTileY());
    ASSERT_NE(site, nullptr);
    site->mConstructionComplete = 0;
    site->SetHitPoints(1, true);
    // The build time in game steps (at the running game's step rate); the
    // shrine has more hit points than that.
    RunUntil([] { return false; }, 1);
    const double steps = double(node->GetResearchTime()) / 1000.0 * double(ZVGetSimulationClock().mStepRate);
    ASSERT_GE(steps, 10.0);
    ASSERT_GT(double(site->GetMaxHitPoints()), 1.25 * steps);

    uint32_t ticks = 0;
    RunUntil(
        [&] {
            ++ticks;
            return site->mConstructionComplete != 0;
        },
        uint32_t(4.0 * steps) + 10u);
    ASSERT_NE(site->mConstructionComplete, 0) << "after " << ticks << " steps, " << site->mHitPoints << " of "
                                              << site->GetMaxHitPoints() << " hit points";
    EXPECT_EQ(site->mHitPoints, site->GetMaxHitPoints());
    // The shares round up: a little sooner than the build time, never later.
    EXPECT_LE(double(ticks), steps + 2.0);
    EXPECT_GE(double(ticks), steps * 0.5);
}

} // namespace
