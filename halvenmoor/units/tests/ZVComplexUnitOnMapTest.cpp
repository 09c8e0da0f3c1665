// A full unit on the map: its sight in its owner's fog of war (revealed
// where it is placed, walked along as it moves, concealed when it leaves or
// dies, shown on the minimap for the local player only), and its place when
// the ground under it changes.

#include <gtest/gtest.h>

#include <memory>

#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// The look-up below is a plain function that cannot see the fixture, so the running test's stats
// reach it through this pointer.
ZVUnitClassUpgrade* gSightStats = nullptr;
// Answers the same record for any player and class, so a change to mStats applies to whatever is
// placed next.
ZVUnitClassUpgrade* StatsOf(RTSPlayer*, int32_t) { return gSightStats; }

class UnitOnMap : public maptest::MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        ZVSightBuildRingsOnce();
        mMap = std::make_unique<ZVMap>(24, 24, 3, maptest::kMeadow);
        ZVGetUnitServices().mMap = mMap.get();
        ZVGetUnitServices().mGetUpgrade = &StatsOf;
        mOwner = std::make_unique<ZVPlayer>(UWideString("owner"), 1);
        mOther = std::make_unique<ZVPlayer>(UWideString("other"), 2);
        ZVTableRecord record = MakeClassRecord(40, 5, "scout");
        mClass = ZVCreateUnitClass(record, mSources);
        mClass->mMaxHitPoints = 50;
        mStats = std::make_unique<ZVUnitClassUpgrade>(*mClass);
        // Sight of three tiles: from (20, 20) it reaches (23, 20) but not (25, 20).
        mStats->mLineOfSight = 3.0f;
        mStats->mMaxHitPoints = 50;
        gSightStats = mStats.get();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the minimap it points to is destroyed.
        gMiniMap = nullptr;
        mMiniMap.reset();
        // Units go first, while their class, the services and the map still exist. The services
        // hold a bare pointer to the map, so they are reset before it is destroyed.
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        mUnits.clear();
        mClass->Dereference();
        gSightStats = nullptr;
        ZVGetUnitServices() = ZVUnitServices();
        mMap.reset();
        MapTest::TearDown();
    }
    static void ZVSightBuildRingsOnce() { ZVSightBuildRings(); }

    ZVComplexUnit* Place(ZVPlayer& owner, int32_t x, int32_t y)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(mClass, at, &owner, 1);
        u->SetID(uint32_t(mUnits.size() + 1));
        // Hit points are set before the move, because a unit with 0 counts as dead and would
        // reveal only its own footprint.
        u->mHitPoints = 50;
        mUnits.push_back(u);
        // MoveOnMap also conceals what the unit saw from its old place. Marked as off the map,
        // with no tile, it has no such place, and its first move only reveals.
        u->SetTilePosition(krtsOffMap, krtsOffMap);
        u->SetTile(nullptr);
        u->MoveOnMap(x, y, float(x), float(y), 0.0f, true);
        return u;
    }
    // A count is 0 for a tile never seen, 1 for one explored, and 1 plus the number of units
    // seeing it while it is in sight. The tile has to exist, so a sweep over an area checks for
    // null first.
    uint32_t Count(const ZVPlayer& p, int32_t x, int32_t y) const
    {
        return mMap->GetTileAt((unsigned long)x, (unsigned long)y)->GetVisibilityCount(p.GetPlayerIndex());
    }

    FixtureSources mSources;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<ZVPlayer> mOwner, mOther;
    ZVUnitClass* mClass = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mStats;
    // Each entry carries the reference from its creation, which TearDown releases; a test that
    // releases units itself must also empty this list.
    std::vector<ZVComplexUnit*> mUnits;
    GEStubScreen mScreen;
    GETextureManager mTextures;
    std::unique_ptr<ZVMiniMap> mMiniMap;
};

