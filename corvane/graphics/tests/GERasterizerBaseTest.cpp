// What the rasterizer base keeps for every device: screens and the current
// record, activation, render states and shader constants, registries,
// ambient light and fog, statistics, and sphere visibility.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"

namespace {

// Records the device-side calls of the state setters.
class WatchingRasterizer : public GEStubRasterizer {
public:
    // Entries in call order. The value is part of the text, the screen number is not.
    std::vector<std::string> calls;
    void SetFog(unsigned long v, unsigned long s) override
    {
        calls.push_back("fog " + std::to_string(v));
        // Passed on to the base class so that the stored state still changes and the getters keep
        // working.
        GERasterizer::SetFog(v, s);
    }
    void SetZBuffer(unsigned long v, unsigned long s) override
    {
        calls.push_back("z " + std::to_string(v));
        GERasterizer::SetZBuffer(v, s);
    }
    // The two mouse calls are only recorded and go no further.
    void SetMouseScreenLocation(const GE2DPoint&, unsigned long) override { calls.push_back("mouse location"); }
    void ShowMousePointer(bool show) override { calls.push_back(show ? "show" : "hide"); }
};

class GERasterizerBaseTest : public testing::Test {
protected:
    // The registries are static and outlive each rasterizer. Without clearing them, shaders
    // registered by one test would shift the ids that another expects.
    void TearDown() override { GERasterizer::ClearRegistries(); }
    // Members of the fixture, so they outlive the rasterizer that each test creates locally and
    // that keeps pointers to them.
    GEStubScreen mScreenA, mScreenB;
};

TEST_F(GERasterizerBaseTest, FirstScreenBecomesCurrentWhileTheIdStaysOne)
{
    GEStubRasterizer r;
    EXPECT_EQ(r.GetScreenID(), 1u);
    EXPECT_EQ(r.GetCurrentScreen(), nullptr);
    ASSERT_EQ(r.AddValidScreen(&mScreenA), 0);
    // The id is still 1 although the only screen has index 0. The record is chosen because there
    // was none before, not because the id matches.
    EXPECT_EQ(r.GetScreenID(), 1u);
    ASSERT_NE(r.GetCurrentScreen(), nullptr);
    EXPECT_EQ(r.GetCurrentScreen()->mScreen, &mScreenA);
    EXPECT_EQ(mScreenA.GetRasterizerIndex(), 0u);
    // The second screen has index 1, the current id: it becomes current.
    r.AddValidScreen(&mScreenB);
    EXPECT_EQ(r.GetCurrentScreen()->mScreen, &mScreenB);
    EXPECT_EQ(mScreenB.GetRasterizerIndex(), 1u);
    EXPECT_EQ(r.GetScreenCount(), 2u);
    r.Deactivate();
}

TEST_F(GERasterizerBaseTest, ScreenIdBeyondTheListKeepsTheRecord)
{
    GEStubRasterizer r;
    r.AddValidScreen(&mScreenA);
    r.AddValidScreen(&mScreenB);
    r.SetScreenID(0);
    EXPECT_EQ(r.GetCurrentScreen()->mScreen, &mScreenA);
    r.SetScreenID(5);
    // The id is stored even though no screen has it, so the id and the current record can
    // disagree. Code that needs a record should not take the id as proof that one exists.
    EXPECT_EQ(r.GetScreenID(), 5u);
    EXPECT_EQ(r.GetCurrentScreen()->mScreen, &mScreenA);
    r.Deactivate();
    // Deactivate also empties the screen list and drops the current record, so pointers from
    // GetCurrentScreen must not be used after it.
    EXPECT_EQ(r.GetScreenCount(), 0u);
    EXPECT_EQ(r.GetCurrentScreen(), nullptr);
}

TEST_F(GERasterizerBaseTest, ActivationFollowsTheDeviceResult)
{
    GEStubRasterizer r;
    r.activateResult = 9;
    // The device's own code comes back unchanged, and the rasterizer becomes the active one only
    // when that code is 0.
    EXPECT_EQ(r.Activate(), 9);
    EXPECT_FALSE(r.GetIsActivated());
    EXPECT_EQ(GERasterizer::GetActiveRasterizer(), nullptr);
    r.activateResult = 0;
    EXPECT_EQ(r.Activate(), 0);
    EXPECT_TRUE(r.GetIsActivated());
    EXPECT_EQ(GERasterizer::GetActiveRasterizer(), &r);
    r.Deactivate();
    EXPECT_FALSE(r.GetIsActivated());
    EXPECT_EQ(GERasterizer::GetActiveRasterizer(), nullptr);
}

TEST_F(GERasterizerBaseTest, CapturePassesFailureThroughAndSelectsTheScreenOnSuccess)
{
    GEStubRasterizer r;
    r.AddValidScreen(&mScreenA);
    r.AddValidScreen(&mScreenB);
    r.SetScreenID(0);
    GEScreenParameters parameters;
    // The last argument of Capture below is screen index 1, which is mScreenB.
    mScreenB.captureResult = 13;
    EXPECT_EQ(r.Capture(nullptr, nullptr, parameters, 1), 13);
    // The failed capture must leave the selection on screen 0. Choosing the screen before its
    // result is known would break this.
    EXPECT_EQ(r.GetScreenID(), 0u);
    mScreenB.captureResult = 0;
    EXPECT_EQ(r.Capture(nullptr, nullptr, parameters, 1), 0);
    EXPECT_EQ(r.GetScreenID(), 1u);
    EXPECT_EQ(r.GetCurrentScreen()->mScreen, &mScreenB);
    // Both attempts reached the screen, including the one that failed.
    EXPECT_EQ(mScreenB.captureCalls, 2u);
    r.Deactivate();
}

TEST_F(GERasterizerBaseTest, DefaultScreenParameters)
{
    // These are the values a caller gets by setting nothing, so changing a default changes every
    // capture that relies on it.
    const GEScreenParameters p;
    EXPECT_TRUE(p.mFullScreen);
    EXPECT_EQ(p.mBackBufferCount, 1u);
    EXPECT_EQ(p.mModeIndex, 0u);
    EXPECT_TRUE(p.mRequireStencil);
    EXPECT_TRUE(p.mAutomaticDepth);
    EXPECT_EQ(p.mDepthFormat, 19u);
    EXPECT_FALSE(p.mLockableBackBuffer);
    EXPECT_FALSE(p.mWaitForVSync);
}

TEST_F(GERasterizerBaseTest, ShaderIdsAndClasses)
{
    // Each registry counts by itself from its own first id: 128 for vertex shaders, 64 for pixel
    // shaders and 0 for mouse pointers.
    EXPECT_EQ(GERasterizer::RegisterVertexShader(UWideString("a"), 3), 128u);
    EXPECT_EQ(GERasterizer::RegisterVertexShader(UWideString("b"), 4), 129u);
    EXPECT_EQ(GERasterizer::RegisterVertexShader(UWideString("c"), 7), 130u);
    EXPECT_EQ(GERasterizer::RegisterPixelShader(UWideString("p"), 1), 64u);
    EXPECT_EQ(GERasterizer::RegisterMousePointer(UWideString("arrow"), 1, 2), 0u);
    GEStubRasterizer r; // fills the built-in table
    struct Case {
        unsigned long id, shaderClass;
    };
    const Case kCases[] = {{130, 7}, {128, 3}, {131, 0}, {40, 3}, {41, 4}, {32, 1}, {35, 1}, {36, 2},
                           {46, 6},  {51, 7},  {52, 8},  {31, 0}, {53, 0}, {127, 0}, {400, 0}};
    // Registered ids are looked up by their distance from 128: 130 is the third entry, class 7,
    // and 131 is one past the end. Among the built-in ids, 32 and 52 have a class while 31 and 53
    // do not. An unknown id gives class 0 rather than an error.
    for (const Case& c : kCases) EXPECT_EQ(GERasterizer::GetVertexShaderClass(c.id), c.shaderClass) << c.id;
}

TEST_F(GERasterizerBaseTest, VertexConstantsTransposeAndWidenTheChangedRange)
{
    GEStubRasterizer r;
    r.AddValidScreen(&mScreenA);
    GETransformation t;
    t.SetPosition(7, 8, 9);
    GERasterizer::Screen* s = r.GetCurrentScreen(0);
    // The changed range starts as 6 up to but not including 7. The matrix fills registers 5 to 8,
    // so the range has to grow at both ends, to 5 and 9.
    s->mVertexShaderConstantsFirst = 6;
    s->mVertexShaderConstantsEnd = 7;
    r.SetVertexShaderConstant(5, t, 0, false);
    // The translation (stored in the last row) becomes the last column.
    EXPECT_EQ(s->mVertexShaderConstants[5][3], 7.0f);
    EXPECT_EQ(s->mVertexShaderConstants[6][3], 8.0f);
    EXPECT_EQ(s->mVertexShaderConstants[7][3], 9.0f);
    EXPECT_EQ(s->mVertexShaderConstants[8][3], 1.0f);
    EXPECT_EQ(s->mVertexShaderConstantsFirst, 5u);
    EXPECT_EQ(s->mVertexShaderConstantsEnd, 9u);
    // With the last argument true the matrix is stored as it is: its last row lands in register
    // 23, so the 7 is now the first element. The range is one span, so it also takes in registers
    // 9 to 19, which nobody wrote.
    r.SetVertexShaderConstant(20, t, 0, true);
    EXPECT_EQ(s->mVertexShaderConstants[23][0], 7.0f);
    EXPECT_EQ(s->mVertexShaderConstantsEnd, 24u);
    // A 2D point still fills a whole register, completed with 0 and 1 to (3, 4, 0, 1).
    r.SetVertexShaderConstant(2, GE2DPoint(3.0f, 4.0f), 0);
    EXPECT_EQ(s->mVertexShaderConstants[2][2], 0.0f);
    EXPECT_EQ(s->mVertexShaderConstants[2][3], 1.0f);
    EXPECT_EQ(s->mVertexShaderConstantsFirst, 2u);
    r.SetPixelShaderConstant(1, GEColor(0.25f, 0.5f, 0.75f), 0);
    EXPECT_EQ(s->mPixelShaderConstants[1][1], 0.5f);
    // A colour given without alpha is stored with alpha 1.
    EXPECT_EQ(s->mPixelShaderConstants[1][3], 1.0f);
    EXPECT_EQ(s->mPixelShaderConstantsEnd, 2u);
    // Writes past the table are dropped, not written over the record.
    float many[4 * 4] = {};
    r.SetPixelShaderConstant(6, many, 4, 0);
    EXPECT_EQ(s->mPixelShaderConstantsEnd, 10u);
    r.Deactivate();
}

TEST_F(GERasterizerBaseTest, AmbientAndFog)
{
    GEStubRasterizer r;
    r.AddValidScreen(&mScreenA);
    r.SetAmbientColor(GEColor(0.5f, 0.25f, 1.0f), 0);
    r.SetAmbientIntensity(2.0f, 0);
    r.SetAmbientIntensityModifier(0.5f, 0);
    // The result is colour times intensity times modifier. Here 2 * 0.5 = 1 leaves the colour as
    // it was; below, 2 * 0.25 = 0.5 halves it.
    EXPECT_EQ(r.GetComputedAmbientColor(), GEColor(0.5f, 0.25f, 1.0f));
    r.SetAmbientIntensityModifier(0.25f, 0);
    EXPECT_EQ(r.GetComputedAmbientColor(), GEColor(0.25f, 0.125f, 0.5f));
    r.SetFogRange(10.0f, 110.0f, 0);
    GERFogAttributes fog;
    r.GetFogAttributes(fog, 0);
    // The scale is one over the length of the range: 1 / (110 - 10) = 0.01.
    EXPECT_FLOAT_EQ(fog.mScale, 0.01f);
    EXPECT_EQ(fog.mStart, 10.0f);
    EXPECT_EQ(fog.mEnd, 110.0f);
    // The ramp is refused with code 9, and the value read back stays at 1.
    EXPECT_EQ(r.SetGammaRamp(0.5f, 0), 9);
    EXPECT_EQ(r.GetGammaRamp(0), 1.0f);
    r.Deactivate();
}

TEST_F(GERasterizerBaseTest, ScreenActivationSendsEveryStateEvenAtItsDefault)
{
    WatchingRasterizer r;
    r.AddValidScreen(&mScreenA);
    r.ResetScreenStates(0);
    // The getters below would look the same if nothing had been sent, so the recorded calls are
    // the real evidence. The search leaves the order of the states open.
    EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "fog 0"), r.calls.end());
    EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "z 0"), r.calls.end());
    EXPECT_EQ(r.GetCulling(), 0u);
    EXPECT_EQ(r.GetShading(0), 1u);
    EXPECT_EQ(r.GetStencilBufferValueMask(0), 0xFFFFFFFFu);
    // Set to the opposite of the expected values, so a GetBlending that writes nothing fails.
    unsigned long src = 0, dst = 1;
    r.GetBlending(src, dst, 0);
    EXPECT_EQ(src, 1u);
    EXPECT_EQ(dst, 0u);
    r.Deactivate();
}

