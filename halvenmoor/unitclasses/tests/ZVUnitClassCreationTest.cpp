// Units made by their class: where they stand and how they are turned, what
// holds them (the owner's pending list, the world's queue), their first
// values, strip units and timer zones; the class's levelling of building
// sites and terrain-fitted footprints, and a missile on its launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr float kPi = 3.14159265f;
// Radians in one degree. The class's random yaw range is in whole degrees, while orientations are
// in radians, so a range of 30 is compared as 30 x 0.01745, about 0.524.
constexpr float kDegree = 0.017453292f;

// Joins the economy fixture's players to the global world, so that classes can make units for a
// player index, and registers two classes: the soldier of kind 5 with 60 hit points and the hall
// of kind 2 with 400. The world, the combat log, the economy and the class hooks are global, so a
// test that changes a hook or a service sets it back before it ends. Positions given to Make are
// offsets from kOrigin: 1.0 lands on tile 21.
class CreationTest : public EconomyFixture {
protected:
    void SetUp() override
    {
        // The base runs first because the loop below needs its players. The world then holds the
        // same raw pointers as mPlayers, and TearDown has to settle which of the two deletes them.
        EconomyFixture::SetUp();
        ASSERT_TRUE(gWorld.SetPlayerCount(uint32_t(mPlayers.size())));
        for (uint32_t i = 0; i < mPlayers.size(); ++i) gWorld.SetPlayer(i, mPlayers[i].get());
        mSoldier = MakeRegistered(30, 5, 60);
        mHall = MakeRegistered(31, 2, 400);
        mHall->mTileSize = 2;
        mHall->mRandomYawRange = 30;
    }
    void TearDown() override
    {
        // Units still in the world's queue are taken in first, so the steps below meet none that
        // is only half placed. The order matters throughout: links between units go next, then the
        // pending lists, and the players last, since units refer to their owners.
        gWorld.ProcessNewUnits();
        for (ZVComplexUnit* u : ZVComplexUnit::GetLiveUnits()) {
            // Strip units and their building point at each other in both directions. Both ends are
            // cleared on every live unit, so no link is left when the units are released.
            u->mLinkedParent.Set(nullptr);
            u->mLinkedChild.Set(nullptr);
        }
        for (auto& p : mPlayers) {
            // Units leave the world while the pending list still holds them; releasing the list
            // first could drop the last reference to a unit that this loop has yet to reach.
            for (uint32_t i = 0; i < p->GetPendingUnitCount(); ++i)
                if (auto* u = dynamic_cast<ZVUnit*>(p->GetPendingUnit(i))) u->RemoveFromWorld(0);
            p->ReleasePendingUnits();
        }
        gWorld.SetZoneManager(nullptr);
        EconomyFixture::TearDown();
        // The world's table deletes the players it holds.
        for (uint32_t i = 0; i < mPlayers.size(); ++i) {
            (void)mPlayers[i].release();
            // Emptying the slot makes the world delete its player. The release() just before gives
            // up the smart pointer's claim without deleting, so each player is destroyed once and
            // not a second time with mPlayers.
            gWorld.SetPlayer(i, nullptr);
        }
        gWorld.SetPlayerCount(0);
    }
    // Looks for the unit by address among the entries the world has not yet processed. The answer
    // holds only until ProcessNewUnits, so tests must ask before they call it.
    static bool Queued(const ZVUnit* u)
    {
        for (const auto& entry : gWorld.GetNewUnits())
            if (entry.mUnit == u) return true;
        return false;
    }
    static bool Pending(const RTSPlayer& p, const ZVUnit* u)
    {
        for (uint32_t i = 0; i < p.GetPendingUnitCount(); ++i)
            if (p.GetPendingUnit(i) == u) return true;
        return false;
    }
    // Sets a mesh point's height and the tiles that stand on it.
    void SetPoint(long x, long y, float z)
    {
        mMap->GetTerrainMesh()->SetZ((unsigned long)x, (unsigned long)y, z);
        // Changing the mesh alone is not enough: tiles answer for their own elevation, so those
        // around the point are refreshed before any code under test reads them.
        mMap->RefreshTilesAroundPoint(x, y);
    }
    float PointZ(long x, long y) const { return mMap->GetTerrainMesh()->GetZ((unsigned long)x, (unsigned long)y); }
    static float Yaw(const ZVComplexUnit& u) { return u.mOrientation.GetYaw(); }

    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mHall = nullptr;
};

TEST_F(CreationTest, AFullUnitJoinsItsOwnersPendingUnitsAndTheWorldsQueueFacingPi)
{
    const int32_t usesBefore = mSoldier->mMediaUseCount;
    // None of the three yaws is pi, so a result of pi can only come from the class and not from
    // the argument.
    for (float yaw : {0.0f, 1.0f, -2.5f}) {
        ZVUnit* made = mSoldier->CreateUnit(21, 22, 1, false, nullptr, yaw);
        ASSERT_NE(made, nullptr);
        ZVComplexUnit* u = made->GetComplexUnit();
        ASSERT_NE(u, nullptr) << "a class with a movement model makes full units";
        EXPECT_FLOAT_EQ(Yaw(*u), kPi) << "a unit that is not a building always faces pi";
        EXPECT_EQ(u->GetOwner(), mPlayers[1].get());
        EXPECT_TRUE(Pending(*mPlayers[1], u));
        EXPECT_TRUE(Queued(u));
        EXPECT_EQ(u->GetReferenceCount(), 2) << "one for the pending list, one for the world's queue";
        EXPECT_EQ(u->mHitPoints, 60);
        EXPECT_TRUE(gCombatLog.Shown(u, 6));
        EXPECT_TRUE(gCombatLog.Shown(u, 29));
    }
    // One use for each of the three units above. The check must come before the next CreateUnit,
    // which would add another.
    EXPECT_EQ(mSoldier->mMediaUseCount, usesBefore + 3);
    // The world puts a queued unit on its tile when it takes it in.
    ZVUnit* made = mSoldier->CreateUnit(23, 22, 0, false, nullptr, 0.0f);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetTile(), nullptr);
    // The two directions are set at different times: the unit knows its tile from its creation,
    // but the tile lists the unit only after ProcessNewUnits. Code that searches a tile in between
    // does not find the new unit.
    EXPECT_FALSE(made->GetTile()->ContainsUnit(made));
    gWorld.ProcessNewUnits();
    EXPECT_TRUE(made->GetTile()->ContainsUnit(made));
    EXPECT_TRUE(made->IsInWorldList());
    EXPECT_EQ(mSoldier->CreateUnit(21, 22, 7, false, nullptr, 0.0f), nullptr) << "no player at that index";
}

