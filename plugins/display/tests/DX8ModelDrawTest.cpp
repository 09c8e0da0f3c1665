// Model drawing on the scripted backend: which path a model takes, what it
// writes into the rings, the draws and bindings that reach the device, the
// cache records and the limits of one draw.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "DX8OptimizedModelInterface.h"

using namespace dx8test;

namespace {

// Holds the parts of a ring vertex that the tests look at. It is 60 bytes while a vertex in the
// ring takes 64: bytes 28 to 31 are left out, so a ring vertex can't be copied into it whole.
struct QuadVertex {
    float position[3];
    float normal[3];
    uint32_t color;
    float uv[4][2];
};

// Looks at a draw from both ends: the ring buffers are read back through the rasterizer's own
// buffer pointers, and the device calls come from the control's journal. Tests clear the journal
// just before the draw they examine, so set-up calls do not enter the counts.
class DX8ModelDraw : public DX8ModelFixture {
protected:
    // Reads vertex i of the quad ring, counted from the ring's start and not from the last copy;
    // vertex 6 begins at byte 384. A failed lock records a test failure and returns a zeroed
    // vertex, so the caller carries on.
    QuadVertex RingVertex(unsigned long i)
    {
        auto* vb = static_cast<d3d::VertexBuffer*>(rasterizer->DX(0).mDynamic[kDX8QuadVB].buffer);
        uint8_t* p = nullptr;
        QuadVertex q{};
        if (d3d::Failed(vb->Lock(uint32_t(64 * i), 64, &p, d3d::Lock::ReadOnly))) {
            ADD_FAILURE() << "ring lock";
            return q;
        }
        // One copy of 24 bytes fills position and normal, which relies on the two arrays lying
        // next to each other in QuadVertex.
        std::memcpy(q.position, p, 24);
        std::memcpy(&q.color, p + 24, 4);
        std::memcpy(q.uv, p + 32, 32);
        vb->Unlock();
        return q;
    }
    // The 24-byte stream vertex i of a model ring.
    std::vector<float> StreamVertex(unsigned long slot, unsigned long i)
    {
        auto* vb = static_cast<d3d::VertexBuffer*>(rasterizer->DX(0).mDynamic[slot].buffer);
        uint8_t* p = nullptr;
        std::vector<float> out(6);
        if (d3d::Failed(vb->Lock(uint32_t(24 * i), 24, &p, d3d::Lock::ReadOnly))) {
            ADD_FAILURE() << "stream lock";
            return out;
        }
        std::memcpy(out.data(), p, 24);
        vb->Unlock();
        return out;
    }
    // Returns copies in journal order, failed calls included, so the result stays usable after the
    // journal is cleared. A caller that needs success has to look at the result field too.
    std::vector<d3d::JournalEntry> Entries(const std::string& name)
    {
        std::vector<d3d::JournalEntry> out;
        for (const d3d::JournalEntry& e : control->Journal())
            if (e.name == name) out.push_back(e);
        return out;
    }
    // Gives an empty string when no such call was journalled.
    std::string LastArgs(const std::string& name)
    {
        const auto e = Entries(name);
        return e.empty() ? std::string() : e.back().args;
    }
    uint32_t RenderState(d3d::RS state)
    {
        uint32_t v = 0;
        device->GetRenderState(state, v);
        return v;
    }
    // Reads the screen's own record of the vertex shader constants, four floats to a register,
    // without asking the device.
    const float* Constant(unsigned long reg) { return rasterizer->GetCurrentScreen(0)->mVertexShaderConstants[reg]; }
    // The journal's name of a ring's buffer ("vb12").
    std::string BufferName(unsigned long slot)
    {
        auto* vb = static_cast<d3d::VertexBuffer*>(rasterizer->DX(0).mDynamic[slot].buffer);
        // The name is found by making the buffer appear in the journal: an empty lock is recorded
        // with the buffer as its first argument, and the text up to the comma is kept. The journal
        // is cleared before and after, so call this before the calls a test wants to count.
        control->ClearJournal();
        uint8_t* p = nullptr;
        vb->Lock(0, 0, &p, d3d::Lock::ReadOnly);
        vb->Unlock();
        const std::string args = LastArgs("Lock");
        control->ClearJournal();
        return args.substr(0, args.find(','));
    }
    // Keeps a model on the ring path. Without it a draw with a vertex shader may move the model
    // into buffers of its own, and tests that look at the rings would find them empty. The
    // reference from GetInterface is given back at the end.
    void NoOptimisation(GEModel* m)
    {
        GEOptimizedModelInterface* i = m->GetInterfaceMap()->GetInterface(rasterizer.get(), 0);
        ASSERT_NE(i, nullptr);
        i->SetAllowOptimization(false);
        i->Dereference();
    }
    // Counts the calls that returned kOk, so a Lock made to fail is not expected to have an
    // Unlock.
    size_t Succeeded(const std::string& name)
    {
        size_t n = 0;
        for (const auto& e : Entries(name)) n += e.result == d3d::kOk;
        return n;
    }
    // A running total for the screen, so tests take it before a draw and compare the difference.
    unsigned long Polys() { return rasterizer->GetCurrentScreen(0)->mScenePolys; }
};

TEST_F(DX8ModelDraw, FixedFunctionCopiesTheFrameOrItsBlendAndDrawsTheMaterial)
{
    GEModel* cube = Keep(MakeModelCube(manager));
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    struct Case {
        float t;
        float x; // vertex 1's x: 1 in frame 0, 2 in frame 1
    };
    // The expected x is 1 + t, as vertex 1 moves from 1 to 2 between the frames. A negative
    // fraction is not clamped: -0.25 gives 1.25 * 1 - 0.25 * 2 = 0.75.
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.5f, 1.5f}, Case{-0.25f, 0.75f}}) {
        SCOPED_TRACE(c.t);
        cube->SetFractionalFramePosition(c.t);
        control->ClearJournal();
        const unsigned long polys = Polys();
        ASSERT_EQ(rasterizer->Draw(cube, 0, true, nullptr), 0);
        const auto draws = Entries("DrawIndexedPrimitive");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].result, d3d::kOk);
        // The ring positions already stand behind the data of this draw, so stepping back 8
        // vertices and 36 indices (12 triangles of 3) gives where it began.
        const unsigned long first = rasterizer->DX(0).mDynamic[kDX8QuadVB].position - 8;
        const unsigned long start = rasterizer->DX(0).mDynamic[kDX8FFIndexBuffer].position - 36;
        EXPECT_EQ(draws[0].args, "4, 0, 8, " + std::to_string(start) + ", 12");
        // The indices stay in the range 0 to 7 and the base vertex passed to SetIndices moves them
        // to the vertices just written. That is why the draw itself names vertices from 0.
        EXPECT_EQ(LastArgs("SetIndices").substr(LastArgs("SetIndices").find(", ") + 2), std::to_string(first));
        EXPECT_EQ(Polys(), polys + 12);
        const QuadVertex v = RingVertex(first + 1);
        EXPECT_FLOAT_EQ(v.position[0], c.x);
        // FillModelCube gives vertex 1 the colour 1 * 0x101010 with full alpha.
        EXPECT_EQ(v.color, 0xFF101010u);
    }
}

