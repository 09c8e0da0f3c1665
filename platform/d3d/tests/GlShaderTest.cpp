// Assembled shaders, translated to GLSL and drawn on OpenGL, against the CPU
// interpreter of the same tokens: each program colours a full-screen quad
// with one value, compared channel by channel within one step.

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/d3d/GlslShaderTranslator.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ShaderInterpreter.h"
#include "platform/d3dx/PXShaderAssembler.h"

namespace d3d::test {
namespace {

// 28 bytes without padding: three floats for vertex register 0 and four for register 1, the layout
// that Draw declares.
struct QuadVertex {
    float x, y, z;
    float data[4];
};

// The value as an 8-bit channel holds it: -0.5 gives 0, 2 gives 255 and 0.25 gives 63.75, rounded
// to 64. NaN is caught first because neither the clamp nor the rounding gives it a defined result.
uint8_t Byte(float v)
{
    if (std::isnan(v)) return 0;
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

class GlShaders : public GlDevice {
protected:
    void SetUp() override
    {
        GlDevice::SetUp();
        // A skip or a failed ASSERT in the base SetUp returns only from that function, so without
        // this check the code would go on with a null device.
        if (IsSkipped() || HasFatalFailure()) return;
        // The translator is a member of this fixture and is registered by address, so TearDown
        // takes it out again before the fixture is destroyed.
        SetShaderTranslator(&translator);
        device->SetRenderState(RS::CullMode, Cull::None);
        device->SetRenderState(RS::ZEnable, 0);
        device->SetRenderState(RS::Lighting, 0);
        // Without a pixel shader the quad shows the diffuse colour.
        device->SetTextureStageState(0, TSS::ColorOp, TexOp::SelectArg1);
        device->SetTextureStageState(0, TSS::ColorArg1, Arg::Diffuse);
        // Values run from -0.25 to 0.75 in steps of 1/16, which floats hold exactly, and the four
        // channels of a register differ, so a wrong swizzle or register shows. c3, for example, is
        // (0, 0.1875, 0.375, 0.5625).
        for (int i = 0; i < 96; ++i)
            for (int k = 0; k < 4; ++k) vsc[i][k] = float((i * 7 + k * 3) % 17) / 16.0f - 0.25f;
    }
    void TearDown() override
    {
        SetShaderTranslator(nullptr);
        GlDevice::TearDown();
    }

    // A failed assembly is recorded but does not stop the caller, which is why the tests check for
    // empty tokens before using them. The values of def lines come back through constants, for the
    // caller to put in the declaration.
    std::vector<uint32_t> Assemble(const std::string& text, std::vector<uint32_t>* constants = nullptr)
    {
        d3dx::PXAssembledShader out;
        EXPECT_TRUE(d3dx::PXAssembleShader(text, out)) << text << "\n" << out.errors;
        if (constants) *constants = out.constants;
        return out.tokens;
    }

    // Draws the quad with the vertex shader and pixel shader (0: none) and
    // gives the centre pixel.
    Texel8 Draw(const std::vector<uint32_t>& vs, const std::vector<uint32_t>& vsConstants, const uint32_t* ps,
                const float data[4])
    {
        std::vector<uint32_t> decl = {Decl::Stream(0), Decl::Register(0, Decl::Float3), Decl::Register(1, Decl::Float4)};
        // Constants from def lines travel in the declaration, so they have to stand before its end
        // token.
        decl.insert(decl.end(), vsConstants.begin(), vsConstants.end());
        decl.push_back(Decl::End());
        uint32_t vh = 0, ph = 0;
        EXPECT_EQ(device->CreateVertexShader(decl.data(), vs.data(), vh, 0), kOk);
        if (ps) {
            EXPECT_EQ(device->CreatePixelShader(ps, ph), kOk);
        }
        // The upload comes before SetVertexShader, so that constants in the declaration are loaded
        // over it. In the other order the uploaded c30 would replace the one from a def line.
        device->SetVertexShaderConstant(0, vsc, 96);
        device->SetPixelShaderConstant(0, psc, 8);
        EXPECT_EQ(device->SetVertexShader(vh), kOk);
        EXPECT_EQ(device->SetPixelShader(ph), kOk);
        device->Clear(0, nullptr, ClearFlag::Target, 0xFF000000u, 1, 0);
        QuadVertex q[4];
        const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            q[i] = QuadVertex{xy[i][0], xy[i][1], 0.5f, {}};
            // All four corners carry the same data, so the colour is constant over the quad and
            // any covered pixel would do.
            std::memcpy(q[i].data, data, 16);
        }
        EXPECT_EQ(device->BeginScene(), kOk);
        EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(QuadVertex)), kOk);
        device->EndScene();
        auto pixels = ReadBack();
        // The handles are taken out of use before they are deleted.
        device->SetVertexShader(0x002);
        device->SetPixelShader(0);
        if (vh) device->DeleteVertexShader(vh);
        if (ph) device->DeletePixelShader(ph);
        // Index 32 * 64 + 32 = 2080 is the centre of the fixture's back buffer; this does not fit
        // a buffer of another size.
        return pixels.empty() ? Texel8{} : pixels[32 * kSize + 32];
    }

