/*
 * Defines a drawing device as a shared base plus operations that a derived class must supply. Each
 * added GEScreen gets a Screen record, and the per-screen setters, getters and statistics all
 * reach it through Record. Public calls such as Activate do the common bookkeeping and leave the
 * device work to protected hooks such as ActivateRasterizer. The pointer and shader lists are
 * static, so they are shared by all rasterizers and are not tied to the life of one. Records, and
 * whatever was taken from them, last until Deactivate or destruction.
 */
#pragma once
// The abstract drawing device of the engine. Everything the engine and the
// game draw goes through a rasterizer: screens and windows, render states,
// lights, vertex and index buffers, models, terrain, text, bitmaps, shadows,
// movies, mouse pointers and screenshots. A display plug-in derives from it
// and fills every pure operation; the base keeps the state that is the same
// for every device (per rasterizer and per screen) and the class-wide
// registries.
//
// Results: 0 success, 9 an operation the base cannot perform; plug-ins add
// 1 (device error), 7 (device lost), 13 (no stencil format) and others.
// Nearly every operation takes the screen index last: the position of the
// screen in this rasterizer's screen list. It is not checked against the
// screen count; only indices of screens added with AddValidScreen are valid.
//
// Render-state codes:
//   compare: 0 never, 1 less, 2 less or equal, 3 equal, 4 not equal,
//            5 greater or equal, 6 greater, 7 always
//   blend:   0 zero, 1 one, 2 source colour, 3 inverse source colour,
//            4 source alpha, 5 inverse source alpha, 6 destination alpha,
//            7 inverse destination alpha, 8 destination colour,
//            9 inverse destination colour, 10 source alpha saturated,
//            11 both source alpha, 12 both inverse source alpha;
//            (1, 0) is blending off
//   stencil operations: 0 keep, 1 zero, 2 replace, 3 increment saturated,
//            4 decrement saturated, 5 invert, 6 increment, 7 decrement
//   culling: 0 none, 1 clockwise, 2 counter-clockwise
//   draw style: 0 solid, 1 wire frame, 2 points
//   shading: 1 Gouraud, others flat; fog, specular, dithering, stencil
//            buffer state: 1 on, others off
//   z-buffer: bit 0 depth writes, bit 1 depth test
//   texture operations: as the texture stages (GETexture.h); above 19 is 19

#include <atomic>
#include <map>
#include <utility>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/util/UWideString.h"

class FSFileSpec;
class FSPath;
class GEBitmap;
class GECachedRenderData;
class GEFont;
class GEFontInterface;
class GEIndexBuffer;
class GELight;
class GELine;
class GEMeshInterface;
class GEModel;
class GEMovie;
class GEOptimizedModelInterface;
class GEPhysicalModel;
class GEPoint;
class GEPolygonArray;
class GERhombus;
class GEScreen;
class GEShadowVolume;
class GEShadowVolumeInterface;
class GEScreenParameters;
class GESurface;
class GETerrainMesh;
class GEText;
class GETexture;
class GETextureManager;
class GETransformation;
class GEVector;
class GEVertexArray;
class GEVertexBuffer;
class GEWindow;
class TSCriticalSection;
// Only declared, like the classes above: the signatures below use them through pointers and
// references. Code that looks inside one must include its full header.
template <typename T>
struct U2DPoint;
template <typename T>
struct U2DRectangle;

// Fog of a screen: colour, type, density, start, end, 1 / (end - start).
struct GERFogAttributes {
    GEColor mColor{1.0f, 1.0f, 1.0f};
    unsigned long mType = 0;
    float mValue = 1.0f;
    float mStart = 0.0f;
    float mEnd = 1.0f;
    // Kept equal to 1 / (mEnd - mStart), here 1 / (1 - 0). SetFogRange updates the three together;
    // writing the start or end directly would leave the scale stale.
    float mScale = 1.0f;
};

// The number of rows of four floats. Writes at or past this row are dropped, so a matrix, which
// takes four rows, fits completely only when it starts at row 4 or lower.
inline constexpr unsigned long kgeRasterizerPixelShaderConstants = 8;
// The same limit for vertex shaders; a whole matrix fits up to starting row 92.
inline constexpr unsigned long kgeRasterizerVertexShaderConstants = 96;

class GERasterizer {
public:
    // Per-screen state, one record per screen added with AddValidScreen.
    struct Screen {
        // The screen is stored without being counted, and the record's destructor does not release
        // it, so the screen must live as long as its record.
        explicit Screen(GEScreen* screen) : mScreen(screen) {}
        ~Screen();
        // The destructor releases mCurrentTexture, so a copied record would release the same
        // reference twice. Records are therefore handled by pointer only.
        Screen(const Screen&) = delete;
        Screen& operator=(const Screen&) = delete;

