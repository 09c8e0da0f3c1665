/*
 * Feeds small shader texts to PXAssembleShader and checks the tokens, the declaration constants
 * and the error text that come back. Expected tokens are built by D for destinations and S for
 * sources; opcodes are written as plain numbers, while register kinds and source modifiers come
 * from the SIR and SIP names. ExpectAssembles puts a version line ahead of a case and strips the
 * version and end tokens before comparing. The error and slot-limit tests call PXAssembleShader
 * directly, since they need failing results.
 */
#include "platform/d3dx/PXShaderAssembler.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace d3dx;

namespace {

// Returns the bit pattern of a float, as constant tokens carry it; memcpy avoids the undefined
// behaviour of reading the float through a uint32_t pointer.
uint32_t F(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Parameter tokens written out by hand: kind, number, then the mask or swizzle.
constexpr uint32_t D(uint32_t type, uint32_t num, uint32_t mask = 0xF, uint32_t mods = 0)
{
    // Mask bits run x = 1, y = 2, z = 4, w = 8 from bit 16, so .xz is 5 and .gb is 6. `mods` is
    // ORed in as it stands, so callers shift it into place themselves, as in 2u << 24 for _x4.
    return 0x80000000u | type << 28 | num | mask << 16 | mods;
}
constexpr uint32_t S(uint32_t type, uint32_t num, uint32_t swz = 0xE4, uint32_t mod = 0)
{
    // The swizzle holds two bits per component from bit 16, x lowest, with x = 0 up to w = 3. The
    // default 0xE4 reads 3, 2, 1, 0 from the top, the identity; .wzyx is 0x1B, and .xyy repeats
    // its last letter to give 1, 1, 1, 0, or 0x54. Unlike in D, `mod` is shifted to bit 24 here.
    return 0x80000000u | type << 28 | num | swz << 16 | mod << 24;
}

struct Case {
    const char* text;
    std::vector<uint32_t> tokens;  // between the version and the end token
};

// Each case is assembled as a shader of its own, so no register or slot use carries over from one
// row to the next.
void ExpectAssembles(const char* version, const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        PXAssembledShader out;
        std::string text = std::string(version) + "\n" + c.text + "\n";
        // The fatal check must come before the slicing: on failure the token vector is empty, and
        // begin() + 1 to end() - 1 would not be a valid range. It also ends the loop, so later
        // rows of that table are not run.
        ASSERT_TRUE(PXAssembleShader(text, out)) << c.text << "\n" << out.errors;
        std::vector<uint32_t> body(out.tokens.begin() + 1, out.tokens.end() - 1);
        EXPECT_EQ(body, c.tokens) << c.text;
        EXPECT_EQ(out.tokens.back(), 0x0000FFFFu);
    }
}

}  // namespace

// A shader with just a version statement is valid and gives two tokens. The upper half of the
// first tells vertex (0xFFFE) from pixel (0xFFFF), and the lower half holds the major and minor
// version as bytes, so ps.1.3 ends in 0103.
TEST(PXShaderAssembler, VersionTokens)
{
    const std::pair<const char*, uint32_t> table[] = {
        {"vs.1.0", 0xFFFE0100u}, {"vs.1.1", 0xFFFE0101u}, {"vs_1_1", 0xFFFE0101u}, {"ps.1.0", 0xFFFF0100u},
        {"ps.1.1", 0xFFFF0101u}, {"ps.1.2", 0xFFFF0102u}, {"ps.1.3", 0xFFFF0103u}, {"PS.1.4", 0xFFFF0104u},
    };
    for (auto& [text, token] : table) {
        PXAssembledShader out;
        // A comment line, an empty line and indentation stand ahead of the version and a comment
        // behind it; the version must still count as the first statement.
        ASSERT_TRUE(PXAssembleShader(std::string("; leading comment\n\n  ") + text + " // trailing\n", out)) << out.errors;
        EXPECT_EQ(out.tokens, (std::vector<uint32_t>{token, 0xFFFFu})) << text;
    }
}

