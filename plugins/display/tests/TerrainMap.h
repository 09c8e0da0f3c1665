#pragma once
// A small diamond map for the terrain tests: 16 x 16 tiles, two grounds
// (the second on the right half), a pond 2 deep with a coast around it, and
// a camera above the map that sees all of it.

#include <cmath>

#include "DX8MeshInterface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETextureSet.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"

namespace terraintest {

inline GEViewport Camera(const GE3DPoint& eye, const GE3DPoint& target, float rear = 200.0f)
{
    GEViewport v;
    v.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
    v.SetRearClippingDistance(rear);
    v.SetFrontClippingDistance(1.0f);
    GETransformation camera;
    camera.MakeLookAtTransform(eye, target);
    v.SetCamera(camera);
    v.ComputeMatrices();
    v.ComputePlanes();
    return v;
}

inline GEViewport WholeMapCamera() { return Camera(GE3DPoint(16.5f, -14.0f, 42.0f), GE3DPoint(16.5f, 16.5f, 0.0f)); }

struct DiamondMap {
    // The pond's centre and radius (tiles).
    static constexpr float kPondX = 16.0f, kPondY = 16.0f, kPondRadius = 3.0f;

    explicit DiamondMap(bool pond = true, bool twoGrounds = true)
    {
        mesh.CreateFlatMesh(16, 16, 1.0f);
        unsigned long id = 0;
        mesh.RegisterTextureSet(new GETextureSet(0), id);
        mesh.RegisterTextureSet(new GETextureSet(1), id);
        const long n = long(mesh.GetNumberOfPointRows());
        for (long y = 0; y < n; ++y)
            for (long x = 0; x < n; ++x) {
                if (!mesh.GetIsValidPoint(x, y)) continue;
                if (twoGrounds && x >= 17) mesh.SetTextureSet(x, y, 1, true);
                if (pond) {
                    // Depth 2 inside the pond, rising to 1 over the coast.
                    const float d = std::hypot(float(x) - kPondX, float(y) - kPondY);
                    if (d <= kPondRadius) mesh.SetZ(x, y, -2.0f);
                    else if (d <= kPondRadius + 1.5f) mesh.SetZ(x, y, -2.0f + 3.0f * (d - kPondRadius) / 1.5f + 0.01f);
                }
            }
        if (pond) mesh.ComputeShoreLines();
    }

    GETerrainMesh mesh;
};

// Keeps a mesh interface made outside a rasterizer and lets it go.
struct Interface {
    explicit Interface(GETerrainMesh& mesh) : mi(new DX8MeshInterface(&mesh, nullptr, 0)) {}
    ~Interface() { mi->Dereference(); }
    DX8MeshInterface* operator->() const { return mi; }
    DX8MeshInterface& operator*() const { return *mi; }
    DX8MeshInterface* mi;
};

template <typename List>
unsigned long Vertices(const List& list)
{
    unsigned long n = 0;
    for (const auto& e : list) n += e.second->GetVertexCount();
    return n;
}

template <typename List>
unsigned long Indices(const List& list)
{
    unsigned long n = 0;
    for (const auto& e : list) n += e.second->GetIndexCount();
    return n;
}

} // namespace terraintest
