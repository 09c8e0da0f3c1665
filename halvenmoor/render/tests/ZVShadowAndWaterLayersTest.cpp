// The volumetric shadow layer and the water layer on a recording
// rasterizer: the stencil states of their passes, the walk over the
// shadow-volume casters, the extrusion and caching rules, and the mirror
// images that leave their records as they were.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/RTSNormalUnitTechnique.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitPassTechniques.h"
#include "halvenmoor/render/RTSWaterCausticTechniques.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVROVolumetricShadows.h"
#include "halvenmoor/render/ZVROWater.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

// One model per state; only the asked variants answer.
class StateModels : public RTSUnitMediaSource {
public:
    // The answer is true even when no model is found, so a missing model shows as a null mModel
    // and not as a failed call. State 9, used below, lies past the four models and takes this
    // path.
    bool GetStateMedia(const RTSUnitDescriptor&, uint32_t state, uint32_t variant, RTSUnitStateMedia& out) override
    {
        // Each request is noted before it is answered, so a test can also see requests for
        // variants that get no model.
        asked.push_back(variant);
        out = RTSUnitStateMedia();
        if (state < models.size() && (variant == 2 || drawnToo)) out.mModel = models[state];
        return true;
    }
    void ColorPlayerMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t, const GEColor&, float, bool) override {}
    void RestoreMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t) override {}
    std::vector<GEModel*> models;
    std::vector<uint32_t> asked;
    // When false, only variant 2 gets a model, so a layer that looked up any other detail would
    // have nothing to queue.
    bool drawnToo = true;
};

class LayerRasterizer : public GERecordingRasterizer {
public:
    bool stencil = true;
    bool GetCanStencilBuffer(unsigned long) override { return stencil; }
    long DrawScreenQuad(const GEColor&, float opacity, unsigned long) override
    {
        Log("Quad " + F(opacity));
        return 0;
    }
    long DrawShadows(const GEColor& c, float strength, unsigned long, bool shade) override
    {
        // Of the colour only the red part is logged, which is why the shadow test reads its blue
        // part through GetShadowColor instead.
        Log("DrawShadows " + F(c.GetRed()) + " " + F(strength) + (shade ? " shade" : ""));
        return 0;
    }
    struct Queued {
        GEModel* model;
        float strength, length;
        bool cacheable;
    };
    std::vector<Queued> queued;
    long QueueShadow(GEModel* model, const GEColor&, const GEVector&, float strength, float length, unsigned long,
                     bool cache, std::map<UWideString, unsigned long>*) override
    {
        Log("QueueShadow");
        // The arguments are kept as values for the tests to compare. The model is a bare pointer,
        // valid while the fixture holds its models.
        queued.push_back({model, strength, length, cache});
        return 0;
    }
    std::vector<float> drawOpacities;
    long Draw(GEModel* model, unsigned long s, bool flag, GECachedRenderData* cache) override
    {
        // The opacity is read at the moment of the draw. The water layer draws one model several
        // times with different opacities, so reading it from the model after Render would show
        // just the last state. A null model is noted as -1.
        drawOpacities.push_back(model != nullptr ? model->GetModelOpacity() : -1.0f);
        return GERecordingRasterizer::Draw(model, s, flag, cache);
    }
    using GERecordingRasterizer::Draw;
    void SetAmbientIntensityModifier(float v, unsigned long s) override
    {
        Log("AmbientModifier " + F(v));
        GERasterizer::SetAmbientIntensityModifier(v, s);
    }
    // Matches at the start of the logged call. The trailing space in a prefix such as "Stencil "
    // matters: without it StencilPass, StencilMask and the others would match too.
    std::vector<std::string> Only(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
};

struct DescriptorHold {
    DescriptorHold() : d(new RTSUnitDescriptor()) {}
    // The descriptor is counted, so it is let go through Dereference and not with delete.
    ~DescriptorHold() { d->Dereference(); }
    RTSUnitDescriptor* d;
};

class ShadowLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            GEModel* m = GEModelTest::MakeCube(mModels, 1, ("cube" + std::to_string(i)).c_str());
            mLook.models.push_back(m);
        }
        RTSUnitTechnique::sMedia = &mLook;
        ZVUnitLayerServices& services = ZVGetUnitLayerServices();
        // The whole block is saved and replaced by a default one, so settings from elsewhere
        // cannot reach a test. TearDown puts it back, which also undoes whatever a derived fixture
        // or a test changed in it.
        mSaved = services;
        services = ZVUnitLayerServices();
        services.mRasterizer = &r;
        // This is the 0.8 that the ambient modifier must return to at the end of a layer's Render.
        services.mBrightness = 0.8f;
        gFrameViewport.SetCamera(GETransformation());
    }
    void TearDown() override
    {
        // The buckets go first: they hold references to the textures and sorters from the pool,
        // and the fixture's own references to the textures are dropped further down.
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        ZVGetUnitLayerServices() = mSaved;
        RTSUnitTechnique::sMedia = nullptr;
        for (GEModel* m : mLook.models) m->Dereference();
        for (GETexture* t : mMade) t->Dereference();
    }
    GETexture* MakeTexture()
    {
        auto* surface = new GEStubSurface(&mScreen, 4, 4, 0, true);
        GETexture* t = mTextures.MakeTexture(surface);
        surface->Dereference();
        // The fixture takes a reference of its own and gives it back in TearDown, so the texture
        // outlives its use by a bucket.
        t->Reference();
        mMade.push_back(t);
        return t;
    }
    RTSUnitParameters Record(uint32_t state, RTSUnitTechnique* technique)
    {
        RTSUnitParameters p;
        p.mDescriptor = mDescriptor.d;
        // The state picks the model: StateModels uses it as an index, so Record(2, ...) is drawn
        // with the third cube. Buckets are given the record's address, so callers keep the
        // returned record in a local variable.
        p.mAnimation = state;
        p.mTechniques = {technique};
        return p;
    }

    GEModelManager mModels{nullptr};
    GEStubScreen mScreen;
    GETextureManager mTextures;
    std::vector<GETexture*> mMade;
    StateModels mLook;
    DescriptorHold mDescriptor;
    LayerRasterizer r;
    ZVUnitLayerServices mSaved;
};

