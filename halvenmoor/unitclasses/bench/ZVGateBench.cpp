// A gate's opening-range test with 300 units around it, none of which may
// open it, so every one is examined (budget 20 us a test).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

class GatePlayer : public RTSPlayer {
public:
    explicit GatePlayer(uint32_t number) : RTSPlayer(UWideString("p"), number) {}
    uint32_t RecountPopulation() override { return 0; }
    bool IsTakingPart() override { return true; }
    void OnUnitRemoved(RTSUnit&) override {}
    long LoadUnit(uint32_t, uint32_t, FSFile&) override { return 9; }
    void OnUnitsRemoved() override {}
    void OnUnitRemoving(RTSUnit&) override {}
    long SaveUnit(RTSUnit&, uint32_t, uint32_t, FSFile&) override { return 9; }
};

class GateSources : public ZVUnitClassSources {
public:
    void Report(const std::string&) const override {}
};

// Both globals point at locals of the benchmark, for hooks whose lambdas capture nothing.
std::vector<ZVComplexUnit*>* gNear = nullptr;
ZVUnitClassUpgrade* gGateStats = nullptr;

ZVUnitClass* MakeClass(int32_t id, int32_t kind, const GateSources& sources)
{
    ZVTableRecord r(ZVTableLayout{0, 1936});
    r.SetText(0, 104, "Class");
    r.SetInt(116, id);
    r.SetInt(292, kind);
    r.SetByte(232, 1);
    r.SetInt(900, kzvEmptyTechSlot);
    ZVUnitClass* c = ZVCreateUnitClass(r, sources);
    c->mUnitSetBits.Resize(512, false);
    c->mClassFlags.Resize(kzvClassFlagCount, false);
    return c;
}

void GateOpeningRange300(benchmark::State& state)
{
    auto map = std::make_unique<ZVMap>(64, 64, 2, 0);
    ZVGetUnitServices().mMap = map.get();
    GateSources sources;
    ZVUnitClass* gate = MakeClass(31, 25, sources);
    ZVUnitClass* walker = MakeClass(40, 5, sources);
    walker->mMovementDomain = kzvDomainLand;
    ZVUnitClassUpgrade stats(*walker);
    stats.mMaxVelocity = 2.0f;
    stats.mMaxHitPoints = 50;
    gGateStats = &stats;
    // The lookup ignores the class ID, so the walker's record also answers for the gate.
    ZVGetUnitServices().mGetUpgrade = [](RTSPlayer*, int32_t) { return gGateStats; };
    GatePlayer owner(1), enemy(2);
    GETransformation t;
    std::vector<ZVComplexUnit*> parts, near;
    for (int i = 0; i < 5; ++i) {
        t.SetPosition(30.0f + float(i), 30.0f, 0.0f);
        parts.push_back(ZVComplexUnit::Create(gate, t, &owner, 1));
    }
    // The links run 4, 0, 3, 1, 2, so the chain ends at parts[2]. With the parts at x 30 to 34,
    // that is the middle one, at x 32, and it is the part the test is called on.
    parts[4]->SetLinkedChild(parts[0]);
    parts[0]->SetLinkedChild(parts[3]);
    parts[3]->SetLinkedChild(parts[1]);
    parts[1]->SetLinkedChild(parts[2]);
    for (int i = 0; i < 300; ++i) {
        // The walkers form 15 rows of 20 across x 31 to 33.28 and y 29 to 31.1, packed around the
        // gate's middle part.
        t.SetPosition(31.0f + float(i % 20) * 0.12f, 29.0f + float(i / 20) * 0.15f, 0.0f);
        // The walkers belong to the other player, so no early match ends the test before all 300
        // have been looked at.
        ZVComplexUnit* u = ZVComplexUnit::Create(walker, t, &enemy, 1);
        u->mHitPoints = 50;
        near.push_back(u);
    }
    gNear = &near;
    // The hook ignores the centre and radius and appends all 300 units, so the time measured
    // covers the gate's examination of them and not a spatial search.
    ZVGetEconomyServices().mCollectUnitsInRadius = [](const GE3DPoint&, float, std::vector<ZVComplexUnit*>& out) {
        out.insert(out.end(), gNear->begin(), gNear->end());
    };
    for (auto _ : state) benchmark::DoNotOptimize(ZVUCGate::IsUnitInOpeningRange(*parts[2]));
    // The hook reads the near list, so it is removed before those units are released.
    ZVGetEconomyServices() = ZVEconomyServices();
    for (ZVComplexUnit* u : near) u->ReleaseReference();
    // The parts are linked to one another, so every link is cut before the first part is released.
    for (ZVComplexUnit* u : parts) u->ReleaseUnitReferences();
    for (ZVComplexUnit* u : parts) u->ReleaseReference();
    ZVGetUnitServices() = ZVUnitServices();
    // The classes are dropped last, once no gate part or walker made from them is left.
    gate->Dereference();
    walker->Dereference();
}
BENCHMARK(GateOpeningRange300)->Unit(benchmark::kMicrosecond);

} // namespace
