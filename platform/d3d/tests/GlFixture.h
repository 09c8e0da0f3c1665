/*
 * Gives tests an OpenGL-backed device with a lockable back buffer and a way to read that buffer as
 * texels. SetUp goes through the display check and then MakeDevice, which replaces the display,
 * device, back buffer and test control that the tests share. ReadBack works on whatever surface
 * backBuffer holds, so a test that resets the device has to fetch the buffer again. TearDown lets
 * go of the surface before its device and of the device before its display.
 */
#pragma once
// A device on the OpenGL backend drawing into a 64 x 64 back buffer, with
// read-back helpers. Without any display server the tests skip, except in CI
// (CI set), where they fail.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/d3d/Display.h"
#include "platform/d3d/Formats.h"
#include "platform/d3d/TestControl.h"

namespace d3d::test {

inline bool NoDisplayServer()
{
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (!d || !*d) && (!w || !*w);
}

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in;
// it therefore fits only functions that return void. In CI the FAIL returns first and the skip is
// not reached.
#define D3D_REQUIRE_DISPLAY()                                                                        \
    do {                                                                                             \
        if (::d3d::test::NoDisplayServer()) {                                                        \
            if (std::getenv("CI")) FAIL() << "no display server: run the tests through scripts/run-tests"; \
            GTEST_SKIP() << "no display server (DISPLAY unset); run through scripts/run-tests";       \
        }                                                                                            \
    } while (0)

class GlDevice : public ::testing::Test {
protected:
    static constexpr uint32_t kSize = 64;

    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        MakeDevice(Create::HardwareVertexProcessing);
    }

    void MakeDevice(uint32_t flags, PresentParameters pp = Params())
    {
        // The back buffer is the device's: let go of it first.
        backBuffer.Reset();
        device.Reset();
        DisplayOptions o;
        o.backend = BackendKind::Gl;
        o.useEnvironment = false;
        display = Ref<Display>(CreateDisplay(kSdkVersion, o));
        ASSERT_TRUE(display) << "the OpenGL display could not start (see stderr)";
        params = pp;
        ASSERT_EQ(display->CreateDevice(0, DeviceType::Hardware, 0, flags, params, device.Receive()), kOk);
        control = GetTestControl(device.Get());
        ASSERT_EQ(device->GetBackBuffer(0, BackBufferType::Mono, backBuffer.Receive()), kOk);
    }

    static PresentParameters Params()
    {
        PresentParameters pp;
        pp.windowed = true;
        pp.backBufferWidth = kSize;
        pp.backBufferHeight = kSize;
        pp.swapEffect = SwapEffect::Discard;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = Format::D24S8;
        pp.flags = PresentFlag::LockableBackBuffer;
        return pp;
    }

    // The back buffer as texels, row by row.
    std::vector<Texel8> ReadBack()
    {
        std::vector<Texel8> out;
        LockedRect lr;
        SurfaceDesc d;
        backBuffer->GetDesc(d);
        EXPECT_EQ(backBuffer->LockRect(lr, nullptr, Lock::ReadOnly), kOk);
        // Without locked bits the result is empty, so callers check the size before they index.
        if (!lr.bits) return out;
        const uint32_t bpp = GetFormatInfo(d.format).bitsPerPixel / 8;
        // Rows are pitch bytes apart, which can be more than width times bpp. With 4 bytes a texel
        // and a pitch of 256, texel (2, 1) is at 256 + 8 = 264.
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
                out.push_back(ReadTexel(d.format, static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * bpp));
        backBuffer->UnlockRect();
        return out;
    }

    void TearDown() override
    {
        backBuffer.Reset();
        device.Reset();
        display.Reset();
    }

    Ref<Display> display;
    Ref<Device> device;
    Ref<Surface> backBuffer;
    PresentParameters params;
    TestControl* control = nullptr;
};

}  // namespace d3d::test
