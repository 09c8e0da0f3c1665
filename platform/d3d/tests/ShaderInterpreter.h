#pragma once
// A CPU interpreter of vs 1.x and ps 1.x function tokens, written from the
// instruction rules, to compare the translated GLSL with. Textures are
// single colours (what a 1 x 1 texture returns wherever it is sampled).

#include <cstdint>

namespace d3d::test {

struct VsRun {
    float v[16][4] = {};
    float c[96][4] = {};
    // outputs
    float pos[4] = {}, d[2][4] = {}, t[8][4] = {};
    float fog = 1, pts = 1;
};
bool RunVertexShader(const uint32_t* tokens, VsRun& run);

struct PsRun {
    float v[2][4] = {};
    float t[8][4] = {};      // interpolated texture coordinates
    float c[8][4] = {};
    float tex[8][4] = {};    // each stage's texture colour
    float bump[8][4] = {};   // each stage's bump matrix (00, 01, 10, 11)
    float lum[8][2] = {};    // luminance scale and offset
    float maxValue = 8;
    float out[4] = {};
    bool killed = false;
};
bool RunPixelShader(const uint32_t* tokens, PsRun& run);

}  // namespace d3d::test
