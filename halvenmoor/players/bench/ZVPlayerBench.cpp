// The per-tick update of eight players, each with four research entries
// queued (long enough never to finish while measured), and the tech tree
// checksum that every tick adds.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTables.h"

namespace {

// Builds 14 epochs of 40 nodes each, 560 nodes in all, for the template tree that the players are
// initialised from.
std::vector<ZVTechEpoch> Table()
{
    std::vector<ZVTechEpoch> epochs(14);
    for (int32_t e = 0; e < 14; ++e) {
        epochs[size_t(e)].mRecord.SetInt(104, e);
        epochs[size_t(e)].mRecord.SetInt(108, e);
        epochs[size_t(e)].mRecord.SetInt(112, 13);
        for (int32_t n = 0; n < 40; ++n) {
            ZVTechRecord node;
            // Epoch 0 gets the ids 1000 to 1039 and epoch 13 gets 14000 to 14039, so no two nodes
            // share an id. Game queues 1000 to 1003, the first four nodes of epoch 0.
            node.SetInt(104, (e + 1) * 1000 + n);
            node.SetInt(112, 13);
            node.SetInt(116, -1);
            node.SetInt(120, -1);
            node.SetInt(144, 1000000000);
            node.mBlock[312] = 1;
            epochs[size_t(e)].mNodes.push_back(node);
        }
    }
    return epochs;
}

struct Game {
    ZVTechTree mTemplate;
    std::vector<std::unique_ptr<ZVPlayer>> mPlayers;
    Game()
    {
        // The template must be loaded before the loop, since each player's Initialise takes it.
        mTemplate.LoadDatabase(Table());
        for (uint32_t n = 1; n <= 8; ++n) {
            auto player = std::make_unique<ZVPlayer>("p", n);
            player->Initialise(mTemplate);
            player->mTechTree->SetEpochRange(0, 13);
            player->mTechTree->Initialise(false, true, true, false);
            player->SetAllResources(1000000);
            for (int32_t id = 1000; id < 1004; ++id) player->QueueResearch(id);
            player->mValues.mParallelResearch = 1;
            mPlayers.push_back(std::move(player));
        }
    }
};

void EightPlayersUpdate(benchmark::State& state)
{
    Game game;
    // One iteration is a round of eight updates, and the item count is set to the iterations, so
    // the reported rate is rounds per second, not single player updates.
    for (auto _ : state)
        for (auto& player : game.mPlayers) player->Update();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EightPlayersUpdate);

void EightPlayersChecksum(benchmark::State& state)
{
    Game game;
    for (auto _ : state) {
        // A new checksum each round keeps entries from piling up across iterations.
        ESChecksum checksum(false);
        for (auto& player : game.mPlayers) player->GetChecksum(checksum);
        benchmark::DoNotOptimize(checksum.GetTotalChecksum());
    }
}
BENCHMARK(EightPlayersChecksum);

} // namespace
