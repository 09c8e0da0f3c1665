#pragma once
// The shader translator the display plug-ins install: vs 1.0/1.1 and ps 1.0 to
// 1.4 function tokens to the GLSL 330 functions ShaderTranslator.h describes.
//
// Every token is checked before any text is made: the version, each opcode
// against the version, the parameter count, the parameter bit, register
// kinds and numbers, write masks, modifiers, relative addressing (vertex
// constants only, through a0.x) and co-issue (pixel arithmetic writing
// colour and alpha apart). A bad stream is refused with a message.
//
// Vertex shaders: scalar instructions (rcp, rsq, exp, log, expp, logp) read
// the w component of the swizzled source, so a replicate swizzle selects its
// channel; rcp and rsq of 0 give +infinity and rcp of 1 exactly 1, log of 0
// gives -infinity; relative constants outside c0 to c95 read (0, 0, 0, 0);
// "mov a0.x" rounds down.
//
// Pixel shaders: constants read within [-1, 1]; every register write is kept
// within +-maxPixelValue after its shift and saturation; the two
// instructions of a co-issued pair read their sources before either writes.
// texbem and texbeml use the destination stage's bump matrix and luminance
// scale and offset; the texm3x2/texm3x3 groups form their matrix from the
// coordinates of their stages.

#include <cstdint>
#include <string>

#include "platform/d3d/ShaderTranslator.h"

namespace d3d {

class GlslShaderTranslator : public ShaderTranslator {
public:
    explicit GlslShaderTranslator(float maxPixelValue = 8.0f) : mMaxPixelValue(maxPixelValue) {}
    bool TranslateVertexShader(const uint32_t* tokens, std::string& glsl, std::string& error) override;
    bool TranslatePixelShader(const uint32_t* tokens, std::string& glsl, std::string& error) override;

private:
    float mMaxPixelValue;
};

}  // namespace d3d
