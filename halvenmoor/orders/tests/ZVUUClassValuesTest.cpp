/*
 * Checks the per-player records of class values: how an improvement is stolen out of one, and how
 * units' hit points follow when a record's maximum changes. Two players in the global world have
 * their own record for the same soldier class, and units find theirs through the upgrade hook that
 * SetUp installs. Changing a record therefore reaches one player's units and leaves the other's
 * alone. TearDown must empty the world and clear the hooks, because all of them are global.
 */
#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVUUClassValues.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Two players of the world with a soldier class (100 hit points) each.
class ClassValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVTableRecord record = MakeClassRecord(10, 5, "soldier");
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        ASSERT_NE(c, nullptr);
        c->mMaxHitPoints = 100;
        ASSERT_TRUE(ZVRegisterUnitClass(c));
        c->Dereference();
        // Units get their stats through this hook, which passes the question on to the owning
        // player. An owner that is not a ZVPlayer has no record and gives null.
        ZVGetUnitServices().mGetUpgrade = [](RTSPlayer* owner, int32_t classId) -> ZVUnitClassUpgrade* {
            auto* player = dynamic_cast<ZVPlayer*>(owner);
            return player != nullptr ? player->GetUnitClassUpgrade(classId) : nullptr;
        };
        // Three slots because players are numbered from 1; slot 0 stays empty here.
        ASSERT_TRUE(gWorld.SetPlayerCount(3));
        for (uint32_t n = 1; n <= 2; ++n) {
            mPlayers[n] = new ZVPlayer(UWideString("p"), n); // the world's
            mPlayers[n]->CreateUnitClassUpgrades();
            gWorld.SetPlayer(n, mPlayers[n]);
        }
    }
    void TearDown() override
    {
        for (uint32_t n = 1; n <= 2; ++n) gWorld.SetPlayer(n, nullptr);
        gWorld.SetPlayerCount(0);
        ZVGetUnitServices().mGetUpgrade = nullptr;
        // The announce hook set by the stealing test captures that test's locals by reference, so
        // it must not outlive the test.
        ZVGetStealHooks() = ZVUUStealHooks{};
        ZVReleaseUnitClasses();
    }
    // The player's list keeps the unit after the creator's reference is released, so the returned
    // pointer is borrowed. Hit points are written directly and may differ from the maximum.
    ZVComplexUnit* Add(uint32_t player, int32_t hitPoints)
    {
        GETransformation at;
        ZVComplexUnit* u = ZVComplexUnit::Create(ZVGetUnitClass(10), at, mPlayers[player], 1);
        mPlayers[player]->AddUnit(*u, false);
        u->ReleaseReference();
        u->mHitPoints = hitPoints;
        return u;
    }

    FixtureSources mSources;
    ZVPlayer* mPlayers[3] = {};
};