        // The record's destructor does not release these textures; it only destroys the list of
        // pointers.
        std::vector<GETexture*> mMousePointerTextures;
        GEViewport mViewport;
        GERFogAttributes mFog;
        float mMouseBoundingRectangle[4] = {0, 0, 0, 0};
        GEScreen* mScreen;
        GETexture* mCurrentTexture = nullptr; // counted reference
        // Holds the values last set, so they can be read back or sent again. Rows that were never
        // written are zero.
        float mPixelShaderConstants[kgeRasterizerPixelShaderConstants][4] = {};
        float mVertexShaderConstants[kgeRasterizerVertexShaderConstants][4] = {};
        float mSavedVertexShaderConstants[kgeRasterizerVertexShaderConstants][4] = {};
        float mAlphaTestingRefValue = 0.0f;
        // Running total of the current period. CountFrameStatistics turns it into the per-frame
        // and per-second values below and then sets it back to 0, so it is not a figure to
        // display.
        float mDrawnPolyArea = 0.0f;
        // This and the other per-frame and per-second values are results: they change together at
        // the end of each 12-frame period and are 0 before the first one ends.
        float mDrawnPolyAreaPerFrame = 0.0f;
        float mDrawnPolyAreaPerSecond = 0.0f;
        float mDrawnPolysPerFrame = 0.0f;
        float mDrawnPolysPerSecond = 0.0f;
        float mFramesPerSecond = 0.0f;
        float mScenePolysPerFrame = 0.0f;
        float mScenePolysPerSecond = 0.0f;
        float mTotalTextureChangesPerFrame = 0.0f;
        // Render states in this order.
        unsigned long mAlphaTesting = 0;
        unsigned long mAlphaTestingCompareState = 0;
        unsigned long mAntiAliasing = 0;
        // Source 1 with destination 0 replaces what is already drawn, which is how blending is
        // turned off; the two must be read as a pair.
        unsigned long mBlendingSource = 1;
        unsigned long mBlendingDestination = 0;
        unsigned long mDithering = 0;
        unsigned long mDrawStyle = 0;
        unsigned long mFogState = 0;
        unsigned long mLighting = 0;
        unsigned long mShading = 1;
        unsigned long mShadingColorSource = 1;
        unsigned long mSpecular = 0;
        unsigned long mStencilBufferCompareState = 0;
        unsigned long mStencilBufferOperationFail = 0;
        unsigned long mStencilBufferOperationPass = 0;
        unsigned long mStencilBufferOperationZFail = 0;
        unsigned long mStencilBufferState = 0;
        unsigned long mPixelShader = 0;
        unsigned long mVertexShader = 0;
        unsigned long mZBuffer = 0;
        unsigned long mZCompare = 0;
        // First and end of the constant rows written, with the end not included. The first bound
        // only moves down, so from 0 and 0 a write to row 5 gives 0 and 6. The vertex shader pair
        // works the same way.
        unsigned long mPixelShaderConstantsFirst = 0;
        unsigned long mPixelShaderConstantsEnd = 0;
        unsigned long mVertexShaderConstantsFirst = 0;
        unsigned long mVertexShaderConstantsEnd = 0;
        unsigned long mDrawnPolyCount = 0;
        // Runs from 0 to 11 between calls of CountFrameStatistics; the call that makes it 12
        // publishes the figures and sets it to 0.
        unsigned long mFramesCounted = 0;
        unsigned long mScenePolys = 0;
        // The TMGetTime reading at which the current statistics period began; the rates per second
        // are taken over the time since then.
        unsigned long mPeriodStart = 0;
        unsigned long mStencilBufferValueMask = 0xFFFFFFFF;
        unsigned long mStencilBufferValueReference = 0;
        unsigned long mStencilBufferValueWriteMask = 0xFFFFFFFF;
        unsigned long mTextureChanges = 0;
        // The base only reads the scene id and time, through GetCurrentSceneID and
        // GetCurrentSceneTime. Advancing them is up to the derived class, which reaches the record
        // through Record.
        unsigned long mCurrentSceneID = 0;
        unsigned long mCurrentSceneTime = 0;
        bool mTextureSet = false;
        bool mScreenActivated = false;
        // Not among the states that ResetScreenStates puts back, so the choice made with
        // SetWaitForVSync outlives such a reset. It is lost when Deactivate deletes the record.
        bool mWaitForVSync = true;
    };

    // The entry's position in the list is its style number and is not stored in it, so removing or
    // reordering single entries would change the meaning of styles in use.
    struct MousePointer {
        UWideString mFile;
        unsigned long mHotSpotX;
        unsigned long mHotSpotY;
    };
    // mID is 64 plus the position in the list, fixed when the shader is registered.
    struct PixelShader {
        UWideString mName;
        unsigned long mClass;
        unsigned long mID;
    };
    // mID is 128 plus the position in the list. The class lookup relies on this relation and does
    // not search by mID, so the list must only be appended to or cleared as a whole.
    struct VertexShader {
        UWideString mName;
        unsigned long mClass;
        unsigned long mID;
    };
    // Pairs a matrix with its scale as a plain pointer: dropping an entry does not delete the
    // matrix, so the owner must keep it alive while the entry is in use.
    struct TransformStack {
        GETransformation* mTransformation;
        float mScale;
    };

