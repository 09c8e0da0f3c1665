// Rules of the device front end, checked on the fake backend.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d/DisplayDriver.h"
#include "platform/d3d/Formats.h"
#include "platform/d3d/ShaderTranslator.h"
#include "platform/d3d/tests/FakeFixture.h"

namespace d3d::test {
namespace {

// ------------------------------------------------------------ display and creation

TEST(FakeDisplay, AnswersFromTheAdapterProfile)
{
    // Adapter 0 keeps the plain profile and adapter 1 gets two changed keys, so the checks below
    // also show that answers are kept apart per adapter.
    AdapterProfile p = FakeProfile();
    std::string error;
    ASSERT_TRUE(ApplyProfileKey(p, "hardware_tnl", "0", error));
    ASSERT_TRUE(ApplyProfileKey(p, "modes", "640x480x16@60, 800x600x32@75", error));
    Ref<Display> d(MakeFakeDisplay({FakeProfile(), p}));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->GetAdapterCount(), 2u);

    AdapterIdentifier id;
    ASSERT_EQ(d->GetAdapterIdentifier(0, Enum::NoWhqlLevel, id), kOk);
    EXPECT_EQ(id.vendorId, 0x1234u);
    EXPECT_EQ(id.deviceId, 0x5678u);
    EXPECT_EQ(id.description, "Scripted Adapter");
    // With two adapters the valid indices are 0 and 1; 2 is the first one past the end.
    EXPECT_EQ(d->GetAdapterIdentifier(2, 0, id), kErrInvalidCall);

    Caps caps;
    ASSERT_EQ(d->GetDeviceCaps(1, DeviceType::Hardware, caps), kOk);
    EXPECT_FALSE(caps.devCaps & DevCaps::HwTransformAndLight);
    EXPECT_TRUE(caps.devCaps & DevCaps::HwRasterization);
    EXPECT_EQ(caps.adapterOrdinal, 1u);
    // The adapter exists but offers no reference device, hence "not available" and not "invalid
    // call".
    EXPECT_EQ(d->GetDeviceCaps(0, DeviceType::Reference, caps), kErrNotAvailable);

    // Modes keep the order of the key. The depth in the text decides the format: x16 is expected
    // as R5G6B5 and x32 as X8R8G8B8, and the number after @ is the refresh rate.
    ASSERT_EQ(d->GetAdapterModeCount(1), 2u);
    DisplayMode m;
    ASSERT_EQ(d->EnumAdapterModes(1, 0, m), kOk);
    EXPECT_EQ(m.width, 640u);
    EXPECT_EQ(m.format, Format::R5G6B5);
    ASSERT_EQ(d->EnumAdapterModes(1, 1, m), kOk);
    EXPECT_EQ(m.refreshRate, 75u);
    EXPECT_EQ(m.format, Format::X8R8G8B8);
    EXPECT_EQ(d->EnumAdapterModes(1, 2, m), kErrInvalidCall);
    // Monitor handles are the adapter index plus one.
    EXPECT_EQ(d->GetAdapterMonitor(1), MonitorHandle(2));
}

TEST(FakeDisplay, FormatChecks)
{
    AdapterProfile p = FakeProfile();
    std::string error;
    // The two keys use both forms of a list: a leading minus takes one entry out, so DXT3 stays
    // while DXT1 goes, and plain names give the whole list, so D32 is not in it.
    ASSERT_TRUE(ApplyProfileKey(p, "formats", "-DXT1", error));
    ASSERT_TRUE(ApplyProfileKey(p, "depth_formats", "D16,D24S8", error));
    Ref<Display> d(MakeFakeDisplay({p}));
    const Format desk = Format::X8R8G8B8;
    struct Case {
        uint32_t usage;
        ResourceType type;
        Format format;
        Result expected;
    } cases[] = {
        {0, ResourceType::Texture, Format::A8R8G8B8, kOk},
        {0, ResourceType::Texture, Format::DXT3, kOk},
        {0, ResourceType::Texture, Format::DXT1, kErrNotAvailable},
        {0, ResourceType::Texture, Format::V8U8, kOk},
        {0, ResourceType::Texture, Format::V16U16, kErrNotAvailable},
        {Usage::DepthStencil, ResourceType::Surface, Format::D24S8, kOk},
        {Usage::DepthStencil, ResourceType::Surface, Format::D32, kErrNotAvailable},
        {Usage::RenderTarget, ResourceType::Surface, Format::R5G6B5, kOk},
        {0, ResourceType::IndexBuffer, Format::Index16, kOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d->CheckDeviceFormat(0, DeviceType::Hardware, desk, c.usage, c.type, c.format), c.expected)
            << FormatName(c.format);
    EXPECT_EQ(d->CheckDepthStencilMatch(0, DeviceType::Hardware, desk, desk, Format::D24S8), kOk);
    EXPECT_EQ(d->CheckDepthStencilMatch(0, DeviceType::Hardware, desk, desk, Format::D32), kErrNotAvailable);
    EXPECT_EQ(d->CheckDeviceType(0, DeviceType::Hardware, Format::R5G6B5, Format::R5G6B5, false), kOk);
    // The last argument asks about a windowed device, which has to match the desktop format. The
    // 16-bit format therefore passes full screen and fails in a window, since the desktop is
    // 32-bit.
    EXPECT_EQ(d->CheckDeviceType(0, DeviceType::Hardware, Format::R5G6B5, Format::R5G6B5, true), kErrNotAvailable);
    EXPECT_EQ(d->CheckDeviceType(0, DeviceType::Hardware, desk, desk, true), kOk);
    EXPECT_EQ(d->CheckDeviceMultiSampleType(0, DeviceType::Hardware, desk, true, MultiSample::None), kOk);
}

TEST(FakeDisplay, DeviceCreationFlagsFollowTheAdapter)
{
    // The flags ask for one way of vertex processing, and the adapter must support it. Adapter 1
    // lacks hardware transform and lighting, which rules out the mixed mode as well as the
    // hardware one and leaves software.
    AdapterProfile noTnl = FakeProfile();
    std::string error;
    ASSERT_TRUE(ApplyProfileKey(noTnl, "hardware_tnl", "0", error));
    Ref<Display> d(MakeFakeDisplay({FakeProfile(), noTnl}));
    struct Case {
        uint32_t adapter, flags;
        Result expected;
    } cases[] = {
        {0, 0x44, kOk},                       // hardware + multithreaded
        {0, 0x54, kOk},                       // + pure device
        {0, 0x84, kOk},                       // mixed + multithreaded
        {0, Create::SoftwareVertexProcessing, kOk},
        {0, 0, kErrInvalidCall},              // no vertex processing
        {0, 0x60, kErrInvalidCall},           // two kinds at once
        {0, 0x30, kErrInvalidCall},           // pure without hardware processing
        {1, 0x44, kErrInvalidCall},           // no hardware transform and lighting
        {1, 0x84, kErrInvalidCall},
        {1, Create::SoftwareVertexProcessing | Create::Multithreaded, kOk},
        {2, Create::SoftwareVertexProcessing, kErrInvalidCall},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because CreateDevice writes completed values back into the
        // structure.
        PresentParameters pp = Windowed();
        Ref<Device> dev;
        EXPECT_EQ(d->CreateDevice(c.adapter, DeviceType::Hardware, 0, c.flags, pp, dev.Receive()), c.expected)
            << "adapter " << c.adapter << " flags 0x" << std::hex << c.flags;
        // A refused creation must leave the reference empty, so callers can test either the result
        // or the pointer.
        EXPECT_EQ(bool(dev), c.expected == kOk);
    }
}

TEST(FakeDisplay, PresentationParametersAreCheckedAndCompleted)
{
    Ref<Display> d(MakeFakeDisplay());
    // Only the windowed flag is set. CreateDevice is expected to fill in the desktop format and a
    // size, and to write both back to pp.
    PresentParameters pp;
    pp.windowed = true;
    Ref<Device> dev;
    ASSERT_EQ(d->CreateDevice(0, DeviceType::Hardware, 0, 0x44, pp, dev.Receive()), kOk);
    EXPECT_EQ(pp.backBufferFormat, Format::X8R8G8B8);
    EXPECT_EQ(pp.backBufferWidth, 640u);

    // Each edit breaks one rule in a parameter set that is otherwise accepted, so the refusal can
    // be put down to that rule.
    struct Case {
        const char* what;
        void (*edit)(PresentParameters&);
    } bad[] = {
        {"full screen mode that does not exist", [](PresentParameters& p) { p.windowed = false; p.backBufferWidth = 123; p.backBufferHeight = 45; p.backBufferFormat = Format::X8R8G8B8; }},
        {"windowed format other than the desktop's", [](PresentParameters& p) { p.backBufferFormat = Format::R5G6B5; }},
        {"unsupported depth format", [](PresentParameters& p) { p.enableAutoDepthStencil = true; p.autoDepthStencilFormat = Format::D15S1; }},
        {"copy with two back buffers", [](PresentParameters& p) { p.swapEffect = SwapEffect::Copy; p.backBufferCount = 2; }},
        {"multisampling", [](PresentParameters& p) { p.multiSampleType = MultiSample(2); }},
    };
    for (const Case& c : bad) {
        PresentParameters p = Windowed();
        c.edit(p);
        Ref<Device> x;
        EXPECT_EQ(d->CreateDevice(0, DeviceType::Hardware, 0, 0x44, p, x.Receive()), kErrInvalidCall) << c.what;
    }
    // Full screen, the 16-bit format refused above for a window is fine, because 800x600 in that
    // format is a display mode of the adapter.
    PresentParameters full;
    full.windowed = false;
    full.backBufferWidth = 800;
    full.backBufferHeight = 600;
    full.backBufferFormat = Format::R5G6B5;
    full.swapEffect = SwapEffect::Flip;
    full.presentationInterval = Interval::Immediate;
    Ref<Device> fs;
    EXPECT_EQ(d->CreateDevice(0, DeviceType::Hardware, 0, 0x44, full, fs.Receive()), kOk);
}

TEST(FakeDisplay, RejectsOtherVersions)
{
    DisplayOptions o;
    o.backend = BackendKind::Fake;
    // A version mismatch is answered with a null display, as the function has no result code to
    // return.
    EXPECT_EQ(CreateDisplay(kSdkVersion + 1, o), nullptr);
}

// ------------------------------------------------------------ reset and loss

TEST_F(FakeDevice, ResetFailsWhileADefaultPoolBufferLives)
{
    // Three resources live across the reset, but only the default-pool one may block it. The
    // system-memory and managed ones are still held when the second Reset succeeds.
    Ref<VertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(64 * 10, Usage::WriteOnly | Usage::Dynamic, 0x4D2, Pool::Default, vb.Receive()), kOk);
    Ref<VertexBuffer> sys;
    ASSERT_EQ(device->CreateVertexBuffer(640, Usage::WriteOnly, 0x4D2, Pool::SystemMem, sys.Receive()), kOk);
    Ref<Texture> managed;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::Managed, managed.Receive()), kOk);

    PresentParameters pp = params;
    EXPECT_EQ(device->Reset(pp), kErrInvalidCall);
    // A failed Reset leaves the device in the not-reset state even though it was never lost. Only
    // a successful Reset ends that.
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceNotReset);
    // Drops the buffer reference, which is unrelated to resetting the device.
    vb.Reset();
    EXPECT_EQ(device->Reset(pp), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
}

