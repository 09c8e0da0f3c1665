// The plug-in's device objects on the scripted backend: vertex and index
// buffers (locks, copies, failures, creation flags, destructors), mip-level
// surfaces of a texture, the registry of living screens, the primary monitor
// and the conversion of transformations into device matrices.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "DX8Fixture.h"
#include "DX8Surface.h"
#include "corvane/graphics/GEPolygonArray.h"
#include "corvane/graphics/GEVertexArray.h"

using namespace dx8test;

namespace {

// Later matches replace earlier ones. With no such call the result is empty, so the comparisons on
// it fail visibly.
std::string LastArgs(d3d::TestControl* control, const std::string& name)
{
    std::string args;
    for (const d3d::JournalEntry& e : control->Journal())
        if (e.name == name) args = e.args;
    return args;
}

// ---------------------------------------------------------------- buffers

TEST_F(DX8Fixture, BufferCreationSizesUsageAndPool)
{
    std::unique_ptr<GEIndexBuffer> ib(rasterizer->CreateIndexBuffer(100, 0));
    std::unique_ptr<GEVertexBuffer> vb(rasterizer->CreateVertexBuffer(3, 10, 0));
    std::unique_ptr<GEVertexBuffer> vb2(rasterizer->CreateVertexBuffer(2, 5, 0));
    // The size is the data plus a fixed part: 100 indices x 2 + 13 = 213, 10 vertices x 36 + 21 =
    // 381, and for type 2 a vertex takes 32 bytes.
    EXPECT_EQ(ib->SizeOf(), 213u);
    EXPECT_EQ(vb->SizeOf(), 381u);
    EXPECT_EQ(vb2->SizeOf(), 32u * 5 + 21);
    // Write-only, software processing and dynamic (0x218), system memory (2).
    EXPECT_EQ(control->Count("CreateIndexBuffer", "200, 0x218, Index16, 2"), 1u) << LastArgs(control, "CreateIndexBuffer");
    // The last vertex buffer made is vb2, hence 5 x 32 = 160. Only the front and the end of the
    // arguments are compared, which leaves the one between them open.
    const std::string vbArgs = LastArgs(control, "CreateVertexBuffer");
    EXPECT_EQ(vbArgs.rfind("160, 0x218, ", 0), 0u) << vbArgs;
    EXPECT_EQ(vbArgs.substr(vbArgs.size() - 3), ", 2") << vbArgs;
    auto* dx = dynamic_cast<DX8VertexBuffer*>(vb.get());
    ASSERT_NE(dx, nullptr);
    EXPECT_EQ(dx->GetSizeOfVertex(), 36u);
    EXPECT_EQ(dx->GetType(), 3u);
    EXPECT_EQ(dx->GetSize(), 10u);
    EXPECT_NE(dx->GetVertexBuffer(), nullptr);

    // A failed device creation still gives a wrapper, whose locks fail.
    control->FailCall("CreateIndexBuffer", d3d::kErrOutOfVideoMemory);
    std::unique_ptr<GEIndexBuffer> broken(rasterizer->CreateIndexBuffer(6, 0));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->Lock(), 1);
    EXPECT_FALSE(broken->GetIsLocked());
    // The failed lock left nothing to release, so the unlock counts as done and returns 0.
    EXPECT_EQ(broken->Unlock(), 0);
}

