// Stencil shadows on the scripted backend: silhouette edges, the extruded
// quads in the queue, the per-volume cache and its limits, flushing and the
// darkening pass.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "DX8ShadowVolumeInterface.h"

using namespace dx8test;

namespace {

// Gives the tests a cube with its shadow volume, short ways to queue it, and the fill positions of
// the dynamic shadow buffers. Those positions count the indices and vertices waiting to be drawn,
// so a test can tell a queued volume from a cached one, which leaves them at 0.
class DX8Shadow : public DX8ModelFixture {
protected:
    GEModel* Cube()
    {
        GEModel* m = Keep(MakeModelCube(manager, 2));
        // Normals come before the volume because lit and unlit faces are told apart by them.
        m->ComputePolyNormals();
        m->ComputeShadowVolume(0);
        return m;
    }
    unsigned long IndexFill() { return rasterizer->DX(0).mDynamic[kDX8ShadowIndexBuffer].position; }
    unsigned long VertexFill() { return rasterizer->DX(0).mDynamic[kDX8ShadowVB].position; }
    size_t Draws() { return control->Count("DrawIndexedPrimitive"); }
    // GetInterface hands out a reference, which is given back at once. The returned pointer then
    // relies on the volume's interface map, so do not use it after RemoveAllInterfaces.
    DX8ShadowVolumeInterface* Interface(GEModel* m)
    {
        GEShadowVolumeInterface* i = m->GetExistingShadowVolume()->GetInterfaceMap()->GetInterface(rasterizer.get(), 0);
        i->Dereference();
        return static_cast<DX8ShadowVolumeInterface*>(i);
    }
    // The cache reads its time from the screen, so tests can step over many seconds without
    // waiting. The tests here set it after BeginScene.
    void SetTime(unsigned long ms) { rasterizer->GetCurrentScreen(0)->mCurrentSceneTime = ms; }
    long Queue(GEModel* m, const GEVector& direction, float distance, bool cacheable)
    {
        return rasterizer->QueueShadow(m, GEColor(0, 0, 0), direction, 0.5f, distance, 0, cacheable, nullptr);
    }
    // Interfaces go before the base teardown, while the rasterizer they were made for still
    // exists. The loop covers models passed to Keep; a sub-model made without it has to be cleared
    // by its own test.
    void TearDown() override
    {
        for (GEModel* m : models)
            if (m->GetExistingShadowVolume() != nullptr) m->GetExistingShadowVolume()->GetInterfaceMap()->RemoveAllInterfaces();
        DX8ModelFixture::TearDown();
    }
};

TEST_F(DX8Shadow, OnlyEdgesBetweenALitAndAnUnlitTriangleAreExtruded)
{
    GEModel* cube = Cube();
    const float d = 1.0f / std::sqrt(3.0f);
    struct Case {
        GEVector direction;
        unsigned long edges;
    };
    // Straight down lights the top face only: its 4 rim edges (the side
    // faces are at N . D = 0, not lit). Along a diagonal three faces are lit:
    // a rim of 6 edges.
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    for (const Case& c : {Case{GEVector(0, 0, -1), 4}, Case{GEVector(-1, 0, 0), 4}, Case{GEVector(-d, -d, -d), 6}}) {
        SCOPED_TRACE(c.edges);
        ASSERT_EQ(Queue(cube, c.direction, 10.0f, false), 0);
        // Each edge becomes a quad of 4 vertices and two triangles, so 4 edges give 24 indices and
        // 16 vertices, and 6 edges give 36 and 24.
        EXPECT_EQ(IndexFill(), 6 * c.edges);
        EXPECT_EQ(VertexFill(), 4 * c.edges);
        control->ClearJournal();
        EXPECT_EQ(rasterizer->DrawShadows(GEColor(0, 0, 0), 0.5f, 0, false), 0);
        EXPECT_EQ(Draws(), 2u) << "two stencil passes";
        // Drawing empties the queue, which lets the next case count from 0.
        EXPECT_EQ(IndexFill(), 0u);
    }
}

TEST_F(DX8Shadow, QueuedVerticesAreWorldPointsAndTheirExtrusions)
{
    GEModel* cube = Cube();
    cube->SetGraphicsPreModelTransform(Moved(5, 0, 0));
    cube->PrepareTransforms();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    ASSERT_EQ(Queue(cube, GEVector(0, 0, -1), 3.0f, false), 0);
    // These pointers lead into the locked buffers, so the contents are read before anything draws
    // the queue.
    const uint8_t* v = rasterizer->DX(0).mShadowVertexLock;
    ASSERT_NE(v, nullptr);
    const uint16_t* ix = rasterizer->DX(0).mShadowIndexLock;
    // Vertices come in pairs of 12 bytes each: a corner, then the same corner moved by direction
    // times distance. A corner at height 1 is followed by one at 1 - 3 = -2.
    for (unsigned long i = 0; i < VertexFill(); i += 2) {
        float p[6];
        std::memcpy(p, v + 12 * i, 24);
        EXPECT_GE(p[0], 5.0f);
        EXPECT_LE(p[0], 6.0f);
        EXPECT_FLOAT_EQ(p[2], 1.0f) << "a corner of the lit top face";
        EXPECT_FLOAT_EQ(p[3], p[0]);
        EXPECT_FLOAT_EQ(p[5], p[2] - 3.0f);
    }
    for (unsigned long i = 0; i < IndexFill(); ++i) EXPECT_LT(ix[i], VertexFill());
}

TEST_F(DX8Shadow, ACachedVolumeServesShorterRequestsFromTheNextCallOn)
{
    GEModel* cube = Cube();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    SetTime(1000);
    const GEVector down(0, 0, -1);
    control->ClearJournal();
    ASSERT_EQ(Queue(cube, down, 10.0f, true), 0);
    EXPECT_EQ(Draws(), 0u) << "cached during the call, not drawn in it";
    EXPECT_EQ(IndexFill(), 0u) << "not left in the queue";
    DX8ShadowVolumeInterface* i = Interface(cube);
    const DX8ShadowVolumeRenderData* cached = nullptr;
    // Which slot the cache picks is not assumed, so all four are searched.
    for (unsigned long k = 0; k < 4; ++k)
        if (i->GetSlot(k) != nullptr) cached = i->GetSlot(k);
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(cached->GetReadyToRender());
    EXPECT_EQ(cached->GetIndexCount(), 24u);
    EXPECT_EQ(cached->GetVertexCount(), 16u);
    // The 4 rim edges take 24 two-byte indices and 16 vertices of 12 bytes: 48 + 192 = 240 bytes.
    EXPECT_EQ(rasterizer->GetMemoryUsed(3, 0), 24u * 2 + 16u * 12);
    EXPECT_EQ(cached->GetIndices()[0] < 16, true) << "indices from 0 for a volume of its own";

    struct Case {
        float distance;
        size_t draws;
        unsigned long memory;
    };
    // A stored volume of length 10 also serves length 4, with two draws inside the call. Length 12
    // is too long for it, so a second volume is built: nothing is drawn yet and the memory doubles
    // to 480.
    for (const Case c : {Case{10.0f, 2, 240}, Case{4.0f, 2, 240}, Case{12.0f, 0, 480}}) {
        SCOPED_TRACE(c.distance);
        control->ClearJournal();
        ASSERT_EQ(Queue(cube, down, c.distance, true), 0);
        EXPECT_EQ(Draws(), c.draws);
        EXPECT_EQ(rasterizer->GetMemoryUsed(3, 0), c.memory);
    }
    EXPECT_EQ(i->GetLastTimeDrawn(), 1000u);
    rasterizer->DeactivateScreen(0);
    EXPECT_EQ(rasterizer->GetMemoryUsed(3, 0), 0u) << "released with the screen";
    ASSERT_EQ(rasterizer->ActivateScreen(0, 0), 0);
}

TEST_F(DX8Shadow, AFullCacheServesANewKeyOncePerTwentySeconds)
{
    GEModel* cube = Cube();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    SetTime(1000);
    // The distances grow from 10 to 13, so no stored volume is long enough for the next request
    // and each call fills a new slot. In falling order the first volume would serve the rest.
    for (int k = 0; k < 4; ++k) ASSERT_EQ(Queue(cube, GEVector(0, 0, -1), 10.0f + float(k), true), 0);
    DX8ShadowVolumeInterface* i = Interface(cube);
    for (unsigned long k = 0; k < 4; ++k) ASSERT_NE(i->GetSlot(k), nullptr);
    // A longer distance matches none of the four; the cache last handed out
    // a busy slot at time 0.
    struct Case {
        unsigned long time;
        bool served;
    };
    // More than 20,000 ms must have passed since the last busy slot was handed out. At 20000
    // exactly that much has passed since 0, so the request is refused; 20001 is served and
    // restarts the wait, which makes 40001 too early and 40002 the next success.
    for (const Case c : {Case{20000, false}, Case{20001, true}, Case{20002, false}, Case{40001, false},
                         Case{40002, true}}) {
        SCOPED_TRACE(c.time);
        SetTime(c.time);
        control->ClearJournal();
        // Adding the time makes each request longer than the ones before it, so no stored volume
        // can serve it.
        const float distance = 100.0f + float(c.time);
        ASSERT_EQ(Queue(cube, GEVector(0, 0, -1), distance, true), 0);
        EXPECT_EQ(Draws(), 0u);
        bool found = false;
        for (unsigned long k = 0; k < 4; ++k) found = found || i->GetSlot(k)->GetCacheKey().GetDistance() == distance;
        EXPECT_EQ(found, c.served);
        // The total stays at four volumes, so a replaced one gives its memory back.
        EXPECT_EQ(rasterizer->GetMemoryUsed(3, 0), 4u * 240);
        EXPECT_EQ(IndexFill(), 0u);
    }
}

TEST_F(DX8Shadow, ACacheWhoseBuffersFailAreNotKept)
{
    GEModel* cube = Cube();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    for (const char* call : {"CreateIndexBuffer", "CreateVertexBuffer"}) {
        SCOPED_TRACE(call);
        control->FailCall(call, d3d::kErrOutOfVideoMemory);
        // The call still returns 0 when a buffer cannot be created; the failure shows only in the
        // cache.
        ASSERT_EQ(Queue(cube, GEVector(0, 0, -1), 10.0f, true), 0);
        control->ClearFailures();
        // Zero after either failure means that a buffer created before the failing one is not left
        // in the count.
        EXPECT_EQ(rasterizer->GetMemoryUsed(3, 0), 0u);
        DX8ShadowVolumeInterface* i = Interface(cube);
        // An empty slot and a record that is not ready are both accepted; a ready record without
        // its buffers is not.
        for (unsigned long k = 0; k < 4; ++k)
            if (i->GetSlot(k) != nullptr) {
                EXPECT_FALSE(i->GetSlot(k)->GetReadyToRender());
            }
        // The next call finds the record not ready and builds it again.
        control->ClearJournal();
        ASSERT_EQ(Queue(cube, GEVector(0, 0, -1), 10.0f, true), 0);
        EXPECT_EQ(Draws(), 0u);
        EXPECT_EQ(rasterizer->GetMemoryUsed(3, 0), 240u);
        // Empties the cache so that the second case also starts from 0 bytes.
        i->ReleaseAllCachedData();
    }
}

TEST_F(DX8Shadow, ACachedBuildFindsRoomFirstAndAHugeVolumeGoesThroughTheQueue)
{
    // 2,000 separate upward triangles: 6,000 silhouette edges lit from
    // above, more than the queue holds.
    const unsigned long n = 2000;
    GEModel* many = Keep(manager.CreateModel(n, 3 * n, 3 * n, 1, 0, 1, 0, "sheet"));
    many->GetMaterial(0)->SetVertexRangeLength(3 * n);
    many->GetMaterial(0)->SetPolygonRangeLength(n, 0);
    for (unsigned long t = 0; t < n; ++t) {
        const auto v = static_cast<unsigned short>(3 * t);
        // Each triangle has three vertices of its own, so no edge is shared and all 3 * 2000 edges
        // belong to the silhouette. The highest vertex number is 5999, well within 16 bits.
        many->GetPolygonIndexArray(0)->SetVertexIndices(t, v, v + 1, v + 2);
        // Lays the triangles out in rows of 50: number 57 stands at x = 7, y = 1.
        const float x = float(t % 50), y = float(t / 50);
        many->SetPoint(v, GE3DPoint(x, y, 0));
        many->SetPoint(v + 1, GE3DPoint(x + 1, y, 0));
        many->SetPoint(v + 2, GE3DPoint(x, y + 1, 0));
        for (unsigned long k = 0; k < 3; ++k) many->GetFrameData(0)->SetPointIndex(v + k, static_cast<unsigned short>(v + k));
    }
    many->ComputePolyNormals();
    many->ComputeShadowVolume(0);
    ASSERT_EQ(many->GetExistingShadowVolume()->GetEdgeCount(), 3 * n);
    GEModel* cube = Cube();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    SetTime(1000);

    // Queue nearly full: a cached cube must not be split by a flush.
    ASSERT_EQ(Queue(cube, GEVector(0, 0, -1), 1.0f, false), 0);
    // Moves the fill mark by hand to leave room for 100 indices. The rim needs only 24, yet the
    // queue is drawn first, so the room asked for is more than what ends up written.
    rasterizer->DX(0).mDynamic[kDX8ShadowIndexBuffer].position = kDX8ShadowIndexCapacity - 100;
    control->ClearJournal();
    ASSERT_EQ(Queue(cube, GEVector(0, 0, -1), 2.0f, true), 0);
    EXPECT_EQ(Draws(), 2u) << "the queue was drawn first";
    EXPECT_EQ(IndexFill(), 0u);
    EXPECT_EQ(rasterizer->GetMemoryUsed(3, 0), 240u) << "then the whole cube cached";

    control->ClearJournal();
    ASSERT_EQ(Queue(many, GEVector(0, 0, -1), 1.0f, true), 0);
    EXPECT_EQ(Draws(), 2u) << "flushed once midway";
    // 6,000 edges need 24,000 vertices. One flush takes a full buffer of them, and the remainder
    // waits for the DrawShadows call at the end.
    EXPECT_EQ(VertexFill(), 4 * 3 * n - kDX8ShadowVertexCapacity) << "the rest stays queued";
    // The 240 bytes are still the cube's: asking for a cacheable volume does not ensure that it is
    // cached.
    EXPECT_EQ(rasterizer->GetMemoryUsed(3, 0), 240u) << "not cached";
    // The result of each draw is read from the journal, as the 0 returned by QueueShadow does not
    // show it.
    for (const auto& e : control->Journal())
        if (e.name == "DrawIndexedPrimitive") {
            EXPECT_EQ(e.result, d3d::kOk);
        }
    control->ClearJournal();
    EXPECT_EQ(rasterizer->DrawShadows(GEColor(0, 0, 0), 0.5f, 0, false), 0);
    EXPECT_EQ(Draws(), 2u);
}

TEST_F(DX8Shadow, AnEmptyQueueGivesNineAndStillDarkens)
{
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    control->ClearJournal();
    // The result 9 reports an empty queue, not that nothing was drawn: with the last argument
    // true, the darkening quad is still drawn and the result is 9 again.
    EXPECT_EQ(rasterizer->DrawShadows(GEColor(0, 0, 0), 0.5f, 0, false), 9);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(rasterizer->DrawShadows(GEColor(0.2f, 0.4f, 0.6f), 0.5f, 0, true), 9);
    EXPECT_EQ(Draws(), 1u) << "the darkening quad";
    // The stencil test must be off again afterwards, even though no shadow was drawn.
    EXPECT_EQ(rasterizer->GetStencilBufferState(0), 0u);
    for (const auto& e : control->Journal())
        if (e.name == "DrawIndexedPrimitive") {
            EXPECT_EQ(e.result, d3d::kOk);
        }
}

TEST_F(DX8Shadow, HiddenModelsCastNothingButTheirSubModelsDo)
{
    GEModel* parent = Keep(manager.CreateModel(12, 8, 16, 1, 0, 2, 1, "parent"));
    FillModelCube(parent, 2);
    GEModel* child = manager.CreateSubModel(12, 8, 16, 1, 0, 2, 0, 0, parent);
    FillModelCube(child, 2);
    parent->ComputePolyNormals();
    child->ComputePolyNormals();
    parent->SetShouldDraw(false);
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    ASSERT_EQ(Queue(parent, GEVector(0, 0, -1), 1.0f, true), 0);
    // Four rim edges of the child give 4 * 6 = 24 indices; if the hidden parent cast a shadow too,
    // there would be 48.
    EXPECT_EQ(IndexFill(), 24u) << "the sub-model's volume, queued (sub-models are not cached)";
    // Visiting the sub-model must leave no transform behind, or later drawing would start from the
    // wrong one.
    EXPECT_TRUE(GERasterizer::sTransformStack.empty());
    // The child was not passed to Keep, so the loop in TearDown does not reach its interfaces.
    child->GetExistingShadowVolume()->GetInterfaceMap()->RemoveAllInterfaces();
}

} // namespace
