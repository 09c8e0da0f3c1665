#pragma once
// The display plug-in's rasterizer over the display layer: adapters found and
// accepted, one screen per adapter, screens brought into a known drawing
// state, render states and texture stages cached per screen so that only
// real changes reach the device, scenes and lights, vertex and index
// buffers, the per-screen ring buffers of immediate drawing, and recovery
// from a lost device.
//
// The plain build serves adapters without hardware transform and lighting;
// the transform-and-lighting build serves the others (RequiresHardwareTnL).

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "DX8Buffers.h"
#include "DX8HardwareTweak.h"
#include "DX8Screen.h"
#include "DX8ShaderPreprocessor.h"
#include "DX8TextQueue.h"
#include "corvane/graphics/GELight.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GERasterizerInterface.h"
#include "corvane/graphics/GETransformation.h"
#include "platform/d3d/Device.h"

class DX8MeshInterface;

inline constexpr uint32_t kDX8Unknown = 0xFFFFFFF0u;

// Ring buffers of each screen.
enum DX8DynamicBuffer : unsigned long {
    kDX8FFIndexBuffer = 0,
    kDX8QuadVB = 1,
    kDX8ShadowIndexBuffer = 2,
    kDX8ShadowVB = 3,
    kDX8VSIndexBuffer = 4,
    kDX8ModelVB0 = 5,
    kDX8ModelVB1 = 6,
    kDX8ModelVB2 = 7,
    kDX8TerrainVB0 = 8,
    kDX8TerrainVB1 = 9,
    kDX8WaterVB = 10,
    kDX8DynamicBufferCount = 11,
};
inline constexpr unsigned long kDX8FFIndexCapacity = 18432;
inline constexpr unsigned long kDX8QuadVertexCapacity = 9000;
inline constexpr unsigned long kDX8ModelVertexCapacity = 9000;
inline constexpr unsigned long kDX8ShadowIndexCapacity = 32772;
inline constexpr unsigned long kDX8ShadowVertexCapacity = 21848;
// Triangles of one indexed draw from a 16-bit index ring.
inline constexpr unsigned long kDX8TrianglesPerRun = kDX8FFIndexCapacity / 3;
// What a ring copy returns when its lock failed: nothing was written, bound
// or advanced, and the caller draws nothing.
inline constexpr unsigned long kDX8CopyFailed = ~0ul;

class DX8OptimizedModelInterface;
class DX8ShadowVolumeInterface;
class GEMaterial;

inline d3d::Matrix DX8ToMatrix(const GETransformation& t)
{
    d3d::Matrix m;
    const float* e = t.GetData();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = e[4 * r + c];
    return m;
}

// Pushes a model's world matrix and scale on the process-wide transform
// stack for the lifetime of the object.
class DX8TransformPush {
public:
    DX8TransformPush(GETransformation* world, float scale)
    {
        GERasterizer::sTransformStack.push_back(GERasterizer::TransformStack{world, scale});
    }
    ~DX8TransformPush() { GERasterizer::sTransformStack.pop_back(); }
    DX8TransformPush(const DX8TransformPush&) = delete;
    DX8TransformPush& operator=(const DX8TransformPush&) = delete;
};

class DX8Rasterizer : public GERasterizer {
public:
    struct StageCache {
        d3d::Texture* texture = nullptr;
        uint32_t colorOp = 1000, colorArg1 = kDX8Unknown, colorArg2 = kDX8Unknown, colorArg0 = kDX8Unknown;
        uint32_t alphaOp = 1000, alphaArg1 = kDX8Unknown, alphaArg2 = kDX8Unknown, alphaArg0 = kDX8Unknown;
        uint32_t result = kDX8Unknown;
        uint32_t addressU = kDX8Unknown, addressV = kDX8Unknown;
        uint32_t minFilter = kDX8Unknown, magFilter = kDX8Unknown, mipFilter = kDX8Unknown;
        uint32_t coordIndex = kDX8Unknown, maxAnisotropy = kDX8Unknown;
        float mipBias = 3.4028235e38f;
    };

    struct DynamicSlot {
        bool discardNext = true;
        d3d::Resource* buffer = nullptr; // a vertex or index buffer
        unsigned long capacity = 0;
        unsigned long element = 0;
        unsigned long position = 0;
    };

    struct StreamBinding {
        d3d::VertexBuffer* buffer;
        uint32_t stride;
        bool known;
    };