// ------------------------------------------------------------ shadows

TEST_F(ShadowLayerTest, WithNoCastersTheShadowLayerDrawsNothing)
{
    ZVROVolumetricShadows layer;
    layer.CopyData();
    layer.Render();
    // Without casters not even the stencil set-up or the screen quad may be issued.
    EXPECT_TRUE(r.calls.empty());
    EXPECT_FALSE(layer.GetHasShadows());
}

TEST_F(ShadowLayerTest, ShadowsClearTheStencilQueueLastPairFirstAndDarkenOnce)
{
    RTSNormalUnitTechnique normal(100);
    RTSHighlightedUnitTechnique highlighted(100); // class 75: walked before 64
    GETexture* first = MakeTexture();
    GETexture* second = MakeTexture();
    RTSUnitParameters a = Record(0, &normal), b = Record(1, &highlighted), c = Record(2, &normal),
                      d = Record(3, &normal);
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketShadowVolume, nullptr, &a, 0.5f, 1));
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketShadowVolume, nullptr, &b, 0.5f, 1));
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketShadowVolume, first, &c, 0.5f, 1));
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketShadowVolume, second, &d, 0.5f, 1));

    RTSEnvironment environment;
    RTSEnvironmentLightSetting& light = environment.mLights[RTSEnvironment::kShadowLight];
    light.mDirection = GEVector(0.0f, 1.0f, 0.0f); // along the camera's up: full strength
    light.mLightColor = GEColor(0.25f, 0.5f, 0.75f);
    light.mLightIntensity = 0.6f;
    light.mElevation = 90.0f;
    ZVGetUnitLayerServices().mEnvironment = &environment;

    ZVROVolumetricShadows layer;
    mLook.drawnToo = false; // only the shadow detail answers
    layer.Render();
    ASSERT_EQ(r.queued.size(), 4u);
    // Records a and b share the untextured entry, c and d have entries of their own. The walk
    // takes the entry of second, then that of first, then the untextured one, where class 75 comes
    // before 64. That gives d, c, b, a.
    const std::vector<GEModel*> order = {mLook.models[3], mLook.models[2], mLook.models[1], mLook.models[0]};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.queued[i].model, order[i]) << i << ": last pair first, class 82 down to 64";
        // The light lies along the camera's up, so the view factor is 1 and the intensity of 0.6
        // arrives unreduced.
        EXPECT_FLOAT_EQ(r.queued[i].strength, 0.6f);
        EXPECT_NEAR(r.queued[i].length, 1.0f + 0.0f + 1.001f, 1e-4f) << "height 1, scale 1, z 0, elevation 90";
        EXPECT_FALSE(r.queued[i].cacheable);
    }
    for (uint32_t v : mLook.asked) EXPECT_EQ(v, 2u) << "the shadow detail only";
    // These calls must come first and in this order: the state is set before the screen quad that
    // uses it is drawn. What follows the quad is left to the checks below.
    const std::vector<std::string> stencil = {"Stencil 1 0",       "StencilReference 1 0", "StencilMask 127 0",
                                              "StencilWriteMask 127 0", "StencilCompare 7 0", "StencilFail 1 0",
                                              "StencilZFail 1 0",  "StencilPass 1 0",      "ZBuffer 0 0",
                                              "ZCompare 7 0",      "Blending 0 1 0",       "Quad 1"};
    // Guards the next line, which would otherwise form an iterator past the end of a shorter log.
    ASSERT_GE(r.calls.size(), stencil.size());
    EXPECT_EQ(std::vector<std::string>(r.calls.begin(), r.calls.begin() + long(stencil.size())), stencil);
    // Four casters are queued, yet the darkening runs once. Running it per caster would darken
    // overlapping shadows several times.
    EXPECT_EQ(r.Only("DrawShadows"), std::vector<std::string>{"DrawShadows 0.25 0.6 shade"});
    EXPECT_EQ(r.Only("AmbientModifier"), (std::vector<std::string>{"AmbientModifier 1", "AmbientModifier 0.8"}));
    EXPECT_EQ(r.calls.back(), "AmbientModifier 0.8");
    EXPECT_EQ(r.Only("Stencil ").back(), "Stencil 0 0");
    EXPECT_EQ(ZVROVolumetricShadows::GetShadowColor().GetBlue(), 0.75f);
    // The environment is a local variable, so the services must stop pointing at it before it goes
    // out of scope.
    ZVGetUnitLayerServices().mEnvironment = nullptr;
}

