#pragma once
// The seam for programmable shaders: a translator from shader function tokens
// (vertex shaders vs 1.x, pixel shaders ps 1.x) to GLSL, installed by the
// shader assembler's module. The device asks it in CreateVertexShader and
// CreatePixelShader; without one installed those answer kErrNotAvailable and
// the plug-ins stay on the fixed-function pipeline.
//
// What the generated GLSL (version 330) must provide:
//
// Vertex shader: a function
//     void VsMain();
// reading the inputs `in vec4 v0` ... `v15` (only the registers the declaration
// maps are declared; the layer declares them, with missing components filled
// as (0, 0, 0, 1)) and the constants `uniform vec4 c[96]`, and writing these
// globals that the layer declares:
//     vec4 oPos;      // clip position in this API's conventions (the layer
//                     // converts depth range, y direction and pixel centres)
//     vec4 oD0, oD1;  // diffuse and specular colours (default 0)
//     vec4 oT[8];     // texture coordinates (default 0)
//     float oFog;     // fog factor, 1 = no fog (default 1)
//     float oPts;     // point size (default 1)
//
// Pixel shader: a function
//     vec4 PsMain();
// returning the colour (r0), reading `vec4 vD0, vD1` (interpolated colours),
// `vec4 vT[8]` (texture coordinates), `uniform vec4 pc[8]` (constants),
// `uniform sampler2D uTex[8]` (the stage textures), `uniform mat2 uBumpMat[8]`
// and `uniform vec2 uBumpLum[8]` (the stages' bump-environment matrix,
// luminance scale and offset). The layer applies fog, the alpha test and
// blending after it.

#include <cstdint>
#include <string>

namespace d3d {

class ShaderTranslator {
public:
    virtual ~ShaderTranslator() = default;
    // tokens: the function token list, up to and including its end token.
    // True with the GLSL text, or false with a message.
    virtual bool TranslateVertexShader(const uint32_t* tokens, std::string& glsl, std::string& error) = 0;
    virtual bool TranslatePixelShader(const uint32_t* tokens, std::string& glsl, std::string& error) = 0;
};

// Installs the translator for every device (null removes it). The caller keeps
// ownership; it must outlive the devices that use it.
void SetShaderTranslator(ShaderTranslator* translator);
ShaderTranslator* GetShaderTranslator();

}  // namespace d3d
