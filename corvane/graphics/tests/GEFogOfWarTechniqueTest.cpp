// The fog-of-war technique: its exact calls at a fixed time, the variant its
// validation picks, the blends per modulate mode, the texture stages of each
// variant, and the qualities that draw nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/graphics/GEFogOfWarTechnique.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "corvane/thread/TMTime.h"

namespace {

// The public destructor lets a test keep the technique as a local variable that ends with its
// scope.
class Fog : public GEFogOfWarTechnique {
public:
    using GEFogOfWarTechnique::GEFogOfWarTechnique;
    ~Fog() override = default;
};

// The recorder r writes down each rasterizer call as text, so the tests compare strings. The
// parameter block p only points at the texture, mesh and viewport kept beside it.
class GEFogOfWarTechniqueTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With the period of 1000 set below, time 2500 leaves 500 after two whole periods, which
        // is the phase 0.5 in the expected shader constant.
        TMFixTimeForTesting(true, 2500);
        GEStubSurface* surface = new GEStubSurface(&r.mScreen, 4, 4, 0, true);
        texture = r.mTextures.MakeTexture(surface);
        // The local reference ends as soon as the texture is made, so the surface must not be used
        // through this pointer afterwards.
        surface->Dereference();
        // Paired with the Dereference in TearDown; the two must stay balanced.
        texture->Reference();
        mesh.CreateFlatMesh(4, 4, 1.0f);
        p.mFogOfWarTexture = texture;
        p.mTerrainMesh = &mesh;
        p.mViewport = &viewport;
        // These two limits come back as "FogRange 10 90 0" in the recorded calls.
        p.mFogStart = 10.0f;
        p.mFogEnd = 90.0f;
        p.mFogOfWarPeriod = 1000;
        p.mFogOfWarRate = 0.001f;
    }
    void TearDown() override
    {
        // The held time is set through a free function and outlives the fixture, so it has to be
        // released here or it would leak into later tests.
        TMFixTimeForTesting(false);
        // The pointers in p are cleared before the texture's reference is given up, so p never
        // points at a texture that may be gone.
        p.mFogOfWarTexture = nullptr;
        p.mTerrainMesh = nullptr;
        p.mViewport = nullptr;
        texture->Dereference();
    }

    // Declared first and therefore destroyed last: the texture comes from r.mTextures, and the
    // other members end before it.
    GERecordingRasterizer r;
    GETexture* texture = nullptr;
    GETerrainMesh mesh;
    GEViewport viewport;
    GETerrainParameters p;
};

TEST_F(GEFogOfWarTechniqueTest, DrawMakesTheseCallsAtAFixedTime)
{
    Fog fog(80);
    // Draw needs a variant, and only a validated technique has one, so this must come first.
    ASSERT_EQ(fog.Validate(&r, 0), 0);
    ASSERT_EQ(fog.GetVariant(), 0u);
    viewport.SetDepthRange(0.25f, 0.5f);
    // Validation records calls of its own, which would otherwise head the list compared below.
    r.calls.clear();
    // Any unusual number serves here: Draw has to hand back the mesh draw's result unchanged.
    r.drawResult = 7;
    EXPECT_EQ(fog.Draw(&p, &r, 0), 7);
    // Order counts as well as content, since whole vectors are compared. The viewport was given
    // the depth range 0.25 to 0.5, yet the first call must still read 0 1.
    const std::vector<std::string> expected = {
        "Viewport 0 1 0",
        "ZBuffer 2 0",
        "ZCompare 2 0",
        "AlphaTesting 0 0",
        "Specular 0 0",
        "Stencil 0 0",
        "ShadingColorSource 1 0",
        "Culling 1",
        "Fog 1 0",
        "FogColor 1 1 1 0",
        "FogRange 10 90 0",
        "FogType 1 0",
        "FogValue 1 0",
        "Blending 8 0 0",
        "VertexShader 44 0",
        "PixelShader 0 0",
        "VSConstant 26 1 1 0 0.5 1 0",
        "Texture set 0",
        "DrawTerrainFogOfWar 0",
    };
    EXPECT_EQ(r.calls, expected);
}