    // Compares red, green and blue only; alpha takes no part. One step of difference is let
    // through because the two sides round separately: a wanted 0.25 becomes 64, so 63 to 65 pass.
    void ExpectNear(const Texel8& got, const float want[4], const std::string& what)
    {
        const uint8_t w[4] = {Byte(want[0]), Byte(want[1]), Byte(want[2]), Byte(want[3])};
        const uint8_t g[3] = {got.r, got.g, got.b};
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(int(g[i]) - int(w[i])), 1)
                << what << "\n channel " << i << ": got " << int(g[i]) << ", want " << int(w[i]) << " (" << want[i] << ")";
    }

    GlslShaderTranslator translator;
    // Both sides have to see the same constants: Draw uploads these arrays, and the tests give the
    // interpreter the same values. A test that changes them must do so before its draw.
    float vsc[96][4] = {};
    float psc[8][4] = {};
};

// Each vertex program computes oD0 from v1 = (0.75, 0.25, -0.5, 2) and the constants.
TEST_F(GlShaders, VertexInstructionsMatchTheInterpreter)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* body;
        float data[4];
    };
    // An infinity or NaN cannot be told apart in a colour, so those cases compare it with a
    // constant and draw 0 or 1. With v1.x = 0, rcp gives +infinity, c1 is below it, and slt makes
    // each channel 1, read back as 255. For relative addressing, 3.75 rounds down to 3 and reads
    // c23, -0.5 rounds down to -1 and reads c19, and 7 + 90 = 97 lies past the last register.
    const Case cases[] = {
        {"mov oD0, v1", {0.75f, 0.25f, -0.5f, 2}},
        {"mov oD0, v1.wzyx", {0.75f, 0.25f, -0.5f, 2}},
        {"mov oD0, -v1.z", {0.75f, 0.25f, -0.5f, 2}},
        {"add oD0, v1, c3", {0.75f, 0.25f, -0.5f, 2}},
        {"sub oD0.xz, v1, c4", {0.75f, 0.25f, -0.5f, 2}},
        {"mad oD0, v1, c5, c5", {0.75f, 0.25f, -0.5f, 2}},
        {"mul oD0, v1, c6", {0.75f, 0.25f, -0.5f, 2}},
        {"rcp oD0, v1.w", {0.75f, 0.25f, -0.5f, 2}},
        {"rcp r0, v1.x\nslt oD0, c1, r0", {0, 0.25f, -0.5f, 2}},          // 1/0 is +infinity
        {"rcp r0, v1.x\nsge oD0, r0, c0", {nan, 0.25f, -0.5f, 2}},        // NaN compares false
        {"rsq oD0, v1.w", {0.75f, 0.25f, -0.5f, 4}},
        {"rsq r0, v1.y\nslt oD0, c1, r0", {0.75f, 0, -0.5f, 2}},
        {"rsq r0, v1.x\nsge oD0.y, c0, r0\nslt oD0.x, c1, r0", {inf, 1, 1, 1}},
        {"dp3 oD0, v1, c7", {0.75f, 0.25f, -0.5f, 2}},
        {"dp4 oD0, v1, c8", {0.75f, 0.25f, -0.5f, 2}},
        {"min oD0, v1, c9", {0.75f, 0.25f, -0.5f, 2}},
        {"max oD0, v1, c9", {0.75f, 0.25f, -0.5f, 2}},
        {"slt oD0, v1, c10", {0.75f, 0.25f, -0.5f, 2}},
        {"sge oD0, v1, c10", {0.75f, 0.25f, -0.5f, 2}},
        {"exp r0, v1.z\nmul oD0, r0, c3", {0.75f, 0.25f, -0.5f, 2}},
        {"log r0, v1.w\nmul oD0, r0, c3", {0.75f, 0.25f, -0.5f, 0.5f}},
        {"log r0, v1.x\nslt oD0, r0, c0", {0, 0.25f, -0.5f, 2}},          // log of 0 is -infinity
        {"log r0, v1.x\nsge oD0, r0, c0", {inf, 0.25f, -0.5f, 2}},
        {"expp oD0, v1.w", {0.75f, 0.25f, -0.5f, -0.25f}},
        {"logp r0, v1.w\nmul oD0, r0, c3", {0.75f, 0.25f, -0.5f, 3}},
        {"lit oD0, v1", {0.75f, 0.25f, -0.5f, 2}},
        {"lit oD0, v1", {-0.75f, 0.25f, -0.5f, 2}},
        {"dst oD0, v1, c11", {0.75f, 0.25f, -0.5f, 2}},
        {"frc oD0, v1", {1.75f, -0.25f, 3.5f, 2}},
        {"m4x4 oD0, v1, c12", {0.75f, 0.25f, -0.5f, 2}},
        {"m4x3 oD0.xyz, v1, c12", {0.75f, 0.25f, -0.5f, 2}},
        {"m3x4 oD0, v1, c12", {0.75f, 0.25f, -0.5f, 2}},
        {"m3x3 oD0.xyz, v1, c12", {0.75f, 0.25f, -0.5f, 2}},
        {"m3x2 oD0.xy, v1, c12", {0.75f, 0.25f, -0.5f, 2}},
        {"mov a0.x, v1.w\nmov oD0, c[a0.x + 20]", {0.75f, 0.25f, -0.5f, 3.75f}},   // rounds down to 3
        {"mov a0.x, v1.z\nmov oD0, c[a0.x + 20]", {0.75f, 0.25f, -0.5f, 2}},       // -1
        {"mov a0.x, v1.w\nmov oD0, c[a0.x + 90]", {0.75f, 0.25f, -0.5f, 7}},       // past c95: zero
        {"mov a0.x, v1.w\nm3x3 oD0.xyz, v1, c[a0.x + 2]", {0.75f, 0.25f, -0.5f, 2}},
        {"def c30, 0.125, 0.5, 0.875, 1\nmul oD0, c30, v1.x", {0.75f, 0.25f, -0.5f, 2}},
        {"mov oD1, v1\nmov oT0, v1\nmov oFog.x, v1.x\nmov oD0, v1.y", {0.75f, 0.25f, -0.5f, 2}},
    };
    for (const auto& c : cases) {
        std::string text = std::string("vs.1.1\nmov oPos, v0\n") + c.body;
        std::vector<uint32_t> constants;
        auto tokens = Assemble(text, &constants);
        ASSERT_FALSE(tokens.empty());
        VsRun run;
        // Declared constants come in groups of five words: a token with the register in its low
        // seven bits, then the bits of four floats. The c30 case gives one group, copied as 16
        // bytes into run.c[30]. They go in after vsc, the same order as in Draw.
        std::memcpy(run.c, vsc, sizeof vsc);
        // declaration constants load over the uploaded ones
        for (size_t i = 0; i + 4 < constants.size() + 1 && i < constants.size(); i += 5)
            std::memcpy(run.c[constants[i] & 0x7F], &constants[i + 1], 16);
        // The position is declared with three floats, and the missing w reads as 1.
        run.v[0][3] = 1;
        std::memcpy(run.v[1], c.data, 16);
        ASSERT_TRUE(RunVertexShader(tokens.data(), run));
        ExpectNear(Draw(tokens, constants, nullptr, c.data), run.d[0], c.body);
    }
}