    // ---------------------------------------------------------------- slots
    virtual unsigned long GetMemoryUsed(unsigned long kind, unsigned long screen) const;
    virtual void SetScreenID(unsigned long id);
    // An override must call this version: mIsActivated is private and set only here and in
    // Deactivate, so GetIsActivated would otherwise stay false.
    virtual long Activate();
    // Sends the request on to the screen's own Capture and then makes that screen current through
    // the virtual SetScreenID.
    virtual long Capture(GETextureManager* manager, const GEWindow* window, const GEScreenParameters& parameters,
                         unsigned long screen);
    // A derived class can build this from ResetScreenStates and ActivateScreenMouse, which the
    // base provides for it. The base does not set mScreenActivated, so GetIsScreenActivated
    // reports only what the derived class records.
    virtual long ActivateScreen(unsigned long quality, unsigned long screen) = 0;
    virtual long AddLight(GELight& light, unsigned long screen, unsigned long& index) = 0;
    // Indices are given out from 0 in the order of the calls, and start from 0 again after
    // Deactivate. The rasterizer owns the new record but not the screen.
    virtual long AddValidScreen(GEScreen* screen);
    virtual long BeginScene(unsigned long screen) = 0;
    virtual bool CanDoCurrentState(unsigned long screen) = 0;
    virtual long Clear(const GEColor& color, const GERectangle* area, unsigned long screen) = 0;
    virtual long ClearDepthStencilBuffer(float depth, unsigned long stencil, const GERectangle* area,
                                         unsigned long screen) = 0;
    virtual long CopyFromScene(const GERectangle& area, GESurface* surface, const GE2DPoint& at,
                               unsigned long screen) = 0;
    virtual long CopyToScene(GESurface* surface, const GERectangle& area, const GE2DPoint& at,
                             unsigned long screen) = 0;
    virtual GEFontInterface* CreateFontInterface(GEFont* font, unsigned long screen) = 0;
    virtual GEIndexBuffer* CreateIndexBuffer(unsigned long size, unsigned long screen) = 0;
    virtual GEMeshInterface* CreateMeshInterface(GETerrainMesh* mesh, unsigned long screen) = 0;
    virtual GEMovie* CreateMovie(const FSFileSpec& file, GEWindow* window, unsigned long message,
                                 unsigned long screen) = 0;
    virtual GEOptimizedModelInterface* CreateOptimizedModelInterface(GEModel* model, unsigned long screen) = 0;
    // The plug-in's per-screen shadow work for a volume; none by default.
    virtual GEShadowVolumeInterface* CreateShadowVolumeInterface(GEShadowVolume*, unsigned long) { return nullptr; }
    virtual GEVertexBuffer* CreateVertexBuffer(unsigned long type, unsigned long count, unsigned long screen) = 0;
    // An override should finish its own per-screen work before it calls this version, because the
    // records are gone afterwards and Record has nothing to return.
    virtual long Deactivate();
    virtual void DeactivateScreen(unsigned long screen) = 0;
    // The Draw overloads share one name, so a derived class that declares any of them hides the
    // others for calls through its own type, unless it brings them in with a using-declaration.
    // Calls through a GERasterizer pointer still see them all.
    virtual long Draw(GEVertexBuffer& vertices, GETexture* texture, unsigned long firstVertex,
                      unsigned long triangleCount, unsigned long screen) = 0;
    virtual long Draw(GEIndexBuffer& indices, GEVertexBuffer& vertices, GETexture* texture,
                      unsigned long vertexCount, unsigned long triangleCount, unsigned long screen) = 0;
    virtual long Draw(GEPolygonArray& polygons, unsigned long triangleCount, GEVertexArray& vertices,
                      unsigned long vertexCount, GETexture* texture, unsigned long screen) = 0;
    virtual long Draw(GEText* text, const GERectangle& area, unsigned long screen) = 0;
    virtual long Draw(GEText* text, unsigned long screen) = 0;
    virtual long Draw(GERhombus* rhombus, unsigned long screen) = 0;
    virtual long Draw(GEPoint* points, unsigned long count, unsigned long screen) = 0;
    virtual long Draw(GEModel* model, unsigned long screen, bool flag, GECachedRenderData* cached) = 0;
    virtual long Draw(GELine* lines, unsigned long count, unsigned long screen) = 0;
    virtual long Draw(GEBitmap* bitmap, unsigned long screen) = 0;
    virtual long Draw3DLine(std::vector<std::pair<GE3DPoint, float>>& points, GETexture* texture, float start,
                            unsigned long screen, GEColor& color) = 0;
    virtual long Draw3DLine(std::vector<std::pair<GE3DPoint, float>>& points, GETexture* texture, float start,
                            unsigned long screen) = 0;
    virtual long DrawFrustum(const std::vector<GE3DPoint>& points, unsigned long screen) = 0;
    virtual long DrawGridLines(GETerrainMesh& mesh, std::vector<std::pair<U2DPoint<long>, U2DPoint<long>>>& lines,
                               GEColor& color, GETexture* texture, float width, unsigned long screen) = 0;
    virtual long DrawScreenQuad(const GEColor& color, float opacity, unsigned long screen) = 0;
    virtual long DrawShadows(const GEColor& color, float strength, unsigned long screen, bool shade) = 0;
    virtual void DrawQueuedText(unsigned long screen) = 0;
    virtual long DrawTerrain(GETerrainMesh& mesh, unsigned long screen) = 0;
    virtual long DrawTerrainFogOfWar(GETerrainMesh& mesh, unsigned long screen) = 0;
    virtual long DrawTerrainGrid(GETerrainMesh& mesh, unsigned long screen) = 0;
    virtual long DrawTerrainGridShoreLine(GETerrainMesh& mesh, unsigned long screen) = 0;
    virtual long DrawTerrainHighlight(GETerrainMesh& mesh, const U2DRectangle<long>& area, unsigned long screen,
                                      const GEColor& color, float opacity) = 0;
    virtual long DrawTerrainShoreLine(GETerrainMesh& mesh, unsigned long screen) = 0;
    virtual long DrawTerrainShoreWaves(GETerrainMesh& mesh, unsigned long screen) = 0;
    virtual long DrawTerrainWater(GETerrainMesh& mesh, unsigned long screen) = 0;
    virtual long DrawTerrainWaterCaustic(GETerrainMesh& mesh, unsigned long screen) = 0;
    virtual long DrawVisibleRegion(GETerrainMesh& mesh, unsigned long region, unsigned long screen) = 0;
    virtual long EndScene(unsigned long screen) = 0;
    virtual long GetAvailableVideoMemory(unsigned long screen, unsigned long& bytes) = 0;
    virtual bool GetCanDoHardwareVertexShaders(unsigned long screen) = 0;
    virtual bool GetCanDoHardwareTransformAndLight(unsigned long screen) = 0;
    virtual bool GetCanDoPixelShaders(unsigned long screen) = 0;
    virtual bool GetCanDoTextureOp(unsigned long op, unsigned long screen) = 0;
    virtual bool GetCanStencilBuffer(unsigned long screen) = 0;
    virtual unsigned long GetCaps(unsigned long which, unsigned long screen) = 0;
    virtual void* GetDevice(unsigned long screen) = 0;
    virtual unsigned long GetDeviceID(unsigned long screen) = 0;
    virtual bool GetDirtyRectangleSupport(unsigned long screen) = 0;
    virtual float GetGammaRamp(unsigned long screen);
    virtual unsigned long GetMaxSimultaneousTextures(unsigned long screen) = 0;
    virtual unsigned long GetMaxTextureStages(unsigned long screen) = 0;
    virtual unsigned long GetModulateBlendMode(unsigned long screen) = 0;
    virtual void GetPixelShaderSupportVersion(unsigned long screen, unsigned long& major, unsigned long& minor) = 0;
    virtual float GetTFactorAlpha(unsigned long screen) = 0;
    virtual const GEColor& GetTFactorColor(unsigned long screen) = 0;
    virtual long GetTotalVideoMemory(unsigned long screen, unsigned long& bytes) = 0;
    virtual void GetVertexShaderSupportVersion(unsigned long screen, unsigned long& major, unsigned long& minor) = 0;
    // Does nothing in the base, like the two display mode setters, so a device without such
    // debugging aids need not override them.
    virtual void OutputCurrentRenderState(unsigned long screen);
    virtual void PrepareVertexBuffer(GEVertexBuffer& buffer, unsigned long screen) = 0;
    virtual void UnprepareVertexBuffer(GEVertexBuffer& buffer, unsigned long screen) = 0;
    virtual long QueueShadow(GEModel* model, const GEColor& color, const GEVector& lightDirection, float strength,
                             float extrusion, unsigned long screen, bool useCache,
                             std::map<UWideString, unsigned long>* cache) = 0;
    virtual long ReloadPixelAndVertexShaders(unsigned long quality, unsigned long screen) = 0;
    virtual long RemoveAllLights(unsigned long screen) = 0;
    virtual long RemoveLight(unsigned long index, unsigned long screen) = 0;
    virtual long RestoreScreen(unsigned long screen) = 0;

protected:
    virtual long Set3DMode(unsigned long screen) = 0;

public:
    // The base setters only record the value. An override that sends it to the device must also
    // update the record, by calling the base version or directly, because the getters answer from
    // the record alone.
    virtual void SetAlphaTesting(unsigned long value, unsigned long screen);
    virtual void SetAlphaTestingCompareState(unsigned long value, unsigned long screen);
    virtual void SetAlphaTestingRefValue(float value, unsigned long screen);
    // The screen index of the three ambient setters is ignored by the base: there is one ambient
    // colour for all screens.
    virtual void SetAmbientColor(const GEColor& color, unsigned long screen);
    virtual void SetAmbientIntensity(float value, unsigned long screen);
    virtual void SetAmbientIntensityModifier(float value, unsigned long screen);
    virtual void SetAntiAliasing(unsigned long value, unsigned long screen);
    virtual void SetBlending(unsigned long source, unsigned long destination, unsigned long screen);
    // Takes no screen index because mCulling belongs to the rasterizer and not to a screen record.
    virtual void SetCulling(unsigned long value);
    virtual void SetDebugColor(const GEColor& color) = 0;
    virtual void SetDisplayNoTextureMode(bool on, unsigned long screen);
    virtual void SetDisplayOverdrawMode(bool on, unsigned long screen);
    virtual void SetDithering(unsigned long value, unsigned long screen);
    virtual void SetDrawStyle(unsigned long value, unsigned long screen);
    virtual void SetFog(unsigned long value, unsigned long screen);
    virtual void SetFogColor(const GEColor& color, unsigned long screen);
    virtual void SetFogRange(float start, float end, unsigned long screen);
    virtual void SetFogType(unsigned long value, unsigned long screen);
    virtual void SetFogValue(float value, unsigned long screen);
    virtual long SetGammaRamp(float value, unsigned long screen);
    virtual void SetLighting(unsigned long value, unsigned long screen);
    virtual void SetMouseBoundingRectangle(const GERectangle& area, unsigned long screen) = 0;
    // Coordinates are fractions of the screen. An implementation stores them with
    // SetMouseNormalizedLocationValue, as the member is private.
    virtual void SetMouseNormalizedLocation(const GE2DPoint& p, unsigned long screen) = 0;
    // The style is an index into the registered mouse pointers, so it must be below the size of
    // GetMousePointers.
    virtual bool SetMousePointerStyle(unsigned long style) = 0;
    virtual void SetMouseScreenLocation(const GE2DPoint& p, unsigned long screen) = 0;
    virtual void SetPixelShader(unsigned long id, unsigned long screen);
    // The data is only read, though the pointer is not const, and must hold four floats for every
    // row counted. The typed overloads below write one row each, except the matrix, which writes
    // four.
    virtual void SetPixelShaderConstant(unsigned long index, float* data, unsigned long count, unsigned long screen);
    virtual void SetPixelShaderConstant(unsigned long index, const GEVector& v, unsigned long screen);
    virtual void SetPixelShaderConstant(unsigned long index, const GETransformation& t, unsigned long screen);
    virtual void SetPixelShaderConstant(unsigned long index, const GEColor& c, unsigned long screen);
    virtual void SetPixelShaderConstant(unsigned long index, const GE3DPoint& p, unsigned long screen);
    virtual void SetPixelShaderConstant(unsigned long index, const GE2DPoint& p, unsigned long screen);
    virtual void SetShading(unsigned long value, unsigned long screen);
    virtual void SetShadingColorSource(unsigned long value, unsigned long screen);
    virtual void SetSpecular(unsigned long value, unsigned long screen);
    virtual void SetStencilBufferCompareState(unsigned long value, unsigned long screen);
    virtual void SetStencilBufferOperationFail(unsigned long value, unsigned long screen);
    virtual void SetStencilBufferOperationPass(unsigned long value, unsigned long screen);
    virtual void SetStencilBufferOperationZFail(unsigned long value, unsigned long screen);
    virtual void SetStencilBufferState(unsigned long value, unsigned long screen);
    virtual void SetStencilBufferValueMask(unsigned long value, unsigned long screen);
    virtual void SetStencilBufferValueReference(unsigned long value, unsigned long screen);
    virtual void SetStencilBufferValueWriteMask(unsigned long value, unsigned long screen);
    virtual void SetTexture(GETexture* texture, unsigned long screen) = 0;
    virtual void SetTFactor(const GEColor& color, float alpha, unsigned long screen) = 0;
    virtual void SetTFactorAlpha(float alpha, unsigned long screen) = 0;
    virtual void SetTFactorColor(const GEColor& color, unsigned long screen) = 0;
    virtual void SetVertexShader(unsigned long id, unsigned long screen);
    virtual void SetVertexShaderConstant(unsigned long index, float* data, unsigned long count, unsigned long screen);
    virtual void SetVertexShaderConstant(unsigned long index, const GEVector& v, unsigned long screen);
    // The last argument has no default, so each caller must decide: false stores the matrix
    // transposed, true stores its rows as they are. The pixel shader version has no such choice
    // and always transposes.
    virtual void SetVertexShaderConstant(unsigned long index, const GETransformation& t, unsigned long screen,
                                         bool untransposed);
    virtual void SetVertexShaderConstant(unsigned long index, const GEColor& c, unsigned long screen);
    virtual void SetVertexShaderConstant(unsigned long index, const GE3DPoint& p, unsigned long screen);
    virtual void SetVertexShaderConstant(unsigned long index, const GE2DPoint& p, unsigned long screen);
    virtual void SetViewport(const GEViewport& viewport, unsigned long screen);
    virtual void SetWaitForVSync(bool wait, unsigned long screen);
    virtual void SetZBuffer(unsigned long value, unsigned long screen);
    virtual void SetZCompare(unsigned long value, unsigned long screen);
    virtual void ShowMousePointer(bool show) = 0;
    virtual long ShowScene(unsigned long screen) = 0;
    virtual long ShowScene(const GERectangle& source, const GERectangle& destination, unsigned long screen) = 0;
    virtual long TakeScreenshot(FSFileSpec& file, unsigned char format, unsigned long screen) = 0;
    virtual long TestIfScreenIsLost(unsigned long screen) = 0;

protected:
    virtual void UnloadMousePointers(unsigned long screen) = 0;

public:
    virtual long UpdateLight(unsigned long index, GELight& light, unsigned long screen) = 0;
    virtual void UpdateMouse() = 0;
    // Virtual, so deleting through a base pointer runs the derived destructor first. When the base
    // part runs, the derived part is already gone, which is why it calls no device operation
    // itself; device resources must be given up before that.
    virtual ~GERasterizer();

protected:
    // GETexture may thus call the protected texture operations below, which create, destroy,
    // promote and demote its handle, while other outside code cannot.
    friend class GETexture;
    // The device's part of Activate, which passes 0 as the screen and treats any result other than
    // 0 as a failure. During the call this object is already the active rasterizer, but
    // GetIsActivated does not report the outcome yet.
    virtual long ActivateRasterizer(unsigned long screen) = 0;
    virtual long CreateTextureHandle(GETexture* texture) = 0;
    virtual long DemoteTexture(GETexture* texture) = 0;
    virtual void DestroyTextureHandle(GETexture* texture) = 0;
    // Called first by ActivateScreenMouse, before a location or style is set, so it must not
    // depend on either. The pointers to load are those in GetMousePointers.
    virtual void LoadMousePointers(unsigned long screen) = 0;
    virtual long PromoteTexture(GETexture* texture) = 0;

public:
    // ------------------------------------------------------------ accessors
    const UWideString& GetName() const { return mName; }
    // The result is not counted for the caller, who must take a reference to keep the path beyond
    // the next SetDataPath or the life of the rasterizer. It is null until a path has been set.
    FSPath* GetDataPath() const { return mDataPath; }
    void SetDataPath(FSPath* path);
    const GEColor& GetAmbientColor() const { return mAmbientColor; }
    // The ambient colour already multiplied by intensity and modifier; applying either again would
    // count it twice.
    const GEColor& GetComputedAmbientColor() const { return mComputedAmbientColor; }
    float GetAmbientIntensity() const { return mAmbientIntensity; }
    float GetAmbientIntensityModifier() const { return mAmbientIntensityModifier; }
    unsigned long GetCulling() const { return mCulling; }
    bool GetIsActivated() const { return mIsActivated; }
    unsigned long GetScreenID() const { return mScreenID; }
    unsigned long GetScreenCount() const { return static_cast<unsigned long>(mScreens.size()); }
    const GE2DPoint& GetMouseNormalizedLocation() const { return mMouseNormalizedLocation; }
    const GE2DPoint& GetMouseScreenLocation() const { return mMouseScreenLocation; }
    float GetMouseSensitivity() const { return mMouseSensitivity; }
    void SetMouseSensitivity(float s) { mMouseSensitivity = s; }
    unsigned long GetMousePointerStyle() const { return mMousePointerStyle; }
    unsigned long GetMouseScreenIndex() const { return mMouseScreenIndex; }
    bool GetMouseIsMovementLocked() const { return mMouseMovementLocked; }
    void SetMouseIsMovementLocked(bool lock);
    bool GetIsSoftwareMouse() const { return mIsSoftwareMouse; }
    void SetIsSoftwareMouse(bool on) { mIsSoftwareMouse = on; }
    void SetAlwaysUpdateMousePosition(bool on) { mAlwaysUpdateMousePosition = on; }
    bool GetAlwaysUpdateMousePosition() const { return mAlwaysUpdateMousePosition; }
    // Uses the same flag as SetCheckScreenBeforeLocking below: both getters return whatever either
    // setter stored last, so clearing one clears the other.
    void SetRestarting(bool on) { mRestarting.store(on); }
    bool GetRestarting() const { return mRestarting.load(); }
    // While set, the plug-in tests its screen for loss before it locks any
    // of its buffers. The graphics thread raises it when a lost screen has
    // been restored and clears it after the next frame it draws.
    void SetCheckScreenBeforeLocking(bool on) { mRestarting.store(on); }
    bool GetCheckScreenBeforeLocking() const { return mRestarting.load(); }
    void SetPolyAreaProfiling(bool on) { mPolyAreaProfiling = on; }
    bool GetIsPolyAreaProfiling() const { return mPolyAreaProfiling; }
    // Starts a new budget for a scene. The count is otherwise only raised, so without this call
    // CanOptimizeMoreModelsThisScene would stay false once the limit had been reached.
    void ClearModelsOptimizedThisScene() { mModelsOptimizedThisScene = 0; }
    // Counts without checking the limit, so a caller asks CanOptimizeMoreModelsThisScene first.
    void IncrementOptimizedCount() { ++mModelsOptimizedThisScene; }
    void SetMaxWeCanOptimizeThisScene(unsigned long n) { mMaxWeCanOptimizeThisScene = n; }
    unsigned long GetMaxWeCanOptimizeThisScene() const { return mMaxWeCanOptimizeThisScene; }
    // With a limit of 3 the answer is true for counts 0, 1 and 2 and false from 3 on. A limit of 0
    // allows none.
    bool CanOptimizeMoreModelsThisScene() const { return mModelsOptimizedThisScene < mMaxWeCanOptimizeThisScene; }
    // Each MouseLock needs one MouseUnlock, on early returns as well, or other threads will wait
    // at the next lock. The base methods do not take this lock themselves.
    void MouseLock();
    void MouseUnlock();
    // The base creates and destroys this lock but never enters it; code that draws must enter and
    // leave it itself. It must not be used after the rasterizer is gone.
    TSCriticalSection* GetDrawingAccess() const { return mDrawingAccess; }

