#pragma once
// Basic types of the display layer: result codes, enumerations, records.
//
// The layer reproduces the object model and the observable rules of a
// fixed-function display API of the DirectX 8 generation (adapters, devices,
// buffers with lock flags, textures, surfaces, render and texture-stage states,
// lost devices, gamma, a device cursor) over OpenGL. Everything lives in the
// namespace `d3d`. Values are our own except where the display plug-ins depend
// on a number (the flexible-vertex-format bits, the device-creation flags, the
// two lost-device results, the shader version encoding, the device capability
// bits for rasterisation and transform-and-lighting, the video-memory query
// masks); those keep the values the plug-ins compute with.
//
// Conventions
// - Every operation returns a `Result` (a long): 0 is success, failures are the
//   32-bit codes below (stored unsigned, so they can go to ESRecordNativeError
//   unchanged). `Succeeded`/`Failed` test them.
// - Matrices are row-major with row vectors (p' = p x M), as the plug-ins pass
//   them; world, view and projection combine as World x View x Projection.
// - Screen coordinates: pixel (0, 0) is the top-left pixel and its centre lies at
//   the integer coordinate (0, 0); depth after projection runs from 0 (near) to
//   1 (far); the default front face is clockwise on screen.
// - Packed colours are 32-bit A8R8G8B8 (alpha in bits 24-31, blue in bits 0-7).
// - Objects are reference counted (`AddRef`/`Release`); an object is destroyed
//   when its count reaches 0. Resources hold a reference on their device.

#include <cstdint>
#include <cstring>
#include <string>

namespace d3d {

// ---------------------------------------------------------------- results
using Result = long;

inline constexpr Result kOk = 0;
// The device is lost and cannot be reset yet.
inline constexpr Result kErrDeviceLost = 0x88760868L;
// The device is lost and can be reset now.
inline constexpr Result kErrDeviceNotReset = 0x88760869L;
// The request cannot be met on this adapter (format, mode, device type).
inline constexpr Result kErrNotAvailable = 0x8876086AL;
// Invalid arguments or a call that breaks the API's rules.
inline constexpr Result kErrInvalidCall = 0x8876086CL;
// Not enough video memory for a default-pool resource.
inline constexpr Result kErrOutOfVideoMemory = 0x8876017CL;
// Not enough system memory.
inline constexpr Result kErrOutOfMemory = 0x8007000EL;
// ValidateDevice: the current state uses a colour operation the adapter lacks.
inline constexpr Result kErrUnsupportedColorOperation = 0x8876081DL;
// ValidateDevice: the current state uses an alpha operation the adapter lacks.
inline constexpr Result kErrUnsupportedAlphaOperation = 0x8876081FL;
// ValidateDevice: a blend factor, filter or other state the adapter lacks.
inline constexpr Result kErrUnsupportedState = 0x88760820L;
// ValidateDevice: more stages or textures than the adapter can combine.
inline constexpr Result kErrTooManyOperations = 0x88760821L;
// The OpenGL side failed (no context, a program that does not link).
inline constexpr Result kErrDriverFailure = 0x88760827L;

inline constexpr bool Succeeded(Result r) { return r == kOk; }
inline constexpr bool Failed(Result r) { return r != kOk; }

// Short name of a result code ("kErrDeviceLost"), for messages and journals.
const char* ResultName(Result r);

// Version handed to CreateDisplay; any other value makes it fail.
inline constexpr uint32_t kSdkVersion = 220;

// ---------------------------------------------------------------- handles
// A window, as the window layer names it (0: none). The layer turns it into an
// SDL window through the resolver installed with SetWindowResolver (Display.h).
using WindowHandle = uintptr_t;
// A monitor (0: none); one per SDL display, see Monitor.h.
using MonitorHandle = uintptr_t;

// ---------------------------------------------------------------- records
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};
struct Point {
    int32_t x = 0, y = 0;
};
struct Vector3 {
    float x = 0, y = 0, z = 0;
};
struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};
// Row-major 4x4 matrix; m[3][0..2] is the translation.
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix Identity() { return Matrix{}; }
    // Row-vector product: (*this) x b.
    Matrix operator*(const Matrix& b) const;
    bool operator==(const Matrix& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }
};

