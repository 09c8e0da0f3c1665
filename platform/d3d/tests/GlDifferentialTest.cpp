// The OpenGL backend against the CPU reference: small scenes drawn into a
// 64 x 64 back buffer, read back and compared pixel by pixel.

#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/Reference.h"

namespace d3d::test {
namespace {

// The device reads these fields by the layout that kTlFvf describes, with sizeof(TlVertex) as the
// stride. Fields and flags must therefore change together, and the order must stay position,
// colours, texture coordinates.
struct TlVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
constexpr uint32_t kTlFvf = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Specular | Fvf::Tex(2);

// The counterpart of TlVertex for vertices that still go through the transforms and lighting: it
// has a normal and no rhw, and must match kLitFvf in the same way.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse, specular;
    float u, v;
};
constexpr uint32_t kLitFvf = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Specular | Fvf::Tex(1);

// Takes channels as fractions, alpha first, clamps them to 0..1 and rounds to the nearest of 255
// steps: 0.4 becomes 102.
uint32_t Argb(double a, double r, double g, double b)
{
    auto q = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return PackArgb(q(a), q(r), q(g), q(b));
}

// Drives the device and the CPU reference in step. Set, Stage, Bind, Clear and the draw helpers
// apply each change to both sides, and Check then compares the two images. A test that changed a
// state directly on the device would leave `ref` behind and report differences that are not the
// backend's.
class Differential : public GlDevice {
protected:
    void SetUp() override
    {
        GlDevice::SetUp();
        // Prepare calls through the device, so it must not run when the base fixture has skipped
        // the test or failed to set up.
        if (IsSkipped() || HasFatalFailure()) return;
        Prepare();
    }
    // Both sides start from the device's states, unlit, unculled, cleared.
    void Prepare()
    {
        // Copying the initial values out of the device, rather than repeating a table of defaults
        // here, starts the reference from what the device reports. The changes below then go
        // through Set, which updates both sides.
        for (uint32_t i = 0; i < uint32_t(RS::Count); ++i) device->GetRenderState(RS(i), ref.rs[i]);
        for (uint32_t s = 0; s < kMaxTextureStages; ++s)
            for (uint32_t i = 0; i < uint32_t(TSS::Count); ++i) device->GetTextureStageState(s, TSS(i), ref.ts[s][i]);
        Set(RS::Lighting, 0);
        Set(RS::CullMode, Cull::None);
        // The stencil may only be cleared when the depth format has one. The test with a D16
        // buffer comes through here too, and there the flag has to stay out for Clear to return
        // kOk.
        const uint32_t stencil = GetFormatInfo(params.autoDepthStencilFormat).stencilBits ? uint32_t(ClearFlag::Stencil) : 0u;
        Clear(ClearFlag::Target | ClearFlag::ZBuffer | stencil, 0xFF000000u, 1, 0);
    }

    // An ASSERT in a helper leaves only that helper, not the test that called it. After a refused
    // state the reference keeps its old value and the test runs on, already marked as failed.
    void Set(RS s, uint32_t v)
    {
        ASSERT_EQ(device->SetRenderState(s, v), kOk);
        ref[s] = v;
    }
    void Stage(uint32_t stage, TSS s, uint32_t v)
    {
        ASSERT_EQ(device->SetTextureStageState(stage, s, v), kOk);
        ref.ts[stage][size_t(s)] = v;
    }
    // Some stage states hold a float in their 32 bits; the value is passed on by its bit pattern,
    // not converted to an integer.
    void StageF(uint32_t stage, TSS s, float v) { Stage(stage, s, FloatBits(v)); }

