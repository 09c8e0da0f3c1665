// Device loss and reset on the OpenGL backend.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "platform/d3d/tests/GlFixture.h"

namespace d3d::test {
namespace {

// Six packed floats, 24 bytes, in the order in which XyzRhw with one texture coordinate set reads
// them; the size is also the stride given to DrawPrimitiveUP.
struct TlVertex {
    float x, y, z, rhw;
    float u, v;
};

class GlLoss : public GlDevice {
protected:
    // Draws the texture over the whole back buffer and reads it back.
    std::vector<Texel8> DrawTexture(Texture* t)
    {
        EXPECT_EQ(device->Clear(0, nullptr, ClearFlag::Target, 0xFF000000u, 1, 0), kOk);
        EXPECT_EQ(device->BeginScene(), kOk);
        device->SetRenderState(RS::Lighting, 0);
        device->SetRenderState(RS::CullMode, Cull::None);
        device->SetTexture(0, t);
        device->SetTextureStageState(0, TSS::ColorOp, TexOp::SelectArg1);
        device->SetVertexShader(Fvf::XyzRhw | Fvf::Tex(1));
        // Pre-transformed coordinates put pixel centres at whole numbers, so the quad runs from
        // -0.5 to 63.5 to cover exactly pixels 0 to 63.
        const float e = float(kSize) - 0.5f;
        const TlVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {e, -0.5f, 0.5f, 1, 1, 0},
                                  {-0.5f, e, 0.5f, 1, 0, 1}, {e, e, 0.5f, 1, 1, 1}};
        EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(TlVertex)), kOk);
        EXPECT_EQ(device->EndScene(), kOk);
        device->SetTexture(0, nullptr);
        return ReadBack();
    }
};

TEST_F(GlLoss, ResetNeedsDefaultPoolBuffersReleasedAndBringsManagedTexturesBack)
{
    Ref<Texture> managed;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, managed.Receive()), kOk);
    LockedRect lr;
    ASSERT_EQ(managed->LockRect(0, lr, nullptr, 0), kOk);
    for (uint32_t i = 0; i < 64; ++i) {
        // Red rises by 4 a texel, from 0 to 252, so no two of the 64 texels are alike and a
        // shifted or lost row changes the picture. Texel 10 goes to row 1, column 2.
        uint32_t c = PackArgb(255, i * 4, 255 - i * 3, (i * 37) & 0xFF);
        std::memcpy(static_cast<uint8_t*>(lr.bits) + (i / 8) * uint32_t(lr.pitch) + (i % 8) * 4, &c, 4);
    }
    ASSERT_EQ(managed->UnlockRect(0), kOk);
    const std::vector<Texel8> before = DrawTexture(managed.Get());
    ASSERT_EQ(before.size(), size_t(kSize * kSize));
    // The corners must differ, or a flat picture could pass the comparison after the reset.
    EXPECT_NE(before[0], before[kSize * kSize - 1]);

    Ref<VertexBuffer> dynamic;
    ASSERT_EQ(device->CreateVertexBuffer(64 * 100, Usage::Dynamic | Usage::WriteOnly, 0x4D2, Pool::Default,
                                         dynamic.Receive()),
              kOk);
    ASSERT_EQ(device->SetStreamSource(0, dynamic.Get(), 64), kOk);

    // From here the order of calls is part of the test: the first TestCooperativeLevel still
    // answers lost and the second answers not reset. A Reset before that gets the loss error, not
    // the invalid call that leftover references cause.
    control->InjectLoss(1);
    EXPECT_EQ(device->Present(nullptr, nullptr, 0), kErrDeviceLost);
    PresentParameters pp = params;
    EXPECT_EQ(device->Reset(pp), kErrDeviceLost) << "not resettable yet";
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceNotReset);
    EXPECT_EQ(device->Reset(pp), kErrInvalidCall) << "a default-pool buffer is still bound";
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), kOk);
    EXPECT_EQ(device->Reset(pp), kErrInvalidCall) << "and still referenced";
    dynamic.Reset();
    EXPECT_EQ(device->Reset(pp), kErrInvalidCall) << "the fixture still holds the back buffer";
    backBuffer.Reset();
    EXPECT_EQ(device->Reset(pp), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    ASSERT_EQ(device->GetBackBuffer(0, BackBufferType::Mono, backBuffer.Receive()), kOk);
    // DrawTexture sets its states, shader and texture again, so the comparison does not depend on
    // state that outlives the reset. It reads through backBuffer, which is why the new buffer is
    // fetched first.
    EXPECT_EQ(DrawTexture(managed.Get()), before) << "the managed texture came back from its mirror";
    EXPECT_EQ(device->Present(nullptr, nullptr, 0), kOk);
}

TEST_F(GlLoss, WhileLostDrawingLeavesThePictureAlone)
{
    ASSERT_EQ(device->Clear(0, nullptr, ClearFlag::Target, 0xFF00FF00u, 1, 0), kOk);
    control->InjectLoss();
    // A lost device still answers kOk to Clear, but the red must not arrive: index 100, which is
    // row 1, column 36, has to keep the green from before the loss.
    EXPECT_EQ(device->Clear(0, nullptr, ClearFlag::Target, 0xFFFF0000u, 1, 0), kOk);
    auto px = ReadBack();
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[100], (Texel8{0, 255, 0, 255}));
}

