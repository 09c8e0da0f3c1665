// Twenty citizens gathering wood at one storage: one step of every
// gatherer's round (walk a tile toward the target, work at the tree,
// unload at the storage) through the gather goal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// Running total of the amounts the deliver hook receives. It sits outside the scene so the
// benchmark can zero it after setup and read it after the loop.
int64_t gDelivered = 0;

struct GatherScene {
    GatherScene()
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        // The gather services are shared by the whole program, so the old set is kept here and put
        // back by the destructor after the units are gone.
        saved = ZVGetGatherServices();
        ZVGetGatherServices().mDeliver = [](ZVComplexUnit&, ZVComplexUnit&, int32_t, int32_t amount) {
            gDelivered += amount;
        };
        citizen = ZVMakeSceneUnitClass(990, 6, "Citizen");
        tree = ZVMakeSceneUnitClass(992, 1, "Tree");
        tree->mResourceType = kzvResourceWood;
        store = ZVMakeSceneUnitClass(993, 2, "Storage");
        for (ZVUnitClass* c : {citizen, tree, store}) c->mMaxHitPoints = 100;
        citizenStats = std::make_unique<ZVUnitClassUpgrade>(*citizen);
        citizenStats->mCarryAmount = 10;
        treeStats = std::make_unique<ZVUnitClassUpgrade>(*tree);
        storeStats = std::make_unique<ZVUnitClassUpgrade>(*store);
        const float x0 = float(walk.GetOrigin() + 4), y0 = float(walk.GetOrigin() + 4);
        storage = Add(*store, *storeStats, x0, y0 + 10.0f);
        for (int32_t i = 0; i < 20; ++i) {
            ZVComplexUnit* t = Add(*tree, *treeStats, x0 + 6.0f, y0 + float(i));
            // Add gives a unit 100 hit points, so the zero that marks the tree as felled has to be
            // written after it returns.
            t->mHitPoints = 0; // felled
            // 1 << 30 is 1,073,741,824, against a carry amount of 10, so running out of wood does
            // not end the rounds during a measurement.
            t->mResourceAmount = 1 << 30;
            ZVComplexUnit* u = Add(*citizen, *citizenStats, x0 + 1.0f, y0 + float(i));
            auto* goal = new ZVUGGather(t, storage, true, false);
            u->AssignGoal(goal, false, 0);
            gatherers.push_back({u, goal});
        }
    }
    ~GatherScene()
    {
        // Goals and unit references are dropped on all units before any unit is released, because
        // the gather goals point at trees and at the storage, which sit in the same list. The
        // upgrades and then the classes follow, since the units were built on them.
        for (ZVComplexUnit* u : units) {
            u->ClearGoalQueue(0);
            u->ReleaseUnitReferences();
        }
        for (ZVComplexUnit* u : units) u->ReleaseReference();
        citizenStats.reset();
        treeStats.reset();
        storeStats.reset();
        for (ZVUnitClass* c : {citizen, tree, store}) c->Dereference();
        ZVGetGatherServices() = saved;
    }
    ZVComplexUnit* Add(ZVUnitClass& c, ZVUnitClassUpgrade& stats, float x, float y)
    {
        GETransformation t;
        t.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(&c, t, walk.GetPlayer(0), 1);
        // The id is taken before the push, so the storage gets 5000, the first tree 5001 and the
        // first citizen 5002.
        u->SetID(uint32_t(5000 + units.size()));
        u->SetStats(&stats);
        u->mHitPoints = 100;
        units.push_back(u);
        return u;
    }
    // The behaviour script's round, one step: walk a tile, work, unload.
    static void Step(ZVComplexUnit& u, ZVUGGather& g)
    {
        const auto enter = [&](uint32_t state) {
            u.SetState(int32_t(state));
            g.PerformState(&u);
        };
        // Moves at most one tile on each axis and returns true, without moving, once both
        // distances are 1 or less. The first citizen starts 5 tiles left of its tree: four calls
        // move it, the fifth reports arrival. From there the storage is 5 left and 10 up in y, so
        // it takes four diagonal and five straight steps.
        const auto walkTo = [&](const ZVUnit& target) {
            const float dx = target.GetPosition3D().GetX() - u.mLocation.GetX();
            const float dy = target.GetPosition3D().GetY() - u.mLocation.GetY();
            if (std::fabs(dx) <= 1.0f && std::fabs(dy) <= 1.0f) return true;
            const float sx = std::fabs(dx) > 1.0f ? (dx > 0 ? 1.0f : -1.0f) : 0.0f;
            const float sy = std::fabs(dy) > 1.0f ? (dy > 0 ? 1.0f : -1.0f) : 0.0f;
            u.SetPosition(GE3DPoint(u.mLocation.GetX() + sx, u.mLocation.GetY() + sy, 0.0f), false);
            return false;
        };
        switch (uint32_t(u.GetStateCode())) {
        case kzvStateMoveToResource:
            if (walkTo(*g.GetResource())) enter(kzvStateGatherResource);
            break;
        case kzvStateGatherResource:
            g.DoWork(&u);
            // DoWork itself switches the unit to this state. The state is performed and the walk
            // to the storage entered within the same step, so no step is spent on the
            // notification.
            if (uint32_t(u.GetStateCode()) == kzvStateNotifyWaitingCitizen) {
                g.PerformState(&u);
                enter(kzvStateMoveToStorage);
            }
            break;
        case kzvStateMoveToStorage:
            if (walkTo(*g.GetStorage())) {
                enter(kzvStateAddResourceToStorage);
                enter(kzvStateMoveToResource);
            }
            break;
        // A state outside the round, such as the one a unit has before its first step, leads into
        // the walk to the tree.
        default: enter(kzvStateMoveToResource); break;
        }
    }

    ZVWalkScene walk{ZVWalkSceneOptions{32, 0, false}};
    ZVGatherServices saved;
    ZVUnitClass* citizen = nullptr;
    ZVUnitClass* tree = nullptr;
    ZVUnitClass* store = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> citizenStats, treeStats, storeStats;
    ZVComplexUnit* storage = nullptr;
    std::vector<ZVComplexUnit*> units;
    struct Gatherer {
        ZVComplexUnit* unit;
        ZVUGGather* goal;
    };
    std::vector<Gatherer> gatherers;
};

void TwentyCitizensGatheringAtOneStorage(benchmark::State& state)
{
    GatherScene scene;
    // Zeroed after the scene is built, so the counter covers the measured loop. The library may
    // call this function several times with different iteration counts, and each call builds its
    // own scene.
    gDelivered = 0;
    for (auto _ : state) {
        for (const GatherScene::Gatherer& g : scene.gatherers) GatherScene::Step(*g.unit, *g.goal);
        benchmark::ClobberMemory();
    }
    state.counters["delivered"] = double(gDelivered);
}

} // namespace

BENCHMARK(TwentyCitizensGatheringAtOneStorage)->Unit(benchmark::kMicrosecond);
