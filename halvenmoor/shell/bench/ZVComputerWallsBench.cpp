// A computer player's wall planning and a land route of its attack groups on
// the largest map, in the game's own start: a Plains map of the largest size
// between an idle human and a computer player (the whole game's starting
// epoch and stock), headless over the staged sample data.
//
// BM_PlanWalls runs the wall manager's `PlanWalls` over the route its
// search found from the opponent's main building to its own (the game
// stands still meanwhile). BM_LandRouteRequest has a land sub-group of the
// computer player's soldiers ask for its route from its town to the
// opponent's (and to the far side of its continent) and reports the path
// manager's time until the answer: the request's first search, made as it
// is asked, and the updates that finish it, the game standing still.
//
// The program folder comes from CORVANE_GAME_DIR, as the tests find it;
// without it, or when the game cannot be set up, each benchmark reports an
// error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPWallManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/bench/HeadlessBenchGame.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kLargestMap = 4;
constexpr int32_t kStartingEpoch = 5;
constexpr int32_t kPlentiful = 3;
// Ticks the wall search is given (a tick is 100 game ms).
constexpr uint32_t kSearchTicks = 3000;

class WallsGame : public HeadlessBenchGame {
public:
    ~WallsGame()
    {
        if (mRoute != nullptr) {
            mRoute->Disband();
            mRoute->Dereference();
        }
        End();
        gArtificialIntelligence = nullptr;
        ZVGetGameStartSeams().generateRandomMap = nullptr;
        ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
        ZVRandomMap::ClearMapTypes();
    }
    // Empty, or what went wrong.
    std::string Begin()
    {
        std::string error = Open();
        if (!error.empty()) return error;
        // The map's units are read from the program folder (no game is
        // saved here).
        FSInitialize(UWideString(GameFolder().c_str()));
        const std::string folder = GameFolder() + "/";
        if (ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                    FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())), nullptr) != 0)
            return "no random maps";
        ZVInstallRandomMapStart();
        ClearWorld();
        gWorld.SetRandomSeed(4242);
        ZVGameOptions options = TwoSides(0);
        options.mMapType = UWideString("Plains");
        options.mMapSize = kLargestMap;
        options.mStartingEpoch = kStartingEpoch;
        options.mStartingResources = kPlentiful;
        options.mPlayerOptions[0].mTeam = 1;
        options.mPlayerOptions[1].mTeam = 2;
        options.mWondersForVictory = 0;
        UWideString text;
        if (!gGameState.StartGame(options, text)) return "the game did not start: " + std::string(static_cast<const char*>(text));
        ZVGetUnitServices().mMap = gGameState.mMap;
        AdoptTheGame();
        gArtificialIntelligence = &mScheduler;
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        if (mEnemy == nullptr || mEnemy->GetComputerPlayer() == nullptr) return "no computer player";
        mScheduler.RebuildPlayerList(gWorld);
        RunUntil([] { return false; }, 2);
        return "";
    }
    ZVComputerPlayer& Computer() { return *mEnemy->GetComputerPlayer(); }

    // The wall search brought forward and run to its route; the computer
    // players then stand still, so that the route stays for the planning.
    std::string SearchTheWallRoute()
    {
        ZVCPWallManager& walls = Computer().GetWallManager();
        if (walls.GetBuildingsToCheck().empty())
            return "no building queued against the opponent (map " + std::to_string(gWorld.GetMap() ? gWorld.GetMap()->GetWidth() : 0) +
                   ", units " + std::to_string(CountUnits()) + ", time " + std::to_string(ZVGetComputerPlayerServices().GameTime()) + ")";
        walls.SetNextWallCheckTime(ZVGetComputerPlayerServices().GameTime());
        RunUntil([&] { return walls.IsPathStarted(); }, kSearchTicks);
        if (!walls.IsPathStarted()) return "the wall search did not start";
        gArtificialIntelligence = nullptr;
        RunUntil([&] { return walls.IsPathDone(); }, kSearchTicks);
        if (!walls.IsPathDone()) return "the wall search was not answered";
        return "";
    }

    // A land sub-group of the computer player's citizens (they walk as its
    // soldiers do), its task the opponent's.
    std::string MakeLandSubGroup(U2DPoint<long>& from, U2DPoint<long>& to)
    {
        ZVComputerPlayer& cp = Computer();
        ZVCPWallManager& walls = cp.GetWallManager();
        const ZVComplexUnit* own = walls.FindMainBuilding(cp);
        const ZVComplexUnit* theirs = walls.FindMainBuilding(*mPlayer);
        if (own == nullptr || theirs == nullptr) return "no main buildings";
        mRoute = new ZVCPASGLand(&cp, nullptr);
        const int32_t citizen = cp.GetCivSpecificUnitClassID(0);
        for (RTSUnit* u = cp.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (auto* unit = dynamic_cast<ZVComplexUnit*>(u);
                unit != nullptr && unit->GetClass() != nullptr && unit->GetClass()->mId == citizen)
                mRoute->AddUnit(unit);
        if (mRoute->GetMembers().empty()) return "no citizen";
        mRoute->RecomputeMovementProfile();
        mRoute->mTask.mTargetPlayer = mPlayer->GetPlayerNumber();
        from = U2DPoint<long>(own->GetTileX(), own->GetTileY());
        to = U2DPoint<long>(theirs->GetTileX(), theirs->GetTileY());
        return "";
    }

    ZVArtificialIntelligence mScheduler;
    ZVCPASGLand* mRoute = nullptr;
};