TEST_F(ShadowLayerTest, ACasterWithoutAShadowModelStillMakesTheShadowPass)
{
    RTSNormalUnitTechnique normal(100);
    RTSUnitParameters a = Record(9, &normal); // no model for this state
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketShadowVolume, nullptr, &a, 0.5f, 1));
    ZVROVolumetricShadows layer;
    layer.Render();
    // The flag follows from a caster being in the bucket and not from a volume being queued, so
    // the darkening pass still runs once with nothing queued.
    EXPECT_TRUE(layer.GetHasShadows());
    EXPECT_TRUE(r.queued.empty());
    EXPECT_EQ(r.Only("DrawShadows").size(), 1u);
    layer.CopyData();
    EXPECT_FALSE(layer.GetHasShadows()) << "cleared by the copy step";
}

TEST_F(ShadowLayerTest, TheViewFactorRunsFromOppositeToAlong)
{
    struct Case {
        GEVector light;
        // The factor equals half of one plus the cosine between the light and the camera's up:
        // along it (1 + 1) / 2 = 1, opposite 0, and at a right angle 0.5. The default camera has
        // its up along +y.
        float factor;
    };
    for (const Case& c : {Case{GEVector(0, 1, 0), 1.0f}, Case{GEVector(0, -1, 0), 0.0f}, Case{GEVector(1, 0, 0), 0.5f},
                          Case{GEVector(0, 0, 1), 0.5f}})
        EXPECT_FLOAT_EQ(ZVROVolumetricShadows::GetViewFactor(GETransformation(), c.light), c.factor);
    GETransformation turned;
    // Half a turn points the camera's up away from the light, so the factor falls to 0. The float
    // value of pi is not exact, hence the tolerance.
    turned.SetOrientationYPR(3.1415927f, 0.0f, 0.0f);
    EXPECT_NEAR(ZVROVolumetricShadows::GetViewFactor(turned, GEVector(0, 1, 0)), 0.0f, 1e-5f) << "camera turned round";
}