TEST_F(DX8Fixture, BufferLocksRangesFlagsAndFailures)
{
    std::unique_ptr<GEVertexBuffer> vb(rasterizer->CreateVertexBuffer(3, 10, 0));
    std::unique_ptr<GEIndexBuffer> ib(rasterizer->CreateIndexBuffer(6, 0));
    struct Case {
        const char* what;
        std::function<long()> lock;
        const char* args; // offset, length, flags of the device lock
    };
    GEVertexBuffer* v = vb.get();
    // Offsets and lengths are vertices times the 36-byte stride: two vertices in is 72, and three
    // vertices long is 108. The range lock passes a different flag from the two that start at the
    // beginning.
    const Case kCases[] = {
        {"whole", [v] { return v->Lock(); }, "0, 360, 0x2000"},
        {"first count", [v] { return v->Lock(4); }, "0, 144, 0x2000"},
        {"range", [v] { return v->Lock(2, 3); }, "72, 108, 0x1000"},
    };
    for (const Case& c : kCases) {
        // Cleared for each case, so the count of one below covers this case's two lock calls and
        // no earlier ones.
        control->ClearJournal();
        ASSERT_EQ(c.lock(), 0) << c.what;
        const std::string args = LastArgs(control, "Lock");
        EXPECT_NE(args.find(c.args), std::string::npos) << c.what << ": " << args;
        // A second lock reports success, keeps the first range and never
        // reaches the device; one unlock ends both.
        void* first = vb->GetLockedData();
        EXPECT_EQ(c.lock(), 0);
        EXPECT_EQ(vb->GetLockedData(), first);
        EXPECT_EQ(control->Count("Lock"), 1u) << c.what;
        ASSERT_EQ(vb->Unlock(), 0);
        EXPECT_FALSE(vb->GetIsLocked());
        EXPECT_EQ(vb->GetLockedData(), nullptr);
        EXPECT_EQ(vb->Unlock(), 0) << "unlocking an unlocked buffer is harmless";
    }

    // A failed lock leaves no address; a failed unlock keeps the lock.
    control->FailCall("Lock", d3d::kErrInvalidCall, 2);
    EXPECT_EQ(vb->Lock(), 1);
    EXPECT_EQ(vb->GetLockedData(), nullptr);
    EXPECT_FALSE(vb->GetIsLocked());
    // The failure was armed for two calls: the vertex buffer used up the first and this lock the
    // second, so the next one succeeds.
    EXPECT_EQ(ib->Lock(), 1);
    EXPECT_FALSE(ib->GetIsLocked());
    ASSERT_EQ(ib->Lock(), 0);
    control->FailCall("Unlock", d3d::kErrInvalidCall);
    EXPECT_EQ(ib->Unlock(), 1);
    EXPECT_TRUE(ib->GetIsLocked());
    EXPECT_NE(ib->GetLockedData(), nullptr);
    // Because the failed unlock kept the lock, it can simply be tried again, and the failure was
    // armed for one call only.
    EXPECT_EQ(ib->Unlock(), 0);
    EXPECT_EQ(ib->GetLockedData(), nullptr);
}

TEST_F(DX8Fixture, IndexBufferWritesOnlyWhileLockedAndDestructorUnlocks)
{
    auto* ib = rasterizer->CreateIndexBuffer(6, 0);
    ASSERT_EQ(ib->Lock(), 0);
    for (unsigned long i = 0; i < 6; ++i) ib->SetIndex(i, 100 + i);
    ib->SetIndex(1, 0x12345); // low 16 bits
    // The address is kept across the unlock and used again only after the next lock is seen to
    // return the same one.
    auto* data = static_cast<uint16_t*>(ib->GetLockedData());
    ASSERT_EQ(ib->Unlock(), 0);
    ib->SetIndex(0, 7); // unlocked: dropped
    ASSERT_EQ(ib->Lock(), 0);
    ASSERT_EQ(ib->GetLockedData(), data) << "the layer hands out the same memory";
    // Still 100, as the 7 written between the locks went nowhere.
    EXPECT_EQ(data[0], 100u);
    EXPECT_EQ(data[1], 0x2345u);
    EXPECT_EQ(data[5], 105u);

    // Polygons beyond what fits after the start are not copied.
    GEPolygonArray triangles(3);
    // Nine indices from 200 to 208, of which the four places from 2 to 5 can take 200 to 203. The
    // cut is made at a single index, not at a whole triangle.
    for (unsigned long i = 0; i < 9; ++i) triangles.GetData()[i] = static_cast<unsigned short>(200 + i);
    ib->CopyFrom(triangles, 2);
    EXPECT_EQ(data[1], 0x2345u);
    for (unsigned long i = 2; i < 6; ++i) EXPECT_EQ(data[i], 200 + (i - 2)) << i;
    control->ClearJournal();
    // A plain pointer is used so that the test decides when the destructor runs. The journal was
    // cleared just before, so the one unlock in it is the destructor's.
    delete ib; // still locked: unlocked before the release
    EXPECT_EQ(control->Count("Unlock"), 1u);
}

