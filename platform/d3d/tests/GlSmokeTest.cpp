/*
 * Clears a small target, draws one red screen-space triangle through the device that the fixture
 * supplies, and reads the pixels back to check one covered and one uncovered position.
 */
#include "platform/d3d/tests/GlFixture.h"

namespace d3d::test {
namespace {

struct TlVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
};

TEST_F(GlDevice, ClearsAndDrawsATriangle)
{
    ASSERT_EQ(device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF102030u, 1, 0), kOk);
    ASSERT_EQ(device->BeginScene(), kOk);
    device->SetRenderState(RS::CullMode, Cull::None);
    device->SetRenderState(RS::Lighting, 0);
    device->SetTextureStageState(0, TSS::ColorOp, TexOp::SelectArg2);
    device->SetVertexShader(Fvf::XyzRhw | Fvf::Diffuse);
    // Pixel centres lie at whole coordinates, so corners at -0.5 and 31.5 put the two legs half a
    // pixel outside pixels 0 and 31.
    const TlVertex tri[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000u}, {31.5f, -0.5f, 0.5f, 1, 0xFFFF0000u},
                             {-0.5f, 31.5f, 0.5f, 1, 0xFFFF0000u}};
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(TlVertex)), kOk);
    ASSERT_EQ(device->EndScene(), kOk);
    auto px = ReadBack();
    ASSERT_EQ(px.size(), size_t(kSize * kSize));
    EXPECT_EQ(px[0], (Texel8{255, 0, 0, 255}));
    EXPECT_EQ(px[63 * 64 + 63], (Texel8{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(device->Present(nullptr, nullptr, 0), kOk);
    std::printf("renderer: %s\n", control->RendererName().c_str());
}

}  // namespace
}  // namespace d3d::test
