// Building the class table from 2,049 database records (the budget is
// 50 ms a load).
#include <benchmark/benchmark.h>

#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace {

class QuietSources : public ZVUnitClassSources {
public:
    size_t GetUnitSetCount() const override { return 480; }
    // Spreads the classes thinly over the sets: each class is in 28 or 29 of the 480.
    bool UnitSetContains(int32_t set, int32_t classId, int32_t) const override { return (classId + set) % 17 == 0; }
    size_t GetCivDefineCount() const override { return 12; }
    // Twelve defines are counted but none can be read, so a load gets no civilization data from
    // here.
    bool GetCivDefine(size_t, ZVCivSpecificUnitDefinesEntry&) const override { return false; }
    int32_t GetAnimalValue(int32_t) const override { return 1000; }
    bool GetBehaviorEntry(int32_t index, ZVUnitBehaviorEntry& out) const override
    {
        out.mIndex = index;
        return true;
    }
    void Report(const std::string&) const override {}
};

void LoadUnitClasses2049(benchmark::State& state)
{
    std::vector<ZVTableRecord> records;
    for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id) {
        ZVTableRecord r(ZVTableLayout{0, 1936});
        // 7919 shares no factor with 2049, so the names are all different but out of ID order: ID
        // 1 becomes "Class 1772" and ID 2 "Class 1495".
        r.SetText(0, 104, "Class " + std::to_string((id * 7919) % 2049));
        r.SetInt(116, id);
        r.SetInt(292, id % 32);
        r.SetByte(232, 1);
        r.SetInt(896, 20);
        // The remainder wraps references at the end of the table back to existing IDs: 2048 refers
        // to 0 here and to 2 below.
        r.SetInt(224, (id + 1) % 2049);
        r.SetInt(716, (id + 3) % 2049);
        records.push_back(std::move(r));
    }
    // The addresses are taken only once records is complete, because a growing vector may move its
    // elements.
    std::vector<const ZVTableRecord*> pointers;
    for (const ZVTableRecord& r : records) pointers.push_back(&r);
    QuietSources sources;
    for (auto _ : state) benchmark::DoNotOptimize(ZVLoadUnitClassesFrom(pointers, sources));
    ZVReleaseUnitClasses();
}
BENCHMARK(LoadUnitClasses2049)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
