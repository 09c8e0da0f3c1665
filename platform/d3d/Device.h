#pragma once
// The device: one adapter drawing into one window, with its state, its
// resources, its frame cycle and its lost state.
//
// Threads: every operation may be called from any thread; the device takes a
// lock of its own for each call (whatever the creation flags say). The `gl`
// backend runs all OpenGL work on one thread of its own that owns the context
// and executes the calls in the order they were made; calls that need an answer
// from the GPU (back-buffer locks, Present's frame pacing) wait for it.
//
// Lost device: a device becomes lost when its full-screen window loses the
// focus (or through TestControl::InjectLoss). While lost, TestCooperativeLevel
// answers kErrDeviceLost, and kErrDeviceNotReset once the device can be reset
// (the window has the focus again); Present answers kErrDeviceLost in both
// states; drawing, clearing and state changes succeed without effect on the
// picture; locks keep working on the mirrors. Reset answers kErrDeviceLost while
// the device cannot be reset, and kErrInvalidCall while default-pool resources
// (buffers, textures, the back buffer obtained through GetBackBuffer) are still
// referenced; a successful Reset sets every state to its default, re-creates
// the back buffer and depth buffer and brings managed resources back.
//
// States and defaults: see RS and TSS in Types.h. Transforms start as the
// identity, the viewport as the whole back buffer (depth 0 to 1), the material
// as all zero, no light is enabled, no texture bound, every stream empty.
//
// Drawing: the vertex processing is chosen by SetVertexShader: a format code
// (Fvf:: bits, an even number) selects the fixed-function pipeline, which is
// emulated by generated GLSL programs cached by the state that shapes them; an
// odd handle selects a shader made by CreateVertexShader (see ShaderTranslator.h).
// Pixel shader 0 selects the fixed-function texture stages.

#include <cstdint>

#include "platform/d3d/Resources.h"
#include "platform/d3d/Types.h"
#include "platform/d3d/Unknown.h"

namespace d3d {

class Display;

class Device : public Unknown {
public:
    // ---------------------------------------------------------- device
    // kOk, kErrDeviceLost or kErrDeviceNotReset (see above).
    virtual Result TestCooperativeLevel() = 0;
    // Texture memory left, in bytes, rounded down to whole megabytes.
    virtual uint32_t GetAvailableTextureMem() = 0;
    virtual Result GetDisplay(Display** display) = 0;
    virtual Result GetDeviceCaps(Caps& caps) = 0;
    virtual Result GetDisplayMode(DisplayMode& mode) = 0;
    virtual Result GetCreationParameters(CreationParameters& params) = 0;
    // Changes the presentation parameters (see the lost-device rules above).
    // Windowed with width and height 0 takes the window's client size.
    virtual Result Reset(PresentParameters& params) = 0;
    // Shows the back buffer: all of it, or (windowed) the source rectangle into
    // the destination rectangle of the window. The gamma ramp and the device
    // cursor are applied here, on the way to the window, never to the back
    // buffer. kErrDeviceLost while lost.
    virtual Result Present(const Rect* source, const Rect* dest, WindowHandle destWindow) = 0;
    // The back buffer (index 0 only) with a reference added.
    virtual Result GetBackBuffer(uint32_t index, BackBufferType type, Surface** surface) = 0;
    // Gamma ramp applied when presenting; starts as the identity (i * 257).
    virtual void SetGammaRamp(uint32_t flags, const GammaRamp& ramp) = 0;
    virtual void GetGammaRamp(GammaRamp& ramp) = 0;

    // ---------------------------------------------------------- cursor
    // The device cursor: an A8R8G8B8 surface of at most 64 x 64 pixels with its
    // hot spot. It is drawn over the picture when presenting, at the last
    // position given, while shown.
    virtual Result SetCursorProperties(uint32_t hotSpotX, uint32_t hotSpotY, Surface* image) = 0;
    virtual void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) = 0;
    // Returns whether the cursor was shown before.
    virtual bool ShowCursor(bool show) = 0;

