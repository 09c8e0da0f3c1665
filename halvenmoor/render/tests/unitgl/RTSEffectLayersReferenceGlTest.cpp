// The effect layers through the display plug-in on OpenGL (Mesa under Xvfb)
// and, call for call, on the display layer's CPU reference: every kind a
// layer draws (quads blended by alpha, added and modulated, below and above
// the water, placed over the screen; ground patches built once and laid over
// moving tiles; a model) comes out of the game's effect manager and its
// drawer, each in its colour, and the two pictures agree within one step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectDrawing.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "platform/d3d/tests/GlFixture.h"
#include "TeeBackend.h"

using namespace dx8test;

namespace {

constexpr unsigned long kSize = 64;

class EffectLayersReferenceGl : public DX8ModelFixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        DX8ModelFixture::SetUp();
    }
    void TearDown() override
    {
        RTSEffectReleaseSharedBuffers();
        for (RTSEffect* c : classes) {
            c->mTexture = nullptr;
            c->mModel = nullptr;
            c->Release();
        }
        classes.clear();
        if (white != nullptr) white->Dereference();
        DX8ModelFixture::TearDown();
    }
    d3d::BackendKind Backend() const override { return d3d::BackendKind::Gl; }
    unsigned long Height() const override { return kSize; }
    unsigned long Width() const override { return kSize; }
    decltype(d3d::DisplayOptions::backendFactory) BackendFactory() override { return unitgltest::MakeTeeFactory(mTee); }

    // A class of one colour that lives long and does not change.
    RTSEffect* Class(uint32_t blend, float r, float g, float b, float opacity, float size)
    {
        if (white == nullptr) {
            // A white texture: the vertex colours show as they are.
            GESurfaceDescription d;
            d.mKind = 1;
            d.mWidth = d.mHeight = 4;
            GESurface* surface = nullptr;
            if (screen->CreateSurface(d, surface) == 0 && surface != nullptr) {
                if (surface->Lock() == 0) {
                    for (unsigned long y = 0; y < surface->GetHeight(); ++y)
                        std::memset(surface->GetMemoryAddress() + y * surface->GetBytesPerRow(), 0xFF,
                                    surface->GetBytesPerRow());
                    surface->Unlock();
                }
                white = DX8Fixture::manager->MakeTexture(surface);
                surface->Dereference();
                if (white != nullptr) white->Reference();
            }
        }
        auto* c = new RTSEffect();
        c->mTexture = white;
        c->mLifetime = {100000, 0};
        c->mBlendMode = blend;
        c->mStartColor = GEColor(r, g, b);
        c->mEndColor = GEColor(r, g, b);
        c->mOpacity = {opacity, opacity, 0.0f, 0.0f, 0};
        c->mSize = {size, size, 0.0f, 0.0f, 0};
        classes.push_back(c);
        return c;
    }
    RTSEffect* Patch(uint32_t kind, bool moving, float r, float g, float b, float size)
    {
        RTSEffect* c = Class(0, r, g, b, 1.0f, size);
        c->mGeometryKind = kind;
        c->mMovingGeometry = moving;
        return c;
    }
    GETransformation Camera() const
    {
        GETransformation c;
        c.SetOrientationYPR(0.0f, -0.5f, 0.0f);
        c.SetPosition(10.0f, 2.0f, 6.0f);
        return c;
    }

    unitgltest::TeeBackend* mTee = nullptr;
    std::vector<RTSEffect*> classes;
    GETexture* white = nullptr;
};

