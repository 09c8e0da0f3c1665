// Water and caustic techniques: constants at fixed times, textures bound per
// quality, stages, validations, the stencil-only pass, and the caustic
// frames (clamped, and nothing drawn without one).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GEWaterTechnique.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "corvane/thread/TMTime.h"

namespace {

class Water : public GEWaterTechnique {
public:
    using GEWaterTechnique::GEWaterTechnique;
    ~Water() override = default;
};

class Caustic : public GEWaterCausticTechnique {
public:
    using GEWaterCausticTechnique::GEWaterCausticTechnique;
    ~Caustic() override = default;
};

class GEWaterTechniqueTest : public testing::Test {
protected:
    // Makes a texture that the test keeps alive. The reference from creating the surface is
    // dropped once the texture has been made from it, and the extra texture reference is returned
    // in TearDown.
    GETexture* Make()
    {
        GEStubSurface* surface = new GEStubSurface(&r.mScreen, 4, 4, 0, true);
        GETexture* t = r.mTextures.MakeTexture(surface);
        surface->Dereference();
        t->Reference();
        made.push_back(t);
        return t;
    }
    void SetUp() override
    {
        mesh.CreateFlatMesh(4, 4, 1.0f);
        p.mTerrainMesh = &mesh;
        p.mViewport = &viewport;
        p.mWaterTexture1 = Make();
        p.mWaterTexture2 = Make();
        p.mWaterTexture3 = Make();
        p.mWaterTexture4 = Make();
    }
    void TearDown() override
    {
        // The fixed clock is shared beyond this fixture, so real time is restored for the tests
        // that follow.
        TMFixTimeForTesting(false);
        p.mTerrainMesh = nullptr;
        p.mViewport = nullptr;
        // The parameters only borrow these textures. They are emptied before the references go, so
        // they never point at a texture that may be gone.
        p.mWaterTexture1 = p.mWaterTexture2 = p.mWaterTexture3 = p.mWaterTexture4 = nullptr;
        p.mTextures.clear();
        for (GETexture* t : made) t->Dereference();
    }
    // Draws once at a given time and returns the constants of that draw alone. The time has to be
    // set before Draw, which derives the offsets from it, and the logs are cleared so earlier
    // draws do not count.
    std::vector<GERecordingRasterizer::Constant> Constants(GETechnique& t, uint32_t time)
    {
        TMFixTimeForTesting(true, time);
        r.constants.clear();
        r.calls.clear();
        t.Draw(&p, &r, 0);
        return r.constants;
    }

    GERecordingRasterizer r;
    std::vector<GETexture*> made;
    GETerrainMesh mesh;
    GEViewport viewport;
    GETerrainParameters p;
};

TEST_F(GEWaterTechniqueTest, ConstantsAtFixedTimes)
{
    const struct {
        unsigned long quality;
        uint32_t time;
        // Expected values for registers 26 and 27. In these cases time changes only the last two
        // of each: they are zero at time 0, and by 15000 register 26 has reached -0.5 in both.
        // Register 27 then moves in one direction at quality 75 but in both at 100.
        float c26[4], c27[4];
    } kCases[] = {
        {75, 0, {1, 1, 0, 0}, {1, 1, 0, 0}},          {100, 0, {1, 1, 0, 0}, {4, 4, 0, 0}},
        {90, 0, {1, 1, 0, 0}, {4, 4, 0, 0}},          {75, 15000, {1, 1, -0.5f, -0.5f}, {1, 1, 0, 0.75f}},
        {100, 15000, {1, 1, -0.5f, -0.5f}, {4, 4, 0.75f, 0.75f}},
    };
    for (const auto& c : kCases) {
        Water w(c.quality);
        const auto constants = Constants(w, c.time);
        ASSERT_EQ(constants.size(), 2u);
        EXPECT_EQ(constants[0].index, 26u);
        EXPECT_EQ(constants[1].index, 27u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(constants[0].values[i], c.c26[i], 1e-6f) << c.quality << "@" << c.time;
            EXPECT_NEAR(constants[1].values[i], c.c27[i], 1e-6f) << c.quality << "@" << c.time;
        }
        // The draw has to be the last call, after all states and constants are in place.
        EXPECT_EQ(r.calls.back(), "DrawTerrainWater 0");
        EXPECT_EQ(r.lastTexture, c.quality == 75 ? p.mWaterTexture1 : p.mWaterTexture3);
        EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "VertexShader 48 0"), r.calls.end());
        EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "Blending 4 5 0"), r.calls.end());
        EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "ZBuffer 2 0"), r.calls.end());
    }
}