TEST_F(ClassValues, AnImprovementIsStolenOnceAndUsesACharge)
{
    ZVComplexUnit* victim = Add(2, 100);
    ZVUnitClassUpgrade* values = mPlayers[2]->GetUnitClassUpgrade(10);
    ASSERT_EQ(victim->GetStats(), values);
    values->mUpgradeSlots = {4100, 4200};
    ZVPlayer& thief = *mPlayers[1];
    int announced = 0;
    ZVGetStealHooks().mAnnounce = [&](const ZVPlayer& who, const ZVPlayer* from) {
        EXPECT_EQ(&who, &thief);
        EXPECT_EQ(from, mPlayers[2]);
        ++announced;
    };

    EXPECT_FALSE(ZVUUStealImprovement(victim->GetID(), 0, thief, true)); // no charge
    thief.mCountedItems.push_back({kzvuuStealChargeItem, 2});
    EXPECT_TRUE(ZVUUStealImprovement(victim->GetID(), 0, thief, true));
    // The stolen slot is overwritten with the mark instead of being erased. The list keeps its
    // length, and index 1 still means 4200.
    EXPECT_EQ(values->mUpgradeSlots[0], kzvuuStolenImprovementMark);
    ASSERT_EQ(thief.mCountedItems.size(), 2u);
    // One of the two charges is spent, and the stolen technology is appended as an item of its own
    // behind the charges.
    EXPECT_EQ(thief.mCountedItems[0].mCount, 1u); // one charge left
    EXPECT_EQ(thief.mCountedItems[1].mTechID, 4100);
    EXPECT_EQ(announced, 1);

    // A charge is still left at this point, so this refusal and the next three come from the slot
    // or the unit and not from a lack of charges.
    EXPECT_FALSE(ZVUUStealImprovement(victim->GetID(), 0, thief, true)); // taken
    EXPECT_FALSE(ZVUUStealImprovement(victim->GetID(), 2, thief, true)); // past the list
    EXPECT_FALSE(ZVUUStealImprovement(victim->GetID(), -1, thief, true));
    EXPECT_FALSE(ZVUUStealImprovement(victim->GetID() + 1, 1, thief, true)); // no such unit
    EXPECT_EQ(thief.mCountedItems[0].mCount, 1u);
    EXPECT_EQ(values->mUpgradeSlots[1], 4200);
}

TEST_F(ClassValues, RaisingHitPointsRescalesTheClassesUnits)
{
    ZVComplexUnit* half = Add(1, 50);
    ZVComplexUnit* weak = Add(1, 1);
    ZVComplexUnit* other = Add(2, 50);
    ZVUnitClassUpgrade& record = *mPlayers[1]->GetUnitClassUpgrade(10);
    ASSERT_EQ(record.mMaxHitPoints, 100);
    ZVUUUpgradeHitPoints(record, 10, 0.2f, *mPlayers[1]);
    EXPECT_EQ(record.mMaxHitPoints, 120);
    // The units are scaled by new over old maximum, 120 / 100 = 1.2, so 50 becomes 60. Player 2's
    // unit of the same class keeps its 50.
    EXPECT_EQ(half->mHitPoints, 60);
    EXPECT_EQ(weak->mHitPoints, 1); // 1.2 rounds to 1
    EXPECT_EQ(other->mHitPoints, 50);
    // A factor of 1.5 or more lifts a unit of 1 hit point to 2.
    ZVUUUpgradeHitPoints(record, 10, 0.6f, *mPlayers[1]);
    // The bonus is a share of the class's own 100 and not of the current 120: 120 + 60 = 180. The
    // units are scaled by 180 / 120 = 1.5, which takes 60 to 90 and rounds 1.5 up to 2.
    EXPECT_EQ(record.mMaxHitPoints, 180);
    EXPECT_EQ(weak->mHitPoints, 2);
    EXPECT_EQ(half->mHitPoints, 90);
}

} // namespace

namespace {

TEST_F(ClassValues, RescalingKeepsEachUnitsShareAndPassesOverAnOldMaximumOfZero)
{
    ZVComplexUnit* half = Add(1, 25);
    half->mConstructionComplete = 1;
    ZVUnitClassUpgrade& record = *mPlayers[1]->GetUnitClassUpgrade(10);
    record.mMaxHitPoints = 50; // the class gives 100 again
    mPlayers[1]->RescaleUnitsToUpgrades();
    // The record is brought back to the class's 100, and 25 of 50 becomes 50 of 100.
    EXPECT_EQ(record.mMaxHitPoints, 100);
    EXPECT_EQ(half->mHitPoints, 50);
    record.mMaxHitPoints = 0;
    mPlayers[1]->RescaleUnitsToUpgrades();
    EXPECT_EQ(record.mMaxHitPoints, 100);
    // An old maximum of 0 gives no share to scale by. The record is still corrected, and the unit
    // keeps its hit points.
    EXPECT_EQ(half->mHitPoints, 50);
}

} // namespace
