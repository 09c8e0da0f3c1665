// Fuzz target over the shader chain: the bytes as a shader file through the
// preprocessor (with an include of itself and the loader's two symbols), the
// assembler and the translator; and the bytes as raw function tokens (an end
// token appended) straight into the translator, as a vertex and as a pixel
// shader. Nothing may crash, leak or read past the end token.
//
// With SHADER_FUZZ_WRITE_SEEDS set to a folder, a few shader texts are
// written there first as seeds.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DX8ShaderPreprocessor.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "platform/d3d/GlslShaderTranslator.h"
#include "platform/d3dx/PXShaderAssembler.h"

namespace {

std::string gFolder;
FSPath* gPath = nullptr;

void WriteSeeds(const std::string& folder)
{
    const char* seeds[] = {
        ("vs.1.1\n#define L c20\n#if varGfxQuality >= 1\nm4x4 oPos, v0, c2\n#else\nmov oPos, v0\n#endif\n"
         "mov a0.x, v1.x\nmov oD0, c[a0.x + 3]\ndp3 r0, v1, L\nmax oD1, r0, c0\n"),
        "ps.1.1\ntex t0\ntexbem t1, t0\nmul r0.rgb, t1, v0\n+mov r0.a, c0\n",
        "ps.1.4\ntexld r0, t0\ntexcrd r1.rgb, t1\nphase\ntexld r2, r0\nmul_x2 r0, r2, v0\n",
        "vs.1.0\n#include \"shader.txt\"\nlit r0, v2\nexpp r1, v3.w\n",
    };
    int n = 0;
    for (const char* s : seeds) {
        const std::string path = folder + "/seed" + std::to_string(n++);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fputs(s, f);
            std::fclose(f);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* seeds = std::getenv("SHADER_FUZZ_WRITE_SEEDS")) WriteSeeds(seeds);
    char pattern[] = "/tmp/shaderfuzz-XXXXXX";
    if (char* d = mkdtemp(pattern)) gFolder = d;
    gPath = new FSPath;
    gPath->AddDirectory(FSFileSpec(UWideString((gFolder + "/").c_str())), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    static d3d::GlslShaderTranslator translator;
    std::string glsl, error;
    // The bytes as a shader file.
    const std::string file = gFolder + "/shader.txt";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
        std::vector<char> text;
        PreprocessShaderSource("shader.txt", {{"varGfxQuality", 2}, {"varHardwareVS", 0}}, *gPath, text);
        d3dx::PXAssembledShader out;
        if (d3dx::PXAssembleShader(std::string_view(text.data(), text.size()), out)) {
            if ((out.tokens[0] >> 16) == 0xFFFEu) translator.TranslateVertexShader(out.tokens.data(), glsl, error);
            else translator.TranslatePixelShader(out.tokens.data(), glsl, error);
        }
    }
    // The bytes as tokens.
    std::vector<uint32_t> tokens(size / 4 + 1);
    if (size >= 4) std::memcpy(tokens.data(), data, (size / 4) * 4);
    tokens.back() = 0x0000FFFFu;
    translator.TranslateVertexShader(tokens.data(), glsl, error);
    translator.TranslatePixelShader(tokens.data(), glsl, error);
    return 0;
}
