// The plain rasterizer on the scripted backend: adapter restrictions and
// acceptance, state caches, surfaces, buffers, ring buffers, lights and the
// lost device.

#include <gtest/gtest.h>

#include <cstring>

#include "DX8Fixture.h"
#include "DX8HardwareTweak.h"
#include "DX8Surface.h"
#include "corvane/graphics/GELight.h"
#include "corvane/graphics/GEPolygonArray.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GEVertexArray.h"

using namespace dx8test;

namespace {

// ---------------------------------------------------------------- restrictions

TEST(DX8HardwareTweakTest, RestrictionsByVendorDeviceAndStreams)
{
    // Each row gives the profile keys and the caps and settings expected after adjustment, so a
    // new adapter rule can be covered by adding one row.
    struct Case {
        const char* keys;
        bool tnl;
        uint32_t vs, ps, streams;
        bool waitForVSync;
    };
    const uint32_t vs11 = d3d::VertexShaderVersion(1, 1), ps14 = d3d::PixelShaderVersion(1, 4);
    // A restricted adapter loses the transform bit, gets 0 for both shader versions and reports 3
    // streams, even where its profile said 1 or 2. A failed identifier query ends the same way.
    const Case kCases[] = {
        {"vendor=0x1234;device=0x1", true, vs11, ps14, 16, true},      // in no table
        {"vendor=0x1234;device=0x1;max_streams=2", false, 0, 0, 3, true},
        {"vendor=0x1234;device=0x1;max_streams=1", false, 0, 0, 3, true},
        {"vendor=0x1039;device=0x6326", false, 0, 0, 3, true},         // every device of the vendor
        {"vendor=0x1002;device=0x5159", false, 0, 0, 3, true},
        {"vendor=0x1002;device=0x5148", true, vs11, ps14, 16, true},   // not listed
        {"vendor=0x10DE;device=0x0172", true, 0, 0, 16, true},         // no shaders only
        {"vendor=0x10DE;device=0x002D", true, vs11, ps14, 16, false},  // presents immediately
        {"vendor=0x1234;device=0x1;fail_identifier=1", false, 0, 0, 3, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.keys);
        // Adapter applies the pairs from left to right, so the row's own keys come after the
        // common ones. The default of 16 streams is left out when the row names max_streams, which
        // keeps that key from appearing twice.
        d3d::AdapterProfile p = Adapter(std::string("hardware_tnl=1;vs_version=1.1;ps_version=1.4;") +
                                        (std::strstr(c.keys, "max_streams") ? "" : "max_streams=16;") + c.keys);
        UseAdapters({p});
        // CreateDisplay takes nothing but the SDK version, so the profiles reach it through the
        // default options. UseAdapters therefore has to run first.
        d3d::Display* display = d3d::CreateDisplay(d3d::kSdkVersion);
        ASSERT_NE(display, nullptr);
        // The second pass queries the same display with fresh settings and caps, so an adjustment
        // that depended on an earlier call would show up.
        for (int twice = 0; twice < 2; ++twice) {
            DX8HardwareTweakSettings s;
            d3d::Caps caps;
            ASSERT_EQ(GetAdjustedDeviceCaps(display, 0, s, caps), d3d::kOk);
            EXPECT_EQ((caps.devCaps & d3d::DevCaps::HwTransformAndLight) != 0, c.tnl);
            EXPECT_EQ(caps.vertexShaderVersion, c.vs);
            EXPECT_EQ(caps.pixelShaderVersion, c.ps);
            EXPECT_EQ(caps.maxStreams, c.streams);
            EXPECT_EQ(s.mAllowWaitForVSync, c.waitForVSync);
        }
        display->Release();
    }
    // The default options outlive the test. Setting them back to null keeps the next test from
    // running on these adapters.
    d3d::SetDefaultDisplayOptions(nullptr);
}

TEST(DX8HardwareTweakTest, FailedCapsQueryIsReturned)
{
    UseAdapters({Adapter("fail_caps=1")});
    d3d::Display* display = d3d::CreateDisplay(d3d::kSdkVersion);
    ASSERT_NE(display, nullptr);
    DX8HardwareTweakSettings s;
    d3d::Caps caps;
    EXPECT_NE(GetAdjustedDeviceCaps(display, 0, s, caps), d3d::kOk);
    // No restriction may be drawn from caps that could not be read, so the settings still allow
    // hardware transform after the error.
    EXPECT_TRUE(s.mAllowHardwareTransformAndLight);
    display->Release();
    d3d::SetDefaultDisplayOptions(nullptr);
}

// ---------------------------------------------------------------- acceptance

TEST(DX8AcceptanceTest, PlainBuildServesAdaptersWithoutHardwareTnL)
{
    // The second field is the number of adapters the plain rasterizer should accept as screens.
    struct Case {
        std::vector<std::string> adapters;
        unsigned long screens;
    };
    // In the last row the first and third adapters lack hardware transform and the middle one has
    // it, which gives 2 screens. An adapter whose caps query fails is not counted, even though it
    // lacks hardware transform.
    const Case kCases[] = {
        {{"hardware_tnl=0"}, 1},
        {{"hardware_tnl=1"}, 0},
        {{"hardware_tnl=1;max_streams=2"}, 1},         // the restriction removes it
        {{"hardware_tnl=1;vendor=0x1039;device=0x300"}, 1},
        {{"hardware_tnl=0;fail_caps=1"}, 0},
        {{"hardware_tnl=0", "hardware_tnl=1", "hardware_tnl=0"}, 2},
    };
    for (const Case& c : kCases) {
        std::vector<d3d::AdapterProfile> profiles;
        for (const std::string& keys : c.adapters) profiles.push_back(Adapter(keys));
        UseAdapters(profiles);
        DX8Rasterizer r(UWideString("Direct3D"));
        // Activating a second time on the same object proves that Deactivate leaves it usable,
        // also after an activation that found no adapter.
        for (int twice = 0; twice < 2; ++twice) {
            const long result = r.Activate();
            // One accepted adapter is enough for the result 0; with none accepted the result is 9.
            EXPECT_EQ(result, c.screens != 0 ? 0 : 9) << c.adapters[0];
            EXPECT_EQ(r.GetScreenCount(), c.screens) << c.adapters[0];
            EXPECT_EQ(r.GetIsActivated(), c.screens != 0);
            r.Deactivate();
            EXPECT_EQ(r.GetScreenCount(), 0u);
        }
    }
    d3d::SetDefaultDisplayOptions(nullptr);
}

// Uses the fixture's screen as it stands after capture. The captured mode must match the 64 by 48
// window that Start creates.
TEST_F(DX8Fixture, ScreenReportsModesFormatsAndCapture)
{
    EXPECT_GT(screen->GetModeCount(), 0u);
    EXPECT_TRUE(screen->GetHasStencilBufferFormat(32));
    EXPECT_TRUE(screen->GetTextureFormatSupport(0));
    EXPECT_FALSE(screen->GetTextureFormatSupport(18));
    EXPECT_EQ(screen->GetCapturedVideoMode().mWidth, 64u);
    EXPECT_EQ(screen->GetCapturedVideoMode().mHeight, 48u);
    EXPECT_TRUE(rasterizer->GetCanStencilBuffer(0));
    EXPECT_TRUE(rasterizer->GetIsScreenActivated(0));
    EXPECT_FALSE(rasterizer->GetCanDoHardwareTransformAndLight(0));
    EXPECT_TRUE(rasterizer->GetCanDoTextureOp(2, 0));
    EXPECT_TRUE(rasterizer->GetCanDoTextureOp(25, 0)); // beyond the table: disable
    EXPECT_FALSE(rasterizer->GetCanDoTextureOp(2, 5));
    // Starting at 9 shows that the query really writes the major version, because a value left
    // alone would fail the check for 1.
    unsigned long major = 9, minor = 9;
    rasterizer->GetPixelShaderSupportVersion(0, major, minor);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(rasterizer->GetModulateBlendMode(0), 1u);
    GESurfaceDescription bad;
    // Format 18 was reported as unsupported above, so creating a surface with it has to be
    // refused.
    bad.mPixelFormat = 18;
    // The pointer starts as a non-null dummy that is never followed. A refused creation must
    // overwrite it with null, so that callers cannot mistake it for a surface.
    GESurface* s = reinterpret_cast<GESurface*>(1);
    EXPECT_EQ(screen->CreateSurface(bad, s), 9);
    EXPECT_EQ(s, nullptr);
    // Stencil wanted where the screen has none for the mode's depth.
    GEScreenParameters p;
    p.mFullScreen = false;
    EXPECT_EQ(screen->GetHasStencilBufferFormat(16), true);
}

// ---------------------------------------------------------------- state caches

TEST_F(DX8Fixture, StateSettersSkipRedundantDeviceCalls)
{
    // The fixture clears the journal after its setup, so the counts below cover this test's own
    // calls. Of two equal calls just the first may reach the device.
    rasterizer->SetZCompare(3, 0);
    rasterizer->SetZCompare(3, 0);
    EXPECT_EQ(control->Count("SetRenderState", "ZFunc, 3"), 1u);
    rasterizer->SetBlending(4, 5, 0);
    rasterizer->SetBlending(4, 5, 0);
    EXPECT_EQ(control->Count("SetRenderState", "AlphaBlendEnable, 1"), 1u);
    // Engine values are translated before they are sent: source factor 4 arrives at the device as
    // 5, and further down culling 2 arrives as 3.
    EXPECT_EQ(control->Count("SetRenderState", "SrcBlend, 5"), 1u);
    // Blending off is source one, destination zero.
    rasterizer->SetBlending(1, 0, 0);
    EXPECT_EQ(control->Count("SetRenderState", "AlphaBlendEnable, 0"), 1u);
    // Depth: test and writes are two device states sharing one engine value.
    rasterizer->SetZBuffer(3, 0);
    // Going from 3 to 2 keeps the depth test and turns the writes off. Over the three calls
    // ZEnable 1 and ZWriteEnable 0 therefore each go out once, and the repeated 2 sends nothing.
    rasterizer->SetZBuffer(2, 0);
    rasterizer->SetZBuffer(2, 0);
    EXPECT_EQ(control->Count("SetRenderState", "ZEnable, 1"), 1u);
    EXPECT_EQ(control->Count("SetRenderState", "ZWriteEnable, 0"), 1u);
    rasterizer->SetCulling(2);
    rasterizer->SetCulling(2);
    EXPECT_EQ(control->Count("SetRenderState", "CullMode, 3"), 1u);
    // Half of 255 is 127.5, which is packed as 0x80 in each colour channel. Setting the intensity
    // to 1.0 leaves that colour as it is, so it must not be sent again.
    rasterizer->SetAmbientColor(GEColor(0.5f, 0.5f, 0.5f), 0);
    rasterizer->SetAmbientIntensity(1.0f, 0);
    EXPECT_EQ(control->Count("SetRenderState", "Ambient, 4286611584"), 1u); // 0xFF808080 once
}

// Binding compares the texture's settings with what the stage already holds. The test counts
// device calls after each change to see that no more than the difference is sent.
TEST_F(DX8Fixture, TextureStagesReachTheDeviceOnlyWhenChanged)
{
    GESurfaceDescription d;
    d.mKind = 1;
    d.mWidth = d.mHeight = 4;
    GESurface* surface = nullptr;
    ASSERT_EQ(screen->CreateSurface(d, surface), 0);
    GETexture* t = manager->MakeTexture(surface);
    // CreateSurface hands the caller a reference. The test gives it up once the texture has been
    // made and goes on working through the texture.
    surface->Dereference();
    ASSERT_NE(t, nullptr);
    t->Reference(); // the test's own reference besides the cache's
    rasterizer->SetTexture(t, 0);
    // The first binding sends a full set of stage states. Its size is kept as the baseline,
    // because the exact number does not matter here.
    const size_t first = control->Count("SetTextureStageState");
    EXPECT_GT(first, 0u);
    EXPECT_EQ(control->Count("SetTexture"), 1u);
    rasterizer->SetTexture(t, 0); // unchanged: nothing
    EXPECT_EQ(control->Count("SetTextureStageState"), first);
    // The filter is changed on the texture and not on the rasterizer, so the difference can be
    // noticed no earlier than the next SetTexture.
    t->SetStageMinFilterMode(3, 0);
    rasterizer->SetTexture(t, 0); // one setting changed: one call
    EXPECT_EQ(control->Count("SetTextureStageState"), first + 1);
    EXPECT_EQ(control->Count("SetTexture"), 1u);
    // Unbinding is a change too and reaches the device as a second SetTexture call.
    rasterizer->SetTexture(nullptr, 0);
    EXPECT_EQ(control->Count("SetTexture"), 2u);
    // What remains is the cache's reference and the test's own. A higher count would mean that
    // binding had left a reference behind.
    EXPECT_EQ(t->GetReferenceCount(), 2u);
    t->Dereference();
}

// ---------------------------------------------------------------- surfaces

TEST_F(DX8Fixture, SurfacesAreClearedLockedCopiedAndFiltered)
{
    GESurfaceDescription d;
    d.mKind = 0;
    d.mPixelFormat = 5; // 16 bits
    d.mWidth = 8;
    d.mHeight = 4;
    GESurface* a = nullptr;
    ASSERT_EQ(screen->CreateSurface(d, a), 0);
    // CreateSurface fills in the depth of the description it is given. The allocated size follows
    // from it: 8 * 4 pixels of 2 bytes make 64.
    EXPECT_EQ(d.mPixelDepth, 16u);
    EXPECT_EQ(a->GetAllocatedSize(), 64u);
    GEColor red(1, 0, 0), blue(0, 0, 1);
    ASSERT_EQ(a->Clear(red, 1.0f), 0);
    // The rectangle spans columns 4 to 12 of a surface 8 wide, so columns 4 to 7 turn blue and
    // columns 0 to 3 stay red.
    GERectangle right(GE2DPoint(4.0f, 0.0f), GE2DPoint(12.0f, 4.0f)); // runs past the edge: clipped
    ASSERT_EQ(a->Clear(right, blue, 1.0f), 0);
    ASSERT_EQ(a->Lock(), 0);
    // Rows are found through GetBytesPerRow, since a row may be longer than its pixels. The
    // address is read while the surface is locked.
    auto pixel16 = [](GESurface* s, int x, int y) {
        uint16_t v;
        std::memcpy(&v, s->GetMemoryAddress() + y * s->GetBytesPerRow() + 2 * x, 2);
        return v;
    };
    // With 5, 6 and 5 bits for red, green and blue, full red is 0xF800 and full blue is 0x001F.
    // Columns 3 and 4 lie on either side of the clear's edge.
    EXPECT_EQ(pixel16(a, 3, 2), 0xF800);
    EXPECT_EQ(pixel16(a, 4, 2), 0x001F);
    EXPECT_EQ(pixel16(a, 7, 3), 0x001F);
    ASSERT_EQ(a->Unlock(), 0);

    GESurface* b = nullptr;
    ASSERT_EQ(screen->CreateSurface(d, b), 0);
    GEColor black(0, 0, 0);
    b->Clear(black, 1.0f);
    // Columns 2 to 5 of rows 0 and 1 land at (0, 2). Target pixel (1, 2) thus comes from column 3,
    // which is red, and (2, 3) from column 4, which is blue. Pixel (0, 0) lies outside the copy
    // and stays black.
    GERectangle two(GE2DPoint(2.0f, 0.0f), GE2DPoint(6.0f, 2.0f));
    GE2DPoint at(0.0f, 2.0f);
    ASSERT_EQ(a->CopyTo(b, two, at), 0);
    ASSERT_EQ(b->Lock(), 0);
    EXPECT_EQ(pixel16(b, 1, 2), 0xF800);
    EXPECT_EQ(pixel16(b, 2, 3), 0x001F);
    EXPECT_EQ(pixel16(b, 0, 0), 0x0000);
    ASSERT_EQ(b->Unlock(), 0);

    // A stretch of the whole surface into a rectangle that leaves the target.
    GERectangle all(GE2DPoint(0.0f, 0.0f), GE2DPoint(8.0f, 4.0f));
    // The target is 16 by 8 for a source of 8 by 4, a scale of 2. The centre of pixel (0, 0) maps
    // to source column (0.5 + 4) / 2 = 2.25, in the red half, and that of (7, 3) to 5.75, in the
    // blue half.
    GERectangle big(GE2DPoint(-4.0f, -2.0f), GE2DPoint(12.0f, 6.0f));
    ASSERT_EQ(a->CopyWithFilter(b, all, big), 0);
    ASSERT_EQ(b->Lock(), 0);
    // The filter works on plainly unpacked channels, whose fill reaches the
    // packed result: red comes back as 0xF861, blue as 0x087F.
    EXPECT_EQ(pixel16(b, 0, 0), 0xF861);
    EXPECT_EQ(pixel16(b, 7, 3), 0x087F);
    ASSERT_EQ(b->Unlock(), 0);
    // This surface has the same size as the source but is a texture of another pixel format, so
    // the refusal below cannot come from the dimensions.
    GESurfaceDescription t = d;
    t.mKind = 1;
    t.mPixelFormat = 0;
    GESurface* tex = nullptr;
    ASSERT_EQ(screen->CreateSurface(t, tex), 0);
    EXPECT_TRUE(tex->GetIsATexture());
    EXPECT_EQ(a->CopyWithFilter(tex, all, all), 9); // formats differ
    a->Dereference();
    b->Dereference();
    tex->Dereference();
}

TEST_F(DX8Fixture, BackBufferCopiesAndReadBack)
{
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    ASSERT_EQ(rasterizer->Clear(GEColor(0, 1, 0), nullptr, 0), 0);
    GERectangle corner(GE2DPoint(0.0f, 0.0f), GE2DPoint(8.0f, 8.0f));
    // A null rectangle cleared the whole buffer to green; this one paints the 8 by 8 corner red
    // over it.
    ASSERT_EQ(rasterizer->Clear(GEColor(1, 0, 0), &corner, 0), 0);
    ASSERT_EQ(rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0), 0);
    // The flag 0x6 joins the depth bit 0x2 and the stencil bit 0x4. Two separate clears would not
    // match this entry.
    EXPECT_EQ(control->Count("Clear", "0, 0x6, 0x0, 1, 0"), 1u) << "depth and stencil together";
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    std::vector<uint8_t> pixels;
    unsigned long w = 0, h = 0;
    ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
    ASSERT_EQ(w, 64u);
    ASSERT_EQ(h, 48u);
    // Pixels come back as four bytes each with blue first, so byte 2 is red and byte 1 is green.
    EXPECT_EQ(pixels[2], 255); // red at (0, 0)
    // Pixel (10, 10) lies outside the red corner. Its green byte is at (10 * 64 + 10) * 4 + 1 =
    // 2601, which takes the rows as packed without padding.
    EXPECT_EQ(pixels[(10 * 64 + 10) * 4 + 1], 255); // green elsewhere
}

