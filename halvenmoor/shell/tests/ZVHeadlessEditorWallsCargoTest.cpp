// What the scenario editor's unit edits make on the sample data is saved
// and loaded with the game: a wall line, a gate put into it, and a villager
// placed aboard the town centre.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVGameFolders.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace {

constexpr int32_t kWallClass = 469, kGateClass = 444, kVillagerClass = 2;
constexpr int32_t kBuildWall = 6114, kBuildGate = 6115;

class HeadlessEditorWallsCargo : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    void TearDown() override
    {
        gWorld.SetScenarioEditorMode(false);
        HeadlessSampleGame::TearDown();
    }
    static std::vector<std::pair<int32_t, int32_t>> TilesOf(const ZVPlayer* player, int32_t classId)
    {
        std::vector<std::pair<int32_t, int32_t>> tiles;
        for (const ZVComplexUnit* u : Units(player, classId))
            if (u->GetTileX() != krtsNoTile) tiles.emplace_back(u->GetTileX(), u->GetTileY());
        std::sort(tiles.begin(), tiles.end());
        return tiles;
    }
};

TEST_F(HeadlessEditorWallsCargo, AWallLineItsGateAndCargoComeBackFromTheSavedGame)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* centre = nullptr;
    BeginTwoTownsApart(&centre);
    ASSERT_FALSE(HasFatalFailure());
    gWorld.SetScenarioEditorMode(true);
    const uint32_t player = mPlayer->GetPlayerIndex();
    const int32_t x = centre->GetTileX() + 2, y = centre->GetTileY() + 8;
    const size_t centreCargo = centre->mCargo.size();
    // A wall line of five pieces, then a gate into its middle.
    ZVSEAPlaceWall wall(float(x - 2), float(y), float(x + 2), float(y), player, kWallClass);
    wall.Execute();
    ASSERT_EQ(wall.GetMade().size(), 5u);
    mPlayer->GetTechTree()->ResearchTechnology(kBuildWall, nullptr);
    ZVSEAPlaceGate gate(x, y, player, kBuildGate, 1);
    gate.Execute();
    ASSERT_TRUE(gate.GetPlaced());
    // A second line that keeps its walls.
    ZVSEAPlaceWall other(float(x - 2), float(y + 4), float(x + 2), float(y + 4), player, kWallClass);
    other.Execute();
    // A villager placed over the town centre goes into it.
    ZVSEUnitRecord aboard;
    aboard.mClassId = kVillagerClass;
    aboard.mPlayer = player;
    aboard.mWhere.SetPosition(centre->mLocation.GetPosition());
    aboard.mContainer = ZVSERefOf(*centre);
    ASSERT_TRUE(ZVSEMayBoard(*ZVGetUnitClass(kVillagerClass), player, *centre));
    ZVSEAPlaceUnit place({aboard});
    place.Execute();
    ASSERT_EQ(place.GetMade().size(), 1u);
    ASSERT_EQ(centre->mCargo.size(), centreCargo + 1);
    const uint32_t villager = place.GetMade()[0].mId;
    const uint32_t centreId = centre->GetID();
    const auto walls = TilesOf(mPlayer, kWallClass), gates = TilesOf(mPlayer, kGateClass);
    ASSERT_EQ(walls.size(), 5u);
    ASSERT_EQ(gates.size(), 5u);

    ASSERT_EQ(ZVSaveGame(UWideString("Edited.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("Edited.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    auto* loaded = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TilesOf(loaded, kWallClass), walls);
    EXPECT_EQ(TilesOf(loaded, kGateClass), gates);
    auto* loadedCentre = dynamic_cast<ZVComplexUnit*>(loaded->FindUnit(centreId));
    ASSERT_NE(loadedCentre, nullptr);
    ASSERT_EQ(loadedCentre->mCargo.size(), centreCargo + 1);
    const ZVComplexUnit* rider = loadedCentre->GetCargoUnitById(villager);
    ASSERT_NE(rider, nullptr);
    EXPECT_EQ(rider->mHolder.Get(), loadedCentre);
    EXPECT_EQ(rider->GetTileX(), krtsNoTile) << "aboard, off the map";
}

} // namespace

namespace {

// Every tree a ground of the sample names for the editor to grow on it may
// stand on that ground, so the editor's placement test (the world's, with
// no player checks) lets it stand on the map's open land.
TEST_F(HeadlessEditorWallsCargo, TheTreesAGroundGrowsMayStandOnIt)
{
    ZVComplexUnit* centre = nullptr;
    BeginTwoTownsApart(&centre);
    ASSERT_FALSE(HasFatalFailure());
    const int32_t x = centre->GetTileX() + 12, y = centre->GetTileY() + 12;
    size_t checked = 0;
    for (size_t i = 0; i < ZVTerrainTable::GetCount(); ++i) {
        ZVTerrainEntry entry;
        if (!ZVTerrainTable::GetTerrain(i, entry) || entry.mDecorationPercent <= 0.0f) continue;
        for (int32_t classId : entry.mDecorations) {
            const ZVUnitClass* tree = ZVGetUnitClass(classId);
            if (tree == nullptr) continue;
            EXPECT_TRUE(tree->CanTraverseTerrainType(nullptr, entry.mKind)) << entry.mName << ": class " << classId;
            EXPECT_TRUE(ZVUUIsTilePlaceable(gWorld.GetPlayer(0), classId, x, y, true, 0, false)) << classId;
            ++checked;
        }
    }
    EXPECT_GE(checked, 3u) << "the forest floor's oaks, pines and birches";
}

} // namespace
