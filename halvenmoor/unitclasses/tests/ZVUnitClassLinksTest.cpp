/*
 * Checks what unit classes do with their links to one another and to a player. ClassLinks builds
 * four records, has the loader turn them into the global class table, and its tests look classes
 * up there by id. Since that table outlives a test, TearDown releases it before the next one loads
 * its own. The tests on UnstickFixture skip the loader: they make classes and units through the
 * combat fixture, set fields by hand and run the slot, functor and speed code on them.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "halvenmoor/orders/ZVGathererScreens.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVUnitFunctors.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

// Takes note of the class media a player is asked to take.
class NotingPlayer : public ZVUpgradePlayer {
public:
    std::set<int32_t> mClasses, mButtons, mCalamities;
    bool mHuman = true;
    void AcquireUnitClassMedia(int32_t id) override { mClasses.insert(id); }
    void LoadNodeButton(int32_t id) override { mButtons.insert(id); }
    void ApplyNodeCalamity(int32_t id) override { mCalamities.insert(id); }
    bool HasTechTree() const override { return true; }
    bool IsHuman() const override { return mHuman; }
    bool GetTechNode(int32_t id, int32_t& kind, int32_t& effect) const override
    {
        kind = effect = 0;
        return id == 700 || id == 701;
    }
    // Type 5 is what sets node 701 apart: the preload test expects 701 among the calamities, and
    // not 700, whose type is 1.
    int32_t GetNodeObjectType(int32_t id) const override { return id == 701 ? 5 : 1; }
};

class ClassLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        FixtureSources sources;
        sources.mSetCount = 400;
        sources.mSets[389] = {10}; // class flag 55
        ZVTableRecord priest = MakeClassRecord(10, 13, "Priest");
        priest.SetInt(920, 2);
        priest.SetInt(224, 11); // projectile
        priest.SetInt(820, 12); // remains
        priest.SetInt(968, 11);
        // Three command ids follow from offset 1136 in steps of four. The player knows 700 and 701
        // but not 999, so the last must drop out of the button set.
        priest.SetInt(896, 3);
        priest.SetInt(1136, 700);
        priest.SetInt(1140, 701);
        priest.SetInt(1144, 999);
        ZVTableRecord hall = MakeClassRecord(13, 2, "Hall");
        hall.SetInt(848, 1);
        mRecords = {priest, MakeClassRecord(11, 9, "Bolt"), MakeClassRecord(12, 0, "Bones"), hall};
        // Pointers are taken once mRecords is complete; a record added later could move the
        // vector's storage and leave them dangling.
        std::vector<const ZVTableRecord*> pointers;
        for (const auto& r : mRecords) pointers.push_back(&r);
        ASSERT_EQ(ZVLoadUnitClassesFrom(pointers, sources), 4u);
    }
    void TearDown() override
    {
        ZVReleaseUnitClasses();
        ZVClearAllTables();
    }
    std::vector<ZVTableRecord> mRecords;
};

class AcceptsIds : public ZVUnitClassGathererBaseScreen {
public:
    explicit AcceptsIds(std::set<int32_t> ids) : mIds(std::move(ids)) {}
    bool Test(const ZVUnitClass& c) const override { return mIds.count(c.mId) != 0; }
    std::set<int32_t> mIds;
};

} // namespace

// Acquiring loads through the player, while noting fills a set. Both must name the same ids for
// the priest and the hall, human player or not, so a change made to one path alone fails here.
TEST_F(ClassLinks, ThePreloadSetNotesWhatAcquiringWouldLoad)
{
    for (bool human : {true, false}) {
        for (int32_t id : {10, 13}) {
            const ZVUnitClass& c = *ZVGetUnitClass(id);
            NotingPlayer player;
            player.mHuman = human;
            c.AcquireCommandItemsForPlayer(player);
            c.AcquireMediaForPlayer(player);
            ZVClassPreloadSet set;
            c.AddCommandItemsToPreload(player, set);
            c.AddRelatedClassesToPreload(player, set);
            EXPECT_EQ(set.mClassIds, player.mClasses) << id;
            EXPECT_EQ(set.mButtonNodes, player.mButtons) << id;
            EXPECT_EQ(set.mCalamityNodes, player.mCalamities) << id;
            EXPECT_EQ(c.mMediaAcquired, 1); // only acquiring sets it
            // The class object outlasts the round, so without this release the flag would still be
            // 1 when the noting below is checked.
            c.ReleaseMediaForPlayer(player);
            ZVClassPreloadSet again;
            c.AddRelatedClassesToPreload(player, again);
            EXPECT_EQ(c.mMediaAcquired, 0) << "noting leaves the flag alone";
        }
    }
    ZVClassPreloadSet set;
    NotingPlayer player;
    ZVGetUnitClass(10)->AddCommandItemsToPreload(player, set);
    ZVGetUnitClass(10)->AddRelatedClassesToPreload(player, set);
    EXPECT_EQ(set.mButtonNodes, (std::set<int32_t>{700, 701})) << "999 is not in the player's tree";
    EXPECT_EQ(set.mCalamityNodes, (std::set<int32_t>{701}));
    // No class 1601 is loaded, yet the priest notes that id beside its projectile 11 and its
    // remains 12.
    EXPECT_TRUE(set.mClassIds.count(1601) != 0 && set.mClassIds.count(11) != 0 && set.mClassIds.count(12) != 0);
}

TEST_F(ClassLinks, GatherTakesTheAcceptedClassesInIdOrder)
{
    std::vector<int32_t> ids{99};
    // The screen would accept 500, but no class has that id, so the count is 3. The 99 already in
    // the vector must survive.
    EXPECT_EQ(ZVUnitClass::GatherClassIds(AcceptsIds({13, 10, 12, 500}), ids), 3);
    EXPECT_EQ(ids, (std::vector<int32_t>{99, 10, 12, 13})) << "appended, in table order";
    EXPECT_EQ(ZVUnitClass::GatherClassIds(AcceptsIds({}), ids), 0);
}

TEST_F(ClassLinks, TheCivilisationDefineNamesTheStandIn)
{
    ZVTableRecord define(ZVTableLayout{0, 216});
    define.SetInt(4, 7);
    // The class for civilisation c sits at offset 100 + 8 * c, so 1 reads 108, 2 reads 116 and 3
    // reads 124.
    define.SetInt(108, 10);  // civilisation 1: the priest
    define.SetInt(116, 13);  // civilisation 2: the hall
    define.SetInt(124, 777); // civilisation 3: no such class
    ZVGetTable(40)->Assign({define});
    ZVUnitClass& priest = *ZVGetUnitClass(10);
    EXPECT_EQ(priest.GetClassForCivilization(2), nullptr) << "no define yet";
    // The definition is a position in table 40: 0 finds the single entry, although the value
    // stored at its offset 4 is 7.
    priest.mCivSpecificDefinition = 0;
    struct Case {
        int32_t civilization;
        int32_t id;
    };
    for (const Case k : {Case{1, 10}, Case{2, 13}, Case{3, -1}, Case{0, -1}, Case{12, -1}, Case{-4, -1}}) {
        const ZVUnitClass* c = priest.GetClassForCivilization(k.civilization);
        EXPECT_EQ(c != nullptr ? c->mId : -1, k.id) << k.civilization;
    }
    priest.mCivSpecificDefinition = 5; // past the table's entries
    EXPECT_EQ(priest.GetClassForCivilization(1), nullptr);
}

TEST_F(ClassLinks, UnlinkingEmptiesTheTableAndReferencedClassesLiveOn)
{
    // A completed building and its foundation hold each other.
    ZVUnitClass* hall = ZVGetUnitClass(13);
    ZVUnitClass* bones = ZVGetUnitClass(12);
    // Each link counts as a holder of the class it names, so a link set by plain assignment needs
    // a Reference of its own.
    hall->mCompletedClass = bones;
    bones->Reference();
    bones->SetFoundationClass(hall);
    hall->mPackUnpackClass = hall; // a class may name itself
    hall->Reference();
    ZVUnitClass* bolt = ZVGetUnitClass(11);
    // The bolt now has four holders: its table slot, the priest's projectile link, the priest's
    // related link from offset 968, and this test. Unlinking takes away the first three, which
    // leaves the count of 1 checked below.
    bolt->Reference(); // somebody else still holds the projectile

    ZVUnitClass::UnlinkClass(-3);   // outside the table: nothing
    ZVUnitClass::UnlinkClass(4000); // likewise
    ZVUnitClass::UnlinkAllClasses();
    for (ZVUnitClass* slot : gUnitClassTable) EXPECT_EQ(slot, nullptr);
    // The priest's projectile link went with the priest; ours keeps the bolt.
    EXPECT_EQ(bolt->mId, 11);
    EXPECT_EQ(bolt->GetReferenceCount(), 1u);
    bolt->Dereference();
    gUnitClassIds.clear();
}

TEST_F(ClassLinks, UnloadingClassMediaWithoutEffectOrButtonDoesNothing)
{
    ZVUnitClass& bolt = *ZVGetUnitClass(11);
    EXPECT_EQ(bolt.mGraphicEffect, -1);
    EXPECT_EQ(bolt.mButton, -1);
    bolt.UnloadClassMedia();
    bolt.mGraphicEffect = 3; // no effect table loaded, and no buttons: nothing to give back
    bolt.mButton = 2;
    bolt.UnloadClassMedia();
    EXPECT_EQ(ZVGraphicEffectUses::GetUseCount(3), 0);
}

// ---- upgrade slots across a pack/unpack pair, and the unstick functors ----

namespace {

class SlotPlayer : public ZVUpgradePlayer {};

class UnstickFixture : public CombatFixture {};

} // namespace

TEST_F(UnstickFixture, AResearchedSlotReachesThePackedCounterpartUnlessItGoesOnWater)
{
    struct Case {
        uint8_t classDomain, counterpartDomain;
        bool reaches;
    };
    // Of the four pairings, just a land class with a water counterpart keeps the upgrade to
    // itself; the reverse, water to land, passes it on.
    for (const Case k : {Case{kzvDomainLand, kzvDomainLand, true}, Case{kzvDomainLand, kzvDomainWater, false},
                         Case{kzvDomainWater, kzvDomainWater, true}, Case{kzvDomainWater, kzvDomainLand, true}}) {
        const int32_t id = 40 + 2 * int32_t(mClasses.size());
        ZVUnitClass* packed = MakeClass(id, 5);
        ZVUnitClass* unpacked = MakeClass(id + 1, 5);
        packed->mMovementDomain = k.classDomain;
        unpacked->mMovementDomain = k.counterpartDomain;
        packed->mPackUnpackClass = unpacked;
        ZVComplexUnit* u = Make(packed, 2, 2, 1);
        SlotPlayer owner;
        Stats(unpacked).mUpgradeSlots = {kzvEmptyTechSlot, -9407}; // marked by a load
        // The call passes 1, yet the id lands in slot 0, the first free one. The counterpart ends
        // up with 9407 in its own slot 0 when the upgrade reaches it.
        Stats(packed).SetUpgradeSlot(*u, owner, 1, 9407);
        EXPECT_EQ(Stats(packed).mUpgradeSlots, (std::vector<int32_t>{9407, kzvEmptyTechSlot})) << "a free slot first";
        EXPECT_EQ(Stats(packed).mSlotFlag9407, 1);
        EXPECT_EQ(Stats(unpacked).mSlotFlag9407, k.reaches ? 1 : 0);
        if (k.reaches) {
            EXPECT_EQ(Stats(unpacked).mUpgradeSlots[0], 9407);
        }
        Stats(packed).SetUpgradeSlot(*u, owner, 0, kzvEmptyTechSlot);
        EXPECT_EQ(Stats(packed).mSlotFlag9407, 0);
        EXPECT_EQ(Stats(unpacked).mSlotFlag9407, 0);
        // This link was set without a Reference, so it is taken away by hand before the classes
        // are released.
        packed->mPackUnpackClass = nullptr;
    }
}

TEST_F(UnstickFixture, UnitsAboutToMoveAreMarkedStuckInTreesAndOnCliffs)
{
    ZVUnitClass* soldier = MakeClass(40, 5);
    ZVUnitClass* tree = MakeClass(6, 0);
    tree->mIsWood = 1;
    ZVComplexUnit* inWood = Make(soldier, 1, 1, 1);
    Make(tree, 1, 1, 0);
    ZVComplexUnit* onCliff = Make(soldier, 4, 4, 1);
    RTSTile* cliff = onCliff->GetTile();
    ASSERT_NE(cliff, nullptr);
    cliff->SetTerrainKind(9, onCliff->GetTileX(), onCliff->GetTileY(), mMap.get());
    ZVComplexUnit* idle = Make(soldier, 1, 1, 1); // in the wood, but not about to move
    // Bit 4 marks a unit as about to move. The idle soldier shares the tree's tile with inWood but
    // lacks the bit, so any difference between those two comes from it.
    for (ZVComplexUnit* u : {inWood, onCliff}) u->mFlags.Set(4);

    ZVUUFUnstickUnitsFromTrees trees;
    ZVUUFUnstickUnitsFromCliffs cliffs;
    // Both functors run on every unit, which shows that the tree check leaves the cliff flag alone
    // and the other way round.
    for (ZVComplexUnit* u : {inWood, onCliff, idle}) {
        trees.Apply(*u);
        cliffs.Apply(*u);
    }
    EXPECT_EQ(inWood->mTraverseFlagA, 1);
    EXPECT_EQ(inWood->mTraverseFlagB, 0);
    EXPECT_EQ(onCliff->mTraverseFlagA, 0);
    EXPECT_EQ(onCliff->mTraverseFlagB, 1);
    for (ZVComplexUnit* u : {inWood, onCliff}) {
        EXPECT_TRUE(u->mFlags.Test(3)) << "bit 3 in every case";
        EXPECT_TRUE(u->mFlags.Test(10));
    }
    EXPECT_EQ(idle->mTraverseFlagA, 0);
    EXPECT_FALSE(idle->mFlags.Test(3));
    EXPECT_FALSE(idle->mFlags.Test(10));

    ZVUUUnitFunctor none; // the base does nothing
    none.Apply(*idle);
    none.Apply(static_cast<ZVUnit&>(*idle));
    EXPECT_FALSE(idle->mFlags.Test(3));
}

TEST_F(UnstickFixture, TheModelsSpeedLimitIsTheCurrentClassSpeedOutsideAGroup)
{
    ZVUnitClass* rider = MakeClass(40, 5);
    rider->mMaxVelocity = 2.0f;
    Stats(rider).mMaxVelocity = 3.5f; // improved
    ZVComplexUnit* u = Make(rider, 2, 2, 1);
    const ZVPhysicsModel model;
    EXPECT_FLOAT_EQ(model.GetMaximumSpeed(*u), 3.5f);
    // Without stats the model falls back on the class's own 2.0 instead of the improved 3.5.
    u->SetStats(nullptr);
    EXPECT_FLOAT_EQ(model.GetMaximumSpeed(*u), 2.0f);
}
