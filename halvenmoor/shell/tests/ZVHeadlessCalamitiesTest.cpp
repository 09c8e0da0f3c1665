// Calamities in a headless game on the sample data: the classes the sample
// table gives, the session's answers from them (kinds, the cast test at a
// tile, the rubble on a deposit), and a running calamity that reveals its
// ground, is saved mid-way and goes on as the unbroken game, and leaves no
// sight behind when it ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "halvenmoor/calamities/ZVCCMorale.h"
#include "halvenmoor/calamities/ZVCCNightFall.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// The fixture's own calamity id (no sample row uses it).
constexpr uint32_t kLookout = 120;

// A location calamity that reveals the ground around its point for its
// duration and counts its ticks in a summed field.
class Lookout : public ZVLocationCalamityClass {
public:
    explicit Lookout(float durationMs)
    {
        mType = kLookout;
        mKind = 16;
        mDurationMs = durationMs;
        mSightRadius = 4.0f;
    }
    ZVCalamityClass* Clone() const override { return new Lookout(*this); }
    bool Start(ZVCalamity&) override { return true; }
    int32_t Update(ZVCalamity& c, float dt) override
    {
        c.mIntegerPlaceHolder2 += 1;
        return AdvanceTime(c, dt, -1);
    }
};

class HeadlessCalamities : public HeadlessSampleGame {
protected:
    void BeginGame()
    {
        BeginTwoTownsApart();
    }
    void TearDown() override
    {
        ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
        HeadlessSampleGame::TearDown();
    }
    uint16_t SightAt(int32_t x, int32_t y, const RTSPlayer* player = nullptr) const
    {
        RTSTile* tile = gWorld.GetMap()->GetTileAt(uint32_t(x), uint32_t(y));
        return tile != nullptr ? tile->GetVisibilityCount(RTSPlayerSlot(player != nullptr ? player : mPlayer)) : 0;
    }
    static const RTSPlayer* Nature() { return gWorld.GetPlayer(0); }
};

} // namespace

