// The computer players' attack sub-groups on the tactics fixture's open
// land: a land sub-group of 40 soldiers thinking once (every 2.5 game
// seconds) with 80 enemy soldiers within its sight, and one member's rating
// of a target and its choice over the 80.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "halvenmoor/ai/tactics/ZVCPAGTask.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"

namespace {

constexpr int kMembers = 40;
constexpr int kEnemies = 80;

// Uses the test fixture outside a test run, so Start and Stop call SetUp and TearDown themselves.
// A benchmark has to call Stop even when Start fails, since Start changes the global path manager
// and unit grid before it can report failure.
class LandScene : public tactics::Tactics {
public:
    bool Start()
    {
        SetUp();
        gPathManager.SetAnalysis(&gAIContinentManager);
        mPlayer->GetParameters().mDifficultyLevel = 2;
        ZVGetUnitGrid().Reset(64, 64, 8);
        mLand = new ZVCPASGLand(mPlayer.get(), nullptr);
        mSubGroups.push_back(mLand);
        // Ten a row: the members from (10, 10), the enemies from (22, 10).
        for (int i = 0; i < kMembers; ++i) {
            ZVComplexUnit* u = Add(census::kSoldier, float(10 + i % 10), float(10 + i / 10));
            ZVGetUnitGrid().AddUnit(*u);
            mLand->AddUnit(u);
        }
        // Eight rows of ten, covering x 22 to 31 and y 10 to 17, so the task's point (26, 14) lies
        // inside the block.
        for (int i = 0; i < kEnemies; ++i) ZVGetUnitGrid().AddUnit(*AddEnemy(census::kSoldier, 22 + i % 10, 10 + i / 10));
        ZVCPAGTask task;
        task.mCode = kzvcpTaskAttackLocation;
        task.mLocation.mPoint = {26, 14};
        task.mTargetPlayer = 3;
        task.mValid = 1;
        mLand->StartTask(task);
        // The position (and with it the scanned rectangle) of all 40.
        U2DPoint<long> at;
        mLand->GetPosition(at, true, true);
        // If a member was refused, the benchmark is skipped and does not time a smaller group.
        return mLand->GetMembers().size() == size_t(kMembers);
    }
    // The global grid and path manager are emptied before TearDown, so they do not carry this
    // scene into the next benchmark.
    void Stop()
    {
        ZVGetUnitGrid().Clear();
        gPathManager.Reset();
        gPathManager.SetAnalysis(nullptr);
        TearDown();
    }
    // Needed only to make the class concrete; gtest declares it pure virtual.
    void TestBody() override {}
    void At(uint32_t now) { mTime = now; }

    ZVCPASGLand* mLand = nullptr;
};

void BM_LandThinkOfFortyUnitsWithEightyTargets(benchmark::State& state)
{
    LandScene scene;
    if (!scene.Start()) {
        state.SkipWithError("the members were not taken");
        scene.Stop();
        return;
    }
    uint32_t now = 1000;
    size_t targets = 0;
    for (auto _ : state) {
        // The fixture's clock and the argument get the same time. Each pass moves on by 2500, the
        // interval between two thoughts: 1000, 3500, 6000.
        scene.At(now);
        scene.mLand->SetShortDelay(now);
        now += 2500;
        targets = scene.mLand->mPrimaryTargets.size();
    }
    // Thinking with no targets would give a time that looks good and means nothing, so such a run
    // is marked as an error.
    if (targets == 0) state.SkipWithError("no target found");
    state.counters["targets"] = double(targets);
    scene.Stop();
}
BENCHMARK(BM_LandThinkOfFortyUnitsWithEightyTargets)->Unit(benchmark::kMicrosecond);

void BM_ScoreTargetAndChooseTargetOverEighty(benchmark::State& state)
{
    LandScene scene;
    // The order matters: the scan needs a started scene, and it fills the target list whose size
    // is checked last. This check also makes the use of element 0 below valid.
    if (!scene.Start() || !scene.mLand->ScanForTargets(1) || scene.mLand->mPrimaryTargets.size() < size_t(kEnemies)) {
        state.SkipWithError("the 80 targets were not found");
        scene.Stop();
        return;
    }
    ZVCPAttackSubGroupUnit* member = scene.mLand->GetMembers()[0];
    const bool choose = state.range(0) != 0;
    U2DPoint<long> tile;
    bool convert = false;
    for (auto _ : state) {
        if (choose)
            benchmark::DoNotOptimize(member->ChooseTarget(false, tile, convert));
        else
            benchmark::DoNotOptimize(member->ScoreTarget(scene.mLand->mPrimaryTargets[0], true));
    }
    state.counters["targets"] = double(scene.mLand->mPrimaryTargets.size());
    scene.Stop();
}
// 0: one ScoreTarget; 1: one ChooseTarget over the 80.
BENCHMARK(BM_ScoreTargetAndChooseTargetOverEighty)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
