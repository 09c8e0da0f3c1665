#pragma once
// The shader assembler: the text of a vertex shader (vs.1.0, vs.1.1) or pixel
// shader (ps.1.0 to ps.1.4) to the display layer's function tokens.
//
// Text: one statement a line; ";" and "//" start comments. The first
// statement is the version ("vs.1.1" or "vs_1_1"). Instructions are
// "[+]op[_x2|_x4|_x8|_d2|_d4|_d8|_sat] dst, src, ..." with write masks
// (".xyzw" or ".rgba" letters in order), source swizzles (one to four
// letters; fewer repeat the last), "-" and "1-" prefixes and "_bias", "_bx2",
// "_x2", "_dz"/"_db", "_dw"/"_da" suffixes, and in vertex shaders
// "c[a0.x + n]" relative constants (vs.1.1). "+" co-issues a pixel
// instruction with the one before it; "phase" splits a ps.1.4 shader.
//
// "def cN, x, y, z, w" is a DEF instruction in a pixel shader; in a vertex
// shader it becomes declaration constant tokens (the device loads them
// before the shader runs) and no function token.
//
// Each version's limits are checked: registers and their numbers, operand
// kinds, instruction slots (vertex macros count their expansion), one
// constant and one input register read per vertex instruction, texture
// instructions ahead of arithmetic in pixel shaders, the pixel write masks,
// swizzles and co-issue pairs. Any error gives "line N: message" lines and no
// tokens.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace d3dx {

struct PXAssembledShader {
    std::vector<uint32_t> tokens;     // the version token to the end token
    std::vector<uint32_t> constants;  // vertex defs as declaration tokens, no end token
    std::string errors;               // empty on success
};

// True on success; false with out.errors set and out.tokens, out.constants empty.
bool PXAssembleShader(std::string_view text, PXAssembledShader& out);

// Function token values shared by the assembler and the translator.
namespace SIO {
enum : uint32_t {
    Nop = 0, Mov = 1, Add = 2, Sub = 3, Mad = 4, Mul = 5, Rcp = 6, Rsq = 7, Dp3 = 8, Dp4 = 9,
    Min = 10, Max = 11, Slt = 12, Sge = 13, Exp = 14, Log = 15, Lit = 16, Dst = 17, Lrp = 18,
    Frc = 19, M4x4 = 20, M4x3 = 21, M3x4 = 22, M3x3 = 23, M3x2 = 24,
    TexCoord = 64, TexKill = 65, Tex = 66, TexBem = 67, TexBemL = 68, TexReg2AR = 69,
    TexReg2GB = 70, TexM3x2Pad = 71, TexM3x2Tex = 72, TexM3x3Pad = 73, TexM3x3Tex = 74,
    TexM3x3Spec = 76, TexM3x3VSpec = 77, ExpP = 78, LogP = 79, Cnd = 80, Def = 81,
    TexReg2RGB = 82, TexDp3Tex = 83, TexM3x2Depth = 84, TexDp3 = 85, TexM3x3 = 86,
    TexDepth = 87, Cmp = 88, Bem = 89, Phase = 0xFFFD, Comment = 0xFFFE, End = 0xFFFF,
};
}  // namespace SIO

// Register kinds (bits 28 to 30 of a parameter token).
namespace SIR {
enum : uint32_t { Temp = 0, Input = 1, Const = 2, Addr = 3, Texture = 3, RastOut = 4, AttrOut = 5, TexCrdOut = 6 };
}

namespace SIP {
enum : uint32_t {
    Param = 0x80000000u,
    Relative = 1u << 13,
    CoIssue = 1u << 30,
    Saturate = 1u << 20,
};
// Source modifiers (bits 24 to 27).
enum : uint32_t { None = 0, Neg = 1, Bias = 2, BiasNeg = 3, Sign = 4, SignNeg = 5, Comp = 6, X2 = 7, X2Neg = 8, Dz = 9, Dw = 10 };
}  // namespace SIP

// Number of parameter tokens an instruction carries in a shader of the given
// version token (-1 for an unknown opcode).
int PXShaderParamCount(uint32_t opcode, uint32_t version);

}  // namespace d3dx
