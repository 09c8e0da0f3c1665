/*
 * Turns Direct3D 1.x vertex and pixel shader token streams into GLSL text holding a function,
 * VsMain or PsMain. Parse walks the words once, checks each instruction against the opcode rules
 * and register limits, and collects them in a Stream; a Writer bound to that Stream then renders
 * operands, values and writes as GLSL strings. The two Translate methods join these pieces in
 * stream order. The Writer does almost no checking of its own, so it may only run on a Stream that
 * Parse accepted. The emitted text uses names it does not declare, such as c, pc, uTex, vT and
 * oPos, which the surrounding shader must supply.
 */
#include "platform/d3d/GlslShaderTranslator.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "platform/d3d/ShaderTokens.h"

namespace d3d {

namespace {

// Upper bound on the words read, the version token included, so that a stream without an end token
// cannot send Parse on without limit. No word at index 65536 or above is read.
constexpr uint32_t kMaxTokens = 65536;

// One decoded instruction. p[0] is the destination and the rest are sources, except in a def,
// where p[1] to p[4] are raw float bits. The array has room for six words and Parse fills it by
// the opcode rule's count, so no rule may ask for more.
struct Instr {
    uint32_t op = 0;
    bool coissue = false;
    int count = 0;
    uint32_t p[6] = {};
};

// A checked program. The code list leaves out the version word, comments and the end token, but
// keeps nop and phase. The full version word is kept because the opcode lookup takes it, while
// minor picks the register limits and syntax.
struct Stream {
    uint32_t version = 0;
    bool vs = false;
    int minor = 0;
    std::vector<Instr> code;
};

// Bit fields of a parameter word; the caller must know whether it holds a destination or a source.
// Bits 16 to 23 are a write mask and result flags in one and a swizzle in the other, and bits 24
// to 27 are a shift or a source modifier. For example, destination 0x800F0001 has type 0, number 1
// and mask 0xF.
uint32_t Type(uint32_t p) { return (p >> 28) & 7; }
uint32_t Num(uint32_t p) { return p & 0x7FF; }
uint32_t Mask(uint32_t p) { return (p >> 16) & 0xF; }
uint32_t Swz(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t SrcMod(uint32_t p) { return (p >> 24) & 0xF; }
uint32_t Shift(uint32_t p) { return (p >> 24) & 0xF; }
bool Rel(uint32_t p) { return (p & SIP::Relative) != 0; }

// Number of registers of a kind, 0 when the stream has none.
uint32_t RegisterCount(const Stream& s, uint32_t type)
{
    // A count of 0 makes the callers' test num >= count true for every number, so register kinds
    // the version does not have are refused without a check of their own.
    if (s.vs) {
        switch (type) {
        case SIR::Temp: return 12;
        case SIR::Input: return 16;
        case SIR::Const: return 96;
        case SIR::Addr: return s.minor >= 1 ? 1 : 0;
        // The three are told apart by number in Writer::Write: 0 is oPos, 1 is oFog and 2 is oPts.
        case SIR::RastOut: return 3;
        case SIR::AttrOut: return 2;
        case SIR::TexCrdOut: return 8;
        default: return 0;
        }
    }
    switch (type) {
    case SIR::Temp: return s.minor == 4 ? 6 : 2;
    case SIR::Input: return 2;
    case SIR::Const: return 8;
    case SIR::Texture: return s.minor == 4 ? 6 : 4;
    default: return 0;
    }
}

bool CheckDest(const Stream& s, const Instr& in, uint32_t p, std::string& error)
{
    const uint32_t type = Type(p), num = Num(p);
    // Bits 11 to 15 must be clear. That range includes the relative addressing bit, so a
    // destination can never be relative; CheckSource uses a mask that leaves this one bit open and
    // tests it separately.
    if (!(p & SIP::Param) || (p & 0x0000F800u) || num >= RegisterCount(s, type)) {
        error = "bad destination register";
        return false;
    }
    // Write depends on this: its search for the first set channel of oFog and oPts would not end
    // on an empty mask.
    if (Mask(p) == 0) {
        error = "empty write mask";
        return false;
    }
    const uint32_t sat = (p >> 20) & 0xF, shift = Shift(p);
    if (s.vs) {
        if (sat || shift) {
            error = "result modifier in a vertex shader";
            return false;
        }
        if (type == SIR::Input || type == SIR::Const) {
            error = "destination cannot be written";
            return false;
        }
        if (type == SIR::Addr && Mask(p) != 1) {
            error = "a0 is written through .x only";
            return false;
        }
        return true;
    }
    // The shift is a signed four-bit power of two: 1, 2 and 3 scale by 2, 4 and 8, while 0xF, 0xE
    // and 0xD scale by 1/2, 1/4 and 1/8. Before minor version 4 only 2, 4 and 1/2 are accepted.
    bool shiftOk = shift == 0 || shift == 1 || shift == 2 || shift == 0xF ||
                   (s.minor == 4 && (shift == 3 || shift == 0xE || shift == 0xD));
    if (sat > 1 || !shiftOk) {
        error = "bad result modifier";
        return false;
    }
    if (in.op == SIO::Def) {
        if (type != SIR::Const || Mask(p) != 0xF || sat || shift) {
            error = "def names a constant register";
            return false;
        }
        return true;
    }
    // The rule is used without a null test, here and in CheckSource, because Parse has already
    // refused opcodes that have none. Call these checks only after that lookup.
    const ShaderOpRule* rule = FindShaderOp(in.op, s.version);
    // In minor version 4 every result goes to an r register. Earlier versions send texture
    // instructions to t registers and let arithmetic write either r or t.
    if (s.minor == 4 ? type != SIR::Temp : (rule->texture ? type != SIR::Texture : (type != SIR::Temp && type != SIR::Texture))) {
        error = "destination cannot be written";
        return false;
    }
    if ((sat || shift) && rule->texture) {
        error = "result modifier on a texture instruction";
        return false;
    }
    // Before minor version 4, arithmetic can write all four channels, xyz together, or w alone.
    if (s.minor < 4 && !rule->texture && Mask(p) != 0xF && Mask(p) != 0x7 && Mask(p) != 0x8) {
        error = "write mask not available in this version";
        return false;
    }
    return true;
}

bool CheckSource(const Stream& s, const Instr& in, uint32_t p, std::string& error)
{
    const uint32_t type = Type(p), num = Num(p), mod = SrcMod(p);
    if (!(p & SIP::Param) || (p & 0x0000D800u) || num >= RegisterCount(s, type)) {
        error = "bad source register";
        return false;
    }
    // Only vertex constants from minor version 1 on can be indexed through a0, the same version
    // from which RegisterCount grants an address register.
    if (Rel(p) && !(s.vs && s.minor >= 1 && type == SIR::Const)) {
        error = "relative addressing of a register that has none";
        return false;
    }
    if (s.vs) {
        if (type != SIR::Temp && type != SIR::Input && type != SIR::Const) {
            error = "source cannot be read";
            return false;
        }
        if (mod != SIP::None && mod != SIP::Neg) {
            error = "source modifier in a vertex shader";
            return false;
        }
        return true;
    }
    const ShaderOpRule* rule = FindShaderOp(in.op, s.version);
    const bool texSource = s.minor == 4 && rule->texture;
    // The divide modifiers are limited to texture instructions of minor version 4, and the
    // doubling ones to that version as a whole.
    if (mod > SIP::Dw || ((mod == SIP::Dz || mod == SIP::Dw) && !texSource) ||
        ((mod == SIP::X2 || mod == SIP::X2Neg) && s.minor < 4)) {
        error = "bad source modifier";
        return false;
    }
    if (s.minor == 4 && type == SIR::Texture && !rule->texture) {
        error = "t registers are read by texld and texcrd only";
        return false;
    }
    return true;
}

bool Parse(const uint32_t* t, bool vs, Stream& s, std::string& error)
{
    if (!t) {
        error = "no tokens";
        return false;
    }
    s.version = t[0];
    s.vs = vs;
    s.minor = int(t[0] & 0xFF);
    // The high half names the shader kind, the next byte must be major version 1, and the low byte
    // is the minor version. 0xFFFE0101 passes as a vertex shader with minor 1, and 0xFFFF0104 as a
    // pixel shader with minor 4.
    if ((t[0] >> 16) != (vs ? 0xFFFEu : 0xFFFFu) || ((t[0] >> 8) & 0xFF) != 1 || s.minor > (vs ? 1 : 4)) {
        error = "unsupported version token";
        return false;
    }
    bool phase = false;
    for (uint32_t i = 1;;) {
        if (i >= kMaxTokens) {
            error = "no end token";
            return false;
        }
        const uint32_t tok = t[i++];
        if (tok == SIO::End) break;
        const uint32_t op = tok & 0xFFFF;
        if (op == SIO::Comment) {
            uint32_t len = (tok >> 16) & 0x7FFF;
            // The position is at most kMaxTokens here, since it was below that before the
            // increment, so the subtraction cannot wrap. A length that passes keeps the scan below
            // and the next read inside the limit.
            if (tok & 0x80000000u || len >= kMaxTokens - i) {
                error = "bad comment";
                return false;
            }
            // The stream is only known to reach its first end token: a
            // comment holding that word is refused rather than skipped over.
            for (uint32_t k = 0; k < len; ++k)
                if (t[i + k] == SIO::End) {
                    error = "bad comment";
                    return false;
                }
            i += len;
            continue;
        }
        Instr in;
        in.op = op;
        in.coissue = (tok & SIP::CoIssue) != 0;
        const ShaderOpRule* rule = FindShaderOp(op, s.version);
        // Bit 30, the co-issue flag, is the only bit allowed above the opcode; anything else set
        // in the upper half is refused.
        if (!rule || (tok & 0xBFFF0000u)) {
            error = "unknown instruction " + std::to_string(op) + " at token " + std::to_string(i - 1);
            return false;
        }
        if (op == SIO::Phase) {
            if (phase || in.coissue) {
                error = "a second phase";
                return false;
            }
            phase = true;
        }
        in.count = rule->params;
        if (in.count >= int(kMaxTokens - i)) {
            error = "stream ends inside an instruction";
            return false;
        }
        // Read word by word, never past an end token (a def value of that bit
        // pattern, a denormal, is refused with it).
        for (int k = 0; k < in.count; ++k) {
            in.p[k] = t[i + uint32_t(k)];
            if (in.p[k] == SIO::End) {
                error = "stream ends inside an instruction";
                return false;
            }
        }
        i += uint32_t(in.count);
        // Only the first word of a def is a register. The others are float bits that CheckSource
        // would misread as parameters.
        if (op == SIO::Def) {
            if (!CheckDest(s, in, in.p[0], error)) return false;
        } else {
            for (int k = 0; k < in.count; ++k)
                if (!(k == 0 ? CheckDest(s, in, in.p[0], error) : CheckSource(s, in, in.p[k], error))) return false;
        }
        // A co-issued instruction must directly follow an arithmetic one that is not itself
        // co-issued, so pairs never chain. TranslatePixelShader relies on this: the first half
        // always reaches its arithmetic branch, which emits both.
        if (in.coissue) {
            const Instr* prev = s.code.empty() ? nullptr : &s.code.back();
            bool ok = !vs && !rule->texture && op != SIO::Def && op != SIO::Nop && op != SIO::Phase && prev &&
                      !prev->coissue && prev->count > 0 && prev->op != SIO::Def &&
                      !FindShaderOp(prev->op, s.version)->texture;
            if (ok) {
                uint32_t a = Mask(prev->p[0]), b = Mask(in.p[0]);
                // One half must write exactly w and the other must not touch it: masks 0x7 and 0x8
                // pass, while 0x3 with 0x4 fails because neither is w alone.
                ok = (a & b) == 0 && ((a == 8) != (b == 8)) && (a == 8 || b == 8);
            }
            if (!ok) {
                error = "bad co-issued pair";
                return false;
            }
        }
        s.code.push_back(in);
    }
    return true;
}

const char* kChan = "xyzw";

std::string MaskText(uint32_t m)
{
    std::string r;
    for (int c = 0; c < 4; ++c)
        if (m & (1u << c)) r += kChan[c];
    return r;
}

std::string SwizzleText(uint32_t swz)
{
    // 0xE4 is the identity order and needs no text. Two bits per channel are read from the low
    // end, so 0x1B gives .wzyx.
    if (swz == 0xE4) return "";
    std::string r = ".";
    for (int c = 0; c < 4; ++c) r += kChan[(swz >> (2 * c)) & 3];
    return r;
}

std::string Float(float f)
{
    // The value is written as its bit pattern, which avoids decimal rounding and also covers
    // infinities and NaNs, for which GLSL has no literal. 1.0 becomes
    // uintBitsToFloat(1065353216u).
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return "uintBitsToFloat(" + std::to_string(u) + "u)";
}

class Writer {
public:
    Writer(const Stream& s, float maxValue) : s(s), maxValue(maxValue) {}

    // The offset steps through the rows of a matrix operand and can pass the limit that Parse
    // checked for the first row. A four-row matrix at c94 therefore reads c[94], c[95] and then
    // zero twice. With relative addressing the index is known only at run time, so sRel does the
    // range test in the shader.
    std::string Register(uint32_t p, int offset = 0) const
    {
        const uint32_t type = Type(p), num = Num(p) + uint32_t(offset);
        if (s.vs) {
            switch (type) {
            case SIR::Temp: return num < 12 ? "r" + std::to_string(num) : "vec4(0.0)";
            case SIR::Input: return num < 16 ? "v" + std::to_string(num) : "vec4(0.0)";
            case SIR::Const:
                if (Rel(p)) return "sRel(a0 + " + std::to_string(num) + ")";
                return num < 96 ? "c[" + std::to_string(num) + "]" : "vec4(0.0)";
            default: return "vec4(0.0)";
            }
        }
        switch (type) {
        case SIR::Temp: return "r" + std::to_string(num);
        case SIR::Input: return "vD" + std::to_string(num);
        case SIR::Const: return "k" + std::to_string(num);
        case SIR::Texture: return s.minor == 4 ? "vT[" + std::to_string(num) + "]" : "t" + std::to_string(num);
        default: return "vec4(0.0)";
        }
    }

    std::string Source(uint32_t p, int offset = 0) const
    {
        // The inner parentheses let callers append a further selection such as .xyz or .w to the
        // text, and keep the modifiers' arithmetic bound to the whole operand.
        std::string x = "(" + Register(p, offset) + SwizzleText(Swz(p)) + ")";
        switch (SrcMod(p)) {
        case SIP::Neg: return "(-" + x + ")";
        case SIP::Bias: return "(" + x + " - 0.5)";
        case SIP::BiasNeg: return "(0.5 - " + x + ")";
        case SIP::Sign: return "(2.0 * " + x + " - 1.0)";
        case SIP::SignNeg: return "(1.0 - 2.0 * " + x + ")";
        case SIP::Comp: return "(1.0 - " + x + ")";
        case SIP::X2: return "(2.0 * " + x + ")";
        case SIP::X2Neg: return "(-2.0 * " + x + ")";
        case SIP::Dz: return "vec4(" + x + ".xy / " + x + ".z, 1.0, 1.0)";
        case SIP::Dw: return "vec4(" + x + ".xy / " + x + ".w, 1.0, 1.0)";
        default: return x;
        }
    }

    // The value an arithmetic instruction computes, as a vec4 expression.
    std::string Value(const Instr& in) const
    {
        auto S = [&](int k, int off = 0) { return Source(in.p[k], off); };
        // Scalar operands take .w after the swizzle, so a replicated swizzle picks the channel:
        // .xxxx followed by .w yields x.
        auto W = [&](int k) { return S(k) + ".w"; };
        switch (in.op) {
        case SIO::Mov: return S(1);
        case SIO::Add: return "(" + S(1) + " + " + S(2) + ")";
        case SIO::Sub: return "(" + S(1) + " - " + S(2) + ")";
        case SIO::Mad: return "(" + S(1) + " * " + S(2) + " + " + S(3) + ")";
        case SIO::Mul: return "(" + S(1) + " * " + S(2) + ")";
        case SIO::Rcp: return "vec4(sRcp(" + W(1) + "))";
        case SIO::Rsq: return "vec4(sRsq(" + W(1) + "))";
        case SIO::Dp3: return "vec4(dot(" + S(1) + ".xyz, " + S(2) + ".xyz))";
        case SIO::Dp4: return "vec4(dot(" + S(1) + ", " + S(2) + "))";
        case SIO::Min: return "min(" + S(1) + ", " + S(2) + ")";
        case SIO::Max: return "max(" + S(1) + ", " + S(2) + ")";
        // Converting the bool vector gives 1.0 or 0.0 per channel.
        case SIO::Slt: return "vec4(lessThan(" + S(1) + ", " + S(2) + "))";
        case SIO::Sge: return "vec4(greaterThanEqual(" + S(1) + ", " + S(2) + "))";
        case SIO::Exp: return "vec4(exp2(" + W(1) + "))";
        case SIO::Log: return "vec4(sLog(" + W(1) + "))";
        case SIO::ExpP: return "sExpP(" + W(1) + ")";
        case SIO::LogP: return "sLogP(" + W(1) + ")";
        case SIO::Lit: return "sLit(" + S(1) + ")";
        case SIO::Dst: return "vec4(1.0, " + S(1) + ".y * " + S(2) + ".y, " + S(1) + ".z, " + S(2) + ".w)";
        case SIO::Frc: return "fract(" + S(1) + ")";
        case SIO::M4x4: case SIO::M4x3: case SIO::M3x4: case SIO::M3x3: case SIO::M3x2: {
            // The first digit of the opcode name is the width of the dot product and the second
            // the number of rows. M4x3 does three four-component products against consecutive
            // registers; channels without a row become 0.0.
            int rows = in.op == SIO::M4x4 || in.op == SIO::M3x4 ? 4 : in.op == SIO::M3x2 ? 2 : 3;
            bool four = in.op == SIO::M4x4 || in.op == SIO::M4x3;
            std::string r = "vec4(";
            for (int i = 0; i < 4; ++i) {
                if (i) r += ", ";
                if (i < rows) r += four ? "dot(" + S(1) + ", " + S(2, i) + ")" : "dot(" + S(1) + ".xyz, " + S(2, i) + ".xyz)";
                else r += "0.0";
            }
            return r + ")";
        }
        // GLSL mix takes the weight last and returns its first argument at weight 0, so the
        // operands appear in reverse. The cnd and cmp forms below use the bool version, which
        // selects per channel: the second operand where the test holds, the third elsewhere.
        case SIO::Lrp: return "mix(" + S(3) + ", " + S(2) + ", " + S(1) + ")";
        case SIO::Cnd:
            // Before minor version 4 the w channel alone decides for the whole vector; from 4 on
            // each channel decides for itself.
            if (s.minor < 4) return "(" + S(1) + ".w > 0.5 ? " + S(2) + " : " + S(3) + ")";
            return "mix(" + S(3) + ", " + S(2) + ", greaterThan(" + S(1) + ", vec4(0.5)))";
        case SIO::Cmp: return "mix(" + S(3) + ", " + S(2) + ", greaterThanEqual(" + S(1) + ", vec4(0.0)))";
        case SIO::Bem: {
            std::string d = std::to_string(Num(in.p[0]));
            return "vec4(" + S(1) + ".xy + uBumpMat[" + d + "] * " + S(2) + ".xy, 0.0, 0.0)";
        }
        default: return "vec4(0.0)";
        }
    }

    // Statements writing value (a vec4 variable) through the destination.
    std::string Write(uint32_t p, const std::string& value) const
    {
        const uint32_t type = Type(p), num = Num(p), mask = Mask(p);
        std::string v = value;
        if (!s.vs) {
            // The scale must come before the clamp: 0.7 with shift 1 and saturation becomes 1.4
            // and then 1.0, whereas clamping first would leave 1.4. Without saturation the result
            // is held within plus or minus kMax, the constant declared at the top of the pixel
            // text.
            const uint32_t shift = Shift(p);
            const char* scale = shift == 1 ? "2.0" : shift == 2 ? "4.0" : shift == 3 ? "8.0" : shift == 0xF ? "0.5"
                              : shift == 0xE ? "0.25" : shift == 0xD ? "0.125" : nullptr;
            if (scale) v = "(" + v + " * " + scale + ")";
            if ((p >> 20) & 1) v = "clamp(" + v + ", 0.0, 1.0)";
            else v = "clamp(" + v + ", -kMax, kMax)";
        }
        if (s.vs && type == SIR::Addr) return "a0 = int(floor(" + v + ".x));";
        // Fog and point size are scalars, so they take the lowest channel named in the mask.
        if (s.vs && type == SIR::RastOut && num > 0) {
            std::string out = num == 1 ? "oFog" : "oPts";
            int first = 0;
            while (!(mask & (1u << first))) ++first;
            return out + " = " + v + "." + kChan[first] + ";";
        }
        std::string dst;
        if (s.vs) {
            switch (type) {
            case SIR::RastOut: dst = "oPos"; break;
            case SIR::AttrOut: dst = "oD" + std::to_string(num); break;
            case SIR::TexCrdOut: dst = "oT[" + std::to_string(num) + "]"; break;
            default: dst = "r" + std::to_string(num);
            }
        } else {
            dst = (type == SIR::Texture ? "t" : "r") + std::to_string(num);
        }
        // The same mask stands on both sides, so each channel goes to its own place and the others
        // keep their old value.
        if (mask == 0xF) return dst + " = " + v + ";";
        std::string m = MaskText(mask);
        return dst + "." + m + " = " + v + "." + m + ";";
    }

    // Held by reference: the Stream must outlive the Writer.
    const Stream& s;
    float maxValue;
};

// The logarithm and reciprocal helpers settle zero explicitly, as GLSL leaves log2 and inversesqrt
// of zero undefined; infinities are built from bits. sExpP(2.5) gives 4, 0.5, about 5.66 and 1.
// sLogP(-6.0) works on 6 and gives exponent 2, mantissa 1.5, about 2.585 and 1. sRel reads c, so
// the array must be declared before this text.
const char* kVertexHelpers =
    "float sRcp(float x) { return x == 1.0 ? 1.0 : (x == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / x); }\n"
    "float sRsq(float x) { float a = abs(x); return a == 1.0 ? 1.0 : (a == 0.0 ? uintBitsToFloat(0x7F800000u) : inversesqrt(a)); }\n"
    "float sLog(float x) { float a = abs(x); return a == 0.0 ? uintBitsToFloat(0xFF800000u) : log2(a); }\n"
    "vec4 sExpP(float x) { float f = floor(x); return vec4(exp2(f), x - f, exp2(x), 1.0); }\n"
    "vec4 sLogP(float x) {\n"
    "    float a = abs(x);\n"
    "    if (a == 0.0) return vec4(uintBitsToFloat(0xFF800000u), 1.0, uintBitsToFloat(0xFF800000u), 1.0);\n"
    "    float e = floor(log2(a));\n"
    "    return vec4(e, a / exp2(e), log2(a), 1.0);\n"
    "}\n"
    "vec4 sLit(vec4 s) {\n"
    "    float p = clamp(s.w, -127.9961, 127.9961);\n"
    "    vec4 r = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "    if (s.x > 0.0) { r.y = s.x; if (s.y > 0.0) r.z = pow(s.y, p); }\n"
    "    return r;\n"
    "}\n"
    "vec4 sRel(int i) { return i >= 0 && i < 96 ? c[i] : vec4(0.0); }\n";

}  // namespace

bool GlslShaderTranslator::TranslateVertexShader(const uint32_t* tokens, std::string& glsl, std::string& error)
{
    Stream s;
    // Cleared before parsing, so a failed call leaves no old text behind. The error string is set
    // only on failure and is not cleared on success.
    glsl.clear();
    if (!Parse(tokens, true, s, error)) return false;
    Writer w(s, mMaxPixelValue);
    std::ostringstream o;
    o << kVertexHelpers << "void VsMain()\n{\n";
    // Registers start at zero, so reading one that was never written has a defined result.
    for (int r = 0; r < 12; ++r) o << "    vec4 r" << r << " = vec4(0.0);\n";
    o << "    int a0 = 0;\n";
    for (const Instr& in : s.code) {
        if (in.op == SIO::Nop) continue;
        // The whole value goes into q before the write, and the braces let each instruction reuse
        // that name.
        o << "    { vec4 q = " << w.Value(in) << "; " << w.Write(in.p[0], "q") << " }\n";
    }
    o << "}\n";
    glsl = o.str();
    return true;
}

bool GlslShaderTranslator::TranslatePixelShader(const uint32_t* tokens, std::string& glsl, std::string& error)
{
    Stream s;
    glsl.clear();
    if (!Parse(tokens, false, s, error)) return false;
    Writer w(s, mMaxPixelValue);
    std::ostringstream o;
    const int temps = s.minor == 4 ? 6 : 2;
    o << "const float kMax = " << Float(mMaxPixelValue) << ";\n";
    bool writesDepth = false;
    // Once a shader assigns gl_FragDepth anywhere, GLSL leaves it undefined on paths that do not.
    // The default assignment below covers those, and is left out otherwise because writing depth
    // can cost the early depth test.
    for (const Instr& in : s.code)
        if (in.op == SIO::TexDepth || in.op == SIO::TexM3x2Depth) writesDepth = true;
    o << "vec4 PsMain()\n{\n";
    for (int r = 0; r < temps; ++r) o << "    vec4 r" << r << " = vec4(0.0);\n";
    if (s.minor < 4)
        for (int t = 0; t < 4; ++t) o << "    vec4 t" << t << " = vec4(0.0);\n";
    // Constants are copied into clamped locals so that a def can replace one: its assignment runs
    // where the def stands and overrides the pc value from there on.
    for (int k = 0; k < 8; ++k) o << "    vec4 k" << k << " = clamp(pc[" << k << "], -1.0, 1.0);\n";
    // Holds matrix rows between the separate texm3x2 and texm3x3 instructions, so it has to live
    // outside any per-instruction block.
    o << "    vec3 m = vec3(0.0);\n";
    if (writesDepth) o << "    gl_FragDepth = gl_FragCoord.z;\n";
    for (size_t i = 0; i < s.code.size(); ++i) {
        const Instr& in = s.code[i];
        // The destination number also selects the sampler, the coordinate set and the bump matrix.
        // Nop and phase have no parameters and fall back to 0.
        const uint32_t d = in.count ? Num(in.p[0]) : 0;
        const std::string ds = std::to_string(d);
        const std::string tc = "vT[" + ds + "]";
        std::string src = in.count > 1 ? w.Source(in.p[1]) : "";
        switch (in.op) {
        case SIO::Nop: case SIO::Phase: break;
        case SIO::Def: {
            float f[4];
            std::memcpy(f, &in.p[1], 16);
            o << "    k" << d << " = clamp(vec4(" << Float(f[0]) << ", " << Float(f[1]) << ", " << Float(f[2]) << ", "
              << Float(f[3]) << "), -1.0, 1.0);\n";
            break;
        }
        case SIO::Tex:
            // Minor version 4 samples at a source operand; earlier versions sample at the
            // coordinate set with the destination's own number.
            if (s.minor == 4) o << "    r" << ds << " = texture(uTex[" << ds << "], " << src << ".xy);\n";
            else o << "    t" << ds << " = texture(uTex[" << ds << "], " << tc << ".xy);\n";
            break;
        case SIO::TexCoord:
            if (s.minor == 4) o << "    { vec4 q = " << src << "; " << w.Write(in.p[0], "vec4(q.xyz, 1.0)") << " }\n";
            else o << "    t" << ds << " = clamp(vec4(" << tc << ".xyz, 1.0), 0.0, 1.0);\n";
            break;
        case SIO::TexKill: {
            // The parameter is checked as a destination but only read here: an r register in minor
            // version 4, the raw coordinate set before that.
            std::string v = s.minor == 4 ? w.Register(in.p[0]) : tc;
            o << "    if (any(lessThan(" << v << ".xyz, vec3(0.0)))) discard;\n";
            break;
        }
        case SIO::TexDepth:
            // A zero divisor gives the far depth 1.0 instead of dividing.
            o << "    gl_FragDepth = r" << ds << ".y == 0.0 ? 1.0 : clamp(r" << ds << ".x / r" << ds << ".y, 0.0, 1.0);\n";
            break;
        case SIO::TexBem: case SIO::TexBemL:
            o << "    t" << ds << " = texture(uTex[" << ds << "], " << tc << ".xy + uBumpMat[" << ds << "] * " << src
              << ".xy);\n";
            if (in.op == SIO::TexBemL)
                o << "    t" << ds << ".xyz *= clamp(" << src << ".z * uBumpLum[" << ds << "].x + uBumpLum[" << ds
                  << "].y, 0.0, 1.0);\n";
            break;
        case SIO::TexReg2AR: o << "    t" << ds << " = texture(uTex[" << ds << "], " << src << ".wx);\n"; break;
        case SIO::TexReg2GB: o << "    t" << ds << " = texture(uTex[" << ds << "], " << src << ".yz);\n"; break;
        case SIO::TexReg2RGB: o << "    t" << ds << " = texture(uTex[" << ds << "], " << src << ".xy);\n"; break;
        case SIO::TexDp3: o << "    t" << ds << " = vec4(dot(" << tc << ".xyz, " << src << ".xyz));\n"; break;
        case SIO::TexDp3Tex:
            o << "    t" << ds << " = texture(uTex[" << ds << "], vec2(dot(" << tc << ".xyz, " << src << ".xyz), 0.0));\n";
            break;
        case SIO::TexM3x2Pad: o << "    m.x = dot(" << tc << ".xyz, " << src << ".xyz);\n"; break;
        case SIO::TexM3x2Tex:
            o << "    m.y = dot(" << tc << ".xyz, " << src << ".xyz);\n    t" << ds << " = texture(uTex[" << ds
              << "], m.xy);\n";
            break;
        case SIO::TexM3x2Depth:
            o << "    m.y = dot(" << tc << ".xyz, " << src << ".xyz);\n    gl_FragDepth = m.y == 0.0 ? 1.0 : clamp(m.x / m.y, 0.0, 1.0);\n";
            break;
        case SIO::TexM3x3Pad: {
            // the first pad of a group fills x, the second y
            bool second = i > 0 && s.code[i - 1].op == SIO::TexM3x3Pad;
            o << "    m." << (second ? 'y' : 'x') << " = dot(" << tc << ".xyz, " << src << ".xyz);\n";
            break;
        }
        case SIO::TexM3x3: case SIO::TexM3x3Tex: case SIO::TexM3x3Spec: case SIO::TexM3x3VSpec:
            o << "    m.z = dot(" << tc << ".xyz, " << src << ".xyz);\n";
            if (in.op == SIO::TexM3x3) o << "    t" << ds << " = vec4(m, 1.0);\n";
            else if (in.op == SIO::TexM3x3Tex) o << "    t" << ds << " = texture(uTex[" << ds << "], m.xy);\n";
            else {
                // The eye vector comes from a source operand, or from the w channels of three
                // consecutive coordinate sets: with destination 3, those of vT[1], vT[2] and
                // vT[3]. The lower bound of 0 keeps the index from going negative.
                std::string eye = in.op == SIO::TexM3x3Spec
                                      ? w.Source(in.p[2]) + ".xyz"
                                      : "vec3(vT[" + std::to_string(d >= 2 ? d - 2 : 0) + "].w, vT[" +
                                            std::to_string(d >= 1 ? d - 1 : 0) + "].w, " + tc + ".w)";
                // Reflects e about m without normalizing m, by dividing by its squared length; a
                // zero m gives a zero vector instead of a division by zero.
                o << "    { vec3 e = " << eye << "; float nn = dot(m, m);\n"
                  << "      vec3 rf = nn == 0.0 ? vec3(0.0) : 2.0 * m * dot(m, e) / nn - e;\n"
                  << "      t" << ds << " = texture(uTex[" << ds << "], rf.xy); }\n";
            }
            break;
        default: {
            // Arithmetic; a co-issued pair reads before either writes.
            if (i + 1 < s.code.size() && s.code[i + 1].coissue) {
                const Instr& next = s.code[i + 1];
                o << "    { vec4 q = " << w.Value(in) << "; vec4 q2 = " << w.Value(next) << "; "
                  << w.Write(in.p[0], "q") << " " << w.Write(next.p[0], "q2") << " }\n";
                // The second half was emitted with the first and must be skipped, or it would run
                // twice.
                ++i;
            } else {
                o << "    { vec4 q = " << w.Value(in) << "; " << w.Write(in.p[0], "q") << " }\n";
            }
        }
        }
    }
    // The pixel result is whatever r0 holds at the end, or zero if nothing wrote it.
    o << "    return r0;\n}\n";
    glsl = o.str();
    return true;
}

}  // namespace d3d