TEST_F(GEFogOfWarTechniqueTest, BlendFollowsTheModulateMode)
{
    Fog fog(80);
    fog.Validate(&r, 0);
    // Only mode 1 gets its own blend. Modes 0 and 2 and the out-of-range 7 share the other one, so
    // an unknown mode falls back instead of failing.
    const struct {
        unsigned long mode;
        const char* blend;
    } kCases[] = {{0, "Blending 0 2 0"}, {1, "Blending 8 0 0"}, {2, "Blending 0 2 0"}, {7, "Blending 0 2 0"}};
    for (const auto& c : kCases) {
        r.modulateBlendMode = c.mode;
        r.calls.clear();
        fog.Draw(&p, &r, 0);
        EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), c.blend), r.calls.end()) << c.mode;
    }
}

TEST_F(GEFogOfWarTechniqueTest, ValidationPicksTheFirstVariantTheScreenRuns)
{
    // The answers are the screen's replies in order. With {false, true} the first try is refused
    // and the second accepted, giving variant 1 after two questions; two refusals give 2, which
    // stands for no variant.
    const struct {
        std::deque<bool> answers;
        unsigned long variant;
        unsigned long asked;
    } kCases[] = {{{true}, 0, 1}, {{false, true}, 1, 2}, {{false, false}, 2, 2}};
    for (const auto& c : kCases) {
        Fog fog(80);
        r.canDo = c.answers;
        r.canDoCalls = 0;
        // Validation reports 0 even when both variants are refused, so the result alone doesn't
        // tell whether anything will be drawn.
        EXPECT_EQ(fog.Validate(&r, 0), 0);
        EXPECT_EQ(fog.GetVariant(), c.variant);
        EXPECT_EQ(r.canDoCalls, c.asked);
    }
    // Each try binds the probe, sets the shaders, asks, and unbinds.
    Fog fog(80);
    r.canDo = {false, true};
    r.calls.clear();
    fog.Validate(&r, 0);
    const std::vector<std::string> expected = {"Texture set 0", "VertexShader 44 0", "PixelShader 0 0", "CanDo",
                                               "Texture none 0", "Texture set 0",     "VertexShader 44 0",
                                               "PixelShader 0 0", "CanDo",           "Texture none 0"};
    EXPECT_EQ(r.calls, expected);
    // The probe texture is gone again.
    EXPECT_EQ(r.mScreen.createdSurfaces, 4u);
}

TEST_F(GEFogOfWarTechniqueTest, NothingIsDrawnWithoutAVariantOrATexture)
{
    Fog unvalidated(80);
    // A new technique starts at the same value that two refusals lead to, so Draw leaves before it
    // touches any state.
    EXPECT_EQ(unvalidated.GetVariant(), 2u);
    r.calls.clear();
    EXPECT_EQ(unvalidated.Draw(&p, &r, 0), 0);
    EXPECT_TRUE(r.calls.empty());

    Fog fog(80);
    fog.Validate(&r, 0);
    // Only the pointer in p is cleared; the fixture still owns its reference and gives it up in
    // TearDown.
    p.mFogOfWarTexture = nullptr;
    r.calls.clear();
    EXPECT_EQ(fog.Draw(&p, &r, 0), 0);
    EXPECT_EQ(fog.PrepareTextures(&p, &r, 0), 0);
    EXPECT_TRUE(r.calls.empty());
}

TEST_F(GEFogOfWarTechniqueTest, QualitiesAbove80AlwaysValidateAndNeverDraw)
{
    for (unsigned long q : {81ul, 100ul}) {
        Fog fog(q);
        // Refusals are queued but not used: a question would show up as "CanDo" in the calls, and
        // the list must stay empty.
        r.canDo = {false, false, false};
        r.calls.clear();
        EXPECT_EQ(fog.Validate(&r, 0), 0);
        EXPECT_EQ(fog.Draw(&p, &r, 0), 0);
        EXPECT_EQ(fog.PrepareTextures(&p, &r, 0), 0);
        EXPECT_TRUE(r.calls.empty());
        EXPECT_EQ(fog.GetClass(), 1u);
        EXPECT_EQ(fog.GetQuality(), q);
    }
}