TEST_F(ShadowLayerTest, EveryElevationGivesAFinitePositiveExtrusion)
{
    GEModel& cube = *mLook.models[0];
    RTSUnitParameters p;
    p.mModelScale = 2.0f;
    p.mTransformation.SetPosition(0.0f, 0.0f, 0.5f);
    // NaN and infinity are in the list because a clamp built from plain comparisons can let NaN
    // through, and the length would then no longer be finite.
    for (float elevation : {-10.0f, 0.0f, 0.5f, 1.0f, 45.0f, 90.0f, 179.5f, 180.0f, 200.0f, std::nanf(""), INFINITY}) {
        const float length = ZVROVolumetricShadows::GetExtrusionLength(cube, p, elevation);
        EXPECT_TRUE(std::isfinite(length)) << elevation;
        EXPECT_GT(length, 1.0f) << elevation;
    }
    // Height 1 times scale 2, plus z 0.5, plus 1.001 makes 3.501.
    EXPECT_NEAR(ZVROVolumetricShadows::GetExtrusionLength(cube, p, 90.0f), 2.0f + 0.5f + 1.001f, 1e-4f);
    const float low = ZVROVolumetricShadows::GetExtrusionLength(cube, p, 1.0f);
    EXPECT_EQ(ZVROVolumetricShadows::GetExtrusionLength(cube, p, -10.0f), low) << "clamped to one degree";
    // At the upper end the clamp is at 179 degrees. Both calls then work on the same angle, so the
    // results must be equal to the bit.
    EXPECT_EQ(ZVROVolumetricShadows::GetExtrusionLength(cube, p, 200.0f),
              ZVROVolumetricShadows::GetExtrusionLength(cube, p, 179.0f));
    p.mCurrentFrame = 7; // frames the model lacks count as flat
    p.mNextFrame = 8;
    // With a height of 0 the scale no longer matters, and 0.5 + 1.001 = 1.501 is left.
    EXPECT_NEAR(ZVROVolumetricShadows::GetExtrusionLength(cube, p, 90.0f), 0.5f + 1.001f, 1e-4f);
}

TEST_F(ShadowLayerTest, OnlyASteadyHealthyOffsetEnabledUnitIsCacheable)
{
    struct Case {
        uint8_t copied, offsetEnable;
        float health;
        bool cacheable;
    };
    // The flag, the offset and the health must all allow caching. The NaN row pins a detail:
    // rewriting the health condition as "greater than zero" would turn it to false, since every
    // ordered comparison with NaN is false.
    for (const Case& c : {Case{1, 1, 0.5f, true}, Case{0, 1, 0.5f, false}, Case{1, 0, 0.5f, false},
                          Case{1, 1, 0.0f, false}, Case{1, 1, std::nanf(""), true}}) {
        RTSUnitParameters p;
        p.mShadowCacheable = c.copied;
        p.mOffsetEnable = c.offsetEnable;
        p.mHitPointFraction = c.health;
        EXPECT_EQ(ZVROVolumetricShadows::GetIsCacheable(p), c.cacheable)
            << int(c.copied) << " " << int(c.offsetEnable) << " " << c.health;
    }
}