// Each pixel program computes r0 from v0, v1 (the vertex colours), t0/t1 and
// c0 to c7.
TEST_F(GlShaders, PixelInstructionsMatchTheInterpreter)
{
    const float d0[4] = {0.75f, 0.25f, 0.5f, 0.625f}, d1[4] = {0.125f, 0.875f, 0.375f, 0.25f};
    // Some values lie outside [-1, 1] on purpose, to show the range limit on constants. In add_d2
    // with c2, red 2 reads as 1, so (0.75 + 1) / 2 = 0.875 gives 223; without the limit it would
    // be 1.375 and clamp to 255.
    const float constants[8][4] = {{0.5f, 0.25f, 0.75f, 1}, {-0.5f, 1, 0.25f, 0.5f}, {2, -3, 0.5f, 0.125f},
                                   {0.1f, 0.2f, 0.3f, 0.4f}, {1, 0, 0, 0.75f}, {0, 1, 0, 0.25f},
                                   {0.6f, 0.4f, 0.8f, 0.2f}, {-1, -0.25f, 0.25f, 0.6f}};
    std::memcpy(psc, constants, sizeof psc);
    struct Case {
        const char* version;
        const char* body;
    };
    // The chain of mul_x4 shows the limit of 8 on temporaries. Red of c6 goes 1.44, 3.456, then
    // 8.2944 held to 8, and the last step gives 8 * 0.1 / 2 = 0.4, or 102. Unlimited it would be
    // 106, outside the one step that ExpectNear allows.
    const Case cases[] = {
        {"ps.1.1", "mov r0, v0"},
        {"ps.1.1", "add r0, v0, v1"},
        {"ps.1.1", "add_d2 r0, v0, c2"},             // constants read within [-1, 1]
        {"ps.1.1", "sub r0, v0, c1"},
        {"ps.1.1", "mul_x2 r0, v0, v1"},
        {"ps.1.1", "mul_x4 r0, v0, v1"},
        {"ps.1.1", "mad r0, v0, c0, v1"},
        {"ps.1.1", "mad_sat r0, v0_bx2, c3, -v1_bias"},
        {"ps.1.1", "mov r0, 1-v0"},
        {"ps.1.1", "dp3 r0, v0_bx2, v1_bx2"},
        {"ps.1.1", "dp3_sat r0, v0_bx2, v1_bx2"},
        {"ps.1.1", "lrp r0, v0.a, v1, c0"},
        {"ps.1.1", "mov r0, v0.a"},
        {"ps.1.1", "mov r1, v1\ncnd r0, r1.a, v0, c0"},
        {"ps.1.1", "mov r0, v0\ncnd r0, r0.a, c6, c0"},
        {"ps.1.1", "mul r0.rgb, v0, v1\n+mov r0.a, c7"},
        {"ps.1.1", "mov r0, v0\nmul r0.rgb, v1, c0\n+add r0.a, r0.b, c7"},   // the pair reads r0.b first
        {"ps.1.1", "def c5, 0.25, 0.5, 0.75, 1\nmul r0, v0, c5"},
        {"ps.1.1", "mul_x4 r1, c6, c6\nmul_x4 r1, r1, c6\nmul_x4 r1, r1, c6\nmul_d2 r0, r1, c3"},  // within +-8
        {"ps.1.2", "dp4 r0, v0, c0"},
        {"ps.1.2", "cmp r0, c1, v0, v1"},
        {"ps.1.1", "texcoord t0\ntexcoord t1\nmul r0, t0, t1"},
        {"ps.1.4", "texcrd r0.rgb, t0\ntexcrd r1.rgb, t1\nadd r0, r0, r1"},
        {"ps.1.4", "mov_x8 r0, c3\nmul_d8 r1, r0, v0\nmov r0, r1"},
        {"ps.1.4", "mov r0, v0.g"},
        {"ps.1.4", "cnd r0, c6, v0, v1"},
        {"ps.1.4", "mad r0, v0_x2, c0, -c1"},
        {"ps.1.4", "texcrd r1.rgb, t0\nphase\nmul r0, r1, v0"},
    };
    const float t0[4] = {0.25f, 0.5f, 0.75f, 1}, t1[4] = {0.5f, 0.125f, 0.25f, 1};
    // This vertex program does not read v1. The colours and texture coordinates come from c40 to
    // c43, so one vertex shader serves all the cases and the interpreter can be given the same
    // numbers directly.
    const float data[4] = {0, 0, 0, 0};
    auto vs = Assemble("vs.1.1\nmov oPos, v0\nmov oD0, c40\nmov oD1, c41\nmov oT0, c42\nmov oT1, c43");
    std::memcpy(vsc[40], d0, 16);
    std::memcpy(vsc[41], d1, 16);
    std::memcpy(vsc[42], t0, 16);
    std::memcpy(vsc[43], t1, 16);
    for (const auto& c : cases) {
        auto ps = Assemble(std::string(c.version) + "\n" + c.body);
        ASSERT_FALSE(ps.empty());
        PsRun run;
        std::memcpy(run.v[0], d0, 16);
        std::memcpy(run.v[1], d1, 16);
        std::memcpy(run.t[0], t0, 16);
        std::memcpy(run.t[1], t1, 16);
        std::memcpy(run.c, constants, sizeof constants);
        ASSERT_TRUE(RunPixelShader(ps.data(), run));
        ExpectNear(Draw(vs, {}, ps.data(), data), run.out, std::string(c.version) + "\n" + c.body);
    }
}


