/*
 * Runs vs 1.x and ps 1.x token streams on the CPU, one vertex or one pixel per call. A first pass
 * splits the tokens into instructions, and a second executes them in order on a Machine, which
 * keeps the temporaries and reads inputs and constants from the caller's run structure. Arithmetic
 * goes through Arith, which fetches operands with Src and returns a value, and then through Write,
 * which applies the mask and result modifiers. Texture instructions are handled inside the loop.
 * Register numbers are used as they come, with a range check on vertex constants alone, so a
 * stream must be well formed.
 */
#include "ShaderInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/d3d/ShaderTokens.h"

namespace d3d::test {

namespace {

struct V {
    float x[4] = {};
    float& operator[](int i) { return x[i]; }
    float operator[](int i) const { return x[i]; }
};

// Reads four floats whatever the caller means to use, so the pointer must have 16 bytes behind it.
// The two-float luminance rows are therefore read directly instead.
V Load(const float* f)
{
    V r;
    std::memcpy(r.x, f, 16);
    return r;
}

// The state of a single run. vs decides which of vr and pr is set; the other stays null, so code
// that touches one of them must first know the shader kind.
struct Machine {
    bool vs;
    int minor;
    V r[12], t[8], a;  // temps, pixel texture registers
    int a0 = 0;
    VsRun* vr = nullptr;
    PsRun* pr = nullptr;
    // Dot products kept between the instructions of a texture matrix sequence: the pads fill the
    // first rows and the closing instruction reads them.
    float m[3] = {};

    // Fetches a register before swizzle and modifiers. The type sits in bits 28 to 30 and the
    // number in the low 11 bits; offset selects the following registers, which the matrix
    // instructions use as rows.
    V Reg(uint32_t p, int offset = 0) const
    {
        uint32_t type = (p >> 28) & 7;
        int num = int(p & 0x7FF) + offset;
        if (vs) {
            if (type == SIR::Temp) return r[num];
            if (type == SIR::Input) return Load(vr->v[num]);
            // With a0 = 3, a relative c5 reads c8. An index outside 0 to 95 reads as zero, so a
            // negative a0 cannot reach memory before the table.
            int i = (p & SIP::Relative) ? a0 + num : num;
            if (i < 0 || i >= 96) return V{};
            return Load(vr->c[i]);
        }
        if (type == SIR::Temp) return r[num];
        if (type == SIR::Input) return Load(pr->v[num]);
        // In ps 1.4 a t register is the interpolated coordinate itself; in earlier versions it
        // holds what a texture instruction left there.
        if (type == SIR::Texture) return minor == 4 ? Load(pr->t[num]) : t[num];
        V c = Load(pr->c[num]);
        // Pixel constants are limited to -1 to 1 on reading, so 1.5 set by the caller or by Def
        // acts as 1.
        for (int i = 0; i < 4; ++i) c[i] = std::clamp(c[i], -1.0f, 1.0f);
        return c;
    }

    V Src(uint32_t p, int offset = 0) const
    {
        V x = Reg(p, offset), s;
        uint32_t swz = (p >> 16) & 0xFF;
        // Two bits per component, x lowest: 0xE4 gives x, y, z, w unchanged, and 0xFF copies w to
        // all four.
        for (int i = 0; i < 4; ++i) s[i] = x[int(swz >> (2 * i)) & 3];
        uint32_t mod = (p >> 24) & 0xF;
        for (int i = 0; i < 4; ++i) {
            float& v = s[i];
            switch (mod) {
            case SIP::Neg: v = -v; break;
            case SIP::Bias: v = v - 0.5f; break;
            case SIP::BiasNeg: v = 0.5f - v; break;
            case SIP::Sign: v = 2 * v - 1; break;
            case SIP::SignNeg: v = 1 - 2 * v; break;
            case SIP::Comp: v = 1 - v; break;
            case SIP::X2: v = 2 * v; break;
            case SIP::X2Neg: v = -2 * v; break;
            default: break;
            }
        }
        // The divisor is taken after the swizzle, so the swizzle decides which component divides.
        // With Dz, (2, 4, 2) becomes (1, 2, 1, 1).
        if (mod == SIP::Dz || mod == SIP::Dw) {
            float d = s[mod == SIP::Dz ? 2 : 3];
            s = V{{s[0] / d, s[1] / d, 1, 1}};
        }
        return s;
    }

