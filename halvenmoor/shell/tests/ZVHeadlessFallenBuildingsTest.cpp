// Destroyed buildings of the idle human in a headless game on a random map of
// the sample data: each sinks into the ground and is gone, whether it is
// armed or not and whatever its kind (a plain building, a fortress, a tower
// that holds a garrison, a wall piece, a farm plot, a gate). A town centre
// so gone may be placed again; the tiles of the others are free again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

constexpr int32_t kVillagerClass = 2, kWatchTowerClass = 4, kWallClass = 469, kHouseClass = 26, kBarracksClass = 27,
                  kGateClass = 444, kGarrisonTowerClass = 39;
constexpr int32_t kBuildWall = 6114, kBuildGate = 6115;
constexpr uint32_t kFarmPlotDefine = 21;
// Ticks of 100 ms: a building sinks 0.12 a second below -2.
constexpr uint32_t kTicks = 600;

class HeadlessFallenBuildings : public HeadlessComputerGame {
protected:
    static bool Listed(const ZVPlayer& player, uint32_t id)
    {
        for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (u->GetID() == id) return true;
        return false;
    }
    // Works of walls and fields, for the idle human: a wall piece (two tiles
    // below the gate's line), a farm plot (four below) and a gate of five
    // wall pieces on the line six tiles below the player's town centre,
    // every one finished and whole. Their units' ids (the gate's parts, its
    // middle unit last) and the tiles they stand on.
    struct Works {
        std::vector<uint32_t> ids;
        std::vector<std::pair<int32_t, int32_t>> tiles;
        uint32_t wall = 0, farm = 0, gateMiddle = 0;
    };
    void RaiseWorks(Works& works)
    {
        const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() + 6, y = centre->GetTileY() + 6;
        const int32_t farmClass = mPlayer->GetCivSpecificUnitClassID(kFarmPlotDefine);
        ZVComplexUnit* wall = Place(mPlayer, kWallClass, x, y + 2);
        ZVComplexUnit* farm = Place(mPlayer, farmClass, x, y + 4);
        ASSERT_TRUE(wall != nullptr && farm != nullptr);
        works.wall = wall->GetID();
        works.farm = farm->GetID();
        works.tiles = {{x, y + 2}, {x, y + 4}};
        for (const auto& tile : ZVUCGate::CollectGateLineTiles(x, y, 1)) {
            ASSERT_NE(Place(mPlayer, kWallClass, tile.first, tile.second), nullptr);
            works.tiles.push_back(tile);
        }
        RunUntil([] { return false; }, 2);
        mPlayer->mTechTree->ResearchTechnology(kBuildWall, nullptr);
        ASSERT_TRUE(ZVUCGate::PlaceGate(x, y, mPlayer->GetPlayerNumber(), kBuildGate, 1));
        RunUntil([] { return false; }, 2);
        const std::vector<ZVComplexUnit*> parts = Units(mPlayer, kGateClass);
        ASSERT_EQ(parts.size(), 5u);
        works.ids = {works.wall, works.farm};
        for (const ZVComplexUnit* part : parts)
            if (part->mLinkedChild.Get() != nullptr) works.ids.push_back(part->GetID());
        for (const ZVComplexUnit* part : parts)
            if (part->mLinkedChild.Get() == nullptr) works.gateMiddle = part->GetID();
        ASSERT_NE(works.gateMiddle, 0u);
        works.ids.push_back(works.gateMiddle);
    }
    // The wall piece, the farm plot and the gate (struck at its middle
    // unit) destroyed.
    static void Destroy(const Works& works)
    {
        for (uint32_t id : {works.wall, works.farm, works.gateMiddle}) {
            auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            ASSERT_NE(u, nullptr);
            u->TakeDamage(nullptr, u->GetMaxHitPoints() * 4, 0, false, false);
        }
    }
};

} // namespace

// A town centre (a fortress that shoots), a watch tower (an armed building),
// a garrison tower, a house and a barracks: each, destroyed, leaves its
// owner's units within a minute (it sinks 0.12 a second from its ground to
// -2); the town centre's class may then be built again (it stands once).
TEST_F(HeadlessFallenBuildings, EveryDestroyedBuildingSinksAndIsGone)
{
    struct Case {
        const char* what;
        int32_t classId;
    };
    const Case cases[] = {{"town centre", kTownCentreClass},
                          {"watch tower", kWatchTowerClass},
                          {"garrison tower", kGarrisonTowerClass},
                          {"house", kHouseClass},
                          {"barracks", kBarracksClass}};
    HeadlessDescriptors descriptors(mPath);
    Begin(4242, 7);
    ASSERT_FALSE(HasFatalFailure());
    const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX(), y0 = centre->GetTileY();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* building = nullptr;
        if (c.classId == kTownCentreClass) {
            building = Units(mPlayer, kTownCentreClass).at(0);
        } else {
            for (int32_t d = 6; d <= 14 && building == nullptr; d += 2)
                building = Place(mPlayer, c.classId, x0 + d, y0 + 6);
        }
        ASSERT_NE(building, nullptr);
        const uint32_t id = building->GetID();
        RunUntil([] { return false; }, 5);
        building->TakeDamage(nullptr, building->GetMaxHitPoints() * 4, 0, false, false);
        RunUntil([] { return false; }, 1);
        ASSERT_TRUE(Listed(*mPlayer, id)) << "it lies falling";
        uint32_t ticks = 0;
        while (Listed(*mPlayer, id) && ticks < kTicks) {
            RunUntil([] { return false; }, 10);
            ticks += 10;
        }
        EXPECT_FALSE(Listed(*mPlayer, id)) << "still its owner's after " << ticks / 10 << " s";
        if (c.classId == kTownCentreClass) {
            int32_t reason = 0;
            EXPECT_TRUE(mPlayer->CanProduceUnitClass(kTownCentreClass, kVillagerClass, &reason))
                << "a new town centre refused (" << reason << ")";
        }
    }
}