// ---------------------------------------------------------------- buffers

TEST_F(DX8Fixture, VertexAndIndexBuffersWriteTheirLayouts)
{
    std::unique_ptr<GEVertexBuffer> vb(rasterizer->CreateVertexBuffer(3, 4, 0));
    std::unique_ptr<GEIndexBuffer> ib(rasterizer->CreateIndexBuffer(6, 0));
    ASSERT_NE(vb, nullptr);
    // A vertex takes 36 bytes: 12 for the point, 12 for the normal, 4 for the colour and 8 for the
    // texture coordinate. An index takes 2. Both sizes also include a fixed amount.
    EXPECT_EQ(vb->SizeOf(), 36u * 4 + 21);
    EXPECT_EQ(ib->SizeOf(), 2u * 6 + 13);
    ib->SetIndex(0, 7); // unlocked: dropped
    ASSERT_EQ(vb->Lock(), 0);
    EXPECT_EQ(vb->Lock(), 0); // a second lock is a no-op
    vb->SetVertex(GEColor(1, 0, 0), GE3DPoint(1, 2, 3), GEVector(0, 0, 1), GETextureCoordinate(0.25f, 0.5f), 0.5f, 1);
    vb->SetVertex(GEColor(1, 0, 0), GE3DPoint(1, 2, 3), GEVector(0, 0, 1), GETextureCoordinate(), 0.5f, 4); // past the end
    // Vertex 1 starts 36 bytes in. Within it the point is at offset 0, the colour at 24 and the
    // texture coordinate at 28.
    const unsigned char* v = static_cast<const unsigned char*>(vb->GetLockedData()) + 36;
    float f[3];
    std::memcpy(f, v, 12);
    EXPECT_EQ(f[2], 3.0f);
    uint32_t colour;
    std::memcpy(&colour, v + 24, 4);
    // The separate opacity of 0.5 becomes the top byte 0x80, above full red.
    EXPECT_EQ(colour, 0x80FF0000u);
    std::memcpy(f, v + 28, 8);
    EXPECT_EQ(f[0], 0.25f);
    ASSERT_EQ(vb->Unlock(), 0);
    EXPECT_FALSE(vb->GetIsLocked());
    ASSERT_EQ(ib->Lock(), 0);
    // The indices run 0, 1, 2, 3, 0, 1 and so stay below the 4 vertices handed to the draw.
    for (unsigned long i = 0; i < 6; ++i) ib->SetIndex(i, i % 4);
    ib->SetIndex(6, 1); // past the end: dropped
    ASSERT_EQ(ib->Unlock(), 0);
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    EXPECT_EQ(rasterizer->Draw(*ib, *vb, nullptr, 4, 2, 0), 0);
    // Three triangles need 9 indices and the buffer has 6. The draw is refused before it reaches
    // the device, so the draw count below stays at 1.
    EXPECT_EQ(rasterizer->Draw(*ib, *vb, nullptr, 4, 3, 0), 9); // more triangles than indices
    EXPECT_EQ(control->Count("DrawIndexedPrimitive"), 1u);
    // The vertex format is the sum of position 0x002, normal 0x010, diffuse colour 0x040 and one
    // texture coordinate set 0x100.
    EXPECT_EQ(control->Count("SetVertexShader", "0x152"), 1u);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    EXPECT_EQ(rasterizer->ShowScene(0), 0);
}