TEST_F(CreationTest, DeferredMediaGiveNoCreationEffects)
{
    ZVUnit* made = mSoldier->CreateUnit(21, 22, 1, true, nullptr, 0.0f);
    ASSERT_NE(made, nullptr);
    // Checked before the second unit is made, because that one is created without deferral and
    // writes to the same log.
    EXPECT_TRUE(gCombatLog.mEvents.empty());
    ZVUnit* placed = mSoldier->CreateUnitAtTransformation(made->GetComplexUnit()->mLocation, 1, false, nullptr);
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(gCombatLog.Shown(placed, 6));
    EXPECT_TRUE(gCombatLog.Shown(placed, 122));
}

TEST_F(CreationTest, BuildingsTurnByTheirRandomRangeAsEachSlotSays)
{
    struct Case {
        const char* name;
        int slot; // 18 to 21
        float yaw;
        bool drawn;
    };
    const Case cases[] = {
        {"slot 18 adds a draw to the given yaw", 18, 0.5f, true},
        {"slot 19 adds a draw to the transformation's yaw", 19, 0.5f, true},
        {"slot 20 draws only for a yaw of exactly 0", 20, 0.0f, true},
        {"slot 20 keeps any other yaw", 20, 0.7f, false},
        {"slot 21 draws whatever the yaw", 21, 0.7f, true},
    };
    for (const Case& c : cases) {
        // Copying the generator keeps its state. After the unit is made the copy is put back and
        // the draw repeated, which gives the same number as long as the yaw is the first thing
        // creation draws. An extra draw ahead of it would break this test.
        URandom before = mRandom;
        ZVUnit* made = nullptr;
        switch (c.slot) {
        case 18: made = mHall->CreateUnit(21, 20, 1, true, nullptr, c.yaw); break;
        case 19: {
            GETransformation at;
            at.SetOrientationYPR(c.yaw, 0.0f, 0.0f);
            at.SetPosition(21.0f, 20.0f, 0.0f);
            made = mHall->CreateUnitAtTransformation(at, 1, true, nullptr);
            break;
        }
        case 20: made = mHall->CreateDetachedUnit(mPlayers[1].get(), 21, 20, mMap.get(), c.yaw); break;
        // Slot 21. The detached forms take the owner and the map themselves, where the two forms
        // above take a player index and use the world.
        default: made = mHall->CreateDetachedUnitAtPoint(mPlayers[1].get(), 21.0f, 20.0f, mMap.get(), c.yaw); break;
        }
        ASSERT_NE(made, nullptr) << c.name;
        const float yaw = Yaw(*made->GetComplexUnit());
        // The same draw from the generator as it stood before.
        mRandom = before;
        const float draw = float(ZVUnitClass::RandomBetween(-30, 30)) * kDegree;
        // Slots 18 and 19 add the draw to the given yaw, while 20 and 21 put the draw in its
        // place. With a draw of -12 degrees (-0.209), slot 18 turns 0.5 into 0.291, but slot 21
        // turns 0.7 into -0.209.
        const float base = c.slot <= 19 ? c.yaw : 0.0f;
        if (c.drawn) {
            EXPECT_NEAR(yaw, base + draw, 1e-3f) << c.name; // the matrix form rounds a little
            EXPECT_LE(std::fabs(yaw - base), 30.0f * kDegree + 1e-5f) << c.name;
        } else {
            EXPECT_FLOAT_EQ(yaw, c.yaw) << c.name;
        }
    }
}

TEST_F(CreationTest, DetachedUnitsStayOutOfTheWorld)
{
    ZVUnit* made = mSoldier->CreateDetachedUnit(mPlayers[2].get(), 21, 21, nullptr, 0.25f);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(Pending(*mPlayers[2], made));
    EXPECT_FALSE(Queued(made));
    // The pending list holds the only reference, against two for a unit that also waits in the
    // world's queue. Releasing the pending units therefore ends a detached unit unless someone
    // else has taken a reference.
    EXPECT_EQ(made->GetReferenceCount(), 1);
    EXPECT_TRUE(gCombatLog.mEvents.empty()) << "no effects for a detached unit";
    EXPECT_NE(made->GetComplexUnit()->GetStateCode(), 5000) << "without a map it is not initialised";
    ZVUnit* placed = mSoldier->CreateDetachedUnit(mPlayers[2].get(), 21, 21, mMap.get(), 0.25f);
    ASSERT_NE(placed, nullptr);
    // Given a map, the detached form does run the class's start, which sets the hit points, yet
    // the unit still stays out of the world's queue.
    EXPECT_EQ(placed->mHitPoints, 60);
    EXPECT_FLOAT_EQ(Yaw(*placed->GetComplexUnit()), 0.25f) << "the detached forms keep the given yaw";
    EXPECT_FALSE(Queued(placed));
}

