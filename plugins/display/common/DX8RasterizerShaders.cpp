// Shader loading and selection: the built-in and listed shader files, their
// stream declarations, the engine's shader numbers and the constant uploads.

#include <algorithm>
#include <string>

#include "DX8Rasterizer.h"
#include "corvane/error/ESError.h"
#include "platform/d3dx/PXShaderAssembler.h"

namespace {

// Fills the vertex shader slots that have no shader of their own. It is also in kFormatCodes, so
// IsFormatCodeHandle knows it and the unload step does not pass it to DeleteVertexShader.
constexpr uint32_t kDefaultFormatCode = 0x4D2;
// Indexed by engine shader number: slots 0 to 6 take these codes as they stand, and slot 0 repeats
// the default.
const uint32_t kFormatCodes[7] = {0x4D2, 0x002, 0x042, 0x112, 0x152, 0x252, 0x352};

// The order is fixed by the shader numbers: entry i belongs to number 32 + i. Entry 11, "Terrain
// Map Edge", is number 43, the one the terrain edge pass selects. A repeated name loads the same
// file again for another number.
const char* const kVertexShaderFiles[21] = {
    "Model", "Model Ambient", "Model 1 Light", "Model 2 Lights", "Smoothed Model", "Smoothed Model Ambient",
    "Smoothed Model 1 Light", "Smoothed Model 2 Lights", "Model Bumpmapped", "Smoothed Model Bumpmapped",
    "Terrain 1 Light", "Terrain Map Edge", "Terrain Fog Of War", "Terrain Water Caustic", "Terrain BM",
    "Terrain BM Depth Fogged", "Water 1 Light", "Water 1 Light", "Water 1 Light", "Shore Effects", "Particle Effects",
};
// Entry i belongs to pixel shader number i + 1; number 0 has no file and its slot stays 0.
const char* const kPixelShaderFiles[3] = {"Terrain", "Terrain Depth Fogged", "Bumpmapped Model"};

UWideString VertexShaderFile(const char* name)
{
    return UWideString((std::string("Vertex Shaders\\DX8\\") + name + ".vsh").c_str());
}
UWideString PixelShaderFile(const char* name)
{
    return UWideString((std::string("Pixel Shaders\\DX8\\") + name + ".psh").c_str());
}

// The hardware flag comes from the same screen field that decides the creation usage in
// LoadVertexShader, so the preprocessed text and the created shader agree on it.
DX8ShaderSymbols Symbols(unsigned long quality, bool hardwareVertexShaders)
{
    return {{"varGfxQuality", uint32_t(quality)}, {"varHardwareVS", hardwareVertexShaders ? 1u : 0u}};
}

}  // namespace

// 0 is not one of the codes, so callers that must leave out empty slots test for 0 themselves.
bool DX8Rasterizer::IsFormatCodeHandle(uint32_t handle)
{
    return std::find(std::begin(kFormatCodes), std::end(kFormatCodes), handle) != std::end(kFormatCodes);
}

