/*
 * Turns the text of a vs.1.0 to 1.1 or ps.1.0 to 1.4 shader into a Direct3D token stream.
 * PXAssembleShader cuts the text into lines, takes the first non-blank one as the version and
 * hands the rest to Assembler::Statement. Statement finds the mnemonic in kOps, turns operands
 * into tokens through ParseDest and ParseSource, which both rest on ParseReg, and checks the
 * limits of that version. Rule checks depend on state left by earlier statements, so lines must be
 * fed in source order, after the version is set. Errors pile up with their line numbers, and
 * tokens reach the caller only when there are none.
 */
#include "platform/d3dx/PXShaderAssembler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>

namespace d3dx {

namespace {

// Picks the path in Statement: DefOp and PhaseOp are handled apart and return early, while Arith
// and TexOp share the operand loop but have separate ordering rules and slot counts.
enum Class { Arith, TexOp, DefOp, PhaseOp };

// One row per spelling, not per opcode: "tex" and "texld" share a code but cover separate version
// ranges with different operand counts.
struct OpInfo {
    const char* name;
    uint32_t code;
    // Counts the destination too, so "mov" has 2. Statement demands this exact number and, in its
    // operand loop, parses operand 0 as a destination.
    int params;     // parameter count for this syntax
    // Read for vertex shaders only; pixel instructions count as one each. An "m4x4" costs 4, so 32
    // of them fill the 128 slots.
    int slots;      // instruction slots (vertex macros expand)
    bool vs;        // allowed in vertex shaders
    int psMin;      // lowest pixel minor version (or -1: not in pixel shaders)
    int psMax;      // highest pixel minor version
    Class cls;
};

// Pixel-only texture instructions list their versions; "tex" and "texcoord"
// have a ps.1.4 form ("texld", "texcrd") with a source.
const OpInfo kOps[] = {
    {"nop", SIO::Nop, 0, 1, true, 0, 4, Arith},
    {"mov", SIO::Mov, 2, 1, true, 0, 4, Arith},
    {"add", SIO::Add, 3, 1, true, 0, 4, Arith},
    {"sub", SIO::Sub, 3, 1, true, 0, 4, Arith},
    {"mad", SIO::Mad, 4, 1, true, 0, 4, Arith},
    {"mul", SIO::Mul, 3, 1, true, 0, 4, Arith},
    {"rcp", SIO::Rcp, 2, 1, true, -1, -1, Arith},
    {"rsq", SIO::Rsq, 2, 1, true, -1, -1, Arith},
    {"dp3", SIO::Dp3, 3, 1, true, 0, 4, Arith},
    {"dp4", SIO::Dp4, 3, 1, true, 2, 4, Arith},
    {"min", SIO::Min, 3, 1, true, -1, -1, Arith},
    {"max", SIO::Max, 3, 1, true, -1, -1, Arith},
    {"slt", SIO::Slt, 3, 1, true, -1, -1, Arith},
    {"sge", SIO::Sge, 3, 1, true, -1, -1, Arith},
    {"exp", SIO::Exp, 2, 12, true, -1, -1, Arith},
    {"log", SIO::Log, 2, 12, true, -1, -1, Arith},
    {"lit", SIO::Lit, 2, 1, true, -1, -1, Arith},
    {"dst", SIO::Dst, 3, 1, true, -1, -1, Arith},
    {"lrp", SIO::Lrp, 4, 1, false, 0, 4, Arith},
    {"frc", SIO::Frc, 2, 3, true, -1, -1, Arith},
    {"m4x4", SIO::M4x4, 3, 4, true, -1, -1, Arith},
    {"m4x3", SIO::M4x3, 3, 3, true, -1, -1, Arith},
    {"m3x4", SIO::M3x4, 3, 4, true, -1, -1, Arith},
    {"m3x3", SIO::M3x3, 3, 3, true, -1, -1, Arith},
    {"m3x2", SIO::M3x2, 3, 2, true, -1, -1, Arith},
    {"expp", SIO::ExpP, 2, 1, true, -1, -1, Arith},
    {"logp", SIO::LogP, 2, 1, true, -1, -1, Arith},
    {"cnd", SIO::Cnd, 4, 1, false, 0, 4, Arith},
    {"cmp", SIO::Cmp, 4, 1, false, 2, 4, Arith},
    {"bem", SIO::Bem, 3, 1, false, 4, 4, Arith},
    {"def", SIO::Def, 5, 0, true, 0, 4, DefOp},
    {"phase", SIO::Phase, 0, 0, false, 4, 4, PhaseOp},
    {"tex", SIO::Tex, 1, 1, false, 0, 3, TexOp},
    {"texcoord", SIO::TexCoord, 1, 1, false, 0, 3, TexOp},
    {"texld", SIO::Tex, 2, 1, false, 4, 4, TexOp},
    {"texcrd", SIO::TexCoord, 2, 1, false, 4, 4, TexOp},
    {"texkill", SIO::TexKill, 1, 1, false, 0, 4, TexOp},
    {"texdepth", SIO::TexDepth, 1, 1, false, 4, 4, TexOp},
    {"texbem", SIO::TexBem, 2, 1, false, 0, 3, TexOp},
    {"texbeml", SIO::TexBemL, 2, 1, false, 0, 3, TexOp},
    {"texreg2ar", SIO::TexReg2AR, 2, 1, false, 0, 3, TexOp},
    {"texreg2gb", SIO::TexReg2GB, 2, 1, false, 0, 3, TexOp},
    {"texreg2rgb", SIO::TexReg2RGB, 2, 1, false, 2, 3, TexOp},
    {"texm3x2pad", SIO::TexM3x2Pad, 2, 1, false, 0, 3, TexOp},
    {"texm3x2tex", SIO::TexM3x2Tex, 2, 1, false, 0, 3, TexOp},
    {"texm3x2depth", SIO::TexM3x2Depth, 2, 1, false, 3, 3, TexOp},
    {"texm3x3pad", SIO::TexM3x3Pad, 2, 1, false, 0, 3, TexOp},
    {"texm3x3tex", SIO::TexM3x3Tex, 2, 1, false, 0, 3, TexOp},
    {"texm3x3", SIO::TexM3x3, 2, 1, false, 2, 3, TexOp},
    {"texm3x3spec", SIO::TexM3x3Spec, 3, 1, false, 0, 3, TexOp},
    {"texm3x3vspec", SIO::TexM3x3VSpec, 2, 1, false, 0, 3, TexOp},
    {"texdp3", SIO::TexDp3, 2, 1, false, 2, 3, TexOp},
    {"texdp3tex", SIO::TexDp3Tex, 2, 1, false, 2, 3, TexOp},
};

std::string Lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// The result is a view into the caller's buffer, so that buffer must outlive it.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool EndsWith(std::string_view s, std::string_view tail)
{
    // The size test must come first: with a longer tail the unsigned subtraction would wrap and
    // substr would throw.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::optional<uint32_t> Number(std::string_view s)
{
    // Four digits at most keeps the value at 9999 or below, so the sum cannot overflow. Signs,
    // spaces and an empty string give no value.
    if (s.empty() || s.size() > 4) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint32_t(c - '0');
    }
    return v;
}

// Channel letter to its index.
int Channel(char c)
{
    // Both letter sets are accepted and may be mixed. Callers must test for -1 before shifting by
    // the result.
    switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
    }
}

struct Reg {
    uint32_t type = 0;
    uint32_t num = 0;
    // Set for the c[a0.x + n] form, where num holds the constant offset n.
    bool relative = false;
};

// The state of one shader. vs and minor must be set before the first Statement, since register
// ranges and instruction availability depend on them.
struct Assembler {
    bool vs = false;
    uint32_t minor = 0;
    uint32_t version = 0;
    int line = 0;
    std::string errors;
    // tokens starts with the version token. constants receives the vertex shader's def values,
    // which stay out of the instruction stream.
    std::vector<uint32_t> tokens, constants;
    // limits and counters
    int slots = 0, texSlots = 0, arithSlots = 0;
    // phaseSeen lasts for the rest of the shader, while arithInPhase is cleared by "phase" so that
    // texture instructions are allowed again.
    bool phaseSeen = false, arithInPhase = false;
    // These two describe the preceding instruction, so that a "+" statement can be checked against
    // the one it pairs with.
    uint32_t lastDestMask = 0;
    bool lastWasArith = false;

