// Models: loading a 5,000-triangle, 20-frame model from memory, building the
// shadow edges of 20,000 triangles, a picking ray through 1,000 placed
// 500-triangle models at level 2, and 1,000 model-pair tests.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GEPhysicalModel.h"

namespace {

// Starts a model with a null manager, so LoadFromMemory can create one with new and fill it
// through Load instead of going through CreateModel. The cast gives the null pointer the manager
// type the constructor call needs.
struct LoadedModel : GEModel {
    LoadedModel() : GEModel(static_cast<GEModelManager*>(nullptr)) {}
};

// A w x h grid of quads on a bumpy surface, `frames` frames rising.
GEModel* Grid(GEModelManager& manager, unsigned long w, unsigned long h, unsigned long frames)
{
    // A w x h grid has one more vertex than quads along each side and two triangles per quad: 50 x
    // 50 gives 51 x 51 = 2,601 vertices and 5,000 triangles.
    const unsigned long vertices = (w + 1) * (h + 1), triangles = 2 * w * h;
    // The point count is capped at 65536 because frames refer to points through unsigned short
    // indices. 20 frames of 2,601 vertices need 52,020 points and stay below the cap.
    GEModel* m = manager.CreateModel(triangles, vertices, vertices * frames > 65536 ? 65536 : vertices * frames, 1, 2,
                                     frames, 0, "grid");
    GEMaterial* material = m->GetMaterial(0);
    material->SetPolygonRangeLength(triangles, 0);
    material->SetVertexRangeLength(vertices);
    const unsigned long points = m->GetPointCount();
    for (unsigned long f = 0; f < frames; ++f)
        for (unsigned long j = 0; j <= h; ++j)
            for (unsigned long i = 0; i <= w; ++i) {
                const unsigned long v = j * (w + 1) + i;
                // Each frame has its own run of points. The remainder keeps the index in range
                // when the cap applies, and frames then share points.
                const unsigned long p = (f * vertices + v) % points;
                const float x = static_cast<float>(i) / static_cast<float>(w), y = static_cast<float>(j) / static_cast<float>(h);
                // x and y run from 0 to 1, and the frame number shifts the phase of the sine, so
                // the surface has a different shape in each frame.
                m->SetPoint(p, GE3DPoint(x, y, 0.1f * std::sin(6.0f * x + static_cast<float>(f)) * std::cos(5.0f * y)));
                m->GetFrameData(f)->SetPointIndex(v, static_cast<unsigned short>(p));
            }
    unsigned long t = 0;
    for (unsigned long j = 0; j < h; ++j)
        for (unsigned long i = 0; i < w; ++i) {
            // Corners of one quad: a, its right neighbour b, and c and d below b and a in the next
            // row. For w = 50 the first quad is 0, 1, 52, 51. Both triangles share the diagonal
            // a-c and wind the same way.
            const unsigned long a = j * (w + 1) + i, b = a + 1, c = a + w + 2, d = a + w + 1;
            m->GetPolygonIndexArray(0)->SetVertexIndices(t++, a, b, c);
            m->GetPolygonIndexArray(0)->SetVertexIndices(t++, a, c, d);
        }
    // Normals and bounding volumes come from the points and polygons, so both loops above must
    // have run.
    m->ComputeModelNormals();
    m->ComputeBoundingVolumes();
    return m;
}

void LoadFromMemory(benchmark::State& state)
{
    GEModelManager manager(nullptr);
    GEModel* source = Grid(manager, 50, 50, 20); // 5,000 triangles
    FSMemoryFile saved(1 << 20, true, 1);
    source->Save(saved);
    source->Dereference();
    uint32_t length = 0;
    saved.GetLength(length);
    std::map<unsigned long, long> none;
    for (auto _ : state) {
        // Each pass copies the saved bytes into a new block, so the measured time includes this
        // allocation and copy besides the load.
        char* block = FSMemoryFile::AllocateBlock(length);
        std::memcpy(block, saved.GetData(), length);
        FSMemoryFile file(block, length, 1000, true);
        GEModel* m = new LoadedModel();
        benchmark::DoNotOptimize(m->Load(file, none, false, false));
        // The qualified name calls the UReferenceCounter version directly, bypassing any override
        // of it.
        m->UReferenceCounter::Dereference();
        GEModel::GetInterfaceManager()->UnregisterOwner(m);
    }
}
BENCHMARK(LoadFromMemory)->Unit(benchmark::kMillisecond);

void ShadowEdges(benchmark::State& state)
{
    GEModelManager manager(nullptr);
    GEModel* m = Grid(manager, 100, 100, 1); // 20,000 triangles
    // The grid was built with a single frame, so 0 is the only valid frame here.
    for (auto _ : state) m->ComputeShadowVolume(0);
    m->Dereference();
}
BENCHMARK(ShadowEdges)->Unit(benchmark::kMillisecond);

// 1,000 placements that all refer to one shared model. The manager is the first member and is
// therefore destroyed last, after the destructor body has released the model.
struct Scene {
    GEModelManager manager{nullptr};
    GEModel* model = nullptr;
    std::vector<GEPhysicalModel> placed;

