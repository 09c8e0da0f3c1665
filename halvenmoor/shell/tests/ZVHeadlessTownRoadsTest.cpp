// Town roads in a whole game of the sample data: a house finished beside
// the player's town centre joins its town and asks for a road to the centre,
// which is laid as the game runs; a game saved while the road is searched
// goes on after the load as the unbroken game, tick by tick, and lays the
// same road at the same tick; a game saved in the older format, whose
// towns ask for such roads again, lays it too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAITerrainView.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

namespace {

constexpr int32_t kHouseClass = 26;
constexpr uint32_t kTicks = 600;

class HeadlessTownRoads : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    // The tiles of the map that are road, x-major.
    static std::vector<std::pair<uint32_t, uint32_t>> RoadTiles()
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        ZVMap* map = gWorld.GetGameMap();
        if (map == nullptr) return out;
        for (uint32_t x = 0; x < map->GetWidth(); ++x)
            for (uint32_t y = 0; y < map->GetWidth(); ++y) {
                const RTSTile* tile = map->GetTileAt(x, y);
                if (tile != nullptr && tile->GetTerrainKind() == kzvTerrainRoad) out.emplace_back(x, y);
            }
        return out;
    }
    // The players' chunk of the saved game of that name.
    std::string PlayersChunk(const char* name) const
    {
        std::ifstream in(std::filesystem::path(mFolder->Path()) / "data" / "Saved Games" / name, std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const savedchunks::SavedChunk& chunk : savedchunks::ChunksOf(file))
            if (chunk.tag == kzvcidPlayers) return chunk.bytes;
        return {};
    }
    // The roads the player's towns are searching.
    size_t RoadsUnderWay() const { return RoadsUnderWayOf(mPlayer); }
    static size_t RoadsUnderWayOf(const ZVPlayer* player)
    {
        size_t n = 0;
        for (size_t i = 0; player != nullptr && i < player->GetTownCount(); ++i)
            if (const ZVTown* town = player->GetTownAt(i)) n += town->GetRoadPackages().size();
        return n;
    }
    // After a tick: the road tiles, the roads under way and waiting, and
    // the path manager's queue with the nodes its last tick expanded.
    static std::string Digest()
    {
        const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(1));
        std::ostringstream out;
        out << "under way " << RoadsUnderWayOf(player) << " waiting "
            << (player != nullptr && player->GetTownCount() > 0 ? player->GetTownAt(0)->GetPendingRoadBuildings().size()
                                                                : 0)
            << " queued " << gPathManager.GetQueuedTileSearchCount() << " revs " << gPathManager.GetLastTickRevs()
            << " road";
        for (const auto& [x, y] : RoadTiles()) out << " " << x << "," << y;
        return out.str();
    }
    // A house of the player's town, (dx, dy) from its centre, whose road is
    // searched a tick after it is placed.
    void PlaceHouseSearchingItsRoad(int32_t dx = -8, int32_t dy = -6)
    {
        const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
        ASSERT_FALSE(centres.empty());
        ASSERT_NE(Place(mPlayer, kHouseClass, centres.front()->GetTileX() + dx, centres.front()->GetTileY() + dy), nullptr);
        ASSERT_EQ(mPlayer->GetTownCount(), 1u) << "the house joins the centre's town";
        RunUntil([] { return false; }, 1);
        ASSERT_EQ(RoadsUnderWay(), 1u) << "the road is still searched a tick later";
        ASSERT_EQ(gPathManager.GetQueuedTileSearchCount(), 1u);
    }
};

constexpr uint32_t kRoadTicks = 120;

} // namespace

TEST_F(HeadlessTownRoads, AHouseBesideTheTownCentreGetsItsRoadAndASaveWhileItIsSearchedGoesOnAsTheUnbrokenGame)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    ASSERT_NO_FATAL_FAILURE(BeginTwoTowns(131, at));
    const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
    ASSERT_FALSE(centres.empty());
    ASSERT_EQ(mPlayer->GetTownCount(), 1u);
    ASSERT_TRUE(RoadTiles().empty()) << "the sample map has roads of its own";
    // The centre is the town's hub; the house asks for a road to it, which
    // is searched over the next ticks.
    ZVComplexUnit* house = Place(mPlayer, kHouseClass, centres.front()->GetTileX() - 8, centres.front()->GetTileY() - 6);
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(mPlayer->GetTownCount(), 1u) << "the house joins the centre's town";
    RunUntil([] { return false; }, 1);
    ASSERT_EQ(RoadsUnderWay(), 1u) << "the road is still searched a tick later";
    ASSERT_EQ(ZVSaveGame(UWideString("roads.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    const auto laid = RoadTiles();
    EXPECT_EQ(RoadsUnderWay(), 0u);
    EXPECT_GE(laid.size(), 5u) << "the road leads from the house to the centre";
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("roads.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    EXPECT_TRUE(RoadTiles().empty());
    // Saved again before it runs, the loaded game writes its players as the
    // first save did: the road's search is the town's, which asks for it
    // again, and not one the house waits for.
    ASSERT_EQ(ZVSaveGame(UWideString("again.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::string players = PlayersChunk("roads.zvs");
    EXPECT_FALSE(players.empty());
    EXPECT_TRUE(PlayersChunk("again.zvs") == players) << "the reloaded game saves its players otherwise";
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(RoadTiles(), laid);
    EXPECT_EQ(RoadsUnderWay(), 0u);
}

TEST_F(HeadlessTownRoads, ARoadSearchedAtTheSaveGoesOnTickByTickAsInTheUnbrokenGame)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    ASSERT_NO_FATAL_FAILURE(BeginTwoTowns(131, at));
    ASSERT_NO_FATAL_FAILURE(PlaceHouseSearchingItsRoad(-13, -9));
    std::vector<std::string> lines;
    std::vector<uint32_t> sums;
    // Saved while the search waits in the queue, and a few ticks on.
    const std::vector<uint32_t> saves = {0, 3};
    ASSERT_NO_FATAL_FAILURE(PlaySavingAt("road", saves, kRoadTicks, lines, sums, &Digest));
    ASSERT_EQ(RoadsUnderWay(), 0u) << "the road is laid within the ticks played";
    ASSERT_NE(lines[2].find("queued 1"), std::string::npos) << "the second save is taken while the road is searched";
    End();
    ExpectSavesGoOnAsTheUnbrokenGame("road", saves, kRoadTicks, lines, sums, &Digest);
}

TEST_F(HeadlessTownRoads, ARoadSearchedAtASaveOfTheOlderFormatIsAskedForAgainAndLaid)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    ASSERT_NO_FATAL_FAILURE(BeginTwoTowns(131, at));
    ASSERT_NO_FATAL_FAILURE(PlaceHouseSearchingItsRoad());
    {
        const ZVOlderSaveFormat older(kzvRoadsUnderWayMinor - 1);
        ASSERT_EQ(ZVSaveGame(UWideString("older.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    RunUntil([] { return false; }, kRoadTicks);
    const auto laid = RoadTiles();
    ASSERT_FALSE(laid.empty());
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("older.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    EXPECT_EQ(RoadsUnderWay(), 0u);
    ASSERT_EQ(mPlayer->GetTownCount(), 1u);
    EXPECT_EQ(mPlayer->GetTownAt(0)->GetPendingRoadBuildings().size(), 1u) << "the house waits to ask again";
    EXPECT_EQ(gPathManager.GetQueuedTileSearchCount(), 0u);
    RunUntil([] { return false; }, 2 * kRoadTicks);
    EXPECT_EQ(RoadsUnderWay(), 0u);
    EXPECT_EQ(RoadTiles(), laid);
}
