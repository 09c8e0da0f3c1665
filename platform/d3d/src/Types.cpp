/*
 * Turns result codes, formats and states into text, computes vertex sizes, and holds the matrix
 * product and the identity gamma ramp. The functions depend on their arguments alone and keep no
 * changing state. The name functions return pointers to constant text that the caller must not
 * free, and they answer unknown values with a fallback instead of failing.
 */
#include "platform/d3d/Types.h"

namespace d3d {

const char* ResultName(Result r)
{
    switch (r) {
    case kOk: return "kOk";
    case kErrDeviceLost: return "kErrDeviceLost";
    case kErrDeviceNotReset: return "kErrDeviceNotReset";
    case kErrNotAvailable: return "kErrNotAvailable";
    case kErrInvalidCall: return "kErrInvalidCall";
    case kErrOutOfVideoMemory: return "kErrOutOfVideoMemory";
    case kErrOutOfMemory: return "kErrOutOfMemory";
    case kErrUnsupportedColorOperation: return "kErrUnsupportedColorOperation";
    case kErrUnsupportedAlphaOperation: return "kErrUnsupportedAlphaOperation";
    case kErrUnsupportedState: return "kErrUnsupportedState";
    case kErrTooManyOperations: return "kErrTooManyOperations";
    case kErrDriverFailure: return "kErrDriverFailure";
    default: return "kErrUnknown";
    }
}

const char* FormatName(Format f)
{
    static const char* const kNames[] = {
        "Unknown", "A8R8G8B8", "X8R8G8B8", "R5G6B5", "X1R5G5B5", "A1R5G5B5", "A4R4G4B4",
        "V8U8", "L6V5U5", "X8L8V8U8", "Q8W8V8U8", "V16U16", "W11V11U11", "DXT1", "DXT2",
        "DXT3", "DXT4", "DXT5", "D16", "D15S1", "D24S8", "D24X8", "D32", "Index16", "Index32"};
    // The names are indexed by enum value. This check catches a missing or extra name but not a
    // wrong order, so a new enumerator needs its name at the same position.
    static_assert(sizeof kNames / sizeof kNames[0] == size_t(Format::Count));
    auto i = size_t(f);
    // The cast to size_t makes a negative value huge, so one comparison covers both ends of the
    // range.
    return i < size_t(Format::Count) ? kNames[i] : "Invalid";
}

const char* RenderStateName(RS s)
{
    static const char* const kNames[] = {
        "ZEnable", "FillMode", "ShadeMode", "ZWriteEnable", "AlphaTestEnable", "LastPixel",
        "SrcBlend", "DestBlend", "CullMode", "ZFunc", "AlphaRef", "AlphaFunc", "DitherEnable",
        "AlphaBlendEnable", "FogEnable", "SpecularEnable", "FogColor", "FogTableMode", "FogStart",
        "FogEnd", "FogDensity", "ZBias", "RangeFogEnable", "StencilEnable", "StencilFail",
        "StencilZFail", "StencilPass", "StencilFunc", "StencilRef", "StencilMask",
        "StencilWriteMask", "TextureFactor", "Clipping", "Lighting", "Ambient", "FogVertexMode",
        "ColorVertex", "LocalViewer", "NormalizeNormals", "DiffuseMaterialSource",
        "SpecularMaterialSource", "AmbientMaterialSource", "EmissiveMaterialSource",
        "SoftwareVertexProcessing", "PointSize", "ColorWriteEnable", "BlendOp", "EdgeAntialias",
        "MultisampleAntialias"};
    static_assert(sizeof kNames / sizeof kNames[0] == size_t(RS::Count));
    auto i = size_t(s);
    return i < size_t(RS::Count) ? kNames[i] : "Invalid";
}

const char* StageStateName(TSS s)
{
    static const char* const kNames[] = {
        "ColorOp", "ColorArg1", "ColorArg2", "AlphaOp", "AlphaArg1", "AlphaArg2", "BumpEnvMat00",
        "BumpEnvMat01", "BumpEnvMat10", "BumpEnvMat11", "TexCoordIndex", "AddressU", "AddressV",
        "BorderColor", "MagFilter", "MinFilter", "MipFilter", "MipMapLodBias", "MaxMipLevel",
        "MaxAnisotropy", "BumpEnvLScale", "BumpEnvLOffset", "TextureTransformFlags", "AddressW",
        "ColorArg0", "AlphaArg0", "ResultArg"};
    static_assert(sizeof kNames / sizeof kNames[0] == size_t(TSS::Count));
    auto i = size_t(s);
    return i < size_t(TSS::Count) ? kNames[i] : "Invalid";
}

// Adds up the bytes of one vertex, with 0 for a layout that is not supported. Xyz with Normal,
// Diffuse, Specular and four texture coordinate sets gives 12 + 12 + 4 + 4 + 4 * 8 = 64.
uint32_t FvfStride(uint32_t fvf)
{
    uint32_t size = 0;
    switch (fvf & Fvf::PositionMask) {
    case Fvf::Xyz: size = 12; break;
    case Fvf::XyzRhw: size = 16; break;
    default: return 0;
    }
    // A bit that is not counted below would make the stride too small, so it is refused here.
    if (fvf & ~(Fvf::PositionMask | Fvf::Normal | Fvf::PSize | Fvf::Diffuse | Fvf::Specular |
                Fvf::TexCountMask))
        return 0;
    // A normal serves lighting, which already transformed XyzRhw vertices skip, so the pair is
    // refused.
    if ((fvf & Fvf::Normal) && (fvf & Fvf::PositionMask) == Fvf::XyzRhw) return 0;
    if (fvf & Fvf::Normal) size += 12;
    if (fvf & Fvf::PSize) size += 4;
    if (fvf & Fvf::Diffuse) size += 4;
    if (fvf & Fvf::Specular) size += 4;
    uint32_t tex = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
    if (tex > 8) return 0;
    // Each texture coordinate set counts as two floats, 8 bytes.
    return size + tex * 8;
}

uint32_t Decl::TypeSize(Type t)
{
    switch (t) {
    case Float1: return 4;
    case Float2: return 8;
    case Float3: return 12;
    case Float4: return 16;
    case Color: return 4;
    case UByte4: return 4;
    case Short2: return 4;
    case Short4: return 8;
    }
    // Reached for values outside the listed types; 0 tells the caller that the type is unknown.
    return 0;
}

Matrix Matrix::operator*(const Matrix& b) const
{
    // Row of this times column of b. The result is built in a separate matrix, so m = m * m reads
    // only old values.
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

GammaRamp GammaRamp::Identity()
{
    GammaRamp g;
    // Multiplying by 257 repeats the byte in both halves of the 16-bit value, so 0 stays 0 and 255
    // becomes 65535, the full range.
    for (int i = 0; i < 256; ++i) g.red[i] = g.green[i] = g.blue[i] = uint16_t(i * 257);
    return g;
}

}  // namespace d3d