    // Only records the message. The caller must return by itself, and assembly goes on with the
    // next line so that one run can report several errors.
    void Error(const std::string& message) { errors += "line " + std::to_string(line) + ": " + message + "\n"; }

    // Parses a register name (no modifiers); false after an error.
    bool ParseReg(std::string_view text, Reg& reg)
    {
        // Matching uses the lower-case copy, while messages quote the text as written.
        std::string s = Lower(text);
        auto bad = [&] {
            Error("bad register '" + std::string(text) + "'");
            return false;
        };
        if (s.empty()) return bad();
        // Has three results: 0 means the prefix or number does not fit and another prefix may be
        // tried, -1 means the register is out of range, and 1 means reg is filled. In a vertex
        // shader "r12" gives -1 because the limit is 12.
        auto numbered = [&](std::string_view prefix, uint32_t type, uint32_t limit) -> int {
            if (s.rfind(prefix, 0) != 0) return 0;
            auto n = Number(std::string_view(s).substr(prefix.size()));
            if (!n) return 0;
            if (*n >= limit) return -1;
            reg.type = type;
            reg.num = *n;
            return 1;
        };
        auto tryAll = [&](std::initializer_list<std::tuple<const char*, uint32_t, uint32_t>> list) -> int {
            // Stops at the first nonzero result, so an out-of-range register ends the search as
            // surely as a match does.
            for (auto& [p, t, l] : list)
                if (int r = numbered(p, t, l)) return r;
            return 0;
        };
        int r = 0;
        if (vs) {
            if (s[0] == 'c' && s.size() > 1 && s[1] == '[') {
                // c[a0.x], c[a0.x + n], c[n + a0.x]
                if (minor < 1 || s.back() != ']') return bad();
                std::string inner;
                // Drops "c[" and "]", three characters in all. The checks above ensure at least
                // that length, so the subtraction cannot wrap; "c[]" leaves an empty string, which
                // is refused below. Removing spaces leaves just three spellings to compare.
                for (char c : s.substr(2, s.size() - 3))
                    if (!std::isspace(static_cast<unsigned char>(c))) inner += c;
                uint32_t offset = 0;
                if (inner == "a0.x") {
                } else if (inner.rfind("a0.x+", 0) == 0) {
                    auto n = Number(std::string_view(inner).substr(5));
                    if (!n) return bad();
                    offset = *n;
                } else if (EndsWith(inner, "+a0.x")) {
                    auto n = Number(std::string_view(inner).substr(0, inner.size() - 5));
                    if (!n) return bad();
                    offset = *n;
                } else {
                    // An index without a0.x, such as c[5], ends up here; a fixed constant is
                    // written c5.
                    return bad();
                }
                // Checks the fixed offset alone; the value of a0.x is not known until the shader
                // runs.
                if (offset >= 96) return bad();
                reg = Reg{SIR::Const, offset, true};
                return true;
            }
            if (s == "a0") {
                if (minor < 1) return bad();
                reg = Reg{SIR::Addr, 0, false};
                return true;
            }
            // The three outputs share one register type and are told apart by number: 0, 1 and 2.
            if (s == "opos") { reg = Reg{SIR::RastOut, 0}; return true; }
            if (s == "ofog") { reg = Reg{SIR::RastOut, 1}; return true; }
            if (s == "opts") { reg = Reg{SIR::RastOut, 2}; return true; }
            r = tryAll({{"od", SIR::AttrOut, 2}, {"ot", SIR::TexCrdOut, 8}, {"r", SIR::Temp, 12}, {"v", SIR::Input, 16},
                        {"c", SIR::Const, 96}});
        } else {
            // ps.1.4 has six r and six t registers where earlier versions have two and four.
            uint32_t temps = minor == 4 ? 6 : 2, texs = minor == 4 ? 6 : 4;
            r = tryAll({{"r", SIR::Temp, temps}, {"t", SIR::Texture, texs}, {"v", SIR::Input, 2}, {"c", SIR::Const, 8}});
        }
        if (r == 1) return true;
        return bad();
    }

