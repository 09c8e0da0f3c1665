#pragma once
// Internal: GLSL programs generated from the fixed-function state (and the
// wrappers around translated shaders), identified by a key of everything that
// shapes the program's text.

#include <cstdint>
#include <string>

#include "platform/d3d/src/Backend.h"

namespace d3d::detail {

struct StageKey {
    uint8_t colorOp, colorArg1, colorArg2, colorArg0;
    uint8_t alphaOp, alphaArg1, alphaArg2, alphaArg0;
    uint8_t resultArg, texCoord, hasTexture, pad;
};

struct ProgramKey {
    // vertex side
    uint32_t fvf = 0;         // fixed function: the format code
    uint32_t vertexShader = 0;  // shader handle, 0 for fixed function
    uint8_t lighting = 0, colorVertex = 0, normalize = 0, localViewer = 0;
    uint8_t diffuseSource = 0, ambientSource = 0, specularSource = 0, emissiveSource = 0;
    uint8_t lightTypes[kMaxLights] = {};  // 0: off, else LightType
    uint8_t specular = 0;
    uint8_t fog = 0, fogTable = 0, fogVertex = 0, rangeFog = 0;
    uint8_t flat = 0;
    // pixel side
    uint32_t pixelShader = 0;  // shader handle, 0 for the stages
    uint8_t stageCount = 0;
    StageKey stages[kMaxTextureStages] = {};
    uint8_t alphaFunc = 0;  // 0: no alpha test
    std::string Bytes() const;
};

// Fills the key from the state of a draw.
ProgramKey MakeProgramKey(const DrawCall& draw);

// The GLSL texts of a key (the translated shader bodies come from the draw).
std::string VertexSource(const ProgramKey& key, const VertexShaderInfo* shader);
std::string FragmentSource(const ProgramKey& key, const PixelShaderInfo* shader);

// Attribute locations of the fixed-function inputs.
enum AttribLocation : uint32_t {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribDiffuse = 2,
    kAttribSpecular = 3,
    kAttribPointSize = 4,
    kAttribTex0 = 5,  // sets 0 to 7 at 5 to 12
};

}  // namespace d3d::detail
