/*
 * Checks that each 3D scene gets an effect manager of its own and that drawing frames advances,
 * draws and finally drops its effects. The rasterizer used here only counts draw calls, and its
 * vertex buffers throw away what is written to them, so no graphics device is needed. An effect
 * goes in through CreateEffect, is taken up by AddPendingEffectInstances and is then aged and
 * drawn by DrawFrame. Managers are reached through static calls and not held by the test, so the
 * fixture removes them after each test.
 */
#include "halvenmoor/uishell/ZVUIB3DFXManager.h"

#include <gtest/gtest.h>

#include "corvane/graphics/GEVertexBuffer.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "corvane/ui/UILayoutUtility.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectDrawing.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"

namespace {

// Discards each vertex write, so the effect code can fill a buffer that has no real storage behind
// it.
class Unwritten : public GEVBModifier {
public:
    void SetColor(const GEColor&, void*, unsigned long) override {}
    void SetNormal(const GEVector&, void*, unsigned long) override {}
    void SetOpacity(float, void*, unsigned long) override {}
    void SetPoint(const GE3DPoint&, void*, unsigned long) override {}
    void SetTextureCoordinate(const GETextureCoordinate&, unsigned long, void*, unsigned long) override {}
    void SetVertex(const GEColor&, const GE3DPoint&, const GEVector&, const GETextureCoordinate&, float, void*,
                   unsigned long, unsigned long) override
    {
    }
    void SetVertex(const GEColor&, const GE3DPoint&, const GEVector&, const GETextureCoordinate&, float, void*,
                   unsigned long) override
    {
    }
};

class MemoryBuffer : public GEVertexBuffer {
public:
    MemoryBuffer(unsigned long type, unsigned long size) : GEVertexBuffer(new Unwritten(), type, size) {}
    unsigned long SizeOf() const override { return 52; }
};

// The state setters do nothing, and Draw is the one call that leaves a trace: a test reads mDraws
// to see how many batches reached the rasterizer.
class QuadCounter : public GEStubRasterizer {
public:
    void SetCulling(unsigned long) override {}
    void SetZBuffer(unsigned long, unsigned long) override {}
    void SetFog(unsigned long, unsigned long) override {}
    void SetShadingColorSource(unsigned long, unsigned long) override {}
    void SetZCompare(unsigned long, unsigned long) override {}
    void SetBlending(unsigned long, unsigned long, unsigned long) override {}
    GEVertexBuffer* CreateVertexBuffer(unsigned long type, unsigned long count, unsigned long) override
    {
        return new MemoryBuffer(type, count);
    }
    long Draw(GEVertexBuffer&, GETexture*, unsigned long, unsigned long, unsigned long) override
    {
        ++mDraws;
        return 0;
    }
    int mDraws = 0;
};

// Holds a reference to one effect for as long as the test runs and releases it at the end, so the
// pointer stays good while the manager works with it.
struct Puff {
    explicit Puff(uint32_t lifetime) : effect(new RTSEffect()) { effect->mLifetime = {lifetime, 0}; }
    ~Puff() { effect->Release(); }
    RTSEffect* effect;
};

class SceneEffectsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Managers go first, while both scenes still exist, and the buffers shared by effects
        // after them.
        ZVUIB3DFXManager::RemoveAll();
        RTSEffectReleaseSharedBuffers();
    }
    ZVUIB3DScene first{1, UWideString("a"), UILayoutUtility(), nullptr, 1, true};
    ZVUIB3DScene second{2, UWideString("b"), UILayoutUtility(), nullptr, 1, true};
};

TEST_F(SceneEffectsTest, EachSceneHasAManagerOfItsOwnUntilItIsRemoved)
{
    // With false the call only looks up and gives null when there is no manager; with true it
    // makes one on first use and returns the same one afterwards.
    EXPECT_EQ(ZVUIB3DFXManager::ForScene(first, false), nullptr);
    ZVUIB3DFXManager* a = ZVUIB3DFXManager::ForScene(first, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ZVUIB3DFXManager::ForScene(first, true), a);
    EXPECT_NE(ZVUIB3DFXManager::ForScene(second, true), a);
    ZVUIB3DFXManager::RemoveForScene(first);
    EXPECT_EQ(ZVUIB3DFXManager::ForScene(first, false), nullptr);
    EXPECT_NE(ZVUIB3DFXManager::ForScene(second, false), nullptr);
}

TEST_F(SceneEffectsTest, EverythingIsInViewAndFramesAdvanceAndDrawTheEffects)
{
    Puff puff(1000);
    ZVUIB3DFXManager* effects = ZVUIB3DFXManager::ForScene(first, true);
    // Far from any map tile: a scene has no visible area to test.
    effects->CreateEffect(puff.effect, GE3DPoint(500.0f, -300.0f, 2.0f), 1.0f, 1.0f);
    effects->AddPendingEffectInstances();
    ASSERT_EQ(effects->GetInstanceCount(), 1u);
    QuadCounter rasterizer;
    EXPECT_EQ(effects->DrawFrame(rasterizer, 0, GETransformation(), 100), 1u);
    EXPECT_EQ(rasterizer.mDraws, 1);
    EXPECT_EQ(ZVUIB3DFXManager::GetDrawnByAllScenes(), 1u);
    EXPECT_EQ(effects->GetSceneTime(), 100u);
    // Past its lifetime the puff is gone and nothing more is drawn.
    for (int frame = 0; frame < 12; ++frame) effects->DrawFrame(rasterizer, 0, GETransformation(), 100);
    EXPECT_EQ(effects->GetInstanceCount(), 0u);
    EXPECT_EQ(effects->DrawFrame(rasterizer, 0, GETransformation(), 100), 0u);
    // The total follows the latest frame: it was 1 while the puff was drawn and falls back to 0.
    EXPECT_EQ(ZVUIB3DFXManager::GetDrawnByAllScenes(), 0u);
}

} // namespace