TEST_F(UnitOnMap, PlacingMovingAndLeavingKeepTheCountsInStep)
{
    ZVComplexUnit* u = Place(*mOwner, 20, 20);
    EXPECT_EQ(Count(*mOwner, 20, 20), 2u);
    EXPECT_EQ(Count(*mOwner, 23, 20), 2u) << "three tiles away";
    EXPECT_EQ(Count(*mOwner, 25, 20), 0u);
    EXPECT_EQ(Count(*mOther, 20, 20), 0u);

    // Moving from x = 20 to 22 shifts the reach along the row from 17 to 23 to 19 to 25: tile 25
    // comes into sight, and tile 17 drops back to 1.
    u->MoveOnMap(22, 20, 22.0f, 20.0f, 0.0f, true);
    EXPECT_EQ(Count(*mOwner, 25, 20), 2u);
    EXPECT_EQ(Count(*mOwner, 17, 20), 1u) << "left behind: explored";

    // Two units over one tile: two sources; one leaves, it is still seen.
    ZVComplexUnit* v = Place(*mOwner, 22, 22);
    // One tile from both units: 1 for explored plus 2 for the units that see it.
    EXPECT_EQ(Count(*mOwner, 22, 21), 3u);
    v->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
    EXPECT_EQ(Count(*mOwner, 22, 21), 2u);
    u->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
    // The area covers everything either unit could see, with room to spare. Tiles never seen stay
    // at 0, so the check is for at most 1, not exactly 1.
    for (int32_t x = 14; x <= 28; ++x)
        for (int32_t y = 14; y <= 28; ++y)
            if (mMap->GetTileAt((unsigned long)x, (unsigned long)y) != nullptr) {
                EXPECT_LE(Count(*mOwner, x, y), 1u) << x << "," << y;
            }
}

TEST_F(UnitOnMap, NothingChangesWithoutSightOrWithTheSwitchOff)
{
    mOwner->mSharesVision = 0;
    Place(*mOwner, 20, 20);
    // A count of 0 and not 1: the tile was not even explored.
    EXPECT_EQ(Count(*mOwner, 20, 20), 0u);
    mOwner->mSharesVision = 1;
    ZVComplexUnit::sRevealSwitch = false;
    Place(*mOwner, 20, 20);
    // The switch is shared by all units, so it is turned on again at once, before a failing check
    // or a later placement could meet it turned off. The unit already placed still reveals
    // nothing.
    ZVComplexUnit::sRevealSwitch = true;
    EXPECT_EQ(Count(*mOwner, 20, 20), 0u);
    mStats->mLineOfSight = 0.0f;
    // All three units stand on the same tile, so sight wrongly added by any of them would show in
    // this last count.
    Place(*mOwner, 20, 20);
    EXPECT_EQ(Count(*mOwner, 20, 20), 0u);
}

TEST_F(UnitOnMap, ADeadUnitKeepsOnlyItsFootprint)
{
    ZVComplexUnit* u = Place(*mOwner, 20, 20);
    // Sight is taken away while the unit lives and added again when it is dead, so the two calls
    // cover different areas. (21, 20) stays at 1, explored, and only the unit's own tile returns
    // to 2.
    u->RemoveSightAt(20, 20);
    u->mHitPoints = 0;
    u->AddSightAt(20, 20);
    EXPECT_EQ(Count(*mOwner, 20, 20), 2u);
    EXPECT_EQ(Count(*mOwner, 21, 20), 1u);
    // Moving a dead unit reveals the new place before concealing the old.
    u->MoveOnMap(21, 20, 21.0f, 20.0f, 0.0f, true);
    EXPECT_EQ(Count(*mOwner, 21, 20), 2u);
    EXPECT_EQ(Count(*mOwner, 20, 20), 1u);
}

TEST_F(UnitOnMap, TheMinimapShowsTheLocalPlayersSightOnly)
{
    mScreen.SetTextureManager(&mTextures);
    // The player given here is the local one, whose sight the minimap shows.
    mMiniMap = std::make_unique<ZVMiniMap>(&mScreen, mMap.get(), mOwner.get());
    mMiniMap->SetBounds({64.0f, 0.0f, 64.0f, 0.0f});
    gMiniMap = mMiniMap.get();
    // Reads the pixel's top byte at a tile: 255 where the local player has seen nothing, 128 where
    // it has explored and 0 where it sees now. The flush comes first so that pending changes are
    // in the pixels.
    const auto alpha = [&](int32_t x, int32_t y) {
        mMiniMap->Flush(true);
        int32_t px = 0, py = 0;
        mMiniMap->TileToPixel(float(x), float(y), px, py);
        return mMiniMap->GetPixel(uint32_t(px), uint32_t(py)) >> 24;
    };
    Place(*mOther, 26, 26);
    EXPECT_EQ(alpha(26, 26), 255u) << "another player's sight";
    ZVComplexUnit* u = Place(*mOwner, 22, 22);
    EXPECT_EQ(alpha(22, 22), 0u);
    u->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
    EXPECT_EQ(alpha(22, 22), 128u);
}

} // namespace

