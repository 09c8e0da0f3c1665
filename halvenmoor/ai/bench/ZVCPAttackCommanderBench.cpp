// The computer players' attack commander: one Update over 20 groups of the
// tactics fixture's kinds (two gathering groups of soldiers and ships on a
// map of land and water, 18 task groups of one soldier each), every group
// within the route budget, one update a game second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

namespace {

constexpr long kShore = 32;

class BenchSubGroup : public ZVCPAttackSubGroup {
public:
    BenchSubGroup(ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) : ZVCPAttackSubGroup(p, g, k) {}
    void GatherTargets(const U2DRectangle<long>&, int32_t) override {}
    void PlanKindMove() override {}
};

class CommanderScene : public tactics::Tactics {
public:
    bool Start()
    {
        SetUp();
        for (long y = 0; y < mField.mWidth; ++y)
            for (long x = kShore; x < mField.mWidth; ++x) mField.Water(x, y);
        Reanalyze();
        for (int32_t kind : {int32_t(kzvcpSubGroupLand), int32_t(kzvcpSubGroupSea)})
            ZVCPSetSubGroupMaker(kind, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) -> ZVCPAttackSubGroup* {
                return new BenchSubGroup(p, g, k);
            });
        for (int i = 0; i < 12; ++i)
            if (!Cmd().AddUnit(Add(census::kSoldier, float(4 + i), 6.0f))) return false;
        for (int i = 0; i < 2; ++i)
            if (!Cmd().AddUnit(Add(military::kShip, float(40 + i), 6.0f))) return false;
        for (int i = 0; i < 18; ++i) {
            // A task that names a place: one naming only its target player
            // is not taken at forming.
            ZVCPAGTask task;
            task.mCode = kzvcpTaskGoTo;
            ZVCPCombatStrategy strategy;
            ZVComplexUnit* unit = Add(census::kSoldier, float(4 + i), float(20 + i % 4));
            if (Cmd().CreateAttackGroup(task, strategy, {unit->GetID()}) == nullptr) return false;
        }
        return Cmd().GetGroups().size() == 20;
    }
    void Stop()
    {
        Cmd().DiscardAllGroups();
        for (int32_t kind = 0; kind <= kzvcpMaxSubGroupKind; ++kind) ZVCPSetSubGroupMaker(kind, {});
        TearDown();
    }
    ZVCPAttackCommander& Cmd() { return mPlayer->GetCombatManager().GetAttackCommander(); }
    void TestBody() override {}
};

void BM_CommanderUpdateOverTwentyGroups(benchmark::State& state)
{
    CommanderScene scene;
    if (!scene.Start()) {
        state.SkipWithError("the 20 groups were not made");
        scene.Stop();
        return;
    }
    uint32_t now = 1000;
    for (auto _ : state) {
        scene.Cmd().Update(now);
        now += 1000;
    }
    state.counters["groups"] = double(scene.Cmd().GetGroups().size());
    scene.Stop();
}
BENCHMARK(BM_CommanderUpdateOverTwentyGroups)->Unit(benchmark::kMicrosecond);

} // namespace
