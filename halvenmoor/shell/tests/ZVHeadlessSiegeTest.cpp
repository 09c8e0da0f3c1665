// A headless game on the built data: soldiers ordered through the game's
// attack message on an enemy building reach it from every side and take it
// down (the sample classes' weapons against the buildings' sizes, hit
// points and armour), the statistics count it on both sides, and a side
// whose last building falls to them is out at the next victory test while
// the other side wins.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <set>
#include <string>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kHouseClass = 26, kTowerClass = 4, kSpearmanClass = 20, kArcherClass = 21, kHorsemanClass = 22,
                  kCatapultClass = 23, kBarracksClass = 27, kGarrisonTowerClass = 39, kVillagerClass = 2,
                  kArrowClass = 30;

using Descriptors = HeadlessDescriptors;

class HeadlessSiege : public HeadlessSampleGameGivingUnitsBack {
protected:
    void Begin() { BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1); }
    // The enemy building's tile: open ground between the two towns.
    static constexpr int32_t kSiteX = 48, kSiteY = 46;
    // The attackers in a row from the tile.
    std::vector<ZVComplexUnit*> Attack(int32_t classId, int32_t count, int32_t x, int32_t y, const ZVComplexUnit& target)
    {
        return HeadlessSampleGameGivingUnitsBack::Attack(classId, count, x, y, target, 1, 0);
    }
};

} // namespace

// A spearman ordered on an enemy building from any side walks up to it
// and hurts it: the building's size lets a weapon at arm's length reach it
// from every tile that borders it.
TEST_F(HeadlessSiege, AMeleeSoldierReachesABuildingFromEverySide)
{
    const struct Case {
        const char* what;
        int32_t building;
    } cases[] = {{"a house", kHouseClass}, {"a tower", kTowerClass}, {"a barracks", kBarracksClass},
                 {"a town centre", kTownCentreClass}};
    const struct Side {
        const char* what;
        int32_t dx, dy;
    } sides[] = {{"south-west", -6, 6}, {"east", 7, 0}, {"north", 0, -7}, {"south", 0, 7}, {"north-east", 6, -6}};
    const Descriptors descriptors(mPath);
    for (const Case& c : cases)
        for (const Side& side : sides) {
            SCOPED_TRACE(std::string(c.what) + " from the " + side.what);
            Begin();
            if (HasFatalFailure()) return;
            ZVComplexUnit* building = Place(mEnemy, c.building, kSiteX, kSiteY);
            ASSERT_NE(building, nullptr);
            const int32_t whole = building->mHitPoints;
            Attack(kSpearmanClass, 1, kSiteX + side.dx, kSiteY + side.dy, *building);
            const std::vector<uint32_t> ticks = RunUntil([&] { return building->mHitPoints < whole; }, 600);
            EXPECT_LT(building->mHitPoints, whole) << "after " << ticks.size() << " ticks";
            End();
        }
}

// Each kind of soldier ordered on an enemy building brings it down and is
// credited with it; the owner counts the loss. A tower shoots back: the
// spearmen take it all the same.
TEST_F(HeadlessSiege, SoldiersOrderedOnAnEnemyBuildingDestroyIt)
{
    const struct Case {
        const char* what;
        int32_t attacker, count, building;
    } cases[] = {
        {"spearmen on a house", kSpearmanClass, 4, kHouseClass},
        {"horsemen on a house", kHorsemanClass, 3, kHouseClass},
        {"archers on a house", kArcherClass, 6, kHouseClass},
        {"a catapult on a house", kCatapultClass, 1, kHouseClass},
        {"spearmen on a tower", kSpearmanClass, 8, kTowerClass},
    };
    const Descriptors descriptors(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        if (HasFatalFailure()) return;
        ZVComplexUnit* building = Place(mEnemy, c.building, kSiteX, kSiteY);
        ASSERT_NE(building, nullptr);
        const uint32_t id = building->GetID();
        const uint32_t lost = mEnemy->mStatistics.GetStatistic(kzvStatBuildingsLost);
        const uint32_t destroyed = mPlayer->mStatistics.GetStatistic(kzvStatBuildingsDestroyed);
        // The catapult keeps its distance (it cannot shoot at what stands
        // too near).
        Attack(c.attacker, c.count, kSiteX - 2, kSiteY + (c.attacker == kCatapultClass ? 6 : 4), *building);
        const std::vector<uint32_t> ticks = RunUntil([&] { return !Standing(id); }, 20000);
        EXPECT_FALSE(Standing(id)) << "after " << ticks.size() << " ticks";
        EXPECT_EQ(mEnemy->mStatistics.GetStatistic(kzvStatBuildingsLost), lost + 1);
        EXPECT_EQ(mPlayer->mStatistics.GetStatistic(kzvStatBuildingsDestroyed), destroyed + 1);
        End();
    }
}

