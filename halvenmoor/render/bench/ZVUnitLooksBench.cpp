// 200 animated units over a stub device (the plug-in's own work left out):
// the CPU time of the techniques' state setting (every unit drawn with its
// chosen techniques: damaged and bump-mapped, burning, under water, trees),
// of the shadow layer's queueing pass and of the water layer's mirror
// images. Goal, Release: the three together within 3 ms a frame.

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <vector>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVROVolumetricShadows.h"
#include "halvenmoor/render/ZVROWater.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

// A stub device that answers yes when asked for a stencil buffer, with one valid screen that uses
// its own texture manager.
class StencilStub : public GEStubRasterizer {
public:
    StencilStub()
    {
        mScreen.SetTextureManager(&mTextures);
        AddValidScreen(&mScreen);
    }
    // Deactivates here because the screen and textures are members of this class, and would
    // already be destroyed by the time the base destructor ran.
    ~StencilStub() override { Deactivate(); }
    bool GetCanStencilBuffer(unsigned long) override { return true; }
    GEStubScreen mScreen;
    GETextureManager mTextures;
};

// Hands out one of two ready sets of media, by whether the descriptor is a tree, and does nothing
// for colouring and restoring. Loading and recolouring media therefore don't show up in the times.
class OneLook : public RTSUnitMediaSource {
public:
    bool GetStateMedia(const RTSUnitDescriptor& d, uint32_t, uint32_t, RTSUnitStateMedia& out) override
    {
        out = d.mIsTree != 0 ? tree : unit;
        return true;
    }
    void ColorPlayerMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t, const GEColor&, float, bool) override {}
    void RestoreMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t) override {}
    RTSUnitStateMedia unit, tree;
};

// The set-up shared by the three benchmarks. The constructor points program-wide state at its own
// members and the destructor takes it back, so only one Scene may exist at a time.
struct Scene {
    static constexpr int kUnits = 200;
    Scene()
    {
        cube = GEModelTest::MakeCube(models, 4);
        cube->ComputeModelHeightAndWidth();
        for (GETexture*& t : textures) {
            auto* surface = new GEStubSurface(&r.mScreen, 4, 4, 0, true);
            t = r.mTextures.MakeTexture(surface);
            surface->Dereference();
            t->Reference(); // the scene's own hold: models and stages come and go
        }
        look.unit = {cube, textures[0], textures[1], textures[2], textures[3]};
        // A tree leaves the second and third textures null, so techniques drawing trees meet
        // missing media too.
        look.tree = {cube, textures[0], nullptr, nullptr, textures[3]};
        RTSUnitTechnique::sMedia = &look;
        RTSRegisterTechniques(&manager);
        manager.ValidateTechniques(&r, 0);
        RTSBuildUnitTechniqueTable(manager, &r, 0, 30);
        gTerrainParameters.mTextures = {textures[1], textures[2]};
        building = new RTSUnitDescriptor();
        building->mAlphaDamage = 1;
        building->mDecalDamage = 1;
        building->mPlayerColorMode = 2;
        forest = new RTSUnitDescriptor();
        forest->mIsTree = 1;
        records.resize(kUnits);
        for (int i = 0; i < kUnits; ++i) {
            RTSUnitParameters& p = records[size_t(i)];
            // The remainders mix the cases: every fourth unit is a tree (50 of 200), and even ones
            // are damaged, so no tree is. Unit 15 is a tree at full hit points, burning, under
            // water and in state 2.
            p.mDescriptor = i % 4 == 3 ? forest : building;
            p.mHitPointFraction = i % 2 == 0 ? 0.3f : 1.0f;
            p.mBurning = i % 5 == 0 ? 1 : 0;
            p.mUnderWater = i % 3 == 0 ? 1 : 0;
            p.mBlend = 0.5f;
            p.mNextFrame = 1;
            p.mStateCode = i % 8 == 7 ? 2 : 0;
            p.mStateDuration = 100;
            p.mTransformation.SetPosition(float(i % 20), float(i / 20), 0.0f);
            // Done last, as the choice depends on the fields set above and on the technique table
            // built earlier.
            RTSChooseUnitTechniques(p, p.mTechniques);
        }
        ZVCreateDepthLists();
        ZVUnitLayerServices& services = ZVGetUnitLayerServices();
        services.mRasterizer = &r;
        services.mRenderReflections = true;
    }
    ~Scene()
    {
        // The buckets and lists point at the records, and the globals at the look and the
        // rasterizer, so all are cleared while those members still exist.
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        ZVDeleteDepthLists();
        ZVGetUnitLayerServices() = ZVUnitLayerServices();
        gTerrainParameters.mTextures.clear();
        RTSUnitTechnique::sMedia = nullptr;
        building->Dereference();
        forest->Dereference();
        for (GETexture* t : textures) t->Dereference();
        cube->Dereference();
    }
    // Moves the animation on without choosing techniques again. The blend runs from 0 to 0.99:
    // time 1033 gives 0.33.
    void Frame(uint32_t time)
    {
        for (RTSUnitParameters& p : records) {
            p.mFrameTime = time;
            p.mBlend = float(time % 100) * 0.01f;
        }
    }

    // Declared first and so destroyed last, after the managers and records that were used with it.
    StencilStub r;
    GEModelManager models{nullptr};
    GEModel* cube = nullptr;
    GETexture* textures[4] = {};
    OneLook look;
    GETechniqueManager manager;
    RTSUnitDescriptor* building = nullptr;
    RTSUnitDescriptor* forest = nullptr;
    std::vector<RTSUnitParameters> records;
};

void BM_TechniqueStates(benchmark::State& state)
{
    Scene scene;
    uint32_t time = 1000;
    for (auto _ : state) {
        scene.Frame(time += 33);
        // Draws straight through each unit's techniques, with no buckets or sorting, so the time
        // is that of the techniques alone.
        for (RTSUnitParameters& p : scene.records)
            for (RTSUnitTechnique* t : p.mTechniques) t->Draw(&p, &scene.r, 0);
    }
    state.counters["units"] = Scene::kUnits;
}
BENCHMARK(BM_TechniqueStates)->Unit(benchmark::kMicrosecond);

void BM_ShadowQueueing(benchmark::State& state)
{
    Scene scene;
    // Queued once, before the loop, so the cost of adding to the bucket isn't measured.
    for (RTSUnitParameters& p : scene.records) ZVAddToTechniqueBucket(kzvBucketShadowVolume, nullptr, &p, 0.5f, 1);
    ZVROVolumetricShadows layer;
    uint32_t time = 1000;
    for (auto _ : state) {
        scene.Frame(time += 33);
        layer.Render();
    }
}
BENCHMARK(BM_ShadowQueueing)->Unit(benchmark::kMicrosecond);

void BM_WaterReflections(benchmark::State& state)
{
    Scene scene;
    // The list exists only once the Scene has been built. As with the shadows, filling it is left
    // out of the time.
    for (RTSUnitParameters& p : scene.records) gReflectionList->Insert(&p, 0.5f);
    ZVROWater layer;
    uint32_t time = 1000;
    for (auto _ : state) {
        scene.Frame(time += 33);
        layer.Render();
    }
}
BENCHMARK(BM_WaterReflections)->Unit(benchmark::kMicrosecond);

} // namespace