// A wall piece, a farm plot and a gate, destroyed, each sink into the
// ground (every part of the gate with it) and leave their owner's units
// within half a minute; their tiles hold none of them any more, a villager
// may walk onto each and a wall piece may be built there again.
TEST_F(HeadlessFallenBuildings, DestroyedWallsFieldsAndGatesSinkAndFreeTheirTiles)
{
    HeadlessDescriptors descriptors(mPath);
    Begin(4242, 7);
    ASSERT_FALSE(HasFatalFailure());
    Works works;
    RaiseWorks(works);
    ASSERT_FALSE(HasFatalFailure());
    Destroy(works);
    ASSERT_FALSE(HasFatalFailure());
    RunUntil([] { return false; }, 1);
    for (uint32_t id : works.ids) EXPECT_TRUE(Listed(*mPlayer, id)) << id << " lies falling";
    auto anyListed = [&] {
        for (uint32_t id : works.ids)
            if (Listed(*mPlayer, id)) return true;
        return false;
    };
    uint32_t ticks = 0;
    while (anyListed() && ticks < kTicks / 2) {
        RunUntil([] { return false; }, 10);
        ticks += 10;
    }
    for (uint32_t id : works.ids) EXPECT_FALSE(Listed(*mPlayer, id)) << id << " still its owner's after 30 s";
    const ZVComplexUnit* walker = Units(mPlayer, kVillagerClass).at(0);
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    for (const auto& [x, y] : works.tiles) {
        SCOPED_TRACE("tile " + std::to_string(x) + ", " + std::to_string(y));
        const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
        ASSERT_NE(tile, nullptr);
        for (const RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext)
            for (uint32_t id : works.ids) EXPECT_NE(node->mUnit->GetID(), id) << "still on its tile";
        EXPECT_TRUE(ZVUUCanUnitEnterTile(x, y, walker)) << "a villager may walk there";
        EXPECT_TRUE(ZVUUAreTileUnitsPassable(mPlayer, kWallClass, x, y)) << "a wall piece may be built there";
    }
}

// The same works destroyed, the game saved while they sink and loaded on a
// fresh simulation: they sink and go in the loaded game step by step as in
// the unbroken one, and its checksums are the unbroken game's.
TEST_F(HeadlessFallenBuildings, DestroyedWallsFieldsAndGatesSinkAlikeThroughASave)
{
    constexpr uint32_t kRun = 300;
    const std::vector<uint32_t> saveTicks = {40};
    HeadlessDescriptors descriptors(mPath);
    Begin(4242, 7);
    ASSERT_FALSE(HasFatalFailure());
    // The saves go to a folder of their own once the map is made.
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    Works works;
    RaiseWorks(works);
    ASSERT_FALSE(HasFatalFailure());
    Destroy(works);
    ASSERT_FALSE(HasFatalFailure());
    // Each unit's state and height in hundredths while it is its owner's.
    auto tick = [&] {
        std::string line;
        const ZVPlayer* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        for (uint32_t id : works.ids) {
            const auto* u = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
            if (owner == nullptr || u == nullptr || !Listed(*owner, id)) {
                line += "gone ";
                continue;
            }
            line += std::to_string(u->GetStateCode()) + ":" +
                    std::to_string(int32_t(std::floor(u->mLocation.GetZ() * 100.0f))) + " ";
        }
        return line;
    };
    std::vector<std::string> unbrokenLines;
    std::vector<uint32_t> unbrokenSums;
    PlaySavingAt("fallen-works-", saveTicks, kRun, unbrokenLines, unbrokenSums, tick);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(unbrokenLines.size(), kRun);
    EXPECT_EQ(unbrokenLines[saveTicks[0]].find("gone"), std::string::npos)
        << "all still sinking at the save: " << unbrokenLines[saveTicks[0]];
    std::string allGone;
    for (size_t i = 0; i < works.ids.size(); ++i) allGone += "gone ";
    EXPECT_EQ(unbrokenLines.back(), allGone) << "all gone within the run";
    End();
    ExpectSavesGoOnAsTheUnbrokenGame("fallen-works-", saveTicks, kRun, unbrokenLines, unbrokenSums, tick);
    gSaveLoadThreadManager.Stop();
}
