// The economy's per-tick work of the classes: 200 citizens cutting wood
// (each tick a work step; every tenth tick each one searches for its next
// tree and its drop-off) and 30 mines producing (budget 2 ms a tick).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

class EconomyPlayer : public RTSPlayer {
public:
    explicit EconomyPlayer(uint32_t number) : RTSPlayer(UWideString("p"), number) {}
    uint32_t RecountPopulation() override { return 0; }
    bool IsTakingPart() override { return true; }
    void OnUnitRemoved(RTSUnit&) override {}
    long LoadUnit(uint32_t, uint32_t, FSFile&) override { return 9; }
    void OnUnitsRemoved() override {}
    void OnUnitRemoving(RTSUnit&) override {}
    long SaveUnit(RTSUnit&, uint32_t, uint32_t, FSFile&) override { return 9; }
};

class QuietSources : public ZVUnitClassSources {
public:
    void Report(const std::string&) const override {}
};

// Points at the benchmark's local vector for the upgrade lookup, whose lambda captures nothing; it
// is valid only while that function runs.
std::vector<std::unique_ptr<ZVUnitClassUpgrade>>* gStats = nullptr;

// Builds a class from a record holding little more than a name, an ID and a kind. The caller owns
// the reference returned and drops it with Dereference.
ZVUnitClass* MakeClass(const QuietSources& sources, int32_t id, int32_t kind)
{
    ZVTableRecord record(ZVTableLayout{0, 1936});
    record.SetText(0, 104, "Class");
    record.SetInt(116, id);
    record.SetInt(292, kind);
    record.SetByte(232, 1);
    ZVUnitClass* c = ZVCreateUnitClass(record, sources);
    c->mMaxHitPoints = 100;
    c->mUnitSetBits.Resize(512, false);
    // The flags need their full size before one is set, as is done for the centre's flag 39.
    c->mClassFlags.Resize(kzvClassFlagCount, false);
    return c;
}