// The game both benchmarks play, made by the first; let go before the
// program's static objects go.
std::unique_ptr<WallsGame>& TheGame()
{
    static std::unique_ptr<WallsGame> game;
    return game;
}

WallsGame* Game(benchmark::State& state)
{
    std::unique_ptr<WallsGame>& game = TheGame();
    static std::string error;
    if (!game && error.empty()) {
        game = std::make_unique<WallsGame>();
        error = game->Begin();
        if (error.empty()) error = game->SearchTheWallRoute();
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return game.get();
}

void BM_PlanWalls(benchmark::State& state)
{
    WallsGame* game = Game(state);
    if (game == nullptr) return;
    ZVCPWallManager& walls = game->Computer().GetWallManager();
    bool planned = false;
    for (auto _ : state) {
        planned = walls.PlanWalls();
        benchmark::DoNotOptimize(planned);
    }
    state.counters["route_tiles"] = double(walls.GetFinalPath().size());
    state.counters["route_points"] = double(walls.GetPathRequest()->mRoute.size());
    state.counters["planned"] = planned ? 1.0 : 0.0;
}
BENCHMARK(BM_PlanWalls)->Unit(benchmark::kMicrosecond);

void BM_LandRouteRequest(benchmark::State& state)
{
    WallsGame* game = Game(state);
    if (game == nullptr) return;
    U2DPoint<long> from, to;
    if (game->mRoute == nullptr) {
        const std::string error = game->MakeLandSubGroup(from, to);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    ZVCPASGLand& land = *game->mRoute;
    // From where the citizens stand to where the opponent's first citizen
    // does (building tiles are no ground to walk to).
    if (!land.GetPosition(from, true, false)) {
        state.SkipWithError("the sub-group has no place");
        return;
    }
    const int32_t citizen = game->mPlayer->GetCivSpecificUnitClassID(0);
    for (RTSUnit* u = game->mPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (auto* unit = dynamic_cast<ZVComplexUnit*>(u); unit != nullptr && unit->GetClass() != nullptr &&
                                                           unit->GetClass()->mId == citizen) {
            to = U2DPoint<long>(unit->GetTileX(), unit->GetTileY());
            break;
        }
    if (state.range(0) == 1) {
        // The tile of the citizens' region farthest from them (every eighth
        // tile looked at).
        const uint16_t region = gAIContinentManager.GetRegionIDAt(from.x, from.y);
        const long width = long(gAIContinentManager.GetWidth());
        long farthest = -1;
        for (long y = 0; y < width; y += 8)
            for (long x = 0; x < width; x += 8) {
                if (gAIContinentManager.GetRegionIDAt(x, y) != region) continue;
                const long dx = x - from.x, dy = y - from.y;
                if (dx * dx + dy * dy <= farthest) continue;
                farthest = dx * dx + dy * dy;
                to = U2DPoint<long>(x, y);
            }
    }
    size_t updates = 0;
    for (auto _ : state) {
        // The request's first search runs as it is made; the rest in the
        // path manager's updates.
        const auto start = std::chrono::steady_clock::now();
        land.PlanRoute(from, to);
        for (int k = 0; k < 10000 && land.IsRoutePending(); ++k) {
            gPathManager.Update();
            ++updates;
        }
        const auto spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        if (land.IsRoutePending()) {
            state.SkipWithError("the route was not answered");
            break;
        }
    }
    // The last answer, as the sub-group takes it.
    land.ProcessRouteResult();
    state.counters["route_points"] = double(land.mRoute.size());
    land.CancelRoute();
    const long dx = to.x - from.x, dy = to.y - from.y;
    state.counters["updates"] = benchmark::Counter(double(updates), benchmark::Counter::kAvgIterations);
    state.counters["distance"] = std::sqrt(double(dx * dx + dy * dy));
}
// To the opponent's town, and to the far side of the town's continent.
BENCHMARK(BM_LandRouteRequest)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheGame().reset();
    return 0;
}