TEST_F(DX8ModelDraw, StagesUpToTheHighestCoordinateIndexAreWrittenWithOffsetAndScale)
{
    GEModel* cube = Keep(MakeModelCube(manager));
    GEMaterial* m = cube->GetMaterial(0);
    // Scale and offset differ from stage to stage so that a mix-up of stages shows. With
    // coordinates (1, 2), stage 0 yields (2.25, 2) and stage 3 yields (5.25, 5).
    for (unsigned long k = 0; k < 4; ++k) {
        m->SetUScale(float(k + 2), k);
        m->SetUOffset(0.25f, k);
        m->SetVScale(1.0f, k);
        m->SetVOffset(float(k), k);
    }
    for (const unsigned long highest : {0ul, 3ul}) {
        SCOPED_TRACE(highest);
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        // Mark the first eight ring vertices; the copy appends over them
        // without discarding.
        unsigned char* out = nullptr;
        ASSERT_EQ(rasterizer->FFLockQuadVB(8, 0, out), 0);
        std::memset(out, 0xAB, 8 * 64);
        rasterizer->FFUnlockQuadVB(0);
        // Set by hand after BeginScene, so the test decides how many stages the copy writes: 0
        // means stage 0 alone, 3 means stages 0 to 3.
        rasterizer->DX(0).mMaxTexCoordIndex = static_cast<uint32_t>(highest);
        ASSERT_EQ(rasterizer->FFCopyModelVertices(cube, m, 0), 0u);
        // Position 8 shows that the copy started at vertex 0, on top of the marked bytes: locking
        // and unlocking the ring for the marking did not advance it.
        ASSERT_EQ(rasterizer->DX(0).mDynamic[kDX8QuadVB].position, 8u);
        // Vertex 6 is corner (1, 1, 1): coordinates (1, 2) on every stage.
        const QuadVertex v = RingVertex(6);
        for (unsigned long k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            if (k <= highest) {
                EXPECT_FLOAT_EQ(v.uv[k][0], 0.25f + float(k + 2) * 1.0f);
                EXPECT_FLOAT_EQ(v.uv[k][1], float(k) + 2.0f);
            } else {
                // The marker is compared as bits, since a float comparison would also accept
                // neighbouring values.
                uint32_t bits;
                std::memcpy(&bits, &v.uv[k][0], 4);
                EXPECT_EQ(bits, 0xABABABABu) << "left unwritten";
            }
        }
        ASSERT_EQ(rasterizer->EndScene(0), 0);
    }
}