TEST_F(GlLoss, ResetChangesTheBackBuffer)
{
    backBuffer.Reset();
    PresentParameters pp = params;
    pp.backBufferWidth = 32;
    pp.backBufferHeight = 16;
    ASSERT_EQ(device->Reset(pp), kOk);
    ASSERT_EQ(device->GetBackBuffer(0, BackBufferType::Mono, backBuffer.Receive()), kOk);
    SurfaceDesc d;
    backBuffer->GetDesc(d);
    EXPECT_EQ(d.width, 32u);
    EXPECT_EQ(d.height, 16u);
    Viewport vp;
    device->GetViewport(vp);
    EXPECT_EQ(vp.width, 32u);
    ASSERT_EQ(device->Clear(0, nullptr, ClearFlag::Target, 0xFF112233u, 1, 0), kOk);
    auto px = ReadBack();
    // ReadBack takes its size from the surface and not from kSize. The last texel is the bottom
    // right corner, so the clear must have covered the whole new buffer.
    ASSERT_EQ(px.size(), 32u * 16u);
    EXPECT_EQ(px.back(), (Texel8{0x11, 0x22, 0x33, 255}));
}

// Focus changes reported from another thread while the device resets: the
// event watch holds the window's target while it waits for the device, and the
// reset must not wait for that target while it holds the device.
TEST(GlFocus, FocusEventsFromAnotherThreadDuringResetsDoNotDeadlock)
{
    D3D_REQUIRE_DISPLAY();
    DisplayOptions o;
    o.backend = BackendKind::Gl;
    o.useEnvironment = false;
    Ref<Display> display(CreateDisplay(kSdkVersion, o));
    ASSERT_TRUE(display);
    SDL_Window* window = SDL_CreateWindow("focus", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SetWindowResolver([window](WindowHandle h) { return h == 1 ? static_cast<void*>(window) : nullptr; });
    PresentParameters pp;
    pp.windowed = true;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    pp.deviceWindow = 1;
    Ref<Device> device;
    ASSERT_EQ(display->CreateDevice(0, DeviceType::Hardware, 1, Create::HardwareVertexProcessing, pp,
                                    device.Receive()),
              kOk);
    const uint32_t id = SDL_GetWindowID(window);
    std::atomic<bool> stop{false};
    // SDL runs event watches on the thread that pushes the event, so each push enters the watch
    // from this thread while the other one resets. Even steps report focus lost, odd steps focus
    // gained.
    std::thread reporter([&] {
        for (uint32_t i = 0; !stop.load(); ++i) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = id;
            e.window.event = (i & 1) ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
            SDL_PushEvent(&e);
            // Nothing here polls the queue, so it is emptied after every 256 pushes to keep it
            // from filling up.
            if ((i & 255) == 255) SDL_FlushEvents(SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        }
    });
    auto resets = std::async(std::launch::async, [&] {
        uint32_t ok = 0;
        for (uint32_t i = 0; i < 200; ++i) {
            PresentParameters p = pp;
            // Widths go 32, 64, 32 and so on, starting from a buffer 64 wide, so each reset
            // changes the size.
            p.backBufferWidth = 32 + (i & 1) * 32;
            if (device->Reset(p) == kOk) ++ok;
        }
        return ok;
    });
    if (resets.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "resets with focus changes from another thread deadlocked\n");
        // Returning would hang instead of failing: a future from std::async waits for its thread
        // when it is destroyed, and that thread is stuck.
        std::_Exit(1);
    }
    stop = true;
    reporter.join();
    EXPECT_EQ(resets.get(), 200u) << "windowed resets succeed whatever the focus";
    // The device goes before the resolver and the window it was created with, and queued events
    // that name the window are flushed before the window is destroyed.
    device.Reset();
    SetWindowResolver(nullptr);
    SDL_FlushEvents(SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    SDL_DestroyWindow(window);
}

TEST(GlSixteenBit, BackBufferReadsBackInTheModesFormat)
{
    D3D_REQUIRE_DISPLAY();
    DisplayOptions o;
    o.useEnvironment = false;
    Ref<Display> display(CreateDisplay(kSdkVersion, o));
    ASSERT_TRUE(display);
    PresentParameters pp;
    pp.windowed = false;
    pp.backBufferWidth = 640;
    pp.backBufferHeight = 480;
    pp.backBufferFormat = Format::R5G6B5;
    pp.swapEffect = SwapEffect::Flip;
    pp.flags = PresentFlag::LockableBackBuffer;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = Format::D16;
    Ref<Device> device;
    ASSERT_EQ(display->CreateDevice(0, DeviceType::Hardware, 0, Create::HardwareVertexProcessing, pp,
                                    device.Receive()),
              kOk);
    Rect left{0, 0, 320, 480};
    ASSERT_EQ(device->Clear(1, &left, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF8040C0u, 1, 0), kOk);
    Ref<Surface> bb;
    ASSERT_EQ(device->GetBackBuffer(0, BackBufferType::Mono, bb.Receive()), kOk);
    LockedRect lr;
    // Four texels of row 10, two on each side of the clear's edge at 320. The locked bits start at
    // column 318, so at 2 bytes a texel bytes 2 and 3 are column 319 and bytes 4 and 5 are column
    // 320.
    Rect probe{318, 10, 322, 11};
    ASSERT_EQ(bb->LockRect(lr, &probe, Lock::ReadOnly), kOk);
    uint8_t expected[2];
    WriteTexel(Format::R5G6B5, expected, Texel8{0x80, 0x40, 0xC0, 255});
    const uint8_t* p = static_cast<uint8_t*>(lr.bits);
    EXPECT_EQ(p[2], expected[0]);
    EXPECT_EQ(p[3], expected[1]);
    EXPECT_EQ(p[4] | p[5] << 8, 0) << "the clear stopped at its rectangle";
    bb->UnlockRect();
    EXPECT_EQ(device->Present(nullptr, nullptr, 0), kOk);
}

}  // namespace
}  // namespace d3d::test