// The enemy's town is its town centre alone: horsemen ordered on it (its
// arrows hardly hurt them) take it down, and the victory test puts the
// enemy out and the player's side in as the winner.
TEST_F(HeadlessSiege, ASideWhoseLastBuildingFallsToSoldiersLosesTheGame)
{
    const Descriptors descriptors(mPath);
    Begin();
    if (HasFatalFailure()) return;
    const std::vector<ZVComplexUnit*> centres = Units(mEnemy, kTownCentreClass);
    ASSERT_EQ(centres.size(), 1u);
    ASSERT_EQ(centres.front()->GetNextInPlayer(), nullptr);
    ASSERT_EQ(mEnemy->GetFirstUnit(), centres.front());
    const uint32_t id = centres.front()->GetID();
    Attack(kHorsemanClass, 6, centres.front()->GetTileX() - 3, centres.front()->GetTileY() - 5, *centres.front());
    RunUntil([] { return false; }, 30);
    EXPECT_FALSE(mPhysics->GetGameOver());
    EXPECT_GT(mEnemy->CountUnitsKeepingInGame(), 0);
    RunUntil([&] { return mPhysics->GetGameOver(); }, 30000);
    EXPECT_FALSE(Standing(id));
    EXPECT_LE(mEnemy->CountUnitsKeepingInGame(), 0);
    ASSERT_TRUE(mPhysics->GetGameOver());
    EXPECT_TRUE(mEnemy->IsDefeated());
    EXPECT_EQ(mEnemy->GetQuitState(), 2);
    EXPECT_EQ(mPlayer->GetQuitState(), 1);
    EXPECT_EQ(Units(mPlayer, kHorsemanClass).size(), 6u) << "the centre's arrows killed a horseman";
    End();
}

// An armed building shoots at an enemy in its range once a reload, its
// attack played through once a shot: over twenty seconds a building with a
// reload of two seconds looses ten arrows or so, never twice as many, and
// each of them strikes the enemy.
TEST_F(HeadlessSiege, AnArmedBuildingShootsOnceAReload)
{
    const struct Case {
        const char* what;
        int32_t building;
    } cases[] = {{"a watch tower", kTowerClass},
                 {"a garrison tower", kGarrisonTowerClass},
                 {"a town centre", kTownCentreClass}};
    const Descriptors descriptors(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        if (HasFatalFailure()) return;
        ZVComplexUnit* building = Place(mEnemy, c.building, kSiteX, kSiteY);
        ASSERT_NE(building, nullptr);
        const ZVUnitClass* bc = building->GetClass();
        ASSERT_EQ(bc->mReloadTimeMs, 2000);
        // A villager in its range that lives through every arrow.
        ZVComplexUnit* target = Place(mPlayer, kVillagerClass, kSiteX, kSiteY + 5);
        ASSERT_NE(target, nullptr);
        target->SetHitPoints(100000, true);
        std::set<uint32_t> arrows;
        int32_t hits = 0, last = target->mHitPoints;
        const uint32_t start = mPhysics->GetGameTimeMs();
        RunUntil(
            [&] {
                if (target->mHitPoints < last) ++hits;
                last = target->mHitPoints;
                for (const ZVComplexUnit* arrow : Units(mEnemy, kArrowClass)) arrows.insert(arrow->GetID());
                return mPhysics->GetGameTimeMs() - start >= 20000;
            },
            5000);
        EXPECT_GE(arrows.size(), 9u);
        EXPECT_LE(arrows.size(), 11u);
        EXPECT_GE(hits, int32_t(arrows.size()) - 1) << "every arrow but one still in flight strikes";
        EXPECT_LE(hits, int32_t(arrows.size()));
        End();
    }
}
