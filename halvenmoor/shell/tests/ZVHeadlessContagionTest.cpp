// The spreading calamities in a headless game on the sample data: a plague
// that spreads through a cluster the same way in a game saved and loaded
// mid-way, leprosy on the units of its square (never to death), a fire that
// waits for its fuse, and the damage rules of their functors. Each leaves
// nothing behind: no group, no affliction flag, no icon.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "halvenmoor/calamities/ZVCCCreateUnit.h"
#include "halvenmoor/calamities/ZVCCFire.h"
#include "halvenmoor/calamities/ZVCCLeprosy.h"
#include "halvenmoor/calamities/ZVCCPlague.h"
#include "halvenmoor/calamities/ZVCCPlayerEffect.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

// Casts calamities in a running headless game and reads their marks back from units, contagion
// groups and players. A test begins the game, takes a calamity class from the manager, often
// shortens or sharpens it, places units, casts by class id and player number, and then advances
// the game with RunUntil. Class settings go in ahead of the cast they are meant for. The manager,
// the groups and gWorld are shared by everything in a test, so the tests wait until no calamity is
// active and then check that no group, flag or icon remains. kNone stands for "no casting unit".
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int32_t kVillager = 2;
constexpr uint32_t kPlague = 7, kFire = 10, kLeprosy = 46, kFuseFire = 62;

// Helpers shared by the tests. They pass units around by id where a unit may die or the game may
// be replaced by a loaded one, since an id can be looked up again and a pointer cannot.
class HeadlessContagion : public HeadlessCalamityGame {
protected:
    // The enemy's villagers in rows of five from the tile.
    std::vector<ZVComplexUnit*> Cluster(int32_t count, int32_t x, int32_t y)
    {
        std::vector<ZVComplexUnit*> units;
        for (int32_t i = 0; i < count; ++i) {
            // The column wraps after five: from tile 70, 70 the unit with i = 7 is asked for at
            // 72, 71.
            ZVComplexUnit* u = Place(mEnemy, kVillager, x + i % 5, y + i / 5);
            EXPECT_NE(u, nullptr);
            // A unit that could not be placed fails the test but is left out, so the list may be
            // shorter than count; a caller that indexes it checks the size first.
            if (u != nullptr) units.push_back(u);
        }
        return units;
    }
    // The ids of the units that carry the affliction.
    static std::set<uint32_t> Afflicted(const std::vector<uint32_t>& ids, uint32_t flag)
    {
        std::set<uint32_t> out;
        // Each id is looked up afresh, so the same list serves the unbroken and the loaded game. A
        // unit no longer in the world counts as not afflicted, and one that carries further
        // afflictions still counts, as the flag is tested as a bit.
        for (uint32_t id : ids)
            if (auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); u != nullptr && (u->mAfflictionFlags & flag))
                out.insert(id);
        return out;
    }
    static std::vector<uint32_t> IdsOf(const std::vector<ZVComplexUnit*>& units)
    {
        std::vector<uint32_t> ids;
        // Every pointer is followed, so callers check for null before they come here.
        for (const ZVComplexUnit* u : units) ids.push_back(u->GetID());
        return ids;
    }
    // Nothing of a calamity is left on the units: no flag, no icon.
    static void ExpectNothingLeft(const std::vector<uint32_t>& ids, const char* what)
    {
        for (uint32_t id : ids) {
            auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            // A unit that died and left the world has nothing to show and is passed over.
            if (u == nullptr) continue;
            // The whole mask is compared with zero, so an affliction of another kind left behind
            // fails too.
            EXPECT_EQ(u->mAfflictionFlags, 0u) << what << " unit " << id;
            EXPECT_TRUE(u->mSpellIcons.empty()) << what << " unit " << id;
        }
    }
    // The type asked for must fit the class stored under the id. The result is returned by value,
    // so the tests hand a changed one back with SetCalamityClass before they cast. If the class is
    // not found, the test fails and goes on with a default-made T.
    template <class T>
    T Sample(uint32_t id)
    {
        T* sample = nullptr;
        EXPECT_TRUE(Manager().FindCalamityClass(id, sample)) << id;
        return sample != nullptr ? T(*sample) : T();
    }
};

} // namespace