// Bit pattern of a float, for render states that carry floats (fog start...).
inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Packs 0..255 channels into A8R8G8B8.
inline constexpr uint32_t PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// ---------------------------------------------------------------- formats
enum class Format : uint32_t {
    Unknown = 0,
    // colour formats (names give the channels from the most significant bit)
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    // signed bump-map formats
    V8U8,
    L6V5U5,
    X8L8V8U8,
    Q8W8V8U8,
    V16U16,
    W11V11U11,
    // block-compressed formats (4x4 blocks of 8 or 16 bytes)
    DXT1,
    DXT2,
    DXT3,
    DXT4,
    DXT5,
    // depth and stencil formats
    D16,
    D15S1,
    D24S8,
    D24X8,
    D32,
    // index formats
    Index16,
    Index32,
    Count
};
const char* FormatName(Format f);

// ---------------------------------------------------------------- enumerations
enum class DeviceType : uint32_t { Hardware = 1, Reference = 2, Software = 3 };

enum class ResourceType : uint32_t {
    Surface = 1,
    Volume,
    Texture,
    VolumeTexture,
    CubeTexture,
    VertexBuffer,
    IndexBuffer
};

enum class Pool : uint32_t {
    Default = 0,    // video memory; must be released before Reset
    Managed = 1,    // kept in system memory, re-created after Reset
    SystemMem = 2,  // system memory only
};

// Resource usage bits.
namespace Usage {
enum : uint32_t {
    None = 0,
    RenderTarget = 0x1,
    DepthStencil = 0x2,
    WriteOnly = 0x8,
    SoftwareProcessing = 0x10,
    DoNotClip = 0x20,
    Points = 0x40,
    Dynamic = 0x200,
};
}

// Lock flags.
namespace Lock {
enum : uint32_t {
    None = 0,
    ReadOnly = 0x10,
    NoSysLock = 0x800,
    NoOverwrite = 0x1000,
    Discard = 0x2000,
    NoDirtyUpdate = 0x8000,
};
}

// Device-creation behaviour flags (the plug-ins combine these numbers).
namespace Create {
enum : uint32_t {
    FpuPreserve = 0x02,
    Multithreaded = 0x04,
    PureDevice = 0x10,
    SoftwareVertexProcessing = 0x20,
    HardwareVertexProcessing = 0x40,
    MixedVertexProcessing = 0x80,
};
}

enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3, CopyVSync = 4 };

// Presentation intervals (PresentParameters::presentationInterval and
// Caps::presentationIntervals).
namespace Interval {
enum : uint32_t {
    Default = 0,
    One = 0x1,
    Two = 0x2,
    Three = 0x4,
    Four = 0x8,
    Immediate = 0x80000000u,
};
}

// PresentParameters::flags.
namespace PresentFlag {
enum : uint32_t { LockableBackBuffer = 0x1 };
}

enum class MultiSample : uint32_t { None = 0 };

// Clear flags.
namespace ClearFlag {
enum : uint32_t { Target = 0x1, ZBuffer = 0x2, Stencil = 0x4 };
}

// Flags of GetAdapterIdentifier.
namespace Enum {
enum : uint32_t { NoWhqlLevel = 0x2 };
}

// SetGammaRamp flags.
namespace Gamma {
enum : uint32_t { NoCalibration = 0, Calibrate = 1 };
}

// SetCursorPosition flags.
namespace CursorFlag {
enum : uint32_t { ImmediateUpdate = 1 };
}

enum class BackBufferType : uint32_t { Mono = 0 };

enum class TransformType : uint32_t {
    View = 0,
    Projection = 1,
    World = 2,
    Texture0 = 3,  // Texture0 + stage, stages 0 to 7
    Count = 11
};

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6
};

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