TEST_F(FakeDevice, ABoundBufferStillCountsAsLiving)
{
    Ref<VertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(640, Usage::WriteOnly, 0x4D2, Pool::Default, vb.Receive()), kOk);
    ASSERT_EQ(device->SetStreamSource(0, vb.Get(), 64), kOk);
    vb.Reset();  // the stream keeps it
    PresentParameters pp = params;
    EXPECT_EQ(device->Reset(pp), kErrInvalidCall);
    // Unbinding has to work on a device whose Reset has just failed, as it is the only way left
    // here to let go of the buffer.
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), kOk);
    EXPECT_EQ(device->Reset(pp), kOk);
}

TEST_F(FakeDevice, ResetFailsWhileTheBackBufferIsHeld)
{
    // The device owns the back buffer, and the surface counts only the references of callers. One
    // held by the test is enough to refuse the reset.
    Ref<Surface> bb;
    ASSERT_EQ(device->GetBackBuffer(0, BackBufferType::Mono, bb.Receive()), kOk);
    PresentParameters pp = params;
    EXPECT_EQ(device->Reset(pp), kErrInvalidCall);
    bb.Reset();
    EXPECT_EQ(device->Reset(pp), kOk);
}

TEST_F(FakeDevice, InjectedLossGoesThroughLostAndNotReset)
{
    // The argument is the number of times TestCooperativeLevel reports the device as lost before
    // it changes to not-reset.
    control->InjectLoss(2);
    ASSERT_EQ(device->BeginScene(), kOk);
    // Drawing and clearing succeed while lost.
    EXPECT_EQ(device->Clear(0, nullptr, ClearFlag::Target, 0, 1, 0), kOk);
    ASSERT_EQ(device->EndScene(), kOk);
    // Present is the first call to show the loss. Neither it nor the failed Reset uses up one of
    // the two lost answers checked below.
    EXPECT_EQ(device->Present(nullptr, nullptr, 0), kErrDeviceLost);
    PresentParameters pp = params;
    EXPECT_EQ(device->Reset(pp), kErrDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceNotReset);
    // Being ready for a reset is not enough to present: the lost result goes on until Reset has
    // succeeded.
    EXPECT_EQ(device->Present(nullptr, nullptr, 0), kErrDeviceLost);
    EXPECT_EQ(device->Reset(pp), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    EXPECT_EQ(device->Present(nullptr, nullptr, 0), kOk);
}

TEST_F(FakeDevice, ResetRestoresDefaultStates)
{
    // One value of each kind is changed away from its default: a render state, a stage state and a
    // transform. The stage is 3, because a reset that restored only the first stages would
    // otherwise go unnoticed.
    ASSERT_EQ(device->SetRenderState(RS::Lighting, 0), kOk);
    ASSERT_EQ(device->SetTextureStageState(3, TSS::ColorOp, TexOp::Add), kOk);
    Matrix m;
    m.m[3][0] = 5;
    ASSERT_EQ(device->SetTransform(TransformType::World, m), kOk);
    PresentParameters pp = params;
    ASSERT_EQ(device->Reset(pp), kOk);
    uint32_t v = 0;
    device->GetRenderState(RS::Lighting, v);
    EXPECT_EQ(v, 1u);
    device->GetTextureStageState(3, TSS::ColorOp, v);
    EXPECT_EQ(v, uint32_t(TexOp::Disable));
    device->GetRenderState(RS::ZEnable, v);
    EXPECT_EQ(v, uint32_t(ZBuffer::True));  // an automatic depth buffer exists
    device->GetTransform(TransformType::World, m);
    EXPECT_EQ(m, Matrix::Identity());
}

TEST(FakeDeviceFocus, OnlyAFullScreenDeviceIsLostWithTheFocus)
{
    Ref<Display> d(MakeFakeDisplay());
    PresentParameters full;
    full.windowed = false;
    full.backBufferWidth = 640;
    full.backBufferHeight = 480;
    full.backBufferFormat = Format::X8R8G8B8;
    full.swapEffect = SwapEffect::Flip;
    // Both devices come from one display and lose the focus in the same way, which leaves windowed
    // or full screen as the difference that matters.
    Ref<Device> fs, win;
    ASSERT_EQ(d->CreateDevice(0, DeviceType::Hardware, 0, 0x44, full, fs.Receive()), kOk);
    PresentParameters w = Windowed();
    ASSERT_EQ(d->CreateDevice(0, DeviceType::Hardware, 0, 0x44, w, win.Receive()), kOk);
    GetTestControl(fs.Get())->SimulateFocus(false);
    GetTestControl(win.Get())->SimulateFocus(false);
    EXPECT_EQ(win->TestCooperativeLevel(), kOk);
    EXPECT_EQ(fs->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(fs->TestCooperativeLevel(), kErrDeviceLost);  // stays lost while unfocused
    // Reset cannot bring the device back while the focus is elsewhere. Regaining the focus leads
    // only to not-reset, and the program still has to call Reset itself.
    EXPECT_EQ(fs->Reset(full), kErrDeviceLost);
    GetTestControl(fs.Get())->SimulateFocus(true);
    EXPECT_EQ(fs->TestCooperativeLevel(), kErrDeviceNotReset);
    EXPECT_EQ(fs->Reset(full), kOk);
    EXPECT_EQ(fs->TestCooperativeLevel(), kOk);
}

// ------------------------------------------------------------ buffers

TEST_F(FakeDevice, BufferLockRanges)
{
    // The table walks the edges of a 100-byte buffer. (100, 0) is an empty lock at the very end
    // and still returns a pointer, (60, 41) passes the end by one byte, and the last two cases
    // have sizes that would wrap if simply added to the offset.
    Ref<VertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(100, Usage::Dynamic, 0, Pool::Default, vb.Receive()), kOk);
    struct Case {
        uint32_t offset, size;
        Result expected;
    } cases[] = {
        {0, 0, kOk}, {0, 100, kOk}, {99, 1, kOk}, {100, 0, kOk}, {60, 41, kErrInvalidCall},
        {101, 0, kErrInvalidCall}, {0, 0xFFFFFFFFu, kErrInvalidCall}, {50, 0xFFFFFFF0u, kErrInvalidCall},
    };
    for (const Case& c : cases) {
        uint8_t* p = nullptr;
        EXPECT_EQ(vb->Lock(c.offset, c.size, &p, 0), c.expected) << c.offset << "+" << c.size;
        if (c.expected == kOk) {
            EXPECT_NE(p, nullptr);
            EXPECT_EQ(vb->Unlock(), kOk);
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    // Each successful lock in the loop was paired with an unlock and failed ones need none, so the
    // count is back at zero and one more Unlock is an error.
    EXPECT_EQ(vb->Unlock(), kErrInvalidCall);
}

TEST_F(FakeDevice, BufferLocksNestAndKeepTheirData)
{
    Ref<IndexBuffer> ib;
    ASSERT_EQ(device->CreateIndexBuffer(16, Usage::Dynamic | Usage::WriteOnly, Format::Index16, Pool::Default, ib.Receive()), kOk);
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    // Two locks are open at the same time, one for each half of the 16 bytes. Both pointers lead
    // into the same mirror, which is why b must equal a + 8.
    ASSERT_EQ(ib->Lock(0, 8, &a, Lock::Discard), kOk);
    std::memset(a, 0x11, 8);
    ASSERT_EQ(ib->Lock(8, 8, &b, Lock::NoOverwrite), kOk);
    EXPECT_EQ(b, a + 8);
    std::memset(b, 0x22, 8);
    // The first Unlock only lowers the count and the second sends the joined range 0..16. The
    // third has no lock left to end.
    EXPECT_EQ(ib->Unlock(), kOk);
    EXPECT_EQ(ib->Unlock(), kOk);
    EXPECT_EQ(ib->Unlock(), kErrInvalidCall);
    // A no-overwrite lock sees what was written before, outside its range too.
    ASSERT_EQ(ib->Lock(4, 4, &a, Lock::NoOverwrite | Lock::ReadOnly), kOk);
    EXPECT_EQ(a[0], 0x11);
    // The lock starts at byte 4, so a[0] is still in the first half and a[4] is byte 8, the first
    // of the second half.
    EXPECT_EQ(a[4], 0x22);
    EXPECT_EQ(ib->Unlock(), kOk);
    BufferDesc desc;
    ib->GetDesc(desc);
    EXPECT_EQ(desc.format, Format::Index16);
    EXPECT_EQ(desc.size, 16u);
    // The two nested write locks are joined into one upload, and the read-only lock adds none.
    EXPECT_EQ(control->GetStats().bufferUploads, 1u) << "only the write unlock uploads";
}

TEST_F(FakeDevice, BufferCreationChecks)
{
    Ref<VertexBuffer> vb;
    Ref<IndexBuffer> ib;
    // Refusals in turn: no bytes at all, too small for one vertex, a layout without position, a
    // dynamic buffer in the managed pool, a colour format for indices, and one byte where a 16-bit
    // index needs two.
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, Pool::Default, vb.Receive()), kErrInvalidCall);
    EXPECT_EQ(device->CreateVertexBuffer(32, 0, 0x4D2, Pool::Default, vb.Receive()), kErrInvalidCall) << "less than one vertex";
    EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0x001, Pool::Default, vb.Receive()), kErrInvalidCall) << "no position";
    EXPECT_EQ(device->CreateVertexBuffer(64, Usage::Dynamic, 0, Pool::Managed, vb.Receive()), kErrInvalidCall);
    EXPECT_EQ(device->CreateIndexBuffer(64, 0, Format::A8R8G8B8, Pool::Default, ib.Receive()), kErrInvalidCall);
    EXPECT_EQ(device->CreateIndexBuffer(1, 0, Format::Index16, Pool::Default, ib.Receive()), kErrInvalidCall);
    // Each vertex layout gets room for four vertices. A layout that FvfStride did not know would
    // give size 0 and fail like the first case above.
    for (uint32_t fvf : {0x002u, 0x042u, 0x112u, 0x152u, 0x252u, 0x352u, 0x4D2u})
        EXPECT_EQ(device->CreateVertexBuffer(FvfStride(fvf) * 4, 0, fvf, Pool::Default, vb.Receive()), kOk) << fvf;
}