// The built-in model shader lit by one directional light against the
// fixed-function lighting of the same vertices.
TEST_F(GlShaders, ModelOneLightMatchesFixedFunctionLighting)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    // Without the source directory in the environment the test fails; it does not skip.
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/data/shaders/Model 1 Light.vsh");
    std::stringstream text;
    text << in.rdbuf();
    auto vs = Assemble(text.str());
    ASSERT_FALSE(vs.empty());

    // One layout for both passes, 36 bytes: the FVF code describes it to the fixed-function draw
    // and the declaration to the shader draw, so any change here has to be made in both.
    struct Vertex {
        float x, y, z, nx, ny, nz;
        uint32_t diffuse;
        float u, v;
    };
    const float n[3] = {0.36f, 0.48f, 0.8f};  // unit length
    const uint32_t colour = 0xFFC08040u;       // a, r, g, b
    Vertex q[4];
    const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) q[i] = Vertex{xy[i][0], xy[i][1], 0.5f, n[0], n[1], n[2], colour, 0, 0};
    // Also of unit length, so neither pass depends on normalization. Against the normal, the
    // reversed direction gives 0.48 * 0.6 + 0.8 * 0.8 = 0.928.
    const float dir[3] = {0.0f, -0.6f, -0.8f};  // the way the light travels
    const float lightColour[4] = {0.5f, 0.4f, 0.3f, 1};
    const uint32_t ambient = 0xFF202020u;

    // Fixed function: vertex colour as diffuse and ambient material.
    d3d::Light l;
    l.type = LightType::Directional;
    l.diffuse = ColorValue{lightColour[0], lightColour[1], lightColour[2], 1};
    l.direction = Vector3{dir[0], dir[1], dir[2]};
    ASSERT_EQ(device->SetLight(0, l), kOk);
    ASSERT_EQ(device->LightEnable(0, true), kOk);
    device->SetRenderState(RS::Lighting, 1);
    device->SetRenderState(RS::Ambient, ambient);
    device->SetRenderState(RS::ColorVertex, 1);
    // With both sources set to the vertex colour, the light and the ambient term are multiplied by
    // the same colour, and the device's own material values for them do not enter.
    device->SetRenderState(RS::DiffuseMaterialSource, MaterialSource::Color1);
    device->SetRenderState(RS::AmbientMaterialSource, MaterialSource::Color1);
    const uint32_t fvf = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Tex(1);
    ASSERT_EQ(device->SetVertexShader(fvf), kOk);
    device->Clear(0, nullptr, ClearFlag::Target, 0xFF000000u, 1, 0);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(Vertex)), kOk);
    device->EndScene();
    // Read now, because the shader pass clears and draws into the same back buffer.
    const Texel8 fixed = ReadBack()[32 * kSize + 32];
    device->SetRenderState(RS::Lighting, 0);

    // The shader: identity transformation, the light's reversed direction and
    // colour, the ambient colour, a white material.
    std::memset(vsc, 0, sizeof vsc);
    // The registers from here on are those the shader file reads. The memset has removed the
    // pattern from SetUp, so a register not set below is zero.
    for (int i = 0; i < 4; ++i) vsc[1][i] = 1;
    for (int r = 0; r < 4; ++r) vsc[4 + r][r] = 1;
    for (int i = 0; i < 3; ++i) vsc[23][i] = 0x20 / 255.0f;
    for (int i = 0; i < 4; ++i) vsc[25][i] = 1;
    vsc[26][0] = vsc[26][1] = 1;
    // Turned round to point towards the light, so that its product with the normal is positive for
    // a lit face.
    for (int i = 0; i < 3; ++i) vsc[31][i] = -dir[i];
    std::memcpy(vsc[32], lightColour, 16);
    vsc[22][1] = 1;
    vsc[22][2] = 1;
    // Built by hand because Draw declares only a position and four floats. The entries follow the
    // order of the members in Vertex, while the register numbers are the shader's inputs.
    std::vector<uint32_t> decl = {Decl::Stream(0), Decl::Register(0, Decl::Float3), Decl::Register(2, Decl::Float3),
                                  Decl::Register(4, Decl::Color), Decl::Register(5, Decl::Float2), Decl::End()};
    uint32_t vh = 0;
    ASSERT_EQ(device->CreateVertexShader(decl.data(), vs.data(), vh, 0), kOk);
    device->SetVertexShaderConstant(0, vsc, 96);
    ASSERT_EQ(device->SetVertexShader(vh), kOk);
    device->Clear(0, nullptr, ClearFlag::Target, 0xFF000000u, 1, 0);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(Vertex)), kOk);
    device->EndScene();
    const Texel8 shaded = ReadBack()[32 * kSize + 32];
    device->SetVertexShader(0x002);
    device->DeleteVertexShader(vh);

    EXPECT_LE(std::abs(int(fixed.r) - int(shaded.r)), 1) << int(fixed.r) << " " << int(shaded.r);
    EXPECT_LE(std::abs(int(fixed.g) - int(shaded.g)), 1) << int(fixed.g) << " " << int(shaded.g);
    EXPECT_LE(std::abs(int(fixed.b) - int(shaded.b)), 1) << int(fixed.b) << " " << int(shaded.b);
    // Two black pictures would also agree, so the sum is checked. Red should be about 0.753 * (0.5
    // * 0.928 + 0.125) = 0.444, or 113; with green near 64 and blue near 26 the sum is about 203.
    EXPECT_GT(int(fixed.r) + int(fixed.g) + int(fixed.b), 60) << "the scene is lit";
}

