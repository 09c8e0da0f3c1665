// The transform-and-lighting rasterizer on the scripted backend's adapter
// profiles: device creation flags, buffer pools, and the mixed device's
// switch between hardware and software vertex processing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DX8ModelTestSupport.h"
#include "DX8TnLRasterizer.h"

using namespace dx8test;

namespace {

// Each test runs a rasterizer on a device scripted by a profile string, then reads creation flags,
// buffer descriptions, render states and the call journal back from it. SetUp is empty on purpose:
// a test calls Begin with its profile, which stores the string and then runs the base set-up. One
// test may do this several times, as long as TearDown runs between two Begins. The last test never
// calls Begin and activates a rasterizer of its own.
class DX8TnL : public DX8ModelFixture {
protected:
    void SetUp() override {}
    void TearDown() override
    {
        // GoogleTest runs TearDown after every test, also when a loop has already called it or
        // Begin never ran; the flag turns those calls into no-ops.
        if (!mBegun) return;
        DX8ModelFixture::TearDown();
        rasterizer.reset();
        window = nullptr;
        path = nullptr;
        mBegun = false;
    }
    void Begin(const std::string& profile)
    {
        // Stored before the base set-up runs, so that Profile() already returns the new string by
        // then.
        mProfile = profile;
        mBegun = true;
        DX8ModelFixture::SetUp();
    }
    std::string Profile() const override { return mProfile; }
    std::unique_ptr<DX8Rasterizer> MakeRasterizer() override
    {
        return std::make_unique<DX8TnLRasterizer>(UWideString("Direct3D Hardware TnL"));
    }
    uint32_t RenderState(d3d::RS state)
    {
        uint32_t v = 0;
        device->GetRenderState(state, v);
        return v;
    }
    d3d::BufferDesc Desc(unsigned long slot)
    {
        d3d::BufferDesc d;
        // The slot holds a plain resource pointer, so the slot number alone decides the cast. An
        // index buffer slot that is not listed here would be cast to a vertex buffer.
        d3d::Resource* b = rasterizer->DX(0).mDynamic[slot].buffer;
        if (slot == kDX8FFIndexBuffer || slot == kDX8VSIndexBuffer || slot == kDX8ShadowIndexBuffer)
            static_cast<d3d::IndexBuffer*>(b)->GetDesc(d);
        else
            static_cast<d3d::VertexBuffer*>(b)->GetDesc(d);
        return d;
    }
    // The names of the journal's entries from the first of `from` on.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> out;
        // Entries become name(args), which lets a test match a call together with its first
        // argument by prefix, such as "SetStreamSource(0,".
        for (const auto& e : control->Journal()) out.push_back(e.name + "(" + e.args + ")");
        return out;
    }

    std::string mProfile;
    bool mBegun = false;
};

TEST_F(DX8TnL, DevicesAreMadeForHardwareProcessingWhenTheAdapterRunsShaders)
{
    struct Case {
        const char* profile;
        uint32_t flags;
        bool hardwareShaders;
    };
    // Rows one and two share 0x44 and differ by 0x10, in step with pure_device. Row three also has
    // pure_device=1 but expects 0x84, without 0x10, because vs_version=0 leaves it no hardware
    // shaders.
    for (const Case c : {Case{"hardware_tnl=1;vs_version=1.1;pure_device=1", 0x54, true},
                         Case{"hardware_tnl=1;vs_version=1.0;pure_device=0", 0x44, true},
                         Case{"hardware_tnl=1;vs_version=0;pure_device=1", 0x84, false}}) {
        SCOPED_TRACE(c.profile);
        Begin(c.profile);
        d3d::CreationParameters p;
        ASSERT_EQ(device->GetCreationParameters(p), d3d::kOk);
        EXPECT_EQ(p.behaviorFlags, c.flags);
        EXPECT_EQ(rasterizer->GetCanDoHardwareVertexShaders(0), c.hardwareShaders);
        EXPECT_TRUE(rasterizer->GetCanDoHardwareTransformAndLight(0));
        // Fixed-function buffers in the default pool; shader buffers too,
        // unless the shaders run in software.
        EXPECT_EQ(Desc(kDX8QuadVB).pool, d3d::Pool::Default);
        EXPECT_EQ(Desc(kDX8ShadowVB).pool, d3d::Pool::Default);
        EXPECT_EQ(Desc(kDX8ModelVB0).pool, c.hardwareShaders ? d3d::Pool::Default : d3d::Pool::SystemMem);
        EXPECT_EQ(Desc(kDX8VSIndexBuffer).pool, c.hardwareShaders ? d3d::Pool::Default : d3d::Pool::SystemMem);
        EXPECT_EQ((Desc(kDX8ModelVB0).usage & d3d::Usage::SoftwareProcessing) != 0, !c.hardwareShaders);
        // The next pass needs a new device. If an ASSERT leaves the loop early, the call made by
        // GoogleTest cleans up instead.
        TearDown();
    }
}