    // Builds the destination token and also fills reg, which Statement needs for its own version
    // checks. modBits must already be shifted into place, as it is simply or-ed in.
    bool ParseDest(std::string_view text, uint32_t& token, uint32_t modBits, Reg& reg)
    {
        text = Trim(text);
        std::string_view name = text, mask;
        // In "c[a0.x]" the dot belongs to the index, so text with a bracket is not split. It then
        // reaches ParseReg whole and gets the clearer message about relative addressing.
        if (auto dot = text.rfind('.'); dot != std::string_view::npos && text.find('[') == std::string_view::npos) {
            name = text.substr(0, dot);
            mask = text.substr(dot + 1);
        }
        if (!ParseReg(name, reg)) return false;
        if (reg.relative) {
            Error("a destination cannot be addressed relatively");
            return false;
        }
        // Relies on the output register types being numbered from RastOut upwards. Inputs and
        // constants are refused in both kinds of shader.
        bool writable = vs ? (reg.type == SIR::Temp || reg.type == SIR::Addr || reg.type >= SIR::RastOut)
                           : (reg.type == SIR::Temp || reg.type == SIR::Texture);
        if (!writable) {
            Error("register '" + std::string(name) + "' cannot be written");
            return false;
        }
        uint32_t m = 0;
        if (mask.empty()) {
            m = 0xF;
        } else {
            // Starting at -1 lets the single comparison below refuse unknown letters (also -1),
            // repeats and wrong order. For ".xz" the indices 0 and 2 rise and give mask 5; ".zx"
            // fails at x because 0 is not above 2.
            int last = -1;
            for (char c : Lower(mask)) {
                int ch = Channel(c);
                if (ch <= last) {
                    Error("bad write mask '" + std::string(mask) + "'");
                    return false;
                }
                last = ch;
                m |= 1u << ch;
            }
        }
        if (vs && reg.type == SIR::Addr && m != 1) {
            Error("a0 takes the mask .x only");
            return false;
        }
        // Before ps.1.4 a write covers all channels, colour alone (0x7) or alpha alone (0x8).
        if (!vs && minor < 4 && m != 0xF && m != 0x7 && m != 0x8) {
            Error("bad write mask '" + std::string(mask) + "' for this version");
            return false;
        }
        // The type starts at bit 28, the write mask at bit 16 and the number sits in the low bits,
        // so "r1.xyz" contributes 0x70000 and 1. Statement reads the mask back from this token for
        // co-issue checks.
        token = SIP::Param | (reg.type << 28) | reg.num | (m << 16) | modBits;
        return true;
    }