    struct DX8RScreen {
        explicit DX8RScreen(DX8Screen* screen) : mScreen(screen) {}
        GEColor mTFactorColor{1.0f, 1.0f, 1.0f};
        GETransformation mViewProjection;
        GELight mLights[8];
        std::vector<StreamBinding> mStreams;
        d3d::IndexBuffer* mIndices = nullptr;
        uint32_t mBaseVertexIndex = kDX8Unknown;
        bool mIndicesKnown = false;
        d3d::Caps mCaps;
        d3d::Viewport mViewport;
        DX8Screen* mScreen;
        d3d::Device* mDevice = nullptr;
        DynamicSlot mDynamic[kDX8DynamicBufferCount];
        // Write pointers of the shadow queue while it is locked.
        uint16_t* mShadowIndexLock = nullptr;
        uint8_t* mShadowVertexLock = nullptr;
        d3d::GammaRamp mGammaRamp{};
        d3d::GammaRamp mDeviceGammaRamp{};
        unsigned long mModulateBlendMode = 0;
        float mGamma = 1.0f;
        float mTFactorAlpha = 1.0f;
        uint32_t mVertexShaders[384] = {};
        uint32_t mPixelShaders[256] = {};
        uint32_t mCurrentDeviceShader = kDX8Unknown;
        uint32_t mFogVertexMode = kDX8Unknown;
        unsigned long mDeviceID = 0;
        unsigned long mMaxPrimitiveCount = 0;
        unsigned long mMaxTextureBlendStages = 0;
        unsigned long mMaxSimultaneousTextures = 0;
        unsigned long mMaxAnisotropy = 0;
        unsigned long mTextureMemoryBudget = 0;
        uint32_t mZEnable = kDX8Unknown;
        uint32_t mZWriteEnable = 1;
        uint32_t mAlphaBlendEnable = 1;
        uint32_t mSrcBlend = kDX8Unknown;
        uint32_t mDestBlend = kDX8Unknown;
        uint32_t mAmbientColor = kDX8Unknown;
        uint32_t mMaxTexCoordIndex = 0;
        GEColor mFogColor{-1.0f, -1.0f, -1.0f};
        float mFogStart = -1.0f, mFogEnd = -1.0f;
        StageCache mStages[8];
        unsigned long mPixelShaderMajor = 0, mPixelShaderMinor = 0;
        unsigned long mVertexShaderMajor = 0, mVertexShaderMinor = 0;
        bool mLightUsed[8] = {};
        bool mIn3DMode = false;
        bool mTransformsDirty = true;
        bool mDirtyRectangleSupport = false;
        bool mHas16BitStencil = false;
        bool mHas32BitStencil = false;
        bool mCanDoPixelShaders = false;
        bool mCanDoHardwareTransformAndLight = false;
        bool mCanDoHardwareVertexShaders = false;
        bool mSoftwareVertexProcessing = false;
    };

    explicit DX8Rasterizer(const UWideString& name);
    ~DX8Rasterizer() override;

    // Whether this build serves adapters with hardware transform and lighting.
    static constexpr bool RequiresHardwareTnL()
    {
#if defined(DISPLAY_HARDWARE_TL) && DISPLAY_HARDWARE_TL
        return true;
#else
        return false;
#endif
    }

    // A transformation goes to the device as it stands: its 16 floats in order.
    static void ConvertToD3DMatrix(const GETransformation& transformation, d3d::Matrix& matrix);

    // Draws the pointer while mouse movement is locked.
    static GEBitmap* sMouse;
    // The primary monitor, found once by the first activation (0 until found
    // and when no monitor carries the primary flag).
    static d3d::MonitorHandle sPrimaryMonitor;
    static void FindPrimaryMonitor();

    // ---------------------------------------------------------- life
    unsigned long GetMemoryUsed(unsigned long kind, unsigned long screen) const override;
    void SetScreenID(unsigned long id) override;
    long Activate() override;
    long ActivateScreen(unsigned long quality, unsigned long screen) override;
    long AddValidScreen(GEScreen* screen) override;
    long Deactivate() override;
    void DeactivateScreen(unsigned long screen) override;
    long TestIfScreenIsLost(unsigned long screen) override;
    long RestoreScreen(unsigned long screen) override;