// A calamity of each spreading kind cast at the first of a cluster of ten
// of the enemy's villagers (a leprosy at its tile), saved mid-way: the
// loaded game holds the units the group held and goes on as the unbroken
// one, affliction by affliction and checksum by checksum, and leaves
// nothing when it ends.
struct SavedContagionCase {
    // Also becomes the last part of the test's name, so it must be unique among the cases and hold
    // just letters, digits or underscores.
    const char* what;
    uint32_t id;
    uint32_t flag; // the affliction it gives
    // Cast at the target's tile instead of on the target itself.
    bool atLocation;
    // Whether more than the target must carry the affliction by the end of the recorded ticks.
    bool spreads;
};

class HeadlessContagionSaved : public HeadlessContagion,
                               public ::testing::WithParamInterface<SavedContagionCase> {};

// The game runs 25 ticks and is saved, then 30 more are recorded and the calamity runs out. The
// save is then loaded into a fresh simulation and taken through the same 30 ticks, so entry n of
// one record answers entry n of the other.
TEST_P(HeadlessContagionSaved, ASaveMidwayGoesOnAsTheUnbrokenGame)
{
    const SavedContagionCase& c = GetParam();
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    ZVCalamityClass* sample = Manager().GetCalamityClassAt(c.id);
    ASSERT_NE(sample, nullptr);
    // Written straight into the manager's own class, so it needs no handing back. The calamity
    // must outlast the 25 ticks before the save, as the loaded game must still have it active, and
    // must end within 25 + 30 + 100 = 155 ticks.
    sample->mDurationMs = 6000.0f;
    const std::vector<uint32_t> ids = IdsOf(Cluster(10, 70, 70));
    ASSERT_EQ(ids.size(), 10u);
    auto* target = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(ids[0]));
    // The tile is read back from the unit, since a unit may stand elsewhere than where it was
    // asked for. The final 1 is the number of the casting player.
    const bool cast = c.atLocation ? Manager().CastLocationCalamityAtTile(c.id, kNone, target->GetTileX(),
                                                                          target->GetTileY(), 1)
                                   : Manager().CastUnitCalamity(c.id, kNone, ids[0], 1);
    ASSERT_TRUE(cast);
    // Read after the cast but before the first tick, so the loss checked below comes from the
    // ticks alone.
    const int32_t full = target->mHitPoints;
    // A condition that stays false makes RunUntil use up its whole count of ticks.
    RunUntil([] { return false; }, 25);
    ASSERT_NE(Afflicted(ids, c.flag).count(ids[0]), 0u) << "the target is a member";
    ASSERT_EQ(target->mSpellIcons.size(), 1u);
    EXPECT_EQ(target->mSpellIcons[0].mCalamityId, int32_t(c.id));
    EXPECT_LT(target->mHitPoints, full) << "it hurts its members";
    // Zero means the save succeeded. The recording starts right after it with no tick between, so
    // both games set out from the same state.
    ASSERT_EQ(ZVSaveGame(UWideString("contagion.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::set<uint32_t> atSave = Afflicted(ids, c.flag);
    std::vector<std::set<uint32_t>> unbrokenSets;
    // RunUntil returns the checksums while the condition gathers the afflicted ids on the side. It
    // returns false each time so that the recording is not cut short.
    const std::vector<uint32_t> unbroken = RunUntil(
        [&] {
            unbrokenSets.push_back(Afflicted(ids, c.flag));
            return false;
        },
        30);
    // Read some 55 ticks after the cast. The fire and leprosy cases make no claim here about how
    // many units they hold.
    if (c.spreads) {
        EXPECT_GT(unbrokenSets.back().size(), 1u) << "it spread";
    }
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 0u);
    EXPECT_EQ(Groups().GetHelperCount(), 0u);
    ExpectNothingLeft(ids, "after the calamity");
    // The pointers taken so far belong to the game that ends here; what follows works from ids and
    // recorded values.
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("contagion.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // One active calamity and one group must be back before the records are worth comparing.
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
    ASSERT_EQ(Groups().GetHelperCount(), 1u);
    // Compared before the loaded game has made a tick, just as atSave was taken with no tick after
    // the save.
    EXPECT_EQ(Afflicted(ids, c.flag), atSave) << "the loaded group holds the units it held";
    std::vector<std::set<uint32_t>> loadedSets;
    const std::vector<uint32_t> loaded = RunUntil(
        [&] {
            loadedSets.push_back(Afflicted(ids, c.flag));
            return false;
        },
        30);
    // The checksums cover the game at large, and the sets below tell whether a difference lies in
    // who is afflicted.
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(loadedSets, unbrokenSets);
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
    EXPECT_EQ(Groups().GetHelperCount(), 0u);
    ExpectNothingLeft(ids, "after the loaded calamity");
    End();
}

// The third value is the affliction's bit: 1 for plague, 2 for leprosy, 4 for fire. The bits are
// distinct, so one unit can carry several at once.
INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessContagionSaved,
                         ::testing::Values(SavedContagionCase{"plague", kPlague, 1, false, true},
                                           SavedContagionCase{"fire", kFire, 4, false, false},
                                           SavedContagionCase{"leprosy", kLeprosy, 2, true, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(HeadlessContagion, LeprosyTakesTheUnitsOfItsSquareAndStopsOneHitPointShort)
{
    BeginGame();
    ZVCCLeprosy leprosy = Sample<ZVCCLeprosy>(kLeprosy);
    // With a half size of 0 the square shrinks to the target tile, so the unit placed two tiles
    // away must stay free.
    leprosy.mHalfSizeInTiles = 0;
    // One step of 10 is more than either wounded unit has, so the rule that spares life decides
    // the outcome and not the size of the damage.
    leprosy.mContagionFunctor->mDamagePerStep = 10;
    leprosy.mDurationMs = 3000.0f;
    Manager().SetCalamityClass(leprosy);
    // Two of the enemy's on the target tile, one two tiles off, and one of
    // the caster's own on the tile.
    std::vector<ZVComplexUnit*> units = {Place(mEnemy, kVillager, 70, 70), Place(mEnemy, kVillager, 70, 70),
                                         Place(mEnemy, kVillager, 72, 70), Place(mPlayer, kVillager, 70, 70)};
    for (const ZVComplexUnit* u : units) ASSERT_NE(u, nullptr);
    units[0]->SetHitPoints(6, false);
    units[1]->SetHitPoints(2, false);
    const std::vector<uint32_t> ids = IdsOf(units);
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kLeprosy, kNone, 70, 70, 1));
    // One tick lets the group take in its members before they are read.
    RunUntil([] { return false; }, 1);
    std::set<uint32_t> onTile;
    // Two units are asked for on one tile and may be set apart, so the expected set is built from
    // where they really stand. The loop stops at the enemy's three: the caster's own unit at index
    // 3 is in ids but not expected, so the comparison fails if it is afflicted.
    for (size_t i = 0; i < 3; ++i)
        if (units[i]->GetTileX() == 70 && units[i]->GetTileY() == 70) onTile.insert(ids[i]);
    ASSERT_FALSE(onTile.empty());
    EXPECT_EQ(Afflicted(ids, 2), onTile) << "only the enemy's units on the target tile";
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
    // Hit points are checked just for units that were on the tile. From 6 the unit ends at 1, but
    // from 2 it stays at 2, so the rule is not a plain floor of one hit point.
    if (onTile.count(ids[0]) != 0) {
        EXPECT_EQ(units[0]->mHitPoints, 1) << "6 takes 5, then nothing";
    }
    if (onTile.count(ids[1]) != 0) {
        EXPECT_EQ(units[1]->mHitPoints, 2) << "2 takes nothing";
    }
    EXPECT_EQ(Groups().GetHelperCount(), 0u);
    ExpectNothingLeft(ids, "after the leprosy");
}

TEST_F(HeadlessContagion, AFireBurnsOnlyOnceItsFuseHasBurnt)
{
    BeginGame();
    struct Case {
        const char* what;
        uint32_t id;
        float fuse;
    };
    // Moves on by 8 tiles a round, which keeps the second target clear of the first one's place.
    int32_t x = 72;
    for (const Case c : {Case{"a fire", kFire, 0.0f}, Case{"a fire with a fuse", kFuseFire, ZVCCFire::kFuseMs}}) {
        ZVCCFire fire = Sample<ZVCCFire>(c.id);
        fire.mDurationMs = 5000.0f;
        Manager().SetCalamityClass(fire);
        ZVComplexUnit* target = Place(mEnemy, kVillager, x, 72);
        x += 8;
        ASSERT_NE(target, nullptr);
        const uint32_t id = target->GetID();
        const int32_t full = target->mHitPoints;
        ASSERT_TRUE(Manager().CastUnitCalamity(c.id, kNone, id, 1)) << c.what;
        // Index 0 is the calamity just cast, because each round ends by asserting that none is
        // active.
        const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
        ASSERT_NE(running, nullptr);
        const float step = mPhysics->GetStepMilliseconds();
        // Stops one tick short of the fuse's end. Without a fuse the condition holds from the
        // start, since any elapsed time plus a step reaches 0.
        RunUntil([&] { return running->mElapsedTime + step >= c.fuse; }, 100);
        EXPECT_EQ(target->mHitPoints, full) << c.what << ": nothing burns during the fuse";
        EXPECT_EQ(target->mAfflictionFlags, 0u) << c.what;
        // The calamity raises this flag when it ignites. Stopping on that tick matters: the hit
        // points below must show the ignition alone, before the burning takes more.
        RunUntil([&] { return running->mBoolPlaceHolder1 != 0; }, 5);
        EXPECT_EQ(target->mAfflictionFlags, 4u) << c.what;
        // Ten percent as the game reckons it in floats: 10 x 0.01 x 25 falls
        // just short of 2.5.
        const int32_t ignition = int32_t(std::floor(10.0f * 0.01f * float(target->GetMaxHitPoints()) + 0.5f));
        ASSERT_EQ(target->GetMaxHitPoints(), 25) << "the sample villager";
        EXPECT_EQ(ignition, 2);
        EXPECT_EQ(target->mHitPoints, full - ignition) << c.what << ": the ignition takes a tenth";
        // From here on the count of active calamities is asked and running is no longer read, as
        // the calamity it points to comes to its end.
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
        ASSERT_EQ(Manager().GetActiveCalamityCount(), 0u) << c.what;
        EXPECT_EQ(Groups().GetHelperCount(), 0u) << c.what;
        ExpectNothingLeft({id}, c.what);
    }
}

TEST_F(HeadlessContagion, TheFunctorsDamageRulesOnLivingUnits)
{
    BeginGame();
    ZVCCPlague plague = Sample<ZVCCPlague>(kPlague);
    Manager().SetCalamityClass(plague);
    ZVComplexUnit* holder = Place(mEnemy, kVillager, 66, 66);
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(Manager().CastUnitCalamity(kPlague, kNone, holder->GetID(), 1));
    // UpdateUnit wants a live calamity, and the plague cast on the holder supplies it. No tick
    // runs in this test, so the calamity stays active and the units change through the direct
    // calls alone.
    ZVCalamity& calamity = *Manager().GetActiveCalamityAt(0);
    struct Case {
        const char* what;
        int32_t hitPoints, perStep, steps;
        int32_t after;
    };
    // Leprosy never kills: it stops one hit point short.
    ZVLeprosyFunctor leprosy(10, 1000, 1, 3);
    // Two steps of 10 take 40 down to 20 in full; the sparing rule shows at 6, which ends at 1,
    // and at 2, which is left alone. No step means no damage.
    for (const Case c : {Case{"leprosy on 6", 6, 10, 1, 1}, Case{"leprosy on 2", 2, 10, 1, 2},
                         Case{"leprosy on 40", 40, 10, 2, 20}, Case{"leprosy without a step", 40, 10, 0, 40}}) {
        ZVComplexUnit* u = Place(mEnemy, kVillager, 64, 64);
        ASSERT_NE(u, nullptr);
        u->SetHitPoints(c.hitPoints, false);
        leprosy.mDamagePerStep = c.perStep;
        // The steps are set by hand, so a single update deals a known number of them.
        leprosy.mSteps = uint32_t(c.steps);
        leprosy.UpdateUnit(*u, 100.0f, calamity);
        EXPECT_EQ(u->mHitPoints, c.after) << c.what;
        u->SetHitPoints(0, false);
    }
    // The plague hurts a unit by its steps.
    ZVPlagueFunctor sick(3.0f, 0.5f, 4, 1000, 1, 12, 3);
    // At 4 hit points a step, three steps take 30 to 30 - 12 = 18. The 4 is given to the functor
    // when it is made; the loop changes its steps alone.
    for (const Case c : {Case{"plague, one step", 30, 4, 1, 26}, Case{"plague, three steps", 30, 4, 3, 18},
                         Case{"plague without a step", 30, 4, 0, 30}}) {
        ZVComplexUnit* u = Place(mEnemy, kVillager, 64, 65);
        ASSERT_NE(u, nullptr);
        u->SetHitPoints(c.hitPoints, false);
        sick.mSteps = uint32_t(c.steps);
        sick.UpdateUnit(*u, 100.0f, calamity);
        EXPECT_EQ(u->mHitPoints, c.after) << c.what;
        u->SetHitPoints(0, false);
    }
    // On a resource the plague takes from the amount, and only when its
    // class lasts some time.
    constexpr int32_t kOakTree = 6;
    // With a lasting class two steps of 4 take the amount from 50 to 42; with a duration of 0 it
    // stays at 50. The second tree goes one tile further, at y = 63.
    for (const float duration : {30000.0f, 0.0f}) {
        ZVComplexUnit* tree = Place(gWorld.GetPlayer(0), kOakTree, 62, 62 + int32_t(duration == 0.0f));
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(tree->GetClass()->mIsGatherable, 0);
        tree->mResourceAmount = 50;
        const int32_t amount = tree->mResourceAmount;
        // Changed in the manager's class while the calamity is already active, and the functor's
        // result follows it.
        Manager().GetCalamityClassAt(kPlague)->mDurationMs = duration;
        sick.mSteps = 2;
        sick.UpdateUnit(*tree, 100.0f, calamity);
        EXPECT_EQ(tree->mResourceAmount, duration == 0.0f ? amount : amount - 8) << duration;
    }
    // The last round left the duration at 0, so the class gets its own value back.
    Manager().GetCalamityClassAt(kPlague)->mDurationMs = plague.mDurationMs;
    // A fire neither burns nor hurts a unit carried inside another.
    ZVFireFunctor burn(10, 2.0f, 0.3f, 4, 500, 1, 3);
    ZVComplexUnit* carried = Place(mEnemy, kVillager, 64, 66);
    ASSERT_NE(carried, nullptr);
    const int32_t hp = carried->mHitPoints;
    // The holder is set directly, which makes the unit count as carried without any boarding
    // order.
    carried->mHolder.Set(holder);
    burn.ApplyToUnit(*carried, calamity);
    burn.mSteps = 2;
    burn.UpdateUnit(*carried, 100.0f, calamity);
    EXPECT_EQ(carried->mHitPoints, hp);
    EXPECT_TRUE(carried->mEventEffects.empty()) << "nor does it show";
    carried->mHolder.Set(nullptr);
    // The same functor with its 2 steps now takes 2 x 4 = 8, which shows that being carried was
    // what held the damage back before. ApplyToUnit is not called again, so no ignition is mixed
    // into the loss.
    burn.UpdateUnit(*carried, 100.0f, calamity);
    EXPECT_EQ(carried->mHitPoints, hp - 8);
}

TEST_F(HeadlessContagion, DirectDamageStrikesOnceItHasChargedAndOnlyAHostileCasterStrikes)
{
    BeginGame();
    constexpr uint32_t kDirectDamage = 25;
    const float step = mPhysics->GetStepMilliseconds();
    struct Case {
        const char* what;
        bool ownCaster; // a caster of the target's own side
        bool killDuringCharge;
        int32_t after; // hit points left of 25
    };
    int32_t x = 60;
    // The strike takes 17, leaving 25 - 17 = 8. The casting player is number 1 in all three cases,
    // so it is the caster's owner that makes the second one friendly and spares the target.
    for (const Case c : {Case{"without a caster", false, false, 8}, Case{"a friendly caster", true, false, 25},
                         Case{"the target dies while it charges", false, true, 0}}) {
        ZVComplexUnit* target = Place(mEnemy, kVillager, x, 60);
        ZVComplexUnit* caster = c.ownCaster ? Place(mEnemy, kVillager, x, 62) : nullptr;
        x += 4;
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->mHitPoints, 25);
        ASSERT_TRUE(Manager().CastUnitCalamity(kDirectDamage, caster != nullptr ? caster->GetID() : kNone,
                                               target->GetID(), 1))
            << c.what;
        ASSERT_EQ(target->mSpellIcons.size(), 1u) << c.what << ": its icon shows while it charges";
        const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
        // Stops up to two steps before the 2000 ms are full, so the charge is surely not complete
        // when the hit points are read. Were a step 100 ms, that would be at 1800.
        RunUntil([&] { return running->mElapsedTime + 2 * step >= 2000.0f; }, 100);
        EXPECT_EQ(target->mHitPoints, 25) << c.what << ": nothing before the charge is complete";
        // The target is already at 0 when the strike falls due, and it must still read exactly 0
        // afterwards.
        if (c.killDuringCharge) target->SetHitPoints(0, false);
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 30);
        EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u) << c.what;
        EXPECT_EQ(target->mHitPoints, c.after) << c.what;
        EXPECT_TRUE(target->mSpellIcons.empty()) << c.what;
    }
}