TEST(FakeDeviceMemory, VideoMemoryRunsOut)
{
    AdapterProfile p = FakeProfile();
    std::string error;
    // Both limits are set to the same small amount, so the sums below can be checked exactly.
    ASSERT_TRUE(ApplyProfileKey(p, "video_memory", "16M", error));
    ASSERT_TRUE(ApplyProfileKey(p, "texture_memory", "16M", error));
    Ref<Display> d(MakeFakeDisplay({p}));
    PresentParameters pp = Windowed();
    Ref<Device> dev;
    ASSERT_EQ(d->CreateDevice(0, DeviceType::Hardware, 0, 0x44, pp, dev.Receive()), kOk);
    // The full 16 MB are still free after creation, so the back buffer is not charged against
    // them.
    EXPECT_EQ(dev->GetAvailableTextureMem(), 16u << 20);
    Ref<VertexBuffer> big;
    ASSERT_EQ(dev->CreateVertexBuffer(10 << 20, 0, 0, Pool::Default, big.Receive()), kOk);
    Ref<VertexBuffer> more;
    // 10 MB are in use, and 7 more would make 17 of 16. The same size in system memory succeeds
    // because that pool does not count against video memory.
    EXPECT_EQ(dev->CreateVertexBuffer(7 << 20, 0, 0, Pool::Default, more.Receive()), kErrOutOfVideoMemory);
    EXPECT_EQ(dev->CreateVertexBuffer(7 << 20, 0, 0, Pool::SystemMem, more.Receive()), kOk);
    Ref<Texture> t;
    // 1024 * 1024 pixels of 4 bytes are 4 MB. The managed pool is charged too, unlike system
    // memory.
    ASSERT_EQ(dev->CreateTexture(1024, 1024, 1, 0, Format::A8R8G8B8, Pool::Managed, t.Receive()), kOk);
    EXPECT_EQ(dev->GetAvailableTextureMem(), 2u << 20);  // 16 - 10 - 4
    big.Reset();
    // Releasing the buffer gives back its 10 MB at once, leaving 16 - 4 = 12.
    EXPECT_EQ(dev->GetAvailableTextureMem(), 12u << 20);
}

