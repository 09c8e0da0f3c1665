/*
 * Answers the device operations with neutral values: 0, false, a null pointer or no action at all.
 * What a caller sees beyond that comes from the base class, whose own bookkeeping can so be tested
 * without a screen. ActivateRasterizer is the exception, as its result can be set and its calls
 * are counted. The setters store nothing, so a getter overridden here does not reflect an earlier
 * set call.
 */
#pragma once
// A rasterizer whose device operations do nothing, to exercise what the base
// class keeps. Tests override the few operations they watch.

#include "corvane/graphics/GERasterizer.h"

class GEStubRasterizer : public GERasterizer {
public:
    // The name goes straight to the base. The constructor is explicit, so a string does not turn
    // into a rasterizer by accident.
    explicit GEStubRasterizer(const UWideString& name = UWideString("Stub")) : GERasterizer(name) {}

    using GERasterizer::ActivateScreenMouse;
    using GERasterizer::CountFrameStatistics;
    using GERasterizer::Draw;
    using GERasterizer::Record;
    using GERasterizer::ResetScreenStates;

    // What ActivateRasterizer will return. A test sets it beforehand to see how the base deals
    // with a result other than 0.
    long activateResult = 0;
    // Only ever counts up, so a test that looks at several steps compares differences or sets it
    // back to 0 itself.
    unsigned long activateCalls = 0;