    // Peels the operand from the outside in: a leading "-" or "1-", then the swizzle, then a
    // suffix such as "_bx2", and last the register name. For "-r0_bx2.a" that leaves "r0" with
    // SignNeg and swizzle 0xFF.
    bool ParseSource(std::string_view text, uint32_t& token, Reg& reg, bool texSource)
    {
        std::string_view s = Trim(text);
        uint32_t mod = SIP::None;
        bool neg = false, comp = false;
        if (!s.empty() && s[0] == '-') {
            neg = true;
            s = Trim(s.substr(1));
        } else if (s.size() > 1 && s[0] == '1' && Trim(s.substr(1)).starts_with("-")) {
            comp = true;
            s = Trim(Trim(s.substr(1)).substr(1));
        }
        std::string_view swz;
        // A dot counts as a swizzle only after a closing bracket. In "c[a0.x].y" the last dot
        // starts the swizzle; in "c[a0.x]" the only dot is part of the index.
        size_t close = s.find(']');
        size_t dot = s.rfind('.');
        if (dot != std::string_view::npos && (close == std::string_view::npos || dot > close)) {
            swz = s.substr(dot + 1);
            s = s.substr(0, dot);
        }
        std::string_view name = s;
        std::string lower = Lower(s);
        struct Suffix { const char* text; uint32_t mod; };
        static const Suffix kSuffixes[] = {{"_bias", SIP::Bias}, {"_bx2", SIP::Sign}, {"_x2", SIP::X2},
                                           {"_dz", SIP::Dz}, {"_db", SIP::Dz}, {"_dw", SIP::Dw}, {"_da", SIP::Dw}};
        for (auto& suf : kSuffixes)
            if (EndsWith(lower, suf.text)) {
                mod = suf.mod;
                name = s.substr(0, s.size() - std::strlen(suf.text));
                break;
            }
        if (!ParseReg(name, reg)) return false;
        // Outputs are write-only, and a0 can be used only inside a c[...] index, never as an
        // operand by itself.
        if (vs && (reg.type >= SIR::RastOut || reg.type == SIR::Addr)) {
            Error("register '" + std::string(name) + "' cannot be read");
            return false;
        }
        if (mod != SIP::None && vs) {
            Error("source modifier not available in vertex shaders");
            return false;
        }
        if ((mod == SIP::Dz || mod == SIP::Dw) && !texSource) {
            Error("_dz and _dw apply only to texld and texcrd sources");
            return false;
        }
        if (mod == SIP::X2 && (minor < 4 || vs)) {
            Error("_x2 source modifier needs ps.1.4");
            return false;
        }
        // The complement has no combined forms, so any suffix together with "1-" is refused.
        if (comp) {
            if (vs || mod != SIP::None) {
                Error("bad source modifier");
                return false;
            }
            mod = SIP::Comp;
        }
        // Negation is not a separate bit: each modifier has its own negated code, and _dz and _dw
        // have none, so they fall to the error.
        if (neg) {
            switch (mod) {
            case SIP::None: mod = SIP::Neg; break;
            case SIP::Bias: mod = SIP::BiasNeg; break;
            case SIP::Sign: mod = SIP::SignNeg; break;
            case SIP::X2: mod = SIP::X2Neg; break;
            default: Error("bad source modifier"); return false;
            }
        }
        // Two bits select the source of each channel, lowest first. The identity x, y, z, w is 0 +
        // 4 + 32 + 192 = 0xE4, also used when no swizzle is written.
        uint32_t swizzle = 0xE4;
        if (!swz.empty()) {
            std::string w = Lower(swz);
            if (w.size() > 4) {
                Error("bad swizzle '" + std::string(swz) + "'");
                return false;
            }
            int ch[4];
            for (size_t i = 0; i < 4; ++i) {
                // A short swizzle repeats its last letter: ".xy" becomes x, y, y, y, or 0x54. This
                // lets ".a" replicate alpha to all channels.
                ch[i] = Channel(w[std::min(i, w.size() - 1)]);
                if (ch[i] < 0) {
                    Error("bad swizzle '" + std::string(swz) + "'");
                    return false;
                }
            }
            swizzle = uint32_t(ch[0] | ch[1] << 2 | ch[2] << 4 | ch[3] << 6);
        }
        if (!vs && swizzle != 0xE4) {
            // Multiplying by 0x55 copies the lowest selector into all four places, so ".b" gives 2
            // * 0x55 = 0xAA and passes.
            bool replicate = (swizzle & 3) * 0x55 == swizzle;
            // Earlier versions replicate alpha only, and blue too from ps.1.1 on.
            bool ok = minor == 4 ? replicate : (swizzle == 0xFF || (minor >= 1 && swizzle == 0xAA));
            // Replaces the general rule for texld and texcrd sources. The constants follow from
            // repeating the last letter: ".xyz" is x, y, z, z and ".xyw" is x, y, w, w.
            if (texSource) ok = swizzle == 0xA4 /* .xyz */ || swizzle == 0xF4 /* .xyw */;
            if (!ok) {
                Error("swizzle '" + std::string(swz) + "' not available in this version");
                return false;
            }
        }
        token = SIP::Param | (reg.type << 28) | reg.num | (swizzle << 16) | (mod << 24) |
                (reg.relative ? uint32_t(SIP::Relative) : 0u);
        return true;
    }