// ------------------------------------------------------------ textures and surfaces

TEST_F(FakeDevice, TextureLevelsAndLocks)
{
    Ref<Texture> t;
    // Level count 0 asks for the full chain down to 1x1. The longer side decides: 64 halves six
    // times, which makes seven levels.
    ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, Format::A8R8G8B8, Pool::Managed, t.Receive()), kOk);
    ASSERT_EQ(t->GetLevelCount(), 7u);
    SurfaceDesc d;
    ASSERT_EQ(t->GetLevelDesc(2, d), kOk);
    EXPECT_EQ(d.width, 16u);
    EXPECT_EQ(d.height, 4u);
    // The height reaches 1 at level 4 and stays there while the width goes on halving.
    ASSERT_EQ(t->GetLevelDesc(6, d), kOk);
    EXPECT_EQ(d.width, 1u);
    EXPECT_EQ(d.height, 1u);

    LockedRect lr;
    Rect r{4, 2, 8, 6};
    ASSERT_EQ(t->LockRect(0, lr, &r, 0), kOk);
    // The pitch is that of the whole level, 64 * 4 = 256 bytes, although the locked part is only 4
    // pixels wide.
    EXPECT_EQ(lr.pitch, 256);
    EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), kErrInvalidCall) << "already locked";
    EXPECT_EQ(t->UnlockRect(0), kOk);
    EXPECT_EQ(t->UnlockRect(0), kErrInvalidCall);
    // The right edge of 65 is one pixel beyond the level.
    Rect outside{60, 0, 65, 1};
    EXPECT_EQ(t->LockRect(0, lr, &outside, 0), kErrInvalidCall);

    // A level surface shares the texture's reference count.
    Ref<Surface> s;
    ASSERT_EQ(t->GetSurfaceLevel(1, s.Receive()), kOk);
    // Locking through the surface takes the texture level's own lock, so a lock through the
    // texture has to fail until the surface is unlocked. The byte written here is then read back
    // through the texture.
    ASSERT_EQ(s->LockRect(lr, nullptr, 0), kOk);
    static_cast<uint8_t*>(lr.bits)[0] = 0x5A;
    EXPECT_EQ(t->LockRect(1, lr, nullptr, 0), kErrInvalidCall);
    ASSERT_EQ(s->UnlockRect(), kOk);
    ASSERT_EQ(t->LockRect(1, lr, nullptr, Lock::ReadOnly), kOk);
    EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[0], 0x5A);
    t->UnlockRect(1);
    // The plain pointer adds no reference. After t.Reset() the surface's reference is the only one
    // left, and it has to keep the texture valid for the last check.
    Texture* raw = t.Get();
    t.Reset();
    SurfaceDesc sd;
    EXPECT_EQ(s->GetDesc(sd), kOk) << "the surface keeps its texture alive";
    EXPECT_EQ(raw->GetLevelCount(), 7u);
}

TEST_F(FakeDevice, TextureRules)
{
    Ref<Texture> t;
    LockedRect lr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Default, t.Receive()), kOk);
    EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), kErrInvalidCall) << "default pool is not lockable";
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, Format::DXT1, Pool::Managed, t.Receive()), kOk);
    // Edges of a DXT1 rectangle must lie on multiples of 4. The second rectangle starts at 2,
    // inside a block.
    Rect aligned{4, 4, 8, 16}, unaligned{2, 0, 8, 4};
    ASSERT_EQ(t->LockRect(0, lr, &aligned, 0), kOk);
    EXPECT_EQ(lr.pitch, 32);  // four blocks of 8 bytes per row of blocks
    t->UnlockRect(0);
    EXPECT_EQ(t->LockRect(0, lr, &unaligned, 0), kErrInvalidCall);
    // 8x8 has only four levels, 8, 4, 2 and 1, so a fifth cannot exist.
    EXPECT_EQ(device->CreateTexture(8, 8, 5, 0, Format::A8R8G8B8, Pool::Managed, t.Receive()), kErrInvalidCall);
    EXPECT_EQ(device->CreateTexture(4096, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, t.Receive()), kErrInvalidCall);
    // A render target is refused in the managed pool.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Managed, t.Receive()), kErrInvalidCall);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, Format::V16U16, Pool::Managed, t.Receive()), kErrInvalidCall);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::SystemMem, t.Receive()), kOk);
    EXPECT_EQ(device->SetTexture(0, t.Get()), kErrInvalidCall) << "system-memory textures cannot be drawn";
}