    // ---------------------------------------------------------- resources
    // levels 0: the full chain. Pools Default and Managed; render targets only in
    // the default pool.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format, Pool pool, Texture** texture) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBuffer** buffer) = 0;
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IndexBuffer** buffer) = 0;
    // A lockable surface in system memory.
    virtual Result CreateImageSurface(uint32_t width, uint32_t height, Format format,
                                      Surface** surface) = 0;
    // Copies rectangles between two surfaces of the same format, without
    // stretching (rects null: the whole source; points null: to the same place).
    // Either surface may be the back buffer (which then need not be lockable).
    virtual Result CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* dest,
                             const Point* points) = 0;

    // ---------------------------------------------------------- frame
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Clears the target, depth and/or stencil, limited to the viewport and, when
    // given, to the rectangles.
    virtual Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                         uint32_t stencil) = 0;

    // ---------------------------------------------------------- fixed state
    virtual Result SetTransform(TransformType type, const Matrix& m) = 0;
    virtual Result GetTransform(TransformType type, Matrix& m) = 0;
    // The viewport must lie inside the back buffer.
    virtual Result SetViewport(const Viewport& vp) = 0;
    virtual Result GetViewport(Viewport& vp) = 0;
    virtual Result SetMaterial(const Material& m) = 0;
    virtual Result GetMaterial(Material& m) = 0;
    // Lights 0 to kMaxLights - 1.
    virtual Result SetLight(uint32_t index, const Light& light) = 0;
    virtual Result GetLight(uint32_t index, Light& light) = 0;
    virtual Result LightEnable(uint32_t index, bool enable) = 0;
    virtual Result GetLightEnable(uint32_t index, bool& enabled) = 0;
    virtual Result SetRenderState(RS state, uint32_t value) = 0;
    virtual Result GetRenderState(RS state, uint32_t& value) = 0;
    // Whether the adapter can draw with the current state in one pass:
    // operations outside Caps::textureOpCaps, blend factors outside the blend
    // caps, more stages than the caps allow, formats it cannot filter.
    virtual Result ValidateDevice(uint32_t& passes) = 0;
    // Stage 0 to 7; null unbinds. The texture is referenced while bound.
    virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;
    virtual Result GetTexture(uint32_t stage, Texture** texture) = 0;
    virtual Result SetTextureStageState(uint32_t stage, TSS state, uint32_t value) = 0;
    virtual Result GetTextureStageState(uint32_t stage, TSS state, uint32_t& value) = 0;

    // ---------------------------------------------------------- drawing
    // Draws from stream 0.. (as the vertex shader or format code reads them),
    // vertices from startVertex on.
    virtual Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    // Draws with the bound index buffer: indices from startIndex on, each added
    // to the base vertex index given to SetIndices; minIndex and numVertices
    // bound the vertices used (relative to the base).
    virtual Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t startIndex, uint32_t primitiveCount) = 0;
    // Draws from caller memory (stream 0 is unbound afterwards).
    virtual Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t primitiveCount, const void* indices,
                                          Format indexFormat, const void* vertices,
                                          uint32_t stride) = 0;
    // Streams 0 to Caps::maxStreams - 1; null unbinds. The buffer is referenced
    // while bound.
    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) = 0;
    virtual Result GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t& stride) = 0;
    virtual Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) = 0;
    virtual Result GetIndices(IndexBuffer** buffer, uint32_t& baseVertexIndex) = 0;

    // ---------------------------------------------------------- shaders
    // A vertex shader from a declaration (Decl:: tokens) and function tokens
    // (vs 1.x, translated by the installed ShaderTranslator; without one the
    // result is kErrNotAvailable). Handles are odd numbers. usage may hold
    // Usage::SoftwareProcessing.
    virtual Result CreateVertexShader(const uint32_t* declaration, const uint32_t* function,
                                      uint32_t& handle, uint32_t usage) = 0;
    // A format code (even) or a shader handle (odd).
    virtual Result SetVertexShader(uint32_t handle) = 0;
    virtual Result GetVertexShader(uint32_t& handle) = 0;
    virtual Result DeleteVertexShader(uint32_t handle) = 0;
    virtual Result SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;
    virtual Result GetVertexShaderConstant(uint32_t reg, void* data, uint32_t count) = 0;
    virtual Result CreatePixelShader(const uint32_t* function, uint32_t& handle) = 0;
    // 0: the fixed-function texture stages.
    virtual Result SetPixelShader(uint32_t handle) = 0;
    virtual Result GetPixelShader(uint32_t& handle) = 0;
    virtual Result DeletePixelShader(uint32_t handle) = 0;
    virtual Result SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;
    virtual Result GetPixelShaderConstant(uint32_t reg, void* data, uint32_t count) = 0;
};

}  // namespace d3d