    // ---------------------------------------------------------- capabilities
    bool CanDoCurrentState(unsigned long screen) override;
    long GetAvailableVideoMemory(unsigned long screen, unsigned long& bytes) override;
    long GetTotalVideoMemory(unsigned long screen, unsigned long& bytes) override;
    bool GetCanDoHardwareVertexShaders(unsigned long screen) override { return DX(screen).mCanDoHardwareVertexShaders; }
    bool GetCanDoHardwareTransformAndLight(unsigned long screen) override
    {
        return DX(screen).mCanDoHardwareTransformAndLight;
    }
    bool GetCanDoPixelShaders(unsigned long screen) override { return DX(screen).mCanDoPixelShaders; }
    bool GetCanDoTextureOp(unsigned long op, unsigned long screen) override;
    bool GetCanStencilBuffer(unsigned long screen) override;
    unsigned long GetCaps(unsigned long, unsigned long) override { return 0; }
    void* GetDevice(unsigned long screen) override { return DX(screen).mDevice; }
    unsigned long GetDeviceID(unsigned long screen) override { return DX(screen).mDeviceID; }
    bool GetDirtyRectangleSupport(unsigned long screen) override { return DX(screen).mDirtyRectangleSupport; }
    float GetGammaRamp(unsigned long screen) override { return DX(screen).mGamma; }
    unsigned long GetMaxSimultaneousTextures(unsigned long screen) override
    {
        return DX(screen).mMaxSimultaneousTextures;
    }
    unsigned long GetMaxTextureStages(unsigned long screen) override { return DX(screen).mMaxTextureBlendStages; }
    unsigned long GetModulateBlendMode(unsigned long screen) override { return DX(screen).mModulateBlendMode; }
    void GetPixelShaderSupportVersion(unsigned long screen, unsigned long& major, unsigned long& minor) override;
    void GetVertexShaderSupportVersion(unsigned long screen, unsigned long& major, unsigned long& minor) override;
    float GetTFactorAlpha(unsigned long screen) override { return DX(screen).mTFactorAlpha; }
    const GEColor& GetTFactorColor(unsigned long screen) override { return DX(screen).mTFactorColor; }

    // ---------------------------------------------------------- states
    void SetAlphaTesting(unsigned long value, unsigned long screen) override;
    void SetAlphaTestingCompareState(unsigned long value, unsigned long screen) override;
    void SetAlphaTestingRefValue(float value, unsigned long screen) override;
    void SetAmbientColor(const GEColor& color, unsigned long screen) override;
    void SetAmbientIntensity(float value, unsigned long screen) override;
    void SetAmbientIntensityModifier(float value, unsigned long screen) override;
    void SetAntiAliasing(unsigned long, unsigned long) override {}
    void SetBlending(unsigned long source, unsigned long destination, unsigned long screen) override;
    void SetCulling(unsigned long value) override;
    void SetDebugColor(const GEColor& color) override;
    void SetDithering(unsigned long value, unsigned long screen) override;
    void SetDrawStyle(unsigned long value, unsigned long screen) override;
    void SetFog(unsigned long value, unsigned long screen) override;
    void SetFogColor(const GEColor& color, unsigned long screen) override;
    void SetFogRange(float start, float end, unsigned long screen) override;
    void SetFogValue(float value, unsigned long screen) override;
    long SetGammaRamp(float value, unsigned long screen) override;
    void SetLighting(unsigned long value, unsigned long screen) override;
    void SetPixelShader(unsigned long id, unsigned long screen) override;
    void SetShading(unsigned long value, unsigned long screen) override;
    void SetShadingColorSource(unsigned long value, unsigned long screen) override;
    void SetSpecular(unsigned long value, unsigned long screen) override;
    void SetStencilBufferCompareState(unsigned long value, unsigned long screen) override;
    void SetStencilBufferOperationFail(unsigned long value, unsigned long screen) override;
    void SetStencilBufferOperationPass(unsigned long value, unsigned long screen) override;
    void SetStencilBufferOperationZFail(unsigned long value, unsigned long screen) override;
    void SetStencilBufferState(unsigned long value, unsigned long screen) override;
    void SetStencilBufferValueMask(unsigned long value, unsigned long screen) override;
    void SetStencilBufferValueReference(unsigned long value, unsigned long screen) override;
    void SetStencilBufferValueWriteMask(unsigned long value, unsigned long screen) override;
    void SetTexture(GETexture* texture, unsigned long screen) override;
    void SetTFactor(const GEColor& color, float alpha, unsigned long screen) override;
    void SetTFactorAlpha(float alpha, unsigned long screen) override;
    void SetTFactorColor(const GEColor& color, unsigned long screen) override;
    void SetVertexShader(unsigned long id, unsigned long screen) override;
    void SetViewport(const GEViewport& viewport, unsigned long screen) override;
    void SetZBuffer(unsigned long value, unsigned long screen) override;
    void SetZCompare(unsigned long value, unsigned long screen) override;

