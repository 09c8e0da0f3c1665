// A plague spreading among 300 clustered units: one simulation step (100
// ms) of its contagion group, which hurts its members and, once a second,
// draws for every unit within the spread radius of each member.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/calamities/ZVContagionRandom.h"
#include "halvenmoor/calamities/tests/ZonePlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

ZVUnitClassUpgrade* gStats = nullptr;
ZVUnitClassUpgrade* StatsOf(RTSPlayer*, int32_t) { return gStats; }

uint64_t gDraw = 1;
double Draw()
{
    gDraw = gDraw * 6364136223846793005ull + 1442695040888963407ull;
    return double(uint32_t(gDraw >> 33)) / 2147483648.0;
}

// The sample plague's values (spread radius 3 tiles at half a chance a
// second, 5 damage a step of a second), with no bound on the units it takes
// in, and every unit one it may take.
class ClusterPlague : public ZVPlagueFunctor {
public:
    ClusterPlague() : ZVPlagueFunctor(3.0f, 0.5f, 5, 1000, 1, 100000, 3) {}
    bool CanAffect(const ZVCalamity*, const ZVComplexUnit&) const override { return true; }
    // The units are kept alive: the step measured is a step of a plague
    // that still holds them all.
    void UpdateUnit(ZVComplexUnit& unit, float, ZVCalamity&) override { unit.mHitPoints = 50; }
};

class PlagueClass : public ZVLocationCalamityClass {
public:
    static constexpr uint32_t kType = 7;
    PlagueClass()
    {
        mType = kType;
        mKind = 16;
        mDurationMs = 1.0e9f;
    }
    ZVCalamityClass* Clone() const override { return new PlagueClass(*this); }
    bool Start(ZVCalamity&) override { return true; }
    ZVContagionFunctor* GetContagionFunctor() const override { return const_cast<ClusterPlague*>(&mFunctor); }
    ClusterPlague mFunctor;
};

// 300 units in a square of 18 x 18 tiles, a unit a tile, the plague
// holding the first.
class PlagueWorld {
public:
    PlagueWorld()
    {
        maptest::InstallTables();
        ZVSightBuildRings();
        mMap = std::make_unique<ZVMap>(48, 48, 3, maptest::kMeadow);
        ZVGetUnitServices().mMap = mMap.get();
        ZVGetUnitServices().mGetUpgrade = &StatsOf;
        mOwner = std::make_unique<ZVPlayer>(UWideString("owner"), 1);
        ZVTableRecord record = MakeClassRecord(40, 5, "walker");
        mClass = ZVCreateUnitClass(record, mSources);
        mClass->mMaxHitPoints = 50;
        mStats = std::make_unique<ZVUnitClassUpgrade>(*mClass);
        mStats->mMaxHitPoints = 50;
        gStats = mStats.get();
        for (int i = 0; i < 300; ++i)
            zoneplace::Place(mClass, *mOwner, uint32_t(i + 1), float(i % 18 - 9), float(i / 18 - 9), mUnits);
        ZVSetContagionRandomSource(&Draw);
        ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
        manager.ClearCalamityClasses();
        manager.SetCalamityClass(PlagueClass());
        manager.CastLocationCalamity(PlagueClass::kType, 0xFFFFFFFFu, GE3DPoint(zoneplace::kOrigin, zoneplace::kOrigin, 0),
                                     1);
        mCalamity = manager.GetActiveCalamities().back().get();
        mFunctor = manager.GetCalamityClassAt(PlagueClass::kType)->GetContagionFunctor();
        mGroup = mGroups.CreateContagionHelper(mFunctor, mCalamity, mUnits.front());
    }
    ~PlagueWorld()
    {
        mGroups.DestroyContagionHelper(mGroup);
        ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        ZVSetContagionRandomSource(nullptr);
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        mClass->Dereference();
        gStats = nullptr;
        ZVGetUnitServices() = ZVUnitServices();
        mMap.reset();
        ZVClearAllTables();
    }
    size_t Members() const
    {
        const ZVContagionHelper* group = mGroups.GetContagionHelper(mGroup);
        return group != nullptr ? group->GetUnits().size() : 0;
    }

    FixtureSources mSources;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<ZVPlayer> mOwner;
    ZVUnitClass* mClass = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mStats;
    std::vector<ZVComplexUnit*> mUnits;
    ZVContagionManager mGroups;
    ZVCalamity* mCalamity = nullptr;
    ZVContagionFunctor* mFunctor = nullptr;
    uint32_t mGroup = 0;
};

// One step of 100 ms. The plague takes the cluster in over its first
// seconds; a fixed count of steps keeps the measure that of a plague
// holding (nearly) all 300 for most of it.
void BM_PlagueStepAmong300ClusteredUnits(benchmark::State& state)
{
    PlagueWorld world;
    ZVContagionHelper* group = world.mGroups.GetContagionHelper(world.mGroup);
    if (group == nullptr) {
        state.SkipWithError("no contagion group");
        return;
    }
    for (auto _ : state) group->Advance(100.0f);
    state.counters["members"] = double(world.Members());
}
BENCHMARK(BM_PlagueStepAmong300ClusteredUnits)->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace
