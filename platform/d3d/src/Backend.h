#pragma once
// Internal: what the device front end (rules, state, mirrors) hands to a
// backend (gl: OpenGL on a thread of its own; fake: nothing drawn).
//
// State travels with each draw as shared, immutable blocks: the front end
// copies a block before changing it while a backend still holds it, so a
// backend compares block pointers to learn what changed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/AdapterProfile.h"
#include "platform/d3d/Types.h"

namespace d3d::detail {

inline constexpr uint32_t kMaxStreams = 16;

struct RenderStates {
    uint32_t v[size_t(RS::Count)] = {};
    uint32_t operator[](RS s) const { return v[size_t(s)]; }
};

struct StageStates {
    uint32_t v[kMaxTextureStages][size_t(TSS::Count)] = {};
    uint32_t Get(uint32_t stage, TSS s) const { return v[stage][size_t(s)]; }
};

struct Transforms {
    Matrix m[size_t(TransformType::Count)];
    const Matrix& Get(TransformType t) const { return m[size_t(t)]; }
};

struct Lighting {
    Material material;
    Light lights[kMaxLights];
    bool enabled[kMaxLights] = {};
};

struct Constants {
    float vs[kMaxVertexShaderConstants][4] = {};
    float ps[kMaxPixelShaderConstants][4] = {};
};

struct TextureBinding {
    uint32_t id = 0;  // 0: none
    Format format = Format::Unknown;
    uint32_t levels = 0;
};

struct StreamBinding {
    uint32_t bufferId = 0;  // 0: none
    uint32_t stride = 0;
};

struct Bindings {
    TextureBinding textures[kMaxTextureStages];
    StreamBinding streams[kMaxStreams];
    uint32_t indexBufferId = 0;
    Format indexFormat = Format::Index16;
    uint32_t baseVertex = 0;
    uint32_t vertexShader = 0;  // a format code or a shader handle
    uint32_t pixelShader = 0;
    Viewport viewport;
};

struct StateSnapshot {
    std::shared_ptr<const RenderStates> rs;
    std::shared_ptr<const StageStates> stages;
    std::shared_ptr<const Transforms> transforms;
    std::shared_ptr<const Lighting> lighting;
    std::shared_ptr<const Constants> constants;
    std::shared_ptr<const Bindings> bindings;
};

// One element of a vertex layout: where an input comes from.
struct VertexElement {
    uint32_t stream = 0;
    uint32_t offset = 0;
    uint32_t reg = 0;  // shader input register
    Decl::Type type = Decl::Float3;
};

struct VertexShaderInfo {
    uint32_t handle = 0;
    std::vector<VertexElement> elements;
    std::vector<std::pair<uint32_t, std::vector<float>>> constants;  // from the declaration
    std::string glsl;  // the translator's VsMain
    std::vector<uint32_t> tokens;  // the function, up to and with its end token
    bool softwareOnly = false;
};

struct PixelShaderInfo {
    uint32_t handle = 0;
    std::string glsl;  // the translator's PsMain
    std::vector<uint32_t> tokens;  // the function, up to and with its end token
};

struct DrawCall {
    PrimitiveType type = PrimitiveType::TriangleList;
    bool indexed = false;
    uint32_t first = 0;      // first vertex, or first index
    uint32_t count = 0;      // vertices, or indices
    uint32_t primitives = 0;
    std::shared_ptr<const VertexShaderInfo> vertexShader;  // null: fixed function
    std::shared_ptr<const PixelShaderInfo> pixelShader;    // null: fixed function
    StateSnapshot state;
};

struct TextureSetup {
    uint32_t width = 0, height = 0, levels = 1;
    Format format = Format::Unknown;
    bool renderTarget = false;
};

struct BackBufferSetup {
    uint32_t width = 0, height = 0;
    Format format = Format::X8R8G8B8;
    Format depthFormat = Format::Unknown;  // Unknown: no depth buffer
    bool windowed = true;
    uint32_t interval = Interval::Default;
    void* window = nullptr;  // SDL_Window* to present into, or null: a hidden one
};

struct CursorImage {
    uint32_t width = 0, height = 0;
    uint32_t hotX = 0, hotY = 0;
    std::vector<uint8_t> argb;  // A8R8G8B8 rows, width * 4 bytes each
};

class Backend {
public:
    virtual ~Backend() = default;
    // Creates the context and the back buffer. kErrDriverFailure when it cannot.
    virtual Result Start(const BackBufferSetup& setup) = 0;
    // Re-creates the back buffer and depth buffer; resources stay.
    virtual Result Reset(const BackBufferSetup& setup) = 0;

    virtual void CreateBuffer(uint32_t id, uint32_t bytes, bool index) = 0;
    virtual void UploadBuffer(uint32_t id, uint32_t offset, std::vector<uint8_t> data) = 0;
    virtual void DeleteBuffer(uint32_t id) = 0;
    virtual void CreateTexture(uint32_t id, const TextureSetup& setup) = 0;
    // A rectangle of a level, rows of `pitch` bytes (DXT: rows of blocks).
    virtual void UploadTexture(uint32_t id, uint32_t level, const Rect& rect, std::vector<uint8_t> data,
                               uint32_t pitch) = 0;
    virtual void DeleteTexture(uint32_t id) = 0;

    virtual void Draw(const DrawCall& draw) = 0;
    // rects are already limited to the viewport; empty means the viewport.
    virtual void Clear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) = 0;
    virtual Result Present(const Rect* source, const Rect* dest) = 0;
    // Reads a rectangle of the back buffer in its format (waits for the GPU).
    virtual void ReadBackBuffer(const Rect& rect, uint8_t* dst, uint32_t pitch) = 0;
    virtual void WriteBackBuffer(const Rect& rect, std::vector<uint8_t> data, uint32_t pitch) = 0;
    virtual void SetGammaRamp(const GammaRamp& ramp) = 0;
    virtual void SetCursor(std::shared_ptr<const CursorImage> image) = 0;
    virtual void SetCursorState(int32_t x, int32_t y, bool visible) = 0;
    // Waits until every call so far has been executed.
    virtual void Finish() = 0;
    virtual std::string RendererName() = 0;
    virtual uint64_t ProgramCount() = 0;
};

std::unique_ptr<Backend> CreateFakeBackend();
std::unique_ptr<Backend> CreateGlBackend(uint32_t adapter);

// What the gl backend learns from a first context: one profile per display.
// False with a message when no context can be made.
bool ProbeGlAdapters(std::vector<AdapterProfile>& out, std::string& error);

// Focus changes of SDL windows, reported by the gl backend's event watch.
void RegisterFocusListener(void* window, void* device);
void UnregisterFocusListener(void* device);
// Moves a device's registration to another window (none: removes it) without
// waiting for a focus change being reported to it; callable under the
// device's own lock.
void RetargetFocusListener(void* window, void* device);
// Called by the event watch (defined by the device front end).
void DeviceFocusChanged(void* device, bool focused);

}  // namespace d3d::detail