TEST_F(GERasterizerBaseTest, MouseMovementLock)
{
    WatchingRasterizer r;
    r.AddValidScreen(&mScreenA);
    r.SetMouseIsMovementLocked(true);
    r.SetMouseIsMovementLocked(true);
    r.SetMouseIsMovementLocked(false);
    // Three setter calls leave two location entries but three pointer entries: repeating a lock
    // hides the pointer again without sending a location. The whole list is compared, so the order
    // counts too, and adding the screen must record nothing.
    const std::vector<std::string> expected = {"mouse location", "hide", "hide", "mouse location", "show"};
    EXPECT_EQ(r.calls, expected);
    r.Deactivate();
}

TEST_F(GERasterizerBaseTest, StatisticsArePublishedEveryTwelfthFrame)
{
    GEStubRasterizer r;
    r.AddValidScreen(&mScreenA);
    GERasterizer::Screen* s = r.GetCurrentScreen(0);
    for (int frame = 0; frame < 11; ++frame) {
        // The counters are raised directly on the record, in place of real drawing.
        s->mDrawnPolyCount += 10;
        s->mScenePolys += 24;
        r.CountFrameStatistics(0);
    }
    // After eleven frames 110 polygons have been counted, but the published figure is still the
    // initial 0.
    EXPECT_EQ(r.GetDrawnPolysPerFrame(0), 0.0f);
    s->mDrawnPolyCount += 10;
    s->mScenePolys += 24;
    r.CountFrameStatistics(0);
    // The twelfth frame publishes averages: 120 / 12 = 10 drawn and 288 / 12 = 24 in the scene.
    EXPECT_FLOAT_EQ(r.GetDrawnPolysPerFrame(0), 10.0f);
    EXPECT_FLOAT_EQ(r.GetScenePolysPerFrame(0), 24.0f);
    // The totals start again from 0; otherwise the next average would count these frames twice.
    EXPECT_EQ(s->mDrawnPolyCount, 0u);
    EXPECT_EQ(s->mFramesCounted, 0u);
    r.Deactivate();
}

