/*
 * Drives the static RTSEffectVertexBuffers interface with recording doubles and checks which
 * vertex ranges it locks and draws. A batch goes through Bind, WriteQuad, Flush and Unbind, all
 * given the same layer number, while the recording buffer notes the locks and the recording
 * rasterizer notes the draws. The state under test belongs to the class and not to an object, so
 * it outlives a test body: each test calls Create on its own rasterizer and ends with Release. The
 * last test checks the texture stage values for each layer instead of geometry.
 */
#include "halvenmoor/effects/RTSEffectVertexBuffers.h"

#include <gtest/gtest.h>

#include <vector>

#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVertexBuffer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"

namespace {

// Every setter is empty, so vertex writes leave the locked memory untouched. That is enough here
// because the tests look at ranges and counts, not at vertex contents.
class NoWrites : public GEVBModifier {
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

// Records every lock: where it starts and how far it may reach.
class RecordingBuffer : public GEVertexBuffer {
public:
    RecordingBuffer(unsigned long type, unsigned long size) : GEVertexBuffer(new NoWrites(), type, size) {}
    long Lock(unsigned long first, unsigned long count) override
    {
        // The range is noted before the base class is asked, so a lock that the base class turns
        // down is recorded as well.
        mLocks.push_back({first, count});
        return GEVertexBuffer::Lock(first, count);
    }
    long Lock(unsigned long count) override
    {
        // This overload has no start argument, so it is recorded as starting at 0 and counts as a
        // fresh start in the quad test.
        mLocks.push_back({0, count});
        return GEVertexBuffer::Lock(count);
    }
    unsigned long SizeOf() const override { return 52; }
    struct Range {
        unsigned long first, count;
    };
    std::vector<Range> mLocks;
};

class RecordingRasterizer : public GEStubRasterizer {
public:
    // No screens: the render states are only taken.
    void SetCulling(unsigned long) override {}
    void SetZBuffer(unsigned long, unsigned long) override {}
    void SetFog(unsigned long, unsigned long) override {}
    void SetShadingColorSource(unsigned long, unsigned long) override {}
    void SetZCompare(unsigned long, unsigned long) override {}
    GEVertexBuffer* CreateVertexBuffer(unsigned long type, unsigned long count, unsigned long) override
    {
        // Type 7 ends up in mQuads and any other type in mPatches. A later buffer of the same
        // group replaces the pointer, so a test sees the last one made.
        auto* buffer = new RecordingBuffer(type, count);
        (type == 7 ? mQuads : mPatches) = buffer;
        return buffer;
    }
    long Draw(GEVertexBuffer&, GETexture*, unsigned long first, unsigned long triangles, unsigned long) override
    {
        mDraws.push_back({first, triangles});
        return 0;
    }
    struct Call {
        unsigned long first, triangles;
    };
    std::vector<Call> mDraws;
    // Both pointers stay null until CreateVertexBuffer runs. The quad test reads mLocks through
    // mQuads before it calls Release, because the pointer does not keep the buffer alive.
    RecordingBuffer* mQuads = nullptr;
    RecordingBuffer* mPatches = nullptr;
};

TEST(EffectVertexBuffersTest, TwoThousandQuadsNeverLockPastTheBuffer)
{
    RecordingRasterizer rasterizer;
    RTSEffectVertexBuffers::Create(rasterizer, 0);
    ASSERT_NE(rasterizer.mQuads, nullptr);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    GETransformation t;
    // A quad is two triangles of three vertices each, so 2000 quads announce 12000 vertices, far
    // more than the 3072 the quad buffer is checked against.
    RTSEffectVertexBuffers::Bind(nullptr, 4, 2000 * 6);
    for (int q = 0; q < 2000; ++q) RTSEffectVertexBuffers::WriteQuad(rasterizer, t, white, 1.0f, 4, 0);
    RTSEffectVertexBuffers::Flush(rasterizer, 4, 0, false);
    RTSEffectVertexBuffers::Unbind(4);
    // One call per quad, each inside the buffer.
    ASSERT_EQ(rasterizer.mDraws.size(), 2000u);
    for (const auto& call : rasterizer.mDraws) {
        EXPECT_EQ(call.triangles, 2u);
        // The two triangles use six vertices from first onwards, so the highest start that passes
        // is 3066: 3066 + 6 = 3072.
        EXPECT_LE(call.first + 6, 3072u);
    }
    // The comparison is strict because 3072 is already one past the last vertex.
    for (const auto& lock : rasterizer.mQuads->mLocks) EXPECT_LT(lock.first, 3072u);
    // The buffer was started afresh when its room ran out.
    size_t fresh = 0;
    for (const auto& lock : rasterizer.mQuads->mLocks) fresh += lock.first == 0;
    // Integer division makes this 12000 / 3072 = 3. The very first lock at 0 is counted too, and
    // with 512 quads to a full buffer the 2000 quads need four fills, so the bound leaves some
    // slack.
    EXPECT_GE(fresh, 2000u * 6 / 3072);
    RTSEffectVertexBuffers::Release();
}

// Unlike the quads on layer 4, quads on layer 1 are gathered: 100 of them come out as a single
// draw of 200 triangles. The layer stays bound between the two batches, and the second Bind starts
// a new count without rewinding the buffer.
TEST(EffectVertexBuffersTest, PatchesAreDrawnWithOneCallPerLock)
{
    RecordingRasterizer rasterizer;
    RTSEffectVertexBuffers::Create(rasterizer, 0);
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    GETransformation t;
    RTSEffectVertexBuffers::Bind(nullptr, 1, 600);
    for (int q = 0; q < 100; ++q) RTSEffectVertexBuffers::WriteQuad(rasterizer, t, grey, 0.5f, 1, 0);
    RTSEffectVertexBuffers::Flush(rasterizer, 1, 0, false);
    ASSERT_EQ(rasterizer.mDraws.size(), 1u);
    EXPECT_EQ(rasterizer.mDraws[0].triangles, 200u);
    // A second batch continues after the first in the same buffer.
    RTSEffectVertexBuffers::Bind(nullptr, 1, 60);
    for (int q = 0; q < 10; ++q) RTSEffectVertexBuffers::WriteQuad(rasterizer, t, grey, 0.5f, 1, 0);
    RTSEffectVertexBuffers::Flush(rasterizer, 1, 0, false);
    ASSERT_EQ(rasterizer.mDraws.size(), 2u);
    // The first batch took 100 * 6 = 600 vertices, numbers 0 to 599, so the second begins at 600.
    EXPECT_EQ(rasterizer.mDraws[1].first, 600u);
    EXPECT_FALSE(RTSEffectVertexBuffers::EnsureRoom(rasterizer, 1, 40000, 2, 0)); // more than the format holds
    RTSEffectVertexBuffers::Unbind(1);
    RTSEffectVertexBuffers::Release();
}

TEST(EffectVertexBuffersTest, WithoutABufferNothingIsWritten)
{
    GEStubRasterizer rasterizer; // makes no buffers
    RTSEffectVertexBuffers::Create(rasterizer, 0);
    // Six vertices for two triangles is a tiny request, so the refusal comes from the absent
    // buffer and not from its size.
    EXPECT_FALSE(RTSEffectVertexBuffers::EnsureRoom(rasterizer, 4, 6, 2, 0));
    EXPECT_FALSE(RTSEffectVertexBuffers::GetRecord(7).mValid);
    RTSEffectVertexBuffers::Release();
}

} // namespace

namespace {

TEST(EffectVertexBuffersTest, EachLayerSetsItsTexturesStagesAsItDrawsThem)
{
    GERecordingRasterizer maker;
    GEStubSurface* surface = new GEStubSurface(&maker.mScreen, 4, 4, 0, true);
    GETexture* texture = maker.mTextures.MakeTexture(surface);
    // The test gives up its own reference to the surface here and does not touch the pointer
    // again.
    surface->Dereference();
    // This reference keeps the texture alive through all the cases; the Dereference at the end of
    // the test balances it.
    texture->Reference();
    // Before the buffers exist nothing is set.
    texture->SetStageMipMapBias(0.5f, 0);
    // The bias of 0.5 is a marker. Once the buffers exist, layer 1 sets -1.0, so finding 0.5
    // afterwards proves the call returned without changing the stage.
    RTSEffectVertexBuffers::SetLayerTextureStages(texture, 1, 0);
    EXPECT_FLOAT_EQ(texture->GetStage(0).mMipBias, 0.5f);

    RecordingRasterizer rasterizer;
    RTSEffectVertexBuffers::Create(rasterizer, 0);
    // The expected colour operation follows the blend mode: 5 for mode 2, and 2 for modes 0 and 1.
    // Addressing and bias follow the layer instead: 0 and -1.0 for layers 0 to 2, 2 and 0.0 for
    // layers 3 to 7.
    struct Case {
        uint32_t layer, blendMode;
        unsigned long colorOp, addressing;
        float bias;
    } cases[] = {
        {0, 0, 2, 0, -1.0f}, {1, 1, 2, 0, -1.0f}, {2, 2, 5, 0, -1.0f}, {3, 0, 2, 2, 0.0f},
        {4, 2, 5, 2, 0.0f},  {5, 0, 2, 2, 0.0f},  {6, 0, 2, 2, 0.0f},  {7, 1, 2, 2, 0.0f},
    };
    for (const Case& c : cases) {
        // All cases share one texture, so each call has to overwrite what the previous one left.
        // Layer 3 after layer 2, for example, must bring the colour operation back from 5 to 2 and
        // the bias from -1.0 to 0.0.
        RTSEffectVertexBuffers::SetLayerTextureStages(texture, c.layer, c.blendMode);
        const GETStage& s = texture->GetStage(0);
        EXPECT_EQ(s.mColorArg1, 5u) << c.layer;
        EXPECT_EQ(s.mColorArg2, 2u) << c.layer;
        EXPECT_EQ(s.mColorOp, c.colorOp) << c.layer;
        EXPECT_EQ(s.mAlphaArg1, 5u) << c.layer;
        EXPECT_EQ(s.mAlphaArg2, 2u) << c.layer;
        EXPECT_EQ(s.mAlphaOp, 2u) << c.layer;
        EXPECT_EQ(s.mMinFilter, 2u) << c.layer;
        EXPECT_EQ(s.mMagFilter, 2u) << c.layer;
        EXPECT_EQ(s.mMipFilter, 1u) << c.layer;
        EXPECT_EQ(s.mCoordIndex, 0u) << c.layer;
        EXPECT_EQ(s.mAddressU, c.addressing) << c.layer;
        EXPECT_EQ(s.mAddressV, c.addressing) << c.layer;
        EXPECT_FLOAT_EQ(s.mMipBias, c.bias) << c.layer;
        EXPECT_EQ(texture->GetStage(1).mColorOp, 19u) << c.layer; // off
    }
    // No texture and a layer past the table: nothing happens.
    RTSEffectVertexBuffers::SetLayerTextureStages(nullptr, 1, 0);
    RTSEffectVertexBuffers::SetLayerTextureStages(texture, 8, 0);
    RTSEffectVertexBuffers::Release();
    texture->Dereference();
}

} // namespace