TEST_F(DX8ModelDraw, TheZeroNormalIndexGivesTheZeroNormal)
{
    GEModel* cube = Keep(MakeModelCube(manager));
    // Only vertex 2 of frame 0 gets the special index; vertex 3 keeps its computed normal and
    // serves as the control.
    cube->GetFrameData(0)->GetData()[2].mNormalIndex = 0xFFFF;
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    ASSERT_EQ(rasterizer->Draw(cube, 0, true, nullptr), 0);
    const QuadVertex zero = RingVertex(2), other = RingVertex(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zero.normal[i], 0.0f);
    // The squared length is compared with 1, so the direction of the normal does not matter here.
    EXPECT_NEAR(other.normal[0] * other.normal[0] + other.normal[1] * other.normal[1] + other.normal[2] * other.normal[2],
                1.0f, 1e-3f);
}

TEST_F(DX8ModelDraw, MaterialsOverNineThousandVerticesAreSkipped)
{
    struct Case {
        unsigned long vertices;
        size_t draws;
    };
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    // The limit is inclusive: 9000 vertices still draw, one more does not. Draw returns 0 in both
    // cases, so only the missing device call tells that the material was skipped.
    for (const Case c : {Case{9000, 1}, Case{9001, 0}}) {
        SCOPED_TRACE(c.vertices);
        GEModel* m = Keep(manager.CreateModel(1, c.vertices, 3, 1, 0, 1, 0, "big"));
        // The material's vertex range decides, not the vertices in use: the single triangle
        // touches only vertices 0 to 2.
        m->GetMaterial(0)->SetVertexRangeLength(c.vertices);
        m->GetMaterial(0)->SetPolygonRangeLength(1, 0);
        m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 1, 2);
        for (unsigned long v = 0; v < 3; ++v) m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
        m->SetPoint(1, GE3DPoint(1, 0, 0));
        m->SetPoint(2, GE3DPoint(0, 0, 1));
        control->ClearJournal();
        EXPECT_EQ(rasterizer->Draw(m, 0, true, nullptr), 0);
        EXPECT_EQ(Entries("DrawIndexedPrimitive").size(), c.draws);
        for (const auto& e : Entries("DrawIndexedPrimitive")) EXPECT_EQ(e.result, d3d::kOk);
    }
}