    // Per screen.
    Screen* GetCurrentScreen() const { return mCurrentScreen; }
    // Despite the name this returns the record of whichever screen is asked for; only the version
    // without an argument means the current one, and that can be null.
    Screen* GetCurrentScreen(unsigned long screen) const { return Record(screen); }
    GEScreen* GetScreen(unsigned long screen) const { return Record(screen)->mScreen; }
    // A reference into the live record: changes made through it skip SetViewport and any override
    // of it. It ends with the record at Deactivate.
    GEViewport& GetViewport(unsigned long screen) const { return Record(screen)->mViewport; }
    GEWindow* GetWindow(unsigned long screen) const;
    GETextureManager* GetTextureManager(unsigned long screen) const;
    bool GetIsScreenActivated(unsigned long screen) const { return Record(screen)->mScreenActivated; }
    unsigned long GetCurrentSceneID(unsigned long screen) const { return Record(screen)->mCurrentSceneID; }
    unsigned long GetCurrentSceneTime(unsigned long screen) const { return Record(screen)->mCurrentSceneTime; }
    // Copies the whole set, so later fog changes do not reach the caller's copy.
    void GetFogAttributes(GERFogAttributes& out, unsigned long screen) const { out = Record(screen)->mFog; }
    void GetBlending(unsigned long& source, unsigned long& destination, unsigned long screen) const
    {
        source = Record(screen)->mBlendingSource;
        destination = Record(screen)->mBlendingDestination;
    }
    // This and the getters below return what was last recorded and do not ask the device.
    unsigned long GetAlphaTesting(unsigned long s) const { return Record(s)->mAlphaTesting; }
    unsigned long GetAlphaTestingCompareState(unsigned long s) const { return Record(s)->mAlphaTestingCompareState; }
    float GetAlphaTestingRefValue(unsigned long s) const { return Record(s)->mAlphaTestingRefValue; }
    unsigned long GetAntiAliasing(unsigned long s) const { return Record(s)->mAntiAliasing; }
    unsigned long GetDithering(unsigned long s) const { return Record(s)->mDithering; }
    unsigned long GetDrawStyle(unsigned long s) const { return Record(s)->mDrawStyle; }
    unsigned long GetFog(unsigned long s) const { return Record(s)->mFogState; }
    unsigned long GetLighting(unsigned long s) const { return Record(s)->mLighting; }
    unsigned long GetShading(unsigned long s) const { return Record(s)->mShading; }
    unsigned long GetShadingColorSource(unsigned long s) const { return Record(s)->mShadingColorSource; }
    unsigned long GetSpecular(unsigned long s) const { return Record(s)->mSpecular; }
    unsigned long GetStencilBufferCompareState(unsigned long s) const { return Record(s)->mStencilBufferCompareState; }
    unsigned long GetStencilBufferOperationFail(unsigned long s) const { return Record(s)->mStencilBufferOperationFail; }
    unsigned long GetStencilBufferOperationPass(unsigned long s) const { return Record(s)->mStencilBufferOperationPass; }
    unsigned long GetStencilBufferOperationZFail(unsigned long s) const
    {
        return Record(s)->mStencilBufferOperationZFail;
    }
    unsigned long GetStencilBufferState(unsigned long s) const { return Record(s)->mStencilBufferState; }
    unsigned long GetStencilBufferValueMask(unsigned long s) const { return Record(s)->mStencilBufferValueMask; }
    unsigned long GetStencilBufferValueReference(unsigned long s) const
    {
        return Record(s)->mStencilBufferValueReference;
    }
    unsigned long GetStencilBufferValueWriteMask(unsigned long s) const
    {
        return Record(s)->mStencilBufferValueWriteMask;
    }
    unsigned long GetPixelShader(unsigned long s) const { return Record(s)->mPixelShader; }
    unsigned long GetVertexShader(unsigned long s) const { return Record(s)->mVertexShader; }
    unsigned long GetZBuffer(unsigned long s) const { return Record(s)->mZBuffer; }
    unsigned long GetZCompare(unsigned long s) const { return Record(s)->mZCompare; }
    bool GetWaitForVSync(unsigned long s) const { return Record(s)->mWaitForVSync; }
    // This and the statistics below change once every 12 counted frames. Reading them more often
    // gives the same values again.
    float GetDrawnPolyAreaPerFrame(unsigned long s) const { return Record(s)->mDrawnPolyAreaPerFrame; }
    float GetDrawnPolyAreaPerSecond(unsigned long s) const { return Record(s)->mDrawnPolyAreaPerSecond; }
    float GetDrawnPolysPerFrame(unsigned long s) const { return Record(s)->mDrawnPolysPerFrame; }
    float GetDrawnPolysPerSecond(unsigned long s) const { return Record(s)->mDrawnPolysPerSecond; }
    float GetFramesPerSecond(unsigned long s) const { return Record(s)->mFramesPerSecond; }
    float GetScenePolysPerFrame(unsigned long s) const { return Record(s)->mScenePolysPerFrame; }
    float GetScenePolysPerSecond(unsigned long s) const { return Record(s)->mScenePolysPerSecond; }
    float GetTotalTextureChangesPerFrame(unsigned long s) const { return Record(s)->mTotalTextureChangesPerFrame; }

