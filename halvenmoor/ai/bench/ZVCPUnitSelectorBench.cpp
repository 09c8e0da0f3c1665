// The computer players' unit selector: one SelectUnits for a counter force of
// 10 against an enemy of 6 soldiers and 4 archers, on the military fixture's
// classes (soldiers and archers that counter each other), with the draws
// answered by their lowest value.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "halvenmoor/ai/strategy/ZVCPUnitSelector.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"

namespace {

class SelectorScene : public military::Military {
public:
    void Start()
    {
        SetUp();
        // The family numbers cross over: soldiers are family 10 and list 11, archers are family 11
        // and list 10, so a force picked against either class has a counter among these two.
        for (auto [id, family, counter] : {std::tuple{census::kSoldier, 10, 11}, std::tuple{census::kArcher, 11, 10}}) {
            ZVUnitClass* c = ZVGetUnitClass(id);
            c->mUnitType = family;
            c->mCounterFamilies = {counter, 0, 0};
            c->mClassFlags.Set(5);
        }
        ZVCPServices& services = ZVGetComputerPlayerServices();
        // Both draws return fixed values, the lower bound and 0.0, so each iteration makes its
        // choice from the same numbers and the timings can be compared between runs.
        services.mRandomBetween = [](int32_t lo, int32_t) { return lo; };
        services.mRandomUnit = [] { return 0.0; };
        mSelector = std::make_unique<ZVCPUnitSelector>(*mPlayer);
        mSelector->GetPeers().mReleasableUnits = [](int32_t) { return 20; };
        mPlayer->GetParameters().mAttackGroupPercentageToBeRPSUnits = 0.6f;
        mPlayer->GetParameters().mLandFavorite = 0;
        for (int i = 0; i < 6; ++i) AddEnemy(census::kSoldier, 20 + i, 20);
        for (int i = 0; i < 4; ++i) AddEnemy(census::kArcher, 20 + i, 22);
    }
    void Stop()
    {
        // The selector was built on *mPlayer, so it goes before TearDown() takes the fixture
        // apart.
        mSelector.reset();
        TearDown();
    }
    // Builds a fresh request for 10 units with a single requirement. SelectUnits writes its choice
    // into mSelectedClassIDs of the group it is given, so a reused group would carry the previous
    // iteration's result into the next one.
    ZVCPUnitSelectionGroup Group() const
    {
        ZVCPUnitSelectionGroup g;
        g.mPlayer = mPlayer.get();
        g.mTargetPlayer = mEnemy.get();
        g.mStrategy.mKindCode = 0;
        g.mStrategy.mUnitTotal = 10;
        g.mStrategy.mFlag = 1;
        g.mStrategy.AddRequirement(ZVCPUnitRequirement(0, 0));
        return g;
    }
    void TestBody() override {}

    std::unique_ptr<ZVCPUnitSelector> mSelector;
};

void BM_SelectUnitsForACounterForce(benchmark::State& state)
{
    SelectorScene scene;
    scene.Start();
    size_t chosen = 0;
    for (auto _ : state) {
        // The group is made inside the loop, so its construction is part of the time measured.
        ZVCPUnitSelectionGroup g = scene.Group();
        scene.mSelector->SelectUnits(g);
        chosen = g.mSelectedClassIDs.size();
        benchmark::DoNotOptimize(chosen);
    }
    if (chosen == 0) state.SkipWithError("no class chosen");
    state.counters["chosen"] = double(chosen);
    scene.Stop();
}
BENCHMARK(BM_SelectUnitsForACounterForce)->Unit(benchmark::kMicrosecond);

} // namespace