TEST_F(ShadowLayerTest, AWallWithoutConnectionsQueuesOnlyItsBase)
{
    RTSNormalUnitTechnique normal(100);
    RTSUnitParameters wall = Record(0, &normal);
    wall.mWall = 1;
    wall.mWallMask = 0;
    wall.mShadowCacheable = 1;
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketShadowVolume, nullptr, &wall, 0.5f, 1));
    ZVROVolumetricShadows layer;
    layer.Render();
    // A mask of 0 leaves no connecting pieces, so one volume is queued for the wall.
    ASSERT_EQ(r.queued.size(), 1u);
    // The test sets only mShadowCacheable, so a fresh record already meets the conditions on
    // offset and hit points.
    EXPECT_TRUE(r.queued[0].cacheable);
}

// -------------------------------------------------------------- water

class WaterTest : public ShadowLayerTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it replaces the services block. Settings made before
        // it would be lost.
        ShadowLayerTest::SetUp();
        RTSRegisterTechniques(&mManager);
        mManager.ValidateTechniques(&r, 0);
        // The table is built from the registered and validated techniques, so this comes last of
        // the three. RTSGetUnitTechnique, used by the tests, reads from it.
        RTSBuildUnitTechniqueTable(mManager, &r, 0, 30);
        ZVCreateDepthLists();
        ZVGetUnitLayerServices().mRenderReflections = true;
        // The hook captures this fixture. It goes when the base TearDown puts the saved services
        // back, before layers is destroyed.
        ZVGetUnitLayerServices().mDrawEffectLayer = [this](uint32_t layer, GERasterizer&, unsigned long) {
            layers.push_back(layer);
        };
        gTerrainParameters.mTextures = {MakeTexture()}; // the caustic pass could draw
    }
    void TearDown() override
    {
        // These are the textures the base TearDown dereferences, so the terrain must let go of its
        // pointers first.
        gTerrainParameters.mTextures.clear();
        ZVDeleteDepthLists();
        // The table must not outlive the techniques it points at.
        GETechniqueManager none;
        RTSBuildUnitTechniqueTable(none, nullptr, 0, 30);
        ShadowLayerTest::TearDown();
    }
    GETechniqueManager mManager;
    std::vector<uint32_t> layers;
};

TEST_F(WaterTest, AMirrorImageDrawsInThreeStencilPassesAndLeavesItsRecordAsItWas)
{
    RTSUnitTechnique* normal = RTSGetUnitTechnique(64);
    RTSUnitTechnique* caustic = RTSGetUnitTechnique(74);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(caustic, nullptr);
    RTSUnitParameters p = Record(0, normal);
    p.mTechniques.push_back(caustic);
    p.mTransformation.SetPosition(3.0f, 4.0f, 1.5f);
    GECachedRenderData cache;
    // Both flags start as true, so the checks at the end notice a pass that clears them for the
    // mirrored transform and does not put them back.
    cache.mTransformsCached = true;
    cache.mTransformsPrepared = true;
    p.mCopyNode = &cache;
    // Taken after the record is complete and before Render, as the reference for the checks that
    // nothing was left changed.
    const RTSUnitParameters before = p;
    gReflectionList->Insert(&p, 0.5f);

    ZVROWater layer;
    layer.Render();
    // The hook appends one number per call, so this fixes both which effect layers are drawn and
    // their order.
    EXPECT_EQ(layers, (std::vector<uint32_t>{6, 3}));
    // The water surface writes 36; the image's mask raises it to 37, its
    // colour draws on 37 and its clean-up puts 0 back.
    EXPECT_EQ(r.Only("StencilReference"), (std::vector<std::string>{"StencilReference 36 0", "StencilReference 36 0",
                                                                    "StencilReference 37 0"}));
    EXPECT_EQ(r.Only("StencilPass"), (std::vector<std::string>{"StencilPass 2 0", "StencilPass 0 0", "StencilPass 3 0",
                                                               "StencilPass 0 0", "StencilPass 1 0"}));
    // Mask, the depth pre-pass and the colour of the normal look, clean-up;
    // the caustic pass is left out.
    ASSERT_EQ(r.drawOpacities.size(), 4u);
    EXPECT_FLOAT_EQ(r.drawOpacities[0], 1.0f) << "the mask image is opaque";
    EXPECT_FLOAT_EQ(r.drawOpacities[1], 0.35f);
    EXPECT_FLOAT_EQ(r.drawOpacities[2], 0.35f);
    EXPECT_FLOAT_EQ(r.drawOpacities[3], 1.0f);
    // The technique comes from the shared table. A flag left on would change how other units with
    // the same technique are drawn.
    EXPECT_FALSE(normal->GetUseDepthPrepass()) << "cleared again";
    // All 16 entries are compared exactly, with no tolerance, so the transform has to come back as
    // it was and not merely close to it.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.mTransformation.GetData()[i], before.mTransformation.GetData()[i]) << i;
    EXPECT_EQ(p.mFadeAlpha, before.mFadeAlpha);
    EXPECT_TRUE(cache.mTransformsCached);
    EXPECT_TRUE(cache.mTransformsPrepared);
    EXPECT_EQ(r.Only("Stencil ").back(), "Stencil 0 0");
    // Mirroring turns the winding of the triangles round, so the culling used for images would
    // hide the wrong sides of ordinary models if it stayed.
    EXPECT_EQ(r.Only("Culling").back(), "Culling 1");
}

