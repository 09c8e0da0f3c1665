#include <gtest/gtest.h>

#include <tuple>

#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

using WorkOrders = ModelScene;

} // namespace

TEST(OneShotTechnologies, EffectsByIdAndPooling)
{
    const struct {
        int32_t id;
        ZVOneShotEffect effect;
    } cases[] = {{6918, ZVOneShotEffect::ResourcePooling}, {10183, ZVOneShotEffect::ResourcePooling},
                 {8185, ZVOneShotEffect::ProductionCheck}, {9518, ZVOneShotEffect::BonusUnits},
                 {10333, ZVOneShotEffect::StatRefresh},    {9631, ZVOneShotEffect::FullHeal},
                 {10211, ZVOneShotEffect::EconomyGraph},   {9415, ZVOneShotEffect::ArmyGraph},
                 {0, ZVOneShotEffect::None},               {6919, ZVOneShotEffect::None}};
    for (const auto& c : cases) EXPECT_EQ(ZVUUGetOneShotEffect(c.id), c.effect) << c.id;

    // The pooled amount fits the sum of the five kinds divided by 4 in whole numbers: 45 / 4 = 11,
    // 3 / 4 = 0 and 10 / 4 = 2. Kinds 2 to 5 each get it, while kind 6 is counted in but keeps its
    // own amount.
    const struct {
        int32_t r[5];
        int32_t pooled, sixth;
    } pools[] = {{{10, 10, 10, 10, 5}, 11, 5}, {{0, 0, 0, 0, 3}, 0, 3}, {{1, 2, 3, 4, 0}, 2, 0}};
    for (const auto& p : pools) {
        ZVPlayerResources res;
        for (int32_t n = 0; n < 5; ++n) res.SetResource(n + 2, p.r[n]);
        ZVUUPoolResources(res);
        for (int32_t n = 2; n <= 5; ++n) EXPECT_EQ(res.GetResource(n), p.pooled) << n;
        EXPECT_EQ(res.GetResource(6), p.sixth);
    }
}

TEST_F(WorkOrders, AffectableKindsTwinsAndCargo)
{
    // Kind 1 counts once it has a speed, kinds 5 and 6 even without one, and zero hit points rule
    // out a unit of kind 5 that would otherwise pass.
    const struct {
        int32_t kind;
        float speed;
        int32_t hp;
        bool affectable;
    } cases[] = {{5, 0, 10, true},  {6, 0, 10, true},   {1, 0, 10, false}, {1, 1.5f, 10, true},
                 {2, 0, 10, false}, {9, 0, 10, false},  {25, 0, 10, false}, {5, 0, 0, false}};
    int32_t id = 1200;
    for (const auto& c : cases) {
        ZVUnitClass* k = Class(id++, c.kind);
        k->mMaxVelocity = c.speed;
        ZVComplexUnit* u = Unit(k, GE3DPoint(mX, mY, 0.0f));
        u->mHitPoints = c.hp;
        EXPECT_EQ(ZVUUIsAffectableUnitKind(*u), c.affectable) << c.kind << " " << c.speed << " " << c.hp;
    }
    EXPECT_TRUE(ZVUUSameOrTwinClass(5, 5));
    EXPECT_TRUE(ZVUUSameOrTwinClass(1074, 1451));
    EXPECT_TRUE(ZVUUSameOrTwinClass(1451, 1074));
    EXPECT_FALSE(ZVUUSameOrTwinClass(1074, 1075));

    // A mask bit answers to one category bit: 11 to 8, 12 to 9, 13 to 10, 14 to 15 and 20 to 19.
    // Flag bit 10 bars the match for 12 and 14 but not for 13, and an empty mask matches nothing
    // even against a full category.
    const struct {
        uint32_t mask, category, flags;
        bool matches;
    } cargo[] = {
        {1u << 11, 1u << 8, 0, true},         {1u << 12, 1u << 9, 0, true},  {1u << 12, 1u << 9, 1u << 10, false},
        {1u << 13, 1u << 10, 1u << 10, true}, {1u << 14, 1u << 15, 0, true}, {1u << 14, 1u << 15, 1u << 10, false},
        {1u << 20, 1u << 19, 0, true},        {1u << 11, 1u << 9, 0, false}, {0, 0xFFFFFFFFu, 0, false},
    };
    for (const auto& c : cargo)
        EXPECT_EQ(ZVUUClassMatchesCargoMask(c.mask, c.category, c.flags), c.matches) << c.mask << " " << c.category;
}