TEST_F(HeadlessContagion, ConversionHandsOnlyALivingTargetToTheCastingPlayer)
{
    BeginGame();
    constexpr uint32_t kConversion = 6;
    const float step = mPhysics->GetStepMilliseconds();
    for (const bool dies : {false, true}) {
        ZVComplexUnit* target = Place(mEnemy, kVillager, dies ? 64 : 60, 60);
        ASSERT_NE(target, nullptr);
        const uint32_t id = target->GetID();
        // Counted anew each round, because the first round's convert has joined the player's
        // villagers by the second.
        const size_t ownBefore = Units(mPlayer, kVillager).size();
        ASSERT_TRUE(Manager().CastUnitCalamity(kConversion, kNone, id, 1));
        const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
        // Stops one tick short of the 4000 ms a conversion takes, so the owner can be checked at
        // the last moment before it changes.
        RunUntil([&] { return running->mElapsedTime + step >= 4000.0f; }, 100);
        ASSERT_EQ(target->GetOwner(), mEnemy) << "not before its time";
        // A target that dies on the tick of completion stays where it was.
        if (dies) target->SetHitPoints(0, false);
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 30);
        EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
        // Counting the player's villagers serves both rounds without reading a target that has
        // died.
        EXPECT_EQ(Units(mPlayer, kVillager).size(), ownBefore + (dies ? 0 : 1)) << (dies ? "dies" : "lives");
    }
}