TEST_F(HeadlessCalamities, TheSessionAnswersFromTheSampleCalamities)
{
    BeginGame();
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    ZVLocationCalamityClass* sample = nullptr;
    ASSERT_TRUE(manager.FindCalamityClass(9, sample));
    // The volcano's row through the location base: the cast test every
    // location calamity shares (the volcano's own footprint test is left
    // out).
    ZVLocationCalamityClass base(*sample);
    ZVLocationCalamityClass* volcano = &base;

    int32_t kind = 0;
    const auto abilityKind = ZVGetProductionServices().mAbilityKind;
    ASSERT_NE(abilityKind, nullptr);
    EXPECT_TRUE(abilityKind(30, kind));
    EXPECT_EQ(kind, 30);
    EXPECT_FALSE(abilityKind(8, kind)) << "no sample row 8";
    EXPECT_FALSE(abilityKind(-4, kind));

    // The player's own cast at a tile: it must see the tile (a human).
    const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
    const int32_t seenX = centre->GetTileX() + 2, seenY = centre->GetTileY();
    ASSERT_GE(SightAt(seenX, seenY), 2);
    // A tile of the map the player never saw.
    int32_t farX = -1, farY = -1;
    const RTSMap* map = gWorld.GetMap();
    for (uint32_t ty = 0; ty < map->GetWidth() && farX < 0; ++ty)
        for (uint32_t tx = 0; tx < map->GetWidth() && farX < 0; ++tx)
            if (map->GetTileAt(tx, ty) != nullptr && SightAt(int32_t(tx), int32_t(ty)) == 0)
                farX = int32_t(tx), farY = int32_t(ty);
    ASSERT_GE(farX, 0) << "the player has seen the whole map";
    struct Case {
        const char* what;
        int32_t x, y;
        bool enabled;
        int32_t code;
    };
    const Case cases[] = {
        {"a tile the player sees", seenX, seenY, true, 0},
        {"a power not enabled", seenX, seenY, false, 1},
        {"a tile it never saw", farX, farY, true, 1},
        {"off the map", -1, seenY, true, 1},
        {"beyond the map", 4000, seenY, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(volcano->CanCastWithoutCaster(nullptr, c.x, c.y, c.enabled, mPlayer), c.code) << c.what;
    // A computer player may aim anywhere on the map.
    const bool wasHuman = mEnemy->IsHuman();
    mEnemy->SetHuman(false);
    EXPECT_EQ(volcano->CanCastWithoutCaster(nullptr, farX, farY, true, mEnemy), 0);
    mEnemy->SetHuman(true);
    EXPECT_EQ(volcano->CanCastWithoutCaster(nullptr, farX, farY, true, mEnemy), 1);
    mEnemy->SetHuman(wasHuman);

    // An explored tile the player does not see now: only where the record
    // allows explored tiles.
    RTSTile* explored = gWorld.GetMap()->GetTileAt(uint32_t(farX), uint32_t(farY));
    explored->SetVisibilityCount(1, RTSPlayerSlot(mPlayer));
    EXPECT_EQ(volcano->CanCastWithoutCaster(nullptr, farX, farY, true, mPlayer), 1);
    ZVLocationCalamityClass lenient(*volcano);
    lenient.mAllowExploredTiles = true;
    EXPECT_EQ(lenient.CanCastWithoutCaster(nullptr, farX, farY, true, mPlayer), 0);
    explored->SetVisibilityCount(0, RTSPlayerSlot(mPlayer));

    // A caster without mana is refused.
    ZVComplexUnit* caster = Place(mPlayer, 2, seenX, seenY + 1);
    ASSERT_NE(caster, nullptr);
    const auto canCastAt = ZVGetAutoCastServices().mCanCastAt;
    ASSERT_NE(canCastAt, nullptr);
    caster->mAbilityPoints = 0;
    EXPECT_EQ(canCastAt(*volcano, *caster, seenX, seenY, nullptr), 1);

    // With mana: allowed, but not inside the caster's minimum range; id 82
    // tests the distance to its target instead, and only with a caster.
    caster->mAbilityPoints = 1000;
    EXPECT_EQ(canCastAt(*volcano, *caster, seenX, seenY, nullptr), 0);
    ZVUnitClass* casterClass = caster->GetClass();
    const float minRange = casterClass->mMinRange;
    casterClass->mMinRange = 3.0f;
    EXPECT_EQ(canCastAt(*volcano, *caster, seenX, seenY, nullptr), 3);
    EXPECT_EQ(canCastAt(*volcano, *caster, seenX + 6, seenY, nullptr), 0);
    casterClass->mMinRange = minRange;
    ZVUnitCalamityClass reach;
    reach.mType = 82;
    reach.mRange = 4.0f;
    reach.mTargetRelation = 4;
    ZVComplexUnit* nearby = Place(mPlayer, 2, seenX + 2, seenY + 1);
    ZVComplexUnit* distant = Place(mPlayer, 2, seenX + 9, seenY + 1);
    ASSERT_NE(nearby, nullptr);
    ASSERT_NE(distant, nullptr);
    EXPECT_EQ(reach.CanCast(caster, seenX, seenY, true, true, true, nearby, nullptr), 0);
    EXPECT_EQ(reach.CanCast(caster, seenX, seenY, true, true, true, distant, nullptr), 4);
    EXPECT_EQ(reach.CanCastWithoutCaster(distant, seenX, seenY, true, mPlayer), 0);
    // A dead caster is refused.
    caster->mHitPoints = 0;
    EXPECT_EQ(canCastAt(*volcano, *caster, seenX + 6, seenY, nullptr), 1);
    caster->mHitPoints = 1;

    // The rubble on a deposit is the world's amount for the unit.
    const auto& mining = ZVGetMiningServices();
    ASSERT_NE(mining.mSetUnitEntry, nullptr);
    mining.mSetUnitEntry(*caster, 3);
    EXPECT_EQ(mining.mGetUnitEntry(*caster), 3);
    EXPECT_EQ(gWorld.GetRubbleAmount(caster), 3);
}

TEST_F(HeadlessCalamities, ARunningCalamitySavedMidwayGoesOnAsTheUnbrokenGameAndLeavesNoSight)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();

    BeginGame();
    RunUntil([] { return false; }, 5);
    // It lasts 100 steps.
    const float step = mPhysics->GetStepMilliseconds();
    ASSERT_GT(step, 0.0f);
    manager.SetCalamityClass(Lookout(100.0f * step));
    const int32_t x = 70, y = 70;
    const uint16_t before = SightAt(x, y, Nature());
    ASSERT_TRUE(manager.CastLocationCalamity(kLookout, kNone, GE3DPoint(float(x), float(y), 0.0f), 1));
    // Player 0 (nature) sees for a calamity without caster.
    const ZVCalamity* running = manager.GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->GetVisionPlayer(), gWorld.GetPlayer(0));
    ASSERT_LT(before, 2) << "nature does not see the point before";
    EXPECT_GE(SightAt(x, y, Nature()), 2);
    RunUntil([] { return false; }, 40);
    ASSERT_EQ(manager.GetActiveCalamityCount(), 1u);
    ASSERT_EQ(ZVSaveGame(UWideString("calamity.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 150);
    EXPECT_EQ(manager.GetActiveCalamityCount(), 0u) << "it ran out";
    EXPECT_LT(SightAt(x, y, Nature()), 2);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("calamity.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_EQ(manager.GetActiveCalamityCount(), 1u);
    EXPECT_EQ(manager.GetActiveCalamityAt(0)->mIntegerPlaceHolder2, 40);
    EXPECT_EQ(SightAt(x, y, Nature()), 2) << "the loaded calamity sees again, once";
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, 150);
    EXPECT_EQ(loaded, unbroken);
    EXPECT_EQ(manager.GetActiveCalamityCount(), 0u);
    EXPECT_LT(SightAt(x, y, Nature()), 2);
    End();
    manager.LoadCalamityClasses();
}

TEST_F(HeadlessCalamities, TheGroundAttackPowerGivesItsCasterOneAttackAtThePointAndEnds)
{
    BeginGame();
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    const ZVCalamityClass* power = manager.GetCalamityClass(76);
    ASSERT_NE(power, nullptr);
    EXPECT_NEAR(power->GetAreaRadius(), 14.142136f, 1e-5f);
    const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
    ZVComplexUnit* caster = Place(mPlayer, 2, centre->GetTileX() + 3, centre->GetTileY() + 3);
    ASSERT_NE(caster, nullptr);
    auto groundAttacks = [caster](GE3DPoint* at) {
        size_t count = 0;
        if (ZVGoalQueueContainer* queue = caster->GetGoalQueue(0))
            for (ZVUnitGoal* goal : queue->GetGoals())
                if (goal != nullptr && goal->GetType() == kzvGoalAttackGround) {
                    ++count;
                    if (at != nullptr) goal->GetTargetPoint(*at);
                }
        return count;
    };
    ASSERT_EQ(groundAttacks(nullptr), 0u);
    const GE3DPoint target(float(centre->GetTileX() + 8), float(centre->GetTileY() + 2), 0.0f);
    ASSERT_TRUE(manager.CastLocationCalamity(76, caster->GetID(), target, 1));
    GE3DPoint at;
    EXPECT_EQ(groundAttacks(&at), 1u);
    EXPECT_FLOAT_EQ(at.GetX(), target.GetX());
    EXPECT_FLOAT_EQ(at.GetY(), target.GetY());
    // It lasts its second, then leaves nothing running.
    float elapsed = 0.0f;
    const std::vector<uint32_t> steps = RunUntil(
        [&manager, &elapsed] {
            if (manager.GetActiveCalamityCount() == 0) return true;
            elapsed = manager.GetActiveCalamityAt(0)->mElapsedTime;
            return false;
        },
        200);
    EXPECT_EQ(manager.GetActiveCalamityCount(), 0u);
    EXPECT_LT(elapsed, power->mDurationMs);
    EXPECT_GT(steps.size(), 1u);
    // Without a caster nobody is given the goal.
    ASSERT_TRUE(manager.CastLocationCalamity(76, kNone, target, 1));
    EXPECT_LE(groundAttacks(nullptr), 1u);
}

TEST_F(HeadlessCalamities, MoraleMarksItsTargetAfterASecondUntilItsTimeEnds)
{
    BeginGame();
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
    struct Case {
        const char* what;
        uint32_t id;
        int32_t damage; // what a hit of 25 costs once marked
    };
    for (const Case& c : {Case{"hardened", 44, 22}, Case{"shaken", 14, 40}}) {
        ZVComplexUnit* target = Place(mEnemy, 2, centre->GetTileX() + 4, centre->GetTileY() + 4);
        ASSERT_NE(target, nullptr) << c.what;
        ASSERT_EQ(target->ModifyIncomingDamage(25), 25) << c.what;
        ASSERT_TRUE(manager.CastUnitCalamity(c.id, kNone, target->GetID(), 1)) << c.what;
        const ZVCalamity* running = manager.GetActiveCalamityAt(0);
        ASSERT_NE(running, nullptr);
        // Not before the wind-up.
        RunUntil([running] { return running->mElapsedTime + 150.0f >= ZVCCMorale::kApplyDelayMs; }, 200);
        EXPECT_EQ(target->ModifyIncomingDamage(25), 25) << c.what;
        RunUntil([running] { return running->mBoolPlaceHolder1 != 0; }, 200);
        EXPECT_EQ(target->ModifyIncomingDamage(25), c.damage) << c.what;
        RunUntil([&manager] { return manager.GetActiveCalamityCount() == 0; }, 400);
        ASSERT_EQ(manager.GetActiveCalamityCount(), 0u) << c.what;
        EXPECT_EQ(target->ModifyIncomingDamage(25), 25) << c.what << ": nothing is left of the mark";
        EXPECT_EQ(target->mWordAC + target->mWordAD, 0u) << c.what;
    }
    // Ended before its mark: the counters stay as they were.
    ZVComplexUnit* target = Place(mEnemy, 2, centre->GetTileX() + 5, centre->GetTileY() + 4);
    ASSERT_TRUE(manager.CastUnitCalamity(14, kNone, target->GetID(), 1));
    EXPECT_TRUE(manager.RemoveActiveCalamity(manager.GetActiveCalamityAt(0)));
    EXPECT_EQ(target->mWordAD, 0u);
    // A morale power needs a target unit of its set.
    EXPECT_FALSE(manager.CastUnitCalamity(14, kNone, 0x7FFFFFF0u, 1));
    EXPECT_EQ(manager.GetActiveCalamityCount(), 0u);
}

TEST_F(HeadlessCalamities, NightFallDarkensTheMapAndASecondOneTakesOverTheFirstsLevel)
{
    BeginGame();
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    ZVCCNightFall* sample = nullptr;
    ASSERT_TRUE(manager.FindCalamityClass(30, sample));
    ZVCCNightFall night(*sample);
    night.mDurationMs = 10000.0f;
    manager.SetCalamityClass(night);
    gWorld.SetTimeOfDay(0.25f);
    ZVMap* map = gWorld.GetGameMap();
    map->SetNightFallLevel(0.0f);

    ASSERT_TRUE(manager.CastGlobalCalamity(30, kNone, 1));
    ZVCalamity* first = manager.GetActiveCalamityAt(0);
    EXPECT_FLOAT_EQ(first->mFloatPlaceHolder1, 0.25f);
    EXPECT_FLOAT_EQ(gNightSightRadius, 3.0f);
    EXPECT_NE(gNightSightPlayer, nullptr);
    // The level rises from 0.25 to full night over two seconds, then holds.
    struct Point {
        float at, level;
    };
    for (const Point& p : {Point{1000, 0.625f}, Point{5000, 1.0f}, Point{9000, 0.625f}}) {
        RunUntil([first, &p] { return first->mElapsedTime >= p.at; }, 400);
        ASSERT_FLOAT_EQ(first->mElapsedTime, p.at) << "the steps fall on whole tenths of a second";
        EXPECT_NEAR(map->GetNightFallLevel(), p.level, 1e-5f) << p.at;
    }
    // A second night fall supersedes the first and keeps its level to
    // return to.
    ASSERT_TRUE(manager.CastGlobalCalamity(30, kNone, 2));
    EXPECT_EQ(first->mBoolPlaceHolder1, 1);
    ZVCalamity* second = manager.GetActiveCalamityAt(1);
    EXPECT_FLOAT_EQ(second->mFloatPlaceHolder1, 0.25f);
    EXPECT_FLOAT_EQ(gNightSightRadius, 3.0f);
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(manager.GetActiveCalamityCount(), 1u) << "the superseded one has gone";
    RunUntil([&manager] { return manager.GetActiveCalamityCount() == 0; }, 400);
    ASSERT_EQ(manager.GetActiveCalamityCount(), 0u);
    EXPECT_FLOAT_EQ(map->GetNightFallLevel(), 0.25f);
    EXPECT_FLOAT_EQ(gNightSightRadius, 0.0f);
    EXPECT_EQ(gNightSightPlayer, nullptr);
    manager.LoadCalamityClasses();
}
