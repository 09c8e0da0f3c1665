#pragma once
// Shader function token values: opcodes, register kinds and parameter bits of
// vs 1.x and ps 1.x token streams, shared by the assembler that writes them
// and the translator that reads them.

#include <cstdint>

namespace d3d {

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

// Parameter tokens an instruction carries in a stream of the given version
// token, or -1 for an opcode that stream does not know.
int ShaderParamCount(uint32_t opcode, uint32_t version);

}  // namespace d3d

namespace d3d {

// What a stream of a version may hold: the parameter count of an opcode and
// whether it is a texture-addressing instruction of pixel shaders.
struct ShaderOpRule {
    uint32_t code;
    int params;
    bool vs;      // in vertex shaders
    int psMin;    // lowest pixel minor version, -1: not in pixel shaders
    int psMax;    // highest pixel minor version
    bool texture;
};
// Null when the version does not have the opcode. "tex" and "texcoord" carry a
// source in ps 1.4.
const ShaderOpRule* FindShaderOp(uint32_t opcode, uint32_t version);

}  // namespace d3d