// Texture instructions with single-colour textures: what reaches each stage's
// register, through every addressing instruction's GLSL.
TEST_F(GlShaders, TextureInstructionsMatchTheInterpreter)
{
    // Each texture is a single texel, so any coordinates fetch the same colour. The cases
    // therefore check which stage is sampled and what is done with the result, not the coordinates
    // that an instruction computes.
    const uint32_t colours[4] = {0xFF4080C0u, 0x80C06020u, 0xFF10E070u, 0x40FF8000u};  // A, R, G, B
    Ref<Texture> textures[4];
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, textures[i].Receive()), kOk);
        LockedRect lr;
        ASSERT_EQ(textures[i]->LockRect(0, lr, nullptr, 0), kOk);
        std::memcpy(lr.bits, &colours[i], 4);
        ASSERT_EQ(textures[i]->UnlockRect(0), kOk);
        ASSERT_EQ(device->SetTexture(i, textures[i].Get()), kOk);
    }
    // The stage an instruction writes is the stage whose texture it samples: after the two pads,
    // texm3x3tex t3 has to show the fourth colour. In the texkill case no component of t0 is
    // negative, so the pixel stays and c0 is drawn.
    const char* cases[] = {
        "ps.1.1\ntex t0\nmov r0, t0",
        "ps.1.1\ntex t0\ntex t1\nmul r0, t0, t1",
        "ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1",
        "ps.1.1\ntex t0\ntexbeml t1, t0\nadd r0, t1, t0",
        "ps.1.1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1",
        "ps.1.1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1",
        "ps.1.1\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2\nmov r0, t2",
        "ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3",
        "ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0\nmov r0, t3",
        "ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3",
        "ps.1.2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1",
        "ps.1.2\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1",
        "ps.1.2\ntexcoord t0\ntexkill t0\nmov r0, c0",
        "ps.1.4\ntexld r0, t0\ntexld r1, t1\nmul r0, r0, r1",
        "ps.1.4\ntexld r2, t0\nphase\ntexld r3, r2\nmov r0, r3",
        "ps.1.4\ntexld r1, t1\nmov r0, r1\nbem r0.rg, c0, r1",
    };
    const float t0[4] = {0.25f, 0.5f, 0.75f, 1}, t1[4] = {0.5f, 0.125f, 0.25f, 1};
    // The interpreter's t registers below repeat this assignment: stages 0 and 3 get c42, stages 1
    // and 2 get c43.
    auto vs = Assemble("vs.1.1\nmov oPos, v0\nmov oD0, c40\nmov oT0, c42\nmov oT1, c43\nmov oT2, c43\nmov oT3, c42");
    std::memcpy(vsc[42], t0, 16);
    std::memcpy(vsc[43], t1, 16);
    const float c0[4] = {0.25f, 0.5f, 0.75f, 0.5f};
    std::memcpy(psc[0], c0, 16);
    const float data[4] = {};
    for (const char* text : cases) {
        auto ps = Assemble(text);
        ASSERT_FALSE(ps.empty());
        PsRun run;
        std::memcpy(run.t[0], t0, 16);
        std::memcpy(run.t[1], t1, 16);
        std::memcpy(run.t[2], t1, 16);
        std::memcpy(run.t[3], t0, 16);
        std::memcpy(run.c, psc, sizeof psc);
        for (int i = 0; i < 4; ++i) {
            // The texel is packed as A, R, G, B from the top byte, while the register is in r, g,
            // b, a order: 0xFF4080C0 becomes (0x40, 0x80, 0xC0, 0xFF) / 255.
            run.tex[i][0] = float((colours[i] >> 16) & 0xFF) / 255.0f;
            run.tex[i][1] = float((colours[i] >> 8) & 0xFF) / 255.0f;
            run.tex[i][2] = float(colours[i] & 0xFF) / 255.0f;
            run.tex[i][3] = float(colours[i] >> 24) / 255.0f;
        }
        ASSERT_TRUE(RunPixelShader(ps.data(), run));
        // A killed pixel writes nothing, so the colour that Draw clears to is what remains.
        const float black[4] = {0, 0, 0, 1};
        ExpectNear(Draw(vs, {}, ps.data(), data), run.killed ? black : run.out, text);
    }
    for (uint32_t i = 0; i < 4; ++i) device->SetTexture(i, nullptr);
}