    // Assembles one trimmed, comment-free line. Tokens are appended only after the checks pass, so
    // a refused instruction leaves none behind, though the slot counters may already have moved.
    void Statement(std::string_view text)
    {
        bool coissue = false;
        if (!text.empty() && text[0] == '+') {
            coissue = true;
            text = Trim(text.substr(1));
        }
        size_t sp = 0;
        while (sp < text.size() && !std::isspace(static_cast<unsigned char>(text[sp]))) ++sp;
        std::string word = Lower(text.substr(0, sp));
        std::string_view rest = Trim(text.substr(sp));
        // operand list
        std::vector<std::string_view> ops;
        if (!rest.empty()) {
            // Commas inside brackets do not split operands. The loop runs one step past the end to
            // flush the last operand, so a trailing comma adds an empty one and shows up as a
            // wrong operand count.
            size_t start = 0, depth = 0;
            for (size_t i = 0; i <= rest.size(); ++i) {
                if (i < rest.size() && rest[i] == '[') ++depth;
                if (i < rest.size() && rest[i] == ']' && depth) --depth;
                if (i == rest.size() || (rest[i] == ',' && depth == 0)) {
                    ops.push_back(Trim(rest.substr(start, i - start)));
                    start = i + 1;
                }
            }
        }
        // instruction modifiers
        std::string op = word;
        uint32_t shift = 0;
        bool sat = false;
        // Strips suffixes from the right: "mad_x2_sat" loses "_sat", then "_x2", and leaves "mad".
        // An unknown suffix stays on the name, so the table lookup fails and reports it.
        while (true) {
            size_t us = op.rfind('_');
            if (us == std::string::npos) break;
            std::string m = op.substr(us);
            if (m == "_x2") shift = 1;
            else if (m == "_x4") shift = 2;
            else if (m == "_x8") shift = 3;
            else if (m == "_d2") shift = 0xF;
            else if (m == "_d4") shift = 0xE;
            else if (m == "_d8") shift = 0xD;
            else if (m == "_sat") sat = true;
            else break;
            op.resize(us);
        }
        const OpInfo* info = nullptr;
        for (const auto& o : kOps)
            if (op == o.name) info = &o;
        // A psMin of -1 marks a vertex-only instruction and must be tested apart, since minor is
        // never below it.
        bool available = info && (vs ? info->vs : (info->psMin >= 0 && int(minor) >= info->psMin && int(minor) <= info->psMax));
        if (!available) {
            Error("unknown instruction '" + word + "' for this version");
            return;
        }
        if (vs && (shift || sat)) {
            Error("instruction modifiers are not available in vertex shaders");
            return;
        }
        if (!vs && (shift == 3 || shift == 0xE || shift == 0xD) && minor < 4) {
            Error("modifier needs ps.1.4");
            return;
        }
        if ((shift || sat) && info->cls != Arith) {
            Error("instruction modifiers apply to arithmetic instructions");
            return;
        }
        if (coissue && (vs || info->cls != Arith)) {
            Error("only pixel arithmetic instructions can be co-issued");
            return;
        }
        // Must come before the operands are used: Def indexes five entries without a check of its
        // own.
        if (int(ops.size()) != info->params) {
            Error("'" + std::string(info->name) + "' takes " + std::to_string(info->params) + " operands");
            return;
        }
        if (info->cls == DefOp) {
            Def(ops);
            return;
        }
        if (info->cls == PhaseOp) {
            if (phaseSeen) {
                Error("a second phase");
                return;
            }
            // Each phase gets fresh texture and arithmetic budgets. Clearing lastWasArith stops a
            // "+" statement from pairing across the phase boundary.
            phaseSeen = true;
            arithInPhase = false;
            texSlots = arithSlots = 0;
            tokens.push_back(SIO::Phase);
            lastWasArith = false;
            return;
        }
        std::vector<uint32_t> params(ops.size());
        // All ones means nothing has been read yet; no key built below can reach that value.
        uint32_t constRead = ~0u, inputRead = ~0u;
        for (size_t i = 0; i < ops.size(); ++i) {
            Reg reg;
            // The saturate and shift bits go into the destination token, not the opcode. The last
            // argument of ParseSource turns on the ps.1.4 texture source rules.
            bool ok = i == 0 && info->params > 0
                          ? ParseDest(ops[i], params[i], (sat ? uint32_t(SIP::Saturate) : 0u) | (shift << 24), reg)
                          : ParseSource(ops[i], params[i], reg, !vs && minor == 4 && info->cls == TexOp);
            if (!ok) return;
            if (i == 0 && info->params > 0) {
                if (!vs && info->cls == TexOp && minor < 4 && reg.type != SIR::Texture) {
                    Error("texture instructions write t registers in this version");
                    return;
                }
                if (!vs && minor == 4 && reg.type != SIR::Temp) {
                    Error("ps.1.4 writes r registers only");
                    return;
                }
                continue;
            }
            if (vs && reg.type == SIR::Const) {
                // Bit 12 keeps relative and direct reads apart: c5 has key 5 and c[a0.x + 5] has
                // 0x1005, so using both is an error. Reading the same register twice is allowed.
                uint32_t key = reg.num | (reg.relative ? 0x1000u : 0u);
                if (constRead != ~0u && constRead != key) {
                    Error("more than one constant register read");
                    return;
                }
                constRead = key;
            }
            if (vs && reg.type == SIR::Input) {
                if (inputRead != ~0u && inputRead != reg.num) {
                    Error("more than one input register read");
                    return;
                }
                inputRead = reg.num;
            }
            if (!vs && minor == 4) {
                bool tex = info->cls == TexOp;
                // After "phase", texld may also take an r register, so that coordinates computed
                // in the first phase can be used for a lookup.
                if (tex && info->code != SIO::TexKill && info->code != SIO::TexDepth && reg.type != SIR::Texture &&
                    !(phaseSeen && reg.type == SIR::Temp && info->code == SIO::Tex)) {
                    Error("texld and texcrd read t registers");
                    return;
                }
                if (!tex && reg.type == SIR::Texture) {
                    Error("t registers are read by texld and texcrd only in ps.1.4");
                    return;
                }
                // Without a "phase" in the shader the whole body counts as the last phase, and v
                // registers can be read throughout.
                if (reg.type == SIR::Input && !phaseSeen && HasPhaseLater) {
                    Error("v registers are read in the second phase only");
                    return;
                }
            }
        }
        if (vs && (info->code == SIO::Mov) && (params[0] >> 28 & 7) == SIR::Addr && minor < 1) {
            Error("a0 needs vs.1.1");
            return;
        }
        // ordering and slot limits
        if (vs) {
            slots += info->slots;
            if (slots > 128) {
                Error("more than 128 instruction slots");
                return;
            }
        } else {
            if (info->cls == TexOp) {
                // Before ps.1.4 one arithmetic instruction bars texture instructions for the rest
                // of the shader; in ps.1.4 only until "phase".
                if (minor < 4 ? arithSlots > 0 : arithInPhase) {
                    Error("texture instruction after arithmetic");
                    return;
                }
                if (++texSlots > (minor == 4 ? 6 : 4)) {
                    Error("too many texture instructions");
                    return;
                }
            } else {
                uint32_t mask = (params.empty() ? 0u : (params[0] >> 16) & 0xF);
                if (coissue) {
                    // The halves must write colour (0x7) and alpha (0x8), in either order. A
                    // co-issued instruction takes no arithmetic slot, so eight pairs fit where
                    // eight single instructions would.
                    bool pair = lastWasArith && ((lastDestMask == 0x7 && mask == 0x8) || (lastDestMask == 0x8 && mask == 0x7));
                    if (!pair) {
                        Error("a co-issued pair writes colour and alpha apart");
                        return;
                    }
                } else if (++arithSlots > 8) {
                    Error("too many arithmetic instructions");
                    return;
                }
                arithInPhase = true;
                lastDestMask = mask;
            }
        }
        // A co-issued instruction does not count as a possible first half, which prevents a third
        // "+" instruction from joining the pair.
        lastWasArith = info->cls == Arith && !coissue;
        tokens.push_back(info->code | (coissue ? uint32_t(SIP::CoIssue) : 0u));
        tokens.insert(tokens.end(), params.begin(), params.end());
    }