// Builds the Direct3D declaration tokens for a shader class. Elements lie in a stream in the order
// they are listed, so their sizes add up to the vertex stride the draw calls must use. Class 0 and
// classes above 8 give an empty result, which LoadVertexShader refuses with 9.
std::vector<uint32_t> DX8Rasterizer::ShaderClassDeclaration(unsigned long shaderClass)
{
    using d3d::Decl::Register;
    using d3d::Decl::Stream;
    const auto F3 = d3d::Decl::Float3, F2 = d3d::Decl::Float2, C = d3d::Decl::Color;
    std::vector<uint32_t> d;
    // Stream numbers stay fixed when an optional stream is left out: class 3 uses streams 0, 2 and
    // 3 and has no stream 1. Register numbers are fixed in the same way, so one attribute has the
    // same input register in all four model classes.
    auto model = [&](bool smoothed, bool bump, bool smoothedBump) {
        d.insert(d.end(), {Stream(0), Register(0, F3), Register(2, F3)});
        if (smoothed) d.insert(d.end(), {Stream(1), Register(1, F3), Register(3, F3)});
        d.insert(d.end(), {Stream(2), Register(4, C), Register(5, F2)});
        if (bump) d.insert(d.end(), {Stream(3), Register(6, F3), Register(8, F3)});
        if (smoothedBump) d.insert(d.end(), {Stream(4), Register(7, F3), Register(9, F3)});
    };
    switch (shaderClass) {
    case 1: model(false, false, false); break;
    case 2: model(true, false, false); break;
    case 3: model(false, true, false); break;
    case 4: model(true, true, true); break;
    // 12 + 12 + 4 + 8 = 36 bytes per vertex, the stride of the terrain batches.
    case 5: d = {Stream(0), Register(0, F3), Register(1, F3), Register(2, C), Register(3, F2)}; break;
    case 6:
        // Stream 0 is that of class 5; stream 1 adds two vectors, 24 bytes, which DrawTerrainBatch
        // binds with a stride of 24.
        d = {Stream(0), Register(0, F3), Register(1, F3), Register(2, C), Register(3, F2),
             Stream(1), Register(5, F3), Register(6, F3)};
        break;
    // The second texture coordinate pair makes the vertex 44 bytes, the stride of the water
    // batches.
    case 7: d = {Stream(0), Register(0, F3), Register(1, F3), Register(2, C), Register(3, F2), Register(4, F2)}; break;
    case 8:
        d = {Stream(0), Register(0, F3), Register(1, F3), Register(2, F3), Register(3, C), Register(4, F2), Register(5, C)};
        break;
    default: break;  // no declaration: the shader is not made
    }
    // An empty declaration gets no end token, so that empty() still marks an unknown class.
    // LoadVertexShader relies on End being the last token when it pops it.
    if (!d.empty()) d.push_back(d3d::Decl::End());
    return d;
}

// Returns 0 and writes the handle only after the device has created the shader. The failures
// tested here return 9 and leave the handle as it was. The declaration is taken by value because
// the assembler's constants are inserted into it.
long DX8Rasterizer::LoadVertexShader(const UWideString& file, const DX8ShaderSymbols& symbols,
                                     std::vector<uint32_t> declaration, unsigned long screen, uint32_t& handle)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr || GetDataPath() == nullptr || declaration.empty()) return 9;
    std::vector<char> text;
    PreprocessShaderSource(file, symbols, *GetDataPath(), text);
    if (text.empty()) return 9;
    d3dx::PXAssembledShader assembled;
    if (!d3dx::PXAssembleShader(std::string_view(text.data(), text.size()), assembled)) return 9;
    // The assembler's constants go in front of the end token; the whole
    // declaration holds at most 1,024 tokens.
    declaration.pop_back();
    declaration.insert(declaration.end(), assembled.constants.begin(), assembled.constants.end());
    declaration.push_back(d3d::Decl::End());
    if (declaration.size() > 1024) return 9;
    // Must follow the capability of the screen: without hardware vertex shaders the shader is
    // created for software processing.
    const uint32_t usage = s.mCanDoHardwareVertexShaders ? 0u : uint32_t(d3d::Usage::SoftwareProcessing);
    uint32_t created = 0;
    if (d3d::Failed(s.mDevice->CreateVertexShader(declaration.data(), assembled.tokens.data(), created, usage))) return 9;
    handle = created;
    return 0;
}

// Takes the same steps as LoadVertexShader, but a pixel shader needs no declaration and no usage
// flag.
long DX8Rasterizer::LoadPixelShader(const UWideString& file, const DX8ShaderSymbols& symbols, unsigned long screen,
                                    uint32_t& handle)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr || GetDataPath() == nullptr) return 9;
    std::vector<char> text;
    PreprocessShaderSource(file, symbols, *GetDataPath(), text);
    if (text.empty()) return 9;
    d3dx::PXAssembledShader assembled;
    if (!d3dx::PXAssembleShader(std::string_view(text.data(), text.size()), assembled)) return 9;
    uint32_t created = 0;
    if (d3d::Failed(s.mDevice->CreatePixelShader(assembled.tokens.data(), created))) return 9;
    handle = created;
    return 0;
}