TEST_F(DX8ModelDraw, SevenThousandTrianglesDrawWholeInRunsThatFitTheIndexRing)
{
    GEModel* m = Keep(manager.CreateModel(7000, 3, 3, 1, 0, 1, 0, "many"));
    m->GetMaterial(0)->SetVertexRangeLength(3);
    m->GetMaterial(0)->SetPolygonRangeLength(7000, 0);
    // The same triangle is repeated, so the index count grows to 21000 while the vertex count
    // stays at 3 and only the index side is put to the test.
    for (unsigned long t = 0; t < 7000; ++t) m->GetPolygonIndexArray(0)->SetVertexIndices(t, 0, 1, 2);
    for (unsigned long v = 0; v < 3; ++v) m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
    NoOptimisation(m);
    // Shader 0 takes the fixed-function path and 32 the shader path. They use different index
    // rings, and both are expected to split in the same way.
    for (const unsigned long shader : {0ul, 32ul}) {
        SCOPED_TRACE(shader);
        rasterizer->SetVertexShader(shader, 0);
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        control->ClearJournal();
        const unsigned long polys = Polys();
        ASSERT_EQ(rasterizer->Draw(m, 0, true, nullptr), 0);
        const auto draws = Entries("DrawIndexedPrimitive");
        ASSERT_EQ(draws.size(), 2u);
        // The first run takes 6144 triangles, or 18432 indices, and the remaining 856 take 2568.
        // Both name the same three vertices, as only the indices are split.
        EXPECT_EQ(draws[0].args, "4, 0, 3, 0, 6144");
        EXPECT_EQ(draws[1].args, "4, 0, 3, 0, 856") << "the second run starts the ring anew";
        for (const auto& e : draws) EXPECT_EQ(e.result, d3d::kOk);
        EXPECT_EQ(Polys(), polys + 7000);
        ASSERT_EQ(rasterizer->EndScene(0), 0);
    }
}

TEST_F(DX8ModelDraw, AFailedRingLockDrawsNothing)
{
    GEModel* cube = Keep(MakeModelCube(manager));
    NoOptimisation(cube);
    // The skip value is the number of Lock calls let through before one fails. The fixed-function
    // path locks its vertex ring and then its index ring. Shader 32 locks two vertex rings before
    // the index ring, hence the 2 in the last case.
    struct Case {
        unsigned long shader;
        uint32_t skip; // 0: the vertex lock fails; then the index lock
        unsigned long ring;
    };
    for (const Case c : {Case{0, 0, kDX8QuadVB}, Case{0, 1, kDX8FFIndexBuffer}, Case{32, 0, kDX8ModelVB0},
                         Case{32, 2, kDX8VSIndexBuffer}}) {
        SCOPED_TRACE(std::to_string(c.shader) + "/" + std::to_string(c.skip));
        rasterizer->SetVertexShader(c.shader, 0);
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        // A draw first, so that the failing one appends.
        ASSERT_EQ(rasterizer->Draw(cube, 0, true, nullptr), 0);
        const unsigned long before = rasterizer->DX(0).mDynamic[c.ring].position;
        control->ClearJournal();
        control->FailCall("Lock", d3d::kErrInvalidCall, 1, c.skip);
        // A failed lock is not passed on: Draw still returns 0, and the absence of a draw call is
        // what shows the failure.
        EXPECT_EQ(rasterizer->Draw(cube, 0, true, nullptr), 0);
        // Cleared at once so that a failure not used up cannot hit the next case.
        control->ClearFailures();
        EXPECT_EQ(Entries("DrawIndexedPrimitive").size(), 0u);
        EXPECT_EQ(rasterizer->DX(0).mDynamic[c.ring].position, before) << "not advanced";
        // With a skip above 0 the vertex rings were locked before the index lock failed. Equal
        // counts of successful calls show that none of them stays locked.
        EXPECT_EQ(Succeeded("Unlock"), Succeeded("Lock")) << "what was locked is unlocked";
        ASSERT_EQ(rasterizer->EndScene(0), 0);
    }
}

