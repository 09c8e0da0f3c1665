// A headless game on the built data, as the session wires it: the building
// preview says where a building may go as the build order does, and the
// garrison mode's verdict says whether a unit may go into a holder as the
// load order does.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <vector>

#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVPlayWiringHUD.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kVillagerClass = 2, kWatchTowerClass = 4, kHouseClass = 26, kDockClass = 28;

class HeadlessGhostPlacement : public HeadlessSampleGameGivingUnitsBack {
protected:
    // The program's start lays out the sight circles: the player's units see
    // the ground around them.
    void Begin()
    {
        ZVSightBuildRings();
        BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    }
};

class HeadlessGarrisonVerdict : public HeadlessSampleGameGivingUnitsBack {
protected:
    void SetUp() override
    {
        HeadlessSampleGameGivingUnitsBack::SetUp();
        if (HasFatalFailure()) return;
        BeginTwoTowns(17, {{40.0f, 44.0f}, {100.0f, 100.0f}});
    }
    ZVComplexUnit* CentreOf(const ZVPlayer* player) const
    {
        const std::vector<ZVComplexUnit*> centres = Units(player, kTownCentreClass);
        return centres.size() == 1 ? centres.front() : nullptr;
    }
};

} // namespace

// The preview of a one-tile building over a tile the player has seen says
// yes on open ground only, and agrees with the build order's own test; over
// water, a cliff, ground never seen or a building it says no.
TEST_F(HeadlessGhostPlacement, TheGhostAcceptsOnlyTilesTheBuildOrderAccepts)
{
    for (const SpotCase& c : kSpotCases) {
        SCOPED_TRACE(c.what);
        Begin();
        const ZVUnitClass* tower = ZVGetUnitClass(kWatchTowerClass);
        ASSERT_NE(tower, nullptr);
        ASSERT_EQ(tower->mTileSize, 1);
        int32_t x = 0, y = 0;
        PrepareSpot(c.spot, x, y);
        if (HasFatalFailure()) return;

        ZVGhostUnit ghost(kWatchTowerClass, mPlayer);
        ghost.MoveTo(float(x), float(y));
        EXPECT_EQ(ghost.GetTileX(), x);
        EXPECT_EQ(ghost.GetTileY(), y);
        EXPECT_EQ(ghost.IsValid(), c.standable);
        EXPECT_EQ(ghost.GetCellValidity(0, 0) != 0, c.standable);
        EXPECT_EQ(ZVUUIsBuildingPlaceable(*tower, mPlayer, x, y), c.standable) << "the build order agrees";
        End();
    }
}

// A larger building's preview says yes over open seen ground and no as soon
// as one of its tiles is water, as the build order says of the square it is
// sent (the corner tile, one before the preview's reference tile).
TEST_F(HeadlessGhostPlacement, AHousePreviewNeedsEveryTileOfItsFootprint)
{
    Begin();
    const ZVUnitClass* house = ZVGetUnitClass(kHouseClass);
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(house->mTileSize, 2);
    const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
    const int32_t x = centre->GetTileX() - 5, y = centre->GetTileY() - 6;
    ASSERT_NE(Place(mPlayer, kVillagerClass, x + 2, y), nullptr);
    RunUntil([] { return false; }, 2);

    ZVGhostUnit ghost(kHouseClass, mPlayer);
    ghost.MoveTo(float(x) - 0.5f, float(y) - 0.5f);
    ASSERT_EQ(ghost.GetTileX(), x);
    ASSERT_EQ(ghost.GetTileY(), y);
    EXPECT_TRUE(ghost.IsValid()) << "open ground";
    EXPECT_TRUE(ZVUUIsBuildingPlaceable(*house, mPlayer, x - 1, y - 1));

    // One tile of the footprint (the one before the reference tile) flooded.
    ZVMap* map = gWorld.GetGameMap();
    RTSTile* tile = map->GetTileAt((unsigned long)(x - 1), (unsigned long)(y - 1));
    ASSERT_NE(tile, nullptr);
    tile->SetTerrainKind(krtsKindDeepWater, x - 1, y - 1, map);
    ghost.MoveTo(float(x) - 0.5f, float(y) - 0.5f);
    EXPECT_FALSE(ghost.IsValid());
    EXPECT_EQ(ghost.GetCellValidity(0, 0), 0);
    EXPECT_EQ(ghost.GetCellValidity(1, 1), 1);
    EXPECT_FALSE(ZVUUIsBuildingPlaceable(*house, mPlayer, x - 1, y - 1));
    End();
}