TEST_F(GEWaterTechniqueTest, StagesPerQuality)
{
    // The technique is a temporary, but the stages it sets are stored in the texture and can be
    // read after it is gone.
    Water(75).PrepareTextures(&p, &r, 0);
    const GETStage& b0 = p.mWaterTexture1->GetStage(0);
    EXPECT_EQ(b0.mColorOp, 14u);
    EXPECT_EQ(b0.mAlphaOp, 1u);
    EXPECT_EQ(b0.mAlphaArg2, 2u);
    // The second layer hangs on stage 1 of the first texture, and disabling stage 2 ends the chain
    // there.
    EXPECT_EQ(p.mWaterTexture1->GetStage(1).mTexture, p.mWaterTexture2);
    EXPECT_EQ(p.mWaterTexture1->GetStage(1).mCoordIndex, 1u);
    EXPECT_EQ(p.mWaterTexture1->GetStage(2).mColorOp, kgeStageOpDisable);

    Water(90).PrepareTextures(&p, &r, 0);
    EXPECT_EQ(p.mWaterTexture3->GetStage(0).mColorOp, 2u);
    EXPECT_EQ(p.mWaterTexture3->GetStage(0).mAlphaOp, 0u);
    EXPECT_EQ(p.mWaterTexture3->GetStage(1).mTexture, p.mWaterTexture4);
    EXPECT_EQ(p.mWaterTexture3->GetStage(1).mColorOp, 13u);
    EXPECT_EQ(p.mWaterTexture3->GetStage(1).mAddressU, 2u);

    // Quality 100 uses the same texture as 90, so it must overwrite what the call above left
    // behind: stage 1 goes from operation 13 to disabled.
    Water(100).PrepareTextures(&p, &r, 0);
    EXPECT_EQ(p.mWaterTexture3->GetStage(0).mAlphaOp, 1u);
    EXPECT_EQ(p.mWaterTexture3->GetStage(1).mColorOp, kgeStageOpDisable);
    p.mWaterTexture1 = p.mWaterTexture3 = nullptr; // absent textures: nothing set up
    // The missing base texture is not an error: each quality returns 0.
    for (unsigned long q : {75ul, 90ul, 100ul}) EXPECT_EQ(Water(q).PrepareTextures(&p, &r, 0), 0);
}

TEST_F(GEWaterTechniqueTest, ValidationNeedsTheDeviceForBumpAndLayers)
{
    // Qualities 75 and 90 create two surfaces for a trial and return 9 if the device refuses.
    // Quality 100 succeeds even when the answer would be no, and creates no surface.
    const struct {
        unsigned long quality;
        bool canDo;
        long result;
    } kCases[] = {{75, true, 0}, {75, false, 9}, {90, true, 0}, {90, false, 9}, {100, false, 0}};
    for (const auto& c : kCases) {
        Water w(c.quality);
        r.canDo = {c.canDo};
        r.mScreen.createdSurfaces = 0;
        EXPECT_EQ(w.Validate(&r, 0), c.result) << c.quality;
        EXPECT_EQ(r.mScreen.createdSurfaces, c.quality == 100 ? 0u : 2u);
        // Quality 100 may leave its answer unused, so the list is emptied before it can reach
        // another check.
        r.canDo.clear();
    }
    EXPECT_EQ(Water(42).GetQuality(), 42u);
    EXPECT_EQ(Water(42).GetClass(), 2u);
}