TEST_F(DX8ModelDraw, AHiddenModelStillDrawsItsSubModelsInItsPlace)
{
    GEModel* parent = Keep(manager.CreateModel(12, 8, 16, 1, 0, 2, 1, "parent"));
    FillModelCube(parent, 2);
    GEModel* child = manager.CreateSubModel(12, 8, 16, 1, 0, 2, 0, 0, parent);
    ASSERT_NE(child, nullptr);
    FillModelCube(child, 2);
    // The two offsets lie on different axes, so the world position (10, 5, 0) can only come from
    // combining parent and child. PrepareTransforms has to follow the transform changes.
    parent->SetGraphicsPreModelTransform(Moved(10, 0, 0));
    child->SetGraphicsPreModelTransform(Moved(0, 5, 0));
    parent->PrepareTransforms();
    parent->SetShouldDraw(false);
    for (const unsigned long shader : {0ul, 32ul}) {
        SCOPED_TRACE(shader);
        rasterizer->SetVertexShader(shader, 0);
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        control->ClearJournal();
        ASSERT_EQ(rasterizer->Draw(parent, 0, true, nullptr), 0);
        // The single draw is the child's, as the hidden parent submits no triangles of its own.
        EXPECT_EQ(Entries("DrawIndexedPrimitive").size(), 1u);
        GETransformation world;
        // The two paths leave the world matrix in different places: the fixed-function path sets
        // it on the device, while the shader path writes its four rows to constants 16 to 19, with
        // the translation in 19.
        if (shader == 0) {
            d3d::Matrix m;
            device->GetTransform(d3d::TransformType::World, m);
            std::memcpy(world.GetData(), m.m, 64);
        } else {
            for (int r = 0; r < 4; ++r) std::memcpy(world.GetData() + 4 * r, Constant(16 + r), 16);
        }
        EXPECT_FLOAT_EQ(world.GetX(), 10.0f);
        EXPECT_FLOAT_EQ(world.GetY(), 5.0f);
        EXPECT_FLOAT_EQ(world.GetZ(), 0.0f);
        // The stack is static and so shared by later draws. A push without its pop, for instance
        // on the hidden parent's way out, would move models drawn afterwards.
        EXPECT_TRUE(GERasterizer::sTransformStack.empty());
        ASSERT_EQ(rasterizer->EndScene(0), 0);
    }
}

TEST_F(DX8ModelDraw, AlwaysVisibleClipsOnlyOnTheShaderPath)
{
    GEModel* cube = Keep(MakeModelCube(manager));
    GECachedRenderData cache;
    cache.mUseCache = 1;
    struct Case {
        unsigned long shader;
        bool cached;
        uint32_t clipping;
    };
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    // The order of the cases matters. The fixed-function draw leaves the cache invalid, the first
    // shader draw fills it, and only then can the third case take the cached path.
    for (const Case c : {Case{0, false, 0}, Case{32, false, 1}, Case{32, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.shader) + (c.cached ? " cached" : ""));
        rasterizer->SetVertexShader(c.shader, 0);
        // The state is first set to the opposite of what is expected, so a draw that leaves it
        // alone fails the check.
        device->SetRenderState(d3d::RS::Clipping, 1 - c.clipping);
        EXPECT_EQ(cache.mCacheValid != 0, c.cached);
        ASSERT_EQ(rasterizer->Draw(cube, 0, true, &cache), 0);
        EXPECT_EQ(RenderState(d3d::RS::Clipping), c.clipping);
    }
}

TEST_F(DX8ModelDraw, AFailedShaderFileTakesTheFixedFunctionPath)
{
    GEModel* cube = Keep(MakeModelCube(manager));
    // A number whose file did not load keeps the fixed-function format.
    DamageVertexShaderFile("Model Bumpmapped");
    ASSERT_EQ(rasterizer->DX(0).mVertexShaders[40], 0x4D2u);
    rasterizer->SetVertexShader(40, 0);
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    control->ClearJournal();
    ASSERT_EQ(rasterizer->Draw(cube, 0, true, nullptr), 0);
    // The ring positions tell the paths apart: the cube's 8 vertices went into the quad ring and
    // none into the model ring, although shader 40 was selected.
    EXPECT_EQ(rasterizer->DX(0).mDynamic[kDX8QuadVB].position, 8u);
    EXPECT_EQ(rasterizer->DX(0).mDynamic[kDX8ModelVB0].position, 0u);
    ASSERT_EQ(Entries("DrawIndexedPrimitive").size(), 1u);
    EXPECT_EQ(Entries("DrawIndexedPrimitive")[0].result, d3d::kOk);
}