    long ActivateScreen(unsigned long, unsigned long) override { return 0; }
    // The reference parameter is not written, so the caller's variable keeps the value it had
    // before the call, although the result is 0.
    long AddLight(GELight&, unsigned long, unsigned long&) override { return 0; }
    long BeginScene(unsigned long) override { return 0; }
    // Code that asks whether the current state can be drawn is refused. A test of successful
    // validation has to override this.
    bool CanDoCurrentState(unsigned long) override { return false; }
    long Clear(const GEColor&, const GERectangle*, unsigned long) override { return 0; }
    long ClearDepthStencilBuffer(float, unsigned long, const GERectangle*, unsigned long) override { return 0; }
    long CopyFromScene(const GERectangle&, GESurface*, const GE2DPoint&, unsigned long) override { return 0; }
    long CopyToScene(GESurface*, const GERectangle&, const GE2DPoint&, unsigned long) override { return 0; }
    // The Create functions build nothing and return null, so there is nothing to release, and a
    // test must not follow the result.
    GEFontInterface* CreateFontInterface(GEFont*, unsigned long) override { return nullptr; }
    GEIndexBuffer* CreateIndexBuffer(unsigned long, unsigned long) override { return nullptr; }
    GEMeshInterface* CreateMeshInterface(GETerrainMesh*, unsigned long) override { return nullptr; }
    GEMovie* CreateMovie(const FSFileSpec&, GEWindow*, unsigned long, unsigned long) override { return nullptr; }
    GEOptimizedModelInterface* CreateOptimizedModelInterface(GEModel*, unsigned long) override { return nullptr; }
    GEVertexBuffer* CreateVertexBuffer(unsigned long, unsigned long, unsigned long) override { return nullptr; }
    void DeactivateScreen(unsigned long) override {}
    // Declaring Draw in this class hides the base's overloads of that name. The using declaration
    // for Draw above brings back those that are not overridden here.
    long Draw(GEVertexBuffer&, GETexture*, unsigned long, unsigned long, unsigned long) override { return 0; }
    long Draw(GEIndexBuffer&, GEVertexBuffer&, GETexture*, unsigned long, unsigned long, unsigned long) override { return 0; }
    long Draw(GEPolygonArray&, unsigned long, GEVertexArray&, unsigned long, GETexture*, unsigned long) override { return 0; }
    long Draw(GEText*, const GERectangle&, unsigned long) override { return 0; }
    long Draw(GEText*, unsigned long) override { return 0; }
    long Draw(GERhombus*, unsigned long) override { return 0; }
    long Draw(GEPoint*, unsigned long, unsigned long) override { return 0; }
    long Draw(GEModel*, unsigned long, bool, GECachedRenderData*) override { return 0; }
    long Draw(GELine*, unsigned long, unsigned long) override { return 0; }
    long Draw(GEBitmap*, unsigned long) override { return 0; }
    // The two versions differ only in the colour at the end; both leave the list of points as it
    // is.
    long Draw3DLine(std::vector<std::pair<GE3DPoint, float>>&, GETexture*, float, unsigned long, GEColor&) override { return 0; }
    long Draw3DLine(std::vector<std::pair<GE3DPoint, float>>&, GETexture*, float, unsigned long) override { return 0; }
    long DrawFrustum(const std::vector<GE3DPoint>&, unsigned long) override { return 0; }
    long DrawGridLines(GETerrainMesh&, std::vector<std::pair<U2DPoint<long>, U2DPoint<long>>>&, GEColor&, GETexture*, float, unsigned long) override { return 0; }
    long DrawScreenQuad(const GEColor&, float, unsigned long) override { return 0; }
    long DrawShadows(const GEColor&, float, unsigned long, bool) override { return 0; }
    void DrawQueuedText(unsigned long) override {}
    long DrawTerrain(GETerrainMesh&, unsigned long) override { return 0; }
    long DrawTerrainFogOfWar(GETerrainMesh&, unsigned long) override { return 0; }
    long DrawTerrainGrid(GETerrainMesh&, unsigned long) override { return 0; }
    long DrawTerrainGridShoreLine(GETerrainMesh&, unsigned long) override { return 0; }
    long DrawTerrainHighlight(GETerrainMesh&, const U2DRectangle<long>&, unsigned long, const GEColor&, float) override { return 0; }
    long DrawTerrainShoreLine(GETerrainMesh&, unsigned long) override { return 0; }
    long DrawTerrainShoreWaves(GETerrainMesh&, unsigned long) override { return 0; }
    long DrawTerrainWater(GETerrainMesh&, unsigned long) override { return 0; }
    long DrawTerrainWaterCaustic(GETerrainMesh&, unsigned long) override { return 0; }
    long DrawVisibleRegion(GETerrainMesh&, unsigned long, unsigned long) override { return 0; }
    long EndScene(unsigned long) override { return 0; }
    // Returns 0 but leaves the amount unwritten, as GetTotalVideoMemory does. A caller has to
    // initialise its variable before it reads it.
    long GetAvailableVideoMemory(unsigned long, unsigned long&) override { return 0; }
    // This and the following capability queries describe a device that can do nothing, which
    // steers code that asks first to its simplest path. A test of a richer path overrides the
    // query concerned.
    bool GetCanDoHardwareVertexShaders(unsigned long) override { return false; }
    bool GetCanDoHardwareTransformAndLight(unsigned long) override { return false; }
    bool GetCanDoPixelShaders(unsigned long) override { return false; }
    bool GetCanDoTextureOp(unsigned long, unsigned long) override { return false; }
    bool GetCanStencilBuffer(unsigned long) override { return false; }
    // No capability bit is set, so a test of a bit with & fails for each mask.
    unsigned long GetCaps(unsigned long, unsigned long) override { return 0; }
    // There is no device behind the stub, so the result must not be used as one.
    void* GetDevice(unsigned long) override { return nullptr; }
    unsigned long GetDeviceID(unsigned long) override { return 0; }
    bool GetDirtyRectangleSupport(unsigned long) override { return false; }
    // With a limit of 0 here and in GetMaxTextureStages, a loop that runs up to the limit does not
    // run at all.
    unsigned long GetMaxSimultaneousTextures(unsigned long) override { return 0; }
    unsigned long GetMaxTextureStages(unsigned long) override { return 0; }
    unsigned long GetModulateBlendMode(unsigned long) override { return 0; }
    // Neither version number is written. As in GetVertexShaderSupportVersion, the caller's
    // variables keep what they held.
    void GetPixelShaderSupportVersion(unsigned long, unsigned long&, unsigned long&) override {}
    float GetTFactorAlpha(unsigned long) override { return 0.0f; }
    // Returns a reference, so the colour has to live in the object; a local one would be gone when
    // the caller reads it.
    const GEColor& GetTFactorColor(unsigned long) override { return mColor; }
    long GetTotalVideoMemory(unsigned long, unsigned long&) override { return 0; }
    void GetVertexShaderSupportVersion(unsigned long, unsigned long&, unsigned long&) override {}
    void PrepareVertexBuffer(GEVertexBuffer&, unsigned long) override {}
    void UnprepareVertexBuffer(GEVertexBuffer&, unsigned long) override {}
    // Nothing is queued and the map, which may be null, is not touched.
    long QueueShadow(GEModel*, const GEColor&, const GEVector&, float, float, unsigned long, bool, std::map<UWideString, unsigned long>*) override { return 0; }
    long ReloadPixelAndVertexShaders(unsigned long, unsigned long) override { return 0; }
    long RemoveAllLights(unsigned long) override { return 0; }
    long RemoveLight(unsigned long, unsigned long) override { return 0; }
    long RestoreScreen(unsigned long) override { return 0; }
    long Set3DMode(unsigned long) override { return 0; }
    void SetDebugColor(const GEColor&) override {}
    void SetMouseBoundingRectangle(const GERectangle&, unsigned long) override {}
    void SetMouseNormalizedLocation(const GE2DPoint&, unsigned long) override {}
    bool SetMousePointerStyle(unsigned long) override { return false; }
    void SetMouseScreenLocation(const GE2DPoint&, unsigned long) override {}
    void SetTexture(GETexture*, unsigned long) override {}
    // The factor is dropped. GetTFactorAlpha goes on returning 0 and GetTFactorColor the colour
    // the stub was built with.
    void SetTFactor(const GEColor&, float, unsigned long) override {}
    void SetTFactorAlpha(float, unsigned long) override {}
    void SetTFactorColor(const GEColor&, unsigned long) override {}
    void ShowMousePointer(bool) override {}
    long ShowScene(unsigned long) override { return 0; }
    long ShowScene(const GERectangle&, const GERectangle&, unsigned long) override { return 0; }
    long TakeScreenshot(FSFileSpec&, unsigned char, unsigned long) override { return 0; }
    long TestIfScreenIsLost(unsigned long) override { return 0; }
    void UnloadMousePointers(unsigned long) override {}
    long UpdateLight(unsigned long, GELight&, unsigned long) override { return 0; }
    void UpdateMouse() override {}
    long ActivateRasterizer(unsigned long) override
    {
        // Counted before the result is returned, so an activation that reports a failure is
        // counted too.
        ++activateCalls;
        return activateResult;
    }
    // Reports 0 without making a handle. DestroyTextureHandle has nothing to free in turn, so the
    // two need not be called in pairs.
    long CreateTextureHandle(GETexture*) override { return 0; }
    long DemoteTexture(GETexture*) override { return 0; }
    void DestroyTextureHandle(GETexture*) override {}
    void LoadMousePointers(unsigned long) override {}
    long PromoteTexture(GETexture*) override { return 0; }

private:
    // Backs the reference returned by GetTFactorColor. No function in this class writes to it, so
    // it keeps its default value.
    GEColor mColor;
};
