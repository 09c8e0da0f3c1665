// Speed of the shader chain: a vertex shader of the size the model shaders
// have (transform, two lights, fog) and a ps.1.1 terrain-like pixel shader,
// assembled and translated to GLSL.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/d3d/GlslShaderTranslator.h"
#include "platform/d3dx/PXShaderAssembler.h"

namespace {

const char kVertex[] =
    "vs.1.1\n"
    "m4x4 oPos, v0, c2\n"
    "m4x4 r0, v0, c6\n"
    "dp3 r1.x, v2, c31\n"
    "dp3 r1.y, v2, c33\n"
    "max r1, r1, c0\n"
    "mul r2, r1.x, c32\n"
    "mad r2, r1.y, c34, r2\n"
    "add r2, r2, c23\n"
    "min oD0, r2, c1\n"
    "mov oD0.w, v4.w\n"
    "mov oT0.xy, v5\n"
    "add r3.x, c22.y, -r0.z\n"
    "mul oFog.x, r3.x, c22.z\n";
const char kPixel[] =
    "ps.1.1\n"
    "tex t0\n"
    "tex t1\n"
    "mul r0, t0, v0\n"
    "lrp r0.rgb, t1.a, t1, r0\n"
    "+mov r0.a, v0.a\n"
    "mad_sat r0.rgb, r0, c3, c4\n";

void BM_AssembleAndTranslate(benchmark::State& state)
{
    d3d::GlslShaderTranslator translator;
    std::string glsl, error;
    for (auto _ : state) {
        d3dx::PXAssembledShader vs, ps;
        d3dx::PXAssembleShader(kVertex, vs);
        d3dx::PXAssembleShader(kPixel, ps);
        translator.TranslateVertexShader(vs.tokens.data(), glsl, error);
        translator.TranslatePixelShader(ps.tokens.data(), glsl, error);
        benchmark::DoNotOptimize(glsl.data());
    }
    state.SetLabel("one vertex and one pixel shader");
}
BENCHMARK(BM_AssembleAndTranslate)->Unit(benchmark::kMicrosecond);

}  // namespace