    // A managed texture with the given bytes in level 0, and its reference.
    Ref<Texture> MakeTexture(Format f, uint32_t w, uint32_t h, const std::vector<uint8_t>& bytes, RefTexture* out)
    {
        Ref<Texture> t;
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, f, Pool::Managed, t.Receive()), kOk);
        // This function returns a value, so it can't use ASSERT, which needs a void function. It
        // gives back a null texture when creation fails and leaves `out` untouched.
        if (!t) return t;
        LockedRect lr;
        EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), kOk);
        // `bytes` is packed without gaps, while the locked surface may have a wider pitch, hence
        // the copy row by row. For block formats a row is a row of blocks, which RowPitch and
        // RowCount already allow for.
        const uint32_t rowBytes = RowPitch(f, w), rows = RowCount(f, h);
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch), &bytes[y * rowBytes], rowBytes);
        EXPECT_EQ(t->UnlockRect(0), kOk);
        if (out) *out = MakeRefTexture(f, w, h, bytes);
        return t;
    }
    // Builds `count` equal A8R8G8B8 texels, low byte first, so the order in memory is blue, green,
    // red, alpha.
    static std::vector<uint8_t> Solid(uint32_t argb, uint32_t count)
    {
        std::vector<uint8_t> b;
        for (uint32_t i = 0; i < count; ++i)
            for (int k = 0; k < 4; ++k) b.push_back(uint8_t(argb >> (8 * k)));
        return b;
    }
    // The reference keeps only the pointer, so the RefTexture must stay alive and at the same
    // address until the last draw that uses it.
    void Bind(uint32_t stage, Texture* t, const RefTexture* r)
    {
        ASSERT_EQ(device->SetTexture(stage, t), kOk);
        ref.textures[stage] = r;
    }

    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil)
    {
        ASSERT_EQ(device->Clear(0, nullptr, flags, color, z, stencil), kOk);
        target.Clear(flags, color, z, stencil);
    }

    // Draws a list of whole triangles on both sides, so the vertex count must be a multiple of
    // three. The reference is given no rhw; callers pass 1, which makes interpolation linear
    // across the screen.
    void DrawTl(const std::vector<TlVertex>& v)
    {
        std::vector<RefVertex> rv;
        for (const TlVertex& t : v) {
            RefVertex r;
            r.x = t.x;
            r.y = t.y;
            r.z = t.z;
            r.diffuse = FromArgb(t.diffuse);
            r.specular = FromArgb(t.specular);
            // Vertices that arrive already transformed carry their fog factor in the alpha of the
            // specular colour.
            r.fog = r.specular.a;
            r.u[0] = t.u0, r.v[0] = t.v0, r.u[1] = t.u1, r.v[1] = t.v1;
            // The vertex format has two coordinate sets; the other six are zeroed so that the
            // reference never reads unset values.
            for (int k = 2; k < 8; ++k) r.u[k] = r.v[k] = 0;
            rv.push_back(r);
        }
        ASSERT_EQ(device->BeginScene(), kOk);
        ASSERT_EQ(device->SetVertexShader(kTlFvf), kOk);
        ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, uint32_t(v.size() / 3), v.data(), sizeof(TlVertex)),
                  kOk);
        ASSERT_EQ(device->EndScene(), kOk);
        target.DrawTriangles(rv, ref);
    }

    // A rectangle covering pixels [x0, x1) x [y0, y1), as two triangles.
    void Quad(int x0, int y0, int x1, int y1, float z, uint32_t diffuse, uint32_t specular = 0,
              float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
    {
        // Pixel centres lie on whole numbers, so the edges are moved half a pixel to fall between
        // them. A quad from 8 to 16 runs from 7.5 to 15.5 and covers the centres 8 to 15, with no
        // edge through a centre on its outline.
        const float l = float(x0) - 0.5f, t = float(y0) - 0.5f, r = float(x1) - 0.5f, b = float(y1) - 0.5f;
        // Both triangles run clockwise on the screen, which the culling in the stencil test relies
        // on. Both coordinate sets get the same values, so a stage may read either.
        DrawTl({{l, t, z, 1, diffuse, specular, u0, v0, u0, v0}, {r, t, z, 1, diffuse, specular, u1, v0, u1, v0},
                {l, b, z, 1, diffuse, specular, u0, v1, u0, v1}, {l, b, z, 1, diffuse, specular, u0, v1, u0, v1},
                {r, t, z, 1, diffuse, specular, u1, v0, u1, v0}, {r, b, z, 1, diffuse, specular, u1, v1, u1, v1}});
    }
    // Splits the target into 8 x 8 cells of 8 x 8 pixels, row by row: index 10 covers x 16 to 23
    // and y 8 to 15. Indices from 64 on would fall below the target.
    void Tile(int index, uint32_t diffuse, uint32_t specular = 0)
    {
        Quad((index % 8) * 8, (index / 8) * 8, (index % 8) * 8 + 8, (index / 8) * 8 + 8, 0.5f, diffuse, specular);
    }

    // Compares the back buffer with the reference; `slack` steps allowed per
    // channel (rounding ties of the reference get one step anyway).
    void Check(int slack = 0)
    {
        std::vector<Texel8> got = ReadBack();
        // The loop indexes both images with the same offset, so a failed or short read-back has to
        // stop here.
        ASSERT_EQ(got.size(), target.color.size());
        int bad = 0;
        std::ostringstream report;
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x) {
                const size_t i = y * kSize + x;
                const Texel8 &g = got[i], &e = target.color[i];
                // The tolerance is kept for each pixel by the reference, so allowing for a
                // rounding tie in one place does not loosen the comparison elsewhere.
                const int allow = slack + target.tolerance[i];
                // Alpha is not compared. A test that is about alpha has to turn it into colour
                // first, by a later stage, by blending or by the alpha test.
                if (std::abs(g.r - e.r) > allow || std::abs(g.g - e.g) > allow || std::abs(g.b - e.b) > allow) {
                    // Every differing pixel is counted, but only the first eight are written out,
                    // to keep the message readable.
                    if (++bad <= 8)
                        report << " (" << x << "," << y << ") got " << int(g.r) << "," << int(g.g) << "," << int(g.b)
                               << " expected " << int(e.r) << "," << int(e.g) << "," << int(e.b) << ";";
                }
            }
        EXPECT_EQ(bad, 0) << "pixels that differ from the reference:" << report.str();
    }

    RefState ref;
    RefTarget target{kSize, kSize};
};

// ------------------------------------------------------------ stage operations

TEST_F(Differential, EveryStageOperation)
{
    RefTexture rt;
    Ref<Texture> tex = MakeTexture(Format::A8R8G8B8, 4, 4, Solid(Argb(0.6, 0.8, 0.3, 0.55), 16), &rt);
    Bind(0, tex.Get(), &rt);
    Set(RS::TextureFactor, Argb(0.35, 0.9, 0.15, 0.4));
    const uint32_t diffuse = Argb(0.4, 0.25, 0.5, 0.7);
    const uint32_t ops[] = {TexOp::SelectArg1, TexOp::SelectArg2, TexOp::Modulate, TexOp::Modulate2x,
                            TexOp::Modulate4x, TexOp::Add, TexOp::AddSigned, TexOp::AddSigned2x, TexOp::Subtract,
                            TexOp::AddSmooth, TexOp::BlendDiffuseAlpha, TexOp::BlendTextureAlpha,
                            TexOp::BlendFactorAlpha, TexOp::BlendCurrentAlpha, TexOp::BlendTextureAlphaPM,
                            TexOp::ModulateAlphaAddColor, TexOp::ModulateColorAddAlpha,
                            TexOp::ModulateInvAlphaAddColor, TexOp::ModulateInvColorAddAlpha, TexOp::DotProduct3,
                            TexOp::MultiplyAdd, TexOp::Lerp};
    // The 22 operations take two tiles each, 44 in all, and the two modifier cases below bring it
    // to 46 of the 64 cells.
    int tile = 0;
    for (uint32_t op : ops) {
        // The colour result, then (in the next tile) the alpha result shown as grey.
        for (int showAlpha = 0; showAlpha < 2; ++showAlpha) {
            Stage(0, TSS::ColorOp, op);
            Stage(0, TSS::ColorArg1, Arg::Texture);
            Stage(0, TSS::ColorArg2, Arg::Diffuse);
            Stage(0, TSS::ColorArg0, Arg::TFactor);
            // The range test relies on these four operations having consecutive values. They and
            // DotProduct3 are tried on colour only; alpha then just passes the texture's alpha
            // through.
            bool colorOnly = op >= TexOp::ModulateAlphaAddColor && op <= TexOp::ModulateInvColorAddAlpha;
            Stage(0, TSS::AlphaOp, colorOnly || op == TexOp::DotProduct3 ? TexOp::SelectArg1 : op);
            Stage(0, TSS::AlphaArg1, Arg::Texture);
            Stage(0, TSS::AlphaArg2, Arg::Diffuse);
            Stage(0, TSS::AlphaArg0, Arg::TFactor);
            // Check looks at colour alone, so stage 1 copies the alpha of stage 0 into red, green
            // and blue. For the colour tile it is disabled, which ends the chain after stage 0.
            Stage(1, TSS::ColorOp, showAlpha ? TexOp::SelectArg1 : TexOp::Disable);
            Stage(1, TSS::ColorArg1, Arg::Current | Arg::AlphaReplicate);
            Stage(1, TSS::AlphaOp, TexOp::SelectArg1);
            Stage(1, TSS::AlphaArg1, Arg::Current);
            Tile(tile++, diffuse);
            if (tile == 64) break;
        }
    }
    // Argument modifiers.
    Stage(1, TSS::ColorOp, TexOp::Disable);
    Stage(0, TSS::ColorOp, TexOp::Modulate);
    // Red shows the arithmetic: the texture's 0.8 complemented is 0.2, times the diffuse alpha of
    // 0.4 gives 0.08, about 20 of 255.
    Stage(0, TSS::ColorArg1, Arg::Texture | Arg::Complement);
    Stage(0, TSS::ColorArg2, Arg::Diffuse | Arg::AlphaReplicate);
    Tile(tile++, diffuse);
    // Both modifiers on one argument: the factor's alpha of 0.35 is spread over the channels and
    // complemented to 0.65. Times the specular red of 0.5 that makes 0.325.
    Stage(0, TSS::ColorArg1, Arg::TFactor | Arg::AlphaReplicate | Arg::Complement);
    Stage(0, TSS::ColorArg2, Arg::Specular);
    Tile(tile++, diffuse, Argb(0, 0.5, 0.75, 0.2));
    Check();
}

