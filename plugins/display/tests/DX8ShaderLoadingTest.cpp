/*
 * Follows shaders from source text to device handles and constants. One fixture writes small
 * shader files to a temporary folder, registers extra names, and has the rasterizer load them into
 * its numbered tables, which the tests compare with what the device has bound. A second fixture
 * feeds lights to the rasterizer and reads the resulting constants back from the device. The last
 * test needs no device: it runs the shader files of the source tree through preprocessor,
 * assembler and translator.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

#include "DX8Fixture.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "platform/d3d/GlslShaderTranslator.h"
#include "platform/d3dx/PXShaderAssembler.h"

namespace fs = std::filesystem;
using namespace dx8test;

namespace {

const char kVertexShader[] =
    "vs.1.1\n#if varHardwareVS == 0\ndef c40, 1, 1, 1, 1\n#endif\nm4x4 oPos, v0, c2\nmov oD0, v4\n";
const char kPixelShader[] = "ps.1.1\ntex t0\nmul r0, t0, v0\n";

class ShaderLoading : public DX8Fixture {
protected:
    // The order matters: the translator, the files and the registered names must be in place
    // before the reload that reads them. The journal is cleared last, so Calls counts only what a
    // test itself causes.
    void SetUp() override
    {
        d3d::SetShaderTranslator(&translator);
        // mkdtemp overwrites the six X characters in place, so it needs a writable string of its
        // own.
        std::string pattern = (fs::temp_directory_path() / "shaderload-XXXXXX").string();
        root = mkdtemp(pattern.data());
        Put("Vertex Shaders/DX8/Model.vsh", kVertexShader);
        Put("Vertex Shaders/DX8/Model Ambient.vsh", "vs.1.1\nmov oPos, q0\n");  // damaged
        Put("Vertex Shaders/DX8/Water 1 Light.vsh", kVertexShader);
        Put("Vertex Shaders/DX8/Listed A.vsh", kVertexShader);
        Put("Vertex Shaders/DX8/Listed B.vsh", kVertexShader);
        Put("Vertex Shaders/DX8/Listed C.vsh", kVertexShader);
        Put("Pixel Shaders/DX8/Terrain.psh", kPixelShader);
        Put("Pixel Shaders/DX8/Listed P.psh", kPixelShader);
        // The three registered vertex names fill numbers 128 to 130 and the pixel name fills 64,
        // as the first test checks.
        GERasterizer::RegisterVertexShader("Listed A", 1);
        GERasterizer::RegisterVertexShader("Listed B", 5);
        GERasterizer::RegisterVertexShader("Listed C", 8);
        GERasterizer::RegisterPixelShader("Listed P", 0);
        path = new FSPath;
        path->AddDirectory(FSFileSpec(UWideString((root + "/").c_str())), true);
        DX8Fixture::SetUp();
        rasterizer->SetDataPath(path);
        ASSERT_EQ(rasterizer->ReloadPixelAndVertexShaders(0, 0), 0);
        control->ClearJournal();
    }
    // The base teardown runs first, while the path and the translator still exist. The registries
    // and the translator pointer are shared beyond this object, so they are reset here: names left
    // behind would shift the listed numbers of a later test, and the pointer would outlive the
    // translator member.
    void TearDown() override
    {
        DX8Fixture::TearDown();
        GERasterizer::ClearRegistries();
        path->Dereference();
        d3d::SetShaderTranslator(nullptr);
        // With an error code, remove_all reports a failure instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void Put(const std::string& name, const std::string& text)
    {
        fs::path p = fs::path(root) / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Each comparison adds 0 or 1, so the result is the number of calls of that name since the
    // journal was last cleared.
    int Calls(const char* name)
    {
        int n = 0;
        for (const auto& e : control->Journal()) n += e.name == name;
        return n;
    }
    // Shader handles are told from format codes by the lowest bit: codes such as 0x152 are even,
    // and so is the fallback 0x4D2.
    static bool IsShader(uint32_t h) { return h != 0 && (h & 1) != 0 && h != 0x4D2; }

    d3d::GlslShaderTranslator translator;
    std::string root;
    FSPath* path = nullptr;
};

}  // namespace

TEST_F(ShaderLoading, NumbersGetFilesFormatCodesOrTheFallback)
{
    const auto& vs = rasterizer->DX(0).mVertexShaders;
    const uint32_t codes[7] = {0x4D2, 0x002, 0x042, 0x112, 0x152, 0x252, 0x352};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(vs[i], codes[i]) << i;
    EXPECT_EQ(vs[7], 0x4D2u);
    EXPECT_EQ(vs[31], 0x4D2u);
    EXPECT_TRUE(IsShader(vs[32]));
    EXPECT_EQ(vs[33], 0x4D2u) << "a file that does not assemble falls back";
    EXPECT_EQ(vs[34], 0x4D2u) << "a missing file falls back";
    // 48 to 50: one file, three device shaders.
    EXPECT_TRUE(IsShader(vs[48]) && IsShader(vs[49]) && IsShader(vs[50]));
    EXPECT_NE(vs[48], vs[49]);
    EXPECT_NE(vs[49], vs[50]);
    EXPECT_EQ(vs[53], 0x4D2u);
    // Three listed shaders: 128 to 130 from their files, then the fallback.
    for (int i = 128; i <= 130; ++i) EXPECT_TRUE(IsShader(vs[i])) << i;
    for (int i = 131; i < 384; ++i) EXPECT_EQ(vs[i], 0x4D2u) << i;

    const auto& ps = rasterizer->DX(0).mPixelShaders;
    // A pixel number without a shader holds 0, whereas an empty vertex number holds 0x4D2.
    EXPECT_EQ(ps[0], 0u);
    EXPECT_NE(ps[1], 0u);
    EXPECT_EQ(ps[2], 0u);
    EXPECT_EQ(ps[3], 0u);
    EXPECT_NE(ps[64], 0u);
    EXPECT_EQ(ps[65], 0u);
}

TEST_F(ShaderLoading, SelectionReachesTheDeviceOnceAndSurvivesAReload)
{
    rasterizer->SetVertexShader(32, 0);
    // Repeating the number in use must not reach the device again, so the journal shows one call
    // for two requests.
    rasterizer->SetVertexShader(32, 0);
    EXPECT_EQ(Calls("SetVertexShader"), 1);
    rasterizer->SetPixelShader(1, 0);
    rasterizer->SetPixelShader(1, 0);
    EXPECT_EQ(Calls("SetPixelShader"), 1);
    uint32_t bound = 0;
    device->GetVertexShader(bound);
    EXPECT_EQ(bound, rasterizer->DX(0).mVertexShaders[32]);

    // A reload may give the same number a new handle. The selection is therefore kept as a number,
    // and the bound handle is compared with the table as it stands after the reload.
    ASSERT_EQ(rasterizer->ReloadPixelAndVertexShaders(1, 0), 0);
    EXPECT_EQ(rasterizer->GetVertexShader(0), 32u);
    EXPECT_EQ(rasterizer->GetPixelShader(0), 1u);
    device->GetVertexShader(bound);
    EXPECT_EQ(bound, rasterizer->DX(0).mVertexShaders[32]);
    EXPECT_TRUE(IsShader(bound));
    device->GetPixelShader(bound);
    EXPECT_EQ(bound, rasterizer->DX(0).mPixelShaders[1]);
    EXPECT_NE(bound, 0u);
}

TEST_F(ShaderLoading, WithoutPixelShaderSupportEveryPixelNumberIsFixedFunction)
{
    // The base version is called by name because the override would also delete the files and
    // release the path that the second start still needs.
    DX8Fixture::TearDown();
    Start(Adapter("hardware_tnl=0;ps_version=0"));
    // The new rasterizer has neither the path nor the tables set up by SetUp, so both steps are
    // repeated.
    rasterizer->SetDataPath(path);
    ASSERT_EQ(rasterizer->ReloadPixelAndVertexShaders(0, 0), 0);
    for (uint32_t h : rasterizer->DX(0).mPixelShaders) EXPECT_EQ(h, 0u);
    EXPECT_TRUE(IsShader(rasterizer->DX(0).mVertexShaders[32]));
}

namespace {

// Repeats base members in a public section so that tests can call them whatever their access in
// the base.
class LightRasterizer : public DX8Rasterizer {
public:
    using DX8Rasterizer::DX8Rasterizer;
    using DX8Rasterizer::UpdateLightsIntoModelSpace;
    using DX8Rasterizer::Record;
};

class ShaderLights : public DX8Fixture {
protected:
    std::unique_ptr<DX8Rasterizer> MakeRasterizer() override
    {
        return std::make_unique<LightRasterizer>(UWideString("Direct3D"));
    }
    // The cast is valid because MakeRasterizer above builds a LightRasterizer.
    LightRasterizer& R() { return static_cast<LightRasterizer&>(*rasterizer); }
    // Reads from the device, so a constant that is still pending in the rasterizer does not show
    // up here.
    std::vector<float> Vs(uint32_t reg)
    {
        float v[4] = {};
        device->GetVertexShaderConstant(reg, v, 1);
        return {v[0], v[1], v[2], v[3]};
    }
    unsigned long Add(unsigned long style, const GEVector& direction, const GEColor& color)
    {
        GELight l;
        l.SetStyle(style);
        l.SetDirection(direction);
        l.SetColor(color);
        unsigned long slot = 0;
        R().AddLight(l, 0, slot);
        return slot;
    }
};

}  // namespace

TEST_F(ShaderLights, DirectionalLightsInUseFillTheConstantsFromTheBase)
{
    Add(0, GEVector(1, 0, 0), GEColor(0.9f, 0.9f, 0.9f));  // a point light: skipped
    // The length 3 is on purpose, as are 2 and 4 below: the constants must hold unit vectors.
    const unsigned long second = Add(1, GEVector(0, 3, 0), GEColor(0.5f, 0.25f, 1));
    Add(1, GEVector(0, 0, -2), GEColor(0.1f, 0.2f, 0.3f));
    R().RemoveLight(second, 0);
    Add(1, GEVector(4, 0, 0), GEColor(1, 0, 0));  // takes the freed slot, so comes first
    R().UpdateLightsIntoModelSpace(GETransformation(), 1.0f, 0, false, 0);
    using V = std::vector<float>;
    EXPECT_EQ(Vs(30), (V{0, 0, 1, 1}));
    // The lights keep the direction light travels reversed (towards the light).
    EXPECT_EQ(Vs(31), (V{-1, 0, 0, 1}));
    EXPECT_EQ(Vs(32), (V{1, 0, 0, 1}));
    // The direction (0, 0, -2) becomes (0, 0, -1) at unit length and (0, 0, 1) once reversed.
    EXPECT_EQ(Vs(33), (V{0, 0, 1, 1}));
    EXPECT_EQ(Vs(34)[2], 0.3f);
    EXPECT_EQ(Vs(35), (V{0, 0, 0, 0})) << "two directional lights only";
    // The pixel constant is left pending for the pixel upload.
    EXPECT_EQ(R().Record(0)->mPixelShaderConstants[2][0], 1.0f);
    // The end is one past the highest changed register: constant 2 is pending, so it reads 3.
    EXPECT_EQ(R().Record(0)->mPixelShaderConstantsEnd, 3u);
    EXPECT_EQ(R().Record(0)->mVertexShaderConstantsEnd, 0u) << "vertex constants uploaded";

    // Base 23, turned a quarter about z: the up vector stays, x goes to y.
    GETransformation turn;
    turn.Rotate(1.5707963f, 0, 0);
    // The last argument moves the block down from register 30 to 30 - 23 = 7: the up vector is in
    // 7, the first direction in 8 and its colour in 9.
    R().UpdateLightsIntoModelSpace(turn, 2.0f, 0, true, 23);
    auto near = [](const V& a, const V& b) {
        for (int i = 0; i < 3; ++i)
            if (std::fabs(a[i] - b[i]) > 1e-5f) return false;
        return true;
    };
    EXPECT_TRUE(near(Vs(7), V{0, 0, 1}));
    const V first = Vs(8);
    // A unit vector has this sum equal to 1 only along an axis; at 45 degrees in the plane it
    // would be about 1.41. The check leaves the sign of the turn open.
    EXPECT_NEAR(std::fabs(first[0]) + std::fabs(first[1]) + std::fabs(first[2]), 1.0f, 1e-5f) << "normalised";
    EXPECT_NEAR(first[2], 0.0f, 1e-5f);
    EXPECT_EQ(Vs(9)[0], 1.0f);
}

TEST(BuiltInShaderFiles, EveryFilePreprocessesAssemblesAndTranslates)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    // Checked before use, since a path cannot be built from a null pointer.
    ASSERT_NE(source, nullptr);
    const fs::path folder = fs::path(source) / "data" / "shaders";
    FSPath* path = new FSPath;
    path->AddDirectory(FSFileSpec(UWideString((folder.string() + "/").c_str())), true);
    d3d::GlslShaderTranslator translator;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool vertex = entry.path().extension() == ".vsh";
        if (!vertex && entry.path().extension() != ".psh") continue;
        ++files;
        // Seven qualities times two hardware values give 14 runs per file, so text that an #if
        // drops for one pair of values can still be tested under another.
        for (uint32_t quality : {0u, 1u, 2u, 25u, 50u, 75u, 100u})
            for (uint32_t hardware = 0; hardware < 2; ++hardware) {
                std::vector<char> text;
                PreprocessShaderSource(name.c_str(), {{"varGfxQuality", quality}, {"varHardwareVS", hardware}}, *path,
                                       text);
                ASSERT_FALSE(text.empty()) << name;
                d3dx::PXAssembledShader out;
                // A failed assembly ends the test, as there would be no usable tokens to
                // translate; a failed translation is recorded and the loop goes on.
                ASSERT_TRUE(d3dx::PXAssembleShader(std::string_view(text.data(), text.size()), out))
                    << name << "\n" << out.errors;
                std::string glsl, error;
                EXPECT_TRUE(vertex ? translator.TranslateVertexShader(out.tokens.data(), glsl, error)
                                   : translator.TranslatePixelShader(out.tokens.data(), glsl, error))
                    << name << ": " << error;
            }
    }
    path->Dereference();
    // 19 + 3 + 22 + 7 = 51. Adding or removing a shader file means changing this number. It also
    // catches a folder without shaders, where the loop would pass without checking anything.
    EXPECT_EQ(files, 51) << "the engine's 19 vertex-shader files (numbers 48 to 50 share one) and 3 pixel-shader files, "
                            "the game's 22 and 7";
}