TEST_F(UnitOnMap, AUnitStandsOnTheNewGroundWhenItsTileIsRaised)
{
    ZVComplexUnit* u = Place(*mOwner, 20, 20);
    // The rise is measured from the height found here, so the test does not depend on how high the
    // ground starts.
    const float before = u->mLocation.GetZ();
    mMap->GetTerrainMesh()->SetZ(20, 20, before + 2.0f);
    // The mesh is changed first and the tiles refreshed second, so that the refresh finds the new
    // height.
    mMap->RefreshTilesAroundPoint(20, 20);
    EXPECT_NEAR(u->mLocation.GetZ(), before + 2.0f, 1e-4f);
    EXPECT_EQ(u->GetTileX(), 20);
    EXPECT_EQ(u->GetTileY(), 20);
}

// A citizen let out of its owner's town building goes back to the site it
// last worked at (a building to finish: a build goal, state 8000); out of
// another holder, or with no site left, it is idle.
TEST_F(UnitOnMap, ACitizenLetOutOfItsTownBuildingGoesBackToItsWork)
{
    constexpr int32_t kTown = 60, kHut = 61, kVillager = 62;
    // Only define 28 gets an answer, the town class's id. The hut has the same kind, 2, so the id
    // is what tells the two holders apart.
    gPlayerServices.mCivDefine = [](uint32_t define, int32_t, int32_t& set, int32_t& fixed) {
        set = 0;
        fixed = define == 28 ? kTown : 0;
        return define == 28;
    };
    std::vector<ZVUnitClass*> classes;
    // The order matters: the cases below pick the town, the hut and the villager by index 0, 1 and
    // 2.
    for (auto [id, kind] : {std::pair{kTown, 2}, std::pair{kHut, 2}, std::pair{kVillager, 6}}) {
        ZVTableRecord record = MakeClassRecord(id, kind, "c");
        classes.push_back(ZVCreateUnitClass(record, mSources));
        classes.back()->mMaxHitPoints = 50;
        classes.back()->mGarrisonCapacity = 5;
    }
    // Like Place, but for a given class, and with ids from 100 up.
    auto make = [&](ZVUnitClass* c, int32_t x, int32_t y) {
        ZVComplexUnit* u = ZVComplexUnit::Create(c, GETransformation(), mOwner.get(), 1);
        u->SetID(uint32_t(100 + mUnits.size()));
        u->mHitPoints = 50;
        u->SetTilePosition(krtsOffMap, krtsOffMap);
        u->SetTile(nullptr);
        u->MoveOnMap(x, y, float(x), float(y), 0.0f, true);
        mUnits.push_back(u);
        return u;
    };
    // The first case meets both conditions, and each of the others takes one away: the right
    // holder, then the site.
    struct Case {
        const char* name;
        ZVUnitClass* holder;
        bool site;
        bool backToWork;
    } const cases[] = {
        {"town building", classes[0], true, true},
        {"another building", classes[1], true, false},
        {"no site", classes[0], false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* holder = make(c.holder, 16, 16);
        ZVComplexUnit* hut = make(classes[1], 20, 20);
        // Left unfinished so that the villager has something to build there.
        hut->mConstructionComplete = 0;
        hut->mCompletionCounted = 1;
        ZVComplexUnit* villager = make(classes[2], 18, 18);
        if (c.site) villager->mLastWorkTarget.Set(hut);
        // The first flag loads the unit whatever room is left; 0 means that it went in.
        ASSERT_EQ(holder->LoadUnit(villager, true, false), 0);
        GETransformation out;
        out.SetPosition(17.0f, 17.0f, 0.0f);
        // The villager is the only one aboard, so it is at index 0.
        holder->UnloadCargoUnit(0, out, GEOrientation(1, 0, 0));
        const ZVUnitGoal* goal = villager->GetCurrentGoal();
        if (c.backToWork) {
            ASSERT_NE(goal, nullptr);
            EXPECT_EQ(goal->GetType(), kzvGoalBuildRepair);
            EXPECT_EQ(villager->GetStateCode(), 8000);
        } else {
            // No goal at all is as good as another kind of goal; only a build goal would be wrong
            // here.
            EXPECT_TRUE(goal == nullptr || goal->GetType() != kzvGoalBuildRepair);
            EXPECT_EQ(villager->GetStateCode(), int32_t(kzvStateIdle));
        }
        // The goal and the remembered site are dropped so that neither still refers to the hut
        // when the units are released.
        villager->StopAllGoals();
        villager->mLastWorkTarget.Set(nullptr);
    }
    // Units are released here and not left to TearDown, because their classes go next. Emptying
    // the list keeps TearDown from releasing them a second time.
    for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
    mUnits.clear();
    for (ZVUnitClass* c : classes) c->Dereference();
    // This fixture's TearDown resets the unit services but not the player services, so the hook is
    // removed here.
    gPlayerServices.mCivDefine = nullptr;
}
