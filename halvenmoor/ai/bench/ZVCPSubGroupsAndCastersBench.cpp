// The computer players' armies on the tactics fixture's open land (64 x 64
// tiles): twenty land sub-groups of 25 soldiers each running the steps the
// attack group runs for them (a scan when due, the members' update, the
// task's advance and check) against 200 enemy soldiers, ten beside each
// sub-group, one simulation step
// of 100 game milliseconds an iteration over 10 game minutes, the longest
// step reported; one scan of a sub-group with 85 enemies in sight; and a
// prophet's choice among its six area calamities over 80 enemies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "halvenmoor/ai/tactics/ZVCPAGTask.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGUPAnalyzers.h"
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int kGroups = 20;
constexpr int kGroupMembers = 25;
constexpr int kArmyEnemies = 200;
constexpr uint32_t kStepMs = 100;
// Ten game minutes of steps.
constexpr int kSteps = int(10 * 60 * 1000 / kStepMs);

class ArmyScene : public tactics::Tactics {
public:
    // groups sub-groups of members soldiers each, five a row of blocks from
    // (2, 2), each with its share of the enemies beside it; every sub-group
    // attacks the middle of the map.
    bool Start(int groups, int members, int enemies)
    {
        SetUp();
        gPathManager.SetAnalysis(&gAIContinentManager);
        mPlayer->GetParameters().mDifficultyLevel = 2;
        ZVGetUnitGrid().Reset(64, 64, 8);
        for (int g = 0; g < groups; ++g) {
            auto* land = new ZVCPASGLand(mPlayer.get(), nullptr);
            mSubGroups.push_back(land);
            mLands.push_back(land);
            const int left = 2 + (g % 5) * 12, top = 2 + (g / 5) * 9;
            for (int i = 0; i < members; ++i) {
                const int side = members > 25 ? 10 : 5;
                ZVComplexUnit* u = Add(census::kSoldier, float(left + i % side), float(top + i / side));
                ZVGetUnitGrid().AddUnit(*u);
                land->AddUnit(u);
            }
        }
        // The enemies shared out among the sub-groups, each share in rows
        // of five beside its sub-group's block.
        const int share = groups > 0 ? enemies / groups : 0;
        for (int i = 0; i < enemies; ++i) {
            const int g = share > 0 ? std::min(i / share, groups - 1) : 0, k = share > 0 ? i - g * share : i;
            const int left = 2 + (g % 5) * 12 + 6, top = 2 + (g / 5) * 9;
            ZVGetUnitGrid().AddUnit(*AddEnemy(census::kSoldier, left + k % 5, top + k / 5));
        }
        ZVCPAGTask task;
        task.mCode = kzvcpTaskAttackLocation;
        task.mLocation.mPoint = {32, 20};
        task.mTargetPlayer = 3;
        task.mValid = 1;
        for (ZVCPASGLand* land : mLands) {
            land->StartTask(task);
            U2DPoint<long> at;
            land->GetPosition(at, true, true);
            if (land->GetMembers().size() != size_t(members)) return false;
        }
        return true;
    }
    void Stop()
    {
        ZVGetUnitGrid().Clear();
        gPathManager.Reset();
        gPathManager.SetAnalysis(nullptr);
        TearDown();
    }
    void TestBody() override {}
    void At(uint32_t now) { mTime = now; }
    void AddEnemies(int count, int left, int top, int perRow)
    {
        for (int i = 0; i < count; ++i)
            ZVGetUnitGrid().AddUnit(*AddEnemy(census::kSoldier, left + i % perRow, top + i / perRow));
    }

    std::vector<ZVCPASGLand*> mLands;
};

void BM_TwentySubGroupsOfTwentyFiveAgainstTwoHundredEachStep(benchmark::State& state)
{
    ArmyScene scene;
    if (!scene.Start(kGroups, kGroupMembers, kArmyEnemies)) {
        state.SkipWithError("the members were not taken");
        scene.Stop();
        return;
    }
    uint32_t now = 1000;
    double longest = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        scene.At(now);
        for (ZVCPASGLand* land : scene.mLands) {
            if (now >= land->mNextScanTime && !land->GetMembers().empty()) land->ScanForTargets(1);
            land->UpdateMembers(now);
            land->AdvanceTask(now);
            land->ValidateTask(now);
        }
        now += kStepMs;
        const double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
        longest = std::max(longest, took);
    }
    size_t targets = 0;
    for (const ZVCPASGLand* land : scene.mLands) targets += land->mPrimaryTargets.size();
    state.counters["longest_step_us"] = longest;
    state.counters["targets_held"] = double(targets);
    scene.Stop();
}
BENCHMARK(BM_TwentySubGroupsOfTwentyFiveAgainstTwoHundredEachStep)
    ->Iterations(kSteps)
    ->Unit(benchmark::kMicrosecond);