    // ---------------------------------------------------------- scene
    long BeginScene(unsigned long screen) override;
    long EndScene(unsigned long screen) override;
    long ShowScene(unsigned long screen) override;
    long ShowScene(const GERectangle& source, const GERectangle& destination, unsigned long screen) override;
    long Clear(const GEColor& color, const GERectangle* area, unsigned long screen) override;
    long ClearDepthStencilBuffer(float depth, unsigned long stencil, const GERectangle* area,
                                 unsigned long screen) override;
    long CopyFromScene(const GERectangle& area, GESurface* surface, const GE2DPoint& at, unsigned long screen) override;
    long CopyToScene(GESurface* surface, const GERectangle& area, const GE2DPoint& at, unsigned long screen) override;
    long TakeScreenshot(FSFileSpec& file, unsigned char format, unsigned long screen) override;
    long AddLight(GELight& light, unsigned long screen, unsigned long& index) override;
    long UpdateLight(unsigned long index, GELight& light, unsigned long screen) override;
    long RemoveLight(unsigned long index, unsigned long screen) override;
    long RemoveAllLights(unsigned long screen) override;

    // ---------------------------------------------------------- buffers and drawing
    GEIndexBuffer* CreateIndexBuffer(unsigned long size, unsigned long screen) override;
    GEVertexBuffer* CreateVertexBuffer(unsigned long type, unsigned long count, unsigned long screen) override;
    long Draw(GEVertexBuffer& vertices, GETexture* texture, unsigned long firstVertex, unsigned long triangleCount,
              unsigned long screen) override;
    long Draw(GEIndexBuffer& indices, GEVertexBuffer& vertices, GETexture* texture, unsigned long vertexCount,
              unsigned long triangleCount, unsigned long screen) override;
    long Draw(GEPolygonArray& polygons, unsigned long triangleCount, GEVertexArray& vertices,
              unsigned long vertexCount, GETexture* texture, unsigned long screen) override;
    // Texts are queued (their backgrounds drawn at once) and drawn by
    // DrawQueuedText, grouped by font (DX8RasterizerText.cpp).
    long Draw(GEText* text, const GERectangle& area, unsigned long screen) override;
    long Draw(GEText* text, unsigned long screen) override;
    long Draw(GERhombus* rhombus, unsigned long screen) override;
    // Screen primitives (DX8RasterizerPrimitives.cpp): at most 4500 lines and
    // 9000 points a call; a bitmap without a texture draws nothing and gives 9.
    long Draw(GEPoint* points, unsigned long count, unsigned long screen) override;
    // Models (DX8RasterizerModels.cpp): the fixed-function path unless the
    // current vertex shader number has a device shader; then the shader path,
    // or the cached shader path for a cache record marked valid. 0 or 1.
    long Draw(GEModel* model, unsigned long screen, bool alwaysVisible, GECachedRenderData* cache) override;
    long Draw(GELine* lines, unsigned long count, unsigned long screen) override;
    long Draw(GEBitmap* bitmap, unsigned long screen) override;
    using GERasterizer::Draw;
    // A strip through at most 9000 points; the v coordinate runs on by each
    // point's step and folds back into (-1, 1].
    long Draw3DLine(std::vector<std::pair<GE3DPoint, float>>& points, GETexture* texture, float start,
                    unsigned long screen, GEColor& color) override;
    long Draw3DLine(std::vector<std::pair<GE3DPoint, float>>& points, GETexture* texture, float start,
                    unsigned long screen) override;
    // The running v coordinate of a strip after a step.
    static float FoldLineCoordinate(float v);
    // Debug overlays over the terrain (DX8RasterizerTerrainDebug.cpp).
    long DrawFrustum(const std::vector<GE3DPoint>& corners, unsigned long screen) override;
    long DrawGridLines(GETerrainMesh& mesh, std::vector<std::pair<U2DPoint<long>, U2DPoint<long>>>& pairs,
                       GEColor& color, GETexture* texture, float start, unsigned long screen) override;
    long DrawScreenQuad(const GEColor& color, float opacity, unsigned long screen) override;
    // Draws the queued shadow volumes into the stencil buffer and, with
    // apply, darkens every pixel whose count is positive (DX8RasterizerShadows.cpp).
    long DrawShadows(const GEColor& color, float strength, unsigned long screen, bool apply) override;
    void DrawQueuedText(unsigned long screen) override;
    // Terrain passes (DX8RasterizerTerrain.cpp): every batch of one of the
    // mesh interface's lists through the screen's dynamic buffers, one
    // indexed draw per batch. A pass whose vertex shader was not created on
    // the device draws on the fixed-function formats of its vertex size.
    long DrawTerrain(GETerrainMesh& mesh, unsigned long screen) override;
    long DrawTerrainFogOfWar(GETerrainMesh& mesh, unsigned long screen) override;
    long DrawTerrainGrid(GETerrainMesh& mesh, unsigned long screen) override;
    long DrawTerrainGridShoreLine(GETerrainMesh& mesh, unsigned long screen) override;
    long DrawTerrainHighlight(GETerrainMesh& mesh, const U2DRectangle<long>& tiles, unsigned long screen,
                              const GEColor& color, float alpha) override;
    long DrawTerrainShoreLine(GETerrainMesh& mesh, unsigned long screen) override;
    long DrawTerrainShoreWaves(GETerrainMesh& mesh, unsigned long screen) override;
    long DrawTerrainWater(GETerrainMesh& mesh, unsigned long screen) override;
    long DrawTerrainWaterCaustic(GETerrainMesh& mesh, unsigned long screen) override;
    long DrawVisibleRegion(GETerrainMesh& mesh, unsigned long region, unsigned long screen) override;
    // The map edge skirts, on the state DrawTerrain leaves.
    virtual long DrawTerrainEdge(DX8MeshInterface* mesh, unsigned long screen);
    void PrepareVertexBuffer(GEVertexBuffer& buffer, unsigned long screen) override;
    void UnprepareVertexBuffer(GEVertexBuffer& buffer, unsigned long screen) override;