// A dock reaches out over the water from the shore: its preview and the
// build order take it where at least three tiles on the border of its tested
// square (its three by three tiles and the row and column after them) are
// ground, and refuse it wholly out on the water.
TEST_F(HeadlessGhostPlacement, ADockStandsOnlyWhereItTouchesTheShore)
{
    struct Case {
        const char* what;
        uint32_t water;        // laid over the footprint and the outer border tiles not left
        int32_t outerGround;   // of the seven tiles of the row and column after the footprint
        bool cornerGround;     // the footprint's first tile stays ground
        int32_t groundOnBorder;
        bool placeable;
    } cases[] = {
        {"out from the shore, over deep water", krtsKindDeepWater, 7, false, 7, true},
        {"out from the shore, over shallow water", krtsKindShallowWater, 7, false, 7, true},
        {"with three tiles of ground on its border", krtsKindDeepWater, 2, true, 3, true},
        {"with two tiles of ground on its border", krtsKindDeepWater, 2, false, 2, false},
        {"wholly on deep water", krtsKindDeepWater, 0, false, 0, false},
        {"wholly on shallow water", krtsKindShallowWater, 0, false, 0, false},
    };
    // The outer border tiles, flooded in this order.
    const int32_t outer[7][2] = {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {0, 3}, {1, 3}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        const ZVUnitClass* dock = ZVGetUnitClass(kDockClass);
        ASSERT_NE(dock, nullptr);
        ASSERT_EQ(dock->mTileSize, 3);
        ASSERT_TRUE(dock->mClassFlags.Test(44)) << "the dock's define makes it a building of the shore";
        const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        // The footprint's first tile, on open ground the player has explored.
        const int32_t x0 = centre->GetTileX() - 9, y0 = centre->GetTileY() - 7;
        ZVMap* map = gWorld.GetGameMap();
        ASSERT_NE(map, nullptr);
        for (int32_t x = x0; x <= x0 + 3; ++x)
            for (int32_t y = y0; y <= y0 + 3; ++y) {
                RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
                ASSERT_NE(tile, nullptr);
                if (tile->GetVisibilityCount(RTSPlayerSlot(mPlayer)) == 0) tile->SetVisibilityCount(1, mPlayer);
            }
        const auto flood = [&](int32_t x, int32_t y) {
            map->GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(c.water, x, y, map);
        };
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j)
                if (!(c.cornerGround && i == 0 && j == 0)) flood(x0 + i, y0 + j);
        for (int32_t k = 0; k < 7 - c.outerGround; ++k) flood(x0 + outer[k][0], y0 + outer[k][1]);
        ASSERT_EQ(ZVUUCountLandTilesOnBorder(x0, y0, x0 + 3, y0 + 3), c.groundOnBorder);

        // The preview stands on the footprint's middle tile; the build order
        // is sent its first.
        ZVGhostUnit ghost(kDockClass, mPlayer);
        ghost.MoveTo(float(x0 + 1), float(y0 + 1));
        ASSERT_EQ(ghost.GetTileX(), x0 + 1);
        ASSERT_EQ(ghost.GetTileY(), y0 + 1);
        EXPECT_EQ(ghost.IsValid(), c.placeable);
        // Every tile of the footprint may take the dock's terrain; on the
        // open water none shows as good.
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j)
                EXPECT_EQ(ghost.GetCellValidity(i, j) != 0, c.placeable) << "cell " << i << ", " << j;
        EXPECT_EQ(ZVUUIsBuildingPlaceable(*dock, mPlayer, x0, y0), c.placeable) << "the build order agrees";
        End();
    }
}

// The garrison mode's verdict for a villager: its own finished town centre
// with room takes it in by the load order; an enemy's, an unfinished or a
// full one, or a building that holds no one, does not.
TEST_F(HeadlessGarrisonVerdict, AVillagerMayEnterOnlyItsOwnTownCentreWithRoom)
{
    ZVComplexUnit* own = CentreOf(mPlayer);
    ZVComplexUnit* enemy = CentreOf(mEnemy);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(enemy, nullptr);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, own->GetTileX() - 4, own->GetTileY());
    ZVComplexUnit* house = Place(mPlayer, kHouseClass, own->GetTileX() - 8, own->GetTileY() + 6);
    ASSERT_NE(villager, nullptr);
    ASSERT_NE(house, nullptr);
    RunUntil([] { return false; }, 2);

    bool garrisonClass = true;
    EXPECT_EQ(ZVPlayGarrisonVerdict(*villager, *own, garrisonClass), ZVGarrisonVerdict::kAccepts);
    EXPECT_FALSE(garrisonClass) << "the town centre takes the load order";
    EXPECT_EQ(ZVPlayGarrisonVerdict(*villager, *enemy, garrisonClass), ZVGarrisonVerdict::kInvalid);
    EXPECT_EQ(ZVPlayGarrisonVerdict(*villager, *house, garrisonClass), ZVGarrisonVerdict::kInvalid);
    EXPECT_EQ(ZVPlayGarrisonVerdict(*own, *own, garrisonClass), ZVGarrisonVerdict::kInvalid);

    own->mConstructionComplete = 0;
    EXPECT_EQ(ZVPlayGarrisonVerdict(*villager, *own, garrisonClass), ZVGarrisonVerdict::kInvalid) << "unfinished";
    own->mConstructionComplete = 1;

    // Filled to its room, one unit at a time.
    std::vector<ZVComplexUnit*> inside;
    for (int32_t i = 0; own->mFreeCapacity > 0; ++i) {
        ASSERT_LT(i, 64);
        ZVComplexUnit* u = Place(mPlayer, kVillagerClass, own->GetTileX() - 6 - i / 5, own->GetTileY() + i % 5);
        ASSERT_NE(u, nullptr);
        u->Reference();
        inside.push_back(u);
        ASSERT_EQ(own->LoadUnit(u, false, false), 0) << i;
    }
    EXPECT_EQ(ZVPlayGarrisonVerdict(*villager, *own, garrisonClass), ZVGarrisonVerdict::kFull);
    // A unit already held goes in nowhere else.
    EXPECT_EQ(ZVPlayGarrisonVerdict(*inside.front(), *own, garrisonClass), ZVGarrisonVerdict::kInvalid);
    for (ZVComplexUnit* u : inside) u->ReleaseReference();
}