TEST(PXShaderAssembler, VertexInstructionsAndRegisters)
{
    using namespace SIR;
    // Each list has the opcode, then the destination, then the sources in text order.
    // SIP::Relative is ORed onto the finished source token rather than passed as `mod`, which S
    // would shift by 24. A bare c[a0.x] has offset 0, and the offset may stand on either side of
    // the plus sign.
    ExpectAssembles("vs.1.1", {
        {"nop", {0}},
        {"mov oPos, v0", {1, D(RastOut, 0), S(Input, 0)}},
        {"mov oFog.x, r11.y", {1, D(RastOut, 1, 1), S(Temp, 11, 0x55)}},
        {"mov oPts.x, c95", {1, D(RastOut, 2, 1), S(Const, 95)}},
        {"mov oD1, -v15.wzyx", {1, D(AttrOut, 1), S(Input, 15, 0x1B, SIP::Neg)}},
        {"mov oT7.xy, v3.xyy", {1, D(TexCrdOut, 7, 3), S(Input, 3, 0x54)}},
        {"add r0, r1, c2", {2, D(Temp, 0), S(Temp, 1), S(Const, 2)}},
        {"sub r0.xz, r1, -r2", {3, D(Temp, 0, 5), S(Temp, 1), S(Temp, 2, 0xE4, SIP::Neg)}},
        {"mad r0, v0, c1, r2", {4, D(Temp, 0), S(Input, 0), S(Const, 1), S(Temp, 2)}},
        {"mul r0, r0, r0", {5, D(Temp, 0), S(Temp, 0), S(Temp, 0)}},
        {"rcp r0.w, r1.w", {6, D(Temp, 0, 8), S(Temp, 1, 0xFF)}},
        {"rsq r0.x, r1.x", {7, D(Temp, 0, 1), S(Temp, 1, 0x00)}},
        {"dp3 r0, v1, c4", {8, D(Temp, 0), S(Input, 1), S(Const, 4)}},
        {"dp4 oPos.x, v0, c4", {9, D(RastOut, 0, 1), S(Input, 0), S(Const, 4)}},
        {"min r0, r1, r2", {10, D(Temp, 0), S(Temp, 1), S(Temp, 2)}},
        {"max r0, r1, c0", {11, D(Temp, 0), S(Temp, 1), S(Const, 0)}},
        {"slt r0, r1, r2", {12, D(Temp, 0), S(Temp, 1), S(Temp, 2)}},
        {"sge r0, r1, r2", {13, D(Temp, 0), S(Temp, 1), S(Temp, 2)}},
        {"exp r0, r1.w", {14, D(Temp, 0), S(Temp, 1, 0xFF)}},
        {"log r0, r1.x", {15, D(Temp, 0), S(Temp, 1, 0)}},
        {"lit r0, r1", {16, D(Temp, 0), S(Temp, 1)}},
        {"dst r0, r1, r2", {17, D(Temp, 0), S(Temp, 1), S(Temp, 2)}},
        {"frc r0.xy, r1", {19, D(Temp, 0, 3), S(Temp, 1)}},
        {"m4x4 oPos, v0, c4", {20, D(RastOut, 0), S(Input, 0), S(Const, 4)}},
        {"m4x3 r0.xyz, v0, c4", {21, D(Temp, 0, 7), S(Input, 0), S(Const, 4)}},
        {"m3x4 r0, v0, c4", {22, D(Temp, 0), S(Input, 0), S(Const, 4)}},
        {"m3x3 r0.xyz, v0, c4", {23, D(Temp, 0, 7), S(Input, 0), S(Const, 4)}},
        {"m3x2 r0.xy, v0, c4", {24, D(Temp, 0, 3), S(Input, 0), S(Const, 4)}},
        {"expp r0, r1.w", {78, D(Temp, 0), S(Temp, 1, 0xFF)}},
        {"logp r0, r1.w", {79, D(Temp, 0), S(Temp, 1, 0xFF)}},
        {"mov a0.x, r0.x", {1, D(Addr, 0, 1), S(Temp, 0, 0)}},
        {"mov r0, c[a0.x]", {1, D(Temp, 0), S(Const, 0) | SIP::Relative}},
        {"mov r0, c[a0.x + 12]", {1, D(Temp, 0), S(Const, 12) | SIP::Relative}},
        {"mov r0, -c[ 7 + a0.x ].yyyy", {1, D(Temp, 0), S(Const, 7, 0x55, SIP::Neg) | SIP::Relative}},
        {"MUL R0, V0, C0 ; case does not matter", {5, D(Temp, 0), S(Input, 0), S(Const, 0)}},
    });
}