TEST_F(DX8TnL, AMixedDeviceRunsShadersInSoftwareAndFormatsInHardware)
{
    Begin("hardware_tnl=1;vs_version=0");
    DamageVertexShaderFile("Model Bumpmapped");
    EXPECT_EQ(RenderState(d3d::RS::SoftwareVertexProcessing), 0u) << "starts in hardware processing";
    rasterizer->SetVertexShader(0, 0);
    // Bound beforehand so that a later switch has indices to bind again.
    ASSERT_EQ(rasterizer->SetIndices(static_cast<d3d::IndexBuffer*>(rasterizer->DX(0).mDynamic[kDX8FFIndexBuffer].buffer), 0, 0), 0);
    struct Case {
        unsigned long shader;
        uint32_t software, fog;
    };
    // 40's file does not assemble: it keeps a fixed-function format, so it stays in
    // hardware processing with linear vertex fog.
    for (const Case c : {Case{32, 1, d3d::FogMode::None}, Case{36, 1, d3d::FogMode::None},
                         Case{3, 0, d3d::FogMode::Linear}, Case{40, 0, d3d::FogMode::Linear},
                         Case{33, 1, d3d::FogMode::None}, Case{0, 0, d3d::FogMode::Linear}}) {
        SCOPED_TRACE(c.shader);
        // Read before the call, because a switch depends on the state the previous row left. From
        // 0 the rows give 1, 1, 0, 0, 1, 0, so 32, 3, 33 and the final 0 switch, while 36 and 40
        // do not.
        const bool switching = RenderState(d3d::RS::SoftwareVertexProcessing) != c.software;
        control->ClearJournal();
        rasterizer->SetVertexShader(c.shader, 0);
        EXPECT_EQ(rasterizer->GetVertexShader(0), c.shader);
        EXPECT_EQ(RenderState(d3d::RS::SoftwareVertexProcessing), c.software);
        EXPECT_EQ(RenderState(d3d::RS::FogVertexMode), c.fog);
        const auto calls = Calls();
        // The journal's size stands for "not found". The handle keeps its first match, stream and
        // indices their last, so the checks below prove that even the last rebinding precedes the
        // first handle, and a missing rebinding fails them too.
        size_t shader = calls.size(), stream = calls.size(), indices = calls.size();
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind("SetVertexShader(", 0) == 0 && shader == calls.size()) shader = i;
            if (calls[i].rfind("SetStreamSource(0,", 0) == 0) stream = i;
            if (calls[i].rfind("SetIndices(", 0) == 0) indices = i;
        }
        ASSERT_LT(shader, calls.size());
        if (switching) {
            EXPECT_LT(stream, shader) << "stream 0 bound again before the handle";
            EXPECT_LT(indices, shader) << "the indices too";
        } else {
            EXPECT_EQ(stream, calls.size()) << "no rebinding without a switch";
        }
    }
}

// The four picks mix numbers that run in software and in hardware on the mixed device above.
// Finding four SetVertexShader calls shows that the picks reached the device, so the two zero
// counts mean something.
TEST_F(DX8TnL, APureDeviceNeverSwitches)
{
    Begin("hardware_tnl=1;vs_version=1.1;pure_device=1");
    control->ClearJournal();
    for (unsigned long shader : {32ul, 0ul, 36ul, 3ul}) rasterizer->SetVertexShader(shader, 0);
    EXPECT_EQ(control->Count("SetRenderState", "SoftwareVertexProcessing, 1"), 0u);
    EXPECT_EQ(control->Count("SetRenderState", "SoftwareVertexProcessing, 0"), 0u);
    EXPECT_EQ(control->Count("SetVertexShader"), 4u);
}

TEST_F(DX8TnL, TheTransformAndLightingBuildServesOnlyItsAdapters)
{
    // Two adapters are offered and one screen is expected, the one with hardware_tnl=1. As Begin
    // was not called, TearDown does nothing here and the test has to deactivate and reset the
    // display options itself.
    UseAdapters({Adapter("hardware_tnl=0"), Adapter("hardware_tnl=1;vs_version=1.1")});
    DX8TnLRasterizer tnl{UWideString("Direct3D Hardware TnL")};
    ASSERT_EQ(tnl.Activate(), 0);
    EXPECT_EQ(tnl.GetScreenCount(), 1u);
    tnl.Deactivate();
    d3d::SetDefaultDisplayOptions(nullptr);
}

} // namespace