// texbem moves the second stage's coordinates by its bump matrix times the
// first stage's (du, dv): (0.25, 0.25) + M (1, 0) picks the texel of a 2 x 2
// texture.
TEST_F(GlShaders, TexbemPerturbsThroughTheDestinationStagesMatrix)
{
    Ref<Texture> offset, texels;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, offset.Receive()), kOk);
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, texels.Receive()), kOk);
    LockedRect lr;
    ASSERT_EQ(offset->LockRect(0, lr, nullptr, 0), kOk);
    const uint32_t du = 0xFFFF0000u;  // (du, dv) = (1, 0)
    std::memcpy(lr.bits, &du, 4);
    offset->UnlockRect(0);
    const uint32_t quad[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};  // red, green / blue, white
    ASSERT_EQ(texels->LockRect(0, lr, nullptr, 0), kOk);
    // Copied row by row because the pitch can be more than the 8 bytes of two texels.
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, &quad[2 * y], 8);
    texels->UnlockRect(0);
    device->SetTexture(0, offset.Get());
    device->SetTexture(1, texels.Get());
    auto vs = Assemble("vs.1.1\nmov oPos, v0\nmov oT0, c42\nmov oT1, c42");
    // (0.25, 0.25) is the centre of the first texel of a 2 x 2 texture, and a move of 0.5 lands on
    // the centre of a neighbour, so the expected colours are pure ones.
    for (int i = 0; i < 4; ++i) vsc[42][i] = i < 2 ? 0.25f : 1.0f;
    auto ps = Assemble("ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1");
    struct Case {
        float m00, m01, m10, m11;
        float want[4];
    };
    // With M00 = 0.5, u becomes 0.25 + 0.5 * 1 = 0.75 and the top right texel, green, is read.
    // With M01 = 0.5 it is v that becomes 0.75, which gives blue from the second row. Swapping M01
    // and M10 would leave the third case red.
    const Case cases[] = {
        {0, 0, 0, 0, {1, 0, 0, 1}},
        {0.5f, 0, 0, 0, {0, 1, 0, 1}},   // u moves by M00 du
        {0, 0.5f, 0, 0, {0, 0, 1, 1}},   // v moves by M01 du
        {0, 0, 0.5f, 0.5f, {1, 0, 0, 1}},  // dv is 0: no move
    };
    const float data[4] = {};
    for (const auto& c : cases) {
        // The matrix is set on stage 1, the destination of texbem, not on stage 0 that supplies du
        // and dv. Texture stage states are 32-bit words, so each float is passed as its bits.
        device->SetTextureStageState(1, TSS::BumpEnvMat00, FloatBits(c.m00));
        device->SetTextureStageState(1, TSS::BumpEnvMat01, FloatBits(c.m01));
        device->SetTextureStageState(1, TSS::BumpEnvMat10, FloatBits(c.m10));
        device->SetTextureStageState(1, TSS::BumpEnvMat11, FloatBits(c.m11));
        ExpectNear(Draw(vs, {}, ps.data(), data), c.want, "matrix " + std::to_string(c.m00) + " " + std::to_string(c.m01));
    }
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
}


