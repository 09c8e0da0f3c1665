// A game saved while units' long tile searches wait in the path manager's
// queue, and while a player's unit list holds an id bucket that was emptied
// and filled again, goes on after its load as the unbroken game: after every
// tick the walkers' places, waypoints and waiting searches, each player's
// unit list in its order and the checksums are the unbroken game's.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIGPGLandPlanners.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/ZVPathQueries.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

constexpr int32_t kVillagerClass = 2, kOakClass = 6, kTransportClass = 25;
constexpr uint32_t kTicks = 60;

class HeadlessQueuedSearchSaves : public HeadlessSampleGameGivingUnitsBack {};

ZVComplexUnit* Unit(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }

// The walkers' tiles, waypoints and waiting searches, and every player's
// unit ids in the list's order.
std::string Digest(const std::vector<uint32_t>& walkers)
{
    std::ostringstream out;
    for (uint32_t id : walkers) {
        const ZVComplexUnit* u = Unit(id);
        if (u == nullptr) continue;
        out << id << " at " << u->GetTileX() << "," << u->GetTileY() << " state " << u->GetStateCode()
            << (ZVIsUnitPathPending(u) ? " searching" : "") << " via";
        for (const ZVWaypoint& w : u->mWaypoints) out << " " << w.mPoint.GetX() << "," << w.mPoint.GetY();
        out << ";";
    }
    for (uint32_t p = 0; p < 3; ++p)
        if (const RTSPlayer* player = gWorld.GetPlayer(p)) {
            out << " p" << p << ":";
            for (const RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) out << " " << u->GetID();
        }
    return out.str();
}

// Deep water over the rectangle but for the tiles of the island, analysed
// again.
void MakeSea(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t islandX0, int32_t islandY0, int32_t islandX1,
             int32_t islandY1)
{
    ZVMap* map = gWorld.GetGameMap();
    GETerrainMesh* mesh = map->GetTerrainMesh();
    const auto island = [&](int32_t x, int32_t y) {
        return x >= islandX0 && x <= islandX1 && y >= islandY0 && y <= islandY1;
    };
    for (int32_t y = y0 - 1; y <= y1 + 2; ++y)
        for (int32_t x = x0 - 1; x <= x1 + 2; ++x)
            if (!island(x, y) && !island(x - 1, y) && !island(x, y - 1) && !island(x - 1, y - 1) &&
                mesh->GetIsValidPoint((unsigned long)x, (unsigned long)y)) {
                mesh->SetZ((unsigned long)x, (unsigned long)y, -1.5f);
                map->RefreshTilesAroundPoint(x, y);
            }
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (RTSTile* t = map->GetTileAt((unsigned long)x, (unsigned long)y); t != nullptr && !island(x, y))
                t->SetTerrainKind(krtsKindDeepWater, x, y, map);
    gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
}

} // namespace

