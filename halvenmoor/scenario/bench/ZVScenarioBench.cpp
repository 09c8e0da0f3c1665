// The scenario's trigger pass (500 triggers of five conditions, every
// condition evaluated), the load of a scenario chunk of 200 triggers and
// 100 objects with its start (alone, and over a world of 1,000 units), and
// 50 object conditions reporting over those 1,000 units.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/scenario/tests/ZVScenarioUnitsFixture.h"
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

// The game's world with two players and 1,000 of their units on the
// fixture's small map (500 each, in ten classes), made once per benchmark.
struct ThousandUnits : ScenarioUnitsFixture {
    ThousandUnits()
    {
        SetUp();
        for (int32_t c = 0; c < 10; ++c) {
            mClassesMade.push_back(Class(20 + c, 5));
            mClassesMade.back()->mClassFlags.Set(8);
        }
        for (uint32_t i = 0; i < 1000; ++i)
            Unit(1 + i % 2, mClassesMade[i % 10], float(i % 25) * 0.4f, float(i / 25 % 25) * 0.4f);
    }
    ~ThousandUnits() override { TearDown(); }
    void TestBody() override {}
    ZVScenarioManager& Manager() { return *scenario; }
    size_t UnitCount() const { return mUnits.size(); }
    // Object i: owners, a class or every class, and a count window, so the
    // fifty objects filter the units fifty ways.
    static void FillObject(ZVSMObject& o, uint32_t i)
    {
        o.mResolved = 0;
        o.mOwners = i % 3 == 0 ? 7 : (i % 3 == 1 ? 8 : 6);
        o.mUnitClass = i % 4 == 0 ? 0 : 20 + i % 10;
        o.mMinimumCount = "1";
        o.mMaximumCount = i % 5 == 0 ? "-1" : "400";
    }
    std::vector<ZVUnitClass*> mClassesMade;
};

void BM_ObjectConditions(benchmark::State& state)
{
    ThousandUnits world;
    ZVScenarioManager& m = world.Manager();
    std::vector<ZVSMCondition*> conditions;
    for (uint32_t i = 0; i < 50; ++i) {
        ZVSMObject* o = m.NewObject(uint32_t(m.mObjects.size()));
        ThousandUnits::FillObject(*o, i);
        ZVSMCondition* c = m.NewCondition(uint32_t(m.mConditions.size()));
        c->mKind = ZVSMCondition::kObject;
        c->mObject = m.GetObjectIndex(o);
        conditions.push_back(c);
    }
    size_t held = 0, satisfied = 0;
    for (auto _ : state) {
        held = satisfied = 0;
        for (ZVSMCondition* c : conditions) satisfied += c->Evaluate(m) ? 1 : 0;
        for (const auto& o : m.mObjects) held += o->mUnits.size();
        benchmark::DoNotOptimize(held);
    }
    // What the conditions reported over the world's units, per pass.
    state.counters["units"] = double(world.UnitCount());
    state.counters["held"] = double(held);
    state.counters["satisfied"] = double(satisfied);
}
BENCHMARK(BM_ObjectConditions)->Unit(benchmark::kMicrosecond);

void BM_LoadAndStartOverAThousandUnits(benchmark::State& state)
{
    ThousandUnits world;
    ZVScenarioManager source;
    source.SetWorld(&gWorld);
    Fill(source, 200);
    for (uint32_t i = 0; i < 100; ++i) ThousandUnits::FillObject(*source.NewObject(uint32_t(source.mObjects.size())), i);
    FSMemoryFile file;
    source.Save(2, 47, file);
    for (auto _ : state) {
        ZVScenarioManager m;
        m.SetWorld(&gWorld);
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
        // Every object resolves its units once.
        for (const auto& o : m.mObjects) o->UpdateUnits(m, false, false);
        benchmark::DoNotOptimize(m.mObjects.size());
    }
    state.counters["units"] = double(world.UnitCount());
}
BENCHMARK(BM_LoadAndStartOverAThousandUnits)->Unit(benchmark::kMillisecond);

} // namespace