    // ---------------------------------------------------------- resources of later parts
    GEFontInterface* CreateFontInterface(GEFont* font, unsigned long screen) override;
    GEMeshInterface* CreateMeshInterface(GETerrainMesh* mesh, unsigned long screen) override;
    GEMovie* CreateMovie(const FSFileSpec& file, GEWindow* window, unsigned long message,
                         unsigned long screen) override;
    GEOptimizedModelInterface* CreateOptimizedModelInterface(GEModel* model, unsigned long screen) override;
    GEShadowVolumeInterface* CreateShadowVolumeInterface(GEShadowVolume* volume, unsigned long screen) override;
    // Builds the model's shadow volume (and its sub-models') into the queue or
    // its cache; a cached volume is drawn at once. Always 0.
    long QueueShadow(GEModel* model, const GEColor& color, const GEVector& direction, float strength,
                     float distance, unsigned long screen, bool cacheable,
                     std::map<UWideString, unsigned long>* names) override;
    long ReloadPixelAndVertexShaders(unsigned long quality, unsigned long screen) override;

    // ---------------------------------------------------------- mouse
    void SetMouseBoundingRectangle(const GERectangle& area, unsigned long screen) override;
    void SetMouseNormalizedLocation(const GE2DPoint& p, unsigned long screen) override;
    bool SetMousePointerStyle(unsigned long style) override;
    void SetMouseScreenLocation(const GE2DPoint& p, unsigned long screen) override;
    void ShowMousePointer(bool show) override;
    // Whether the pointer's location is moved by the plug-in (true) or
    // follows the operating system's cursor (a colour hardware cursor, unless
    // always-update is set); false without a device.
    bool GetUpdateMousePosition(unsigned long screen);
    void UpdateMouse() override;