    // Writes the constant either to the separate list or into the token stream, depending on the
    // shader kind. It leaves the slot counters alone, so a def costs nothing.
    void Def(const std::vector<std::string_view>& ops)
    {
        Reg reg;
        std::string name = Lower(ops[0]);
        if (!ParseReg(ops[0], reg)) return;
        if (reg.type != SIR::Const || reg.relative) {
            Error("def names a constant register");
            return;
        }
        uint32_t bits[4];
        for (int i = 0; i < 4; ++i) {
            // strtof needs a terminated string, which a view does not promise.
            std::string v(ops[size_t(i) + 1]);
            char* end = nullptr;
            float f = std::strtof(v.c_str(), &end);
            // The whole operand must be consumed, so "1.0f" is refused. An empty operand needs its
            // own test because strtof stops at its terminator and would look successful.
            if (v.empty() || *end != '\0') {
                Error("bad number '" + v + "'");
                return;
            }
            // Copies the bit pattern, not a converted integer: 1.0 is stored as 0x3F800000.
            std::memcpy(&bits[i], &f, 4);
        }
        if (vs) {
            // One header word comes before the four values; for c5 it is 0x82000005.
            constants.push_back((4u << 29) | (1u << 25) | reg.num);
            constants.insert(constants.end(), bits, bits + 4);
        } else {
            tokens.push_back(SIO::Def);
            // The 0xF mask marks all four channels as written, as in a normal destination token.
            tokens.push_back(SIP::Param | (SIR::Const << 28) | reg.num | (0xFu << 16));
            tokens.insert(tokens.end(), bits, bits + 4);
        }
    }

