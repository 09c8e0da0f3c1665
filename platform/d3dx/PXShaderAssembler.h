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

#include "platform/d3d/ShaderTokens.h"

namespace d3dx {

struct PXAssembledShader {
    std::vector<uint32_t> tokens;     // the version token to the end token
    std::vector<uint32_t> constants;  // vertex defs as declaration tokens, no end token
    std::string errors;               // empty on success
};

// True on success; false with out.errors set and out.tokens, out.constants empty.
bool PXAssembleShader(std::string_view text, PXAssembledShader& out);

// The token values (SIO, SIR, SIP) are the display layer's.
namespace SIO = d3d::SIO;
namespace SIR = d3d::SIR;
namespace SIP = d3d::SIP;


}  // namespace d3dx
