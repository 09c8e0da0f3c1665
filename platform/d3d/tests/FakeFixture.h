#pragma once
// A fake display with scripted adapters, and a device on it.

#include <gtest/gtest.h>

#include "platform/d3d/Display.h"
#include "platform/d3d/TestControl.h"

namespace d3d::test {

inline AdapterProfile FakeProfile()
{
    AdapterProfile p = DefaultAdapterProfile();
    p.identifier.description = "Scripted Adapter";
    p.identifier.vendorId = 0x1234;
    p.identifier.deviceId = 0x5678;
    return p;
}

inline Display* MakeFakeDisplay(std::vector<AdapterProfile> adapters = {FakeProfile()})
{
    DisplayOptions o;
    o.backend = BackendKind::Fake;
    o.adapters = std::move(adapters);
    o.useEnvironment = false;
    return CreateDisplay(kSdkVersion, o);
}

inline PresentParameters Windowed(uint32_t w = 64, uint32_t h = 64, bool depth = true)
{
    PresentParameters pp;
    pp.windowed = true;
    pp.backBufferWidth = w;
    pp.backBufferHeight = h;
    pp.swapEffect = SwapEffect::Copy;
    pp.enableAutoDepthStencil = depth;
    pp.autoDepthStencilFormat = Format::D24S8;
    pp.flags = PresentFlag::LockableBackBuffer;
    return pp;
}

class FakeDevice : public ::testing::Test {
protected:
    void SetUp() override { Create(FakeProfile(), Create::HardwareVertexProcessing); }
    void Create(const AdapterProfile& profile, uint32_t flags, PresentParameters pp = Windowed())
    {
        device.Reset();
        display = Ref<Display>(MakeFakeDisplay({profile}));
        ASSERT_TRUE(display);
        params = pp;
        ASSERT_EQ(display->CreateDevice(0, DeviceType::Hardware, 0, flags, params, device.Receive()), kOk);
        control = GetTestControl(device.Get());
    }
    Ref<Display> display;
    Ref<Device> device;
    PresentParameters params;
    TestControl* control = nullptr;
};

}  // namespace d3d::test