// Gives all 384 slots a value and returns 0 even if shaders fail; a failed one keeps its format
// code, which UseDrawableVertexShader later detects. Slots are overwritten without deleting what
// they held, so UnloadVertexShaders has to run before a second load.
long DX8Rasterizer::LoadVertexShaders(unsigned long quality, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    const DX8ShaderSymbols symbols = Symbols(quality, s.mCanDoHardwareVertexShaders);
    const auto& listed = GERasterizer::GetVertexShaders();
    for (unsigned long id = 0; id < 384; ++id) {
        uint32_t& slot = s.mVertexShaders[id];
        slot = id < 7 ? kFormatCodes[id] : kDefaultFormatCode;
        UWideString file;
        unsigned long shaderClass = 0;
        if (id >= 32 && id <= 52) {
            file = VertexShaderFile(kVertexShaderFiles[id - 32]);
            shaderClass = GERasterizer::GetVertexShaderClass(id);
        } else if (id >= 128 && id - 128 < listed.size()) {
            // Listed shaders start at number 128 and the loop ends at 383, so at most 256 of them
            // get a slot.
            file = VertexShaderFile(static_cast<const char*>(listed[id - 128].mName));
            shaderClass = listed[id - 128].mClass;
        } else {
            continue;
        }
        uint32_t handle = 0;
        if (LoadVertexShader(file, symbols, ShaderClassDeclaration(shaderClass), screen, handle) == 0) slot = handle;
    }
    return 0;
}

long DX8Rasterizer::LoadPixelShaders(unsigned long quality, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // Cleared before the capability test, so that a device without pixel shaders also ends up with
    // 0, meaning no shader, in each slot.
    std::fill(std::begin(s.mPixelShaders), std::end(s.mPixelShaders), 0u);
    if (!s.mCanDoPixelShaders) return 0;
    const DX8ShaderSymbols symbols = Symbols(quality, s.mCanDoHardwareVertexShaders);
    const auto& listed = GERasterizer::GetPixelShaders();
    for (unsigned long id = 1; id < 256; ++id) {
        UWideString file;
        // Number 1 takes entry 0. Listed shaders start at number 64, which leaves room for 192 of
        // them.
        if (id <= 3) file = PixelShaderFile(kPixelShaderFiles[id - 1]);
        else if (id >= 64 && id - 64 < listed.size()) file = PixelShaderFile(static_cast<const char*>(listed[id - 64].mName));
        else continue;
        uint32_t handle = 0;
        if (LoadPixelShader(file, symbols, screen, handle) == 0) s.mPixelShaders[id] = handle;
    }
    return 0;
}

// Format codes and 0 were not created by the device and must not be deleted. Slots 1 to 6 also
// fall back to the default code here and get their own codes back only from LoadVertexShaders.
void DX8Rasterizer::UnloadVertexShaders(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    for (uint32_t& h : s.mVertexShaders) {
        if (!IsFormatCodeHandle(h) && h != 0 && s.mDevice != nullptr) s.mDevice->DeleteVertexShader(h);
        h = kDefaultFormatCode;
    }
    s.mCurrentDeviceShader = kDX8Unknown;
}

void DX8Rasterizer::UnloadPixelShaders(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    for (uint32_t& h : s.mPixelShaders) {
        if (h != 0 && s.mDevice != nullptr) s.mDevice->DeletePixelShader(h);
        h = 0;
    }
}

// The order matters: the selected numbers are read first, then number 0 is selected so that no
// shader about to be deleted stays selected, and only then are the handles deleted and made again.
long DX8Rasterizer::ReloadPixelAndVertexShaders(unsigned long quality, unsigned long screen)
{
    const unsigned long pixel = GetPixelShader(screen), vertex = GetVertexShader(screen);
    SetPixelShader(0, screen);
    SetVertexShader(0, screen);
    UnloadPixelShaders(screen);
    UnloadVertexShaders(screen);
    LoadPixelShaders(quality, screen);
    LoadVertexShaders(quality, screen);
    // The stored selections are marked unknown, so that the two calls below are not compared with
    // numbers set before the handles changed.
    Record(screen)->mPixelShader = kDX8Unknown;
    Record(screen)->mVertexShader = kDX8Unknown;
    DX(screen).mCurrentDeviceShader = kDX8Unknown;
    SetPixelShader(pixel, screen);
    SetVertexShader(vertex, screen);
    return 0;
}

