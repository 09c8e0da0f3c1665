/*
 * Checks how units and building sites come into the world, how a place for them is found, and
 * whether a unit can fire from where it stands. The Creation fixture builds a small walking scene,
 * registers its two classes and remembers the units made, which it must take off their tiles
 * before the classes and the scene go. The tests steer placement and firing through global
 * creation hooks that replace line, reach and launch decisions. SetUp and TearDown both reset
 * these hooks, so a test may leave its own behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

class Creation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVGetCreationHooks() = ZVCreationHooks();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        mX = mScene->GetOrigin() + 8;
        mY = mScene->GetOrigin() + 8;
        ZVRegisterUnitClass(mScene->GetClass(0));
        ZVRegisterUnitClass(mScene->GetClass(1));
    }
    // Units are removed from their tiles first, as that needs their class and the scene's map. The
    // line of fire test is a setting of the unit class as a whole and would otherwise stay in
    // force for later tests.
    void TearDown() override
    {
        for (ZVComplexUnit* u : mMade) {
            if (u->GetTile() != nullptr) u->GetClass()->RemoveFromTile(*u);
            u->ReleaseUnitReferences();
        }
        mMade.clear();
        ZVReleaseUnitClasses();
        ZVGetCreationHooks() = ZVCreationHooks();
        ZVComplexUnit::SetLineOfFireTest(nullptr);
        mScene.reset();
    }
    // Places a unit with a facing of 0.5 and notes it for TearDown. Tests that create units by
    // another way have to add them to mMade themselves.
    ZVComplexUnit* Place(uint32_t classIndex, float x, float y, uint32_t player = 0)
    {
        ZVComplexUnit* u =
            ZVUUPlaceNewUnit(*mScene->GetClass(classIndex), GE3DPoint(x, y, 0.0f), 0.5f, mScene->GetPlayer(player));
        if (u != nullptr) mMade.push_back(u);
        return u;
    }
    // Turns one tile into deep water, which the land classes of this scene cannot be placed on.
    void Flood(int32_t x, int32_t y)
    {
        mScene->GetMap().GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x, y,
                                                                                    &mScene->GetMap());
    }

    std::unique_ptr<ZVWalkScene> mScene;
    std::vector<ZVComplexUnit*> mMade;
    int32_t mX = 0, mY = 0;
};

} // namespace

TEST_F(Creation, PlacedUnitsJoinTheirOwnerTileAndNeighbours)
{
    RTSPlayer* owner = mScene->GetPlayer(0);
    const uint32_t before = owner->GetUnitCount();
    ZVComplexUnit* a = Place(0, float(mX), float(mY));
    ZVComplexUnit* b = Place(0, float(mX) + 0.3f, float(mY));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(owner->GetUnitCount(), before + 2);
    EXPECT_NE(a->GetID(), b->GetID());
    // The upper 8 bits of the ids agree for two units of the same owner, so the difference between
    // them lies in the lower 24 bits.
    EXPECT_EQ(a->GetID() >> 24, b->GetID() >> 24);
    EXPECT_EQ(a->GetTileX(), mX);
    EXPECT_EQ(a->GetOwner(), owner);
    EXPECT_EQ(a->GetReferenceCount(), b->GetReferenceCount());
    // Overlapping neighbours know each other.
    ASSERT_EQ(b->GetContacts().size(), 1u);
    EXPECT_EQ(b->GetContacts().front(), a);
    EXPECT_EQ(ZVUUPlaceNewUnit(*mScene->GetClass(0), GE3DPoint(0, 0, 0), 0.0f, nullptr), nullptr);
}

TEST_F(Creation, NewSitesStartWithOneHitPointAndTellTheWorld)
{
    // Static because the hook lambda captures nothing.
    static int told = 0;
    static bool recorded = false;
    ZVGetCreationHooks().mUnitCreated = [](ZVComplexUnit&, bool record) {
        ++told;
        recorded = record;
    };
    ZVComplexUnit* site = ZVUUCreateUnit(mScene->GetPlayer(1), 101, mX, mY, true, 1.0f);
    ASSERT_NE(site, nullptr);
    mMade.push_back(site);
    EXPECT_EQ(site->mHitPoints, 1);
    EXPECT_EQ(site->GetOwner(), mScene->GetPlayer(1));
    EXPECT_EQ(site->GetTileX(), mX);
    EXPECT_EQ(site->GetTileY(), mY);
    EXPECT_FLOAT_EQ(site->mOrientation.GetYaw(), 1.0f);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(recorded);
    // An unknown class and a missing owner both give null, and the world is not told: the count
    // stays at 1.
    EXPECT_EQ(ZVUUCreateUnit(mScene->GetPlayer(1), 999, mX, mY, true, 0.0f), nullptr);
    EXPECT_EQ(ZVUUCreateUnit(nullptr, 101, mX, mY, true, 0.0f), nullptr);
    EXPECT_EQ(told, 1);
}

// Every machine creates a site in the same step: a farm-growing building
// asks for its farms from the machine that gives its owner the orders only,
// and only while the owner sees it.
TEST_F(Creation, AFarmGrowingSiteAsksForItsFarmsFromItsOwnersMachineOnly)
{
    static std::vector<uint32_t> sent;
    static const RTSPlayer* controlled = nullptr;
    sent.clear();
    ZVBuildRepairServices& services = ZVGetBuildRepairServices();
    // These services are not among the hooks the fixture resets, so the test keeps a copy and puts
    // it back itself.
    const ZVBuildRepairServices saved = services;
    services.mControlsPlayer = [](const RTSPlayer* player) { return player == controlled; };
    services.mSendReplantFarms = [](uint32_t id) { sent.push_back(id); };
    ZVUnitClass& site = *ZVGetUnitClass(101);
    struct Case {
        const char* what;
        bool farmGrowing;
        uint32_t controlledPlayer;
        bool seen;
        size_t sends;
    } cases[] = {
        {"the owner's machine", true, 1, true, 1},
        {"another machine", true, 0, true, 0},
        {"a building that grows no farms", false, 1, true, 0},
        {"a site its owner does not see", true, 1, false, 0},
    };
    int32_t x = mX;
    for (const Case& c : cases) {
        sent.clear();
        controlled = mScene->GetPlayer(c.controlledPlayer);
        // Revealing the map for player 1 stands in for the owner seeing the site; without it the
        // last row expects no request.
        mScene->GetPlayer(1)->SetRevealMap(c.seen);
        if (c.farmGrowing) {
            // Flag 55 makes the class a farm-growing one. It is set or cleared on the registered
            // class itself, so it holds for sites made from here on and is cleared after the loop.
            site.mClassFlags.Set(55);
        } else {
            site.mClassFlags.Clear(55);
        }
        ZVComplexUnit* made = ZVUUCreateUnit(mScene->GetPlayer(1), 101, x, mY, true, 0.0f);
        ASSERT_NE(made, nullptr) << c.what;
        mMade.push_back(made);
        // Moves on three tiles, so that the next site does not meet the one just made.
        x += 3;
        // This check ends the test on a mismatch, so reading the first entry below cannot run past
        // an empty list.
        ASSERT_EQ(sent.size(), c.sends) << c.what;
        if (c.sends == 1) {
            EXPECT_EQ(sent[0], made->GetID()) << c.what;
        }
    }
    site.mClassFlags.Clear(55);
    mScene->GetPlayer(1)->SetRevealMap(false);
    services = saved;
}

TEST_F(Creation, TilesAroundAUnitComeNearestFirstThenItsOwnTile)
{
    ZVComplexUnit* centre = Place(0, float(mX), float(mY));
    ZVComplexUnit* reference = Place(0, float(mX + 6), float(mY + 1));
    ZVTileList tiles;
    tiles.push_back(ZVTilePoint(0, 0)); // cleared first
    ZVUUCollectTilesAroundUnit(*reference, *centre, 1, true, false, tiles);
    // Distance 1 gives the ring of 8 tiles plus the unit's own tile.
    ASSERT_EQ(tiles.size(), 9u);
    EXPECT_EQ(tiles.back(), ZVTilePoint(mX, mY));
    // The reference stands 6 tiles over and 1 down. The ring tile at +1, +1 is 5 tiles off in a
    // straight line, squared 25, and the next one at +1, 0 has 26.
    EXPECT_EQ(tiles.front(), ZVTilePoint(mX + 1, mY + 1));
    auto d = [&](const ZVTilePoint& t) { return (t.x - mX - 6) * (t.x - mX - 6) + (t.y - mY - 1) * (t.y - mY - 1); };
    // The last tile is left out of the comparison. The unit's own tile has a squared distance of
    // 37, less than the 49 of the tile at -1, +1, and still comes after it.
    for (size_t i = 1; i + 1 < tiles.size(); ++i) EXPECT_LE(d(tiles[i - 1]), d(tiles[i])) << i;
    // Ties keep the ring's own order (the sort is stable): the same call
    // gives the same list.
    ZVTileList again;
    // The two flags are swapped from the first call, and the list is the same here.
    ZVUUCollectTilesAroundUnit(*reference, *centre, 1, false, true, again);
    EXPECT_EQ(again, tiles);
}

TEST_F(Creation, PlacementInATileListTakesTheFirstTileThatPassesEveryTest)
{
    ZVComplexUnit* anchor = Place(1, float(mX), float(mY));
    ZVComplexUnit* walker = Place(0, float(mX + 5), float(mY + 5));
    const ZVTileList tiles = {ZVTilePoint(mX + 1, mY), ZVTilePoint(mX, mY + 1), ZVTilePoint(mX - 1, mY)};
    // A value no tile of the list can give, so that a written result is recognised.
    GE3DPoint spot(-1, -1, -1);
    ASSERT_TRUE(ZVUUFindPlacementInTileList(tiles, walker, *anchor, false, spot, 0.0f));
    EXPECT_EQ(ZVComplexUnit::TileOf(spot.GetX()), mX + 1);
    EXPECT_EQ(ZVComplexUnit::TileOf(spot.GetY()), mY);

    // With the first tile under water the search moves on to the second in the list.
    Flood(mX + 1, mY);
    spot = GE3DPoint(-1, -1, -1);
    ASSERT_TRUE(ZVUUFindPlacementInTileList(tiles, walker, *anchor, false, spot, 0.0f));
    EXPECT_EQ(ZVComplexUnit::TileOf(spot.GetY()), mY + 1) << "water is skipped";
    // A blocked line to the anchor skips the tile unless the line is not
    // asked for.
    static int32_t blockedY = 0;
    blockedY = mY + 1;
    // Reports the line as blocked from the second tile's row. With the first tile flooded, the
    // third is the one left.
    ZVGetCreationHooks().mLineClear = [](int32_t, int32_t y, int32_t, int32_t, const ZVComplexUnit*) {
        return y != blockedY;
    };
    ASSERT_TRUE(ZVUUFindPlacementInTileList(tiles, walker, *anchor, false, spot, 0.0f));
    EXPECT_EQ(ZVComplexUnit::TileOf(spot.GetX()), mX - 1);
    // Passing true leaves out the line test, so the second tile is good again and comes before the
    // third.
    ASSERT_TRUE(ZVUUFindPlacementInTileList(tiles, walker, *anchor, true, spot, 0.0f));
    EXPECT_EQ(ZVComplexUnit::TileOf(spot.GetY()), mY + 1);
    // Unreachable everywhere: nothing, and the point is left alone.
    ZVGetCreationHooks().mReachable = [](const ZVComplexUnit*, const ZVUnitClass&, int32_t, int32_t, int32_t,
                                         int32_t) { return false; };
    // Holds the last spot found, to show that a failed search does not write to the point.
    const GE3DPoint kept = spot;
    EXPECT_FALSE(ZVUUFindPlacementInTileList(tiles, walker, *anchor, true, spot, 0.0f));
    EXPECT_EQ(spot.GetX(), kept.GetX());
    EXPECT_FALSE(ZVUUFindPlacementInTileList(tiles, nullptr, *anchor, true, spot, 0.0f));
}

TEST_F(Creation, FiringFromHereNeedsRangeAndAFreeLine)
{
    ZVComplexUnit* archer = Place(0, float(mX), float(mY));
    ZVComplexUnit* target = Place(1, float(mX + 4), float(mY), 1);
    mScene->GetClass(0)->mRange = 3.0f;
    // With no player record set, the archer goes by the values of its class, so changing the
    // class's range takes effect at once.
    archer->SetStats(nullptr);
    // The target is 4 tiles away, out of a range of 3. At a range of 4 the distance equals it, and
    // that counts as in range.
    EXPECT_FALSE(ZVUUCanFireFromHere(*archer, *target));
    mScene->GetClass(0)->mRange = 4.0f; // exactly at range
    EXPECT_TRUE(ZVUUCanFireFromHere(*archer, *target));
    static bool clear = false;
    ZVComplexUnit::SetLineOfFireTest([](const ZVComplexUnit&, int32_t, const ZVComplexUnit&) { return clear; });
    EXPECT_FALSE(ZVUUCanFireFromHere(*archer, *target));
    // A class that skips the line of fire may shoot although the line is still reported as
    // blocked.
    ZVGetCreationHooks().mSkipsLineOfFire = [](const ZVUnitClass&) { return true; };
    EXPECT_TRUE(ZVUUCanFireFromHere(*archer, *target));
    // The walled-in rule overrides the exemption above: the range is enough and the line is not
    // asked for, yet firing is refused.
    ZVGetCreationHooks().mWalledInRule = [](const ZVComplexUnit&) { return true; };
    EXPECT_FALSE(ZVUUCanFireFromHere(*archer, *target));
    // Both hooks are removed and the line is opened again, so that nothing but the launch solution
    // can decide the projectile checks below.
    ZVGetCreationHooks().mWalledInRule = nullptr;
    ZVGetCreationHooks().mSkipsLineOfFire = nullptr;
    clear = true;

    // With a projectile: the launch solution decides, high arc at fliers.
    static bool solution = true;
    static int asked = 0;
    ZVGetCreationHooks().mLaunchSolution = [](const ZVComplexUnit&, const ZVComplexUnit&, bool) {
        ++asked;
        return solution;
    };
    EXPECT_TRUE(ZVUUCanHitWithProjectile(*archer, *target));
    solution = false;
    EXPECT_FALSE(ZVUUCanHitWithProjectile(*archer, *target));
    EXPECT_EQ(asked, 2);
    // Alternative firing answers in place of the launch solution. The solution is still set to
    // fail and its count stays at 2, which shows that it was not asked.
    ZVGetCreationHooks().mUsesAlternativeFiring = [](const ZVUnitClass&) { return true; };
    ZVGetCreationHooks().mAlternativeFiring = [](const ZVComplexUnit&, const ZVComplexUnit&) { return true; };
    EXPECT_TRUE(ZVUUCanHitWithProjectile(*archer, *target));
    EXPECT_EQ(asked, 2);
    mScene->GetClass(0)->mRange = 0.0f;
}
