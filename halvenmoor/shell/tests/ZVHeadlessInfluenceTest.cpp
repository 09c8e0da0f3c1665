// The world's influence table in headless games started as the program
// starts them: made and published at the start, sized for the map and the
// players, holding the weight of every unit the map lists at the cell of
// its tile as units are made, move, fight and go; gone with the world; and
// made again from the units when a saved game is loaded, so that the loaded
// game's table is the unbroken game's.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr int32_t kWood = 3;
constexpr uint32_t kSavedAt = 150, kTicks = 400;

// Every entry of the table, cell by cell (column by column), player entries
// then the total.
std::vector<long> Entries(const ZVInfluenceTable& table)
{
    std::vector<long> out;
    for (long cx = 0; cx < long(table.GetRegionsX()); ++cx)
        for (long cy = 0; cy < long(table.GetRegionsY()); ++cy) {
            for (uint32_t k = 0; k < table.GetTotalIndex(); ++k) out.push_back(table.GetInfluence(k, cx, cy));
            out.push_back(table.GetOthersInfluence(table.GetTotalIndex(), cx, cy));
        }
    return out;
}

// The same entries summed from the units the map's unit region table lists,
// each with its class's weight at the cell of the tile it is listed at.
std::vector<long> EntriesOfListedUnits(const ZVInfluenceTable& table)
{
    const long rows = long(table.GetRegionsY()), players = long(table.GetTotalIndex());
    std::vector<long> out(size_t(long(table.GetRegionsX()) * rows * (players + 1)), 0);
    for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
        const auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
        if (full == nullptr || full->mRegionEntry.map == nullptr || full->GetClass() == nullptr) continue;
        const long weight = full->GetClass()->mInfluenceWeight;
        const long player = full->GetOwner() != nullptr ? long(full->GetOwner()->GetPlayerNumber()) : 0;
        const long cx = full->mRegionEntry.x / ZVInfluenceTable::kCellSize;
        const long cy = full->mRegionEntry.y / ZVInfluenceTable::kCellSize;
        if (weight == 0 || player >= players || cx >= long(table.GetRegionsX()) || cy >= rows) continue;
        const size_t at = size_t((cx * rows + cy) * (players + 1));
        out[at + size_t(player)] += weight;
        out[at + size_t(players)] += weight;
    }
    return out;
}

class HeadlessInfluence : public HeadlessComputerWorld {
protected:
    // Two towns a few cells apart; the computer player has wood, villagers
    // to work with and soldiers of both sides meet between the towns.
    void Begin()
    {
        const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
        ASSERT_EQ(StartTwoTowns(977, at), "");
        ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
        ASSERT_NE(cp, nullptr);
        cp->SetResource(kWood, 500);
        for (int32_t i = 0; i < 3; ++i) {
            ASSERT_NE(Place(mEnemy, kVillagerClass, 47 + i, 57), nullptr) << i;
            ASSERT_NE(Place(mPlayer, kVillagerClass, 43 + i, 47), nullptr) << i;
        }
        mScheduler.RebuildPlayerList(gWorld);
    }
    // The published table (the caller has checked there is one).
    static const ZVInfluenceTable& Table() { return *gInfluenceTable; }
};

} // namespace