TEST_F(FakeDevice, BackBufferLocksAndCopies)
{
    // The three colour bytes all differ, so a swapped channel would show up in the check below.
    ASSERT_EQ(device->Clear(0, nullptr, ClearFlag::Target, 0xFF336699u, 1, 0), kOk);
    Ref<Surface> bb;
    ASSERT_EQ(device->GetBackBuffer(0, BackBufferType::Mono, bb.Receive()), kOk);
    SurfaceDesc d;
    bb->GetDesc(d);
    EXPECT_EQ(d.format, Format::X8R8G8B8);
    EXPECT_EQ(d.width, 64u);
    LockedRect lr;
    ASSERT_EQ(bb->LockRect(lr, nullptr, Lock::ReadOnly), kOk);
    // Reads the last pixel, (63,63), which is right only if the pitch and the size of the copy are
    // both right. The format stores no alpha, so it reads as 255.
    EXPECT_EQ(ReadTexel(Format::X8R8G8B8, static_cast<uint8_t*>(lr.bits) + 63 * lr.pitch + 63 * 4),
              (Texel8{0x33, 0x66, 0x99, 255}));
    ASSERT_EQ(bb->UnlockRect(), kOk);

    // Image surface to back buffer and back.
    Ref<Surface> img;
    ASSERT_EQ(device->CreateImageSurface(4, 4, Format::X8R8G8B8, img.Receive()), kOk);
    ASSERT_EQ(img->LockRect(lr, nullptr, 0), kOk);
    // Four pixels of 4 bytes fill a row of the image without gaps, so the 16 pixels can be written
    // in one run. The bytes lie in memory as blue, green, red, unused, which is why the check
    // below expects red 3 and blue 1.
    for (int i = 0; i < 16; ++i) std::memcpy(static_cast<uint8_t*>(lr.bits) + i * 4, "\x01\x02\x03\xFF", 4);
    img->UnlockRect();
    Point to{10, 20};
    ASSERT_EQ(device->CopyRects(img.Get(), nullptr, 0, bb.Get(), &to), kOk);
    // Locks just the pixel where the copy begins. Its data is at the start of bits, because a
    // back-buffer lock holds only the locked rectangle.
    Rect one{10, 20, 11, 21};
    ASSERT_EQ(bb->LockRect(lr, &one, Lock::ReadOnly), kOk);
    EXPECT_EQ(ReadTexel(Format::X8R8G8B8, static_cast<uint8_t*>(lr.bits)), (Texel8{3, 2, 1, 255}));
    bb->UnlockRect();

    Ref<Surface> wrong;
    ASSERT_EQ(device->CreateImageSurface(4, 4, Format::R5G6B5, wrong.Receive()), kOk);
    EXPECT_EQ(device->CopyRects(wrong.Get(), nullptr, 0, bb.Get(), nullptr), kErrInvalidCall) << "formats differ";
    // Four pixels from x = 62 would end at 66, beyond the width of 64. The copy is refused as a
    // whole and not cut to fit.
    Point far{62, 0};
    EXPECT_EQ(device->CopyRects(img.Get(), nullptr, 0, bb.Get(), &far), kErrInvalidCall) << "does not fit";
}

TEST(FakeDeviceBackBuffer, LockableOnlyWhenAskedFor)
{
    Ref<Display> d(MakeFakeDisplay());
    PresentParameters pp = Windowed();
    // Clears all presentation flags, LockableBackBuffer among them. GetBackBuffer still works;
    // only locking the surface is refused.
    pp.flags = 0;
    Ref<Device> dev;
    ASSERT_EQ(d->CreateDevice(0, DeviceType::Hardware, 0, 0x44, pp, dev.Receive()), kOk);
    Ref<Surface> bb;
    ASSERT_EQ(dev->GetBackBuffer(0, BackBufferType::Mono, bb.Receive()), kOk);
    LockedRect lr;
    EXPECT_EQ(bb->LockRect(lr, nullptr, 0), kErrInvalidCall);
    Ref<Surface> img;
    ASSERT_EQ(dev->CreateImageSurface(64, 64, Format::X8R8G8B8, img.Receive()), kOk);
    EXPECT_EQ(dev->CopyRects(bb.Get(), nullptr, 0, img.Get(), nullptr), kOk) << "copies need no lockable back buffer";
}

// ------------------------------------------------------------ state and drawing

TEST_F(FakeDevice, StateSettersCheckTheirArguments)
{
    // The first value past each range is used throughout: the enum's count, stage 8 and stream 16.
    // Passing null to SetTexture and SetStreamSource is a valid way to unbind, so only the index
    // can be the reason for the refusal there.
    EXPECT_EQ(device->SetRenderState(RS::Count, 0), kErrInvalidCall);
    EXPECT_EQ(device->SetTextureStageState(8, TSS::ColorOp, 1), kErrInvalidCall);
    EXPECT_EQ(device->SetTexture(8, nullptr), kErrInvalidCall);
    EXPECT_EQ(device->SetStreamSource(16, nullptr, 0), kErrInvalidCall);
    Light dir;
    dir.type = LightType::Directional;
    dir.direction = Vector3{0, 0, 0};
    EXPECT_EQ(device->SetLight(0, dir), kErrInvalidCall) << "a directional light needs a direction";
    dir.direction = Vector3{0, 0, 1};
    EXPECT_EQ(device->SetLight(0, dir), kOk);
    EXPECT_EQ(device->SetLight(8, dir), kErrInvalidCall);
    EXPECT_EQ(device->LightEnable(8, true), kErrInvalidCall);
    Viewport vp{0, 0, 65, 64, 0, 1};
    EXPECT_EQ(device->SetViewport(vp), kErrInvalidCall) << "wider than the back buffer";
    // Only the width changes from the refused viewport, which shows that 65 against a back buffer
    // of 64 was the cause.
    vp.width = 32;
    EXPECT_EQ(device->SetViewport(vp), kOk);
    EXPECT_EQ(device->SetVertexShader(0x4D2), kOk);
    EXPECT_EQ(device->SetVertexShader(0x001), kErrInvalidCall);
    EXPECT_EQ(device->SetVertexShader(0x7), kErrInvalidCall) << "no such shader";
    EXPECT_EQ(device->SetPixelShader(3), kErrInvalidCall);
    float c[4] = {1, 2, 3, 4};
    // Register 95 is the last of 96. A count of two would reach register 96 and must be refused
    // before the data is read, as c holds the four floats of a single register.
    EXPECT_EQ(device->SetVertexShaderConstant(95, c, 1), kOk);
    EXPECT_EQ(device->SetVertexShaderConstant(95, c, 2), kErrInvalidCall);
    EXPECT_EQ(device->SetPixelShaderConstant(7, c, 1), kOk);
    EXPECT_EQ(device->SetPixelShaderConstant(8, c, 1), kErrInvalidCall);
    float back[4] = {};
    device->GetVertexShaderConstant(95, back, 1);
    EXPECT_EQ(back[2], 3.0f);
}