TEST_F(HeadlessContagion, VisionModesShowTheEnemysUnitsOrItsBuildings)
{
    BeginGame();
    // An enemy villager and the enemy's town centre, far from the player's
    // sight.
    ZVComplexUnit* scout = Place(mEnemy, kVillager, 110, 90);
    ASSERT_NE(scout, nullptr);
    const std::vector<ZVComplexUnit*> centres = Units(mEnemy, kTownCentreClass);
    ASSERT_FALSE(centres.empty());
    const ZVComplexUnit& centre = *centres.front();
    // Both must be out of sight to begin with, or seeing them later would prove nothing about the
    // modes.
    ASSERT_FALSE(ZVUUIsUnitVisibleToPlayer(*scout, mPlayer, 1));
    ASSERT_FALSE(ZVUUIsUnitVisibleToPlayer(centre, mPlayer, 1));
    struct Case {
        uint32_t mode;
        bool unitSeen, buildingSeen;
    };
    // Mode 5 shows the building alone, mode 7 the villager as well. No tick runs in between, so
    // sight must follow the mode at once.
    for (const Case c : {Case{5, false, true}, Case{7, true, true}}) {
        mPlayer->AddVisionMode(c.mode);
        EXPECT_EQ(ZVUUIsUnitVisibleToPlayer(*scout, mPlayer, 1), c.unitSeen) << c.mode;
        EXPECT_EQ(ZVUUIsUnitVisibleToPlayer(centre, mPlayer, 1), c.buildingSeen) << c.mode;
        // Each added mode is taken off again, so the next case starts with neither unit in sight.
        mPlayer->RemoveVisionMode(c.mode);
        EXPECT_FALSE(ZVUUIsUnitVisibleToPlayer(*scout, mPlayer, 1)) << c.mode << " switched off";
        EXPECT_FALSE(ZVUUIsUnitVisibleToPlayer(centre, mPlayer, 1)) << c.mode << " switched off";
    }
}