    // One line and one point.
    long Draw(GELine* line, unsigned long screen) { return Draw(line, 1, screen); }
    // The added count of 1 selects the three-argument array version, so the call reaches the
    // derived class's operation and does not come back here.
    long Draw(GEPoint* point, unsigned long screen) { return Draw(point, 1, screen); }

    // ------------------------------------------------------------ registries
    static GERasterizer* GetRasterizer(unsigned long i) { return i < sRasterizers.size() ? sRasterizers[i] : nullptr; }
    static unsigned long GetRasterizerCount() { return static_cast<unsigned long>(sRasterizers.size()); }
    // Null while no rasterizer is active, which includes the time after a failed Activate, so
    // callers must check.
    static GERasterizer* GetActiveRasterizer() { return sActiveRasterizer; }
    // Returns the new pointer's style number. The hot spot is stored as given, and a file
    // registered twice simply gets two styles.
    static unsigned long RegisterMousePointer(const UWideString& file, unsigned long hotSpotX, unsigned long hotSpotY);
    static unsigned long RegisterPixelShader(const UWideString& name, unsigned long shaderClass);
    static unsigned long RegisterVertexShader(const UWideString& name, unsigned long shaderClass);
    // Covers both the fixed ids and the registered ones: 33 gives class 1, and 128 gives the class
    // passed when the first vertex shader was registered. An unknown id gives 0 and no error.
    static unsigned long GetVertexShaderClass(unsigned long id);
    // The reference follows later registrations, but a pointer or iterator to an entry may be
    // invalid after the next one, because the vector can move its entries when it grows.
    static const std::vector<MousePointer>& GetMousePointers() { return sMousePointers; }
    static const std::vector<PixelShader>& GetPixelShaders() { return sPixelShaders; }
    static const std::vector<VertexShader>& GetVertexShaders() { return sVertexShaders; }
    // Empties the three registries (a new start of the program's drawing).
    static void ClearRegistries();