    // ---------------------------------------------------------- plug-in's own
    DX8RScreen& DX(unsigned long screen) const
    {
        return screen == GetScreenID() && mCurrentDXScreen != nullptr ? *mCurrentDXScreen : *mDXScreens[screen];
    }
    unsigned long GetDXScreenCount() const { return static_cast<unsigned long>(mDXScreens.size()); }
    uint32_t GetDebugColor() const { return mDebugColor; }
    // Ring-buffer locks (the position is advanced by the caller).
    long FFLockIndexBuffer(unsigned long count, unsigned long screen, uint16_t*& indices);
    long FFUnlockIndexBuffer(unsigned long screen);
    long FFLockQuadVB(unsigned long count, unsigned long screen, unsigned char*& vertices);
    long FFUnlockQuadVB(unsigned long screen);
    // The shader rings of the terrain passes: the two terrain streams share
    // one position (slot 8's); 0 or 1.
    long VSLockTerrainVBs(unsigned long count, bool twoStreams, unsigned long screen, unsigned char*& stream0,
                          unsigned char*& stream1);
    long VSUnlockTerrainVBs(bool twoStreams, unsigned long screen);
    long VSLockWaterVB(unsigned long count, unsigned long screen, unsigned char*& vertices);
    long VSUnlockWaterVB(unsigned long screen);
    long VSLockIndexBuffer(unsigned long count, unsigned long screen, uint16_t*& indices);
    long VSUnlockIndexBuffer(unsigned long screen);
    long SetStreamSource(unsigned long stream, d3d::VertexBuffer* buffer, uint32_t stride, unsigned long screen);
    long SetIndices(d3d::IndexBuffer* buffer, uint32_t baseVertex, unsigned long screen);
    // The ring position at which the copied data starts.
    unsigned long FFCopyPolygonArrayToIndexBuffer(unsigned long screen, const GEPolygonArray& polygons,
                                                  unsigned long first, unsigned long count, uint32_t baseVertex);
    unsigned long FFCopyVertexArrayToVB(unsigned long screen, const GEVertexArray& vertices, unsigned long first,
                                        unsigned long count);
    // The same vertex fields into 64-byte vertices the caller has locked
    // (vertices [first, first + count) must exist); nothing is advanced.
    void FFCopyVertexArrayToLockedVB(unsigned char* out, const GEVertexArray& vertices, unsigned long first,
                                     unsigned long count) const;
    // ---------------------------------------------------------- model drawing
    long FFDrawModel(GEModel* model, unsigned long screen, bool alwaysVisible, GECachedRenderData* cache);
    long VSDrawModel(GEModel* model, unsigned long screen, bool alwaysVisible, GECachedRenderData* cache,
                     long& index);
    long VSDrawCachedModel(GEModel* model, unsigned long screen, bool alwaysVisible, GECachedRenderData* cache,
                           long& index);
    // A material's vertices of the current frame (or blended towards the
    // next one) into the quad ring; the ring position of the first, or
    // kDX8CopyFailed.
    unsigned long FFCopyModelVertices(GEModel* model, GEMaterial* material, unsigned long screen);
    unsigned long FFCopyAndSmoothModelVertices(GEModel* model, GEMaterial* material, unsigned long screen);
    unsigned long FFBumpmapModelVertices(GEModel* model, GEMaterial* material, unsigned long screen)
    {
        return FFCopyModelVertices(model, material, screen);
    }
    unsigned long FFBumpmapAndSmoothModelVertices(GEModel* model, GEMaterial* material, unsigned long screen)
    {
        return FFCopyAndSmoothModelVertices(model, material, screen);
    }
    // The same into the model streams 0 and 2 (and 1 with the next frame).
    unsigned long VSCopyModelToVB(GEModel* model, GEMaterial* material, unsigned long screen);
    unsigned long VSCopySmoothedModelToVB(GEModel* model, GEMaterial* material, unsigned long screen);
    // Locks count vertices of the model streams 0, 2 and, when smoothed, 1 at
    // their shared ring position; on a failure none stays locked. 0 or 1.
    long VSLockModelVBs(unsigned long count, bool smoothed, unsigned long screen, unsigned char*& stream0,
                        unsigned char*& stream1, unsigned char*& stream2);
    long VSUnlockModelVBs(bool smoothed, unsigned long screen);
    unsigned long VSCopyPolygonArrayToIndexBuffer(unsigned long screen, const GEPolygonArray& polygons,
                                                  unsigned long first, unsigned long count, uint32_t baseVertex);
    // The two stencil passes over one buffer pair of shadow volumes.
    long DrawShadows(d3d::IndexBuffer* indices, d3d::VertexBuffer* vertices, unsigned long indexCount,
                     unsigned long vertexCount, const GETransformation& world, unsigned long screen);
    // The shadow queue, locked whole with discard (its fill position to 0).
    long FFLockShadowVolumeIndexBuffer(unsigned long screen);
    long FFLockShadowVolumeVertexBuffer(unsigned long screen);
    long FFUnlockShadowVolumeIndexBuffer(unsigned long screen);
    long FFUnlockShadowVolumeVertexBuffer(unsigned long screen);
    // Whether the vertex shader number has a shader made on the device.
    bool HasDeviceVertexShader(unsigned long id, unsigned long screen) const;
    // Budget of all optimised models (the screen's texture memory budget).
    unsigned long GetMemoryForOptimizedModels(unsigned long screen) const { return GetMemoryUsed(2, screen); }
    // Reads the back buffer as A8R8G8B8 rows (width x height x 4 bytes).
    long ReadBackBuffer(unsigned long screen, std::vector<uint8_t>& pixels, unsigned long& width,
                        unsigned long& height);

protected:
    long ActivateRasterizer(unsigned long screen) override;
    // Shader files: preprocessed with the quality level and the screen's
    // hardware vertex shaders as symbols, assembled and created on the device.
    // A shader that cannot be made leaves its number on the fixed-function
    // path (format code 0x4D2, pixel handle 0). Results 0 or 9.
    long LoadVertexShaders(unsigned long quality, unsigned long screen);
    long LoadPixelShaders(unsigned long quality, unsigned long screen);
    long LoadVertexShader(const UWideString& file, const DX8ShaderSymbols& symbols, std::vector<uint32_t> declaration,
                          unsigned long screen, uint32_t& handle);
    long LoadPixelShader(const UWideString& file, const DX8ShaderSymbols& symbols, unsigned long screen,
                         uint32_t& handle);
    void UnloadVertexShaders(unsigned long screen);
    void UnloadPixelShaders(unsigned long screen);
    // The pending constant ranges to the device; a failed upload stays pending.
    void UpdateVertexShaderConstants(unsigned long screen);
    void UpdatePixelShaderConstants(unsigned long screen);
    // The stream declaration of a vertex-shader class (1 to 8), end token included.
    static std::vector<uint32_t> ShaderClassDeclaration(unsigned long shaderClass);
    static bool IsFormatCodeHandle(uint32_t handle);
    // Clamps (x, y) into the screen's bounding rectangle (a clamped
    // coordinate takes the edge, rounded) and makes it the mouse location of
    // that screen; true when a coordinate was clamped. False for a screen
    // that is not registered.
    bool UpdateMouseToBoundingRectangle(int32_t x, int32_t y, unsigned long screen);
    void UpdateMouseAxisByDirectInput();
    void UpdateMouseAxisByWindowLocation();
    // With movement locked, the pointer drawn into the scene where it froze.
    void DrawLockedMousePointer(unsigned long screen);
    // The directional lights for vertex shaders: constant 30 - base holds the
    // up vector (0, 0, 1), 2j + 31 - base and 2j + 32 - base the direction
    // (times scale, normalised) and colour of the j-th directional light in
    // use; pixel constant 2 the first one's colour. With transform the
    // vectors go through the transformation first. The pending vertex
    // constants are uploaded.
    void UpdateLightsIntoModelSpace(const GETransformation& transformation, float scale, unsigned long screen,
                                    bool transform, unsigned long base);
    long CreateTextureHandle(GETexture*) override { return 0; }
    long DemoteTexture(GETexture*) override { return 0; }
    void DestroyTextureHandle(GETexture*) override {}
    void LoadMousePointers(unsigned long screen) override;
    long PromoteTexture(GETexture*) override { return 0; }
    void UnloadMousePointers(unsigned long screen) override;
    long Set3DMode(unsigned long screen) override;
    long Set2DMode(unsigned long screen);