    Scene()
    {
        model = Grid(manager, 25, 10, 1); // 500 triangles
        for (int i = 0; i < 1000; ++i) {
            GETransformation t;
            t.SetOrientationYPR(0.37f * static_cast<float>(i), 0.0f, 0.0f);
            // 40 models to a row, 1.5 apart, in 25 rows: i = 41 stands at (1.5, 1.5) and the last
            // one at (58.5, 36).
            t.SetPosition(static_cast<float>(i % 40) * 1.5f, static_cast<float>(i / 40) * 1.5f, 0.0f);
            placed.emplace_back(model, t, 1.0f);
        }
    }
    ~Scene()
    {
        // The placements were built from the model pointer, so they go before the scene drops its
        // reference.
        placed.clear();
        model->Dereference();
    }
};

void PickingRay(benchmark::State& state)
{
    Scene scene;
    // Runs diagonally over the field while descending from z 20 to -1. It reaches z 0 after 20/21
    // of the way, near (56.9, 35.5), so it passes high above most models and comes down near the
    // far corner.
    const GE3DLine ray(GE3DPoint(-5.0f, -5.0f, 20.0f), GE3DPoint(60.0f, 37.5f, -1.0f));
    for (auto _ : state) {
        int hits = 0;
        for (const GEPhysicalModel& p : scene.placed) {
            float t = 0.0f, t2 = 0.0f;
            // The box test comes first, and the short circuit keeps the level 2 test for models
            // whose box the ray meets.
            if (p.IntersectsBoundingBox(ray, t, t2, false, true) && p.Intersects(ray, 2, t, false, true)) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(PickingRay)->Unit(benchmark::kMillisecond);

// Pairs as a battlefield asks them: each model against one a few places on,
// most of them apart, some close enough for the box and triangle stages.
void ModelPairs(benchmark::State& state)
{
    Scene scene;
    const GE3DLine path;
    // Step 1 pairs a model with its neighbour 1.5 away. Step 37 mostly means three columns back
    // and one row on, an offset of (-4.5, 1.5). The remainder below pairs the last models with the
    // first ones.
    const size_t step = static_cast<size_t>(state.range(0));
    int hits = 0;
    for (auto _ : state) {
        // Reset in each pass, so that the counter reports the hits of one pass and not a sum that
        // grows with the iterations.
        hits = 0;
        for (size_t i = 0; i < scene.placed.size(); ++i)
            hits += scene.placed[i].Intersects(&scene.placed[(i + step) % scene.placed.size()], path, false, 2, 1, 1, 1) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["touching"] = hits;
}
BENCHMARK(ModelPairs)->Arg(1)->Arg(37)->Unit(benchmark::kMillisecond);

} // namespace
