// Saving and loading eight players of 500 full units each through a memory
// file, and a mutual alliance of two players of 500 units each.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Fills the global world with players that each own the same number of units. The destructor
// empties that world, so two of these must not be alive at once.
struct Game {
    FixtureSources mSources;
    std::vector<ZVPlayer*> mPlayers; // the world's
    explicit Game(uint32_t players, uint32_t units)
    {
        // The class table outlives a Game, so class 10 is made only by the first one and found by
        // those that follow.
        if (ZVGetUnitClass(10) == nullptr) {
            ZVTableRecord record = MakeClassRecord(10, 5, "soldier");
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            c->mMaxHitPoints = 100;
            ZVRegisterUnitClass(c);
            c->Dereference();
        }
        // Players are numbered from 1, so the table needs one slot more than there are players;
        // this loop leaves slot 0 alone.
        gWorld.SetPlayerCount(players + 1);
        for (uint32_t n = 1; n <= players; ++n) {
            auto* player = new ZVPlayer(UWideString("p"), n);
            player->CreateUnitClassUpgrades();
            gWorld.SetPlayer(n, player);
            mPlayers.push_back(player);
            for (uint32_t i = 0; i < units; ++i) {
                GETransformation at;
                // Units stand in rows of 160: unit 159 ends row 0, unit 160 starts row 1 and unit
                // 499 stands at 19, 3.
                at.SetPosition(float(i % 160), float(i / 160), 0.0f);
                ZVComplexUnit* u = ZVComplexUnit::Create(ZVGetUnitClass(10), at, player, 1);
                u->SetTilePosition(int32_t(i % 160), int32_t(i / 160));
                player->AddUnit(*u, false);
                // Given up only after AddUnit, so that the unit is never without a holder.
                u->ReleaseReference();
            }
        }
    }
    ~Game()
    {
        // The slots are emptied while the table still has them; the count drops to 0 afterwards.
        for (uint32_t n = 1; n <= mPlayers.size(); ++n) gWorld.SetPlayer(n, nullptr);
        gWorld.SetPlayerCount(0);
    }
};

void SaveEightPlayersOf500Units(benchmark::State& state)
{
    Game game(8, 500);
    for (auto _ : state) {
        FSMemoryFile file;
        for (ZVPlayer* p : game.mPlayers) p->Save(2, 23, file);
        benchmark::DoNotOptimize(file.GetData());
    }
}
BENCHMARK(SaveEightPlayersOf500Units)->Unit(benchmark::kMillisecond);

void LoadEightPlayersOf500Units(benchmark::State& state)
{
    Game game(8, 500);
    FSMemoryFile saved;
    for (ZVPlayer* p : game.mPlayers) p->Save(2, 23, saved);
    uint32_t length = 0;
    saved.GetLength(length);
    for (auto _ : state) {
        // Each round reads its own copy of the saved bytes from the start. The allocation and the
        // copy fall inside the timed loop.
        char* block = FSMemoryFile::AllocateBlock(length);
        std::memcpy(block, saved.GetData(), length);
        FSMemoryFile file(block, length, 64, true);
        // The eight records lie back to back in one file, so they must be read in the order they
        // were saved, each into a player of the same number.
        for (uint32_t n = 1; n <= 8; ++n) {
            ZVPlayer fresh(UWideString("p"), n);
            fresh.CreateUnitClassUpgrades();
            fresh.Load(2, 23, file);
        }
    }
}
BENCHMARK(LoadEightPlayersOf500Units)->Unit(benchmark::kMillisecond);

void MutualAllianceOfTwoPlayersOf500Units(benchmark::State& state)
{
    Game game(2, 500);
    ZVPlayer& one = *game.mPlayers[0];
    ZVPlayer& two = *game.mPlayers[1];
    for (auto _ : state) {
        // The first pair of calls sets 0 in both directions, so that the second pair's change to 1
        // is a real change in every round and not only in the first.
        one.SetStance(&two, 0, 1);
        two.SetStance(&one, 0, 1);
        one.SetStance(&two, 1, 1);
        two.SetStance(&one, 1, 1);
    }
}
BENCHMARK(MutualAllianceOfTwoPlayersOf500Units)->Unit(benchmark::kMillisecond);

} // namespace