TEST_F(WaterTest, NoStencilOrReflectionsOffDrawsTheWaterWithoutImages)
{
    RTSUnitParameters p = Record(0, RTSGetUnitTechnique(64));
    gReflectionList->Insert(&p, 0.5f);
    for (bool stencil : {false, true}) {
        r.stencil = stencil;
        // Each round lacks exactly one of the two conditions: first the stencil, with reflections
        // on, then reflections, with the stencil on. Either one alone must be enough to leave the
        // images out.
        ZVGetUnitLayerServices().mRenderReflections = !stencil;
        r.calls.clear();
        r.drawOpacities.clear();
        ZVROWater().Render();
        EXPECT_TRUE(r.drawOpacities.empty());
        EXPECT_TRUE(r.Only("StencilReference").empty());
        // The ambient modifier is still set and restored, so the water itself goes on being drawn.
        EXPECT_EQ(r.Only("AmbientModifier"), (std::vector<std::string>{"AmbientModifier 1", "AmbientModifier 0.8"}));
    }
}

TEST_F(WaterTest, ImagesWithoutTheirTechniquesAreSkipped)
{
    struct Case {
        const char* what;
        bool tree, techniques;
        float scale;
        uint32_t state;
        bool drawn;
    };
    for (const Case& c : {Case{"a unit", false, true, 1.0f, 0, true}, Case{"a tree", true, true, 1.0f, 0, true},
                          Case{"no techniques of its own", false, false, 1.0f, 0, false},
                          Case{"scale 0", false, true, 0.0f, 0, false}, Case{"no model", false, true, 1.0f, 9, false}}) {
        mDescriptor.d->mIsTree = c.tree ? 1 : 0;
        RTSUnitParameters p = Record(c.state, RTSGetUnitTechnique(c.tree ? 77 : 64));
        if (!c.techniques) p.mTechniques.clear();
        p.mModelScale = c.scale;
        r.calls.clear();
        // Called directly, without the layer's stencil set-up or the reflection list, so the
        // return value and the log belong to this one image.
        EXPECT_EQ(ZVROWater::RenderReflection(p, r, 0), c.drawn) << c.what;
        if (c.drawn) {
            // The reflection techniques bind the plain model or tree shaders.
            const std::string shader = c.tree ? "VertexShader 138 0" : "VertexShader 32 0";
            EXPECT_EQ(r.Only("VertexShader").front(), shader) << c.what;
        } else {
            // A skipped image makes no call at all, so the decision must fall before any state is
            // set.
            EXPECT_TRUE(r.calls.empty()) << c.what;
        }
    }
    // The descriptor belongs to the fixture and the loop rewrites its tree flag, so it is left as
    // a unit.
    mDescriptor.d->mIsTree = 0;
}

} // namespace
