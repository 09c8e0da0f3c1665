// The scenario's trigger pass (500 triggers of five conditions, every
// condition evaluated) and the load of a scenario chunk of 200 triggers and
// 100 objects with its start.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

struct BenchWorld : ZVWorld {
    BenchWorld()
    {
        for (uint32_t i = 0; i < 4; ++i) {
            auto* player = new ZVPlayer("p", i);
            player->SetHuman(i == 1);
            SetPlayer(i, player);
        }
        SetPlayerCount(4);
    }
    ~BenchWorld() override { Clear(); }
};

// Triggers whose five conditions (a player value, a research, a trigger's
// state, the game time and the counter) are all false and joined by "or",
// so that every one is evaluated.
void Fill(ZVScenarioManager& m, uint32_t triggers)
{
    const uint32_t kinds[] = {ZVSMCondition::kPlayerValue, ZVSMCondition::kResearch, ZVSMCondition::kTriggerAttribute,
                              ZVSMCondition::kGame, ZVSMCondition::kGameCounter};
    std::vector<uint32_t> conditions;
    for (uint32_t kind : kinds) {
        ZVSMCondition* c = m.NewCondition(uint32_t(m.mConditions.size()));
        c->mKind = kind;
        c->mAmount = 1000000;
        c->mComparison = 4;
        c->mTestTime = 1;
        c->mEarliestSecond = 100000;
        c->mLatestSecond = 100001;
        c->mTechnology = 999999;  // no such technology
        c->mTestFired = 1;        // trigger 0, which never fires
        conditions.push_back(m.GetConditionIndex(c));
    }
    for (uint32_t t = 0; t < triggers; ++t) {
        ZVSMTrigger* trigger = m.NewTrigger(t);
        trigger->mCheckInterval = 0.0f;  // checked at every round
        for (uint32_t i = 0; i < 5; ++i) {
            if (i > 0) trigger->SetConditionOperator(i - 1, ZVSMTrigger::kOr);
            trigger->SetCondition(i, 0, conditions[i]);
        }
        trigger->SetEffect(0, 0, 0);
    }
}

void BM_TriggerPass(benchmark::State& state)
{
    BenchWorld world;
    ZVScenarioManager m;
    m.SetWorld(&world);
    m.mDraw = [](int32_t low, int32_t) { return low; };
    Fill(m, 500);
    // Every step is an evaluation round.
    for (auto _ : state) {
        m.mTimeSinceEvaluation = 500.0f;
        m.Update(100.0f);
    }
}
BENCHMARK(BM_TriggerPass)->Unit(benchmark::kMicrosecond);

void BM_LoadAndStart(benchmark::State& state)
{
    BenchWorld world;
    ZVScenarioManager source;
    source.SetWorld(&world);
    Fill(source, 200);
    for (uint32_t i = 0; i < 100; ++i) source.NewObject(uint32_t(source.mObjects.size()))->mResolved = 0;
    FSMemoryFile file;
    source.Save(2, 47, file);
    for (auto _ : state) {
        ZVScenarioManager m;
        m.SetWorld(&world);
        m.mDraw = [](int32_t low, int32_t) { return low; };
        file.SetPosition(0, 0, false);
        const long loaded = m.Load(2, 47, file);
        const long repaired = loaded == 0 ? m.RepairPointers(2, 47) : loaded;
        if (repaired != 0) {
            state.SkipWithError(("the chunk did not load: " + std::to_string(loaded) + " " + std::to_string(repaired)).c_str());
            break;
        }
        m.Start();
        m.PlaceObjects();
        benchmark::DoNotOptimize(m.mTriggers.size());
    }
}
BENCHMARK(BM_LoadAndStart)->Unit(benchmark::kMillisecond);

} // namespace