// ---------------------------------------------------------------- render states
// The render states, numbered densely. Values that are floats travel as their
// bit pattern (FloatBits).
enum class RS : uint32_t {
    ZEnable,                 // ZBuffer:: (default True when an auto depth buffer exists)
    FillMode,                // Fill::, default Solid
    ShadeMode,               // Shade::, default Gouraud
    ZWriteEnable,            // bool, default 1
    AlphaTestEnable,         // bool, default 0
    LastPixel,               // bool, default 1
    SrcBlend,                // Blend::, default One
    DestBlend,               // Blend::, default Zero
    CullMode,                // Cull::, default CCW
    ZFunc,                   // Cmp::, default LessEqual
    AlphaRef,                // 0..255, default 0
    AlphaFunc,               // Cmp::, default Always
    DitherEnable,            // bool, default 0 (accepted, no effect)
    AlphaBlendEnable,        // bool, default 0
    FogEnable,               // bool, default 0
    SpecularEnable,          // bool, default 0
    FogColor,                // A8R8G8B8, default 0
    FogTableMode,            // FogMode::, default None
    FogStart,                // float, default 0
    FogEnd,                  // float, default 1
    FogDensity,              // float, default 1
    ZBias,                   // 0..16, default 0
    RangeFogEnable,          // bool, default 0
    StencilEnable,           // bool, default 0
    StencilFail,             // Stencil::, default Keep
    StencilZFail,            // Stencil::, default Keep
    StencilPass,             // Stencil::, default Keep
    StencilFunc,             // Cmp::, default Always
    StencilRef,              // default 0
    StencilMask,             // default 0xFFFFFFFF
    StencilWriteMask,        // default 0xFFFFFFFF
    TextureFactor,           // A8R8G8B8, default 0xFFFFFFFF
    Clipping,                // bool, default 1 (accepted; OpenGL always clips)
    Lighting,                // bool, default 1
    Ambient,                 // A8R8G8B8, default 0
    FogVertexMode,           // FogMode::, default None
    ColorVertex,             // bool, default 1
    LocalViewer,             // bool, default 1
    NormalizeNormals,        // bool, default 0
    DiffuseMaterialSource,   // MaterialSource::, default Color1
    SpecularMaterialSource,  // MaterialSource::, default Color2
    AmbientMaterialSource,   // MaterialSource::, default Material
    EmissiveMaterialSource,  // MaterialSource::, default Material
    SoftwareVertexProcessing,// bool; only on mixed-processing devices
    PointSize,               // float, default 1
    ColorWriteEnable,        // bits 0 red, 1 green, 2 blue, 3 alpha; default 0xF
    BlendOp,                 // BlendOp::, default Add
    EdgeAntialias,           // bool, default 0 (accepted, no effect)
    MultisampleAntialias,    // bool, default 1 (accepted, no effect)
    Count
};
const char* RenderStateName(RS s);

namespace ZBuffer {
enum : uint32_t { False = 0, True = 1, UseW = 2 };
}
namespace Fill {
enum : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
}
namespace Shade {
enum : uint32_t { Flat = 1, Gouraud = 2, Phong = 3 };
}
// Blend factors; the engine's factor n is Blend n + 1.
namespace Blend {
enum : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BothSrcAlpha = 12,     // source SrcAlpha and destination InvSrcAlpha (SrcBlend only)
    BothInvSrcAlpha = 13,  // source InvSrcAlpha and destination SrcAlpha (SrcBlend only)
};
}
namespace BlendOp {
enum : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
}
namespace Cull {
enum : uint32_t { None = 1, CW = 2, CCW = 3 };
}
// Comparison functions; the engine's compare n is Cmp n + 1.
namespace Cmp {
enum : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8
};
}
// Stencil operations; the engine's operation n is Stencil n + 1.
namespace Stencil {
enum : uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8
};
}
namespace FogMode {
enum : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
}
namespace MaterialSource {
enum : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };
}

// ---------------------------------------------------------------- texture stages
inline constexpr uint32_t kMaxTextureStages = 8;

enum class TSS : uint32_t {
    ColorOp,        // TexOp::; stage 0 default Modulate, others Disable
    ColorArg1,      // Arg::, default Texture
    ColorArg2,      // Arg::, default Current
    AlphaOp,        // TexOp::; stage 0 default SelectArg1, others Disable
    AlphaArg1,      // Arg::, default Texture
    AlphaArg2,      // Arg::, default Current
    BumpEnvMat00,   // float, default 0
    BumpEnvMat01,   // float, default 0
    BumpEnvMat10,   // float, default 0
    BumpEnvMat11,   // float, default 0
    TexCoordIndex,  // index of the vertex's coordinate set, default the stage number
    AddressU,       // Address::, default Wrap
    AddressV,       // Address::, default Wrap
    BorderColor,    // A8R8G8B8, default 0
    MagFilter,      // Filter::, default Point
    MinFilter,      // Filter::, default Point
    MipFilter,      // Filter::, default None
    MipMapLodBias,  // float, default 0
    MaxMipLevel,    // most detailed level used, default 0
    MaxAnisotropy,  // default 1
    BumpEnvLScale,  // float, default 0
    BumpEnvLOffset, // float, default 0
    TextureTransformFlags,  // accepted; only 0 (disabled) is honoured
    AddressW,       // Address::, default Wrap (no volume textures: no effect)
    ColorArg0,      // Arg::, default Current (third argument of MultiplyAdd and Lerp)
    AlphaArg0,      // Arg::, default Current
    ResultArg,      // Arg::Current or Arg::Temp, default Current
    Count
};
const char* StageStateName(TSS s);