// A finished building at full hit points is worked at, any other is built
// or repaired; the goal replaces the unit's orders, or with the queue flag
// waits behind them; a unit that moves on water is sent nowhere.
TEST_F(WorkOrders, SendingToWorkGathersAtAFinishedBuildingAndBuildsOrRepairsTheRest)
{
    ZVUnitClass* hall = Class(1300, 2);
    hall->mMaxHitPoints = 10;
    ZVUnitClass* walker = Class(1301, 6);
    const struct {
        bool complete;
        int32_t hitPoints;
        uint8_t goal;
        int32_t state;
    } cases[] = {{true, 10, kzvGoalGather, 8008}, {true, 4, kzvGoalBuildRepair, 8017}, {false, 10, kzvGoalBuildRepair, 8017}};
    float x = mX;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.goal) * 100 + c.hitPoints);
        ZVComplexUnit* building = Unit(hall, GE3DPoint(x, mY, 0.0f));
        building->mConstructionComplete = c.complete ? 1 : 0;
        building->mHitPoints = c.hitPoints;
        ZVComplexUnit* worker = Unit(walker, GE3DPoint(x + 2.0f, mY, 0.0f));
        ZVUUSendToWork(building, worker, false);
        ASSERT_NE(worker->GetFrontGoal(0), nullptr);
        EXPECT_EQ(worker->GetFrontGoal(0)->GetType(), c.goal);
        const ZVUnitGoal* goal = worker->GetFrontGoal(0);
        const auto* gather = dynamic_cast<const ZVUGGather*>(goal);
        // The gather goal names its building as its resource, the build goal as its work target,
        // so the cast decides which of the two to compare.
        EXPECT_EQ(gather != nullptr ? gather->GetResource() : goal->GetWorkTarget(), building);
        if (gather != nullptr) {
            EXPECT_EQ(gather->GetStorage(), nullptr) << "no drop-off site";
        }
        EXPECT_EQ(worker->GetStateCode(), c.state);
        // Queued: behind the goal it has, its state as it was.
        ZVUUSendToWork(building, worker, true);
        EXPECT_EQ(worker->GetGoalQueue(0)->GetSize(), 2u);
        EXPECT_EQ(worker->GetStateCode(), c.state);
        worker->StopAllGoals();
        x += 6.0f;
    }
    ZVUnitClass* boat = Class(1302, 6);
    boat->mMovementDomain = 4;
    ZVComplexUnit* hull = Unit(boat, GE3DPoint(x, mY, 0.0f));
    ZVUUSendToWork(Unit(hall, GE3DPoint(x + 3.0f, mY, 0.0f)), hull, false);
    EXPECT_EQ(hull->GetFrontGoal(0), nullptr);
}

namespace {

TEST_F(WorkOrders, AWorkerMayMendItsSidesFinishedBuildingsAndGatherFromResources)
{
    ZVUnitClass* hall = Class(1310, 1);
    hall->mTileSize = 2;
    ZVUnitClass* walker = Class(1311, 6);
    enum Change { kNone, kOtherSide, kOffTheMap, kCompleteNow, kNeverFinished, kNoHitPoints };
    // Each change spoils one condition of a site that would pass: not complete now but counted as
    // completed once, with 5 hit points, on the map and on the worker's side. The gatherable rows
    // ask something else: 40 left is enough even on another side, and 0 left is not.
    const struct {
        const char* what;
        Change change;
        bool gatherable;
        int32_t resource;
        bool expected;
    } cases[] = {
        {"a damaged building of its side, finished once", kNone, false, 0, true},
        {"another side's building", kOtherSide, false, 0, false},
        {"a building off the map", kOffTheMap, false, 0, false},
        {"a building complete now", kCompleteNow, false, 0, false},
        {"a foundation never finished", kNeverFinished, false, 0, false},
        {"a building without hit points", kNoHitPoints, false, 0, false},
        {"another side's resource with some left", kOtherSide, true, 40, true},
        {"a resource worked out", kCompleteNow, true, 0, false},
    };
    float x = mX;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hall->mIsGatherable = c.gatherable ? 1 : 0;
        ZVComplexUnit* site = Unit(hall, GE3DPoint(x, mY, 0.0f));
        ZVComplexUnit* worker = Unit(walker, GE3DPoint(x + 3.0f, mY, 0.0f));
        x += 5.0f;
        site->mConstructionComplete = c.change == kCompleteNow ? 1 : 0;
        site->mCompletionCounted = c.change == kNeverFinished ? 0 : 1;
        site->mHitPoints = c.change == kNoHitPoints ? 0 : 5;
        site->mResourceAmount = c.resource;
        // Saved because two of the changes take away the worker's owner or the site's tile; both
        // are put back after the question, so the scene tears down whole units.
        RTSPlayer* const owner = worker->GetOwner();
        RTSTile* const tile = site->GetTile();
        if (c.change == kOtherSide) worker->SetOwner(nullptr);
        if (c.change == kOffTheMap) site->SetTile(nullptr);
        EXPECT_EQ(ZVUUCanWorkAt(*worker, *site), c.expected);
        worker->SetOwner(owner);
        site->SetTile(tile);
    }
}