TEST_F(DX8ModelDraw, SmoothedShadersReadTheNextFrameFromStreamOne)
{
    GEModel* cube = Keep(MakeModelCube(manager));
    cube->SetFractionalFramePosition(0.25f);
    NoOptimisation(cube);
    // The names are fetched before the loop because BufferName clears the journal and adds locks
    // of its own.
    const std::string s0 = BufferName(kDX8ModelVB0), s1 = BufferName(kDX8ModelVB1), s2 = BufferName(kDX8ModelVB2);
    struct Case {
        unsigned long shader;
        bool next;
    };
    for (const Case c : {Case{32, false}, Case{36, true}}) {
        SCOPED_TRACE(c.shader);
        rasterizer->SetVertexShader(c.shader, 0);
        // Unbinding the streams makes the binding counts independent of the case before: each
        // expected binding has to be made during this draw.
        for (unsigned long k = 0; k < 3; ++k) rasterizer->SetStreamSource(k, nullptr, 0, 0);
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        control->ClearJournal();
        ASSERT_EQ(rasterizer->Draw(cube, 0, true, nullptr), 0);
        const auto draws = Entries("DrawIndexedPrimitive");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].result, d3d::kOk);
        EXPECT_EQ(draws[0].args, "4, 0, 8, 0, 12");
        EXPECT_EQ(control->Count("SetStreamSource", "0, " + s0 + ", 24"), 1u);
        EXPECT_EQ(control->Count("SetStreamSource", "1, " + s1 + ", 24"), c.next ? 1u : 0u);
        EXPECT_EQ(control->Count("SetStreamSource", "2, " + s2 + ", 12"), 1u);
        // Vertex 1 keeps x = 1 in stream 0, not the blended 1.25. On this path the frames go to
        // the shader unblended.
        EXPECT_FLOAT_EQ(StreamVertex(kDX8ModelVB0, 1)[0], 1.0f) << "frame 0";
        if (c.next) {
            EXPECT_FLOAT_EQ(StreamVertex(kDX8ModelVB1, 1)[0], 2.0f) << "frame 1";
        }
        // Register 3 carries the weights of the two frames, 1 - t and t, for t = 0.25. Shader 32
        // gets them as well, though it has no second frame bound.
        EXPECT_FLOAT_EQ(Constant(3)[0], 0.75f);
        EXPECT_FLOAT_EQ(Constant(3)[1], 0.25f);
        ASSERT_EQ(rasterizer->EndScene(0), 0);
    }
}

