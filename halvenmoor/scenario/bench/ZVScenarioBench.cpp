// The scenario's trigger pass (500 triggers of five conditions, every
// condition evaluated), the load of a scenario chunk of 200 triggers and
// 100 objects with its start (alone, and over a world of 1,000 units), and
// 50 object conditions reporting over those 1,000 units; 400 units set on
// 100 others' tiles by one Object-to-object effect, and 500 units handed
// to another owner by one effect; the sample campaign packed again from
// its scenarios and media.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/scenario/ZVCampaign.h"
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

// Units of the fixture's soldiers for a player, laid out in rows on the
// fixture's small map (a unit every 0.4 of a tile), made once per benchmark.
struct OrderedUnits : ScenarioUnitsFixture {
    OrderedUnits()
    {
        SetUp();
        mSoldier = Class(20, 5);
        mSoldier->mClassFlags.Set(8);
        Stats(mSoldier).mMaxVelocity = 2.0f;
    }
    ~OrderedUnits() override { TearDown(); }
    void TestBody() override {}
    std::vector<uint32_t> Make(uint32_t player, uint32_t count, float y0)
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < count; ++i) {
            ZVComplexUnit* u = Unit(player, mSoldier, float(i % 25) * 0.4f, y0 + float(i / 25) * 0.4f);
            u->mPlacedByScenario = 1;
            ids.push_back(u->GetID());
        }
        mOwners[player]->AddPendingUnits(false, true);
        return ids;
    }
    uint32_t Object(const std::vector<uint32_t>& ids)
    {
        scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
        scenario->mObjects.back()->SetUnits(ids);
        return uint32_t(scenario->mObjects.size() - 1);
    }
    ZVScenarioManager& Manager() { return *scenario; }
    ZVPlayer& Owner(uint32_t player) { return *mOwners[player]; }
    // Between steps, as a game's step does: the units that changed owner
    // join their new owner's lists and the ones they replaced go.
    void Settle()
    {
        for (uint32_t p = 1; p <= 2; ++p) {
            mOwners[p]->AddPendingUnits(false, true);
            mOwners[p]->RemoveQueuedUnits();
        }
        gWorld.ProcessNewUnits();
    }
    ZVUnitClass* mSoldier = nullptr;
};

void BM_ObjectToObject400Over100(benchmark::State& state)
{
    OrderedUnits world;
    const std::vector<uint32_t> actors = world.Make(1, 400, 0.0f);
    const std::vector<uint32_t> targets = world.Make(2, 100, 7.0f);
    ZVSMEffect e;
    e.mFamily = ZVSMEffect::kObject;
    e.mObjectKind = ZVSMEffect::kObjectToObject;
    e.mTargetObject = world.Object(actors);
    e.mSecondObject = world.Object(targets);
    e.mDestination = 2;
    e.mOption5 = 1;
    size_t ordered = 0;
    for (auto _ : state) {
        e.Execute(0, world.Manager());
        state.PauseTiming();
        ordered = 0;
        for (uint32_t id : actors)
            if (auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id))) {
                ordered += u->GetCurrentGoal() != nullptr ? 1 : 0;
                u->StopAllGoals();
            }
        state.ResumeTiming();
    }
    state.counters["actors"] = double(actors.size());
    state.counters["ordered"] = double(ordered);
    state.counters["targets"] = double(targets.size());
}
BENCHMARK(BM_ObjectToObject400Over100)->Unit(benchmark::kMillisecond);