namespace TexOp {
enum : uint32_t {
    Disable = 1,
    SelectArg1,
    SelectArg2,
    Modulate,
    Modulate2x,
    Modulate4x,
    Add,
    AddSigned,
    AddSigned2x,
    Subtract,
    AddSmooth,
    BlendDiffuseAlpha,
    BlendTextureAlpha,
    BlendFactorAlpha,
    BlendTextureAlphaPM,
    BlendCurrentAlpha,
    PreModulate,
    ModulateAlphaAddColor,
    ModulateColorAddAlpha,
    ModulateInvAlphaAddColor,
    ModulateInvColorAddAlpha,
    BumpEnvMap,
    BumpEnvMapLuminance,
    DotProduct3,
    MultiplyAdd,
    Lerp,
    Last = Lerp
};
// Bit of Caps::textureOpCaps that announces operation `op`.
inline constexpr uint32_t CapBit(uint32_t op) { return 1u << (op - 1); }
}

// Stage arguments: a selector in the low bits and two modifiers.
namespace Arg {
enum : uint32_t {
    Diffuse = 0,
    Current = 1,
    Texture = 2,
    TFactor = 3,
    Specular = 4,
    Temp = 5,
    SelectMask = 0x0F,
    Complement = 0x10,      // 1 - x
    AlphaReplicate = 0x20,  // x.aaaa
};
}

namespace Address {
enum : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };
}
namespace Filter {
enum : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3, FlatCubic = 4, GaussianCubic = 5 };
}

// ---------------------------------------------------------------- vertex formats
// Flexible-vertex-format bits. Fields follow each other in this order: position
// (3 floats, or 4 for XyzRhw), normal (3 floats), point size (float), diffuse and
// specular (packed colours), then the texture coordinate sets (2 floats each).
namespace Fvf {
enum : uint32_t {
    Xyz = 0x002,
    XyzRhw = 0x004,
    PositionMask = 0x00E,
    Normal = 0x010,
    PSize = 0x020,
    Diffuse = 0x040,
    Specular = 0x080,
    TexCountMask = 0xF00,
    TexCountShift = 8,
};
inline constexpr uint32_t Tex(uint32_t n) { return n << TexCountShift; }
}
// Size in bytes of one vertex of format `fvf`, 0 for an invalid format.
uint32_t FvfStride(uint32_t fvf);
// Whether a SetVertexShader handle is a format code (shader handles are odd).
inline constexpr bool IsFvfHandle(uint32_t handle) { return (handle & 1u) == 0; }

// ---------------------------------------------------------------- shaders
// Version words: 0xFFFF0000 | major << 8 | minor for pixel shaders,
// 0xFFFE0000 | major << 8 | minor for vertex shaders; 0 means none.
inline constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor)
{
    return 0xFFFF0000u | (major << 8) | minor;
}
inline constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor)
{
    return 0xFFFE0000u | (major << 8) | minor;
}
inline constexpr uint32_t kMaxVertexShaderConstants = 96;
inline constexpr uint32_t kMaxPixelShaderConstants = 8;

// Vertex shader declarations: a list of 32-bit tokens. A Stream token selects
// the stream whose elements follow; each Register token maps the next element
// of the stream's vertex (in order, packed) to an input register; Skip leaves
// `dwords` 32-bit words out; Constants loads `count` registers from the
// 4 x count floats that follow the token; End closes the list.
namespace Decl {
enum Type : uint32_t { Float1 = 0, Float2, Float3, Float4, Color, UByte4, Short2, Short4 };
inline constexpr uint32_t Stream(uint32_t stream) { return 0x20000000u | (stream & 0xF); }
inline constexpr uint32_t Register(uint32_t reg, Type type)
{
    return 0x40000000u | (uint32_t(type) << 16) | (reg & 0x1F);
}
inline constexpr uint32_t Skip(uint32_t dwords) { return 0x60000000u | ((dwords & 0xF) << 16); }
inline constexpr uint32_t Constants(uint32_t firstRegister, uint32_t count)
{
    return 0x80000000u | ((count & 0xF) << 25) | (firstRegister & 0x7F);
}
inline constexpr uint32_t End() { return 0xFFFFFFFFu; }
uint32_t TypeSize(Type t);
}