TEST_F(DX8Fixture, VertexBufferCopiesNeedEqualLayouts)
{
    std::unique_ptr<GEVertexBuffer> ten(rasterizer->CreateVertexBuffer(3, 10, 0));
    std::unique_ptr<GEVertexBuffer> four(rasterizer->CreateVertexBuffer(3, 4, 0));
    std::unique_ptr<GEVertexBuffer> stride32(rasterizer->CreateVertexBuffer(2, 10, 0));
    // All three stay locked through the test, because their memory is filled and read directly.
    for (GEVertexBuffer* b : {ten.get(), four.get(), stride32.get()}) ASSERT_EQ(b->Lock(), 0);
    const auto bytesOf = [](GEVertexBuffer& b, unsigned long n) { return static_cast<unsigned char*>(b.GetLockedData()) + n; };
    std::memset(bytesOf(*ten, 0), 0, 360);
    std::memset(bytesOf(*stride32, 0), 0, 320);
    // The bytes run from 1 to 144, so a copy that lands in the wrong place shows up, and none
    // equals the zero the other buffers are filled with.
    for (unsigned long i = 0; i < 144; ++i) *bytesOf(*four, i) = static_cast<unsigned char>(i + 1);

    // Four vertices at start 8 of a ten-vertex buffer: two fit (72 bytes).
    ten->CopyFrom(*four, 8);
    // Byte 287 is the last one before vertex 8, so a copy that starts too early would change it.
    EXPECT_EQ(*bytesOf(*ten, 8 * 36 - 1), 0);
    for (unsigned long i = 0; i < 72; ++i) ASSERT_EQ(*bytesOf(*ten, 8 * 36 + i), i + 1) << i;

    // Different strides copy nothing, in either direction.
    stride32->CopyFrom(*four, 0);
    GEVertexArray array(3);
    std::memset(array.GetData(), 0x5A, 3 * 36);
    stride32->CopyFrom(array, 0);
    for (unsigned long i = 0; i < 320; ++i) ASSERT_EQ(*bytesOf(*stride32, i), 0) << i;

    // The engine array's record is the 36-byte layout: copied as it is.
    ten->CopyFrom(array, 0);
    EXPECT_EQ(*bytesOf(*ten, 0), 0x5A);
    EXPECT_EQ(*bytesOf(*ten, 3 * 36 - 1), 0x5A);
    // Three vertices end at byte 107, so byte 108 still holds the zero from the start.
    EXPECT_EQ(*bytesOf(*ten, 3 * 36), 0);
    for (GEVertexBuffer* b : {ten.get(), four.get(), stride32.get()}) ASSERT_EQ(b->Unlock(), 0);
}

// ---------------------------------------------------------------- surfaces

TEST_F(DX8Fixture, TextureLevelsBelowLevelZeroAreItsAttachedSurfaces)
{
    GESurfaceDescription d;
    d.mKind = 1;
    d.mPixelFormat = 0; // 32 bits
    // 16 x 8 with four levels halves down to 8 x 4, 4 x 2 and 2 x 1.
    d.mWidth = 16;
    d.mHeight = 8;
    d.mMipLevelCount = 4;
    GESurface* tex = nullptr;
    ASSERT_EQ(screen->CreateSurface(d, tex), 0);
    auto* texture = dynamic_cast<DX8TextureSurface*>(tex);
    ASSERT_NE(texture, nullptr);
    // Level 0 is the texture's own surface object and is not counted, so four levels give three
    // attached surfaces.
    ASSERT_EQ(tex->GetAttachedSurfaceCount(), 3u);
    ASSERT_NE(texture->GetSurfaceObject(), nullptr);
    EXPECT_EQ(texture->GetSurfaceObject()->GetWidth(), 16u);
    const unsigned long widths[] = {8, 4, 2};
    unsigned long total = texture->GetSurfaceObject()->GetAllocatedSize();
    for (unsigned long i = 0; i < 3; ++i) {
        GESurface* level = tex->GetAttachedSurface(i);
        ASSERT_NE(level, nullptr) << i;
        EXPECT_EQ(level->GetWidth(), widths[i]) << i;
        EXPECT_NE(level, texture->GetSurfaceObject());
        total += level->GetAllocatedSize();
    }
    EXPECT_EQ(tex->GetAttachedSurface(3), nullptr);
    EXPECT_EQ(tex->GetAllocatedSize(), total);
    // 128 + 32 + 8 + 2 = 170 pixels of four bytes, 680 in all: the texture's size covers its
    // levels and not just the top one.
    EXPECT_EQ(total, (16u * 8 + 8 * 4 + 4 * 2 + 2 * 1) * 4);
    tex->Dereference();
}