    // The constructor and destructor do not touch this list, so whoever adds a rasterizer must
    // also take it out before deleting it; GetRasterizer would otherwise return a dead pointer.
    static std::vector<GERasterizer*> sRasterizers;
    static GERasterizer* sActiveRasterizer;
    // Shared by all rasterizers. Room for three entries is reserved by the constructor, which is
    // no limit: the vector grows beyond it if needed.
    static std::vector<TransformStack> sTransformStack;

    // ------------------------------------------------------------ geometry
    static bool ComputeSphereVisibility(GEViewport* viewport, GE3DPoint& center, float radius);
    // The width in pixels of a model's first bounding sphere placed there.
    static float GetPixelSize(GEModel* model, GEViewport* viewport, GETransformation& placement, float scale);
    // The same for a physical model's model, frame, placement and scale.
    static float GetPixelSize(const GEPhysicalModel& model, GEViewport& viewport);

    // A rasterizer owns its locks and records through plain pointers, so a copy would lead to
    // destroying them twice.
    GERasterizer(const GERasterizer&) = delete;
    GERasterizer& operator=(const GERasterizer&) = delete;

protected:
    // Creates both locks and fills the table of fixed vertex shader classes, so that table is all
    // zeros until the first rasterizer exists.
    explicit GERasterizer(const UWideString& name);