TEST(PXShaderAssembler, VertexDefsBecomeDeclarationConstants)
{
    PXAssembledShader out;
    // One def stands before the mov and one after it; both must go to `constants`, in text order,
    // and leave the function tokens with the mov alone.
    ASSERT_TRUE(PXAssembleShader("vs.1.1\ndef c5, 1.0, -2.5, 0, 1e3\nmov oPos, c5\ndef c90, 0.5, 0.25, 0.125, 4\n", out))
        << out.errors;
    EXPECT_EQ(out.tokens, (std::vector<uint32_t>{0xFFFE0101u, 1, D(SIR::RastOut, 0), S(SIR::Const, 5), 0xFFFFu}));
    // Each def gives five tokens: a head with the register number in its low bits (c90 is 0x5A)
    // and four float bit patterns. The text 1e3 checks exponent notation, and 0 a number without a
    // point.
    EXPECT_EQ(out.constants, (std::vector<uint32_t>{0x82000005u, F(1.0f), F(-2.5f), F(0), F(1000.0f), 0x8200005Au,
                                                    F(0.5f), F(0.25f), F(0.125f), F(4)}));
}

TEST(PXShaderAssembler, PixelInstructionsAndModifiers)
{
    using namespace SIR;
    // The destination shift is a signed power of two in four bits from bit 24: _x2 is 1, _x4 is 2
    // and _d2 is 0xF, that is -1. A minus sign and a suffix merge into one modifier, so -v1_bias
    // is BiasNeg. In a co-issued pair the flag goes on the second opcode, the one written with the
    // plus sign.
    ExpectAssembles("ps.1.1", {
        {"def c7, 1, 0, 0.5, -1", {81, D(Const, 7), F(1), F(0), F(0.5f), F(-1)}},
        {"tex t0", {66, D(Texture, 0)}},
        {"texcoord t3", {64, D(Texture, 3)}},
        {"texkill t1", {65, D(Texture, 1)}},
        {"tex t0\ntexbem t1, t0", {66, D(Texture, 0), 67, D(Texture, 1), S(Texture, 0)}},
        {"tex t0\ntexbeml t1, t0", {66, D(Texture, 0), 68, D(Texture, 1), S(Texture, 0)}},
        {"tex t0\ntexreg2ar t1, t0", {66, D(Texture, 0), 69, D(Texture, 1), S(Texture, 0)}},
        {"tex t0\ntexreg2gb t1, t0", {66, D(Texture, 0), 70, D(Texture, 1), S(Texture, 0)}},
        {"tex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2",
         {66, D(Texture, 0), 71, D(Texture, 1), S(Texture, 0, 0xE4, SIP::Sign), 72, D(Texture, 2),
          S(Texture, 0, 0xE4, SIP::Sign)}},
        {"texm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0",
         {73, D(Texture, 1), S(Texture, 0), 73, D(Texture, 2), S(Texture, 0), 76, D(Texture, 3), S(Texture, 0),
          S(Const, 0)}},
        {"texm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0",
         {73, D(Texture, 1), S(Texture, 0), 73, D(Texture, 2), S(Texture, 0), 77, D(Texture, 3), S(Texture, 0)}},
        {"texm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0",
         {73, D(Texture, 1), S(Texture, 0), 73, D(Texture, 2), S(Texture, 0), 74, D(Texture, 3), S(Texture, 0)}},
        {"mov r0, v0", {1, D(Temp, 0), S(Input, 0)}},
        {"add_x2 r0, t0, -v1_bias", {2, D(Temp, 0, 0xF, 1u << 24), S(Texture, 0), S(Input, 1, 0xE4, SIP::BiasNeg)}},
        {"sub_d2 r1.rgb, 1-v0, c1.a", {3, D(Temp, 1, 7, 0xFu << 24), S(Input, 0, 0xE4, SIP::Comp), S(Const, 1, 0xFF)}},
        {"mad_x4_sat r0.a, t0_bx2, -t1_bx2, r1.b",
         {4, D(Temp, 0, 8, SIP::Saturate | 2u << 24), S(Texture, 0, 0xE4, SIP::Sign), S(Texture, 1, 0xE4, SIP::SignNeg),
          S(Temp, 1, 0xAA)}},
        {"mul_sat r0, r0, c0", {5, D(Temp, 0, 0xF, SIP::Saturate), S(Temp, 0), S(Const, 0)}},
        {"dp3 r0, t0_bx2, v0_bx2", {8, D(Temp, 0), S(Texture, 0, 0xE4, SIP::Sign), S(Input, 0, 0xE4, SIP::Sign)}},
        {"lrp r0, c0, t0, t1", {18, D(Temp, 0), S(Const, 0), S(Texture, 0), S(Texture, 1)}},
        {"cnd r0, r0.a, t0, t1", {80, D(Temp, 0), S(Temp, 0, 0xFF), S(Texture, 0), S(Texture, 1)}},
        {"mul r0.rgb, t0, v0\n+mov r0.a, c0",
         {5, D(Temp, 0, 7), S(Texture, 0), S(Input, 0), 1u | SIP::CoIssue, D(Temp, 0, 8), S(Const, 0)}},
    });
    ExpectAssembles("ps.1.3", {
        {"dp4 r0, t0, c0", {9, D(Temp, 0), S(Texture, 0), S(Const, 0)}},
        {"cmp r0, r1, t0, t1", {88, D(Temp, 0), S(Temp, 1), S(Texture, 0), S(Texture, 1)}},
        {"tex t0\ntexreg2rgb t1, t0", {66, D(Texture, 0), 82, D(Texture, 1), S(Texture, 0)}},
        {"texm3x2pad t1, t0\ntexm3x2depth t2, t0", {71, D(Texture, 1), S(Texture, 0), 84, D(Texture, 2), S(Texture, 0)}},
        {"texdp3 t1, t0", {85, D(Texture, 1), S(Texture, 0)}},
        {"texdp3tex t1, t0", {83, D(Texture, 1), S(Texture, 0)}},
        {"texm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0",
         {73, D(Texture, 1), S(Texture, 0), 73, D(Texture, 2), S(Texture, 0), 86, D(Texture, 3), S(Texture, 0)}},
    });
    // Here texld and texcrd use the opcodes 66 and 64 that tex and texcoord have in the ps.1.1
    // table, but take an r destination and a separate source. The swizzle .xyw repeats w and gives
    // 3, 3, 1, 0, or 0xF4. A phase is the single token 0xFFFD with no operands, and _d8 is 0xD, or
    // -3 in four bits.
    ExpectAssembles("ps.1.4", {
        {"texld r0, t0", {66, D(Temp, 0), S(Texture, 0)}},
        {"texcrd r1.rgb, t1.xyz", {64, D(Temp, 1, 7), S(Texture, 1, 0xA4)}},
        {"texld r2, t2_dw.xyw", {66, D(Temp, 2), S(Texture, 2, 0xF4, SIP::Dw)}},
        {"texld r0, t0\ntexdepth r5", {66, D(Temp, 0), S(Texture, 0), 87, D(Temp, 5)}},
        {"texld r0, t0\nphase\ntexld r1, r0\nmul_x8 r0.rg, r1_x2, v1.g",
         {66, D(Temp, 0), S(Texture, 0), 0xFFFD, 66, D(Temp, 1), S(Temp, 0), 5, D(Temp, 0, 3, 3u << 24),
          S(Temp, 1, 0xE4, SIP::X2), S(Input, 1, 0x55)}},
        {"texld r1, t1\nbem r0.rg, c0, r1", {66, D(Temp, 1), S(Texture, 1), 89, D(Temp, 0, 3), S(Const, 0), S(Temp, 1)}},
        {"mov_d8 r5.gb, -c7.b", {1, D(Temp, 5, 6, 0xDu << 24), S(Const, 7, 0xAA, SIP::Neg)}},
    });
}

