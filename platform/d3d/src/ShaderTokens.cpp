/*
 * Answers whether a shader instruction exists in a given shader version and how many parameters it
 * takes. A constant table holds one rule for each opcode, FindShaderOp picks the rule and applies
 * the version limits, and ShaderParamCount reduces the outcome to a number. There is no changing
 * state, and the returned pointers stay valid for the whole run.
 */
#include "platform/d3d/ShaderTokens.h"

namespace d3d {

namespace {

// Columns: opcode, parameter count, allowed in vertex shaders, then the lowest and highest minor
// version for pixel shaders. The pair -1, -1 bars pixel shaders, because a minor version is never
// negative. The last flag is not read here.
const ShaderOpRule kRules[] = {
    {SIO::Nop, 0, true, 0, 4, false},       {SIO::Mov, 2, true, 0, 4, false},
    {SIO::Add, 3, true, 0, 4, false},       {SIO::Sub, 3, true, 0, 4, false},
    {SIO::Mad, 4, true, 0, 4, false},       {SIO::Mul, 3, true, 0, 4, false},
    {SIO::Rcp, 2, true, -1, -1, false},     {SIO::Rsq, 2, true, -1, -1, false},
    {SIO::Dp3, 3, true, 0, 4, false},       {SIO::Dp4, 3, true, 2, 4, false},
    {SIO::Min, 3, true, -1, -1, false},     {SIO::Max, 3, true, -1, -1, false},
    {SIO::Slt, 3, true, -1, -1, false},     {SIO::Sge, 3, true, -1, -1, false},
    {SIO::Exp, 2, true, -1, -1, false},     {SIO::Log, 2, true, -1, -1, false},
    {SIO::Lit, 2, true, -1, -1, false},     {SIO::Dst, 3, true, -1, -1, false},
    {SIO::Lrp, 4, false, 0, 4, false},      {SIO::Frc, 2, true, -1, -1, false},
    {SIO::M4x4, 3, true, -1, -1, false},    {SIO::M4x3, 3, true, -1, -1, false},
    {SIO::M3x4, 3, true, -1, -1, false},    {SIO::M3x3, 3, true, -1, -1, false},
    {SIO::M3x2, 3, true, -1, -1, false},    {SIO::ExpP, 2, true, -1, -1, false},
    {SIO::LogP, 2, true, -1, -1, false},    {SIO::Cnd, 4, false, 0, 4, false},
    {SIO::Cmp, 4, false, 2, 4, false},      {SIO::Bem, 3, false, 4, 4, false},
    {SIO::Def, 5, false, 0, 4, false},      {SIO::Phase, 0, false, 4, 4, false},
    {SIO::Tex, 1, false, 0, 4, true},       {SIO::TexCoord, 1, false, 0, 4, true},
    {SIO::TexKill, 1, false, 0, 4, true},   {SIO::TexDepth, 1, false, 4, 4, true},
    {SIO::TexBem, 2, false, 0, 3, true},    {SIO::TexBemL, 2, false, 0, 3, true},
    {SIO::TexReg2AR, 2, false, 0, 3, true}, {SIO::TexReg2GB, 2, false, 0, 3, true},
    {SIO::TexReg2RGB, 2, false, 2, 3, true}, {SIO::TexM3x2Pad, 2, false, 0, 3, true},
    {SIO::TexM3x2Tex, 2, false, 0, 3, true}, {SIO::TexM3x2Depth, 2, false, 3, 3, true},
    {SIO::TexM3x3Pad, 2, false, 0, 3, true}, {SIO::TexM3x3Tex, 2, false, 0, 3, true},
    {SIO::TexM3x3, 2, false, 2, 3, true},   {SIO::TexM3x3Spec, 3, false, 0, 3, true},
    {SIO::TexM3x3VSpec, 2, false, 0, 3, true}, {SIO::TexDp3, 2, false, 2, 3, true},
    {SIO::TexDp3Tex, 2, false, 2, 3, true},
};

}  // namespace

const ShaderOpRule* FindShaderOp(uint32_t opcode, uint32_t version)
{
    // The upper half of the version word tells the shader kind and the low byte the minor version:
    // 0xFFFF0104 is a pixel shader with minor 4.
    const bool vs = (version >> 16) == 0xFFFEu;
    const int minor = int(version & 0xFF);
    for (const auto& r : kRules) {
        if (r.code != opcode) continue;
        // An opcode has a single row, so a failed version test ends the search. Lrp is refused for
        // vertex shaders, TexBem for minor 4.
        if (vs ? !r.vs : (minor < r.psMin || minor > r.psMax)) return nullptr;
        // With minor 4 these two opcodes take two parameters, not one, so separate rules replace
        // the table row.
        if (!vs && minor == 4 && (opcode == SIO::Tex || opcode == SIO::TexCoord)) {
            static const ShaderOpRule kTexld{SIO::Tex, 2, false, 4, 4, true};
            static const ShaderOpRule kTexcrd{SIO::TexCoord, 2, false, 4, 4, true};
            return opcode == SIO::Tex ? &kTexld : &kTexcrd;
        }
        return &r;
    }
    return nullptr;
}

int ShaderParamCount(uint32_t opcode, uint32_t version)
{
    const ShaderOpRule* r = FindShaderOp(opcode, version);
    // -1 marks an unknown or barred instruction, since 0 is a real count, as for Nop and Phase.
    return r ? r->params : -1;
}

}  // namespace d3d