TEST_F(Differential, TempRegisterAndEightStages)
{
    RefTexture rt;
    Ref<Texture> tex = MakeTexture(Format::A8R8G8B8, 4, 4, Solid(Argb(1, 0.5, 0.25, 0.75), 16), &rt);
    Bind(0, tex.Get(), &rt);
    Set(RS::TextureFactor, Argb(1, 0.05, 0.1, 0.02));
    // Stage 0 keeps texture x diffuse in the temporary register, stage 1 starts
    // over from the diffuse colour, stages 2-6 add the factor, stage 7 adds temp.
    Stage(0, TSS::ColorOp, TexOp::Modulate);
    Stage(0, TSS::ColorArg1, Arg::Texture);
    Stage(0, TSS::ColorArg2, Arg::Diffuse);
    // With its result sent to the temporary register, stage 0 leaves the current colour alone. The
    // product, about (0.1, 0.075, 0.075), must survive untouched until stage 7.
    Stage(0, TSS::ResultArg, Arg::Temp);
    Stage(1, TSS::ColorOp, TexOp::SelectArg1);
    Stage(1, TSS::ColorArg1, Arg::Diffuse);
    Stage(1, TSS::AlphaOp, TexOp::SelectArg1);
    Stage(1, TSS::AlphaArg1, Arg::Diffuse);
    for (uint32_t s = 2; s < 7; ++s) {
        Stage(s, TSS::ColorOp, TexOp::Add);
        Stage(s, TSS::ColorArg1, Arg::Current);
        Stage(s, TSS::ColorArg2, Arg::TFactor);
        Stage(s, TSS::AlphaOp, TexOp::SelectArg1);
        Stage(s, TSS::AlphaArg1, Arg::Current);
    }
    Stage(7, TSS::ColorOp, TexOp::Add);
    Stage(7, TSS::ColorArg1, Arg::Current);
    Stage(7, TSS::ColorArg2, Arg::Temp);
    Stage(7, TSS::AlphaOp, TexOp::SelectArg1);
    Stage(7, TSS::AlphaArg1, Arg::Current);
    // Expected, before rounding: diffuse (0.2, 0.3, 0.1), plus five times the factor, gives (0.45,
    // 0.8, 0.2), and the temporary register brings it to (0.55, 0.875, 0.275). The inputs are kept
    // small so that no channel saturates and hides a missing stage.
    Quad(0, 0, 32, 32, 0.5f, Argb(1, 0.2, 0.3, 0.1));
    // A disabled stage ends the chain: stages 3 on are ignored.
    Stage(3, TSS::ColorOp, TexOp::Disable);
    // Only stages 1 and 2 still add to the visible result: the diffuse colour plus one factor,
    // (0.25, 0.4, 0.12). Stage 7 is still set up, so a backend that skipped the disabled stage
    // instead of stopping would show a brighter quad.
    Quad(32, 0, 64, 32, 0.5f, Argb(1, 0.2, 0.3, 0.1));
    Check();
}

TEST_F(Differential, BumpEnvironmentMapPerturbsTheNextStage)
{
    // Stage 1 samples an 8 x 8 texture whose texels all differ; the bump map
    // moves each lookup by one texel right (du) and two down (dv).
    std::vector<uint8_t> colours;
    for (uint32_t i = 0; i < 64; ++i) {
        // 37 is odd, so i * 37 modulo 256 gives a different red for each of the 64 texels, and a
        // lookup that lands on the wrong texel shows.
        uint32_t c = PackArgb(255, (i * 37) & 0xFF, (i * 11) & 0xFF, (i * 5 + 100) & 0xFF);
        for (int k = 0; k < 4; ++k) colours.push_back(uint8_t(c >> (8 * k)));
    }
    RefTexture rc, rb;
    Ref<Texture> color = MakeTexture(Format::A8R8G8B8, 8, 8, colours, &rc);
    std::vector<uint8_t> bumps;
    // du is 64 everywhere, but dv is 64 only in odd columns and 0 in even ones. The shift
    // downwards thus alternates from column to column, which a constant offset could not imitate.
    for (int i = 0; i < 64; ++i) bumps.push_back(64), bumps.push_back(i % 2 ? 64 : 0);
    Ref<Texture> bump = MakeTexture(Format::V8U8, 8, 8, bumps, &rb);
    Bind(0, bump.Get(), &rb);
    Bind(1, color.Get(), &rc);
    // A signed byte of 64 stands for 64 / 127, about 0.504. The scale turns that into 0.125, one
    // texel of an 8-texel texture; the doubled entry for dv makes it 0.25, two texels.
    const float scale = 0.125f / (64.0f / 127.0f);
    Stage(0, TSS::ColorOp, TexOp::BumpEnvMap);
    Stage(0, TSS::AlphaOp, TexOp::SelectArg2);
    Stage(0, TSS::AlphaArg2, Arg::Diffuse);
    StageF(0, TSS::BumpEnvMat00, scale);
    StageF(0, TSS::BumpEnvMat01, 0);
    StageF(0, TSS::BumpEnvMat10, 0);
    StageF(0, TSS::BumpEnvMat11, 2 * scale);
    Stage(1, TSS::ColorOp, TexOp::SelectArg1);
    Stage(1, TSS::ColorArg1, Arg::Texture);
    Stage(1, TSS::AlphaOp, TexOp::SelectArg1);
    Stage(1, TSS::AlphaArg1, Arg::Current);
    // Stage 1 reads the second coordinate set, which Quad fills like the first, so the bump offset
    // is added to the same position that stage 0 sampled.
    Stage(1, TSS::TexCoordIndex, 1);
    // Eight screen pixels per texel; the texel centres avoid sampling ties.
    Quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFFu, 0, 0, 0, 1, 1);
    Check();
}