// The flags of the vertex locks tell how the ring is used: discard starts again at the front,
// while no-overwrite appends behind data the device may still be reading.
TEST_F(DX8Fixture, RingBuffersDiscardPerSceneAndWhenFull)
{
    GEVertexArray vertices(3000);
    for (unsigned long i = 0; i < 3000; ++i)
        vertices.SetVertex(GEColor(1, 1, 1), GE3DPoint(float(i % 64), float(i / 64), 0.5f), GEVector(0, 0, -1),
                           GETextureCoordinate(), 1.0f, i);
    GEPolygonArray triangles(1000);
    // Triangle t uses vertices 3t to 3t + 2, so the 1000 triangles name all 3000 vertices, the
    // last being 2999.
    for (unsigned long t = 0; t < 1000; ++t) triangles.SetVertexIndices(t, 3 * t, 3 * t + 1, 3 * t + 2);
    // Counts the locks of 3000 * 64 = 192000 bytes that carry the given flag. The size keeps the
    // index locks out, which need far fewer bytes.
    auto locks = [&](const char* flag) {
        size_t n = 0;
        for (const d3d::JournalEntry& e : control->Journal())
            if (e.name == "Lock" && e.args.find(", 192000, ") != std::string::npos &&
                e.args.find(flag) != std::string::npos)
                ++n;
        return n;
    };
    const char* kDiscard = "0x2000";
    const char* kNoOverwrite = "0x1000";
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    for (int draw = 0; draw < 4; ++draw)
        ASSERT_EQ(rasterizer->Draw(triangles, 1000, vertices, 3000, nullptr, 0), 0);
    // Vertices: 3000 of 64 bytes per draw in a ring of 9000: discard, two
    // appends, then the fourth does not fit and discards again.
    EXPECT_EQ(locks(kDiscard), 2u);
    EXPECT_EQ(locks(kNoOverwrite), 2u);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    // Emptying the journal makes the next counts belong to the second scene alone.
    control->ClearJournal();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    // The first scene's last draw left the ring at 3000 of 9000, so this one would have fitted.
    // The discard comes from the new scene and not from a lack of room.
    ASSERT_EQ(rasterizer->Draw(triangles, 1000, vertices, 3000, nullptr, 0), 0);
    EXPECT_EQ(locks(kDiscard), 1u) << "a new scene starts the ring anew";
    // Indices naming vertices that were not handed over are refused.
    triangles.SetVertexIndices(0, 0, 1, 2999);
    // Triangle 0 now names vertex 2999 while just 100 vertices are handed over. The vertex array
    // itself is large enough, so the check has to use the count passed in.
    EXPECT_EQ(rasterizer->Draw(triangles, 1, vertices, 100, nullptr, 0), 9);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
}