    // Whether an adapter with these caps is served by this build.
    virtual bool AcceptsAdapter(const d3d::Caps& caps) const;
    // Device creation of the buffers of this build.
    // A shader buffer feeds vertex shaders. This build keeps every buffer
    // in system memory for software vertex processing.
    virtual d3d::IndexBuffer* CreateD3DIndexBuffer(unsigned long count, bool dynamic, bool shaderBuffer,
                                                   unsigned long screen);
    virtual d3d::VertexBuffer* CreateD3DVertexBuffer(unsigned long count, unsigned long stride, uint32_t fvf,
                                                     bool dynamic, bool shaderBuffer, unsigned long screen);
    // The screen object of an accepted adapter.
    virtual DX8Screen* MakeScreen(d3d::Display* display, uint32_t adapter);
    // Activation steps of the transform-and-lighting build: before the
    // dynamic buffers are made, and once the vertex shaders are loaded.
    virtual void ProbeVertexProcessing(unsigned long) {}
    virtual void StartVertexProcessing(unsigned long) {}
    friend class DX8OptimizedModelInterface;
    friend class DX8ShadowVolumeRenderData;

private:
    // Tells the font, model, terrain-mesh and shadow-volume interfaces of
    // this rasterizer and screen what happened to the screen.
    void NotifyInterfaceManagers(unsigned long screen, void (GERasterizerInterface::*event)());
    long CreateDynamicBuffers(unsigned long screen);
    void ReleaseDynamicBuffers(DX8RScreen& s);
    void ReleaseStreams(DX8RScreen& s, bool forget);
    void ApplyFixedDeviceStates(unsigned long screen);
    void ResetStageCaches(DX8RScreen& s, bool unbind);
    void ResetCachedStates(DX8RScreen& s);
    void ApplyDefaultStates(unsigned long screen, bool keepStencilMasks);
    void DetermineGraphicsCaps(unsigned long screen);
    void ComputeAmbient(unsigned long screen);
    void InitializeGammaRamp(unsigned long screen);
    void SetupVertexShaderTable(DX8RScreen& s);
    long LockRing(DX8RScreen& s, unsigned long slot, unsigned long count, unsigned long screen, void*& data);
    long UnlockRing(DX8RScreen& s, unsigned long slot);
    unsigned long CopyPolygonsToRing(unsigned long slot, unsigned long screen, const GEPolygonArray& polygons,
                                     unsigned long first, unsigned long count, uint32_t baseVertex);
    // Model drawing helpers (DX8RasterizerModels.cpp).
    struct ModelPlacement;
    void PlaceModel(GEModel* model, GETransformation& world, float& scale) const;
    void ComputeShaderMatrices(ModelPlacement& p, unsigned long screen) const;
    void LoadShaderMatrices(const ModelPlacement& p, float t, unsigned long screen);
    long FFDrawMaterials(GEModel* model, unsigned long screen);
    // One model's own shadow; false when its cache had no room (its
    // sub-models are then skipped too).
    bool BuildShadow(GEModel* model, DX8ShadowVolumeInterface& volume, const GETransformation& world, float scale,
                     const GEVector& direction, float distance, const GEColor& color, bool cacheable,
                     unsigned long screen);
    void VSDrawMaterials(GEModel* model, const ModelPlacement& p, unsigned long screen);
    // Draws triangles [first, first + count) of a polygon array in runs that
    // fit the index ring; a failed copy stops the runs.
    void DrawPolygonRuns(unsigned long slot, unsigned long screen, const GEPolygonArray& polygons,
                         unsigned long first, unsigned long count, uint32_t baseVertex, unsigned long vertexCount);
    long DrawIndexed(DX8RScreen& s, unsigned long screen, d3d::VertexBuffer* vb, uint32_t stride, d3d::IndexBuffer* ib,
                     uint32_t baseVertex, unsigned long vertexCount, unsigned long startIndex,
                     unsigned long triangleCount);
    void SetRS(DX8RScreen& s, d3d::RS state, uint32_t value) { s.mDevice->SetRenderState(state, value); }
    void ResetDeviceTransforms(unsigned long screen);
    // Set-up of the screen-space lists, vertexCount vertices written by fill
    // into the quad ring, then one DrawPrimitive of primitiveCount.
    long DrawScreenVertices(unsigned long primitive, GETexture* texture, unsigned long vertexCount,
                            unsigned long primitiveCount,
                            const std::function<void(unsigned char*, unsigned long)>& fill, unsigned long screen);

