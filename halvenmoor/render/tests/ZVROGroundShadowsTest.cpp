/*
 * Draws ground shadows and effect layers into a recording rasterizer and checks the calls,
 * transforms and scales it noted. Units reach the shadow layer through the shared technique
 * buckets, while the effects layer calls back through the shared unit layer services. Both are
 * global state, as is the shadow model, so the fixture sets the services up before a test and
 * clears all three afterwards. The final test installs the real layers without the fixture and
 * does its own cleaning up.
 */
#include "halvenmoor/render/ZVROGroundShadows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "halvenmoor/render/ZVROEffects.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"

namespace {

// Records where each shadow is drawn: the model's transform at the draw.
class ShadowRasterizer : public GERecordingRasterizer {
public:
    using GERecordingRasterizer::Draw;
    // The transform and scale are read at the moment of the draw, because one shadow model serves
    // all shadows and is placed anew for each. Both lists grow together, so an index means the
    // same draw in either.
    long Draw(GEModel* model, unsigned long s, bool always, GECachedRenderData* cache) override
    {
        placements.push_back(model->GetGraphicsPostModelTransform());
        scales.push_back(model->GetGraphicsScale());
        return GERecordingRasterizer::Draw(model, s, always, cache);
    }
    // Tests switch this to run the effects layer with and without stencil support.
    bool GetCanStencilBuffer(unsigned long) override { return stencil; }
    std::vector<GETransformation> placements;
    std::vector<float> scales;
    bool stencil = true;
};

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A reference to the global services: the assignment below wipes what an earlier test
        // left, and the following lines fill in this test's values.
        ZVUnitLayerServices& s = ZVGetUnitLayerServices();
        s = ZVUnitLayerServices();
        s.mRasterizer = &mRasterizer;
        s.mBrightness = 0.8f;
    }
    void TearDown() override
    {
        ZVGetUnitLayerServices() = ZVUnitLayerServices();
        // The buckets outlive a test, and one test adds pointers to units on its own stack.
        // Dropping all entries keeps them from reaching the next test, which may count on an empty
        // bucket.
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        // The model is let go while mModels, which created it, still exists.
        ZVROGroundShadows::ReleaseShadowModel();
    }
    ShadowRasterizer mRasterizer;
    GEModelManager mModels{nullptr};
};

TEST_F(LayerTest, TheShadowModelIsAUnitSquareBuiltByCode)
{
    GEModel* m = ZVROGroundShadows::CreateShadowModel(mModels);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ZVROGroundShadows::CreateShadowModel(mModels), m); // once
    EXPECT_EQ(m->GetPolygonCount(0), 2u);
    EXPECT_EQ(m->GetMaterialCount(), 1u);
    const GEColor c = m->GetMaterial(0)->GetColor();
    // A sum of 3 over the channels means white.
    EXPECT_EQ(c.GetRed() + c.GetGreen() + c.GetBlue(), 3.0f);
    const GEBoundingBox& box = m->GetBoundingBox(0);
    EXPECT_FLOAT_EQ(box.GetWidth(), 1.0f);
    EXPECT_FLOAT_EQ(box.GetDepth(), 1.0f);
    EXPECT_FLOAT_EQ(box.GetHeight(), 0.0f);
    ZVROGroundShadows::ReleaseShadowModel();
    EXPECT_EQ(ZVROGroundShadows::GetShadowModel(), nullptr);
}

TEST_F(LayerTest, AnEmptyShadowBucketChangesNoState)
{
    // With the model in place, the empty log can be put down to the empty bucket and not to a
    // missing model.
    ZVROGroundShadows::CreateShadowModel(mModels);
    ZVROGroundShadows layer;
    layer.Render();
    EXPECT_TRUE(mRasterizer.calls.empty());
}