    void Write(uint32_t p, V v)
    {
        uint32_t type = (p >> 28) & 7, num = p & 0x7FF, mask = (p >> 16) & 0xF;
        if (!vs) {
            uint32_t shift = (p >> 24) & 0xF;
            // The shift is a signed four-bit number: 1 to 3 multiply by 2, 4 and 8, while 0xF, 0xE
            // and 0xD stand for -1 to -3 and divide by the same.
            float k = shift == 1 ? 2 : shift == 2 ? 4 : shift == 3 ? 8 : shift == 0xF ? 0.5f : shift == 0xE ? 0.25f
                    : shift == 0xD ? 0.125f : 1;
            for (int i = 0; i < 4; ++i) {
                v[i] *= k;
                // Clamping comes after scaling: 0.3 with a shift of 2 becomes 1.2, which saturate
                // cuts to 1. Without saturate the limit is maxValue either way.
                v[i] = (p >> 20) & 1 ? std::clamp(v[i], 0.0f, 1.0f) : std::clamp(v[i], -pr->maxValue, pr->maxValue);
            }
        }
        float* dst = nullptr;
        if (vs) {
            switch (type) {
            case SIR::Temp: dst = r[num].x; break;
            // Rounds down, not towards zero: -0.5 gives -1. The address register has only x, so
            // the mask is not looked at.
            case SIR::Addr: a0 = int(std::floor(v[0])); return;
            case SIR::RastOut:
                if (num == 0) dst = vr->pos;
                else {
                    // Fog and point size are scalars and take the lowest component named in the
                    // mask: mask 8 stores w. The mask must not be empty, as the search ends only
                    // at a set bit.
                    int first = 0;
                    while (!(mask & (1u << first))) ++first;
                    (num == 1 ? vr->fog : vr->pts) = v[first];
                    return;
                }
                break;
            case SIR::AttrOut: dst = vr->d[num]; break;
            default: dst = vr->t[num]; break;
            }
        } else {
            dst = type == SIR::Texture ? t[num].x : r[num].x;
        }
        // Components outside the mask keep their earlier value, which lets several instructions
        // build one register.
        for (int i = 0; i < 4; ++i)
            if (mask & (1u << i)) dst[i] = v[i];
    }

    static V Splat(float f) { return V{{f, f, f, f}}; }