// ------------------------------------------------------------ blending and alpha

TEST_F(Differential, BlendFactorsAndOperations)
{
    // A striped background, then half-transparent quads with each setting.
    for (int i = 0; i < 8; ++i)
        Quad(0, i * 8, 64, i * 8 + 8, 0.5f, Argb(1, 0.1 + 0.1 * i, 0.6 - 0.05 * i, 0.3 + 0.07 * i));
    // In Direct3D the two Both... source factors also fix the destination factor, so the One and
    // Zero listed beside them must have no effect.
    struct Case {
        uint32_t src, dst, op;
    } cases[] = {
        {Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add}, {Blend::One, Blend::One, BlendOp::Add},
        {Blend::DestColor, Blend::Zero, BlendOp::Add},       {Blend::Zero, Blend::SrcColor, BlendOp::Add},
        {Blend::BothSrcAlpha, Blend::One, BlendOp::Add},      {Blend::BothInvSrcAlpha, Blend::Zero, BlendOp::Add},
        {Blend::SrcAlphaSat, Blend::One, BlendOp::Add},       {Blend::InvDestColor, Blend::InvSrcColor, BlendOp::Add},
        {Blend::DestAlpha, Blend::InvDestAlpha, BlendOp::Add}, {Blend::One, Blend::One, BlendOp::Subtract},
        {Blend::One, Blend::One, BlendOp::RevSubtract},       {Blend::One, Blend::One, BlendOp::Min},
        {Blend::One, Blend::One, BlendOp::Max},               {Blend::SrcColor, Blend::DestColor, BlendOp::Add},
        {Blend::InvSrcAlpha, Blend::SrcAlpha, BlendOp::Add},  {Blend::One, Blend::Zero, BlendOp::Add},
    };
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::ColorArg1, Arg::Diffuse);
    Stage(0, TSS::AlphaOp, TexOp::SelectArg1);
    Stage(0, TSS::AlphaArg1, Arg::Diffuse);
    Set(RS::AlphaBlendEnable, 1);
    int i = 0;
    for (const Case& c : cases) {
        Set(RS::SrcBlend, c.src);
        Set(RS::DestBlend, c.dst);
        Set(RS::BlendOp, c.op);
        // Sixteen cases in a 4 x 4 grid. Each quad is 12 pixels high over stripes of 8, so it
        // meets two background colours, and four rows of background stay visible below it. In the
        // first case red over the top stripe is 0.3 * 0.7 + 0.7 * 0.1 = 0.28.
        Quad((i % 4) * 16, (i / 4) * 16, (i % 4) * 16 + 16, (i / 4) * 16 + 12, 0.5f, Argb(0.3, 0.7, 0.2, 0.9));
        ++i;
    }
    Check();
}

TEST_F(Differential, AlphaTest)
{
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::ColorArg1, Arg::Diffuse);
    Stage(0, TSS::AlphaOp, TexOp::SelectArg1);
    Stage(0, TSS::AlphaArg1, Arg::Diffuse);
    Set(RS::AlphaTestEnable, 1);
    int tile = 0;
    // Eight comparisons, taken as consecutive values from Never to Always, with a reference just
    // below, equal to and just above the alpha of 128. Less, for example, may pass only against
    // 129, and LessEqual against 128 and 129. A rejected tile stays black.
    for (uint32_t func = Cmp::Never; func <= Cmp::Always; ++func)
        for (uint32_t refValue : {127u, 128u, 129u}) {
            Set(RS::AlphaFunc, func);
            Set(RS::AlphaRef, refValue);
            Tile(tile++, PackArgb(128, 200, 100, 50));
        }
    Check();
}

// ------------------------------------------------------------ depth and stencil

TEST_F(Differential, DepthTestAndWrites)
{
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::ColorArg1, Arg::Diffuse);
    Set(RS::ZEnable, ZBuffer::True);
    Set(RS::ZFunc, Cmp::Less);
    Quad(0, 0, 40, 40, 0.5f, 0xFFFF0000u);
    Quad(20, 20, 60, 60, 0.25f, 0xFF00FF00u);  // nearer: covers
    Quad(10, 10, 50, 50, 0.75f, 0xFF0000FFu);  // farther: hidden where drawn before
    // The band at 0.1 passes the test but must leave the stored depths as they are; the next quad
    // shows whether it did.
    Set(RS::ZWriteEnable, 0);
    Quad(0, 30, 64, 34, 0.1f, 0xFFFFFF00u);    // drawn, depth kept
    Set(RS::ZWriteEnable, 1);
    Set(RS::ZFunc, Cmp::Greater);
    // Cyan may appear only over the green square, where 0.25 is stored. Had the band written its
    // 0.1, cyan would also show in rows 30 to 33 outside the square.
    Quad(0, 28, 64, 36, 0.3f, 0xFF00FFFFu);    // only where the stored depth is nearer than 0.3
    Set(RS::ZFunc, Cmp::Equal);
    // 0.25 is exact in binary, so equality is a fair test. White appears in the green square
    // except in rows 28 to 35, where the cyan quad has just stored 0.3.
    Quad(30, 0, 34, 64, 0.25f, 0xFFFFFFFFu);
    Check();
}

