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

constexpr int32_t kVillagerClass = 2, kWatchTowerClass = 4, kHouseClass = 26;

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
    struct Case {
        const char* what;
        Spot spot;
        bool placeable;
    } cases[] = {
        {"open ground", Spot::Ground, true},
        {"deep water", Spot::DeepWater, false},
        {"shallow water", Spot::ShallowWater, false},
        {"a cliff", Spot::Cliff, false},
        {"ground the player never saw", Spot::Unexplored, false},
        {"the far corner of the town centre", Spot::InsideTheTownCentre, false},
    };
    for (const Case& c : cases) {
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
        EXPECT_EQ(ghost.IsValid(), c.placeable);
        EXPECT_EQ(ghost.GetCellValidity(0, 0) != 0, c.placeable);
        EXPECT_EQ(ZVUUIsBuildingPlaceable(*tower, mPlayer, x, y), c.placeable) << "the build order agrees";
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