    // Computes a result without storing it, so that a co-issued pair can be evaluated before
    // either half writes. p[0] is the destination and the sources start at p[1].
    V Arith(uint32_t op, const uint32_t* p) const
    {
        auto S = [&](int k, int off = 0) { return Src(p[k], off); };
        V a = S(1), out;
        const float inf = std::numeric_limits<float>::infinity();
        auto each = [&](auto f) {
            V b = S(2);
            for (int i = 0; i < 4; ++i) out[i] = f(a[i], b[i]);
            return out;
        };
        switch (op) {
        case SIO::Mov: return a;
        case SIO::Add: return each([](float x, float y) { return x + y; });
        case SIO::Sub: return each([](float x, float y) { return x - y; });
        case SIO::Mul: return each([](float x, float y) { return x * y; });
        case SIO::Mad: {
            V b = S(2), c = S(3);
            for (int i = 0; i < 4; ++i) out[i] = a[i] * b[i] + c[i];
            return out;
        }
        case SIO::Min: return each([](float x, float y) { return std::min(x, y); });
        case SIO::Max: return each([](float x, float y) { return std::max(x, y); });
        case SIO::Slt: return each([](float x, float y) { return x < y ? 1.0f : 0.0f; });
        case SIO::Sge: return each([](float x, float y) { return x >= y ? 1.0f : 0.0f; });
        // Scalar instructions read w after the swizzle and copy the result to all components. Zero
        // gives infinity.
        case SIO::Rcp: return Splat(a[3] == 1 ? 1 : a[3] == 0 ? inf : 1 / a[3]);
        case SIO::Rsq: {
            float v = std::fabs(a[3]);
            return Splat(v == 1 ? 1 : v == 0 ? inf : 1 / std::sqrt(v));
        }
        case SIO::Exp: return Splat(std::exp2(a[3]));
        case SIO::Log: {
            float v = std::fabs(a[3]);
            return Splat(v == 0 ? -inf : std::log2(v));
        }
        case SIO::ExpP: {
            float f = std::floor(a[3]);
            // For w = 2.5 this is (4, 0.5, 5.657, 1): the power of the whole part, the fraction,
            // the full power and one.
            return V{{std::exp2(f), a[3] - f, std::exp2(a[3]), 1}};
        }
        case SIO::LogP: {
            float v = std::fabs(a[3]);
            if (v == 0) return V{{-inf, 1, -inf, 1}};
            float e = std::floor(std::log2(v));
            // For w = 10 the exponent is 3, the mantissa 10 / 8 = 1.25 and the full logarithm
            // about 3.32. The sign of w is dropped above.
            return V{{e, v / std::exp2(e), std::log2(v), 1}};
        }
        case SIO::Frc:
            for (int i = 0; i < 4; ++i) out[i] = a[i] - std::floor(a[i]);
            return out;
        case SIO::Lit: {
            V l{{1, 0, 0, 1}};
            float power = std::clamp(a[3], -127.9961f, 127.9961f);
            // The specular term needs both x and y above zero, so a surface facing away from the
            // light gets no highlight. (0.5, 0.5, 0, 2) gives (1, 0.5, 0.25, 1).
            if (a[0] > 0) {
                l[1] = a[0];
                if (a[1] > 0) l[2] = std::pow(a[1], power);
            }
            return l;
        }
        case SIO::Dst: {
            V b = S(2);
            return V{{1, a[1] * b[1], a[2], b[3]}};
        }
        case SIO::Dp3: {
            V b = S(2);
            return Splat(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
        }
        case SIO::Dp4: {
            V b = S(2);
            return Splat(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
        }
        case SIO::M4x4: case SIO::M4x3: case SIO::M3x4: case SIO::M3x3: case SIO::M3x2: {
            // Rows count the result components and cols the terms of each dot product: M4x3 makes
            // three results from four terms each. Results beyond the last row stay zero.
            int rows = op == SIO::M4x4 || op == SIO::M3x4 ? 4 : op == SIO::M3x2 ? 2 : 3;
            int cols = op == SIO::M4x4 || op == SIO::M4x3 ? 4 : 3;
            for (int i = 0; i < rows; ++i) {
                V row = S(2, i);
                float d = 0;
                for (int k = 0; k < cols; ++k) d += a[k] * row[k];
                out[i] = d;
            }
            return out;
        }
        case SIO::Lrp: {
            V b = S(2), c = S(3);
            for (int i = 0; i < 4; ++i) out[i] = a[i] * b[i] + (1 - a[i]) * c[i];
            return out;
        }
        case SIO::Cnd: {
            V b = S(2), c = S(3);
            // Before ps 1.4 the w of the first source decides for all components; ps 1.4 decides
            // each by itself. Exactly 0.5 picks the third source.
            for (int i = 0; i < 4; ++i) out[i] = (minor < 4 ? a[3] : a[i]) > 0.5f ? b[i] : c[i];
            return out;
        }
        case SIO::Cmp: {
            V b = S(2), c = S(3);
            for (int i = 0; i < 4; ++i) out[i] = a[i] >= 0 ? b[i] : c[i];
            return out;
        }
        case SIO::Bem: {
            V b = S(2);
            // The destination register number also names the stage whose matrix is used. Its
            // entries are ordered 00, 01, 10, 11, so x takes m[0] and m[2].
            const float* m = pr->bump[p[0] & 0x7FF];
            return V{{a[0] + m[0] * b[0] + m[2] * b[1], a[1] + m[1] * b[0] + m[3] * b[1], 0, 0}};
        }
        default: return V{};
        }
    }

    V Sample(uint32_t stage) const { return Load(pr->tex[stage]); }
};

bool Run(const uint32_t* tokens, bool vs, VsRun* vr, PsRun* pr)
{
    Machine m;
    m.vs = vs;
    m.minor = int(tokens[0] & 0xFF);
    m.vr = vr;
    m.pr = pr;
    std::vector<std::pair<uint32_t, const uint32_t*>> code;
    // No length is known here: the walk relies on an End token being present. An opcode without a
    // parameter count stops the run before anything has executed.
    for (uint32_t i = 1; tokens[i] != SIO::End;) {
        uint32_t op = tokens[i] & 0xFFFF;
        int n = ShaderParamCount(op, tokens[0]);
        if (n < 0) return false;
        code.emplace_back(tokens[i], tokens + i + 1);
        i += 1 + uint32_t(n);
    }
    for (size_t k = 0; k < code.size(); ++k) {
        uint32_t op = code[k].first & 0xFFFF;
        const uint32_t* p = code[k].second;
        const uint32_t d = p[0] & 0x7FF;
        const ShaderOpRule* rule = FindShaderOp(op, tokens[0]);
        if (op == SIO::Nop || op == SIO::Phase) continue;
        if (op == SIO::Def) {
            std::memcpy(pr->c[d], p + 1, 16);
            continue;
        }
        // Before ps 1.4 the destination number d serves three purposes: the coordinate set read,
        // the stage sampled and the t register written.
        if (!vs && rule->texture) {
            auto tc = [&](uint32_t s) { return Load(pr->t[s]); };
            auto dot3 = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
            switch (op) {
            case SIO::Tex:
                if (m.minor == 4) m.r[d] = m.Sample(d);
                else m.t[d] = m.Sample(d);
                break;
            case SIO::TexCoord:
                if (m.minor == 4) {
                    V q = m.Src(p[1]);
                    q[3] = 1;
                    m.Write(p[0], q);
                } else {
                    V q = tc(d);
                    q[3] = 1;
                    for (int i = 0; i < 4; ++i) q[i] = std::clamp(q[i], 0.0f, 1.0f);
                    m.t[d] = q;
                }
                break;
            case SIO::TexKill: {
                V q = m.minor == 4 ? m.Reg(p[0]) : tc(d);
                // Only x, y and z are tested. Execution goes on after a kill, so out is still
                // filled and the caller has to look at killed.
                if (q[0] < 0 || q[1] < 0 || q[2] < 0) pr->killed = true;
                break;
            }
            case SIO::TexBem: case SIO::TexBemL: {
                // The bump offset would only move the sampling point, which cannot change a single
                // colour. What remains is the luminance, and it leaves alpha alone: z = 0.5, scale
                // 1 and offset 0.25 give a factor of 0.75.
                m.t[d] = m.Sample(d);
                if (op == SIO::TexBemL) {
                    V s = m.Src(p[1]);
                    float l = std::clamp(s[2] * pr->lum[d][0] + pr->lum[d][1], 0.0f, 1.0f);
                    for (int i = 0; i < 3; ++i) m.t[d][i] *= l;
                }
                break;
            }
            case SIO::TexDp3: m.t[d] = Machine::Splat(dot3(tc(d), m.Src(p[1]))); break;
            // A 3x3 pad directly after another 3x3 pad stores row 1; any other pad stores row 0.
            // The two pads must therefore be neighbours in the stream.
            case SIO::TexM3x2Pad: case SIO::TexM3x3Pad: m.m[(k > 0 && (code[k - 1].first & 0xFFFF) == SIO::TexM3x3Pad) ? 1 : 0] = dot3(tc(d), m.Src(p[1])); break;
            case SIO::TexM3x3:
                m.m[2] = dot3(tc(d), m.Src(p[1]));
                m.t[d] = V{{m.m[0], m.m[1], m.m[2], 1}};
                break;
            default: m.t[d] = m.Sample(d); break;
            }
            continue;
        }
        // arithmetic: a co-issued pair reads first, then writes
        if (k + 1 < code.size() && (code[k + 1].first & SIP::CoIssue)) {
            // Both halves read the registers as they were before the pair, so the second does not
            // see what the first writes.
            V a = m.Arith(op, p), b = m.Arith(code[k + 1].first & 0xFFFF, code[k + 1].second);
            m.Write(p[0], a);
            m.Write(code[k + 1].second[0], b);
            ++k;
            continue;
        }
        m.Write(p[0], m.Arith(op, p));
    }
    // A pixel shader's colour is whatever r0 holds at the end. Vertex outputs were already stored
    // by Write.
    if (pr) std::memcpy(pr->out, m.r[0].x, 16);
    return true;
}

}  // namespace

bool RunVertexShader(const uint32_t* tokens, VsRun& run) { return Run(tokens, true, &run, nullptr); }
bool RunPixelShader(const uint32_t* tokens, PsRun& run) { return Run(tokens, false, nullptr, &run); }

}  // namespace d3d::test
