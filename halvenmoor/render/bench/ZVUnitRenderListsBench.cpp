// One frame's render-list build with 512 units and 1,536 trees in view on
// a 64 x 64 map (20 x 20 visible tiles). Release, one core: within 2 ms.

#include <benchmark/benchmark.h>

#include <vector>

#include "corvane/graphics/GETMVisibleRegion.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

void BM_BuildUnitRenderLists(benchmark::State& state)
{
    FixtureSources sources;
    ZVTableRecord soldierRecord = MakeClassRecord(10, 5, "soldier");
    ZVTableRecord treeRecord = MakeClassRecord(20, 2, "tree");
    ZVUnitClass* soldier = ZVCreateUnitClass(soldierRecord, sources);
    ZVUnitClass* tree = ZVCreateUnitClass(treeRecord, sources);
    // The wood flag is set by hand on the class, before any tree is made from it.
    tree->mIsWood = 1;
    soldier->mMaxHitPoints = tree->mMaxHitPoints = 100;
    TestPlayer player(UWideString("p"), 1);
    ZVMap map(64, 64, 2, 0);

    // A block of valid tiles (the map's tiles form a diamond).
    int32_t ox = -1, oy = -1;
    const int32_t w = int32_t(map.GetWidth());
    for (int32_t y = 0; y + 20 <= w && ox < 0; ++y)
        for (int32_t x = 0; x + 20 <= w && ox < 0; ++x) {
            // GetTileAt gives null outside the diamond, so a block counts only if all its 400
            // tiles exist. Both outer loops stop as soon as ox is set, which keeps the first block
            // found.
            bool all = true;
            for (int32_t j = 0; j < 20 && all; ++j)
                for (int32_t i = 0; i < 20 && all; ++i) all = map.GetTileAt(x + i, y + j) != nullptr;
            if (all) {
                ox = x;
                oy = y;
            }
        }
    GETMVisibleRegion region;
    for (int32_t y = 0; y < 20; ++y) {
        GETMVisibleRow row;
        row.mY = y + oy;
        for (int32_t x = 0; x < 20; ++x) {
            row.AddTile(GETMVisibleTileData(-100.0f, 100.0f, x + ox));
            map.GetTileAt(x + ox, y + oy)->SetVisibilityCount(2, 1);
        }
        region.AddRow(row);
    }
    std::vector<ZVUnit*> units;
    uint32_t id = 0;
    auto place = [&](ZVUnitClass* c, int i) {
        // Positions wrap round after 400: unit 405 gets column 5 and row 20 % 20 = 0, the same
        // tile as unit 5. So a tile holds one or two soldiers and three or four trees.
        const int32_t x = ox + i % 20, y = oy + (i / 20) % 20;
        ZVUnit* u = ZVUnit::CreateSimpleUnit(c, float(x) + 0.5f, float(y) + 0.5f, &player);
        u->SetID(++id);
        u->SetTilePosition(x, y);
        u->mPosition.SetXYZ(float(x) + 0.5f, float(y) + 0.5f, 0.0f);
        u->mHitPoints = 100;
        // The unit goes into its tile's list, which is how a region made of tiles leads to units.
        // The vector beside it keeps the units for release at the end.
        map.GetTileAt(x, y)->AddUnit(u);
        units.push_back(u);
    };
    for (int i = 0; i < 512; ++i) place(soldier, i);
    for (int i = 0; i < 1536; ++i) place(tree, i);

    ZVCreateDepthLists();
    ZVRenderListFrame frame;
    frame.mRegion = &region;
    frame.mMap = &map;
    frame.mLocalPlayerSlot = 1;
    frame.mIncremental = true;
    ZVRenderListHooks hooks;
    ZVUnitRenderLists lists;
    uint32_t presented = 0;
    for (auto _ : state) {
        // Time and frame count both move on, so each pass is a new frame to the lists and not a
        // repeat of the last one.
        frame.mFrameTime += 16;
        frame.mPresentedFrames = ++presented;
        ZVRenderListContext context;
        // The reset is part of each frame's work, so it is timed together with the build.
        lists.ResetFrame();
        lists.Build(frame, hooks, context);
        benchmark::DoNotOptimize(lists.GetUnitCount());
    }
    state.counters["units"] = double(lists.GetUnitCount());
    state.counters["trees"] = double(lists.GetTreeCount());

    // Whatever points at the units is emptied first: the lists' records, the buckets, the depth
    // lists and the tiles. Only then are the units released, and after them their classes.
    lists.ReleaseRecords();
    ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
    ZVDeleteDepthLists();
    for (int32_t y = 0; y < w; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (RTSTile* t = map.GetTileAt(x, y)) t->ClearUnits();
    for (ZVUnit* u : units) u->ReleaseReference();
    soldier->Dereference();
    tree->Dereference();
}
BENCHMARK(BM_BuildUnitRenderLists)->Unit(benchmark::kMillisecond);

} // namespace