TEST_F(CreationTest, ThePointFormLevelsAtTheTileOfTheDistancesFromTheEdge)
{
    // The site of (-21.2, -20.4) is levelled at tile (21, 20): its corner
    // points come down to the lowest of them.
    SetPoint(21, 20, 0.8f);
    // This is the lowest of the site's nine points, and it is not the corner at the unit's own
    // tile, so a result of 0.6 shows that the whole site was searched. The signs are dropped and
    // the fractions cut: -21.2 gives 21 and -20.4 gives 20.
    SetPoint(22, 20, 0.6f);
    SetPoint(21, 21, 0.7f);
    SetPoint(22, 21, 0.9f);
    SetPoint(21, 22, 0.9f);
    SetPoint(22, 22, 0.9f);
    SetPoint(23, 22, 0.9f);
    SetPoint(23, 21, 0.9f);
    SetPoint(23, 20, 0.9f);
    ZVUnit* made = mHall->CreateDetachedUnitAtPoint(mPlayers[1].get(), -21.2f, -20.4f, mMap.get(), 0.0f);
    ASSERT_NE(made, nullptr);
    for (long y = 20; y <= 21; ++y)
        for (long x = 21; x <= 22; ++x) EXPECT_FLOAT_EQ(PointZ(x, y), 0.6f) << x << "," << y;
    EXPECT_EQ(made->GetTile(), nullptr) << "the unit itself stands where it was asked, off the map";
}

TEST_F(CreationTest, SiteLevellingTakesTheLowestDryPointAndSparesWaterAndTheDeep)
{
    // A 2 by 2 site at (20, 20): its nine points, one below 0.
    for (long y = 20; y <= 22; ++y)
        for (long x = 20; x <= 22; ++x) SetPoint(x, y, 1.0f);
    // The height the site must take. The point at -0.5 is lower but is passed over for being below
    // 0; if it counted, the building would be sunk under the water level.
    SetPoint(21, 21, 0.6f);
    SetPoint(22, 22, -0.5f); // not a candidate for the lowest point
    // A water tile and a tile below 0 on the ring around it keep their own
    // points (within the brush's slope).
    SetPoint(19, 19, 1.0f);
    SetPoint(19, 20, -0.005f);
    mMap->GetGameTileAt(19, 19)->SetTerrainKind(1, 19, 19, mMap.get());
    // A value that no successful call here returns. The refusals further down rely on the same
    // trick: the height must still be -1 after them, which shows that a call returning false
    // leaves the output alone.
    float height = -1.0f;
    GETransformation placement;
    ASSERT_TRUE(mHall->LevelGroundUnderBuilding(*mMap, placement, 20, 20, height));
    // The levelled site reports 0.01 above its ground of 0.6. The one-tile case further down
    // reports the point's height with nothing added, 0.4 for 0.4.
    EXPECT_FLOAT_EQ(height, 0.61f);
    for (long y = 20; y <= 21; ++y)
        for (long x = 20; x <= 21; ++x) EXPECT_FLOAT_EQ(PointZ(x, y), 0.6f) << x << "," << y;
    EXPECT_FLOAT_EQ(PointZ(19, 19), 1.0f) << "water is never lowered";
    EXPECT_FLOAT_EQ(PointZ(19, 20), -0.005f) << "a tile below 0 is not raised";
    EXPECT_FLOAT_EQ(mMap->GetGameTileAt(20, 20)->GetElevation(), 0.6f);

    // A one-tile building stands at its point's height and changes nothing;
    // class 359 and plain units are not levelled at all.
    mHall->mTileSize = 1;
    SetPoint(25, 25, 0.4f);
    ASSERT_TRUE(mHall->LevelGroundUnderBuilding(*mMap, placement, 25, 25, height));
    EXPECT_FLOAT_EQ(height, 0.4f);
    height = -1.0f;
    mHall->mId = 359;
    EXPECT_FALSE(mHall->LevelGroundUnderBuilding(*mMap, placement, 25, 25, height));
    // The id is put back before the next calls, so that the refusal at (500, 500) comes from the
    // missing tile and not from class 359.
    mHall->mId = 31;
    EXPECT_FALSE(mSoldier->LevelGroundUnderBuilding(*mMap, placement, 25, 25, height));
    EXPECT_FALSE(mHall->LevelGroundUnderBuilding(*mMap, placement, 500, 500, height)) << "no tile there";
    EXPECT_FLOAT_EQ(height, -1.0f);
}