// A 16-bit depth buffer holds depths in its own coarser steps: a surface a
// third of one of its steps behind another is a tie there (and drawn under
// LessEqual), where a 24-bit buffer would hide it.
TEST_F(Differential, ASixteenBitDepthBufferDecidesInItsOwnSteps)
{
    PresentParameters pp = Params();
    pp.autoDepthStencilFormat = Format::D16;
    // The new device has new states and a new back buffer, so the reference target is replaced as
    // well, and Prepare copies the states and clears both sides again. The number of depth steps
    // is set before that, ahead of the first clear and draw.
    MakeDevice(Create::HardwareVertexProcessing, pp);
    target = RefTarget{kSize, kSize};
    target.depthSteps = 65535.0;
    Prepare();
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::ColorArg1, Arg::Diffuse);
    Set(RS::ZEnable, ZBuffer::True);
    Set(RS::ZFunc, Cmp::LessEqual);
    // Depths a tenth and four tenths of a step past step 16,384, so that a
    // buffer that rounds and one that cuts off agree.
    const float step = 1.0f / 65535.0f;
    // The first two depths fall in step 16384 whether the buffer rounds or cuts off, and the third
    // falls in step 16386. LessEqual accepts the tie and rejects the last.
    Quad(0, 0, 64, 64, (16384.1f) * step, 0xFFFF0000u);
    Quad(8, 8, 40, 40, (16384.4f) * step, 0xFF00FF00u);  // the same step: drawn
    Quad(24, 24, 56, 56, (16386.2f) * step, 0xFF0000FFu); // two steps behind: hidden
    Check();
    std::vector<Texel8> got = ReadBack();
    ASSERT_EQ(got.size(), size_t(kSize) * kSize);
    // These two checks don't depend on the reference. Pixel (20, 20) lies in the second quad only
    // and pixel (50, 50) in the third only, both over the first, so each result shows one depth
    // decision.
    EXPECT_EQ(got[20 * kSize + 20].g, 255) << "the surface of the same step is drawn";
    EXPECT_EQ(got[50 * kSize + 50].r, 255) << "the one two steps behind is hidden";
}

TEST_F(Differential, TwoSidedStencilVolumeCounting)
{
    // A "volume" made of two overlapping front faces and one back face, counted
    // the way shadow volumes are: front faces increment, back faces decrement,
    // with saturation; then every pixel whose count is at least 1 darkens.
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::ColorArg1, Arg::Diffuse);
    Quad(0, 0, 64, 64, 0.5f, 0xFFC0C0C0u);
    Set(RS::ZEnable, ZBuffer::True);
    Set(RS::ZFunc, Cmp::Less);
    Set(RS::ZWriteEnable, 0);
    Set(RS::AlphaBlendEnable, 1);
    // Source times zero plus destination times one leaves the picture unchanged, so drawing the
    // volume touches nothing but the stencil.
    Set(RS::SrcBlend, Blend::Zero);
    Set(RS::DestBlend, Blend::One);
    Set(RS::StencilEnable, 1);
    Set(RS::StencilRef, 1);
    Set(RS::StencilMask, 127);
    Set(RS::StencilWriteMask, 127);
    Set(RS::StencilFunc, Cmp::Always);
    Set(RS::StencilFail, Stencil::Keep);
    Set(RS::StencilZFail, Stencil::Keep);
    auto volume = [&] {
        // Clockwise on screen (front) quads, and one counter-clockwise (back) triangle.
        Quad(4, 4, 40, 40, 0.2f, 0);
        Quad(24, 24, 60, 60, 0.3f, 0);
        DrawTl({{10.5f, 50.5f, 0.1f, 1, 0, 0, 0, 0, 0, 0}, {50.5f, 10.5f, 0.1f, 1, 0, 0, 0, 0, 0, 0},
                {50.5f, 50.5f, 0.1f, 1, 0, 0, 0, 0, 0, 0}});
        Quad(30, 30, 34, 34, 0.9f, 0);  // behind the scene: fails the depth test
    };
    // The whole shape is drawn twice and culling picks the faces: dropping counter-clockwise ones
    // leaves the clockwise ones to increment. This pass has to come first, because DecrSat stops
    // at zero and an early decrement would be lost.
    Set(RS::StencilPass, Stencil::IncrSat);
    Set(RS::CullMode, Cull::CCW);
    volume();
    Set(RS::StencilPass, Stencil::DecrSat);
    Set(RS::CullMode, Cull::CW);
    volume();
    Set(RS::CullMode, Cull::None);
    // The last quad has the same depth as the background, so the Less test still in force would
    // reject it; from here the stencil alone decides.
    Set(RS::ZEnable, ZBuffer::False);
    // The reference value stands on the left of the comparison: 1 <= count passes for a count of 1
    // or more. At pixel (26, 26), inside both quads, the count is 2.
    Set(RS::StencilFunc, Cmp::LessEqual);
    Set(RS::StencilPass, Stencil::Zero);
    // Multiplies the picture by the quad's colour: 0x40 * 0xC0 / 255 darkens the grey from 192 to
    // about 48.
    Set(RS::SrcBlend, Blend::DestColor);
    Set(RS::DestBlend, Blend::Zero);
    Quad(0, 0, 64, 64, 0.5f, 0xFF404040u);
    Check();
}

// ------------------------------------------------------------ lighting and fog

