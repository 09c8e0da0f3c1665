#pragma once
// The device-side half of a terrain mesh, one per rasterizer and screen: the
// display plug-in derives its own class from it, keeps its buffers there and
// draws the terrain, water, shore and fog of war from it. The engine part
// keeps the mesh, rasterizer and screen, the ground texture pairs, the
// plug-in's counters, whether the sky is in view, and the three visible
// regions of the current viewport.

#include <set>
#include <utility>

#include "corvane/graphics/GEInterfaceManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GERasterizerInterface.h"
#include "corvane/graphics/GETMVisibleRegion.h"

class GETerrainMesh;
class GETexture;
class GEViewport;

class GEMeshInterface : public GERasterizerInterface {
public:
    // Region 0: every cell of the view inside the rows' valid point ranges;
    // region 1: valid tiles whose corner lies in the frustum's height range;
    // region 2: valid tiles whose column meets the frustum grown by 1.415.
    static constexpr unsigned long kRegionCount = 3;

    GERasterizer* GetRasterizer() override { return mRasterizer; }
    unsigned long GetScreenIndex() override { return mScreenIndex; }
    GETerrainMesh* GetMesh() const { return mMesh; }
    GETerrainMesh* GetTerrainMesh() const { return mMesh; }
    const std::set<std::pair<GETexture*, GETexture*>>& GetTerrainTextures() const { return mTerrainTextures; }
    const GETMVisibleRegion& GetVisibleRegion(unsigned long i) const { return mVisibleRegions[i]; }
    unsigned long GetVisibleTileCount() const { return mVisibleTileCount; }
    float GetVisibleWaterTilePercentage() const { return mVisibleWaterTilePercentage; }
    bool GetIsSkyVisible() const { return mSkyIsVisible; }

    // The mesh's texture sets changed.
    virtual void ChangedTextureSet() = 0;
    virtual void UpdateFogOfWar(unsigned long elapsed, bool force) = 0;

    // Rebuilds the plug-in's data for the viewport when the mesh is dirty or
    // when forced; then the mesh is clean and asks for a fog update. False
    // when nothing was done.
    bool UpdateVisibleTerrain(GEViewport& viewport, unsigned long screen, bool force);
    // Rebuilds the three visible regions and the sky flag for the viewport.
    void ComputeVisibleRegions(GEViewport& viewport);

    // The rasterizer's CreateMeshInterface(mesh, screen).
    template <typename Rasterizer = GERasterizer>
    static GEMeshInterface* CreateInterface(GETerrainMesh* mesh, Rasterizer* rasterizer, unsigned long screen)
    {
        return rasterizer->CreateMeshInterface(mesh, screen);
    }

protected:
    GEMeshInterface(GETerrainMesh* mesh, GERasterizer* rasterizer, unsigned long screen)
        : mMesh(mesh), mRasterizer(rasterizer), mScreenIndex(screen)
    {
    }
    GEMeshInterface(const GEMeshInterface&) = default;
    GEMeshInterface& operator=(const GEMeshInterface&) = default;
    ~GEMeshInterface() override = default;

    virtual void UpdateVisibleTerrainData(GEViewport& viewport, unsigned long screen) = 0;

    GETMVisibleRegion mVisibleRegions[kRegionCount];
    std::set<std::pair<GETexture*, GETexture*>> mTerrainTextures;
    GETerrainMesh* mMesh;
    GERasterizer* mRasterizer;
    float mVisibleWaterTilePercentage = 0.0f;
    unsigned long mScreenIndex;
    unsigned long mVisibleTileCount = 0;
    bool mSkyIsVisible = false;
};

using GEMeshInterfaceMap = GEInterfaceMap<GETerrainMesh, GEMeshInterface>;
using GEMeshInterfaceManager = GEInterfaceManager<GETerrainMesh, GEMeshInterface>;