TEST_F(WorkOrders, TheWorkersTestAsksForATileOfTheResourcesFootprint)
{
    ZVUnitClass* mine = Class(1312, 1);
    mine->mTileSize = 2;
    mine->mIsGatherable = 1;
    ZVUnitClass* walker = Class(1313, 6);
    ZVComplexUnit* site = Unit(mine, GE3DPoint(mX, mY, 0.0f));
    ZVComplexUnit* worker = Unit(walker, GE3DPoint(mX + 3.0f, mY, 0.0f));
    site->mResourceAmount = 10;
    const int32_t tx = site->GetTileX(), ty = site->GetTileY();
    // A footprint of 2 starts at the site's own tile and runs towards higher x and y, so (1, 1) is
    // its last tile, while an offset of 2 in x or -1 in y falls outside.
    for (const auto& [dx, dy, on] : {std::tuple{0, 0, true}, {1, 1, true}, {2, 0, false}, {0, -1, false}})
        EXPECT_EQ(ZVUUMayWorkAtTile(*worker, *site, tx + dx, ty + dy), on) << dx << "," << dy;
}

} // namespace

// The values a remembered image reads are those of the class standing in
// for the unit's class: 717 for a building of category 1, else by the
// footprint.
TEST(ProxyClassValues, TheStandInClassGoesByCategoryAndFootprint)
{
    FixtureSources sources;
    for (int32_t id : {306, 307, 310, 360, 717}) {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 5, "stand-in"), sources);
        // Ten times the id, so a wrong value tells which class stood in: 3060 is class 306.
        c->mGraphicEffect = id * 10;
        ASSERT_TRUE(ZVRegisterUnitClass(c));
        c->Dereference();
    }
    ZVPlayer player(UWideString("p"), 1);
    // Comes after the registrations, since the player's values are made for the classes in the
    // table.
    player.CreateUnitClassUpgrades();
    // Category 1 does not count for kind 5: that class with footprint 4 goes by its footprint to
    // 307. Footprints 1 and 2 go to 310 and 306, 3 and 4 to 307, and both 5 and 0 to 360.
    const struct {
        const char* what;
        int32_t kind, category, footprint, value;
    } cases[] = {
        {"a building of category 1", 2, 1, 3, 7170}, {"a building of category 2", 2, 2, 3, 3070},
        {"footprint 1", 5, 0, 1, 3100},              {"footprint 2", 5, 0, 2, 3060},
        {"footprint 4", 5, 1, 4, 3070},              {"footprint 5", 5, 0, 5, 3600},
        {"no footprint", 5, 0, 0, 3600},
    };
    int32_t id = 1300;
    for (const auto& c : cases) {
        ZVUnitClass* k = ZVCreateUnitClass(MakeClassRecord(id++, c.kind, "imaged"), sources);
        k->mCategory = c.category;
        k->mTileSize = c.footprint;
        EXPECT_EQ(ZVUUGetProxyClassUpgradeValue(player, *k), c.value) << c.what;
        k->Dereference();
    }
    ZVReleaseUnitClasses();
}