TEST_F(FakeDevice, SoftwareProcessingStateOnlyOnMixedDevices)
{
    // Setting the state to 0 asks for nothing the hardware device lacks, so it succeeds, while 1
    // needs a device made for mixed processing.
    EXPECT_EQ(device->SetRenderState(RS::SoftwareVertexProcessing, 1), kErrInvalidCall);
    EXPECT_EQ(device->SetRenderState(RS::SoftwareVertexProcessing, 0), kOk);
    Create(FakeProfile(), Create::MixedVertexProcessing | Create::Multithreaded);
    EXPECT_EQ(device->SetRenderState(RS::SoftwareVertexProcessing, 1), kOk);
    uint32_t v = 0;
    device->GetRenderState(RS::SoftwareVertexProcessing, v);
    EXPECT_EQ(v, 1u);
}

// Adds a ready-to-draw setup to the device fixture: a buffer of six position-only vertices, 12
// bytes each, and six 16-bit indices for two triangles. Both are bound before a test starts, but
// no scene is open. The limits in the draw tests follow from these sizes.
class FakeDraw : public FakeDevice {
protected:
    void SetUp() override
    {
        // Has to run first, since it provides the device used below.
        FakeDevice::SetUp();
        ASSERT_EQ(device->CreateVertexBuffer(12 * 6, Usage::WriteOnly, 0x002, Pool::Managed, vb.Receive()), kOk);
        ASSERT_EQ(device->CreateIndexBuffer(2 * 6, Usage::WriteOnly, Format::Index16, Pool::Managed, ib.Receive()), kOk);
        uint8_t* p;
        // Offset 0 and size 0 lock the whole buffer.
        ASSERT_EQ(ib->Lock(0, 0, &p, 0), kOk);
        // Two triangles that share an edge. The highest index is 3, so a base vertex of up to 2
        // stays within the six vertices.
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(p, idx, sizeof idx);
        ib->Unlock();
        device->SetStreamSource(0, vb.Get(), 12);
        device->SetIndices(ib.Get(), 0);
        device->SetVertexShader(0x002);
    }
    Ref<VertexBuffer> vb;
    Ref<IndexBuffer> ib;
};

TEST_F(FakeDraw, DrawsAreCheckedAgainstTheirBuffers)
{
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kErrInvalidCall) << "outside a scene";
    ASSERT_EQ(device->BeginScene(), kOk);
    EXPECT_EQ(device->BeginScene(), kErrInvalidCall);
    struct Case {
        const char* what;
        bool indexed;
        PrimitiveType type;
        uint32_t first, count, base;
        Result expected;
    } cases[] = {
        {"two triangles", false, PrimitiveType::TriangleList, 0, 2, 0, kOk},
        {"third triangle beyond the buffer", false, PrimitiveType::TriangleList, 0, 3, 0, kErrInvalidCall},
        {"strip of four", false, PrimitiveType::TriangleStrip, 2, 2, 0, kOk},
        {"strip past the end", false, PrimitiveType::TriangleStrip, 3, 2, 0, kErrInvalidCall},
        {"no primitives", false, PrimitiveType::PointList, 0, 0, 0, kErrInvalidCall},
        {"indexed quad", true, PrimitiveType::TriangleList, 0, 2, 0, kOk},
        {"indices past the index buffer", true, PrimitiveType::TriangleList, 3, 2, 0, kErrInvalidCall},
        {"base vertex pushes index 3 out", true, PrimitiveType::TriangleList, 0, 2, 3, kErrInvalidCall},
        {"base vertex that fits", true, PrimitiveType::TriangleList, 0, 2, 2, kOk},
        {"line strip", false, PrimitiveType::LineStrip, 0, 5, 0, kOk},
        {"bad type", false, PrimitiveType(9), 0, 1, 0, kErrInvalidCall},
    };
    for (const Case& c : cases) {
        // Set for each case because the base vertex belongs to the index binding and is not an
        // argument of the draw.
        device->SetIndices(ib.Get(), c.base);
        Result r = c.indexed ? device->DrawIndexedPrimitive(c.type, 0, 4, c.first, c.count)
                             : device->DrawPrimitive(c.type, c.first, c.count);
        EXPECT_EQ(r, c.expected) << c.what;
    }
    device->SetStreamSource(0, nullptr, 0);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kErrInvalidCall) << "no stream";
    // A position takes 12 bytes, so a stride of 8 cannot hold the bound vertex layout even though
    // the buffer itself is large enough.
    device->SetStreamSource(0, vb.Get(), 8);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kErrInvalidCall) << "stride too small";
    ASSERT_EQ(device->EndScene(), kOk);
    EXPECT_EQ(device->EndScene(), kErrInvalidCall);
    // Equals the five cases expected to succeed; refused draws never reach the backend's count.
    EXPECT_EQ(control->GetStats().draws, 5u);
}

TEST_F(FakeDraw, UserPointerDrawsUnbindStreamZero)
{
    ASSERT_EQ(device->BeginScene(), kOk);
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, 12), kOk);
    // A user-pointer draw leaves stream 0 without a buffer, although the fixture bound one. Code
    // that goes on drawing from buffers must bind its own again.
    Ref<VertexBuffer> bound;
    uint32_t stride = 1;
    device->GetStreamSource(0, bound.Receive(), stride);
    EXPECT_FALSE(bound);
    // Three vertices are given, so 0..2 are the valid indices.
    const uint16_t idx[3] = {0, 1, 5};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 3, 1, idx, Format::Index16, tri, 12),
              kErrInvalidCall) << "index 5 lies outside the vertices given";
    device->EndScene();
}

TEST_F(FakeDevice, ValidationFollowsTheCaps)
{
    AdapterProfile p = FakeProfile();
    std::string error;
    // The adapter loses one source blend factor and one texture operation and keeps two blend
    // stages. Each step below runs into exactly one of these limits.
    ASSERT_TRUE(ApplyProfileKey(p, "src_blend", "all,-destcolor", error));
    ASSERT_TRUE(ApplyProfileKey(p, "texture_ops", "all,-lerp", error));
    ASSERT_TRUE(ApplyProfileKey(p, "max_texture_blend_stages", "2", error));
    Create(p, Create::HardwareVertexProcessing);
    uint32_t passes = 0;
    EXPECT_EQ(device->ValidateDevice(passes), kOk);
    EXPECT_EQ(passes, 1u);
    device->SetRenderState(RS::AlphaBlendEnable, 1);
    device->SetRenderState(RS::SrcBlend, Blend::DestColor);
    device->SetRenderState(RS::DestBlend, Blend::Zero);
    EXPECT_EQ(device->ValidateDevice(passes), kErrUnsupportedState);
    // The same product of source and destination colour as before, written with the destination
    // factor instead: 0 * source + source * destination. The adapter supports this form, so
    // validation passes.
    device->SetRenderState(RS::SrcBlend, Blend::Zero);
    device->SetRenderState(RS::DestBlend, Blend::SrcColor);
    EXPECT_EQ(device->ValidateDevice(passes), kOk);
    device->SetTextureStageState(1, TSS::ColorOp, TexOp::Lerp);
    EXPECT_EQ(device->ValidateDevice(passes), kErrUnsupportedColorOperation);
    device->SetTextureStageState(1, TSS::ColorOp, TexOp::Modulate);
    // Stage 2 becomes the third active stage, one more than the two allowed. Stage 1 has to be set
    // back to a supported operation first, or that error could be reported instead.
    device->SetTextureStageState(2, TSS::ColorOp, TexOp::Modulate);
    EXPECT_EQ(device->ValidateDevice(passes), kErrTooManyOperations);
    // The state with too many stages is still set, so this result also shows that the loss is
    // tested before the states.
    control->InjectLoss();
    EXPECT_EQ(device->ValidateDevice(passes), kErrDeviceLost);
}