// ---------------------------------------------------------------- capabilities
// Capability bits (Caps::devCaps).
namespace DevCaps {
enum : uint32_t {
    ExecuteSystemMemory = 0x10,
    TLVertexSystemMemory = 0x40,
    TextureVideoMemory = 0x200,
    DrawPrimTLVertex = 0x400,
    CanRenderAfterFlip = 0x800,
    DrawPrimitives2Ex = 0x8000,
    HwTransformAndLight = 0x10000,
    HwRasterization = 0x80000,
    PureDevice = 0x100000,
};
}
namespace CursorCaps {
enum : uint32_t { Color = 0x1, LowRes = 0x2 };
}
// Caps::srcBlendCaps and destBlendCaps: bit (1 << (factor - 1)) per Blend factor.
inline constexpr uint32_t BlendCapBit(uint32_t factor) { return 1u << (factor - 1); }
// Caps::textureFilterCaps bits.
namespace FilterCaps {
enum : uint32_t {
    MinPoint = 0x100,
    MinLinear = 0x200,
    MinAnisotropic = 0x400,
    MipPoint = 0x10000,
    MipLinear = 0x20000,
    MagPoint = 0x1000000,
    MagLinear = 0x2000000,
    MagAnisotropic = 0x4000000,
};
}
// Caps::stencilCaps: bit (1 << (op - 1)) per Stencil operation.
inline constexpr uint32_t StencilCapBit(uint32_t op) { return 1u << (op - 1); }
// Caps::textureAddressCaps: bit (1 << (mode - 1)) per Address mode.
inline constexpr uint32_t AddressCapBit(uint32_t mode) { return 1u << (mode - 1); }

struct Caps {
    DeviceType deviceType = DeviceType::Hardware;
    uint32_t adapterOrdinal = 0;
    uint32_t presentationIntervals = 0;  // Interval:: bits
    uint32_t cursorCaps = 0;             // CursorCaps:: bits
    uint32_t devCaps = 0;                // DevCaps:: bits
    uint32_t srcBlendCaps = 0, destBlendCaps = 0;
    uint32_t zCmpCaps = 0, alphaCmpCaps = 0;  // bit (1 << (Cmp - 1))
    uint32_t textureFilterCaps = 0;
    uint32_t textureAddressCaps = 0;
    uint32_t stencilCaps = 0;
    uint32_t textureOpCaps = 0;  // TexOp::CapBit
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t maxAnisotropy = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
    uint32_t maxStreams = 0;
    uint32_t maxStreamStride = 0;
    uint32_t vertexShaderVersion = 0;
    uint32_t maxVertexShaderConst = 0;
    uint32_t pixelShaderVersion = 0;
    float maxPixelShaderValue = 0;
    float maxPointSize = 0;
};

// ---------------------------------------------------------------- adapter records
struct AdapterIdentifier {
    std::string driver;
    std::string description;
    uint64_t driverVersion = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    uint32_t whqlLevel = 0;  // 0 when asked with Enum::NoWhqlLevel
};

struct DisplayMode {
    uint32_t width = 0, height = 0;
    uint32_t refreshRate = 0;  // hertz, 0 for the default
    Format format = Format::Unknown;
};

struct PresentParameters {
    uint32_t backBufferWidth = 0;  // 0 in windowed mode: the window's client size
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;  // Unknown in windowed mode: the desktop format
    uint32_t backBufferCount = 1;
    MultiSample multiSampleType = MultiSample::None;
    SwapEffect swapEffect = SwapEffect::Discard;
    WindowHandle deviceWindow = 0;  // 0: the focus window given to CreateDevice
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    uint32_t flags = 0;  // PresentFlag::
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = Interval::Default;
};

struct CreationParameters {
    uint32_t adapter = 0;
    DeviceType deviceType = DeviceType::Hardware;
    WindowHandle focusWindow = 0;
    uint32_t behaviorFlags = 0;
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    Vector3 position;
    Vector3 direction{0, 0, 1};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};
inline constexpr uint32_t kMaxLights = 8;

struct GammaRamp {
    uint16_t red[256], green[256], blue[256];
    static GammaRamp Identity();
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t size = 0;  // bytes
    MultiSample multiSampleType = MultiSample::None;
    uint32_t width = 0, height = 0;
};

struct BufferDesc {
    Format format = Format::Unknown;  // Unknown for vertex buffers, Index16/Index32 for indices
    ResourceType type = ResourceType::VertexBuffer;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t size = 0;  // bytes
    uint32_t fvf = 0;   // vertex buffers only
};

struct LockedRect {
    int32_t pitch = 0;  // bytes per row (per row of 4x4 blocks for DXT formats)
    void* bits = nullptr;
};

}  // namespace d3d