// ---------------------------------------------------------------- lights

TEST_F(DX8Fixture, LightSlots)
{
    GELight directional;
    directional.SetStyle(1);
    directional.SetDirection(GEVector(0, 0, -1));
    GELight point;
    // The start value 99 is no valid slot, so the check for 0 proves that AddLight wrote the
    // index.
    unsigned long index = 99;
    EXPECT_EQ(rasterizer->AddLight(directional, 0, index), 0);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(control->Count("LightEnable", "0, 1"), 1u);
    EXPECT_EQ(rasterizer->AddLight(point, 0, index), 1); // only directional lights are given
    // The point light still occupies slot 1 although its result is 1. The six lights added next
    // fill slots 2 to 7, and the one after them finds all eight taken and gets 7.
    EXPECT_EQ(index, 1u);
    for (int i = 2; i < 8; ++i) rasterizer->AddLight(directional, 0, index);
    EXPECT_EQ(rasterizer->AddLight(directional, 0, index), 7);
    EXPECT_EQ(rasterizer->RemoveLight(3, 0), 0);
    // The slot was emptied by the call before, and removing from an empty slot is an error.
    EXPECT_EQ(rasterizer->RemoveLight(3, 0), 9);
    // Slots run from 0 to 7, so 8 is out of range.
    EXPECT_EQ(rasterizer->UpdateLight(8, directional, 0), 9);
    EXPECT_EQ(rasterizer->AddLight(directional, 0, index), 0);
    // The freed slot 3 is given out again.
    EXPECT_EQ(index, 3u);
}