TEST_F(DX8ModelDraw, TheShaderPathFillsTheCacheAndTheCachedPathReusesIt)
{
    GEModel* parent = Keep(manager.CreateModel(12, 8, 16, 1, 0, 2, 1, "parent"));
    FillModelCube(parent, 2);
    GEModel* child = manager.CreateSubModel(12, 8, 16, 1, 0, 2, 0, 0, parent);
    FillModelCube(child, 2);
    child->SetGraphicsPreModelTransform(Moved(0, 0, 3));
    parent->SetGraphicsPreModelTransform(Moved(1, 2, 0));
    parent->PrepareTransforms();
    rasterizer->SetVertexShader(32, 0);
    GECachedRenderData cache;
    // The caller asks for caching with mUseCache; mCacheValid is set by the draw once the record
    // is filled.
    cache.mUseCache = 1;
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    ASSERT_EQ(rasterizer->Draw(parent, 0, true, &cache), 0);
    ASSERT_EQ(cache.mCacheValid, 1);
    // Checked with ASSERT because the lines below index the first child. Its stored world is the
    // combined one, (1, 2, 0) + (0, 0, 3) = (1, 2, 3).
    ASSERT_EQ(cache.mChildren.size(), 1u);
    EXPECT_FLOAT_EQ(cache.mWorld.GetX(), 1.0f);
    EXPECT_FLOAT_EQ(cache.mChildren[0].mWorld.GetZ(), 3.0f);
    EXPECT_FLOAT_EQ(cache.mChildren[0].mWorld.GetY(), 2.0f);
    // The eye sits at the origin: in the root's model space at (-1, -2, 0).
    EXPECT_FLOAT_EQ(cache.mEyePoint.GetX(), -1.0f);
    EXPECT_FLOAT_EQ(cache.mEyePoint.GetY(), -2.0f);

    // Moved after caching: the root keeps its stored world, the sub-model
    // follows it from the stack.
    parent->SetGraphicsPreModelTransform(Moved(7, 7, 7));
    child->SetGraphicsPreModelTransform(Moved(0, 0, 4));
    parent->PrepareTransforms();
    control->ClearJournal();
    ASSERT_EQ(rasterizer->Draw(parent, 0, true, &cache), 0);
    EXPECT_EQ(Entries("DrawIndexedPrimitive").size(), 2u);
    // Register 19 holds the translation of the last draw, here (1, 2, 4). With the parent's new
    // transform x would have been 7.
    EXPECT_FLOAT_EQ(Constant(19)[0], 1.0f) << "the last drawn: the sub-model on the stored root";
    EXPECT_FLOAT_EQ(Constant(19)[2], 4.0f);
    EXPECT_FLOAT_EQ(cache.mChildren[0].mWorld.GetZ(), 4.0f);
    EXPECT_FLOAT_EQ(cache.mWorld.GetX(), 1.0f);
    EXPECT_FLOAT_EQ(Constant(20)[0], -1.0f) << "eye data as stored";
    EXPECT_TRUE(GERasterizer::sTransformStack.empty());
}

TEST_F(DX8ModelDraw, AnOptimisedModelDrawsFromItsOwnBuffers)
{
    // Two materials: the second one's triangles and vertices follow the first's.
    GEModel* m = Keep(manager.CreateModel(24, 16, 32, 2, 0, 2, 0, "two"));
    FillModelCube(m, 2, 0, 0, 0);
    // The second cube uses vertices 8 to 15 and triangles 12 to 23. Its indices still run from 0
    // to 7, relative to the material's first vertex.
    FillModelCube(m, 2, 1, 8, 12);
    m->SetGraphicsCurrentFrame(0);
    m->SetGraphicsNextFrame(1);
    rasterizer->SetVertexShader(36, 0);
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    control->ClearJournal();
    // One draw is enough: the model is moved into its own buffers and drawn from them within this
    // call.
    ASSERT_EQ(rasterizer->Draw(m, 0, true, nullptr), 0);
    // The interface comes with a reference, which is released at the end of the test.
    auto* optimized = dynamic_cast<DX8OptimizedModelInterface*>(m->GetInterfaceMap()->GetInterface(rasterizer.get(), 0));
    ASSERT_NE(optimized, nullptr);
    EXPECT_TRUE(optimized->GetIsOptimized());
    EXPECT_EQ(rasterizer->GetMemoryUsed(1, 0), optimized->GetSpaceNeeded());
    const auto draws = Entries("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args, "4, 0, 8, 0, 12");
    // The second material starts at index 36, behind the 12 * 3 indices of the first, while its
    // vertices are reached through the base vertex checked below.
    EXPECT_EQ(draws[1].args, "4, 0, 8, 36, 12");
    for (const auto& e : draws) EXPECT_EQ(e.result, d3d::kOk);
    const auto indices = Entries("SetIndices");
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(indices.back().args.substr(indices.back().args.find(", ") + 2), "8") << "the material's first vertex";
    EXPECT_EQ(rasterizer->DX(0).mDynamic[kDX8ModelVB0].position, 0u) << "no ring copy";
    EXPECT_NE(optimized->GetStream0(), nullptr);
    EXPECT_NE(optimized->GetStream1(), nullptr);
    optimized->Dereference();
}

} // namespace