// ---------------------------------------------------------------- screens

TEST_F(DX8Fixture, LivingScreensAreListedAndAnswerFormatQueries)
{
    ASSERT_EQ(DX8Screen::GetScreenCount(), 1u);
    DX8Screen* s = DX8Screen::GetScreen(0);
    EXPECT_EQ(s, dynamic_cast<DX8Screen*>(screen));
    EXPECT_EQ(DX8Screen::GetScreen(1), nullptr);
    EXPECT_TRUE(s->GetIsValidTextureFormat(d3d::Format::A8R8G8B8, d3d::Format::X8R8G8B8));
    EXPECT_FALSE(s->GetIsValidTextureFormat(d3d::Format::D24S8, d3d::Format::X8R8G8B8));
    EXPECT_TRUE(s->GetIsValidStencilBufferFormat(d3d::Format::D24S8, d3d::Format::X8R8G8B8));
    EXPECT_FALSE(s->GetIsValidStencilBufferFormat(d3d::Format::A8R8G8B8, d3d::Format::X8R8G8B8));
    // The manager is let go before the rasterizer deactivates. That step deletes the screens, so s
    // must not be used after it.
    rasterizer->DeactivateScreen(0);
    manager.reset();
    rasterizer->Deactivate();
    EXPECT_EQ(DX8Screen::GetScreenCount(), 0u) << "deactivation deletes the screens";
}

TEST(DX8MonitorTest, PrimaryMonitorIsTheFlaggedOne)
{
    struct Case {
        std::vector<std::string> adapters;
        d3d::MonitorHandle primary; // monitor handles are adapter numbers plus one
    };
    const Case kCases[] = {
        {{"hardware_tnl=0;primary=1"}, 1},
        {{"hardware_tnl=0;primary=0", "hardware_tnl=0;primary=1"}, 2},
        {{"hardware_tnl=0;primary=0", "hardware_tnl=0;primary=0"}, 0},
    };
    // In the last case no adapter carries the flag, and the handle stays at 0.
    for (const Case& c : kCases) {
        std::vector<d3d::AdapterProfile> profiles;
        for (const std::string& keys : c.adapters) profiles.push_back(Adapter(keys));
        UseAdapters(profiles);
        // The handle is static and is kept once found, so without this reset the second case would
        // still see the first one's monitor.
        DX8Rasterizer::sPrimaryMonitor = 0;
        DX8Rasterizer r(UWideString("Direct3D"));
        ASSERT_EQ(r.Activate(), 0);
        EXPECT_EQ(DX8Rasterizer::sPrimaryMonitor, c.primary) << c.adapters.size();
        EXPECT_EQ(DX8Screen::GetScreenCount(), c.adapters.size());
        r.Deactivate();
        EXPECT_EQ(DX8Rasterizer::sPrimaryMonitor, c.primary) << "found once, kept";
    }
    // Puts back the static handle and the display options, which would otherwise carry over into
    // later tests.
    DX8Rasterizer::sPrimaryMonitor = 0;
    d3d::SetDefaultDisplayOptions(nullptr);
}

TEST(DX8MatrixTest, TransformationElementsKeepTheirOrder)
{
    float e[4][4];
    // Sixteen different values from 0.5 to 15.5, so a swapped row and column or a shifted element
    // cannot pass unseen.
    for (int i = 0; i < 16; ++i) e[i / 4][i % 4] = 0.5f + float(i);
    const GETransformation t(e);
    d3d::Matrix m;
    DX8Rasterizer::ConvertToD3DMatrix(t, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], t.GetData()[i]) << i;
    // The fourth row's first element, 12.5 here, is the x translation. A transposed matrix would
    // have 3.5 in its place.
    EXPECT_EQ(m.m[3][0], t.GetX()) << "the translation row";
}

} // namespace