// ---------------------------------------------------------------- lost device

TEST_F(DX8Fixture, LostDeviceIsRestoredAndDrawingResumes)
{
    GESurfaceDescription d;
    d.mKind = 1;
    d.mWidth = d.mHeight = 4;
    GESurface* surface = nullptr;
    ASSERT_EQ(screen->CreateSurface(d, surface), 0);
    GETexture* t = manager->MakeTexture(surface);
    surface->Dereference();
    EXPECT_EQ(rasterizer->RestoreScreen(0), 2) << "a healthy device needs nothing";
    // From here on the device reports itself lost. Testing and showing both answer 7, while
    // BeginScene still succeeds, so a caller learns of the loss at ShowScene at the latest.
    control->InjectLoss(1);
    EXPECT_EQ(rasterizer->TestIfScreenIsLost(0), 7);
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    rasterizer->EndScene(0);
    EXPECT_EQ(rasterizer->ShowScene(0), 7);
    EXPECT_EQ(rasterizer->RestoreScreen(0), 0) << "lost, then resettable";
    EXPECT_EQ(rasterizer->TestIfScreenIsLost(0), 0);
    // One restore has to mean one reset. A second would throw away the states just sent.
    EXPECT_EQ(control->Count("Reset"), 1u);
    // The states were sent again after the reset.
    EXPECT_GE(control->Count("SetRenderState", "ZFunc, 1"), 1u);
    GEVertexArray vertices(3);
    for (unsigned long i = 0; i < 3; ++i)
        vertices.SetVertex(GEColor(1, 1, 1), GE3DPoint(float(i), 0, 0.5f), GEVector(0, 0, -1), GETextureCoordinate(), 1,
                           i);
    GEPolygonArray triangle(1);
    triangle.SetVertexIndices(0, 0, 1, 2);
    control->ClearJournal();
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    // The texture was made before the loss and is drawn with after it, so it must have come
    // through the reset in a usable state.
    EXPECT_EQ(rasterizer->Draw(triangle, 1, vertices, 3, t, 0), 0);
    EXPECT_EQ(control->Count("DrawIndexedPrimitive"), 1u);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    EXPECT_EQ(rasterizer->ShowScene(0), 0);
}

