/*
 * Times three costs of full units in bulk: creating and releasing them, a save and load round trip
 * that also repairs the links between units, and applying queued changes to the world's active
 * units. Work that just restores the starting state runs with the timer paused. Units that refer
 * to one another give up those references before their own is released.
 */
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

void CreateAndRelease10000(benchmark::State& state)
{
    ZVComplexUnit::InitializePool(500, 40);
    std::vector<ZVComplexUnit*> units(10000);
    for (auto _ : state) {
        for (auto& u : units) u = ZVComplexUnit::Create(nullptr, GETransformation(), nullptr, 1);
        for (auto* u : units) u->ReleaseReference();
    }
}
BENCHMARK(CreateAndRelease10000)->Unit(benchmark::kMillisecond);

void SaveLoadRepair5000(benchmark::State& state)
{
    std::vector<ZVComplexUnit*> units(5000);
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = ZVComplexUnit::Create(nullptr, GETransformation(), nullptr, 1);
        units[i]->SetID(uint32_t(i + 1));
    }
    // Escorts in small groups, cargo, linked pairs: the relations a game has.
    for (size_t i = 0; i < units.size(); ++i) {
        // In each group of eight the others follow the first unit, which carries the third, and
        // the fourth is linked to the fifth. 5000 is a multiple of 8, so i + 1 stays in range.
        if (i % 8 != 0) units[i]->SetFollowedUnit(units[i - i % 8]);
        if (i % 8 == 1) units[i - 1]->AddCargo(units[i + 1]);
        if (i % 8 == 3) units[i]->SetLinkedChild(units[i + 1]);
    }
    for (auto _ : state) {
        FSMemoryFile file;
        for (auto* u : units) u->Save(2, 22, file);
        file.SetPosition(0, 0, false);
        std::map<uint32_t, ZVComplexUnit*> byId;
        std::vector<ZVComplexUnit*> loaded;
        for (size_t i = 0; i < units.size(); ++i) {
            ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
            u->Load(2, 22, file);
            byId[u->GetID()] = u;
            loaded.push_back(u);
        }
        auto lookup = [](uint32_t id, void* context) -> ZVComplexUnit* {
            auto& map = *static_cast<std::map<uint32_t, ZVComplexUnit*>*>(context);
            auto it = map.find(id);
            return it != map.end() ? it->second : nullptr;
        };
        // Every unit has to be in byId before the first repair, because a link may name a unit
        // that comes later in the file.
        for (auto* u : loaded) u->RepairUnitPointers(lookup, &byId);
        for (auto* u : loaded) u->FinishLoad();
        state.PauseTiming();
        for (auto* u : loaded) u->ReleaseUnitReferences();
        for (auto* u : loaded) u->ReleaseReference();
        state.ResumeTiming();
    }
    for (auto* u : units) u->ReleaseUnitReferences();
    for (auto* u : units) u->ReleaseReference();
}
BENCHMARK(SaveLoadRepair5000)->Unit(benchmark::kMillisecond);

void ApplyActiveUnitChanges(benchmark::State& state)
{
    ZVWorld& world = gWorld;
    std::vector<ZVComplexUnit*> units(11000);
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = ZVComplexUnit::Create(nullptr, GETransformation(), nullptr, 1);
        units[i]->SetID(uint32_t(i + 1));
    }
    for (size_t i = 0; i < 10000; ++i) world.QueueActiveUnitAdd(units[i], false);
    world.ApplyActiveUnitChanges();
    for (auto _ : state) {
        for (size_t i = 10000; i < 11000; ++i) world.QueueActiveUnitAdd(units[i], false);
        // i * 7 reaches at most 6993, so each removal names one of the 10000 units added before
        // the loop.
        for (size_t i = 0; i < 1000; ++i) world.QueueActiveUnitRemoval(units[i * 7], false);
        world.ApplyActiveUnitChanges();
        state.PauseTiming();
        // Undoes the round untimed, so each pass starts with the same 10000 active units.
        for (size_t i = 10000; i < 11000; ++i) world.QueueActiveUnitRemoval(units[i], false);
        for (size_t i = 0; i < 1000; ++i) world.QueueActiveUnitAdd(units[i * 7], false);
        world.ApplyActiveUnitChanges();
        state.ResumeTiming();
    }
    world.ReleaseActiveUnits();
    for (auto* u : units) u->ReleaseReference();
}
BENCHMARK(ApplyActiveUnitChanges)->Unit(benchmark::kMillisecond);

} // namespace