class DifferentialLit : public Differential {
protected:
    // Draws a quad in pixel coordinates through the 2D projection, with the
    // given normal, colours and depth; the reference gets the colour that the
    // lighting equation gives for that normal.
    void LitQuad(int x0, int y0, int x1, int y1, float z, Vector3 n, uint32_t diffuse, uint32_t specular,
                 Color4 litDiffuse, double fog)
    {
        // Maps pixel positions to clip space, x = 0 to -1 and x = 64 to 1, with y turned over
        // because rows count downwards. The reference receives z as it is, so the entries not set
        // here must be those of the identity.
        Matrix proj;
        proj.m[0][0] = 2.0f / kSize;
        proj.m[1][1] = -2.0f / kSize;
        proj.m[3][0] = -1;
        proj.m[3][1] = 1;
        ASSERT_EQ(device->SetTransform(TransformType::Projection, proj), kOk);
        const float l = float(x0) - 0.5f, t = float(y0) - 0.5f, r = float(x1) - 0.5f, b = float(y1) - 0.5f;
        const LitVertex v[6] = {{l, t, z, n.x, n.y, n.z, diffuse, specular, 0, 0}, {r, t, z, n.x, n.y, n.z, diffuse, specular, 1, 0},
                                {l, b, z, n.x, n.y, n.z, diffuse, specular, 0, 1}, {l, b, z, n.x, n.y, n.z, diffuse, specular, 0, 1},
                                {r, t, z, n.x, n.y, n.z, diffuse, specular, 1, 0}, {r, b, z, n.x, n.y, n.z, diffuse, specular, 1, 1}};
        ASSERT_EQ(device->BeginScene(), kOk);
        ASSERT_EQ(device->SetVertexShader(kLitFvf), kOk);
        ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(LitVertex)), kOk);
        ASSERT_EQ(device->EndScene(), kOk);
        std::vector<RefVertex> rv;
        for (const LitVertex& q : v) {
            RefVertex x;
            x.x = q.x;
            x.y = q.y;
            x.z = q.z;
            // The reference does no lighting of its own: it takes the caller's finished colour and
            // fog factor, the same for all six vertices, so interpolation can't add a difference.
            x.diffuse = litDiffuse;
            x.specular = FromArgb(specular);
            x.fog = fog;
            rv.push_back(x);
        }
        target.DrawTriangles(rv, ref);
    }
};

TEST_F(DifferentialLit, DirectionalLightWithMaterialSources)
{
    // No texture is bound, so the stage passes on its second argument, left at its initial value,
    // instead of the texture.
    Stage(0, TSS::ColorOp, TexOp::SelectArg2);
    Stage(0, TSS::AlphaOp, TexOp::SelectArg2);
    Set(RS::Lighting, 1);
    Set(RS::Ambient, PackArgb(0, 0x20, 0x30, 0x10));
    Light light;
    light.type = LightType::Directional;
    // The vector has length 1 (0.64 + 0.36), so the 0.6 holds whether or not the direction is
    // normalized.
    light.direction = Vector3{0, 0.8f, 0.6f};  // N . L = 0.6 for the normal (0, 0, -1)
    light.diffuse = ColorValue{0.9f, 0.6f, 0.3f, 1};
    light.ambient = ColorValue{0.1f, 0.2f, 0.05f, 1};
    ASSERT_EQ(device->SetLight(0, light), kOk);
    ASSERT_EQ(device->LightEnable(0, true), kOk);
    Material m;
    m.diffuse = ColorValue{0.5f, 1.0f, 0.8f, 1};
    m.ambient = ColorValue{0.4f, 0.5f, 0.6f, 1};
    m.emissive = ColorValue{0.05f, 0.1f, 0.15f, 0};
    ASSERT_EQ(device->SetMaterial(m), kOk);
    const uint32_t vertexColor = Argb(0.8, 0.2, 0.4, 0.6);
    const Color4 vc = FromArgb(vertexColor), ga = FromArgb(PackArgb(0, 0x20, 0x30, 0x10));
    struct Case {
        uint32_t colorVertex, diffuseSrc, ambientSrc, emissiveSrc;
    } cases[] = {
        {1, MaterialSource::Color1, MaterialSource::Material, MaterialSource::Material},
        {1, MaterialSource::Material, MaterialSource::Material, MaterialSource::Material},
        {1, MaterialSource::Color1, MaterialSource::Color1, MaterialSource::Material},
        {1, MaterialSource::Material, MaterialSource::Material, MaterialSource::Color1},
        {0, MaterialSource::Color1, MaterialSource::Color1, MaterialSource::Color1},
        {1, MaterialSource::Color2, MaterialSource::Material, MaterialSource::Material},
    };
    int i = 0;
    for (const Case& c : cases) {
        Set(RS::ColorVertex, c.colorVertex);
        Set(RS::DiffuseMaterialSource, c.diffuseSrc);
        Set(RS::AmbientMaterialSource, c.ambientSrc);
        Set(RS::EmissiveMaterialSource, c.emissiveSrc);
        const Color4 spec = FromArgb(Argb(0.5, 0.3, 0.3, 0.9));
        // Follows the rule for material sources: a vertex colour counts only while ColorVertex is
        // on, otherwise the material is used. The fifth case turns it off and so must look like
        // the second, which names the material throughout.
        auto pick = [&](uint32_t src, ColorValue mat) {
            if (c.colorVertex && src == MaterialSource::Color1) return vc;
            if (c.colorVertex && src == MaterialSource::Color2) return spec;
            return Color4{mat.r, mat.g, mat.b, mat.a};
        };
        Color4 d = pick(c.diffuseSrc, m.diffuse), a = pick(c.ambientSrc, m.ambient), e = pick(c.emissiveSrc, m.emissive);
        // Emissive, plus global and light ambient times the ambient colour, plus 0.6 times light
        // diffuse times the diffuse colour. With material colours only, red is 0.05 + (0.125 +
        // 0.1) * 0.4 + 0.6 * 0.9 * 0.5, about 0.41.
        auto ch = [&](double dd, double aa, double ee, double gl, double la, double ld) {
            return ee + (gl + la) * aa + 0.6 * ld * dd;
        };
        // The light's colours are repeated here as plain numbers, so they must change together
        // with the light set above. Alpha comes from the diffuse source alone.
        Color4 lit{ch(d.r, a.r, e.r, ga.r, 0.1, 0.9), ch(d.g, a.g, e.g, ga.g, 0.2, 0.6),
                   ch(d.b, a.b, e.b, ga.b, 0.05, 0.3), d.a};
        LitQuad((i % 4) * 16, (i / 4) * 16, (i % 4) * 16 + 16, (i / 4) * 16 + 16, 0.5f, Vector3{0, 0, -1}, vertexColor,
                Argb(0.5, 0.3, 0.3, 0.9), Color4{std::clamp(lit.r, 0.0, 1.0), std::clamp(lit.g, 0.0, 1.0),
                                                 std::clamp(lit.b, 0.0, 1.0), lit.a},
                1);
        ++i;
    }
    Check();
}

