// A pick among a full frame of candidates (1,536 units in a grid, the ray
// through ten of their boxes), and the technique choice and sorting of
// 1,000 units. Release, one core: the pick within 0.5 ms, the sorting
// within 0.2 ms.

#include <benchmark/benchmark.h>
// The model helpers of the graphics tests check with the test macros.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "halvenmoor/render/RTSNormalUnitTechnique.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"

namespace {

void PickAmongAFullFrame(benchmark::State& state)
{
    GEModelManager models(nullptr);
    GEModel* cube = GEModelTest::MakeCube(models, 1);
    FixtureSources sources;
    ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(1, 5, "bench"), sources);
    TestPlayer player(UWideString("p"), 1);
    ZVUnitPicker picker(ZVUnitPicker::kDefaultCapacity);
    picker.SetIsInactive(false);
    GEViewport viewport;
    viewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 1024.0f, 768.0f));
    viewport.SetFieldOfView(1.0f);
    viewport.SetFrontClippingDistance(1.0f);
    viewport.SetRearClippingDistance(1000.0f);
    // Looking along a row of units: the ray passes through ten boxes.
    GETransformation camera;
    // The camera looks along +y at x = 0.5 and z = 0.5, the line on which the first ten units
    // stand.
    camera.MakeLookAtTransform(GE3DPoint(0.5f, -5.0f, 0.5f), GE3DPoint(0.5f, 40.0f, 0.5f));
    viewport.SetCamera(camera);
    picker.Reset(viewport);
    std::vector<ZVComplexUnit*> units;
    for (uint32_t i = 0; i < ZVUnitPicker::kDefaultCapacity; ++i) {
        GETransformation at;
        // Units 0 to 9 stand at x = 0 with y = 0, 3, up to 27. The others fill a grid 40 wide that
        // starts at x = 4, clear of the ray: unit 47 lands at (25, 3) and the last, 1535, at (49,
        // 114).
        const float x = i < 10 ? 0.0f : float(4 + (i % 40) * 3);
        const float y = i < 10 ? float(i) * 3.0f : float((i / 40) * 3);
        at.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, &player, 1);
        u->SetID(i + 1);
        u->SetTilePosition(int32_t(x), int32_t(y));
        u->mHitPoints = 100;
        u->mModel = cube;
        units.push_back(u);
        picker.AddCandidate(u, at, 1.0f, 0.0f);
    }
    GE2DPoint pixel;
    // Projecting a world point on the line of sight gives the pixel to pick, so no screen position
    // has to be kept in step with the viewport settings.
    viewport.ConvertWorldToPixel(GE3DPoint(0.5f, 10.0f, 0.5f), pixel);
    ZVUPCPSLocal scheme;
    for (auto _ : state) {
        ZVUnit* u = picker.PickUnitAt(pixel, false, scheme);
        benchmark::DoNotOptimize(u);
        // A successful pick hands back a reference; without this release every iteration would
        // leave one more on the unit.
        if (u != nullptr) u->ReleaseReference();
    }
    // Teardown runs against the order of setup: the candidates leave the picker before the units
    // are released, and the class and the model go after the units that use them.
    picker.ClearCandidates();
    for (ZVComplexUnit* u : units) u->ReleaseReference();
    c->Dereference();
    cube->Dereference();
}
BENCHMARK(PickAmongAFullFrame)->Unit(benchmark::kMicrosecond);

void ChooseAndSortAThousandUnits(benchmark::State& state)
{
    GETechniqueManager manager;
    for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) manager.RegisterTechnique(new RTSNormalUnitTechnique(q));
    std::vector<RTSUnitParameters> records(1000);
    // Each record gets its own frame time, 0 to 999, so no two are identical.
    for (size_t i = 0; i < records.size(); ++i) records[i].mFrameTime = uint32_t(i);
    RTSUnitTechniqueSorter sorter;
    std::vector<RTSUnitTechnique*> chosen;
    for (auto _ : state) {
        for (size_t i = 0; i < records.size(); ++i) {
            // clear() keeps the capacity, so the vector is reused from record to record without
            // allocating again.
            chosen.clear();
            RTSChooseUnitTechniques(records[i], chosen);
            // The first technique chosen is used, and null is passed when none was. The depth
            // repeats every 97 records, with 1.0 at i = 96 and 0.0 again at i = 97, so the sorter
            // also meets equal depths.
            sorter.Insert(&records[i], chosen.empty() ? nullptr : chosen.front(), float(i % 97) / 96.0f, 1);
        }
        benchmark::DoNotOptimize(sorter.GetDepthSorter(64).GetCount());
        // Emptying the sorter gives every iteration the same 1,000 inserts to do.
        sorter.Clear();
    }
}
BENCHMARK(ChooseAndSortAThousandUnits)->Unit(benchmark::kMicrosecond);

} // namespace