    // The record of a screen: the cached current record when the index is
    // the current screen id, otherwise the list entry.
    Screen* Record(unsigned long screen) const
    {
        // The index is not checked, so it must be below the screen count unless it is the current
        // id. The null test matters when there are no records: the current id alone must not lead
        // to a null record being returned.
        return screen == mScreenID && mCurrentScreen != nullptr ? mCurrentScreen : mScreens[screen];
    }
    const std::vector<Screen*>& GetScreens() const { return mScreens; }

    // Whether the model's current bounding sphere, placed and scaled, can be
    // seen; when it can, the model's six clip-to-plane flags (near, far, top,
    // bottom, left, right) say which planes cut it and `clipped` whether any.
    static void IsPerspectiveModelVisible(GEModel* model, float scale, GEViewport* viewport,
                                          GETransformation& placement, bool& visible, bool& clipped);

    // Adds to the total of the current period only; the published figures move when
    // CountFrameStatistics next completes its 12 frames.
    void AddToDrawnPolyCount(unsigned long count, unsigned long screen) { Record(screen)->mDrawnPolyCount += count; }
    void AddToDrawnPolyArea(float area, unsigned long screen) { Record(screen)->mDrawnPolyArea += area; }
    // Counts a shown frame and every 12th frame publishes the statistics.
    void CountFrameStatistics(unsigned long screen);
    // Steps 1 and 2 of screen activation: shaders, constants and every
    // per-screen render state to its default, each sent to the device.
    void ResetScreenStates(unsigned long screen);
    // Step 5: mouse pointers loaded, the mouse centred, style 0 shown.
    void ActivateScreenMouse(unsigned long screen);