TEST_F(GERasterizerBaseTest, SphereVisibilityAgainstTheFrustum)
{
    GEViewport viewport;
    viewport.SetViewRectangle(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(640.0f, 480.0f)));
    viewport.SetFrontClippingDistance(1.0f);
    viewport.SetRearClippingDistance(100.0f);
    // The default camera stands at the origin and looks along +y, so y is the depth in the table
    // below.
    viewport.SetCamera(GETransformation());
    struct Case {
        GE3DPoint centre;
        float radius;
        bool visible;
    };
    // A sphere is visible as soon as part of it reaches inside. At depth 0.5, radius 0.2 ends at
    // 0.7, short of the front plane at 1, while radius 1 reaches 1.5. At depth 105, radius 10
    // comes back to 95, inside the rear plane at 100; at 150 it only gets to 140. The last three
    // rows lie far to the sides or above.
    const Case kCases[] = {
        {GE3DPoint(0, 50, 0), 1, true},     {GE3DPoint(0, 0.5f, 0), 0.2f, false},
        {GE3DPoint(0, 0.5f, 0), 1, true},   {GE3DPoint(0, 150, 0), 10, false},
        {GE3DPoint(0, 105, 0), 10, true},   {GE3DPoint(500, 50, 0), 1, false},
        {GE3DPoint(-500, 50, 0), 1, false}, {GE3DPoint(0, 50, 500), 1, false},
    };
    for (const Case& c : kCases) {
        GE3DPoint centre = c.centre;
        EXPECT_EQ(GERasterizer::ComputeSphereVisibility(&viewport, centre, c.radius), c.visible)
            << centre.GetX() << "," << centre.GetY() << "," << centre.GetZ();
    }
}

} // namespace
