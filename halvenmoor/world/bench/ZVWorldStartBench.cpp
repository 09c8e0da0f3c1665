// Starting a game of a 160-tile map with sixteen players and 2,000 units,
// and rebuilding the minimap of that game from its tiles.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Times two things on one kind of game: starting it, and rebuilding its minimap. Assemble fills a
// game state with the map, the players and their pending units, and StartGame brings that state
// into the global world. Both benchmarks then release the state's managers and clear the world
// before they finish, since the world is shared and the next start must find it empty. The unit
// classes are registered once and stay for later runs.
constexpr uint32_t kSide = 160;
constexpr uint32_t kPlayers = 16;
constexpr uint32_t kUnits = 2000;

FixtureSources& Sources()
{
    static FixtureSources sources;
    return sources;
}

// A soldier class and a house class in the class table (once).
void RegisterClasses()
{
    // Class 10 stands for both classes: once it is found, neither is registered again.
    if (ZVGetUnitClass(10) != nullptr) return;
    const std::pair<int32_t, int32_t> classes[] = {{10, 5}, {11, 2}};
    for (const auto& [id, kind] : classes) {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class"), Sources());
        c->mMaxHitPoints = 100;
        c->mLineOfSight = 6.0f;
        ZVRegisterUnitClass(c);
        c->Dereference();
    }
}

// Nature and sixteen players, each with its share of the units spread over
// the map (one in ten a house).
void Assemble(ZVGameState& state)
{
    RegisterClasses();
    // One more than kPlayers, because nature takes index 0.
    state.SetMap(new ZVMap(kSide, kSide, kPlayers + 1, 0));
    ZVGetUnitServices().mMap = state.mMap;
    uint32_t seed = 20261228u;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        // Gives multiples of a sixteenth from 0 to just under the range, the same on every run
        // because the seed is fixed.
        return float((seed >> 8) % (range * 16u)) / 16.0f;
    };
    for (uint32_t i = 0; i <= kPlayers; ++i) {
        auto* player = new ZVPlayer(UWideString("p"), i);
        player->SetHuman(i == 1);
        player->CreateUnitClassUpgrades();
        state.mPlayers.push_back(player);
    }
    for (uint32_t u = 0; u < kUnits; ++u) {
        // Nature gets no units, and each of the sixteen players gets 2000 / 16 = 125. Houses fall
        // on every tenth unit, so they go to the odd-numbered players, 25 to each.
        RTSPlayer* owner = state.mPlayers[1 + u % kPlayers];
        ZVUnitClass* c = ZVGetUnitClass(u % 10 == 0 ? 11 : 10);
        GETransformation t;
        // Leaves a margin of four at each edge: positions run from 4 to 155.9375 on a side of 160.
        const float x = 4.0f + next(kSide - 8), y = 4.0f + next(kSide - 8);
        t.SetPosition(x, y, 0.0f);
        ZVComplexUnit* unit = ZVComplexUnit::Create(c, t, owner, ZVComplexUnit::GetGoalQueueCountFor(c));
        unit->mPosition = GE3DPoint(x, y, 0.0f);
        if (unit->GetTile() != nullptr) c->AddToTile(*unit);
        owner->AppendPendingUnit(*unit);
    }
    state.mPlayerCount = kPlayers + 1;
    state.mRandomMapSeed = 4242;
    state.mLocalPlayer = 1;
}

// The world is cleared under its write lock, so callers must not already hold it.
void ClearWorld()
{
    gWorld.GetLock()->WriteLock();
    gWorld.Clear();
    gWorld.GetLock()->WriteUnlock();
}

void StartGame160Tiles16Players2000Units(benchmark::State& state)
{
    URandom generator(7);
    ZVGetSimulationClock().mRandom = &generator;
    for (auto _ : state) {
        state.PauseTiming();
        ZVGameState game;
        Assemble(game);
        state.ResumeTiming();
        gWorld.StartGame(game, false);
        state.PauseTiming();
        uint32_t units = 0;
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) ++units;
        // Written anew on each pass, so the counter shows the units of the last game started and
        // confirms that they arrived in the world.
        state.counters["units"] = double(units);
        game.ReleaseManagers();
        ClearWorld();
        // The game state goes out of scope after this line, so its destruction counts in the
        // timing.
        state.ResumeTiming();
    }
    // The clock holds a pointer to the local generator, which must be taken back before the
    // generator ends with this function.
    ZVGetSimulationClock().mRandom = nullptr;
}
BENCHMARK(StartGame160Tiles16Players2000Units)->Unit(benchmark::kMillisecond);

void MiniMapRebuildOfThatGame(benchmark::State& state)
{
    ZVGameState game;
    Assemble(game);
    gWorld.StartGame(game, false);
    game.ReleaseManagers();
    // The local player sees two tiles in three.
    ZVMap* map = gWorld.GetGameMap();
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            if (RTSTile* tile = map->GetTileAt(x, y); tile != nullptr && (x + y) % 3 != 0) tile->SetVisibilityCount(2, 1);
    GEStubScreen screen;
    GETextureManager textures;
    screen.SetTextureManager(&textures);
    {
        // The inner block ends the minimap before the world whose map and player it was given is
        // cleared, and before the screen and textures go.
        auto miniMap = std::make_unique<ZVMiniMap>(&screen, nullptr, gWorld.GetPlayer(1));
        miniMap->SetMap(gWorld.GetGameMap());
        miniMap->SetBounds({200.0f, 0.0f, 200.0f, 0.0f});
        // Flushed once before the loop, so that the set-up calls do not weigh on the first timed
        // pass.
        miniMap->Flush(true);
        for (auto _ : state) {
            miniMap->RebuildTexture();
            miniMap->Flush(true);
            // Reading a pixel back keeps the rebuilt result in use, so the work cannot be dropped
            // as unneeded.
            benchmark::DoNotOptimize(miniMap->GetPixel(10, 10));
        }
        // The pixels the rebuild left seen by the local player.
        uint32_t seen = 0;
        // Counted after timing over all 512 * 512 = 262144 pixels, as a check that the rebuild
        // took in the visibility set above.
        for (uint32_t y = 0; y < 512; ++y)
            for (uint32_t x = 0; x < 512; ++x)
                if (miniMap->GetVisibility(x, y) >= 2) ++seen;
        state.counters["seen"] = double(seen);
    }
    ClearWorld();
}
BENCHMARK(MiniMapRebuildOfThatGame)->Unit(benchmark::kMillisecond);

} // namespace