void BM_SetObjectOwner500(benchmark::State& state)
{
    OrderedUnits world;
    const std::vector<uint32_t> units = world.Make(1, 500, 0.0f);
    ZVSMEffect e;
    e.mFamily = ZVSMEffect::kObject;
    e.mObjectKind = ZVSMEffect::kSetObjectOwner;
    e.mTargetObject = world.Object(units);
    // The units go back and forth between players 1 and 2.
    uint32_t round = 0;
    size_t moved = 0;
    for (auto _ : state) {
        const uint32_t next = round++ % 2 == 0 ? 2 : 1;
        e.mNewOwner = next + 6;
        e.Execute(0, world.Manager());
        state.PauseTiming();
        // The object names the units as their new owner holds them.
        world.Settle();
        std::vector<uint32_t> held;
        for (RTSUnit* u = world.Owner(next).GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (!u->GetIsQueuedForRemoval()) held.push_back(u->GetID());
        moved = held.size();
        world.Manager().GetObject(e.mTargetObject)->SetUnits(held);
        state.ResumeTiming();
    }
    state.counters["units"] = double(units.size());
    state.counters["moved"] = double(moved);
}
BENCHMARK(BM_SetObjectOwner500)->Unit(benchmark::kMillisecond);

// The sample campaign's archive of the staged program folder (beside the
// benchmarks' folder) is unpacked once: its scenarios and media are packed
// into a new archive at each round, as the data kit and the campaign
// editor pack one.
void BM_PackBrasshelm(benchmark::State& state)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path archive = self.parent_path() / ".." / "game" / "data" / "Campaigns" / "Brasshelm.vkd";
    ZVCampaign campaign;
    uint32_t error = 0;
    UWideString errorName;
    if (!campaign.Open(archive.string(), error, errorName)) {
        state.SkipWithError(("the staged campaign does not open: " + archive.string()).c_str());
        return;
    }
    const fs::path work = fs::temp_directory_path() / ("pack_bench_" + std::to_string(::getpid()));
    const fs::path unpacked = work / "unpacked", scenarios = work / "scenarios", out = work / "data";
    fs::create_directories(unpacked, ec);
    fs::create_directories(scenarios, ec);
    fs::create_directories(out / "Campaigns", ec);
    auto* source = new FSArchive(FSFileSpec(UWideString(archive.string().c_str())));
    const bool unpackedWhole =
        source->Open() == 0 && source->ExtractAll(FSFileSpec(UWideString((unpacked.string() + "/").c_str()))) == 0;
    source->Close();
    source->Dereference();
    if (!unpackedWhole) {
        state.SkipWithError("the staged campaign does not unpack");
        fs::remove_all(work, ec);
        return;
    }
    // The archive keeps its members' names in lower case: each listed
    // scenario is copied under the name the list gives it, every other
    // member but the list is a medium packed under the name it had.
    const auto lower = [](std::string text) {
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string prefix = lower(ZVCampaign::kMemberPrefix);
    for (ZVCampaignScenario& s : campaign.mScenarios) s.mFile += ".scn";
    campaign.mMedia.clear();
    for (const auto& entry : fs::recursive_directory_iterator(unpacked, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = lower(entry.path().filename().string());
        bool listed = false;
        for (const ZVCampaignScenario& s : campaign.mScenarios) {
            const std::string file = static_cast<const char*>(s.mFile);
            if (name != prefix + lower(file)) continue;
            fs::copy_file(entry.path(), scenarios / file, fs::copy_options::overwrite_existing, ec);
            listed = true;
        }
        const std::string relative = fs::relative(entry.path(), unpacked, ec).generic_string();
        if (!listed && name.find("scenariolist") == std::string::npos)
            campaign.mMedia.push_back({entry.path().string(), UWideString(relative.c_str())});
    }
    campaign.mBaseFolder = out.string() + "/";
    for (auto _ : state) {
        if (!campaign.Save(scenarios.string(), error)) {
            state.SkipWithError(("the campaign was not packed: " + std::to_string(error)).c_str());
            break;
        }
    }
    state.counters["scenarios"] = double(campaign.mScenarios.size());
    state.counters["media"] = double(campaign.mMedia.size());
    fs::remove_all(work, ec);
}
BENCHMARK(BM_PackBrasshelm)->Unit(benchmark::kMillisecond);

} // namespace