TEST_F(HeadlessInfluence, TheStartMakesTheTableForTheMapAndItHoldsTheListedUnitsAsTheyComeMoveAndGo)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NE(gInfluenceTable, nullptr) << "the start publishes its table";
    EXPECT_EQ(gInfluenceTable, gWorld.GetInfluenceTable());
    const RTSMap* map = gWorld.GetMap();
    ASSERT_NE(map, nullptr);
    const uint32_t cells = (map->GetWidth() + ZVInfluenceTable::kCellSize - 1) / ZVInfluenceTable::kCellSize;
    EXPECT_EQ(Table().GetRegionsX(), cells);
    EXPECT_EQ(Table().GetRegionsY(), cells);
    EXPECT_EQ(Table().GetTotalIndex(), gWorld.GetPlayerCount());
    EXPECT_EQ(Entries(Table()), EntriesOfListedUnits(Table())) << "the start's units";

    // A villager made on the map weighs at once in the cell of its tile,
    // for its owner and in the total; the other side's entry stays.
    const ZVUnitClass* villager = ZVGetUnitClass(kVillagerClass);
    ASSERT_NE(villager, nullptr);
    ASSERT_GT(villager->mInfluenceWeight, 0);
    const uint32_t enemy = mEnemy->GetPlayerNumber(), human = mPlayer->GetPlayerNumber();
    const long cx = 45 / ZVInfluenceTable::kCellSize, cy = 38 / ZVInfluenceTable::kCellSize;
    const long own = Table().GetInfluence(enemy, cx, cy), other = Table().GetInfluence(human, cx, cy);
    const long total = Table().GetOthersInfluence(Table().GetTotalIndex(), cx, cy);
    ZVComplexUnit* made = Place(mEnemy, kVillagerClass, 45, 38);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetTileX() / ZVInfluenceTable::kCellSize, cx);
    ASSERT_EQ(made->GetTileY() / ZVInfluenceTable::kCellSize, cy);
    EXPECT_EQ(Table().GetInfluence(enemy, cx, cy), own + villager->mInfluenceWeight);
    EXPECT_EQ(Table().GetOthersInfluence(Table().GetTotalIndex(), cx, cy), total + villager->mInfluenceWeight);
    EXPECT_EQ(Table().GetInfluence(human, cx, cy), other);
    EXPECT_GT(Table().GetEnemyInfluence(human, U2DPoint<long>(cx, cy), false), 0) << "the human sees an enemy there";

    // The computer player works and builds for a while; the table follows.
    RunUntil([] { return false; }, kSavedAt);
    EXPECT_EQ(Entries(Table()), EntriesOfListedUnits(Table())) << "after play";

    // A unit that dies, and whose remains go, takes its weight with it.
    const uint32_t id = made->GetID();
    made->Die(false, false, false, false, 0);
    RunUntil([] { return false; }, 5);
    EXPECT_EQ(Entries(Table()), EntriesOfListedUnits(Table())) << "with the villager dead";
    if (RTSUnit* remains = gWorld.GetUnit(id)) mEnemy->QueueUnitRemoval(*remains, false); // as the end of its remains does
    RunUntil([id] { return gWorld.GetUnit(id) == nullptr; }, 20);
    ASSERT_EQ(gWorld.GetUnit(id), nullptr) << "the dead villager went";
    EXPECT_EQ(Entries(Table()), EntriesOfListedUnits(Table())) << "after the villager went";

    End();
    EXPECT_EQ(gInfluenceTable, nullptr) << "the table goes with the world";
}

TEST_F(HeadlessInfluence, ALoadedGameMakesItsTableFromItsUnitsAndGoesOnAsTheUnbrokenOne)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    ASSERT_NO_FATAL_FAILURE(Begin());
    std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kSavedAt);
    ASSERT_EQ(ZVSaveGame(UWideString("influence.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<long> saved = Entries(Table());
    const std::vector<uint32_t> after = RunUntil([] { return false; }, kTicks - kSavedAt);
    const std::vector<long> atEnd = Entries(Table());
    ASSERT_NE(saved, atEnd) << "the units moved between the save and the end";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("influence.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(gInfluenceTable, nullptr) << "the load makes a table";
    EXPECT_EQ(gInfluenceTable, gWorld.GetInfluenceTable());
    EXPECT_EQ(Entries(Table()), saved) << "the loaded table is the saved game's";
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks - kSavedAt);
    EXPECT_EQ(Entries(Table()), atEnd) << "and goes on as the unbroken one's";
    EXPECT_EQ(loaded, after);
    End();
    gSaveLoadThreadManager.Stop();
}