// ------------------------------------------------------------ journal and injection

TEST_F(FakeDevice, JournalRecordsCallsAndResults)
{
    // Removes the entries left by the fixture's setup, so the positions and counts below start
    // from zero.
    control->ClearJournal();
    device->SetRenderState(RS::ZFunc, Cmp::Less);
    // Sets the same value again on purpose: the journal records calls, not changes, so both must
    // appear.
    device->SetRenderState(RS::ZFunc, Cmp::Less);
    device->SetRenderState(RS::Lighting, 0);
    device->SetTexture(9, nullptr);
    auto j = control->Journal();
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[0].ToString(), "SetRenderState(ZFunc, 2) = kOk");
    // Refused calls are recorded too, with their result.
    EXPECT_EQ(j[3].ToString(), "SetTexture(9, null) = kErrInvalidCall");
    EXPECT_EQ(control->Count("SetRenderState"), 3u);
    EXPECT_EQ(control->Count("SetRenderState", "ZFunc, 2"), 2u);
    control->EnableJournal(false);
    device->SetRenderState(RS::ZFunc, Cmp::Less);
    // Turning the journal off stops new entries but keeps the old ones, so the count stays at 3.
    EXPECT_EQ(control->Count("SetRenderState"), 3u);
}

TEST_F(FakeDevice, InjectedFailuresSkipAndRepeat)
{
    // The last two arguments are the number of failures and the number of calls let through first:
    // call 1 succeeds, calls 2 and 3 fail, and call 4 succeeds again.
    control->FailCall("CreateVertexBuffer", kErrOutOfVideoMemory, 2, 1);
    Ref<VertexBuffer> vb;
    EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0, Pool::Default, vb.Receive()), kOk);
    EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0, Pool::Default, vb.Receive()), kErrOutOfVideoMemory);
    // vb held the first buffer before the failed call, so an empty reference shows that the output
    // is cleared on failure.
    EXPECT_FALSE(vb);
    EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0, Pool::Default, vb.Receive()), kErrOutOfVideoMemory);
    EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0, Pool::Default, vb.Receive()), kOk);
    control->FailCall("Lock", kErrInvalidCall);
    // A pointer value that is not null, never read through, so the null seen afterwards must have
    // been written by Lock.
    uint8_t* p = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), kErrInvalidCall);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), kOk);
    vb->Unlock();
    // The injected failure is journaled like a normal call, which makes two.
    EXPECT_EQ(control->Count("Lock"), 2u);
}

TEST_F(FakeDevice, GammaAndCursor)
{
    GammaRamp g;
    device->GetGammaRamp(g);
    // A new device starts with the identity ramp, where entry i is i * 257.
    EXPECT_EQ(g.red[100], 100 * 257);
    g.green[7] = 1;
    device->SetGammaRamp(Gamma::Calibrate, g);
    GammaRamp back;
    device->GetGammaRamp(back);
    EXPECT_EQ(back.green[7], 1);

    Ref<Surface> img;
    ASSERT_EQ(device->CreateImageSurface(32, 32, Format::A8R8G8B8, img.Receive()), kOk);
    EXPECT_EQ(device->SetCursorProperties(3, 4, img.Get()), kOk);
    // The image is 32 pixels wide, so hot spots run from 0 to 31.
    EXPECT_EQ(device->SetCursorProperties(32, 0, img.Get()), kErrInvalidCall) << "hot spot outside";
    EXPECT_EQ(device->SetCursorProperties(0, 0, nullptr), kErrInvalidCall);
    // ShowCursor returns the visibility from before the call: hidden at first, then shown by this
    // very call.
    EXPECT_FALSE(device->ShowCursor(true));
    EXPECT_TRUE(device->ShowCursor(false));
    device->SetCursorPosition(10, 11, CursorFlag::ImmediateUpdate);
    EXPECT_EQ(control->Count("SetCursorPosition", "10, 11, 1"), 1u);
}

// ------------------------------------------------------------ shaders

class FixedTranslator : public ShaderTranslator {
public:
    // Ignores the tokens and returns fixed text, so the test covers how the device handles shaders
    // and not the translation itself. Returning true without an error text counts as success.
    bool TranslateVertexShader(const uint32_t*, std::string& glsl, std::string&) override
    {
        glsl = "void VsMain() { oPos = v0; }";
        return true;
    }
    bool TranslatePixelShader(const uint32_t*, std::string& glsl, std::string&) override
    {
        glsl = "vec4 PsMain() { return vD0; }";
        return true;
    }
};

TEST_F(FakeDevice, ShadersNeedATranslator)
{
    const uint32_t decl[] = {Decl::Stream(0), Decl::Register(0, Decl::Float3), Decl::Register(2, Decl::Color),
                             Decl::End()};
    // The shortest possible shader: a version token followed directly by the end token.
    const uint32_t vs[] = {0xFFFE0101u, 0x0000FFFFu};
    const uint32_t ps[] = {0xFFFF0101u, 0x0000FFFFu};
    uint32_t h = 0;
    // Without a translator, creation fails as "not available", which a program can tell apart from
    // a malformed shader.
    SetShaderTranslator(nullptr);
    EXPECT_EQ(device->CreateVertexShader(decl, vs, h, 0), kErrNotAvailable);
    FixedTranslator translator;
    SetShaderTranslator(&translator);
    ASSERT_EQ(device->CreateVertexShader(decl, vs, h, 0), kOk);
    EXPECT_TRUE(h & 1) << "shader handles are odd";
    EXPECT_EQ(device->SetVertexShader(h), kOk);
    uint32_t ph = 0;
    ASSERT_EQ(device->CreatePixelShader(ps, ph), kOk);
    // Vertex and pixel shader handles do not overlap, so one kind cannot be taken for the other.
    EXPECT_NE(ph, h);
    EXPECT_EQ(device->SetPixelShader(ph), kOk);
    const uint32_t ps20[] = {0xFFFF0200u, 0x0000FFFFu};
    EXPECT_EQ(device->CreatePixelShader(ps20, ph), kErrInvalidCall) << "version above the caps";
    const uint32_t noEnd[] = {Decl::Stream(0), Decl::Register(0, Decl::Float3), 0x12345678u, Decl::End()};
    EXPECT_EQ(device->CreateVertexShader(noEnd, vs, h, 0), kErrInvalidCall);
    EXPECT_EQ(device->CreateVertexShader(decl, vs, h, Usage::SoftwareProcessing), kErrInvalidCall)
        << "software shaders need a mixed or software device";
    // A vertex layout code can be set like a shader but was never created as one, so there is
    // nothing to delete.
    EXPECT_EQ(device->DeleteVertexShader(0x4D2), kErrInvalidCall);
    // The registered translator is a local object, so it has to be taken out before the test ends,
    // or a later test would use a dead pointer.
    SetShaderTranslator(nullptr);
}

