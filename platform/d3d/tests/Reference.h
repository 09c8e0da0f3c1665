#pragma once
// A CPU reference of the display's pixel pipeline, written from the API's
// rules, to compare the OpenGL backend with: triangle rasterisation with pixel
// centres on integers and the top-left rule, perspective-correct colours and
// coordinates, the eight texture stages with their mip levels, fog,
// alpha test, depth and stencil tests, blending.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d/Formats.h"
#include "platform/d3d/Types.h"

namespace d3d::test {

struct Color4 {
    double r = 0, g = 0, b = 0, a = 0;
};
Color4 FromArgb(uint32_t c);

struct RefVertex {
    double x = 0, y = 0, z = 0;  // screen position, depth 0..1
    double w = 1;                // the clip-space w (1 / rhw of a transformed vertex): perspective
    Color4 diffuse{1, 1, 1, 1};
    Color4 specular{0, 0, 0, 0};
    double fog = 1;  // vertex fog factor (1: no fog)
    double u[8] = {}, v[8] = {};
};

struct RefTexture {
    uint32_t width = 0, height = 0;
    std::vector<Color4> texels;  // row by row, as the sampler returns them
    // The smaller levels below this one, largest first (none: a texture of
    // one level).
    std::vector<RefTexture> mips;
};
// A texture of the texels `ReadTexel` gives for each pixel of `format`; V8U8
// samples as signed values (c / 127).
RefTexture MakeRefTexture(Format format, uint32_t width, uint32_t height, const std::vector<uint8_t>& bytes);

struct RefState {
    uint32_t rs[size_t(RS::Count)] = {};
    uint32_t ts[kMaxTextureStages][size_t(TSS::Count)] = {};
    const RefTexture* textures[kMaxTextureStages] = {};
    // A pixel program in place of the texture stages (and the specular sum):
    // from the interpolated colours and coordinates it gives the pixel's
    // colour, or false to leave the pixel alone; fog and the tests follow.
    // `scale` is each stage's footprint: texels of its top level per pixel
    // (for `SampleStage`).
    std::function<bool(const Color4& diffuse, const Color4& specular, const double u[8], const double v[8],
                       const double scale[8], Color4& out)>
        pixelProgram;
    uint32_t& operator[](RS s) { return rs[size_t(s)]; }
    uint32_t Get(RS s) const { return rs[size_t(s)]; }
    uint32_t Stage(uint32_t i, TSS s) const { return ts[i][size_t(s)]; }
};

// The colour a stage's texture gives at (u, v) with the stage's sampler
// states (black when the stage has no texture). `scale` is how many texels
// of the top level one pixel spans: above one the texture is minified, and
// the minification and mip filters choose and blend its levels; at one or
// less (the default) it is magnified.
Color4 SampleStage(const RefState& state, uint32_t stage, double u, double v, double scale = 0);

class RefTarget {
public:
    RefTarget(uint32_t width, uint32_t height);
    void Clear(uint32_t flags, uint32_t color, double z, uint32_t stencil);
    void DrawTriangles(const std::vector<RefVertex>& vertices, const RefState& state);

    uint32_t width, height;
    std::vector<Texel8> color;
    std::vector<uint8_t> tolerance;  // 1 where a channel lay on a rounding tie
    // The steps of the depth buffer from 0 to 1: 65,535 for a 16-bit one,
    // 16,777,215 for a 24-bit one (the default).
    double depthSteps = 16777215.0;
    std::vector<double> depth;
    std::vector<uint8_t> stencil;
    // 1 where a depth test was a tie: its outcome hung on precision
    // (a shift of a vertex by its grid, a few steps of the buffer).
    std::vector<uint8_t> depthTie;
    // How far the depth each pixel holds may lie from another rasteriser's
    // for the same surface: the tie margin of the triangle that wrote it
    // (0 after a clear).
    std::vector<double> depthSlack;

private:
    // l: the pixel's weights of the three vertices; dx, dy: how they change
    // a pixel to the right and a pixel down.
    void Shade(int32_t x, int32_t y, const RefVertex v[3], const double l[3], const double dx[3], const double dy[3],
               const RefState& s);
};

}  // namespace d3d::test