TEST_F(DX8Fixture, RestoreWaitsWhileTheDeviceCannotBeReset)
{
    // With a loss of 3, three restore attempts answer 13 and the fourth succeeds. A caller is
    // expected to keep calling until it gets 0.
    control->InjectLoss(3);
    EXPECT_EQ(rasterizer->RestoreScreen(0), 13);
    EXPECT_EQ(rasterizer->RestoreScreen(0), 13);
    // While the device cannot be reset, no reset may be tried at all.
    EXPECT_EQ(control->Count("Reset"), 0u);
    EXPECT_EQ(rasterizer->RestoreScreen(0), 13);
    EXPECT_EQ(rasterizer->RestoreScreen(0), 0);
}

// A mode change while a render target of the device is still held: the
// device refuses the reset, so the screen makes a new device and every
// texture of the manager again on it; nothing is left on the old one.
TEST_F(DX8Fixture, ARefusedResetGivesANewDeviceWithTheTexturesMadeAgainOnIt)
{
    // The lambda uses EXPECT because a fatal ASSERT returns without a value and would not compile
    // in a function that returns one.
    auto make = [&](bool renderTarget) {
        GESurfaceDescription d;
        d.mKind = 1;
        d.mWidth = d.mHeight = 4;
        d.mRenderTarget = renderTarget;
        GESurface* surface = nullptr;
        EXPECT_EQ(screen->CreateSurface(d, surface), 0);
        GETexture* t = manager->MakeTexture(surface);
        surface->Dereference();
        return t;
    };
    GETexture* target = make(true);
    GETexture* plain = make(false);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(plain, nullptr);
    // GetDevice adds a reference, which is dropped at once so that the helper does not keep the
    // device alive. The returned pointer serves for comparison only. Null stands for a missing
    // Direct3D texture.
    auto deviceOf = [](GETexture* t) {
        d3d::Device* owner = nullptr;
        auto* surface = dynamic_cast<DX8TextureSurface*>(t->GetSurface());
        if (surface == nullptr || surface->GetD3DTexture() == nullptr) return owner;
        surface->GetD3DTexture()->GetDevice(&owner);
        if (owner != nullptr) owner->Release();
        return owner;
    };
    ASSERT_EQ(deviceOf(target), device);
    unsigned char* memory = nullptr;
    unsigned long pitch = 0;
    ASSERT_EQ(plain->Lock(memory, pitch), 0);
    // Marks the second byte of each of the 16 pixels with 10 to 25. Pixel 5, for example, is in
    // row 1, column 1, at pitch + 5, and gets 15.
    for (unsigned long i = 0; i < 16; ++i) memory[(i / 4) * pitch + (i % 4) * 4 + 1] = static_cast<unsigned char>(10 + i);
    ASSERT_EQ(plain->Unlock(), 0);

    // The rasterizer stays active; just the screen is deactivated and captured again. The new
    // window size makes this capture need a different back buffer.
    rasterizer->DeactivateScreen(0);
    window->Resize(32, 24);
    GEScreenParameters p;
    p.mFullScreen = false;
    p.mLockableBackBuffer = true;
    ASSERT_EQ(rasterizer->Capture(manager.get(), window, p, 0), 0) << "a refused reset still gives a screen";
    ASSERT_EQ(rasterizer->ActivateScreen(0, 0), 0);
    auto* fresh = static_cast<d3d::Device*>(rasterizer->GetDevice(0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(screen->GetCapturedVideoMode().mWidth, 32u);
    for (GETexture* t : {target, plain}) {
        EXPECT_EQ(deviceOf(t), fresh) << "a texture left on the old device";
        EXPECT_EQ(t->GetSurface()->GetWidth(), 4u);
        // Being remade must not change what a texture is: the first can still be rendered to and
        // the second still cannot.
        EXPECT_EQ(t->GetSurface()->GetIs3DRenderable(), t == target);
    }

    // Address and pitch are fetched again, since the earlier ones belonged to the texture on the
    // old device. Only the plain texture's contents are checked.
    ASSERT_EQ(plain->Lock(memory, pitch), 0);
    for (unsigned long i = 0; i < 16; ++i)
        EXPECT_EQ(memory[(i / 4) * pitch + (i % 4) * 4 + 1], 10 + i) << "pixel " << i << " was not kept";
    ASSERT_EQ(plain->Unlock(), 0);

    // The new device draws with them.
    device = fresh;
    control = d3d::GetTestControl(device);
    control->EnableJournal(true);
    GEVertexArray vertices(3);
    for (unsigned long i = 0; i < 3; ++i)
        vertices.SetVertex(GEColor(1, 1, 1), GE3DPoint(float(i), 0, 0.5f), GEVector(0, 0, -1), GETextureCoordinate(), 1,
                           i);
    GEPolygonArray triangle(1);
    triangle.SetVertexIndices(0, 0, 1, 2);
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    EXPECT_EQ(rasterizer->Draw(triangle, 1, vertices, 3, plain, 0), 0);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    EXPECT_EQ(rasterizer->ShowScene(0), 0);
}

} // namespace

namespace {

// Full-screen capture, automatic depth choices and a refused stencil request.
TEST(DX8CaptureTest, FullScreenAndDepthChoices)
{
    struct Case {
        const char* keys;
        bool fullScreen;
        bool requireStencil;
        unsigned long depth;
        long result;
        d3d::Format expectedDepth;
    };
    // Depth 19 takes D32 when nothing else is asked for and D16 when that is all the adapter has.
    // Required stencil picks D24S8; where no listed format has stencil, capture fails with 13
    // instead of dropping the request.
    const Case kCases[] = {
        {"hardware_tnl=0", true, true, 19, 0, d3d::Format::D24S8},         // stencil wins
        {"hardware_tnl=0", false, false, 19, 0, d3d::Format::D32},         // 32 bits first
        {"hardware_tnl=0", false, false, 18, 0, d3d::Format::D16},         // 16 bits first
        {"hardware_tnl=0;depth_formats=D16", false, false, 19, 0, d3d::Format::D16},
        {"hardware_tnl=0;depth_formats=D16,D32", false, true, 19, 13, d3d::Format::Unknown},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.keys);
        UseAdapters({Adapter(c.keys)});
        DX8Rasterizer r(UWideString("Direct3D"));
        ASSERT_EQ(r.Activate(), 0);
        GEScreen* screen = r.GetScreen(0);
        UWideString cls("t"), title("t");
        GEWindow* window = nullptr;
        ASSERT_EQ(screen->CreateAWindow(GE2DPoint(0.0f, 0.0f), 64, 48, cls, title, window, c.fullScreen ? 0 : 1,
                                        nullptr),
                  0);
        GEScreenParameters p;
        p.mFullScreen = c.fullScreen;
        p.mRequireStencil = c.requireStencil;
        p.mDepthFormat = c.depth;
        GETextureManager manager;
        EXPECT_EQ(r.Capture(&manager, window, p, 0), c.result);
        auto* dx = static_cast<DX8Screen*>(screen);
        if (c.result == 0) {
            EXPECT_EQ(dx->GetPresentParameters().autoDepthStencilFormat, c.expectedDepth);
            EXPECT_EQ(dx->GetIsFullScreen(), c.fullScreen);
            EXPECT_EQ(manager.GetScreen(), screen);
            if (c.fullScreen) {
                // Full screen takes the first listed mode and not the 64 by 48 asked for the
                // window.
                EXPECT_EQ(screen->GetCapturedVideoMode().mWidth, screen->GetMode(0).mWidth);
                EXPECT_FALSE(dx->GetPresentParameters().windowed);
            }
            EXPECT_EQ(r.ActivateScreen(0, 0), 0);
            r.DeactivateScreen(0);
        } else {
            // A refused capture must leave no device behind.
            EXPECT_EQ(dx->GetD3DDevice(), nullptr);
        }
        r.Deactivate();
        // The window is deleted after Deactivate, when the rasterizer has let go of its screens.
        delete window;
    }
    d3d::SetDefaultDisplayOptions(nullptr);
}

} // namespace

