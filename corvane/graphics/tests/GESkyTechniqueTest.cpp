// The sky technique: nothing without visible sky, its exact calls and the
// states it gives back, the dome's stage and its placement at the camera.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GESkyTechnique.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"

namespace {

// Draws a dome through the recording rasterizer and checks when it is drawn, with which calls and
// which states remain afterwards. The parameters carry the mesh, the viewport with its camera, the
// model and the texture to the technique. Without visible sky Draw returns before its first call;
// otherwise it sets its states, draws and restores some of them. Setting up the recorder is logged
// as well, so the log is cleared before Draw.
class Sky : public GESkyTechnique {
public:
    using GESkyTechnique::GESkyTechnique;
    ~Sky() override = default;
};

class Dome : public GEModel {
public:
    Dome() : GEModel(0, 0, 0, 0, 0, 1, 0, UWideString("Dome"), nullptr) {}
};

class GESkyTechniqueTest : public testing::Test {
protected:
    void SetUp() override
    {
        GEStubSurface* surface = new GEStubSurface(&r.mScreen, 4, 4, 0, true);
        texture = r.mTextures.MakeTexture(surface);
        surface->Dereference();
        texture->Reference();
        mesh.CreateFlatMesh(4, 4, 1.0f);
        GETransformation camera;
        // The camera is away from the origin, so a dome that was not moved would fail the position
        // check.
        camera.MakeLookAtTransform(GE3DPoint(3, 4, 5), GE3DPoint(3, 8, 0));
        viewport.SetCamera(camera);
        // Differs from the 0.1 to 0.9 that the drawing test gives the rasterizer, which shows
        // whose range remains after Draw.
        viewport.SetDepthRange(0.0f, 0.5f);
        p.mTerrainMesh = &mesh;
        p.mViewport = &viewport;
        p.mSkyModel = dome;
        p.mSkyTexture = texture;
    }
    void TearDown() override
    {
        p.mTerrainMesh = nullptr;
        p.mViewport = nullptr;
        p.mSkyModel = nullptr;
        p.mSkyTexture = nullptr;
        // The dome lets go of the texture before the fixture gives back its own references to
        // both.
        dome->SetTexture(nullptr);
        dome->UReferenceCounter::Dereference();
        texture->Dereference();
    }

    GERecordingRasterizer r;
    GETexture* texture = nullptr;
    Dome* dome = new Dome;
    GETerrainMesh mesh;
    GEViewport viewport;
    GETerrainParameters p;
};

TEST_F(GESkyTechniqueTest, NoVisibleSkyMeansNoCall)
{
    Sky sky(100);
    r.skyVisible = false;
    r.calls.clear();
    EXPECT_EQ(sky.Draw(&p, &r, 0), 0);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(sky.Validate(&r, 0), 0);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(sky.GetClass(), 5u);
}

TEST_F(GESkyTechniqueTest, DrawsTheDomeAtTheFarDepthAndGivesTheStatesBack)
{
    Sky sky(100);
    r.skyVisible = true;
    GEViewport before;
    before.SetDepthRange(0.1f, 0.9f);
    before.SetRearClippingDistance(300.0f);
    before.SetFrontClippingDistance(2.0f);
    r.SetViewport(before, 0);
    // The values 3, 4 and 1 set here differ from the 2, 2 and 0 that Draw uses, so a state not
    // given back would show.
    r.SetZBuffer(3, 0);
    r.SetZCompare(4, 0);
    r.SetAlphaTesting(1, 0);
    r.calls.clear();
    r.drawResult = 6;
    EXPECT_EQ(sky.Draw(&p, &r, 0), 6);
    // A depth range of 1 to 1 puts the dome at the farthest depth. The last four calls restore the
    // alpha test, both depth states and the viewport; fog, blending, culling and the vertex shader
    // stay as Draw set them.
    const std::vector<std::string> expected = {
        "AlphaTesting 0 0", "Fog 0 0",         "Blending 1 0 0",   "Culling 1",
        "ZBuffer 2 0",      "ZCompare 2 0",    "Viewport 1 1 0",   "VertexShader 32 0",
        "DrawModel 0",      "AlphaTesting 1 0", "ZBuffer 3 0",     "ZCompare 4 0",
        "Viewport 0.1 0.9 0",
    };
    EXPECT_EQ(r.calls, expected);
    EXPECT_EQ(r.GetZBuffer(0), 3u);
    EXPECT_EQ(r.GetZCompare(0), 4u);
    EXPECT_EQ(r.GetAlphaTesting(0), 1u);
    float lo = 0, hi = 0;
    // The viewport of the parameters has taken over what the rasterizer held: SetUp gave it 0 to
    // 0.5, and it ends with 0.1 to 0.9.
    viewport.GetDepthRange(lo, hi);
    EXPECT_EQ(lo, 0.1f);
    EXPECT_EQ(hi, 0.9f);
    EXPECT_EQ(viewport.GetFrontClippingDistance(), 2.0f);
    EXPECT_EQ(viewport.GetRearClippingDistance(), 300.0f);
    // The dome stands at the camera.
    const GE3DPoint at = dome->GetGraphicsPostModelTransform().GetPosition();
    EXPECT_EQ(at, viewport.GetCamera().GetPosition());
}

TEST_F(GESkyTechniqueTest, StageOfTheSkyTexture)
{
    Sky sky(100);
    EXPECT_EQ(sky.PrepareTextures(&p, &r, 0), 0);
    const GETStage& s = texture->GetStage(0);
    EXPECT_EQ(s.mTexture, texture);
    EXPECT_EQ((std::vector<unsigned long>{s.mColorArg1, s.mColorArg2, s.mColorOp}), (std::vector<unsigned long>{5, 2, 2}));
    EXPECT_EQ((std::vector<unsigned long>{s.mAlphaArg1, s.mAlphaArg2, s.mAlphaOp}), (std::vector<unsigned long>{5, 2, 2}));
    EXPECT_EQ(s.mMipFilter, 2u);
    EXPECT_EQ(s.mAddressU, 0u);
    EXPECT_EQ(s.mAddressV, 0u);
    EXPECT_EQ(texture->GetStage(1).mColorOp, kgeStageOpDisable);
    // A missing sky texture is no error, and the result stays 0.
    p.mSkyTexture = nullptr;
    EXPECT_EQ(sky.PrepareTextures(&p, &r, 0), 0);
}

} // namespace