    // These four only store what GetMouseScreenLocation and its neighbours return; they move no
    // pointer. They let a derived class keep the private values in step with the mouse operations
    // it implements.
    void SetMouseScreenLocationValue(const GE2DPoint& p) { mMouseScreenLocation = p; }
    void SetMouseNormalizedLocationValue(const GE2DPoint& p) { mMouseNormalizedLocation = p; }
    void SetMousePointerStyleValue(unsigned long style) { mMousePointerStyle = style; }
    void SetMouseScreenIndexValue(unsigned long index) { mMouseScreenIndex = index; }

private:
    // Must run after any change to the ambient colour, intensity or modifier, since the product is
    // stored and not worked out when it is read.
    void ComputeAmbient();
    // Takes the bounds by reference, so one function serves both the pixel and the vertex shader
    // ranges. It does not write any constants; the setters do that first.
    static void WidenRange(unsigned long& first, unsigned long& end, unsigned long index, unsigned long n);

    GEColor mAmbientColor{1.0f, 1.0f, 1.0f};
    // Matches the defaults around it: white times 1 times 1 is white, so it is right even before
    // the first ambient setter is called.
    GEColor mComputedAmbientColor{1.0f, 1.0f, 1.0f};
    // Owns the records. The position in this list is the screen index used throughout, so single
    // records must not be removed or reordered.
    std::vector<Screen*> mScreens;
    GE2DPoint mMouseNormalizedLocation{0.0f, 0.0f};
    GE2DPoint mMouseScreenLocation{0.0f, 0.0f};
    // Points at one of the records in mScreens and owns nothing. It saves Record a list lookup and
    // must be cleared whenever the records are deleted.
    Screen* mCurrentScreen = nullptr;
    TSCriticalSection* mDrawingAccess = nullptr;
    // A counted reference, taken in SetDataPath and given back there or in the destructor.
    FSPath* mDataPath = nullptr;
    float mAmbientIntensity = 1.0f;
    float mAmbientIntensityModifier = 1.0f;
    float mMouseSensitivity = 1.0f;
    // Starts as counter-clockwise culling, but the first ResetScreenStates of any screen changes
    // it to 0, none.
    unsigned long mCulling = 2;
    unsigned long mMousePointerStyle = 0;
    unsigned long mMouseScreenIndex = 0;
    // Starts at 1, while screen indices start at 0. The first screen added becomes current only
    // because there is no other; adding a second one, index 1, makes that one current unless
    // SetScreenID was called in between.
    unsigned long mScreenID = 1;
    unsigned long mModelsOptimizedThisScene = 0;
    // The largest 32-bit value, so there is in effect no limit until one is set.
    unsigned long mMaxWeCanOptimizeThisScene = 0xFFFFFFFF;
    bool mPolyAreaProfiling = false;
    bool mIsActivated = false;
    // Changed only in SetMouseIsMovementLocked, after the stored location has been applied again.
    bool mMouseMovementLocked = false;
    bool mIsSoftwareMouse = false;
    bool mAlwaysUpdateMousePosition = false;
    // Atomic, so one thread can raise or clear it while another reads it without holding a lock.
    // It protects nothing but itself; other data needs its own lock.
    std::atomic<bool> mRestarting{false};
    UWideString mName;
    // Separate from mDrawingAccess, so mouse updates need not wait for a thread that is drawing.
    // Code that takes both locks must take them in the same order everywhere, or two threads can
    // block each other.
    TSCriticalSection* mMouseLock = nullptr;

    static std::vector<MousePointer> sMousePointers;
    static std::vector<PixelShader> sPixelShaders;
    static std::vector<VertexShader> sVertexShaders;
    // Holds the classes of the fixed ids only, with entries 32 to 52 filled by the constructor.
    // Registered shaders keep their class in sVertexShaders instead, so ClearRegistries leaves
    // this table as it is.
    static unsigned long sVertexShaderClasses[384];
};
