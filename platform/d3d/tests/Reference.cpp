/*
 * Draws triangles in software with double precision, giving expected pixels to hold a device's
 * output against. DrawTriangles finds the pixels a triangle covers and hands their weights to
 * Shade, which computes a colour from the texture stages or a pixel program and then applies fog,
 * the alpha, stencil and depth tests, blending and the write mask. The buffers in RefTarget carry
 * over from one triangle to the next, so drawing order matters and Clear starts a new image.
 * Beside colour, depth and stencil they record where rounding or a near-equal depth could fairly
 * give another result.
 */
#include "platform/d3d/tests/Reference.h"

#include <algorithm>
#include <cmath>

namespace d3d::test {

namespace {

double Sat(double v) { return std::clamp(v, 0.0, 1.0); }
Color4 Sat(Color4 c) { return Color4{Sat(c.r), Sat(c.g), Sat(c.b), Sat(c.a)}; }

// Brings a texel index into 0 to n - 1, where n must be above zero. The border flag is raised but
// not lowered here, so the caller starts it at false and either axis can set it.
int32_t Address(int32_t i, int32_t n, uint32_t mode, bool& border)
{
    switch (mode) {
    case Address::Clamp: return std::clamp(i, 0, n - 1);
    case Address::Border:
        if (i < 0 || i >= n) border = true;
        return std::clamp(i, 0, n - 1);
    case Address::Mirror: {
        // The remainder keeps the sign of i, hence the added period. With n = 4, i = -1 gives p =
        // 7 and texel 0, and i = 5 gives p = 5 and texel 2.
        int32_t p = ((i % (2 * n)) + 2 * n) % (2 * n);
        return p < n ? p : 2 * n - 1 - p;
    }
    case Address::MirrorOnce: {
        // Reflects once about zero and then clamps: with n = 4, i = -3 reads texel 2 and i = -6
        // reads texel 3.
        int32_t p = i < 0 ? -i - 1 : i;
        return std::min(p, n - 1);
    }
    // Wrapping also serves unlisted modes; with n = 4, i = -1 reads texel 3.
    default: return ((i % n) + n) % n;
    }
}

Color4 Texel(const RefTexture& t, int32_t x, int32_t y, uint32_t au, uint32_t av, const Color4& border)
{
    bool b = false;
    x = Address(x, int32_t(t.width), au, b);
    y = Address(y, int32_t(t.height), av, b);
    // The border replaces single texels, so a bilinear sample at the edge blends it with real
    // ones.
    return b ? border : t.texels[size_t(y) * t.width + size_t(x)];
}

// One level, with point or bilinear filtering.
Color4 Filtered(const RefTexture& t, double u, double v, bool linear, uint32_t au, uint32_t av, const Color4& border)
{
    const double tu = u * t.width, tv = v * t.height;
    // Rounding down rather than towards zero matters left of the texture: tu = -0.25 must become
    // texel -1, not 0, for the address mode to act on it.
    if (!linear) return Texel(t, int32_t(std::floor(tu)), int32_t(std::floor(tv)), au, av, border);
    // Texel centres lie at half coordinates. For width 4 and u = 0.5, fu is 1.5, so texels 1 and 2
    // each weigh one half.
    const double fu = tu - 0.5, fv = tv - 0.5;
    const int32_t x0 = int32_t(std::floor(fu)), y0 = int32_t(std::floor(fv));
    const double ax = fu - x0, ay = fv - y0;
    Color4 c00 = Texel(t, x0, y0, au, av, border), c10 = Texel(t, x0 + 1, y0, au, av, border);
    Color4 c01 = Texel(t, x0, y0 + 1, au, av, border), c11 = Texel(t, x0 + 1, y0 + 1, au, av, border);
    auto mix = [&](double a, double b, double c, double d) {
        return (a * (1 - ax) + b * ax) * (1 - ay) + (c * (1 - ax) + d * ax) * ay;
    };
    return Color4{mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
                  mix(c00.a, c10.a, c01.a, c11.a)};
}

// The mips vector begins at level 1, so the highest valid level equals its size.
const RefTexture& Level(const RefTexture& t, uint32_t level) { return level == 0 ? t : t.mips[level - 1]; }

// The level of detail as the API's rules give it: lambda is log2 of the
// footprint in texels of the first level drawn (the maximum mip level
// state), plus the stage's bias. At or below the switch-over point the
// texture is magnified from that level; above it the minification filter
// samples the level the mip filter picks (none: the first level drawn;
// point: the nearest; linear: a blend of the two around lambda).
Color4 Sample(const RefTexture& t, double u, double v, const RefState& s, uint32_t stage, double scale)
{
    const uint32_t au = s.Stage(stage, TSS::AddressU), av = s.Stage(stage, TSS::AddressV);
    const Color4 border = FromArgb(s.Stage(stage, TSS::BorderColor));
    const bool magLinear = s.Stage(stage, TSS::MagFilter) >= Filter::Linear;
    const bool minLinear = s.Stage(stage, TSS::MinFilter) >= Filter::Linear;
    const uint32_t mip = s.Stage(stage, TSS::MipFilter);
    const uint32_t last = uint32_t(t.mips.size());
    // A maximum mip level beyond the chain settles on the smallest level present.
    const uint32_t base = std::min(s.Stage(stage, TSS::MaxMipLevel), last);
    // A footprint of 8 texels at the top level with base 1 gives log2(8 / 2) = 2 before the bias.
    // A zero footprint has no finite logarithm, so it gets a value low enough to force
    // magnification.
    const double lambda = scale > 0 ? std::log2(scale / double(1u << std::min(base, 30u))) +
                                          double(BitsFloat(s.Stage(stage, TSS::MipMapLodBias)))
                                    : -1e30;
    // Between 0 and 0.5 this combination still uses the linear magnification filter; the other
    // combinations switch at 0.
    const double switchOver = magLinear && !minLinear && mip != Filter::None ? 0.5 : 0.0;
    auto at = [&](uint32_t level, bool linear) { return Filtered(Level(t, level), u, v, linear, au, av, border); };
    // Written as a negation so that a lambda that is not a number also takes this branch and does
    // not reach the level arithmetic below.
    if (!(lambda > switchOver)) return at(base, magLinear);
    if (mip == Filter::None) return at(base, minLinear);
    if (mip == Filter::Point) {
        // Halves go to the more detailed level: lambda 1.5 gives ceil(2.0) - 1 = 1, while 1.6
        // gives ceil(2.1) - 1 = 2.
        const double up = lambda <= 0.5 ? 0.0 : std::ceil(lambda + 0.5) - 1.0;
        // The limit is applied while the value is still a double, since a large bias could exceed
        // what the integer holds.
        return at(uint32_t(std::min<double>(base + up, last)), minLinear);
    }
    const double whole = std::floor(lambda);
    // Past this check d + 1 is at most the last level, so the blend below has both its levels.
    if (base + whole >= last) return at(last, minLinear);
    const uint32_t d = base + uint32_t(whole);
    const double f = lambda - whole;
    const Color4 a = at(d, minLinear), b = at(d + 1, minLinear);
    return Color4{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

}  // namespace

Color4 SampleStage(const RefState& state, uint32_t stage, double u, double v, double scale)
{
    // An unbound stage reads opaque black, as it does in the fixed-function path of Shade.
    if (stage >= kMaxTextureStages || !state.textures[stage]) return Color4{0, 0, 0, 1};
    return Sample(*state.textures[stage], u, v, state, stage, scale);
}

namespace {

// What the arguments of a texture stage can read. The texture value is replaced at each stage,
// while current and temp carry results from one stage to the next.
struct Regs {
    Color4 diffuse, specular, current, temp, tex, tfactor;
};

// Fetches one stage argument; an unlisted selector reads the current value. Replication comes
// before the complement, so alpha 0.25 with both modifiers gives 0.75 in the four channels.
Color4 ArgValue(uint32_t arg, const Regs& r)
{
    Color4 c;
    switch (arg & Arg::SelectMask) {
    case Arg::Diffuse: c = r.diffuse; break;
    case Arg::Texture: c = r.tex; break;
    case Arg::TFactor: c = r.tfactor; break;
    case Arg::Specular: c = r.specular; break;
    case Arg::Temp: c = r.temp; break;
    default: c = r.current; break;
    }
    if (arg & Arg::AlphaReplicate) c = Color4{c.a, c.a, c.a, c.a};
    if (arg & Arg::Complement) c = Color4{1 - c.r, 1 - c.g, 1 - c.b, 1 - c.a};
    return c;
}

// One channel of an operation; `alphaOf1` is arg1's alpha (for the
// modulate-alpha-add forms).
double Op(uint32_t op, double a1, double a2, double a0, double alphaOf1, const Regs& r)
{
    // Results may leave 0 to 1, as when AddSigned turns 0.2 and 0.1 into -0.2. The caller clamps
    // once after the whole operation, so the doubling forms must not clamp halfway.
    switch (op) {
    case TexOp::SelectArg1: return a1;
    case TexOp::SelectArg2: return a2;
    case TexOp::Modulate: return a1 * a2;
    case TexOp::Modulate2x: return 2 * a1 * a2;
    case TexOp::Modulate4x: return 4 * a1 * a2;
    case TexOp::Add: return a1 + a2;
    case TexOp::AddSigned: return a1 + a2 - 0.5;
    case TexOp::AddSigned2x: return 2 * (a1 + a2 - 0.5);
    case TexOp::Subtract: return a1 - a2;
    case TexOp::AddSmooth: return a1 + a2 - a1 * a2;
    case TexOp::BlendDiffuseAlpha: return a1 * r.diffuse.a + a2 * (1 - r.diffuse.a);
    case TexOp::BlendTextureAlpha: return a1 * r.tex.a + a2 * (1 - r.tex.a);
    case TexOp::BlendFactorAlpha: return a1 * r.tfactor.a + a2 * (1 - r.tfactor.a);
    case TexOp::BlendCurrentAlpha: return a1 * r.current.a + a2 * (1 - r.current.a);
    case TexOp::BlendTextureAlphaPM: return a1 + a2 * (1 - r.tex.a);
    case TexOp::ModulateAlphaAddColor: return a1 + alphaOf1 * a2;
    case TexOp::ModulateColorAddAlpha: return a1 * a2 + alphaOf1;
    case TexOp::ModulateInvAlphaAddColor: return (1 - alphaOf1) * a2 + a1;
    case TexOp::ModulateInvColorAddAlpha: return (1 - a1) * a2 + alphaOf1;
    case TexOp::MultiplyAdd: return a0 + a1 * a2;
    case TexOp::Lerp: return a0 * a1 + (1 - a0) * a2;
    default: return a1;
    }
}

// The order of operands matters: callers pass the incoming value, or the stencil reference, as a
// and the held value, or the alpha reference, as b. An unlisted function passes.
bool Compare(uint32_t func, double a, double b)
{
    switch (func) {
    case Cmp::Never: return false;
    case Cmp::Less: return a < b;
    case Cmp::Equal: return a == b;
    case Cmp::LessEqual: return a <= b;
    case Cmp::Greater: return a > b;
    case Cmp::NotEqual: return a != b;
    case Cmp::GreaterEqual: return a >= b;
    default: return true;
    }
}

uint8_t StencilResult(uint32_t op, uint8_t value, uint8_t ref)
{
    switch (op) {
    case Stencil::Zero: return 0;
    case Stencil::Replace: return ref;
    case Stencil::IncrSat: return value == 255 ? 255 : uint8_t(value + 1);
    case Stencil::DecrSat: return value == 0 ? 0 : uint8_t(value - 1);
    case Stencil::Invert: return uint8_t(~value);
    // The narrowing cast makes this wrap from 255 to 0, and Decr from 0 to 255, where the
    // saturating forms hold still.
    case Stencil::Incr: return uint8_t(value + 1);
    case Stencil::Decr: return uint8_t(value - 1);
    default: return value;
    }
}

// Gives the blend factor for one channel, 0 to 3 for red, green, blue and alpha. Shade passes a
// destination alpha of 1, so DestAlpha acts as one, InvDestAlpha as zero, and SrcAlphaSat as zero
// for colour.
double Factor(uint32_t f, const Color4& s, const Color4& d, int channel)
{
    auto ch = [&](const Color4& c) { return channel == 0 ? c.r : channel == 1 ? c.g : channel == 2 ? c.b : c.a; };
    switch (f) {
    case Blend::Zero: return 0;
    case Blend::One: return 1;
    case Blend::SrcColor: return ch(s);
    case Blend::InvSrcColor: return 1 - ch(s);
    case Blend::SrcAlpha: return s.a;
    case Blend::InvSrcAlpha: return 1 - s.a;
    case Blend::DestAlpha: return d.a;
    case Blend::InvDestAlpha: return 1 - d.a;
    case Blend::DestColor: return ch(d);
    case Blend::InvDestColor: return 1 - ch(d);
    case Blend::SrcAlphaSat: return channel == 3 ? 1 : std::min(s.a, 1 - d.a);
    default: return 1;
    }
}

}  // namespace

Color4 FromArgb(uint32_t c)
{
    return Color4{((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0};
}

// Builds the top level and leaves the mip chain empty. The bytes must be tightly packed rows, with
// at least width times height texels.
RefTexture MakeRefTexture(Format format, uint32_t width, uint32_t height, const std::vector<uint8_t>& bytes)
{
    RefTexture t;
    t.width = width;
    t.height = height;
    // Despite the name this counts bytes per texel.
    const uint32_t bpp = GetFormatInfo(format).bitsPerPixel / 8;
    for (uint32_t i = 0; i < width * height; ++i) {
        if (format == Format::V8U8) {
            // Both -128 and -127 map to -1, because -128 / 127 would fall just below it. Keeping
            // the sign lets bump stages shift coordinates either way.
            auto s = [](uint8_t b) { return std::max(-1.0, double(int8_t(b)) / 127.0); };
            t.texels.push_back(Color4{s(bytes[2 * i]), s(bytes[2 * i + 1]), 0, 1});
        } else {
            Texel8 x = ReadTexel(format, &bytes[i * bpp]);
            t.texels.push_back(Color4{x.r / 255.0, x.g / 255.0, x.b / 255.0, x.a / 255.0});
        }
    }
    return t;
}

// Depth starts at the far value 1 and the other buffers at zero, so a target can be drawn to
// without a clear.
RefTarget::RefTarget(uint32_t w, uint32_t h)
    : width(w), height(h), color(w * h), tolerance(w * h), depth(w * h, 1.0), stencil(w * h), depthTie(w * h),
      depthSlack(w * h)
{
}

void RefTarget::Clear(uint32_t flags, uint32_t c, double z, uint32_t s)
{
    for (size_t i = 0; i < color.size(); ++i) {
        if (flags & ClearFlag::Target) {
            // The target keeps no alpha: here and in Shade the stored value is 255.
            color[i] = Texel8{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
            tolerance[i] = 0;
        }
        // The clear value is rounded to the same steps as drawn depths, so an Equal test against
        // it can succeed. Tie marks last until this point, however many triangles are drawn in
        // between.
        if (flags & ClearFlag::ZBuffer) depth[i] = std::round(z * depthSteps) / depthSteps, depthTie[i] = 0, depthSlack[i] = 0;
        if (flags & ClearFlag::Stencil) stencil[i] = uint8_t(s);
    }
}

void RefTarget::DrawTriangles(const std::vector<RefVertex>& vs, const RefState& s)
{
    // Vertices left over after the last full triple are ignored. Adding to t instead of
    // subtracting from the size keeps an empty list from wrapping around.
    for (size_t t = 0; t + 2 < vs.size(); t += 3) {
        RefVertex v[3] = {vs[t], vs[t + 1], vs[t + 2]};
        // This is twice the signed area; a degenerate triangle is dropped because the weights
        // divide by it.
        double area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        if (area == 0) continue;
        // Clockwise on screen (y down) means a positive area.
        uint32_t cull = s.Get(RS::CullMode);
        if ((cull == Cull::CCW && area < 0) || (cull == Cull::CW && area > 0)) continue;
        // Flat shading takes its colours from the first vertex as submitted.
        RefVertex first = v[0];
        // Giving the triangle a positive area lets one sign test serve both windings. Culling has
        // to come first, as it needs the original sign.
        if (area < 0) {
            std::swap(v[1], v[2]);
            area = -area;
        }
        auto edge = [](const RefVertex& a, const RefVertex& b, double px, double py) {
            return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        };
        // With y down and positive area, a top edge runs right and a left edge runs up. A pixel
        // centre exactly on an edge shared by two triangles then belongs to one of them, so
        // blending and stencil counts do not happen twice or leave a gap.
        auto topLeft = [](const RefVertex& a, const RefVertex& b) {
            double dx = b.x - a.x, dy = b.y - a.y;
            return (dy == 0 && dx > 0) || dy < 0;
        };
        // The weights are the edge functions over the area: they change by
        // a constant step from pixel to pixel.
        const double dx[3] = {-(v[2].y - v[1].y) / area, -(v[0].y - v[2].y) / area, -(v[1].y - v[0].y) / area};
        const double dy[3] = {(v[2].x - v[1].x) / area, (v[0].x - v[2].x) / area, (v[1].x - v[0].x) / area};
        // The box is cut to the target, so the buffer index in Shade stays in range. A triangle
        // wholly outside leaves an empty range and draws nothing.
        int32_t x0 = std::max(0, int32_t(std::floor(std::min({v[0].x, v[1].x, v[2].x}))));
        int32_t x1 = std::min(int32_t(width) - 1, int32_t(std::ceil(std::max({v[0].x, v[1].x, v[2].x}))));
        int32_t y0 = std::max(0, int32_t(std::floor(std::min({v[0].y, v[1].y, v[2].y}))));
        int32_t y1 = std::min(int32_t(height) - 1, int32_t(std::ceil(std::max({v[0].y, v[1].y, v[2].y}))));
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                // Samples lie at whole coordinates. For corners (-0.5, -0.5), (31.5, -0.5) and
                // (-0.5, 31.5), pixel (0, 0) gets 992, 16 and 16, which add up to the doubled area
                // of 1024.
                double w0 = edge(v[1], v[2], x, y), w1 = edge(v[2], v[0], x, y), w2 = edge(v[0], v[1], x, y);
                bool in0 = w0 > 0 || (w0 == 0 && topLeft(v[1], v[2]));
                bool in1 = w1 > 0 || (w1 == 0 && topLeft(v[2], v[0]));
                bool in2 = w2 > 0 || (w2 == 0 && topLeft(v[0], v[1]));
                if (!(in0 && in1 && in2)) continue;
                double l[3] = {w0 / area, w1 / area, w2 / area};
                // A copy for this pixel, so flat colours do not overwrite the vertices; depth, fog
                // and coordinates still vary across the triangle.
                RefVertex shaded[3] = {v[0], v[1], v[2]};
                if (s.Get(RS::ShadeMode) == Shade::Flat)
                    for (auto& sv : shaded) sv.diffuse = first.diffuse, sv.specular = first.specular;
                Shade(x, y, shaded, l, dx, dy, s);
            }
    }
}

// Takes one covered pixel from its weights to the buffers. The w of the vertices must not be zero.
// A return before the end leaves colour and tolerance as they were, though a failed stencil or
// depth test may still have updated the stencil.
void RefTarget::Shade(int32_t x, int32_t y, const RefVertex v[3], const double l[3], const double dx[3],
                      const double dy[3], const RefState& s)
{
    // Depth is interpolated on the screen; colours, coordinates and fog as
    // the perspective gives them: weights over each vertex's w, normalised.
    const double inv[3] = {1 / v[0].w, 1 / v[1].w, 1 / v[2].w};
    const double sum = l[0] * inv[0] + l[1] * inv[1] + l[2] * inv[2];
    // Screen weights of one half each with w = 1 and w = 3 become 0.75 and 0.25: the nearer vertex
    // counts for more.
    const double pl[3] = {l[0] * inv[0] / sum, l[1] * inv[1] / sum, l[2] * inv[2] / sum};
    auto linear = [&](auto get) { return get(v[0]) * l[0] + get(v[1]) * l[1] + get(v[2]) * l[2]; };
    auto lerp = [&](auto get) { return get(v[0]) * pl[0] + get(v[1]) * pl[1] + get(v[2]) * pl[2]; };
    // Texels of a stage's top level that one pixel spans along the set of
    // coordinates `set`: the longer of its steps to the right and down.
    auto footprint = [&](uint32_t stage, uint32_t set) {
        // A pixel program asks for eight stages whatever the size of the array, so the index is
        // checked; the 0 returned without a texture leads to magnification.
        const RefTexture* t = stage < kMaxTextureStages ? s.textures[stage] : nullptr;
        if (t == nullptr) return 0.0;
        // u = A / B with A = sum of l u / w and B = sum of l / w: its step
        // is (dA - u dB) / B.
        double u = 0, vv = 0, bx = 0, by = 0, ux = 0, vx = 0, uy = 0, vy = 0;
        for (int k = 0; k < 3; ++k) {
            u += pl[k] * v[k].u[set], vv += pl[k] * v[k].v[set];
            bx += dx[k] * inv[k], by += dy[k] * inv[k];
            ux += dx[k] * inv[k] * v[k].u[set], vx += dx[k] * inv[k] * v[k].v[set];
            uy += dy[k] * inv[k] * v[k].u[set], vy += dy[k] * inv[k] * v[k].v[set];
        }
        ux = (ux - u * bx) / sum, vx = (vx - vv * bx) / sum;
        uy = (uy - u * by) / sum, vy = (vy - vv * by) / sum;
        // A step of 1/32 in u on a texture 64 texels wide spans 2 texels, which Sample turns into
        // a lambda of 1.
        return std::max(std::hypot(ux * t->width, vx * t->height), std::hypot(uy * t->width, vy * t->height));
    };
    auto lerpColor = [&](auto get) {
        return Color4{lerp([&](const RefVertex& q) { return get(q).r; }), lerp([&](const RefVertex& q) { return get(q).g; }),
                      lerp([&](const RefVertex& q) { return get(q).b; }), lerp([&](const RefVertex& q) { return get(q).a; })};
    };
    Regs r;
    r.diffuse = lerpColor([](const RefVertex& q) { return q.diffuse; });
    r.specular = lerpColor([](const RefVertex& q) { return q.specular; });
    Color4 c;
    // A program replaces the stages and the specular addition, but fog and the tests below still
    // apply to its colour.
    if (s.pixelProgram) {
        double tu[8], tv[8];
        for (int k = 0; k < 8; ++k) {
            tu[k] = lerp([&](const RefVertex& q) { return q.u[k]; });
            tv[k] = lerp([&](const RefVertex& q) { return q.v[k]; });
        }
        double scale[8];
        for (uint32_t k = 0; k < 8; ++k) scale[k] = footprint(k, k);
        // A false result discards the pixel before a buffer is touched.
        if (!s.pixelProgram(r.diffuse, r.specular, tu, tv, scale, c)) return;
        c = Sat(c);
    } else {
        // The first stage has no predecessor, so its current value is the diffuse colour, which is
        // also the result when stage 0 is disabled.
        r.current = r.diffuse;
        r.tfactor = FromArgb(s.Get(RS::TextureFactor));
        double bumpU = 0, bumpV = 0;
        bool prevBump = false;
        for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
            uint32_t op = s.Stage(i, TSS::ColorOp);
            // The first disabled stage ends the chain, even if later stages are set up.
            if (op == TexOp::Disable) break;
            // The mask keeps the index within the eight coordinate sets and drops flags held in
            // higher bits.
            uint32_t tci = s.Stage(i, TSS::TexCoordIndex) & 7;
            double u = lerp([&](const RefVertex& q) { return q.u[tci]; }), vv = lerp([&](const RefVertex& q) { return q.v[tci]; });
            // The offset reaches just the stage after the bump stage. The footprint is taken from
            // the unshifted coordinates, so the bump does not change the mip level.
            if (prevBump) u += bumpU, vv += bumpV;
            r.tex = s.textures[i] ? Sample(*s.textures[i], u, vv, s, i, footprint(i, tci)) : Color4{0, 0, 0, 1};
            Color4 a1 = ArgValue(s.Stage(i, TSS::ColorArg1), r), a2 = ArgValue(s.Stage(i, TSS::ColorArg2), r),
                   a0 = ArgValue(s.Stage(i, TSS::ColorArg0), r);
            Color4 out;
            const bool bump = op == TexOp::BumpEnvMap || op == TexOp::BumpEnvMapLuminance;
            if (bump) {
                double m00 = BitsFloat(s.Stage(i, TSS::BumpEnvMat00)), m01 = BitsFloat(s.Stage(i, TSS::BumpEnvMat01));
                double m10 = BitsFloat(s.Stage(i, TSS::BumpEnvMat10)), m11 = BitsFloat(s.Stage(i, TSS::BumpEnvMat11));
                // The signed texel times the 2x2 matrix gives the offset: red -1 with m00 = 0.1
                // and m10 = 0 moves u by -0.1.
                bumpU = m00 * r.tex.r + m10 * r.tex.g;
                bumpV = m01 * r.tex.r + m11 * r.tex.g;
                // Colour passes through a bump stage unchanged, while alpha still goes through its
                // own operation below.
                out = r.current;
            } else if (op == TexOp::DotProduct3) {
                // Channels hold -1 to 1 packed into 0 to 1, and the factor 4 undoes the halving on
                // both sides: two inputs of (0.5, 0.5, 1) give 4 * 0.25 = 1.
                double d = Sat(4 * ((a1.r - 0.5) * (a2.r - 0.5) + (a1.g - 0.5) * (a2.g - 0.5) + (a1.b - 0.5) * (a2.b - 0.5)));
                out = Color4{d, d, d, d};
            } else {
                out.r = Op(op, a1.r, a2.r, a0.r, a1.a, r);
                out.g = Op(op, a1.g, a2.g, a0.g, a1.a, r);
                out.b = Op(op, a1.b, a2.b, a0.b, a1.a, r);
            }
            prevBump = bump;
            // The dot product has already filled alpha, so the alpha operation is ignored for it.
            if (op != TexOp::DotProduct3) {
                uint32_t aop = s.Stage(i, TSS::AlphaOp);
                Color4 b1 = ArgValue(s.Stage(i, TSS::AlphaArg1), r), b2 = ArgValue(s.Stage(i, TSS::AlphaArg2), r),
                       b0 = ArgValue(s.Stage(i, TSS::AlphaArg0), r);
                // These operations have no alpha form here and pass the current alpha on. The
                // range test needs the modulate-add operations to keep consecutive values.
                if (aop == TexOp::Disable || aop == TexOp::BumpEnvMap || aop == TexOp::BumpEnvMapLuminance ||
                    (aop >= TexOp::ModulateAlphaAddColor && aop <= TexOp::ModulateInvColorAddAlpha))
                    out.a = r.current.a;
                else
                    out.a = Op(aop, b1.a, b2.a, b0.a, b1.a, r);
            }
            out = Sat(out);
            // A result sent to temp leaves current alone, so the next stage can read both.
            if ((s.Stage(i, TSS::ResultArg) & Arg::SelectMask) == Arg::Temp) r.temp = out;
            else r.current = out;
        }
        c = r.current;
        // Specular is added after the last stage and leaves alpha out, so it cannot affect the
        // alpha test or blending by alpha.
        if (s.Get(RS::SpecularEnable)) c = Sat(Color4{c.r + r.specular.r, c.g + r.specular.g, c.b + r.specular.b, c.a});
    }
    if (s.Get(RS::FogEnable)) {
        // A factor of 1 keeps the colour and 0 gives the plain fog colour; alpha is not fogged.
        double f = Sat(lerp([](const RefVertex& q) { return q.fog; }));
        Color4 fc = FromArgb(s.Get(RS::FogColor));
        c = Color4{f * c.r + (1 - f) * fc.r, f * c.g + (1 - f) * fc.g, f * c.b + (1 - f) * fc.b, c.a};
    }
    // Alpha is compared in whole steps of 255, as the reference is: 0.5 becomes floor(128.0) = 128
    // and passes GreaterEqual against 128.
    if (s.Get(RS::AlphaTestEnable) &&
        !Compare(s.Get(RS::AlphaFunc), std::floor(c.a * 255 + 0.5), double(s.Get(RS::AlphaRef) & 0xFF)))
        return;
    const size_t idx = size_t(y) * width + size_t(x);
    // Depth as the buffer stores it.
    const double z = std::round(std::clamp(linear([](const RefVertex& q) { return q.z; }), 0.0, 1.0) * depthSteps) / depthSteps;
    const bool stencilOn = s.Get(RS::StencilEnable) != 0;
    const uint8_t ref = uint8_t(s.Get(RS::StencilRef)), mask = uint8_t(s.Get(RS::StencilMask));
    const uint8_t wmask = uint8_t(s.Get(RS::StencilWriteMask));
    auto writeStencil = [&](uint32_t op) {
        uint8_t nv = StencilResult(op, stencil[idx], ref);
        // Bits outside the write mask survive: held 0xAB, new value 0 and mask 0x0F give 0xA0.
        stencil[idx] = uint8_t((stencil[idx] & ~wmask) | (nv & wmask));
    };
    // The reference is on the left, so Less passes when it is below the held value. A failure ends
    // here, before the depth test and its tie mark.
    if (stencilOn && !Compare(s.Get(RS::StencilFunc), ref & mask, stencil[idx] & mask)) {
        writeStencil(s.Get(RS::StencilFail));
        return;
    }
    // Vertices lie on a grid of 1/256 pixel, and rasterisers set up their
    // depth planes in their own precision: a depth test whose outcome a
    // shift of that size (or a few steps of the buffer) could turn,
    // as where surfaces fold or meet, is marked as a tie. Both depths carry
    // that doubt: the one tested, by this triangle's slope, and the one
    // held, by the slope of the triangle that wrote it (where a flat
    // surface meets a steep one, the steep one's doubt is the larger).
    double margin = 0;
    if (s.Get(RS::ZEnable)) {
        double zx = 0, zy = 0;
        for (int k = 0; k < 3; ++k) zx += dx[k] * v[k].z, zy += dy[k] * v[k].z;
        margin = (std::fabs(zx) + std::fabs(zy)) / 256 + 2.0 / depthSteps;
        // The mark is set before the comparison, because a near miss is as doubtful as a near hit.
        if (std::fabs(z - depth[idx]) <= margin + depthSlack[idx]) depthTie[idx] = 1;
    }
    // With depth testing off the pixel counts as a depth pass, so the stencil pass operation below
    // still runs.
    if (s.Get(RS::ZEnable) && !Compare(s.Get(RS::ZFunc), z, depth[idx])) {
        if (stencilOn) writeStencil(s.Get(RS::StencilZFail));
        return;
    }
    if (stencilOn) writeStencil(s.Get(RS::StencilPass));
    // Depth and its slack must be written together, since later tests read the slack as the doubt
    // of the depth held.
    if (s.Get(RS::ZEnable) && s.Get(RS::ZWriteEnable)) depth[idx] = z, depthSlack[idx] = margin;
    Color4 d{color[idx].r / 255.0, color[idx].g / 255.0, color[idx].b / 255.0, 1.0};
    if (s.Get(RS::AlphaBlendEnable)) {
        uint32_t sf = s.Get(RS::SrcBlend), df = s.Get(RS::DestBlend);
        // The two Both modes set the pair of factors and override the destination state. The first
        // line leaves SrcAlpha behind, so the second cannot also fire.
        if (sf == Blend::BothSrcAlpha) sf = Blend::SrcAlpha, df = Blend::InvSrcAlpha;
        if (sf == Blend::BothInvSrcAlpha) sf = Blend::InvSrcAlpha, df = Blend::SrcAlpha;
        double out[3];
        const double sc[3] = {c.r, c.g, c.b}, dc[3] = {d.r, d.g, d.b};
        for (int ch = 0; ch < 3; ++ch) {
            double a = sc[ch] * Factor(sf, c, d, ch), b = dc[ch] * Factor(df, c, d, ch);
            switch (s.Get(RS::BlendOp)) {
            case BlendOp::Subtract: out[ch] = a - b; break;
            case BlendOp::RevSubtract: out[ch] = b - a; break;
            // Min and Max compare the plain colours and ignore the blend factors.
            case BlendOp::Min: out[ch] = std::min(sc[ch], dc[ch]); break;
            case BlendOp::Max: out[ch] = std::max(sc[ch], dc[ch]); break;
            default: out[ch] = a + b; break;
            }
        }
        c = Color4{out[0], out[1], out[2], c.a};
    }
    const uint32_t cw = s.Get(RS::ColorWriteEnable);
    uint8_t tie = 0;
    auto store = [&](double value, uint8_t old, bool write) {
        // A masked channel keeps its old value and returns early, so it cannot raise the tie mark.
        if (!write) return old;
        double scaled = Sat(value) * 255.0;
        double frac = scaled - std::floor(scaled);
        // A value this near a half may round either way on a device: 0.5 scales to 127.5, is
        // stored as 128 and marks the pixel, where 127 would be just as fair.
        if (std::abs(frac - 0.5) < 0.01) tie = 1;
        return uint8_t(std::floor(scaled + 0.5));
    };
    Texel8& px = color[idx];
    px = Texel8{store(c.r, px.r, cw & 1), store(c.g, px.g, cw & 2), store(c.b, px.b, cw & 4), 255};
    // This has to follow the three stores, which set the mark; it replaces whatever an earlier
    // triangle left.
    tolerance[idx] = tie;
}

}  // namespace d3d::test