    // The terrain passes' common opening and batch loop.
    enum class TerrainList { kTerrain, kEdge, kFogOfWar, kCaustic, kWater, kShoreLine, kShoreWave };
    DX8MeshInterface* AcquireMeshInterface(GETerrainMesh& mesh, unsigned long screen);
    void OpenTerrainPass(unsigned long screen);
    // Selects the fixed-function shader of this vertex size when the current
    // one was not created; gives the shader to restore afterwards.
    unsigned long UseDrawableVertexShader(unsigned long stride, unsigned long screen);
    long DrawTerrainList(DX8MeshInterface& mesh, TerrainList list, unsigned long screen, bool bumpMapped);
    long DrawTerrainBatch(const void* vertices, const void* vectors, unsigned long stride, const uint16_t* indices,
                          unsigned long vertexCount, unsigned long indexCount, unsigned long screen);
    // Debug overlays: the quad ring set up for lines or flat triangles.
    void BeginOverlay(unsigned long screen, GETexture* texture, const d3d::ColorValue& diffuse,
                      const d3d::ColorValue& ambient, unsigned long colorSource, unsigned long lighting,
                      float ambientIntensity);

    std::vector<DX8RScreen*> mDXScreens;
    // The queued texts of each screen, touched under the drawing lock.
    std::map<unsigned long, DX8TextQueue> mTextQueues;
    long QueueText(GEText* text, const GERectangle* area, unsigned long screen);
    DX8RScreen* mCurrentDXScreen = nullptr;
    uint32_t mDebugColor = 0xFF000040u;
    uint32_t mCullState = kDX8Unknown;
    bool mMouseShown = false;
    // The relative-motion pointer: whether its start was taken from the
    // system's pointer, and the fractions of a pixel still to move.
    bool mMouseStartTaken = false;
    float mMouseMotionRemainderX = 0.0f, mMouseMotionRemainderY = 0.0f;
};