// Uploads the changed range, first inclusive and end exclusive: 4 and 12 send the eight registers
// c4 to c11. An empty range or a missing device does nothing.
void DX8Rasterizer::UpdateVertexShaderConstants(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    Screen* r = Record(screen);
    if (s.mDevice == nullptr || r->mVertexShaderConstantsFirst >= r->mVertexShaderConstantsEnd) return;
    const unsigned long first = r->mVertexShaderConstantsFirst,
                        end = std::min<unsigned long>(r->mVertexShaderConstantsEnd, kgeRasterizerVertexShaderConstants);
    if (first >= end) return;
    if (d3d::Failed(s.mDevice->SetVertexShaderConstant(uint32_t(first), r->mVertexShaderConstants[first],
                                                       uint32_t(end - first))))
        return;
    // Reached only after a successful upload; after a failure the range stays pending and the next
    // call tries again.
    r->mVertexShaderConstantsFirst = r->mVertexShaderConstantsEnd = 0;
}

void DX8Rasterizer::UpdatePixelShaderConstants(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    Screen* r = Record(screen);
    if (s.mDevice == nullptr || r->mPixelShaderConstantsFirst >= r->mPixelShaderConstantsEnd) return;
    const unsigned long first = r->mPixelShaderConstantsFirst,
                        end = std::min<unsigned long>(r->mPixelShaderConstantsEnd, kgeRasterizerPixelShaderConstants);
    if (first >= end) return;
    if (d3d::Failed(s.mDevice->SetPixelShaderConstant(uint32_t(first), r->mPixelShaderConstants[first],
                                                      uint32_t(end - first))))
        return;
    r->mPixelShaderConstantsFirst = r->mPixelShaderConstantsEnd = 0;
}

// Writes an up vector to register 30 - base, then a direction and a colour for each used light
// from 31 - base on. With base 0 the second used light goes to c33 and c34.
void DX8Rasterizer::UpdateLightsIntoModelSpace(const GETransformation& transformation, float scale,
                                               unsigned long screen, bool transform, unsigned long base)
{
    DX8RScreen& s = DX(screen);
    auto put = [&](unsigned long reg, const GEVector& v) {
        if (reg < kgeRasterizerVertexShaderConstants) SetVertexShaderConstant(reg, v, screen);
    };
    if (base <= 30) {
        GEVector up(0.0f, 0.0f, 1.0f);
        if (transform) {
            GEVector out;
            transformation.Apply(up, out);
            out.Normalize();
            up = out;
        }
        put(30 - base, up);
    }
    unsigned long j = 0;
    for (unsigned long slot = 0; slot < 8; ++slot) {
        if (!s.mLightUsed[slot] || s.mLights[slot].GetStyle() == 0) continue;
        const GELight& light = s.mLights[slot];
        GEVector d(light.GetDirection().GetX() * scale, light.GetDirection().GetY() * scale,
                   light.GetDirection().GetZ() * scale);
        if (transform) {
            GEVector out;
            transformation.Apply(d, out);
            d = out;
        }
        d.Normalize();
        // The registers are unsigned, so this test keeps the subtraction from wrapping. With base
        // 33 the first light (31) is skipped and the second (33) lands in c0.
        if (2 * j + 31 >= base) {
            put(2 * j + 31 - base, d);
            if (2 * j + 32 - base < kgeRasterizerVertexShaderConstants)
                SetVertexShaderConstant(2 * j + 32 - base, light.GetColor(), screen);
        }
        if (j == 0) SetPixelShaderConstant(2, light.GetColor(), screen);
        // Counts used lights, not slots: lights in slots 2 and 5 fill the first and second
        // register pairs without a gap.
        ++j;
    }
    UpdateVertexShaderConstants(screen);
}