TEST_F(DifferentialLit, LinearVertexFog)
{
    Stage(0, TSS::ColorOp, TexOp::SelectArg2);
    Stage(0, TSS::AlphaOp, TexOp::SelectArg2);
    Set(RS::FogEnable, 1);
    Set(RS::FogVertexMode, FogMode::Linear);
    Set(RS::FogColor, PackArgb(0, 40, 90, 200));
    Set(RS::FogStart, FloatBits(0.2f));
    Set(RS::FogEnd, FloatBits(0.9f));
    const uint32_t color = Argb(1, 0.9, 0.5, 0.1);
    int i = 0;
    for (float z : {0.1f, 0.3f, 0.45f, 0.6f, 0.7f, 0.85f, 0.95f, 0.55f}) {
        // The factor is 1 up to the start, 0 from the end on, and linear between: z = 0.55 gives
        // 0.35 / 0.7 = 0.5, half surface colour and half fog. The depths 0.1 and 0.95 lie outside
        // the range and test the clamping at both ends.
        double f = std::clamp((0.9 - z) / (0.9 - 0.2), 0.0, 1.0);
        LitQuad((i % 4) * 16, (i / 4) * 32, (i % 4) * 16 + 16, (i / 4) * 32 + 32, z, Vector3{0, 0, -1}, color, 0,
                FromArgb(color), f);
        ++i;
    }
    Check();
}

// ------------------------------------------------------------ textures

TEST_F(Differential, TextureAddressingModes)
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < 16; ++i) {
        // Red rises from 40 to 235 in steps of 13 without wrapping, so the 16 texels all differ
        // and a mirrored or shifted repetition can be told from a plain one.
        uint32_t c = PackArgb(255, 40 + i * 13, 255 - i * 15, (i * 29) & 0xFF);
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(c >> (8 * k)));
    }
    RefTexture rt;
    Ref<Texture> tex = MakeTexture(Format::A8R8G8B8, 4, 4, bytes, &rt);
    Bind(0, tex.Get(), &rt);
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::BorderColor, 0xFF808000u);
    int row = 0;
    for (uint32_t mode : {Address::Wrap, Address::Mirror, Address::Clamp, Address::Border, Address::MirrorOnce}) {
        Stage(0, TSS::AddressU, mode);
        // With Border, v still wraps, so the border colour is expected only left and right of the
        // middle repetition and the band also shows the two modes combined.
        Stage(0, TSS::AddressV, mode == Address::Border ? Address::Wrap : mode);
        // u and v run from -1 to 2 across the band: three repetitions.
        Quad(0, row * 12, 48, row * 12 + 12, 0.5f, 0xFFFFFFFFu, 0, -1, -1, 2, 2);
        ++row;
    }
    Check();
}

TEST_F(Differential, ScreenQuadMapsTexelsToPixelsExactly)
{
    // With pixel centres on integers, a quad from -0.5 to 15.5 samples each
    // texel at its centre: even bilinear filtering reproduces the texels.
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = PackArgb(255, (i * 7) & 0xFF, (i * 13 + 50) & 0xFF, (255 - i) & 0xFF);
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(c >> (8 * k)));
    }
    RefTexture rt;
    Ref<Texture> tex = MakeTexture(Format::A8R8G8B8, 16, 16, bytes, &rt);
    Bind(0, tex.Get(), &rt);
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::MagFilter, Filter::Linear);
    Stage(0, TSS::MinFilter, Filter::Linear);
    Quad(10, 20, 26, 36, 0.5f, 0xFFFFFFFFu);
    Stage(0, TSS::MagFilter, Filter::Point);
    Stage(0, TSS::MinFilter, Filter::Point);
    Quad(40, 20, 56, 36, 0.5f, 0xFFFFFFFFu);
    Check();
    // Compares the bilinear quad with the source bytes themselves, alpha included and with no
    // tolerance, so an error shared by the backend and the reference would still be found.
    auto px = ReadBack();
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            Texel8 expect = ReadTexel(Format::A8R8G8B8, &bytes[(y * 16 + x) * 4]);
            EXPECT_EQ(px[(20 + y) * kSize + 10 + x], expect) << x << "," << y;
        }
}

TEST_F(Differential, EveryColourFormatUploadsAndReadsBack)
{
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::AlphaOp, TexOp::SelectArg1);
    // Blending over the black background brings the texture's alpha into the colours that Check
    // compares. A format whose alpha bits are unused has to blend as fully opaque.
    Set(RS::AlphaBlendEnable, 1);
    Set(RS::SrcBlend, Blend::SrcAlpha);
    Set(RS::DestBlend, Blend::InvSrcAlpha);
    const Format formats[] = {Format::A8R8G8B8, Format::X8R8G8B8, Format::A4R4G4B4,
                              Format::A1R5G5B5, Format::X1R5G5B5, Format::R5G6B5};
    int i = 0;
    std::vector<Ref<Texture>> keep;
    // Sized once in advance because Bind stores the addresses of the elements; growing the vector
    // could move them.
    std::vector<RefTexture> refs(6);
    for (Format f : formats) {
        const uint32_t bpp = GetFormatInfo(f).bitsPerPixel / 8;
        std::vector<uint8_t> bytes(16 * 16 * bpp);
        for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = uint8_t((b * 97 + 31 * i) ^ (b >> 3));
        keep.push_back(MakeTexture(f, 16, 16, bytes, &refs[size_t(i)]));
        Bind(0, keep.back().Get(), &refs[size_t(i)]);
        Quad((i % 4) * 16, (i / 4) * 16, (i % 4) * 16 + 16, (i / 4) * 16 + 16, 0.5f, 0xFFFFFFFFu);
        ++i;
    }
    Check();
}