// ------------------------------------------------------------ drivers and monitors

TEST(FakeDisplayDrivers, EnumerationFollowsTheDefaultOptions)
{
    AdapterProfile second = FakeProfile();
    std::string error;
    // The three memory sizes are all different, so the results below show which of them a query
    // uses.
    ASSERT_TRUE(ApplyProfileKey(second, "texture_memory", "60M", error));
    ASSERT_TRUE(ApplyProfileKey(second, "video_memory", "64M", error));
    ASSERT_TRUE(ApplyProfileKey(second, "local_memory", "62M", error));
    ASSERT_TRUE(ApplyProfileKey(second, "monitor", "1280,0,2304,768", error));
    ASSERT_TRUE(ApplyProfileKey(second, "primary", "0", error));
    DisplayOptions o;
    o.backend = BackendKind::Fake;
    o.adapters = {FakeProfile(), second};
    // Keeps settings from the environment out, so the test gives the same result on any machine.
    o.useEnvironment = false;
    SetDefaultDisplayOptions(&o);
    std::vector<uint32_t> guids;
    // Each driver is reported with its monitor. Both numbers are the adapter's position plus one,
    // and returning true asks for the next one.
    ASSERT_EQ(EnumerateDisplayDrivers([&](uint32_t g, const std::string&, const std::string&, MonitorHandle m) {
        guids.push_back(g);
        EXPECT_EQ(m, MonitorHandle(g));
        return true;
    }, DriverEnum::AttachedSecondary | DriverEnum::DetachedSecondary | DriverEnum::NonDisplay), kOk);
    EXPECT_EQ(guids, (std::vector<uint32_t>{1, 2}));
    Ref<DisplayDriver> dd;
    ASSERT_EQ(CreateDisplayDriver(2, dd.Receive()), kOk);
    DriverCaps caps;
    dd->GetCaps(caps);
    EXPECT_TRUE(caps.caps & DriverCap::Has3D);
    uint32_t total = 0, free = 0;
    ASSERT_EQ(dd->GetAvailableVidMem(0x10007000, total, free), kOk);
    // Two different capability masks on the same driver: this one is answered with the texture
    // memory, the next with the video memory. An empty mask is refused.
    EXPECT_EQ(total, 60u << 20);
    ASSERT_EQ(dd->GetAvailableVidMem(0x10004040, total, free), kOk);
    EXPECT_EQ(total, 64u << 20);
    EXPECT_EQ(dd->GetAvailableVidMem(0, total, free), kErrInvalidCall);
    DriverIdentifier id;
    ASSERT_EQ(dd->GetDeviceIdentifier(id, 0), kOk);
    EXPECT_EQ(id.vendorId, 0x1234u);
    // Two adapters give drivers 1 and 2, so 3 does not exist.
    EXPECT_EQ(CreateDisplayDriver(3, dd.Receive()), kErrInvalidCall);

    MonitorInfo info;
    ASSERT_TRUE(GetMonitorInfo(2, info));
    // The left edge comes from the monitor key of the second adapter, and its primary key of 0
    // leaves the flags empty.
    EXPECT_EQ(info.monitor.left, 1280);
    EXPECT_EQ(info.flags, 0u);
    ASSERT_TRUE(GetMonitorInfo(1, info));
    EXPECT_EQ(info.flags, uint32_t(MonitorFlag::Primary));
    EXPECT_FALSE(GetMonitorInfo(3, info));
    int monitors = 0;
    // The callback would stop only at the fifth monitor, so a count of 2 means that the
    // enumeration ended by itself.
    EnumerateMonitors([&](MonitorHandle) { return ++monitors < 5; });
    EXPECT_EQ(monitors, 2);
    // The default options apply to the whole process and have to be put back for the tests that
    // follow.
    SetDefaultDisplayOptions(nullptr);
}

TEST(FakeDisplayRefs, ObjectsOutliveWhatTheyCameFrom)
{
    // Plain pointers are used instead of Ref, because the test checks the counts that Release
    // returns.
    Display* d = MakeFakeDisplay();
    PresentParameters pp = Windowed();
    Device* dev = nullptr;
    ASSERT_EQ(d->CreateDevice(0, DeviceType::Hardware, 0, 0x44, pp, &dev), kOk);
    EXPECT_EQ(d->Release(), 1u) << "the device holds its own reference";
    Texture* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
    ASSERT_EQ(dev->SetTexture(0, t), kOk);
    // The public count reaches zero although the texture is still bound and held by the test:
    // resources keep the device only through private references, which are not part of this
    // number.
    EXPECT_EQ(dev->Release(), 0u);
    LockedRect lr;
    EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), kOk) << "resources keep working after the device's release";
    t->UnlockRect(0);
    // Zero here also means that the device gave up its binding of the texture when it was
    // released; otherwise one reference would be left.
    EXPECT_EQ(t->Release(), 0u);
}

// Resources left over from a released device give no device: a device handed
// out (and released) again would be torn down a second time and freed under
// its resources (the sanitizer watches the releases below).
TEST(FakeDisplayRefs, ResourcesOfAReleasedDeviceGiveNoDevice)
{
    Display* d = MakeFakeDisplay();
    PresentParameters pp = Windowed();
    Device* dev = nullptr;
    ASSERT_EQ(d->CreateDevice(0, DeviceType::Hardware, 0, 0x44, pp, &dev), kOk);
    d->Release();
    Texture* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
    // A buffer, a texture and a level surface are all made here because each has its own
    // GetDevice.
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, Pool::Managed, &vb), kOk);
    Surface* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &level), kOk);
    Device* back = nullptr;
    ASSERT_EQ(t->GetDevice(&back), kOk) << "a living device is given";
    EXPECT_EQ(back, dev);
    // GetDevice added a reference, and giving it back leaves the test's own one.
    EXPECT_EQ(back->Release(), 1u);
    EXPECT_EQ(dev->Release(), 0u);
    // Set to the old pointer first, so that the null checked afterwards must come from the failed
    // call.
    back = dev;
    EXPECT_EQ(t->GetDevice(&back), kErrInvalidCall);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(level->GetDevice(&back), kErrInvalidCall);
    EXPECT_EQ(vb->GetDevice(&back), kErrInvalidCall);
    // The device object still exists in memory, since the resources hold private references to it.
    // Its count can go up and down again, but the teardown must not run a second time.
    EXPECT_EQ(dev->AddRef(), 1u);
    EXPECT_EQ(dev->Release(), 0u) << "a late reference does not tear the device down again";
    LockedRect lr;
    EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), kOk);
    t->UnlockRect(0);
    // The level surface shares the texture's count, so this brings it from 2 to 1 and the
    // texture's own release below ends at zero.
    level->Release();
    vb->Release();
    EXPECT_EQ(t->Release(), 0u);
}

}  // namespace
}  // namespace d3d::test