// The specular sum is a step of the fixed texture stages: with a pixel
// shader set the shader's result is what is drawn, whatever the state says.
TEST_F(GlShaders, SpecularIsAddedOnlyWithoutAPixelShader)
{
    const float d0[4] = {0.25f, 0.125f, 0.5f, 1}, d1[4] = {0.5f, 0.25f, 0.375f, 1};
    auto vs = Assemble("vs.1.1\nmov oPos, v0\nmov oD0, c40\nmov oD1, c41");
    std::memcpy(vsc[40], d0, 16);
    std::memcpy(vsc[41], d1, 16);
    const float data[4] = {0, 0, 0, 0};
    // Stays on for both draws, so the pixel shader is the only difference between them.
    device->SetRenderState(RS::SpecularEnable, 1);
    auto ps = Assemble("ps.1.1\nmov r0, v0");
    ExpectNear(Draw(vs, {}, ps.data(), data), d0, "a pixel shader with specular on");
    // The colours are chosen so that each sum stays below 1, here (0.75, 0.375, 0.875), and
    // clamping cannot hide a wrong addition.
    const float sum[4] = {d0[0] + d1[0], d0[1] + d1[1], d0[2] + d1[2], 1};
    ExpectNear(Draw(vs, {}, nullptr, data), sum, "the fixed stages with specular on");
    device->SetRenderState(RS::SpecularEnable, 0);
}

}  // namespace
}  // namespace d3d::test