TEST_F(Differential, DxtBlocksMatchTheDecoder)
{
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::AlphaOp, TexOp::SelectArg1);
    Set(RS::AlphaBlendEnable, 1);
    Set(RS::SrcBlend, Blend::SrcAlpha);
    Set(RS::DestBlend, Blend::InvSrcAlpha);
    // On a coloured background a transparent texel shows the background, so it can't be mistaken
    // for opaque black.
    Clear(ClearFlag::Target, 0xFF204060u, 1, 0);
    int i = 0;
    std::vector<Ref<Texture>> keep;
    std::vector<RefTexture> refs(5);
    for (Format f : {Format::DXT1, Format::DXT2, Format::DXT3, Format::DXT4, Format::DXT5}) {
        const uint32_t bytesPerBlock = GetFormatInfo(f).blockBytes;
        std::vector<uint8_t> blocks(16 * bytesPerBlock);  // 16 x 16 pixels
        uint32_t seed = 12345 + uint32_t(i);
        // A fixed generator with a fixed seed for each format gives the same blocks in every run,
        // so a failure can be repeated.
        for (auto& b : blocks) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        // Both colour modes of DXT1: the first blocks have their ends ordered.
        for (int k = 0; k < 8; ++k) {
            // The colour part starts at byte 0 in DXT1 and at byte 8 in the others, after the
            // alpha. Swapping puts the larger end first, which selects four colours; the remaining
            // eight blocks keep whatever order they got.
            uint8_t* c = &blocks[size_t(k) * bytesPerBlock + (f == Format::DXT1 ? 0 : 8)];
            if ((c[0] | c[1] << 8) < (c[2] | c[3] << 8)) std::swap(c[0], c[2]), std::swap(c[1], c[3]);
        }
        Ref<Texture> t;
        ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, f, Pool::Managed, t.Receive()), kOk);
        LockedRect lr;
        ASSERT_EQ(t->LockRect(0, lr, nullptr, 0), kOk);
        for (uint32_t row = 0; row < 4; ++row)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + row * uint32_t(lr.pitch), &blocks[row * 4 * bytesPerBlock],
                        4 * bytesPerBlock);
        t->UnlockRect(0);
        std::vector<uint8_t> argb(16 * 16 * 4);
        // The device gets the compressed blocks and the reference the same blocks decoded on the
        // CPU, as ARGB with 16 * 4 = 64 bytes a row.
        DecodeDxtLevel(f, blocks.data(), 16, 16, argb.data(), 64);
        refs[size_t(i)] = MakeRefTexture(Format::A8R8G8B8, 16, 16, argb);
        Bind(0, t.Get(), &refs[size_t(i)]);
        keep.push_back(t);
        Quad((i % 4) * 16, (i / 4) * 16, (i % 4) * 16 + 16, (i / 4) * 16 + 16, 0.5f, 0xFFFFFFFFu);
        ++i;
    }
    // Decoders differ in how they interpolate the middle palette entries (before
    // or after widening the 5- and 6-bit ends): up to two steps there.
    Check(2);
}

TEST_F(Differential, DxtEndColoursAndAlphaAreExact)
{
    // Blocks that use only the two end colours and explicit or end alphas.
    Stage(0, TSS::ColorOp, TexOp::SelectArg1);
    Stage(0, TSS::AlphaOp, TexOp::SelectArg1);
    Stage(1, TSS::ColorOp, TexOp::Disable);
    int i = 0;
    std::vector<Ref<Texture>> keep;
    std::vector<RefTexture> refs(6);
    for (Format f : {Format::DXT1, Format::DXT3, Format::DXT5}) {
        for (int showAlpha = 0; showAlpha < 2; ++showAlpha) {
            const uint32_t bytesPerBlock = GetFormatInfo(f).blockBytes;
            std::vector<uint8_t> blocks(16 * bytesPerBlock);
            uint32_t seed = 777 + uint32_t(i);
            for (auto& b : blocks) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
            for (int k = 0; k < 16; ++k) {
                uint8_t* b = &blocks[size_t(k) * bytesPerBlock];
                uint8_t* c = f == Format::DXT1 ? b : b + 8;
                if ((c[0] | c[1] << 8) <= (c[2] | c[3] << 8)) std::swap(c[0], c[2]), std::swap(c[1], c[3]);
                // Equal ends would make indices 0 and 1 look the same, so the lowest blue bit is
                // flipped to tell them apart.
                if ((c[0] | c[1] << 8) == (c[2] | c[3] << 8)) c[0] ^= 1;
                // 0x55 keeps the low bit of each two-bit index: 3 becomes 1 and 2 becomes 0. The
                // interpolated entries, on which decoders may differ, are never used.
                for (int q = 4; q < 8; ++q) c[q] &= 0x55;  // indices 0 and 1 only
                if (f == Format::DXT5) {
                    uint64_t codes = 0;
                    for (int q = 0; q < 6; ++q) codes |= uint64_t(b[2 + q]) << (8 * q);
                    // The same idea for the three-bit alpha codes: clearing the upper two bits
                    // turns 7 into 1 and 6 into 0, leaving only the two end alphas.
                    for (int q = 0; q < 16; ++q) codes &= ~(uint64_t(6) << (3 * q));  // codes 0 and 1
                    for (int q = 0; q < 6; ++q) b[2 + q] = uint8_t(codes >> (8 * q));
                }
            }
            Ref<Texture> t;
            ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, f, Pool::Managed, t.Receive()), kOk);
            LockedRect lr;
            ASSERT_EQ(t->LockRect(0, lr, nullptr, 0), kOk);
            std::memcpy(lr.bits, blocks.data(), blocks.size());
            t->UnlockRect(0);
            std::vector<uint8_t> argb(16 * 16 * 4);
            DecodeDxtLevel(f, blocks.data(), 16, 16, argb.data(), 64);
            refs[size_t(i)] = MakeRefTexture(Format::A8R8G8B8, 16, 16, argb);
            Bind(0, t.Get(), &refs[size_t(i)]);
            keep.push_back(t);
            // Blending stays off in this test; the second tile of each format shows its alpha as
            // grey through stage 1.
            Stage(1, TSS::ColorOp, showAlpha ? TexOp::SelectArg1 : TexOp::Disable);
            Stage(1, TSS::ColorArg1, Arg::Current | Arg::AlphaReplicate);
            Quad((i % 4) * 16, (i / 4) * 16, (i % 4) * 16 + 16, (i / 4) * 16 + 16, 0.5f, 0xFFFFFFFFu);
            ++i;
        }
    }
    // Without interpolated values there is no room for decoders to differ, so no slack is given
    // here.
    Check();
}

}  // namespace
}  // namespace d3d::test