TEST_F(CreationTest, ABuildingOnAnotherPlayersSiteOfItsClassLevelsNothing)
{
    SetPoint(21, 21, 0.9f);
    // The same tile is then asked for twice, and only the player index differs between the calls.
    // Player 1 finds a hall of another owner there and the ground stays at 0.9; player 2 owns that
    // hall and the ground is levelled.
    ZVComplexUnit* first = Make(mHall, 1.0f, 1.0f, 2); // tile (21, 21), player index 2
    ASSERT_EQ(first->GetTileX(), 21);
    ZVUnit* made = mHall->CreateUnit(21, 21, 1, true, nullptr, 0.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(PointZ(21, 21), 0.9f);
    // The owner's own site of that class is levelled, to the flat ground
    // around the raised point.
    ZVUnit* own = mHall->CreateUnit(21, 21, 2, true, nullptr, 0.0f);
    ASSERT_NE(own, nullptr);
    // Point (25, 25) lies outside the site of points 21 to 23 and was never raised, so it stands
    // for the flat height. The other eight points of the site have that height too, which makes it
    // the lowest.
    EXPECT_FLOAT_EQ(PointZ(21, 21), PointZ(25, 25));
    EXPECT_LT(PointZ(21, 21), 0.9f);
}

TEST_F(CreationTest, ATerrainFittedUnitStandsAtItsFootprintsMiddleHeight)
{
    ZVUnitClass* field = MakeRegistered(32, 2, 100);
    field->mTileSize = 2;
    // The flag that turns terrain fitting on. FitTerrainToUnit does nothing for a class without
    // it, as the hall shows at the end.
    field->mClassFlags.Set(53);
    // Four gentle points: the ground is levelled to the third lowest.
    SetPoint(20, 20, 0.1f);
    SetPoint(21, 20, 0.2f);
    SetPoint(20, 21, 0.3f);
    SetPoint(21, 21, 0.4f);
    ZVComplexUnit* u = Make(field, 0.2f, 0.2f, 0);
    field->FitTerrainToUnit(*u, true);
    // Of 0.1, 0.2, 0.3 and 0.4 the third lowest is 0.3. The four points and the unit all take it,
    // so lower ground is raised as well as higher ground cut, unlike building sites, which go down
    // to their lowest dry point.
    EXPECT_FLOAT_EQ(u->mLocation.GetZ(), 0.3f);
    for (long y = 20; y <= 21; ++y)
        for (long x = 20; x <= 21; ++x) EXPECT_FLOAT_EQ(PointZ(x, y), 0.3f) << x << "," << y;

    // Too steep: the ground stays, the model is bent and the unit stands
    // half way between the lowest and the highest point of the footprint
    // (0.3 after the levelling, and 3).
    static float sBentAt = -1.0f;
    // The hook receives the base height that the model is bent around. It writes to a static
    // variable, so the lambda needs no capture, and it is cleared after the call because the hook
    // is static and would outlast this test.
    ZVUnitClass::sBendModelToGround = [](ZVComplexUnit&, float base) { sBentAt = base; };
    SetPoint(21, 21, 3.0f);
    field->FitTerrainToUnit(*u, true);
    ZVUnitClass::sBendModelToGround = nullptr;
    // Three points stand at 0.3 and one at 3, so the middle is (0.3 + 3) / 2 = 1.65. The average
    // of the four points would be 0.975 instead.
    EXPECT_FLOAT_EQ(sBentAt, 1.65f);
    EXPECT_FLOAT_EQ(u->mLocation.GetZ(), 1.65f);
    EXPECT_FLOAT_EQ(PointZ(21, 21), 3.0f);
    // A class without flag 53 is left alone.
    const float before = u->mLocation.GetZ();
    mHall->FitTerrainToUnit(*u, true);
    EXPECT_FLOAT_EQ(u->mLocation.GetZ(), before);
}

TEST_F(CreationTest, AUnitMadeWhereTheMapHasNoTileIsMadeOffTheMapAsALoadLeavesIt)
{
    // The grid holds tiles only in the map's playable diamond; a position
    // past the grid is first brought onto its edge, where this map has none.
    const struct {
        const char* what;
        float x, y;
        bool onTile;
    } cases[] = {
        {"in the diamond", 32.0f, 31.0f, true},
        {"on the grid outside the diamond", 2.0f, 3.0f, false},
        {"at the diamond's low edge", 17.0f, 17.0f, true},
        {"just past it", 16.0f, 17.0f, false},
        {"past the grid's low edges", -5.0f, -7.0f, false},
        {"past the grid's high edge", 100.0f, 32.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Make adds kOrigin to what it is given, so it is taken off here to put the unit at the
        // exact map position of the case.
        ZVComplexUnit* u = Make(mSoldier, c.x - kOrigin, c.y - kOrigin, 0);
        float x = 0, y = 0;
        u->GetModelPosition2D(x, y);
        // The position is kept as asked even when no tile is found. Bringing it onto the grid's
        // edge serves the tile search only and must not move the unit: (-5, -7) stays (-5, -7).
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        if (c.onTile) {
            EXPECT_EQ(u->GetTileX(), int32_t(c.x));
            EXPECT_EQ(u->GetTileY(), int32_t(c.y));
            EXPECT_NE(u->GetTile(), nullptr);
        } else {
            EXPECT_EQ(u->GetTileX(), krtsNoTile);
            EXPECT_EQ(u->GetTileY(), krtsNoTile);
            EXPECT_EQ(u->GetTile(), nullptr);
        }
        // What a load rebuilds from the coordinates is what the unit has.
        const int32_t tileX = u->GetTileX(), tileY = u->GetTileY();
        const RTSTile* tile = u->GetTile();
        // The repair overwrites the tile and its coordinates, which is why they are copied first.
        // If creation and repair disagreed for a unit off the map, a saved game would come back
        // different from the one that was saved.
        u->RepairTilePointer(*mMap);
        EXPECT_EQ(u->GetTileX(), tileX);
        EXPECT_EQ(u->GetTileY(), tileY);
        EXPECT_EQ(u->GetTile(), tile);
    }
}

TEST_F(CreationTest, ANewFullUnitTakesItsClassesFirstValues)
{
    mSoldier->mMaxMana = 90;
    Stats(mSoldier).mMaxMana = 90;
    mSoldier->mStartingManaShare = 0.35f;
    mSoldier->mAmmunition = 12;
    mSoldier->mHealSearchInterval = 2.5f;
    ZVComplexUnit* u = Make(mSoldier, 3.0f, 3.0f, 0);
    // Values unlike a fresh unit's, so the 60 read below must have been written by
    // InitializeNewUnit and cannot be left from Make.
    u->mHitPoints = 7;
    u->SetVelocity(3.0f);
    mSoldier->InitializeNewUnit(*u);
    EXPECT_EQ(u->mHitPoints, 60);
    EXPECT_EQ(u->mPreviousHitPoints, 60);
    // 0.35 x 90 is 31.5, and the share is cut, not rounded up to 32.
    EXPECT_EQ(u->mAbilityPoints, 31) << "floor(0.35 x 90)";
    EXPECT_EQ(u->mAmmunition, 12);
    EXPECT_FLOAT_EQ(u->mCombat.mHealSearchCountdown, 2.5f);
    EXPECT_EQ(u->mBehavior, &mSoldier->mBehaviour);
    EXPECT_EQ(u->GetStateCode(), 5000);
    // The special case goes by the class's id alone: the class still says 12 rounds, but the unit
    // gets 0. The id is put back at once, so the fixture sees class 30 again.
    mSoldier->mId = 797;
    mSoldier->InitializeNewUnit(*u);
    mSoldier->mId = 30;
    EXPECT_EQ(u->mAmmunition, 0) << "class 797 starts without";
}

TEST_F(CreationTest, ACategoryOneBuildingBringsAChainOfThreeStripUnits)
{
    // The building makes its strip units from the registered class 240, so that class has to exist
    // before the hall is created.
    ZVUnitClass* strip = MakeRegistered(240, 2, 50);
    mHall->mCategory = 1;
    mHall->mRandomYawRange = 0;
    const int32_t stripUses = strip->mMediaUseCount;
    ZVUnit* made = mHall->CreateUnit(20, 18, 1, true, nullptr, 0.0f);
    ASSERT_NE(made, nullptr);
    ZVComplexUnit* building = made->GetComplexUnit();
    EXPECT_EQ(strip->mMediaUseCount, stripUses + 3);
    std::vector<ZVComplexUnit*> chain;
    // The limit of five keeps a chain that loops back on itself from running forever; the size
    // check then fails instead.
    for (ZVComplexUnit* s = building->mLinkedChild.Get(); s != nullptr && chain.size() < 5; s = s->mLinkedChild.Get())
        chain.push_back(s);
    ASSERT_EQ(chain.size(), 3u);
    ZVComplexUnit* leader = building;
    for (ZVComplexUnit* s : chain) {
        EXPECT_EQ(s->GetClass(), strip);
        // Each strip unit hangs on the one before it, not on the building: the building leads the
        // first, the first leads the second, and so on. Child and parent links have to agree for
        // the chain to be walked either way.
        EXPECT_EQ(s->mLinkedParent.Get(), leader);
        EXPECT_EQ(s->GetOwner(), mPlayers[1].get());
        EXPECT_TRUE(Queued(s));
        leader = s;
    }
    // Along the building's frame, a footprint apart.
    GE3DPoint expected;
    building->mLocation.Apply(GE3DPoint(0.0f, 2.0f, 0.0f), expected);
    // The 2.0 above is the hall's footprint size, applied in the building's own frame so that it
    // follows its yaw. The coordinate is floored before the half is added, so 20.7 gives tile 20,
    // where plain rounding would give 21.
    EXPECT_EQ(chain[0]->GetTileX(), int32_t(std::floor(std::floor(expected.GetX()) + 0.5f)));
    EXPECT_EQ(chain[0]->GetTileY(), int32_t(std::floor(std::floor(expected.GetY()) + 0.5f)));
}

TEST_F(CreationTest, ATimedClassesFinishedUnitCarriesItsTimerZone)
{
    auto* zones = new ZVZoneManager();
    gWorld.SetZoneManager(zones);
    zones->Start();
    mSoldier->mTimerDurationMs = 4000;
    ZVUnit* made = mSoldier->CreateUnit(21, 21, 1, true, nullptr, 0.0f);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(zones->GetZoneCount(), 1u);
    EXPECT_TRUE(ZVIsUnitTimerZoneType(zones->GetZones()[0]->GetZoneType()));
    // An unfinished one does not.
    mSoldier->mTimerDurationMs = 0;
    ASSERT_NE(mSoldier->CreateUnit(21, 21, 1, true, nullptr, 0.0f), nullptr);
    EXPECT_EQ(zones->GetZoneCount(), 1u);
    // The zone belongs to the first unit, so it is deleted while both that unit and the zone
    // manager still exist.
    zones->DeleteGeneratedZones(*made->GetComplexUnit());
}

TEST_F(CreationTest, TheRegionTableHoldsAPlacedUnitOnce)
{
    ZVComplexUnit* u = Make(mSoldier, 4.0f, 5.0f, 0); // tile (24, 25)
    auto* regions = mMap->GetUnitRegions();
    ASSERT_NE(regions, nullptr);
    auto* cell = regions->GetRegionOfTileAt(24, 25);
    ASSERT_NE(cell, nullptr);
    mSoldier->AddToRegionTable(*u);
    // Adding is repeatable: the second call finds the unit in its cell and leaves it there.
    // Without that, the single removal below would leave a stale pointer behind.
    mSoldier->AddToRegionTable(*u);
    EXPECT_EQ(std::count(cell->begin(), cell->end(), u), 1);
    mSoldier->RemoveFromRegionTable(*u);
    EXPECT_EQ(std::count(cell->begin(), cell->end(), u), 0);
}

TEST_F(CreationTest, AMissileRidesItsLaunchersRailAndGoesWhenNothingIsBuilt)
{
    ZVUnitClass* silo = MakeRegistered(33, 2, 300);
    ZVUnitClass* rocket = MakeRegistered(34, 12, 20);
    rocket->mTechNodeId = 700;
    ZVEconomyNode node;
    node.mIsUnitItem = true;
    node.mClassId = 34;
    node.mProductionTimeMs = 4000;
    // The table keeps its own copy of the node, so later changes must be made in gEconomy, as is
    // done for the production time below, and not in the local variable.
    gEconomy.mNodes[700] = node;
    ZVComplexUnit* launcher = Make(silo, 0.0f, 0.0f, 0);
    ZVComplexUnit* missile = Make(rocket, 0.0f, 0.0f, 0);
    // The missile finds its launcher through this link, and the launcher's production item and
    // time left decide where on the rail it stands.
    missile->mCreator.Set(launcher);
    launcher->mProductionItemId = 700;
    launcher->mProductionTimeLeft = 1000;
    // Stands in for the model's node positions: node 4 at height 1 and any other node at height 5,
    // both straight above the unit, so only Z tells how far along the missile is.
    ZVUnitClass::sModelNodePoint = [](const ZVComplexUnit& u, int32_t n, GE3DPoint& out) {
        out = u.mLocation.GetPosition();
        out.SetZ(n == 4 ? 1.0f : 5.0f);
        return true;
    };
    ZVUnitClass::UpdateMissileOnLauncher(*missile);
    // With 1000 of 4000 ms left, production is 0.75 done, and 1 + 0.75 x (5 - 1) = 4.
    EXPECT_FLOAT_EQ(missile->mLocation.GetZ(), 4.0f) << "three quarters along from node 4 to node 10";
    // No production time: held at the rail's start, never a division by 0.
    gEconomy.mNodes[700].mProductionTimeMs = 0;
    ZVUnitClass::UpdateMissileOnLauncher(*missile);
    EXPECT_FLOAT_EQ(missile->mLocation.GetZ(), 1.0f);
    ZVUnitClass::sModelNodePoint = nullptr;
    EXPECT_GT(missile->mHitPoints, 0);
    launcher->mProductionItemId = kzvNoProduction;
    // Both the current item and the queue are emptied, so nothing is being built or waiting. That
    // is the state in which the missile loses its hit points.
    launcher->mProductionQueue.clear();
    ZVUnitClass::UpdateMissileOnLauncher(*missile);
    EXPECT_EQ(missile->mHitPoints, 0) << "a launcher that builds nothing has no missile";
    missile->mCreator.Set(nullptr);
}

TEST_F(CreationTest, WaypointsAtHeightStandOnTheGroundOrAtTheHeightOverWater)
{
    ZVComplexUnit* u = Make(mSoldier, 0.0f, 0.0f, 0);
    u->ClearWaypoints();
    SetPoint(22, 21, 0.5f);
    SetPoint(23, 21, -0.4f); // under water
    ZVUnitClass::AddWaypointAtHeight(*u, 22.2f, 21.1f, 3.0f, false);
    ZVUnitClass::AddWaypointAtHeight(*u, 23.0f, 21.0f, 3.0f, false);
    ZVUnitClass::AddWaypointAtHeight(*u, 600.0f, 21.0f, 3.0f, false); // no tile: nothing
    ASSERT_EQ(u->mWaypoints.size(), 2u);
    // The ground of 0.5 is the tile's and is not blended with its neighbours, although the point
    // lies at 22.2; X and Y keep their fractions. Over water the given 3.0 counts from height 0
    // and not from the bed, which would give 2.6.
    EXPECT_FLOAT_EQ(u->mWaypoints[0].mPoint.GetZ(), 3.5f);
    EXPECT_FLOAT_EQ(u->mWaypoints[1].mPoint.GetZ(), 3.0f);
    EXPECT_FLOAT_EQ(u->mWaypoints[0].mPoint.GetX(), 22.2f);
}

TEST_F(CreationTest, ScatteredImpactsLandWithinTheRadiusOnTheGround)
{
    ZVComplexUnit* shooter = Make(mSoldier, 0.0f, 0.0f, 0);
    ZVComplexUnit* target = Make(mSoldier, 3.0f, 2.0f, 1); // tile (23, 22)
    for (int32_t radius : {0, 2}) {
        mSoldier->mScatterRadius = radius;
        // The tile is random, so one try would prove little. Radius 0 must hit tile (23, 22) each
        // time, and radius 2 must stay within 21 to 25 and 20 to 24.
        for (int i = 0; i < 50; ++i) {
            GE3DPoint p;
            int32_t tx = 0, ty = 0;
            mSoldier->PlayScatteredImpactEffects(*shooter, *target, p, tx, ty);
            EXPECT_LE(std::abs(tx - 23), radius);
            EXPECT_LE(std::abs(ty - 22), radius);
            EXPECT_FLOAT_EQ(p.GetX(), float(tx));
            EXPECT_FLOAT_EQ(p.GetY(), float(ty));
            const float ground = mMap->GetTerrainMesh()->GetMeshZ(p.GetX(), p.GetY());
            EXPECT_GE(p.GetZ(), ground);
            EXPECT_LE(p.GetZ(), ground + 0.5f);
        }
    }
    // Two tile draws and the height's: nothing more without a descriptor.
    URandom before = mRandom;
    GE3DPoint p;
    int32_t tx = 0, ty = 0;
    mSoldier->PlayScatteredImpactEffects(*shooter, *target, p, tx, ty);
    for (int i = 0; i < 3; ++i) (void)before.Generate();
    EXPECT_EQ(before.Generate(), mRandom.Generate());
}

TEST_F(CreationTest, AnItemOfEffect48IsFoundInTheAbilitiesOrTheCommandItems)
{
    mSources.mNodes[900] = ZVTechNodeFacts{3, 0, 48, 0};
    mSources.mNodes[901] = ZVTechNodeFacts{3, 0, 12, 0};
    // The class looks up an item's facts through this global pointer. It points into the fixture,
    // so it is cleared at the end of the test, before the fixture goes away.
    ZVSetUnitClassSources(&mSources);
    ZVComplexUnit* u = Make(mSoldier, 0.0f, 0.0f, 0);
    Stats(mSoldier).mAbilityIds.fill(kzvEmptyTechSlot);
    mSoldier->mCommandItemIds = {901};
    EXPECT_FALSE(mSoldier->HasItemOfEffect48(u));
    // The abilities are read through the unit, so this item counts for u but not for a null unit.
    // The command items belong to the class and count in both cases.
    Stats(mSoldier).mAbilityIds[4] = 900;
    EXPECT_TRUE(mSoldier->HasItemOfEffect48(u));
    EXPECT_FALSE(mSoldier->HasItemOfEffect48(nullptr)) << "without a unit only the command items count";
    mSoldier->mCommandItemIds = {901, 900, kzvEmptyTechSlot};
    EXPECT_TRUE(mSoldier->HasItemOfEffect48(nullptr));
    ZVSetUnitClassSources(nullptr);
}

// A building placed facing a half turn keeps that facing through its
// class's start: it is neither turned nor rolled over.
TEST_F(CreationTest, APlacedBuildingKeepsTheFacingItWasPlacedWith)
{
    // With a range of 0 there is no random turn, so the yaw can be compared exactly.
    mHall->mRandomYawRange = 0;
    for (float yaw : {0.0f, kPi / 2.0f, kPi, -kPi / 2.0f}) {
        SCOPED_TRACE(yaw);
        ZVComplexUnit* u = ZVUUPlaceNewUnit(*mHall, GE3DPoint(24.0f, 24.0f, 0.0f), yaw, mPlayers[1].get());
        ASSERT_NE(u, nullptr);
        // A half turn about one axis equals half turns about the other two, so a facing of pi
        // could also come back as yaw 0 with pitch and roll of pi. All three angles are checked to
        // rule that out.
        EXPECT_EQ(u->mOrientation.GetYaw(), yaw);
        EXPECT_EQ(u->mOrientation.GetPitch(), 0.0f);
        EXPECT_EQ(u->mOrientation.GetRoll(), 0.0f);
        EXPECT_EQ(u->mCombat.mHealTimer, 1000);
        // All four buildings use the same spot, so each is taken off its tile and released before
        // the next is placed. After the release u must not be used again.
        if (u->GetTile() != nullptr) mHall->RemoveFromTile(*u);
        u->ReleaseUnitReferences();
    }
    mPlayers[1]->ReleaseUnits();
}

// The roads a unit is made by in play: at a tile (herds, forest creatures),
// at a transformation (the scenario editor, shots) and placed by the unit
// utilities (training, scenario effects, the random-map start).
enum class Road { AtTile, AtTransformation, Placed };

// Counts the calls of the priest hook. It is set to 0 before each unit is made, so a value of 1
// means that this one creation joined once, not that some earlier one did.
int gPriestJoins = 0;

// A unit of each kind, made by each road on a tile of its own, has its
// kind's start, and has it once: a wading land unit in the shallows stands
// at its depth, nature's animal carries its food, a ship floats at height
// 0 with its resource, helicopters hover at their travel height, and a
// land priest joins the conversion contagions one time.
TEST_F(CreationTest, EveryRoadGivesANewUnitItsKindsStartOnce)
{
    // A reference to the global services and not a copy, so the two hooks below take effect
    // everywhere until the last line of the test puts default services back.
    ZVPriestServices& priests = ZVGetPriestServices();
    priests.mConvertsAtOnce = [](const RTSPlayer*) { return true; };
    priests.mJoinConversionContagions = [](ZVComplexUnit&) { ++gPriestJoins; };
    struct Row {
        const char* what;
        int32_t kind;
        float ground;     // the terrain's height at the unit's tile
        uint32_t terrain; // the tile's terrain kind
        bool nature;      // owned by the nature player (number 0)
        // Runs on the new class before the unit is made, as the unit copies its first values from
        // the class during creation; the expectations run on the finished unit.
        std::function<void(ZVUnitClass&)> prepare;
        std::function<void(const ZVComplexUnit&)> expect;
    };
    // The buildings' own start: the class's resource, the regeneration
    // timer at 1000 ms, upright.
    const auto withResource = [](ZVUnitClass& c) {
        c.mResourceType = 3;
        c.mResourceAmount = 250;
    };
    // Static so that the naval row's lambda can call it without capturing it.
    static const auto buildingStart = [](const ZVComplexUnit& u) {
        EXPECT_EQ(u.mCombat.mHealTimer, 1000);
        EXPECT_EQ(u.mResourceType, 3);
        EXPECT_EQ(u.mResourceAmount, 250);
        EXPECT_FLOAT_EQ(u.mOrientation.GetRoll(), 0.0f) << "never rolled over";
    };
    const Row rows[] = {
        {"a wading land unit in the shallows", 5, 0.5f, 10, false,
         [](ZVUnitClass& c) { c.mSubmergeHeight = -0.4f; },
         [](const ZVComplexUnit& u) {
             EXPECT_FLOAT_EQ(u.mLocation.GetZ(), -0.4f);
             EXPECT_TRUE(u.IsSubmerged());
         }},
        {"nature's land animal", 5, 0.5f, 0, true,
         [](ZVUnitClass& c) {
             c.mResourceType = 2;
             c.mResourceAmount = 140;
         },
         [](const ZVComplexUnit& u) {
             EXPECT_EQ(u.mResourceType, 2);
             EXPECT_EQ(u.mResourceAmount, 140);
         }},
        {"a ship over the sea floor", 4, -2.0f, 1, false,
         [](ZVUnitClass& c) {
             c.mResourceType = 4;
             c.mResourceAmount = 120;
         },
         [](const ZVComplexUnit& u) {
             EXPECT_EQ(u.mLocation.GetZ(), 0.0f);
             EXPECT_EQ(u.mResourceAmount, 120) << "whatever the owner";
         }},
        {"a helicopter", 7, 1.0f, 0, false, [](ZVUnitClass& c) { c.mCruiseHeight = 4.0f; },
         [](const ZVComplexUnit& u) {
             EXPECT_FLOAT_EQ(u.mLocation.GetZ(), 5.0f) << "the ground and the clearance above it";
             EXPECT_EQ(u.mCruiseAltitude, u.mLocation.GetZ());
             EXPECT_EQ(u.mCrashSpinRate, 0.0f);
         }},
        {"a helicopter priest", 26, 1.0f, 0, false, [](ZVUnitClass& c) { c.mCruiseHeight = 4.0f; },
         [](const ZVComplexUnit& u) {
             EXPECT_FLOAT_EQ(u.mLocation.GetZ(), 5.0f);
             EXPECT_EQ(u.mCruiseAltitude, u.mLocation.GetZ());
         }},
        {"a land priest of an owner that converts at once", 13, 0.5f, 0, false,
         [](ZVUnitClass& c) { c.mConversionRate = 0.5f; },
         [](const ZVComplexUnit&) { EXPECT_EQ(gPriestJoins, 1) << "joined once"; }},
        {"a building", 2, 0.5f, 0, false, withResource, buildingStart},
        {"a wall segment", 19, 0.5f, 0, false, withResource, buildingStart},
        {"a mine", 24, 0.5f, 0, false, withResource, buildingStart},
        {"a gate", 25, 0.5f, 0, false, withResource, buildingStart},
        {"a mobile building", 31, 0.5f, 0, false, withResource, buildingStart},
        {"a tower that holds units", 30, 0.5f, 0, false, withResource, buildingStart},
        {"a naval building over the sea floor", 21, -2.0f, 1, false, withResource,
         [](const ZVComplexUnit& u) {
             buildingStart(u);
             EXPECT_EQ(u.mConstructionComplete, 1) << "a naval building needs no construction";
             EXPECT_EQ(u.mLocation.GetZ(), 0.0f);
         }},
    };
    const std::pair<Road, const char*> roads[] = {
        {Road::AtTile, "at a tile"}, {Road::AtTransformation, "at a transformation"}, {Road::Placed, "placed"}};
    std::vector<ZVComplexUnit*> placed;
    // Each pair of row and road gets a class of its own, so nothing that prepare sets carries over
    // to another. With 13 rows and 3 roads the ids run from 900 to 938.
    int32_t id = 900;
    int32_t y = 17;
    for (const Row& row : rows) {
        int32_t x = 20;
        for (const auto& [road, how] : roads) {
            SCOPED_TRACE(std::string(row.what) + ", " + how);
            ZVUnitClass* c = MakeRegistered(id++, row.kind, 50);
            row.prepare(*c);
            for (long dx = 0; dx <= 1; ++dx)
                for (long dy = 0; dy <= 1; ++dy) {
                    ASSERT_TRUE(mMap->GetTerrainMesh()->GetIsValidPoint(x + dx, y + dy)) << x + dx << ", " << y + dy;
                    // All four corner points get the same height, so the tile is flat. Units stand
                    // two tiles apart in x and y, so neighbours share no corner: tile 20 uses
                    // points 20 and 21, the next one 22 and 23.
                    SetPoint(x + dx, y + dy, row.ground);
                }
            RTSTile* tile = mMap->GetTileAt((unsigned long)x, (unsigned long)y);
            ASSERT_NE(tile, nullptr);
            if (row.terrain != 0) tile->SetTerrainKind(row.terrain, x, y, mMap.get());
            // The owner counts as nature only while the unit is made. The number goes back to 2
            // before the assertion that may leave the test, so a failure cannot leave player 1 as
            // nature.
            if (row.nature) mPlayers[1]->SetPlayerNumber(0);
            gPriestJoins = 0;
            ZVComplexUnit* u = nullptr;
            if (road == Road::AtTile) {
                ZVUnit* made = c->CreateUnit(x, y, 1, true, nullptr, 0.0f);
                u = made != nullptr ? made->GetComplexUnit() : nullptr;
            } else if (road == Road::AtTransformation) {
                GETransformation where;
                where.SetPosition(float(x), float(y), row.ground);
                ZVUnit* made = c->CreateUnitAtTransformation(where, 1, true, nullptr);
                u = made != nullptr ? made->GetComplexUnit() : nullptr;
            } else {
                u = ZVUUPlaceNewUnit(*c, GE3DPoint(float(x), float(y), 0.0f), 0.0f, mPlayers[1].get());
                // Only the placed units are released by hand at the end. Those of the other two
                // roads are in the owner's pending list and go in TearDown.
                if (u != nullptr) placed.push_back(u);
            }
            if (row.nature) mPlayers[1]->SetPlayerNumber(2);
            ASSERT_NE(u, nullptr);
            EXPECT_EQ(u->mHitPoints, 50) << "the full unit's own start ran";
            EXPECT_EQ(u->GetStateCode(), 5000);
            row.expect(*u);
            x += 2;
        }
        y += 2;
    }
    for (ZVComplexUnit* u : placed) {
        if (u->GetTile() != nullptr) u->GetClass()->RemoveFromTile(*u);
        u->ReleaseUnitReferences();
    }
    mPlayers[1]->ReleaseUnits();
    ZVGetPriestServices() = ZVPriestServices();
}

} // namespace
