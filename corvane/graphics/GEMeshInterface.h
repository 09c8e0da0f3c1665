#pragma once
// The device-side half of a terrain mesh, one per rasterizer and screen: the
// display plug-in builds its vertex buffers from the mesh's points through it.
// Only the engine's part lives here (rasterizer, screen, creation); the
// display plug-in derives the drawing part.

#include "corvane/graphics/GEInterfaceManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GERasterizerInterface.h"

class GETerrainMesh;

class GEMeshInterface : public GERasterizerInterface {
public:
    GEMeshInterface(GETerrainMesh* mesh, GERasterizer* rasterizer, unsigned long screen)
        : mMesh(mesh), mRasterizer(rasterizer), mScreenIndex(screen)
    {
    }

    GERasterizer* GetRasterizer() override { return mRasterizer; }
    unsigned long GetScreenIndex() override { return mScreenIndex; }
    GETerrainMesh* GetMesh() const { return mMesh; }

    // The rasterizer's CreateMeshInterface(mesh, screen).
    template <typename Rasterizer = GERasterizer>
    static GEMeshInterface* CreateInterface(GETerrainMesh* mesh, Rasterizer* rasterizer, unsigned long screen)
    {
        return rasterizer->CreateMeshInterface(mesh, screen);
    }

protected:
    ~GEMeshInterface() override = default;

    GETerrainMesh* mMesh;
    GERasterizer* mRasterizer;
    unsigned long mScreenIndex;
};

using GEMeshInterfaceMap = GEInterfaceMap<GETerrainMesh, GEMeshInterface>;
using GEMeshInterfaceManager = GEInterfaceManager<GETerrainMesh, GEMeshInterface>;