TEST_F(GEFogOfWarTechniqueTest, PhaseRunsOverThePeriodAndAZeroPeriodGivesZero)
{
    Fog fog(80);
    fog.Validate(&r, 0);
    // Only the fifth number varies. The largest time, 4294967295, leaves 295 modulo 1000 and so
    // 0.295, which needs unsigned arithmetic. A period of 0 must give 0 and not divide.
    const struct {
        uint32_t time, period;
        const char* constant;
    } kCases[] = {{2500, 1000, "VSConstant 26 1 1 0 0.5 1 0"},
                  {999, 1000, "VSConstant 26 1 1 0 0.999 1 0"},
                  {0xFFFFFFFFu, 1000, "VSConstant 26 1 1 0 0.295 1 0"},
                  {2500, 0, "VSConstant 26 1 1 0 0 1 0"}};
    for (const auto& c : kCases) {
        TMFixTimeForTesting(true, c.time);
        p.mFogOfWarPeriod = c.period;
        r.calls.clear();
        fog.Draw(&p, &r, 0);
        EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), c.constant), r.calls.end()) << c.time << "/" << c.period;
    }
}

TEST_F(GEFogOfWarTechniqueTest, StagesOfEachVariant)
{
    GEFogOfWarTechnique::Quality80PrepareTexture(texture, 0);
    // These references stay bound to the texture's stages, so the checks after the second prepare
    // call read the new values through them.
    const GETStage& s0 = texture->GetStage(0);
    const GETStage& s1 = texture->GetStage(1);
    const GETStage& s2 = texture->GetStage(2);
    EXPECT_EQ(s0.mTexture, texture);
    EXPECT_EQ(s1.mTexture, texture);
    // The third stage has no texture but still has a colour operation, so it must not be taken for
    // an unused one.
    EXPECT_EQ(s2.mTexture, nullptr);
    EXPECT_EQ((std::vector<unsigned long>{s0.mColorArg1, s0.mColorArg2, s0.mColorOp}), (std::vector<unsigned long>{5, 0, 0}));
    EXPECT_EQ((std::vector<unsigned long>{s1.mColorArg1, s1.mColorArg2, s1.mColorOp}), (std::vector<unsigned long>{5, 0, 2}));
    EXPECT_EQ((std::vector<unsigned long>{s2.mColorArg1, s2.mColorArg2, s2.mColorOp}), (std::vector<unsigned long>{2, 0, 5}));
    EXPECT_EQ((std::vector<unsigned long>{s2.mAlphaArg1, s2.mAlphaArg2, s2.mAlphaOp}), (std::vector<unsigned long>{2, 0, 0}));
    for (const GETStage* s : {&s0, &s1, &s2}) {
        EXPECT_EQ(s->mMinFilter, 2u);
        EXPECT_EQ(s->mMagFilter, 2u);
        EXPECT_EQ(s->mMipFilter, 1u);
        EXPECT_EQ(s->mAddressU, 2u);
        EXPECT_EQ(s->mAddressV, 2u);
        EXPECT_EQ(s->mMipBias, 0.0f);
    }
    EXPECT_EQ(s1.mCoordIndex, 1u);
    EXPECT_EQ(s2.mCoordIndex, 2u);
    EXPECT_EQ(texture->GetStage(3).mColorOp, kgeStageOpDisable);

    GEFogOfWarTechnique::Quality80PrepareTexture(texture, 1);
    EXPECT_EQ((std::vector<unsigned long>{s0.mColorArg1, s0.mColorArg2, s0.mColorOp}), (std::vector<unsigned long>{5, 0, 5}));
    EXPECT_EQ((std::vector<unsigned long>{s0.mAlphaArg1, s0.mAlphaArg2, s0.mAlphaOp}), (std::vector<unsigned long>{5, 0, 1}));
    // Variant 0 left an operation in stage 1; variant 1 has to switch it off or the old stage
    // would still take part.
    EXPECT_EQ(texture->GetStage(1).mColorOp, kgeStageOpDisable);

    // Another variant changes nothing.
    const GETStage before = texture->GetStage(0);
    GEFogOfWarTechnique::Quality80PrepareTexture(texture, 2);
    // The earlier state was copied by value; a reference would compare the stage with itself.
    EXPECT_EQ(texture->GetStage(0).mColorOp, before.mColorOp);
}

} // namespace
