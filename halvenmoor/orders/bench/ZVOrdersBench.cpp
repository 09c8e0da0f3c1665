// The script step of 1,000 units, a target search among 50 enemies, a
// move order to 200 units and radius queries among 2,000 units.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <set>
#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/world/ZVMap.h"
#include "corvane/util/URandom.h"
#include <cmath>
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/ZVTile.h"

namespace {

// Builds the smallest record the benchmarks need, addressed by byte offset: the id goes to 116 and
// the kind to 292. The nine tech slots filled by the loop lie 4 bytes apart, from 368 to 400.
ZVTableRecord ClassRecord(int32_t id, int32_t kind)
{
    ZVTableRecord record(ZVTableLayout{0, 1936});
    record.SetText(0, 104, "bench");
    record.SetInt(116, id);
    record.SetInt(292, kind);
    record.SetByte(232, 1);
    for (uint32_t offset : {300u, 304u, 580u, 924u}) record.SetInt(offset, -1);
    record.SetInt(900, kzvEmptyTechSlot);
    for (uint32_t i = 0; i < 9; ++i) record.SetInt(368 + 4 * i, kzvEmptyTechSlot);
    return record;
}

// True for ids divisible by 8. With the ids 1 to 1000 that Scene::Make hands out, 125 units pass,
// so the script step sees a steady mix of both outcomes.
bool Sometimes(ZVComplexUnit* unit, ZVUnitGoal*) { return (unit->GetID() & 7) == 0; }
bool Never(ZVComplexUnit*, ZVUnitGoal*) { return false; }
ZVConditionTest Tests(uint32_t code) { return code == 5015 ? &Sometimes : &Never; }

// The upgrade hook is a plain function without access to a scene, so the current scene leaves its
// stats here. Two scenes alive at once would share the stats of the later one.
ZVUnitClassUpgrade* gStats = nullptr;
ZVUnitClassUpgrade* StatsOf(RTSPlayer*, int32_t) { return gStats; }

struct Scene {
    explicit Scene(int32_t kind = 5)
    {
        ZVGetUnitServices().mGetUpgrade = &StatsOf;
        unitClass = ZVCreateUnitClass(ClassRecord(10, kind), ZVGetUnitClassSources());
        unitClass->mRange = 4.0f;
        unitClass->mMovementDomain = kzvDomainLand;
        stats = std::make_unique<ZVUnitClassUpgrade>(*unitClass);
        stats->mLineOfSight = 8;
        stats->mMaxVelocity = 2;
        stats->mAttack = 5;
        gStats = stats.get();
    }
    ~Scene()
    {
        // Units go first, while their class, stats and tile still exist. The services are then
        // replaced as a whole, which also drops hooks a benchmark has set beside the upgrade
        // lookup. The stats object itself is freed after this body, when the members are
        // destroyed.
        for (ZVComplexUnit* u : units) u->ReleaseReference();
        unitClass->Dereference();
        ZVGetUnitServices() = ZVUnitServices();
        gStats = nullptr;
    }
    // Creates a unit the scene owns and releases. Ids count up from 1. The scene's single tile
    // object serves all units, while the tile position is each unit's own coordinates cut to whole
    // numbers, so (20.7, 3.2) is stored as (20, 3).
    ZVComplexUnit* Make(float x, float y, RTSPlayer* owner = nullptr)
    {
        GETransformation at;
        at.SetPosition(x, y, 0);
        ZVComplexUnit* u = ZVComplexUnit::Create(unitClass, at, owner, 1);
        u->SetID(uint32_t(units.size() + 1));
        u->SetTile(&tile);
        u->SetTilePosition(int32_t(x), int32_t(y));
        u->mHitPoints = 100;
        units.push_back(u);
        return u;
    }
    ZVUnitClass* unitClass = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> stats;
    std::vector<ZVComplexUnit*> units;
    ZVTile tile;
};

void ScriptStepOf1000Units(benchmark::State& state)
{
    ZVUnitStateMap states;
    ZVParseUnitScriptText("CheckRange { EnemyUnitInLOS true(AttackEnemyUnit) UnitInWeaponRange true(Idle) "
                          "NoTargetUnit true(Idle) } AttackEnemyUnit { EnemyUnitInLOS true(CheckRange) }",
                          states);
    // The finder has to be in place before the handlers are filled below. It is registered for
    // kind 5, the kind Scene uses by default and the one in the set passed along.
    ZVSetKindConditionFinder(5, &Tests);
    Scene scene;
    std::vector<ZVComplexUnit*> units;
    for (int i = 0; i < 1000; ++i) units.push_back(scene.Make(float(i % 40), float(i / 40)));
    std::set<uint32_t> kinds{5};
    for (auto& [code, action] : states.mStates)
        for (ZVUnitTrigger* rule : action->mRules)
            for (ZVConditionPair& c : rule->mConditions) ZVFillConditionHandler(c.first, c.second, kinds);
    for (auto& [code, action] : states.mStates)
        for (ZVUnitTrigger* rule : action->mRules) {
            // Rules hold their target as a code after parsing; here it becomes a pointer that
            // Evaluate can hand out. Enter supplies a state when Find has none, which matters for
            // a name such as Idle that the script uses as a target without giving it a block.
            rule->mTrueState = states.Find(rule->mTrueCode);
            if (rule->mTrueState == nullptr) rule->mTrueState = states.Enter(rule->mTrueCode);
        }
    const ZVUnitAction* check = states.Find(2013);
    for (auto _ : state) {
        int changes = 0;
        for (ZVComplexUnit* u : units) {
            // The chosen state is not applied to the unit; the results are summed and kept alive
            // by DoNotOptimize, so the work cannot be optimised away.
            ZVUnitAction* next = nullptr;
            changes += check->Evaluate(*u, next);
        }
        benchmark::DoNotOptimize(changes);
    }
    ZVSetKindConditionFinder(5, nullptr);
    ZVFreeUnitScripts();
}
BENCHMARK(ScriptStepOf1000Units);

std::vector<ZVComplexUnit*> gEnemies;
// Stands in for the world's enumeration: it ignores the area and offers the whole enemy list,
// stopping as soon as the search reports that it is done.
void OfferEnemies(ZVUUTargetSearch& search, const ZVTargetArea&, bool)
{
    for (ZVComplexUnit* u : gEnemies) {
        if (search.IsDone()) return;
        search.Consider(u);
    }
}
bool Weights(std::array<ZVTargetingWeights, 3>& out)
{
    for (ZVTargetingWeights& w : out) w = ZVTargetingWeights{50, 0, 60, 5, 20, -1, 40, 100, 25, 1000000};
    return true;
}
float FullHit(const ZVComplexUnit&, const ZVComplexUnit&) { return 1.0f; }

void TargetSearchAmong50Enemies(benchmark::State& state)
{
    Scene scene(5);
    ZVGetTargetSearchServices().mEnumerateCandidates = &OfferEnemies;
    ZVGetTargetSearchServices().mGetWeights = &Weights;
    ZVGetTargetSearchServices().mToHitFactor = &FullHit;
    // Static, so the players are made once and outlive the scenes of repeated runs, whose units
    // name them as owners.
    static TestPlayer us(UWideString("a"), 1), them(UWideString("b"), 2);
    ZVComplexUnit* archer = scene.Make(20, 20, &us);
    gEnemies.clear();
    // Eight enemies to a row from (16, 16), the last at (17, 22). The archer at (20, 20) stands
    // among them; enemy 36 has exactly its position.
    for (int i = 0; i < 50; ++i) gEnemies.push_back(scene.Make(16.0f + float(i % 8), 16.0f + float(i / 8), &them));
    for (auto _ : state) benchmark::DoNotOptimize(ZVUUFindAutoTarget(*archer));
    // The list holds plain pointers to units the scene releases on return, so it is emptied first.
    gEnemies.clear();
    ZVResetTargetSearchServices();
}
BENCHMARK(TargetSearchAmong50Enemies);

float Cap(size_t) { return 1.5f; }

void MoveOrderTo200Units(benchmark::State& state)
{
    Scene scene;
    ZVSetGroupWorldConstantReader(&Cap);
    auto* selection = new ZVSelectedGroup(nullptr);
    for (int i = 0; i < 200; ++i) selection->AddUnitOrdered(scene.Make(float(i % 20), float(i / 20)), false);
    for (auto _ : state) {
        // Creating, filling and dropping the group are part of the measured time, not just issuing
        // the order. From the second iteration on, the units still carry goals from the order
        // before.
        auto* group = new ZVActiveGroup(nullptr);
        group->AssignUnits(*selection, 0, 2, kzvGoalLocation);
        group->SetGoal(new ZVUGLocation(GE3DPoint(60, 60, 0), true, true, true, 0.5f, false, 0, false, false, false),
                       false);
        group->SetAction(kzvActionMove);
        group->IssueGoal();
        // The members leave before the reference is dropped, because a unit points at its active
        // group while it belongs to one.
        group->RemoveAllUnits();
        group->Dereference();
    }
    for (ZVComplexUnit* u : scene.units) u->StopAllGoals();
    selection->Dereference();
    ZVSetGroupWorldConstantReader(nullptr);
}
BENCHMARK(MoveOrderTo200Units);

// Radius queries of 8 tiles among 2,000 units on a 160 x 160 map (the
// queries a second are the rate the benchmark reports), through the tiles'
// unit lists or through the unit grid.
template <class Query>
void RadiusQueries(benchmark::State& state, Query query)
{
    Scene scene;
    ZVMap map(160, 160, 2, 0);
    ZVGetUnitServices().mMap = &map;
    ZVGetUnitGrid().Reset(160, 160, 8);
    // The fixed seed gives both query variants the same placement, so their times can be compared.
    URandom placement(17);
    std::vector<ZVComplexUnit*> placed;
    while (placed.size() < 2000) {
        const float x = float(placement.Generate()) * 159.0f, y = float(placement.Generate()) * 159.0f;
        // A point whose rounded position has no tile is dropped and drawn again; the loop counts
        // placed units, not attempts. Scaling by 159 and not 160 keeps a draw of 1.0 on the last
        // tile index.
        if (map.GetTileAt(static_cast<unsigned long>(std::lround(x)), static_cast<unsigned long>(std::lround(y))) ==
            nullptr)
            continue;
        GETransformation at;
        at.SetPosition(x, y, 0);
        ZVComplexUnit* u = ZVComplexUnit::Create(scene.unitClass, at, nullptr, 1);
        u->mHitPoints = 100;
        u->mPosition = GE3DPoint(x, y, 0.0f);
        // The unit is entered in its tile's list and in the grid, so either query finds the same
        // population.
        scene.unitClass->AddToTile(*u);
        ZVGetUnitGrid().AddUnit(*u);
        placed.push_back(u);
    }
    ZVUnitList found;
    size_t i = 0;
    for (auto _ : state) {
        // The centres run through the units in order and wrap around: query 2,001 starts again at
        // the first unit.
        const ZVComplexUnit* centre = placed[i++ % placed.size()];
        benchmark::DoNotOptimize(query(centre->mPosition.GetX(), centre->mPosition.GetY(), 8.0f, found));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    ZVGetUnitGrid().Reset(0, 0, 1);
    // Units leave the world while the map is still bound and alive. The map is a local, so the
    // service pointer to it is cleared last, before the function returns.
    for (ZVComplexUnit* u : placed) {
        u->RemoveFromWorld(0);
        u->ReleaseReference();
    }
    ZVGetUnitServices().mMap = nullptr;
}
void RadiusQueriesAmong2000Units(benchmark::State& state) { RadiusQueries(state, ZVUUCollectUnitsInRadiusByTiles); }
BENCHMARK(RadiusQueriesAmong2000Units);
void RadiusQueriesAmong2000UnitsByGrid(benchmark::State& state) { RadiusQueries(state, ZVUUCollectUnitsInRadius); }
BENCHMARK(RadiusQueriesAmong2000UnitsByGrid);

bool Clear(const ZVComplexUnit&, const ZVComplexUnit&) { return true; }
bool InReach(ZVComplexUnit&, const ZVComplexUnit&) { return true; }

// Automatic target searches among 2,000 armed units of two players on a
// 160 x 160 map through the default enumeration: the unit grid while the
// units' map is bound, or (no map bound) the live units in id order. The
// line of fire and the firing position count as clear, so both read the
// same candidates.
void AutoTargetSearchesAmong2000Units(benchmark::State& state)
{
    // Argument 1 keeps the map bound and measures the grid; argument 0 unbinds it and measures the
    // pass over the live units.
    const bool byGrid = state.range(0) != 0;
    Scene scene;
    ZVMap map(160, 160, 2, 0);
    ZVGetUnitServices().mMap = &map;
    ZVGetUnitGrid().Reset(160, 160, 8);
    ZVGetTargetSearchServices().mGetWeights = &Weights;
    ZVGetTargetSearchServices().mToHitFactor = &FullHit;
    ZVGetTargetSearchServices().mLineOfFireClear = &Clear;
    ZVGetTargetSearchServices().mCanReachFiringPosition = &InReach;
    static TestPlayer us(UWideString("a"), 1), them(UWideString("b"), 2);
    URandom placement(23);
    std::vector<ZVComplexUnit*> placed;
    while (placed.size() < 2000) {
        const float x = float(placement.Generate()) * 159.0f, y = float(placement.Generate()) * 159.0f;
        if (map.GetTileAt(static_cast<unsigned long>(std::lround(x)), static_cast<unsigned long>(std::lround(y))) ==
            nullptr)
            continue;
        GETransformation at;
        at.SetPosition(x, y, 0);
        // Even places go to one player and odd ones to the other, 1,000 units each, mixed evenly
        // over the map.
        ZVComplexUnit* u = ZVComplexUnit::Create(scene.unitClass, at, placed.size() % 2 == 0 ? &us : &them, 1);
        u->SetID(uint32_t(placed.size() + 1));
        u->mHitPoints = 100;
        u->mPosition = GE3DPoint(x, y, 0.0f);
        scene.unitClass->AddToTile(*u);
        ZVGetUnitGrid().AddUnit(*u);
        placed.push_back(u);
    }
    // Both variants place their units with the map bound and differ from here on, so the setup is
    // identical.
    if (!byGrid) ZVGetUnitServices().mMap = nullptr;
    size_t i = 0, found = 0;
    for (auto _ : state) {
        ZVComplexUnit* hit = ZVUUFindAutoTarget(*placed[i++ % placed.size()]);
        found += hit != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Share of searches that found a target: 1,500 hits in 2,000 searches give 0.75. The lower
    // bound of 1 avoids dividing by zero when no search ran.
    state.counters["found"] = double(found) / double(std::max<size_t>(i, 1));
    // The variant without a map needs it back before the units are removed from the world.
    ZVGetUnitServices().mMap = &map;
    ZVGetUnitGrid().Reset(0, 0, 1);
    for (ZVComplexUnit* u : placed) {
        u->RemoveFromWorld(0);
        u->ReleaseReference();
    }
    ZVGetUnitServices().mMap = nullptr;
    ZVResetTargetSearchServices();
}
BENCHMARK(AutoTargetSearchesAmong2000Units)->Arg(1)->Arg(0);

} // namespace