TEST_F(LayerTest, ShadowsLieOnTheGroundTurnedByFacingOrTransformation)
{
    ZVROGroundShadows::CreateShadowModel(mModels);
    RTSUnitParameters facing, turned;
    // This unit has both a facing of 1.0 and a transformation turned by 0.3, so the heading shows
    // which one was used.
    facing.mUseFacing = 1;
    facing.mFacing = 1.0f;
    facing.mTransformation.SetFastOrientationYPR(0.3f, 0.0f, 0.0f); // not used
    facing.mTransformation.SetPosition(10.0f, 20.0f, 5.0f);
    facing.mGroundHeight = 2.0f;
    facing.mShadowScale = 1.5f;
    facing.mBrightness = 0.5f;
    turned.mTransformation.SetFastOrientationYPR(0.3f, 0.0f, 0.0f);
    turned.mTransformation.SetPosition(4.0f, 4.0f, 0.0f);
    ZVAddToTechniqueBucket(kzvBucketGroundShadow, nullptr, &facing, 0.0f, 1);
    ZVAddToTechniqueBucket(kzvBucketGroundShadow, nullptr, &turned, 0.0f, 1);

    EXPECT_FLOAT_EQ(ZVROGroundShadows::GetShadowHeading(facing), 1.0f);
    // The heading is worked back out of the rotation here, hence the wider tolerance than for the
    // stored facing.
    EXPECT_NEAR(ZVROGroundShadows::GetShadowHeading(turned), 0.3f, 1e-3f);

    ZVROGroundShadows layer;
    layer.Render();
    ASSERT_EQ(mRasterizer.placements.size(), 2u);
    // The test does not rely on the order in which the bucket is drawn, so it finds the unit by
    // its x of 10.
    const size_t i = mRasterizer.placements[0].GetX() == 10.0f ? 0 : 1;
    const GETransformation& first = mRasterizer.placements[i];
    EXPECT_FLOAT_EQ(first.GetX(), 10.0f);
    // Ground height 2 plus 0.01; the unit itself is at height 5.
    EXPECT_FLOAT_EQ(first.GetZ(), 2.01f); // just above the ground, not at the unit
    GETransformation want;
    want.SetFastOrientationYPR(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(first.GetElement(0, 0), want.GetElement(0, 0), 1e-5f);
    EXPECT_NEAR(first.GetElement(1, 0), want.GetElement(1, 0), 1e-5f);
    EXPECT_FLOAT_EQ(mRasterizer.scales[i], 1.5f);
    const auto& calls = mRasterizer.calls;
    // The value matches the unit's own brightness of 0.5. Multiplied by the 0.8 from the fixture
    // it would read 0.4.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FogValue 0.5 0"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "VertexShader 32 0"), calls.end());
}

TEST_F(LayerTest, EffectLayersInOrderWithAndWithoutStencil)
{
    std::vector<uint32_t> layers;
    ZVGetUnitLayerServices().mDrawEffectLayer = [&](uint32_t layer, GERasterizer& r, unsigned long) {
        layers.push_back(layer);
        // Layer marks go into the same log as the state calls, so their order can be compared. The
        // cast holds because the services hand out mRasterizer.
        static_cast<GERecordingRasterizer&>(r).Log("Layer " + std::to_string(layer));
    };
    ZVROEffects effects;
    effects.Render();
    EXPECT_EQ(layers, (std::vector<uint32_t>{1, 2, 7, 4}));
    // A copy, since the log is cleared for the second run below.
    const std::vector<std::string> stencilled(mRasterizer.calls.begin(), mRasterizer.calls.end());
    // A missing entry gives the end position, so the comparisons below fail if the expected state
    // call never came.
    auto at = [&](const std::vector<std::string>& calls, const std::string& c) {
        return std::find(calls.begin(), calls.end(), c) - calls.begin();
    };
    EXPECT_LT(at(stencilled, "Stencil 1 0"), at(stencilled, "Layer 1"));
    EXPECT_LT(at(stencilled, "StencilCompare 7 0"), at(stencilled, "Layer 7"));
    EXPECT_LT(at(stencilled, "Layer 7"), at(stencilled, "Layer 4"));
    // The compare state has to change directly before layer 4, and the line below checks that it
    // is set back at the end.
    EXPECT_EQ(stencilled[size_t(at(stencilled, "Layer 4")) - 1], "StencilCompare 4 0");
    EXPECT_EQ(stencilled.back(), "StencilCompare 7 0");

    mRasterizer.calls.clear();
    mRasterizer.stencil = false;
    layers.clear();
    effects.Render();
    EXPECT_EQ(layers, (std::vector<uint32_t>{1, 2, 7, 4}));
    // Without stencil the test stays off: no state switches it on.
    for (const std::string& c : mRasterizer.calls) EXPECT_NE(c, "Stencil 1 0");
}

} // namespace

#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVUnitLayers.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"

namespace {

// A second install must keep the objects of the first, which the equal pointers show. No fixture
// cleans up here, so the test itself frees the render objects and resets both sets of services at
// its end.
TEST(ZVUnitLayers, InstallCreatesTheShadowAndEffectsLayersOnce)
{
    ZVInstallUnitLayers();
    ZVRenderObject* shadows = gGameRenderObjects.mGroundShadows;
    ZVRenderObject* effects = gGameRenderObjects.mEffects;
    EXPECT_NE(dynamic_cast<ZVROGroundShadows*>(shadows), nullptr);
    EXPECT_NE(dynamic_cast<ZVROEffects*>(effects), nullptr);
    ZVInstallUnitLayers();
    EXPECT_EQ(gGameRenderObjects.mGroundShadows, shadows);
    EXPECT_TRUE(bool(ZVGetUnitLayerServices().mPrepareUnitFrame));
    // Without a graphics thread or a map the effects list is just emptied.
    ZVGetUnitLayerServices().mCollectEffects();
    ZVFreeRenderObjects();
    ZVGetUnitLayerServices() = ZVUnitLayerServices();
    ZVGetRenderListServices() = ZVRenderListServices();
}

} // namespace