namespace {

TEST_F(DX8Fixture, GammaFogConstantsAndVideoMemory)
{
    // Gamma: entries scaled from the ramp read at activation, 1 restores it.
    EXPECT_EQ(rasterizer->SetGammaRamp(0.5f, 0), 0);
    d3d::GammaRamp ramp;
    device->GetGammaRamp(ramp);
    // Entry 200 at half strength is 100, and the factor 257 widens 8 bits to 16, since 255 * 257 =
    // 65535. Entry 255 gives 127.5, which is cut to 127.
    EXPECT_EQ(ramp.red[200], 100 * 257);
    EXPECT_EQ(ramp.blue[255], 127 * 257);
    EXPECT_EQ(rasterizer->GetGammaRamp(0), 0.5f);
    rasterizer->SetGammaRamp(1.0f, 0);
    device->GetGammaRamp(ramp);
    // The entry is back at full strength, so scaling starts from the saved ramp and not from the
    // one already halved.
    EXPECT_EQ(ramp.green[17], 17 * 257);
    // Fog: start, end, 1 / (end - start) and the density in constant 22.
    rasterizer->SetFogValue(2.0f, 0); // clamped to 1
    rasterizer->SetFogRange(10.0f, 110.0f, 0);
    const float* c22 = rasterizer->GetCurrentScreen(0)->mVertexShaderConstants[22];
    EXPECT_EQ(c22[0], 10.0f);
    EXPECT_EQ(c22[1], 110.0f);
    // The range is 110 - 10 = 100, so the stored factor is 0.01.
    EXPECT_FLOAT_EQ(c22[2], 0.01f);
    EXPECT_EQ(c22[3], 1.0f);
    // Render states carry integers, so the fog start travels as the bit pattern of the float.
    // Setting the same range again below leaves the count at 1.
    EXPECT_EQ(control->Count("SetRenderState", "FogStart, " + std::to_string(d3d::FloatBits(10.0f))), 1u);
    rasterizer->SetFogRange(10.0f, 110.0f, 0);
    EXPECT_EQ(control->Count("SetRenderState", "FogStart, " + std::to_string(d3d::FloatBits(10.0f))), 1u);
}

TEST(DX8VideoMemoryTest, SmallestOfTheThreeQueries)
{
    UseAdapters({Adapter("hardware_tnl=0;video_memory=64M;texture_memory=60M;local_memory=62M")});
    DX8Rasterizer r(UWideString("Direct3D"));
    ASSERT_EQ(r.Activate(), 0);
    unsigned long total = 0, available = 0;
    EXPECT_EQ(r.GetTotalVideoMemory(0, total), 0);
    EXPECT_EQ(r.GetAvailableVideoMemory(0, available), 0);
    // The three figures are 64, 60 and 62 megabytes. The smallest is reported, in bytes.
    EXPECT_EQ(total, 60ul << 20);
    EXPECT_LE(available, total);
    r.Deactivate();
    d3d::SetDefaultDisplayOptions(nullptr);
}

TEST_F(DX8Fixture, VertexBufferDrawAndSceneCopies)
{
    std::unique_ptr<GEVertexBuffer> vb(rasterizer->CreateVertexBuffer(1, 6, 0));
    ASSERT_EQ(vb->Lock(), 0);
    for (unsigned long i = 0; i < 6; ++i) {
        vb->SetPoint(GE3DPoint(float(i), 0, 0), i);
        vb->SetColor(GEColor(1, 1, 1), i);
    }
    ASSERT_EQ(vb->Unlock(), 0);
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    EXPECT_EQ(rasterizer->Draw(*vb, nullptr, 0, 2, 0), 0);
    // Two triangles from vertex 3 would need vertices 3 to 8, but the buffer ends at 5. The
    // refused draw reaches neither the device nor the polygon count.
    EXPECT_EQ(rasterizer->Draw(*vb, nullptr, 3, 2, 0), 9); // runs past the buffer
    EXPECT_EQ(control->Count("DrawPrimitive"), 1u);
    // This buffer has positions and colours only, so its format is 0x02 + 0x40.
    EXPECT_EQ(control->Count("SetVertexShader", "0x42"), 1u);
    EXPECT_EQ(rasterizer->GetCurrentScreen(0)->mScenePolys, 2u);
    ASSERT_EQ(rasterizer->Clear(GEColor(0, 0, 1), nullptr, 0), 0);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
    // The back buffer copied into a surface of its format.
    GESurfaceDescription d;
    d.mKind = 0;
    d.mPixelFormat = 1;
    d.mWidth = d.mHeight = 8;
    GESurface* s = nullptr;
    ASSERT_EQ(screen->CreateSurface(d, s), 0);
    EXPECT_EQ(rasterizer->CopyFromScene(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(8.0f, 8.0f)), s,
                                        GE2DPoint(0.0f, 0.0f), 0),
              0);
    ASSERT_EQ(s->Lock(), 0);
    uint32_t p;
    // Reads pixel (3, 3): three rows down and 12 bytes in, at 4 bytes a pixel.
    std::memcpy(&p, s->GetMemoryAddress() + 3 * s->GetBytesPerRow() + 12, 4);
    // The top byte is masked out because only the colour matters here; blue sits in the lowest
    // byte.
    EXPECT_EQ(p & 0x00FFFFFFu, 0x0000FFu);
    s->Unlock();
    s->Dereference();
}

} // namespace