void TwoHundredCitizensAndThirtyMinesOneTick(benchmark::State& state)
{
    QuietSources sources;
    URandom random{11};
    auto map = std::make_unique<ZVMap>(96, 96, 2, 0);
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> stats;
    gStats = &stats;
    ZVUnitServices& us = ZVGetUnitServices();
    us.mMap = map.get();
    us.mRandom = &random;
    us.mGetUpgrade = [](RTSPlayer*, int32_t id) -> ZVUnitClassUpgrade* {
        // A linear search over the four records; an ID without a record gives null. Its cost is
        // part of each lookup made during the timed loop.
        for (auto& s : *gStats)
            if (s->GetClass().mId == id) return s.get();
        return nullptr;
    };
    ZVRegisterCitizenServices();
    // Deliveries and mine income are swallowed by empty hooks, so the player's stock plays no part
    // in the measurement. They are assigned after the registration so that these are the values
    // that stay.
    ZVGetGatherServices().mDeliver = [](ZVComplexUnit&, ZVComplexUnit&, int32_t, int32_t) {};
    ZVGetMiningServices().mAddResource = [](RTSPlayer*, int32_t, int32_t) {};
    ZVUnitClass* citizen = MakeClass(sources, 900, 6);
    ZVUnitClass* tree = MakeClass(sources, 901, 1);
    tree->mResourceType = kzvResourceWood;
    ZVUnitClass* centre = MakeClass(sources, 902, 2);
    centre->mClassFlags.Set(39);
    centre->mResourceType = 1;
    ZVUnitClass* mine = MakeClass(sources, 1558, 24);
    mine->mResourceAmount = 10;
    // This order fixes the indices used below: stats[0] is the citizen's record and stats[3] the
    // mine's.
    for (ZVUnitClass* c : {citizen, tree, centre, mine}) {
        stats.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
    }
    // The load limit equals the wood in each tree, a million, so that citizens keep cutting
    // instead of filling up and the work per tick stays even.
    stats[0]->mCarryAmount = 1000000;
    stats[0]->mLineOfSight = 4.0f;
    stats[3]->mResourceValues[6] = 200;
    EconomyPlayer owner(1), nature(0);
    std::vector<ZVComplexUnit*> units;
    const auto make = [&](ZVUnitClass* c, float x, float y, RTSPlayer* p) {
        GETransformation t;
        t.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, p, 1);
        // IDs count up from 1: the centres take 1 to 4, then trees and citizens alternate, which
        // leaves the citizens the even IDs 6 to 404.
        u->SetID(uint32_t(units.size() + 1));
        u->mPosition = GE3DPoint(x, y, 0.0f);
        if (u->GetTile() != nullptr) c->AddToTile(*u);
        units.push_back(u);
        return u;
    };
    // The centres must be made before anything else, because units[0] serves below as the drop-off
    // of every gather goal.
    for (int i = 0; i < 4; ++i) owner.AddUnit(*make(centre, 30.0f + 10.0f * float(i), 30.0f, &owner), true);
    std::vector<ZVComplexUnit*> citizens;
    for (int i = 0; i < 200; ++i) {
        // The citizens stand in 10 rows of 20, two apart, from (26, 36) to (64, 54), each with its
        // own tree one to the right.
        const float x = 26.0f + float(i % 20) * 2.0f, y = 36.0f + float(i / 20) * 2.0f;
        ZVComplexUnit* t = make(tree, x + 1.0f, y, &nature);
        t->mHitPoints = 0;
        t->mResourceAmount = 1000000;
        ZVComplexUnit* c = make(citizen, x, y, &owner);
        owner.AddUnit(*c, true);
        c->AssignGoal(new ZVUGGather(t, units[0], true, false), false, 0);
        c->SetState(kzvStateGatherResource);
        citizens.push_back(c);
    }
    std::vector<ZVComplexUnit*> mines;
    for (int i = 0; i < 30; ++i) {
        ZVComplexUnit* m = make(mine, 20.0f + float(i) * 2.0f, 70.0f, &owner);
        ZVUCMiningBuilding::StartWork(*m);
        mines.push_back(m);
    }
    uint32_t tick = 0;
    for (auto _ : state) {
        ++tick;
        for (ZVComplexUnit* c : citizens) {
            citizen->Update(*c, 100);
            // Adding the ID spreads the searches over the ticks. As the citizens' IDs are even,
            // they fall on even ticks, 40 citizens at a time: tick 4 takes IDs 6, 16, 26 and so
            // on.
            if ((tick + c->GetID()) % 10 == 0) {
                // The cast is unchecked and relies on the gather goal from the set-up still being
                // the current one.
                auto* g = static_cast<ZVUGGather*>(c->GetCurrentGoal());
                // DoNotOptimize keeps the compiler from dropping a search whose result nobody
                // reads.
                benchmark::DoNotOptimize(ZVUCBasicCitizen::FindNextResource(*c, g->GetResource(), kzvResourceWood, {}));
                benchmark::DoNotOptimize(ZVUCBasicCitizen::FindNextWorkTarget(*c, false));
            }
        }
        for (ZVComplexUnit* m : mines) mine->Update(*m, 100);
    }
    // Goals and references between units are dropped for the whole list before any unit is
    // released, since each gather goal names a tree and a centre that are units in the same list.
    for (ZVComplexUnit* u : units) {
        u->StopAllGoals();
        u->ReleaseUnitReferences();
    }
    // The player gives up its units before the loop below releases the references held here.
    owner.ReleaseUnits();
    for (ZVComplexUnit* u : units) {
        u->RemoveFromWorld(0);
        u->ReleaseReference();
    }
    // The classes go after the units built from them, and the services are reset while the map and
    // random generator they point to still exist.
    for (ZVUnitClass* c : {citizen, tree, centre, mine}) c->Dereference();
    ZVGetUnitServices() = ZVUnitServices();
    ZVGetGatherServices() = ZVGatherServices();
    ZVGetMiningServices() = ZVMiningServices();
    gStats = nullptr;
}
BENCHMARK(TwoHundredCitizensAndThirtyMinesOneTick)->Unit(benchmark::kMillisecond);

} // namespace