TEST_F(HeadlessContagion, PlayerEffectAndEspionageActOnTheCastingPlayerForTheirTime)
{
    BeginGame();
    constexpr uint32_t kEspionage = 26, kPlayerEffect = 66;
    ZVCCUnitEspionage espionage = Sample<ZVCCUnitEspionage>(kEspionage);
    espionage.mDurationMs = 1000.0f;
    Manager().SetCalamityClass(espionage);
    ZVCCPlayerEffect effect = Sample<ZVCCPlayerEffect>(kPlayerEffect);
    effect.mDurationMs = 1000.0f;
    Manager().SetCalamityClass(effect);

    ASSERT_TRUE(Manager().CastGlobalCalamity(kEspionage, kNone, 1));
    ASSERT_TRUE(Manager().CastGlobalCalamity(kPlayerEffect, kNone, 1));
    // Read with no tick after the casts: both calamities take effect as they start.
    EXPECT_TRUE(mPlayer->HasVisionMode(ZVPlayer::kEnemyUnitsVision));
    EXPECT_FALSE(mEnemy->HasVisionMode(ZVPlayer::kEnemyUnitsVision));
    EXPECT_EQ(mPlayer->GetInstantConversionCount(), 1) << "its own player's first unit stands for it";
    EXPECT_EQ(mEnemy->GetInstantConversionCount(), 0);
    // Two calamities run but there is one group, as the espionage needs none.
    ASSERT_EQ(Groups().GetHelperCount(), 1u);
    // The player effect was cast second and so stands at index 1; its first integer holds the id
    // of its group.
    EXPECT_EQ(Groups().GetContagionHelper(uint32_t(Manager().GetActiveCalamityAt(1)->mIntegerPlaceHolder1))
                  ->GetUnits()
                  .size(),
              1u);
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 30);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 0u);
    EXPECT_FALSE(mPlayer->HasVisionMode(ZVPlayer::kEnemyUnitsVision)) << "the mode goes with it";
    EXPECT_EQ(mPlayer->GetInstantConversionCount(), 0);
    EXPECT_EQ(Groups().GetHelperCount(), 0u);
    // An espionage for a player that does not exist does not start.
    EXPECT_FALSE(Manager().CastGlobalCalamity(kEspionage, kNone, 40));
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);

    // Two building espionages of one player: the vision holds until both
    // have finished.
    constexpr uint32_t kBuildingEspionage = 28;
    ZVCCBuildingEspionage buildings = Sample<ZVCCBuildingEspionage>(kBuildingEspionage);
    buildings.mDurationMs = 1000.0f;
    Manager().SetCalamityClass(buildings);
    ASSERT_TRUE(Manager().CastGlobalCalamity(kBuildingEspionage, kNone, 1));
    // The five ticks set the two casts apart. Started together they would end together, and the
    // state with just one still running could not be seen. The 1000 ms must be longer than this
    // gap so that they overlap.
    RunUntil([] { return false; }, 5);
    ASSERT_TRUE(Manager().CastGlobalCalamity(kBuildingEspionage, kNone, 1));
    // Modes are counted per player, so the first calamity to end takes away one count and leaves
    // the vision in place.
    EXPECT_EQ(mPlayer->GetVisionModeCount(ZVPlayer::kEnemyBuildingsVision), 2u);
    RunUntil([] { return Manager().GetActiveCalamityCount() < 2; }, 30);
    EXPECT_TRUE(mPlayer->HasVisionMode(ZVPlayer::kEnemyBuildingsVision)) << "the second still runs";
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 30);
    EXPECT_FALSE(mPlayer->HasVisionMode(ZVPlayer::kEnemyBuildingsVision));
}