TEST(PXShaderAssembler, ErrorsGiveLineNumbersAndNoTokens)
{
    const std::pair<const char*, const char*> table[] = {
        {"vs.1.1\nmov oPos, v0\nfoo r0, r1", "line 3: unknown instruction 'foo'"},
        {"vs.1.1\n\nmov r12, v0", "line 3: bad register 'r12'"},
        {"vs.1.1\nmov r0, v16", "line 2: bad register 'v16'"},
        {"vs.1.1\nmov r0, c96", "line 2: bad register"},
        {"vs.1.1\nmov r0, c[a0.x + 96]", "line 2: bad register"},
        {"vs.1.1\nmov oD2, v0", "line 2: bad register"},
        {"vs.1.1\nmov v0, r0", "line 2: register 'v0' cannot be written"},
        {"vs.1.1\nmov r0, oPos", "line 2: register 'oPos' cannot be read"},
        {"vs.1.1\nadd r0, c0, c1", "line 2: more than one constant register read"},
        {"vs.1.1\nadd r0, v0, v1", "line 2: more than one input register read"},
        {"vs.1.1\nmov a0.y, r0", "line 2: a0 takes the mask .x only"},
        {"vs.1.0\nmov r0, c[a0.x]", "line 2: bad register"},
        {"vs.1.1\nmov r0.yx, r1", "line 2: bad write mask"},
        {"vs.1.1\nmov r0, r1.xq", "line 2: bad swizzle"},
        {"vs.1.1\nmov_sat r0, r1", "line 2: instruction modifiers"},
        {"vs.1.1\nmov r0, r1_bx2", "line 2: source modifier not available"},
        {"vs.1.1\nmov r0", "line 2: 'mov' takes 2 operands"},
        {"vs.1.1\ntex t0", "line 2: unknown instruction 'tex'"},
        {"vs.1.1\ndef r0, 1, 2, 3, 4", "line 2: def names a constant register"},
        {"vs.1.1\ndef c0, 1, x, 3, 4", "line 2: bad number 'x'"},
        {"vs.2.0\nmov oPos, v0", "line 1: unsupported shader version"},
        {"ps.1.5\nmov r0, v0", "line 1: unsupported shader version"},
        {"mov r0, v0", "line 1: unsupported shader version"},
        {"; only a comment", "no shader version"},
        {"ps.1.1\nmov r2, v0", "line 2: bad register 'r2'"},
        {"ps.1.1\nmov r0, t4", "line 2: bad register 't4'"},
        {"ps.1.1\nmov r0, c8", "line 2: bad register 'c8'"},
        {"ps.1.1\nrcp r0, v0", "line 2: unknown instruction 'rcp'"},
        {"ps.1.1\nmov r0.xy, v0", "line 2: bad write mask 'xy' for this version"},
        {"ps.1.1\nmov r0, v0.g", "line 2: swizzle 'g' not available"},
        {"ps.1.0\nmov r0, v0.b", "line 2: swizzle 'b' not available"},
        {"ps.1.1\nmov r0, v0\ntex t0", "line 3: texture instruction after arithmetic"},
        {"ps.1.1\ntex t0\ntex t1\ntex t2\ntex t3\ntex t3", "line 6: too many texture instructions"},
        {"ps.1.1\nmov_x8 r0, v0", "line 2: modifier needs ps.1.4"},
        {"ps.1.1\nmov r0, v0\n+mov r0, v1", "line 3: a co-issued pair"},
        {"ps.1.1\n+mov r0.a, v1", "line 2: a co-issued pair"},
        {"ps.1.1\ntex r0", "line 2: texture instructions write t registers"},
        {"ps.1.1\ndp4 r0, v0, v1", "line 2: unknown instruction 'dp4'"},
        {"ps.1.3\ntexld r0, t0", "line 2: unknown instruction 'texld'"},
        {"ps.1.4\ntex t0", "line 2: unknown instruction 'tex'"},
        {"ps.1.4\nmov r6, v0", "line 2: bad register 'r6'"},
        {"ps.1.4\nmov r0, t0", "line 2: t registers are read by texld and texcrd only"},
        {"ps.1.4\ntexld r0, t0\nphase\nmov r0, v0\nphase", "line 5: a second phase"},
        {"ps.1.4\nmov r0, v0\nphase\nmov r0, r0", "line 2: v registers are read in the second phase only"},
        {"ps.1.4\nmov r0, v0\ntexld r1, t0", "line 3: texture instruction after arithmetic"},
        {"ps.1.4\nmov r0, r1_dz", "line 2: _dz and _dw apply only"},
        {"ps.1.1\nmov r0, r1_x2", "line 2: _x2 source modifier needs ps.1.4"},
    };
    for (auto& [text, message] : table) {
        PXAssembledShader out;
        EXPECT_FALSE(PXAssembleShader(text, out)) << text;
        EXPECT_NE(out.errors.find(message), std::string::npos) << text << "\n got: " << out.errors;
        // The first row has a valid mov ahead of the bad line, so tokens from good lines must be
        // dropped too.
        EXPECT_TRUE(out.tokens.empty()) << text;
        EXPECT_TRUE(out.constants.empty()) << text;
    }
}