    // Set by a scan before the first Statement and not changed later; phaseSeen tells which side
    // of "phase" the current line is on.
    bool HasPhaseLater = false;
};

std::string_view StripComment(std::string_view line)
{
    // A failed find gives the largest size_t, so min picks the earlier marker, and with no marker
    // substr returns the whole line.
    size_t a = line.find(';'), b = line.find("//");
    return line.substr(0, std::min(a, b));
}

}  // namespace

// Returns true with tokens and constants filled, or false with only the errors filled. Whatever
// out held before is cleared first.
bool PXAssembleShader(std::string_view text, PXAssembledShader& out)
{
    out = PXAssembledShader{};
    Assembler a;
    bool versionSeen = false;
    // ps.1.4 v registers are readable only after "phase", when there is one.
    {
        std::string all = Lower(text);
        size_t p = 0;
        // Finds each "phase" and goes back to the start of its line, so that a mention in a
        // comment or later in a line does not count. This has to run ahead of assembly because v
        // register reads are judged before the "phase" line is reached.
        while ((p = all.find("phase", p)) != std::string::npos) {
            size_t ls = all.rfind('\n', p);
            std::string_view l = Trim(StripComment(std::string_view(all).substr(ls == std::string::npos ? 0 : ls + 1)));
            if (l.rfind("phase", 0) == 0) a.HasPhaseLater = true;
            p += 5;
        }
    }
    size_t pos = 0;
    // The <= gives empty text one pass, and the step past the last line break ends the loop. Trim
    // removes the carriage return of CRLF text.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = Trim(StripComment(text.substr(pos, nl - pos)));
        // Counted before blank lines are skipped, so that messages match the source's line
        // numbers.
        ++a.line;
        pos = nl + 1;
        if (line.empty()) continue;
        if (!versionSeen) {
            std::string v = Lower(line);
            // Makes "vs_1_1" and "vs.1.1" the same, leaving one six-character form to check.
            std::replace(v.begin(), v.end(), '_', '.');
            versionSeen = true;
            if (v.size() == 6 && (v.rfind("vs.1.", 0) == 0 || v.rfind("ps.1.", 0) == 0) && v[5] >= '0' && v[5] <= '9') {
                a.vs = v[0] == 'v';
                a.minor = uint32_t(v[5] - '0');
                if ((a.vs && a.minor <= 1) || (!a.vs && a.minor <= 4)) {
                    // For example, ps.1.4 gives 0xFFFF0104 and vs.1.1 gives 0xFFFE0101.
                    a.version = (a.vs ? 0xFFFE0000u : 0xFFFF0000u) | 0x100u | a.minor;
                    a.tokens.push_back(a.version);
                    continue;
                }
            }
            a.Error("unsupported shader version '" + std::string(line) + "'");
            // Unlike other errors this one ends the run, since no later line can be judged without
            // a version.
            break;
        }
        a.Statement(line);
    }
    // Reached when the text holds nothing but blank lines and comments.
    if (!versionSeen) {
        a.line = std::max(a.line, 1);
        a.Error("no shader version");
    }
    // A single error discards all tokens, so the caller never receives a partial shader.
    if (!a.errors.empty()) {
        out.errors = a.errors;
        return false;
    }
    a.tokens.push_back(SIO::End);
    out.tokens = std::move(a.tokens);
    out.constants = std::move(a.constants);
    return true;
}

}  // namespace d3dx