TEST_F(HeadlessContagion, CreateUnitMakesANatureUnitThatOutlivesItAndMovesTheUnitsOnItsSite)
{
    BeginGame();
    constexpr uint32_t kCreateUnit = 11;
    // The cast gives null if the class under this id is of another kind, which the next line
    // catches.
    const ZVCCCreateUnit* sample = dynamic_cast<const ZVCCCreateUnit*>(Manager().GetCalamityClass(kCreateUnit));
    ASSERT_NE(sample, nullptr);
    ZVComplexUnit* standing = Place(mPlayer, kVillager, 60, 60);
    ASSERT_NE(standing, nullptr);
    // The site is the tile the villager really stands on, so the new unit must compete with it for
    // the place.
    const int32_t sx = standing->GetTileX(), sy = standing->GetTileY();
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kCreateUnit, kNone, sx, sy, 1));
    RunUntil([] { return false; }, 1);
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    // The calamity keeps the unit it made as its target unit, which is how the test finds it.
    ZVComplexUnit* made = running->GetTargetUnit();
    ASSERT_NE(made, nullptr);
    // Taken while the calamity still runs, because afterwards there is no target to ask and the
    // unit is looked up by id.
    const uint32_t madeId = made->GetID();
    EXPECT_EQ(made->GetOwner(), gWorld.GetPlayer(0)) << "nature's, whoever cast it";
    EXPECT_EQ(made->GetClass()->mId, sample->mUnitClassId);
    EXPECT_EQ(made->GetTileX(), sx);
    EXPECT_EQ(made->GetTileY(), sy);
    // A shift along one axis is enough; the villager just may not share both coordinates with the
    // new unit.
    EXPECT_FALSE(standing->GetTileX() == sx && standing->GetTileY() == sy) << "the villager was moved off";
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 40);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
    EXPECT_NE(gWorld.GetUnit(madeId), nullptr) << "the unit stays";
}