void BM_ScanOfEightyFiveTargets(benchmark::State& state)
{
    // One sub-group of 40 beside 85 enemies, as close as the fixture's
    // 80-target think.
    ArmyScene scene;
    if (!scene.Start(1, 40, 0)) {
        state.SkipWithError("the members were not taken");
        scene.Stop();
        return;
    }
    scene.AddEnemies(85, 14, 2, 10);
    size_t targets = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.mLands[0]->ScanForTargets(1));
        targets = scene.mLands[0]->mPrimaryTargets.size();
    }
    if (targets < 85) state.SkipWithError("the 85 targets were not found");
    state.counters["targets"] = double(targets);
    scene.Stop();
}
BENCHMARK(BM_ScanOfEightyFiveTargets)->Unit(benchmark::kMicrosecond);

// The caster's sub-group: the test land kind that takes a prepared member.
class CasterGroup : public tactics::ZVTestLandSubGroup {
public:
    using tactics::ZVTestLandSubGroup::ZVTestLandSubGroup;
    void Join(ZVCPAttackSubGroupUnit* member)
    {
        member->Reference();
        mMembers.push_back(member);
    }
};

class CasterScene : public tactics::Tactics {
public:
    bool Start()
    {
        SetUp();
        gWorld.SetMap(new tactics::FullMap);
        for (uint32_t id : kAreaCalamities) {
            ZVLocationCalamityClass c;
            c.mType = id;
            c.mCost = 20;
            ZVCalamityManager::GetSingleton().SetCalamityClass(c);
        }
        mGroup = new CasterGroup(mPlayer.get());
        mSubGroups.push_back(mGroup);
        ZVComplexUnit* unit = Add(census::kSoldier, 20.0f, 20.0f);
        unit->mAbilityPoints = 1000000;
        mProphet = static_cast<ZVCPASGUProphet*>(CreateTacticsObject(unit, mGroup, kzvcpBehaviourProphet));
        if (mProphet == nullptr) return false;
        mGroup->Join(mProphet);
        for (uint32_t id : kAreaCalamities) mProphet->AddAnalyzer(ZVCPCreateProphetAnalyzer(mProphet, 0, id));
        // Eighty enemies in eight rows of ten from (26, 16), each with a
        // few neighbours.
        for (int i = 0; i < 80; ++i) {
            ZVComplexUnit* e = AddEnemy(census::kSoldier, 26 + i % 10, 16 + i / 10);
            mGroup->mPrimaryTargets.push_back({e->GetID(), 1 + i % 4, 0});
        }
        return true;
    }
    void Stop()
    {
        if (mProphet != nullptr) mProphet->Dereference();
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        gWorld.SetMap(nullptr);
        TearDown();
    }
    void TestBody() override {}
    void At(uint32_t now) { mTime = now; }

    // The six area calamities: volcano, earthquake, fire, plague, famine,
    // hurricane.
    static constexpr uint32_t kAreaCalamities[6] = {9, 3, 10, 7, 8, 4};
    CasterGroup* mGroup = nullptr;
    ZVCPASGUProphet* mProphet = nullptr;
};

void BM_TryCastCalamityWithSixAnalyzersOverEighty(benchmark::State& state)
{
    CasterScene scene;
    if (!scene.Start()) {
        state.SkipWithError("no prophet");
        scene.Stop();
        return;
    }
    // Far apart, so that no cooldown of an earlier cast holds a power back.
    uint32_t now = 1000;
    int64_t casts = 0;
    for (auto _ : state) {
        scene.At(now);
        scene.mGroup->mCastTimers = {};
        casts += scene.mProphet->TryCastCalamity(now) ? 1 : 0;
        now += 1000;
    }
    if (casts == 0) state.SkipWithError("nothing was cast");
    state.counters["casts"] = double(casts);
    scene.Stop();
}
BENCHMARK(BM_TryCastCalamityWithSixAnalyzersOverEighty)->Unit(benchmark::kMicrosecond);

} // namespace