TEST_F(GEWaterTechniqueTest, StencilOnlyWritesTheReferenceAndKeepsAfter)
{
    // The result of the draw is handed back to the caller unchanged.
    r.drawResult = 2;
    EXPECT_EQ(GEWaterTechnique::DrawStencilOnly(p, &r, 0, 5), 2);
    // The whole sequence is compared, order included. The final StencilPass 0 follows the draw
    // even though the draw reported 2, so later drawing does not go on writing the reference 5.
    const std::vector<std::string> expected = {
        "Viewport 0 1 0",      "Blending 0 1 0",      "ZBuffer 3 0",        "ZCompare 2 0",
        "AlphaTesting 0 0",    "ShadingColorSource 1 0", "Culling 0",       "Stencil 1 0",
        "StencilMask 127 0",   "StencilWriteMask 127 0", "StencilReference 5 0", "StencilCompare 7 0",
        "StencilFail 0 0",     "StencilZFail 0 0",    "StencilPass 2 0",    "RemoveAllLights 0",
        "VertexShader 48 0",   "PixelShader 0 0",     "VSConstant 26 0 0 0 0 1 0", "VSConstant 27 0 0 0 0 1 0",
        "Texture none 0",      "DrawTerrainWater 0",  "StencilPass 0 0",
    };
    EXPECT_EQ(r.calls, expected);
}

TEST_F(GEWaterTechniqueTest, CausticFramesAreClampedAndMissingOnesDrawNothing)
{
    GETexture* frames[] = {Make(), Make(), Make()};
    p.mTextures = {frames[0], frames[1], frames[2]};
    Caustic caustic(35);
    EXPECT_EQ(caustic.Validate(&r, 0), 0);
    // With three frames, indices 1 and 2 are used as they are, while 3 and 1000 both end on the
    // last frame, index 2.
    for (uint32_t index : {1u, 2u, 3u, 1000u}) {
        p.mFrameIndex = index;
        TMFixTimeForTesting(true, 500);
        r.calls.clear();
        r.constants.clear();
        caustic.Draw(&p, &r, 0);
        ASSERT_EQ(r.calls.back(), "DrawTerrainWaterCaustic 0");
        EXPECT_EQ(r.lastTexture, frames[std::min(index, 2u)]) << index;
        ASSERT_EQ(r.constants.size(), 1u);
        // At 500 ms the phase is -pi/2: (0.05, 0.05, -0.03, 0).
        EXPECT_NEAR(r.constants[0].values[2], -0.03f, 1e-3f);
        EXPECT_NEAR(r.constants[0].values[3], 0.0f, 1e-3f);
        EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "Blending 4 1 0"), r.calls.end());
        EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "FogColor 0 0 0 0"), r.calls.end());
    }
    caustic.PrepareTextures(&p, &r, 0);
    for (GETexture* f : frames) EXPECT_EQ(f->GetStage(1).mColorOp, kgeStageOpDisable);

    // No frames, or an empty frame: nothing drawn.
    p.mTextures = {frames[0], nullptr};
    p.mFrameIndex = 5;
    r.calls.clear();
    EXPECT_EQ(caustic.Draw(&p, &r, 0), 0);
    EXPECT_TRUE(r.calls.empty());
    // An empty list has no last frame to clamp to, so it needs its own way out before any index is
    // worked out.
    p.mTextures.clear();
    EXPECT_EQ(caustic.Draw(&p, &r, 0), 0);
    EXPECT_TRUE(r.calls.empty());

    p.mTextures = {frames[0]};
    // A usable frame is present, so only the quality can stop the drawing. Neither 34, just below
    // the 35 that draws above, nor 100 draws anything, yet both still validate with 0.
    for (unsigned long q : {0ul, 34ul, 100ul}) {
        Caustic none(q);
        EXPECT_EQ(none.Draw(&p, &r, 0), 0);
        EXPECT_EQ(none.Validate(&r, 0), 0);
        EXPECT_TRUE(r.calls.empty());
    }
}

} // namespace