TEST(PXShaderAssembler, InstructionSlotLimits)
{
    // Puts a newline before each copy, so after a one-line head the n-th copy of a single line
    // stands on line n + 1. `line` may itself hold a newline, and an empty head gives a piece that
    // can be appended to other text.
    auto repeat = [](const char* head, const char* line, int n) {
        std::string s = head;
        for (int i = 0; i < n; ++i) s += std::string("\n") + line;
        return s;
    };
    PXAssembledShader out;
    EXPECT_TRUE(PXAssembleShader(repeat("vs.1.1", "mov r0, v0", 128), out)) << out.errors;
    EXPECT_FALSE(PXAssembleShader(repeat("vs.1.1", "mov r0, v0", 129), out));
    EXPECT_NE(out.errors.find("line 130: more than 128 instruction slots"), std::string::npos) << out.errors;
    // Macros count their expansion: 32 m4x4 fill the 128 slots, one more mov is over.
    EXPECT_TRUE(PXAssembleShader(repeat("vs.1.1", "m4x4 r0, v0, c0", 32), out)) << out.errors;
    EXPECT_FALSE(PXAssembleShader(repeat("vs.1.1", "m4x4 r0, v0, c0", 32) + "\nmov r0, v0", out));
    // For eleven lines to exceed 128 slots, each exp must cost at least 12: 11 x 11 = 121 would
    // still fit.
    EXPECT_FALSE(PXAssembleShader(repeat("vs.1.1", "exp r0, v0.x", 11), out));
    EXPECT_TRUE(PXAssembleShader(repeat("ps.1.1", "mov r0, v0", 8), out)) << out.errors;
    EXPECT_FALSE(PXAssembleShader(repeat("ps.1.1", "mov r0, v0", 9), out));
    EXPECT_NE(out.errors.find("line 10: too many arithmetic instructions"), std::string::npos);
    // Co-issued instructions share a slot; defs take none.
    EXPECT_TRUE(PXAssembleShader(repeat("ps.1.1\ndef c0, 0, 0, 0, 0", "mov r0.rgb, v0\n+mov r0.a, v1", 8), out))
        << out.errors;
    // ps.1.4 counts each phase apart.
    EXPECT_TRUE(PXAssembleShader(repeat(repeat("ps.1.4", "texld r0, t0", 6).c_str(), "mov r0, r0", 8) + "\nphase" +
                                     repeat("", "texld r1, t1", 6) + repeat("", "mov r0, v0", 8),
                                 out))
        << out.errors;
    // Six texture instructions fill a phase; the shader above gets twelve through only by
    // splitting them around its phase statement.
    EXPECT_FALSE(PXAssembleShader(repeat("ps.1.4", "texld r0, t0", 7), out));
}