TEST_F(EffectLayersReferenceGl, EveryLayersKindsDrawAsTheReferenceDoes)
{
    ASSERT_NE(mTee, nullptr);
    Class(0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_NE(white, nullptr);
    ZVFXManager fx;
    fx.SetVisibleArea(0, 0, 20, 20);
    struct Made {
        RTSEffect* effect;
        GE3DPoint at;
        uint32_t layer;
    } made[] = {
        {Patch(1, true, 0.2f, 0.3f, 0.9f, 3.0f), GE3DPoint(8.5f, 11.5f, 0.0f), 0},  // moving, following the ground
        {Patch(2, false, 0.9f, 0.8f, 0.1f, 3.0f), GE3DPoint(12.0f, 12.0f, 0.0f), 1}, // fixed
        {Class(0, 0.9f, 0.2f, 0.2f, 0.8f, 1.5f), GE3DPoint(9.0f, 10.0f, 1.0f), 4},   // alpha
        {Class(1, 0.1f, 0.6f, 0.2f, 0.7f, 1.5f), GE3DPoint(11.0f, 10.0f, 1.2f), 4},  // added
        {Class(2, 0.5f, 0.5f, 0.9f, 0.6f, 1.5f), GE3DPoint(10.0f, 9.0f, 1.4f), 4},   // modulated
        {Class(0, 0.3f, 0.9f, 0.9f, 1.0f, 1.0f), GE3DPoint(10.0f, 12.0f, -0.5f), 3}, // below the water
        {Class(0, 0.8f, 0.8f, 0.8f, 0.5f, 0.8f), GE3DPoint(10.5f, 8.0f, 1.0f), 5},   // placed
    };
    made[6].effect->mPlacement = 1;
    // A model-drawing class (layer 7): a unit cube of one frame, orange.
    RTSEffect* box = Class(0, 1.0f, 0.5f, 0.0f, 1.0f, 0.6f);
    box->mDrawModel = 1;
    box->mModel = Keep(MakeModelCube(manager, 1));
    fx.CreateEffect(box, GE3DPoint(7.5f, 9.0f, 1.5f), 1.0f, 1.0f);
    for (const Made& m : made) fx.CreateEffect(m.effect, m.at, 1.0f, 1.0f);
    fx.AddPendingEffectInstances();
    fx.BuildDrawSets();
    ASSERT_EQ(fx.GetDrawnCount(), 8u);

    const GEViewport viewport = LookingAlongY(float(kSize), float(kSize), Camera());
    const d3d::test::ReferenceBackend::Counts before = mTee->Reference().GetCounts();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    rasterizer->SetViewport(viewport, 0);
    // Plain white light: every kind shows its own colour.
    rasterizer->RemoveAllLights(0);
    rasterizer->SetLighting(1, 0);
    rasterizer->SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), 0);
    rasterizer->SetAmbientIntensity(1.0f, 0);
    // Fog far behind the effects (the layers turn fog on).
    rasterizer->SetFogColor(GEColor(0.0f, 0.0f, 0.0f), 0);
    rasterizer->SetFogRange(1000.0f, 2000.0f, 0);
    rasterizer->SetFogType(1, 0);
    rasterizer->SetFogValue(1.0f, 0);
    rasterizer->SetZBuffer(1, 0);
    rasterizer->SetZCompare(2, 0);
    ASSERT_EQ(rasterizer->Clear(GEColor(0.25f, 0.25f, 0.25f), nullptr, 0), 0);
    RTSEffectRasterizerDrawer drawer(*rasterizer, 0);
    drawer.SetView(Camera());
    for (uint32_t layer = 0; layer < 8; ++layer) fx.DrawLayer(layer, drawer);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    EXPECT_EQ(drawer.GetPatchesDrawn(), 2u);
    EXPECT_EQ(drawer.GetQuadsDrawn(), 5u);
    EXPECT_EQ(drawer.GetModelsDrawn(), 1u);

    const d3d::test::ReferenceBackend::Counts after = mTee->Reference().GetCounts();
    EXPECT_GE(after.draws - before.draws, 5u);
    EXPECT_EQ(after.skipped, before.skipped) << after.firstSkip;
    std::vector<uint8_t> gl, reference;
    mTee->ReadBoth(gl, reference);
    ASSERT_EQ(gl.size(), size_t(kSize * kSize * 4));
    const std::array<int, 3> bits = unitgltest::ChannelBits(mTee->GetFormat());
    int apart = 0, drawn = 0;
    std::string report;
    for (size_t i = 0; 4 * i + 3 < gl.size(); ++i) {
        const uint8_t* a = &gl[4 * i];
        const uint8_t* b = &reference[4 * i];
        int worst = 0;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, unitgltest::Steps(a[k], b[k], bits[2 - k]));
        if (worst > 1 && ++apart <= 6)
            report += " (" + std::to_string(i % kSize) + "," + std::to_string(i / kSize) + ") gl " +
                      std::to_string(a[2]) + "," + std::to_string(a[1]) + "," + std::to_string(a[0]) + " ref " +
                      std::to_string(b[2]) + "," + std::to_string(b[1]) + "," + std::to_string(b[0]);
        drawn += std::abs(int(a[1]) - 64) > 4 || std::abs(int(a[2]) - 64) > 4 || std::abs(int(a[0]) - 64) > 4;
    }
    EXPECT_EQ(apart, 0) << report;
    EXPECT_GT(drawn, 200) << "the effects are in view";

    // Each kind shows in its own colour: the patches as they are, the quads
    // blended over what lies behind them (the grey background 0.25, the
    // blue patch, the yellow one).
    struct Seen {
        const char* kind;
        int r, g, b;
    } seen[] = {
        {"moving patch", 51, 77, 230},          // 0.2, 0.3, 0.9
        {"fixed patch", 230, 204, 26},          // 0.9, 0.8, 0.1
        {"alpha quad over the blue patch", 194, 56, 87}, // 0.8 red + 0.2 blue
        {"added quad over the yellow patch", 248, 255, 62},
        {"quad below the water", 77, 230, 230},
        {"placed quad over the background", 133, 133, 133}, // 0.5 x 0.8 + 0.5 x 0.25
    };
    for (const Seen& k : seen) {
        int found = 0;
        for (size_t i = 0; 4 * i + 3 < gl.size(); ++i)
            found += std::abs(int(gl[4 * i + 2]) - k.r) <= 3 && std::abs(int(gl[4 * i + 1]) - k.g) <= 3 &&
                     std::abs(int(gl[4 * i]) - k.b) <= 3;
        EXPECT_GE(found, 4) << k.kind;
    }
    // The model in the orange of its class (red twice the green, no blue),
    // shaded by the light it gets.
    int orange = 0;
    for (size_t i = 0; 4 * i + 3 < gl.size(); ++i)
        orange += gl[4 * i] <= 1 && std::abs(int(gl[4 * i + 2]) - 2 * int(gl[4 * i + 1])) <= 3 && gl[4 * i + 2] > 15;
    EXPECT_GE(orange, 4) << "the model";
}

} // namespace
