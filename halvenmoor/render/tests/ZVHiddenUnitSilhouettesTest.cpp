/*
 * Exercises the hidden-unit silhouettes without a graphics device: boxes are appended per owner,
 * and an owner's boxes come out as one draw call with that owner's stencil reference. Fake buffers
 * keep their contents in plain vectors, and a fake rasterizer creates them and logs draws, so
 * tests can read back what was written. Prepare must succeed first; a frame then runs BeginFrame,
 * AppendBox, UnlockBuffers and Draw. Rebuild and release requests may come from another thread,
 * but take effect when the drawing thread calls ServiceRequests.
 */
#include "halvenmoor/render/ZVHiddenUnitSilhouettes.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GEVertexBuffer.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"

namespace {

struct Vertex {
    GEColor color;
    GE3DPoint point;
    float opacity = 0.0f;
};

// Vertex memory the test can read back.
class VertexWriter : public GEVBModifier {
public:
    // The single-attribute setters store nothing; a vertex reaches the test's memory only through
    // the two SetVertex overloads, which also drop the normal and the texture coordinate.
    void SetColor(const GEColor&, void*, unsigned long) override {}
    void SetNormal(const GEVector&, void*, unsigned long) override {}
    void SetOpacity(float, void*, unsigned long) override {}
    void SetPoint(const GE3DPoint&, void*, unsigned long) override {}
    void SetTextureCoordinate(const GETextureCoordinate&, unsigned long, void*, unsigned long) override {}
    void SetVertex(const GEColor& c, const GE3DPoint& p, const GEVector&, const GETextureCoordinate&, float o,
                   void* data, unsigned long i, unsigned long) override
    {
        // The index counts whole Vertex elements, so data must point at the start of a Vertex
        // array, as Lock arranges.
        static_cast<Vertex*>(data)[i] = Vertex{c, p, o};
    }
    void SetVertex(const GEColor& c, const GE3DPoint& p, const GEVector&, const GETextureCoordinate&, float o,
                   void* data, unsigned long i) override
    {
        static_cast<Vertex*>(data)[i] = Vertex{c, p, o};
    }
};

class MemoryVertexBuffer : public GEVertexBuffer {
public:
    MemoryVertexBuffer(unsigned long type, unsigned long size)
        : GEVertexBuffer(new VertexWriter, type, size), mVertices(size)
    {
    }
    unsigned long SizeOf() const override { return 16; }
    // Fills in the base class's lock state by hand. The vector is sized once in the constructor,
    // so the pointer stays valid; resizing it while locked would leave mLockedData dangling. The
    // count lets a test prove that a buffer is locked once per frame.
    long Lock() override
    {
        ++mLocks;
        mLocked = true;
        mLockedData = mVertices.data();
        return 0;
    }
    std::vector<Vertex> mVertices;
    int mLocks = 0;
};

class MemoryIndexBuffer : public GEIndexBuffer {
public:
    explicit MemoryIndexBuffer(unsigned long size) : GEIndexBuffer(size), mIndices(size) {}
    // at() throws on a position past the end, so an overrun fails the test instead of corrupting
    // memory. Indices are narrowed to 16 bits; the largest needed is 8 x 500 - 1 = 3999.
    void SetIndex(unsigned long position, unsigned long index) override { mIndices.at(position) = uint16_t(index); }
    unsigned long SizeOf() const override { return 2; }
    std::vector<uint16_t> mIndices;
};

struct DrawCall {
    unsigned long reference, vertices, triangles;
    const GEVertexBuffer* buffer;
};

class SilhouetteRasterizer : public GERecordingRasterizer {
public:
    using GERecordingRasterizer::Draw;
    // The counter rises before the failure switch is looked at, so failed attempts are counted
    // too.
    GEIndexBuffer* CreateIndexBuffer(unsigned long size, unsigned long) override
    {
        ++indexBuffers;
        return failIndex ? nullptr : new MemoryIndexBuffer(size);
    }
    GEVertexBuffer* CreateVertexBuffer(unsigned long type, unsigned long count, unsigned long) override
    {
        ++vertexBuffers;
        lastType = type;
        return failVertex ? nullptr : new MemoryVertexBuffer(type, count);
    }
    // Remembered here because Draw is not given the reference; each logged call is stamped with
    // the value set last before it.
    void SetStencilBufferValueReference(unsigned long v, unsigned long s) override
    {
        reference = v;
        GERecordingRasterizer::SetStencilBufferValueReference(v, s);
    }
    long Draw(GEIndexBuffer&, GEVertexBuffer& vb, GETexture*, unsigned long vertices, unsigned long triangles,
              unsigned long) override
    {
        draws.push_back(DrawCall{reference, vertices, triangles, &vb});
        return 0;
    }
    int indexBuffers = 0, vertexBuffers = 0;
    unsigned long lastType = 99, reference = 0;
    bool failIndex = false, failVertex = false;
    std::vector<DrawCall> draws;
};

// Fills the corners in the order AppendBox is given them, for a cube of side 1 whose low x is the
// argument.
void UnitBox(GE3DPoint corners[8], float x)
{
    const GEBoundingBox box(GE3DPoint(x, 0, 0), GE3DPoint(x + 1, 1, 1));
    for (uint32_t k = 0; k < 8; ++k) corners[k] = ZVGetSilhouetteBoxCorner(box, k);
}

TEST(ZVSilhouetteBoxes, CornerAndIndexLayout)
{
    const GEBoundingBox box(GE3DPoint(1, 2, 3), GE3DPoint(4, 5, 6));
    struct Case {
        uint32_t k;
        float x, y, z;
    };
    // The corner number works as three bits: bit 0 picks the high x, bit 1 the low z and bit 2 the
    // high y. Corner 7 sets all three and gives (4, 5, 3); corner 0 sets none and gives (1, 2, 6).
    for (const Case& c : {Case{0, 1, 2, 6}, Case{1, 4, 2, 6}, Case{2, 1, 2, 3}, Case{3, 4, 2, 3}, Case{4, 1, 5, 6},
                          Case{7, 4, 5, 3}}) {
        const GE3DPoint p = ZVGetSilhouetteBoxCorner(box, c.k);
        EXPECT_EQ(p.GetX(), c.x) << c.k;
        EXPECT_EQ(p.GetY(), c.y) << c.k;
        EXPECT_EQ(p.GetZ(), c.z) << c.k;
    }
    uint16_t idx[36];
    ZVGetSilhouetteBoxIndices(2, idx);
    // A box's indices start at 8 times its number, here 16. The first triangle begins at corner 1,
    // so 17, and the last index is corner 2, so 18.
    EXPECT_EQ(idx[0], 17);
    EXPECT_EQ(idx[1], 16);
    EXPECT_EQ(idx[35], 18);
    // The 12 triangles close the box: each of the 8 corners is used.
    EXPECT_EQ(std::set<uint16_t>(idx, idx + 36).size(), 8u);
    // The bytes are alpha, red, green, blue. The alpha 0xA6 (166) is supplied by the packing, and
    // 0.5 x 255 = 127.5 is rounded up to 0x80.
    EXPECT_EQ(ZVPackSilhouetteColor(GEColor(1.0f, 0.5f, 0.0f)), 0xA6FF8000u);
}

TEST(ZVSilhouettes, PrepareHonoursQualityAndWritesTheSharedIndexBuffer)
{
    SilhouetteRasterizer r;
    ZVHiddenUnitSilhouettes s;
    // At 66 Prepare refuses before it asks for an index buffer, which the final count of two
    // relies on.
    EXPECT_FALSE(s.Prepare(r, 0, true, 66));
    EXPECT_FALSE(s.IsReady());
    r.failIndex = true;
    EXPECT_FALSE(s.Prepare(r, 0, true, 33));
    r.failIndex = false;
    ASSERT_TRUE(s.Prepare(r, 0, true, 33));
    const auto* ib = static_cast<const MemoryIndexBuffer*>(s.GetIndexBuffer());
    // 500 boxes of 36 indices. This is an ASSERT because the next check reads element 17964, which
    // must exist.
    ASSERT_EQ(ib->mIndices.size(), 18000u);
    EXPECT_EQ(ib->mIndices[36 * 499], 8 * 499 + 1);
    EXPECT_FALSE(ib->GetIsLocked());
    EXPECT_TRUE(s.Prepare(r, 0, true, 100)); // already ready
    // One failed and one successful attempt; neither the refused call nor the repeated one created
    // a buffer. The repeat also shows that the quality value is not weighed again once ready.
    EXPECT_EQ(r.indexBuffers, 2);
}

TEST(ZVSilhouettes, OwnersDrawWithTheirReferenceAndTheFiveHundredFirstBoxIsDropped)
{
    SilhouetteRasterizer r;
    ZVHiddenUnitSilhouettes s;
    ASSERT_TRUE(s.Prepare(r, 0, true, 33));
    s.BeginFrame();
    GE3DPoint corners[8];
    UnitBox(corners, 0.0f);
    const GEColor blue(0.0f, 0.0f, 1.0f);
    // 500 boxes fill the owner's buffer: 500 x 8 = 4000 vertices, and 500 x 12 = 6000 triangles in
    // the draw below.
    for (int i = 0; i < 500; ++i) EXPECT_TRUE(s.AppendBox(r, 0, 3, corners, blue));
    EXPECT_FALSE(s.AppendBox(r, 0, 3, corners, blue)); // the 501st
    EXPECT_TRUE(s.AppendBox(r, 0, 4, corners, blue));  // another owner is not affected
    // Owner indices of 17 or more append nothing.
    EXPECT_FALSE(s.AppendBox(r, 0, 17, corners, blue));
    EXPECT_FALSE(s.AppendBox(r, 0, 0xFFFFFFFFu, corners, blue));
    EXPECT_EQ(s.GetVertexCount(3), 4000u);
    EXPECT_EQ(s.GetVertexCount(4), 8u);
    EXPECT_EQ(r.lastType, ZVHiddenUnitSilhouettes::kVertexType);
    s.UnlockBuffers();
    s.Draw(r, 0);
    ASSERT_EQ(r.draws.size(), 2u);
    // Draws come in ascending owner order, and owners without boxes produce none. Owner 4 gets 2 x
    // 4 + 3 = 11.
    EXPECT_EQ(r.draws[0].reference, 9u); // 2 x 3 + 3
    EXPECT_EQ(r.draws[0].vertices, 4000u);
    EXPECT_EQ(r.draws[0].triangles, 6000u);
    EXPECT_EQ(r.draws[1].reference, 11u);
    const auto* vb = static_cast<const MemoryVertexBuffer*>(r.draws[1].buffer);
    EXPECT_FALSE(vb->GetIsLocked());
    EXPECT_EQ(vb->mVertices[7].point.GetX(), 1.0f);
    // The opacity is the same 166 that the packed colour carries as 0xA6.
    EXPECT_FLOAT_EQ(vb->mVertices[0].opacity, 166.0f / 255.0f);
    EXPECT_EQ(vb->mVertices[0].color.GetBlue(), 1.0f);

    // The next frame reuses the buffers, locking each once.
    s.BeginFrame();
    EXPECT_EQ(s.GetVertexCount(3), 0u);
    for (int i = 0; i < 3; ++i) s.AppendBox(r, 0, 4, corners, blue);
    // One lock in the first frame and one in this one, although three boxes were appended: the
    // buffer stays locked between appends.
    EXPECT_EQ(vb->mLocks, 2);
    EXPECT_EQ(r.vertexBuffers, 2);
}

TEST(ZVSilhouettes, ABufferThatCannotBeMadeAppendsNothingForItsOwner)
{
    SilhouetteRasterizer r;
    ZVHiddenUnitSilhouettes s;
    ASSERT_TRUE(s.Prepare(r, 0, true, 0));
    r.failVertex = true;
    GE3DPoint corners[8];
    UnitBox(corners, 0.0f);
    // The failure is reported by the return value and leaves the count at zero, so Draw has
    // nothing to submit for this owner.
    EXPECT_FALSE(s.AppendBox(r, 0, 1, corners, GEColor(1, 1, 1)));
    EXPECT_EQ(s.GetVertexCount(1), 0u);
    s.Draw(r, 0);
    EXPECT_TRUE(r.draws.empty());
}

TEST(ZVSilhouettes, ModelNodesAndCachedCorners)
{
    SilhouetteRasterizer r;
    ZVHiddenUnitSilhouettes s;
    ASSERT_TRUE(s.Prepare(r, 0, true, 0));
    GEModelManager models{nullptr};
    GEModel* cube = GEModelTest::MakeCube(models, 2);
    GETransformation t;
    t.SetPosition(10.0f, 0.0f, 0.0f);
    ZVSilhouetteCornerCache cache;
    cache.mStoreCorners = true;
    s.BeginFrame();
    // Frame 1 and the shift by 10 both have to be applied before the corners are stored: 1 + 10 =
    // 11 for the low x and 2 + 10 = 12 for the high x.
    ZVAppendModelSilhouette(s, r, 0, *cube, t, 1, GEColor(1, 0, 0), 2, &cache);
    EXPECT_EQ(s.GetVertexCount(2), 8u);
    // Frame 1 of the cube lies at x 1 to 2; moved by 10.
    EXPECT_FLOAT_EQ(cache.mCorners[0].GetX(), 11.0f);
    EXPECT_FLOAT_EQ(cache.mCorners[1].GetX(), 12.0f);
    // With valid corners the leaf writes the cached ones untouched.
    cache.mStoreCorners = false;
    cache.mCornersValid = true;
    cache.mCorners[0].SetX(-5.0f);
    // Frame and transformation differ from the first call on purpose, as the cached corners take
    // their place. The count shows that a second box of 8 vertices was added.
    ZVAppendModelSilhouette(s, r, 0, *cube, GETransformation(), 0, GEColor(1, 0, 0), 2, &cache);
    EXPECT_EQ(s.GetVertexCount(2), 16u);
    cube->Dereference();
}

TEST(ZVSilhouettes, RequestsFromAnotherThreadAreCarriedOutByTheCopyStep)
{
    SilhouetteRasterizer r;
    ZVHiddenUnitSilhouettes s;
    ASSERT_TRUE(s.Prepare(r, 0, true, 0));
    GE3DPoint corners[8];
    UnitBox(corners, 0.0f);
    std::atomic<bool> done{false};
    // This thread only posts requests. It touches neither the rasterizer nor the buffers, which
    // stay with the drawing loop below.
    std::thread ui([&] {
        for (int i = 0; i < 1000; ++i) {
            if (i % 7 == 6) s.RequestRelease();
            s.RequestRebuild();
        }
        done = true;
    });
    int frames = 0;
    // Runs on while requests are still arriving, and for at least ten frames should the thread
    // finish early.
    while (!done.load() || frames < 10) {
        s.ServiceRequests(r, 0, 33);
        s.BeginFrame();
        // Return values are ignored, since the point is that a frame survives whatever state the
        // requests left behind.
        for (uint32_t owner = 0; owner < 17; ++owner) s.AppendBox(r, 0, owner, corners, GEColor(0, 1, 0));
        s.UnlockBuffers();
        r.draws.clear();
        s.Draw(r, 0);
        ++frames;
    }
    ui.join();
    // After the join nothing else posts, so the outcome is fixed: a rebuild asked for last ends
    // ready, even after releases from the thread, and a release asked for last ends not ready.
    s.RequestRebuild();
    s.ServiceRequests(r, 0, 33);
    EXPECT_TRUE(s.IsReady());
    s.RequestRelease();
    s.ServiceRequests(r, 0, 33);
    EXPECT_FALSE(s.IsReady());
}

} // namespace