TEST_F(HeadlessQueuedSearchSaves, WaitingSearchesAndTheUnitListsGoOnAsTheUnbrokenGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    BeginTwoTowns(24680, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    // Nature's first oak goes and a hundred and twenty-eight more come: its
    // id bucket is filled again and stands at the end of nature's list.
    RTSPlayer* nature = gWorld.GetPlayer(0);
    ZVComplexUnit* first = Place(nature, kOakClass, 4, 70);
    ASSERT_NE(first, nullptr);
    nature->QueueUnitRemoval(*first, false);
    RunUntil([] { return false; }, 1);
    for (int32_t i = 0; i < 128; ++i) ASSERT_NE(Place(nature, kOakClass, 4 + 2 * (i % 16), 72 + 2 * (i / 16)), nullptr) << i;
    gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());

    // Villagers sent across the map, so their whole paths are searched
    // over the coming ticks.
    std::vector<uint32_t> walkers;
    const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
    ASSERT_FALSE(centres.empty());
    const int32_t x = centres.front()->GetTileX() - 3, y = centres.front()->GetTileY() + 4;
    const long side = gWorld.GetTerrainView()->GetWidth();
    for (int32_t i = 0; i < 6; ++i) {
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, x + i, y);
        ASSERT_NE(v, nullptr) << i;
        ASSERT_GE(v->GetTileX(), 0) << i;
        walkers.push_back(v->GetID());
        v->AppendGoal(new ZVUGLocation(GE3DPoint(float(side - 8 - i), float(4 + 3 * i), 0), true, true, false, 0.0f,
                                       false, 0, false, false, false),
                      0);
    }
    std::vector<std::string> lines;
    std::vector<uint32_t> sums;
    uint32_t saveAt = kTicks;
    for (uint32_t t = 0; t < kTicks; ++t) {
        if (saveAt == kTicks && gPathManager.GetQueuedTileSearchCount() >= 2) {
            saveAt = t;
            const std::string saved = "searches" + std::to_string(t) + ".zvs";
            ASSERT_EQ(ZVSaveGame(UWideString(saved.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
                << static_cast<const char*>(gLoadSaveErrorMessage);
        }
        const std::vector<uint32_t> one = RunUntil([] { return false; }, 1);
        sums.insert(sums.end(), one.begin(), one.end());
        lines.push_back(Digest(walkers));
    }
    End();
    ASSERT_LT(saveAt, kTicks - 10) << "searches wait in the queue at the save";

    ExpectSavesGoOnAsTheUnbrokenGame("searches", {saveAt}, kTicks, lines, sums, [&] { return Digest(walkers); });
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

// A ship's long search round an island, suspended in the queue with its sea
// rules when the game is saved, goes on after the load as in the unbroken
// game: each tick the ship's place, waypoints and search and the checksums
// are the unbroken game's.
TEST_F(HeadlessQueuedSearchSaves, AShipsWaitingSearchGoesOnAsTheUnbrokenGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    BeginTwoTowns(13, {{40.0f, 44.0f}, {100.0f, 100.0f}});
    ASSERT_FALSE(HasFatalFailure());
    // A sea south of the town with a long island in it: the ship goes
    // round the island's end.
    const int32_t top = 60, bottom = 76, left = 30, right = 66, middle = 48;
    MakeSea(left, top, right, bottom, middle - 2, top, middle + 2, bottom - 4);
    ZVComplexUnit* ship = Place(mPlayer, kTransportClass, left + 3, top + 3);
    ASSERT_NE(ship, nullptr);
    ASSERT_GE(ship->GetTileX(), 0);
    ASSERT_EQ(ZVPathManager::GetMovementKind(ship), ZVPathManager::kWaterMovement);
    const std::vector<uint32_t> sailors = {ship->GetID()};
    ship->AppendGoal(new ZVUGLocation(GE3DPoint(float(right - 3), float(top + 3), 0), true, true, false, 0.0f, false, 0,
                                      false, false, false),
                     0);

    std::vector<std::string> lines;
    std::vector<uint32_t> sums;
    // Saved once the search has gone on for a few ticks past its start.
    uint32_t saveAt = kTicks, searching = 0;
    for (uint32_t t = 0; t < kTicks; ++t) {
        const bool queued = gPathManager.FindQueuedTileNode(ship) != nullptr;
        searching += queued ? 1 : 0;
        if (saveAt == kTicks && queued && searching == 3) {
            saveAt = t;
            const std::string saved = "ship" + std::to_string(t) + ".zvs";
            ASSERT_EQ(ZVSaveGame(UWideString(saved.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
                << static_cast<const char*>(gLoadSaveErrorMessage);
            // The format before ships' searches were kept.
            const ZVOlderSaveFormat older(67);
            ASSERT_EQ(ZVSaveGame(UWideString("older.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
                << static_cast<const char*>(gLoadSaveErrorMessage);
        }
        const std::vector<uint32_t> one = RunUntil([] { return false; }, 1);
        sums.insert(sums.end(), one.begin(), one.end());
        lines.push_back(Digest(sailors));
    }
    End();
    ASSERT_LT(saveAt, kTicks - 10) << "the ship's search waits in the queue at the save";
    EXPECT_GT(searching, 4u) << "it goes on after the save";

    ExpectSavesGoOnAsTheUnbrokenGame("ship", {saveAt}, kTicks, lines, sums, [&] { return Digest(sailors); });

    // The older game loads, and its ship asks for its path again and gets
    // there.
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("older.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const ZVComplexUnit* loaded = Unit(sailors.front());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(ZVIsUnitPathPending(loaded)) << "it asks again";
    RunUntil([&] { return loaded->GetTileX() >= right - 4; }, 400);
    EXPECT_GE(loaded->GetTileX(), right - 4) << Digest(sailors);
    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

// A computer player's route request over the path sub-sectors, searched
// with a land attack sub-group's planner and waiting in its queue when the
// game is saved, goes on after the load as in the unbroken game: each tick
// the route searches waiting, the next request id and the checksums are the
// unbroken game's, and the request its owner takes back ends with the
// unbroken game's route.
TEST_F(HeadlessQueuedSearchSaves, ARouteRequestWaitingAtTheSaveGoesOnAsTheUnbrokenGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    BeginTwoTowns(24680, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 2);
    ASSERT_FALSE(HasFatalFailure());
    const long side = gWorld.GetTerrainView()->GetWidth();
    // Two walls of deep water between the ends, open at the top and the
    // bottom by turns: the route winds, so its search takes ticks.
    MakeSea(64, 12, 65, 118, -9, -9, -9, -9);
    MakeSea(84, 34, 85, 146, -9, -9, -9, -9);
    std::uint8_t land[ZVAutoPathRequest::kKindCount] = {};
    land[kzvPathOpenLand] = land[kzvPathShallow] = land[kzvPathShallowShore] = land[kzvPathShallowNearShore] = 1;
    float factors[ZVAIGPGModiferUseInfluenceCostsBase::kFactorCount] = {};
    for (float& f : factors) f = 1.0f;
    constexpr std::int32_t kOwner = 2;
    auto* planner = new ZVAIGPGModifierLandAttackSubGroupRoutePlanner(kOwner, 1, 0, 0, true, factors);
    ZVAutoPathRequest* request = gPathManager.CreateAutoPathRequest(kOwner, U2DPoint<long>(42, 40),
                                                                    U2DPoint<long>(side - 42, side - 44), land, 100000,
                                                                    false, planner);
    planner->Dereference();
    ASSERT_NE(request, nullptr);
    request->mKeptBySave = true;
    ASSERT_FALSE(request->mDone) << "the route is searched over the coming ticks";
    const std::uint32_t id = request->mID;
    const auto digest = [] {
        return "routes " + std::to_string(gPathManager.GetQueuedGraphSearchCount()) + " tiles " +
               std::to_string(gPathManager.GetQueuedTileSearchCount()) + " next id " +
               std::to_string(gPathManager.GetNextAutoRequestID());
    };
    std::vector<std::string> lines;
    std::vector<uint32_t> sums;
    ASSERT_NO_FATAL_FAILURE(PlaySavingAt("route", {0}, kTicks, lines, sums, digest));
    ASSERT_TRUE(request->mDone);
    const std::vector<U2DPoint<long>> route = request->mRoute;
    ASSERT_GE(route.size(), 3u);
    request->Dereference();
    ASSERT_NE(lines.front().find("routes 1"), std::string::npos) << lines.front();
    End();

    ExpectSavesGoOnAsTheUnbrokenGame("route", {0}, kTicks, lines, sums, digest);
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("route0.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ZVAutoPathRequest* back = gPathManager.TakeRestoredRouteRequest(id, kOwner);
    ASSERT_NE(back, nullptr) << "its owner takes the request back";
    RunUntil([back] { return back->mDone; }, kTicks);
    EXPECT_EQ(back->mRoute, route);
    back->Dereference();
    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}
