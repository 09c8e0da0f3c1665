#pragma once
// The test program's scene: a lit, textured, vertex-coloured grid mesh in
// vertex and index buffers, drawn through the rasterizer contract with stage
// and render states, in front of a camera at the origin looking along +y.

#include <cstring>
#include <memory>
#include <vector>

#include "DX8Rasterizer.h"
#include "corvane/graphics/GELight.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEViewport.h"

namespace scene {

inline constexpr unsigned long kGrid = 4;                 // vertices per side
inline constexpr float kDepth = 10.0f;                    // distance of the meshes
inline constexpr float kFieldOfView = 1.0f;               // radians
inline const GEVector kLightDirection(0.3f, 1.0f, -0.4f); // travel direction
inline const GEColor kLightColor(0.9f, 0.8f, 0.7f);
inline const GEColor kAmbient(0.25f, 0.2f, 0.15f);

// Texel (x, y) of the 4 x 4 checker, A8R8G8B8.
inline uint32_t Texel(unsigned x, unsigned y) { return ((x + y) & 1) ? 0xFFF0C040u : 0xFF4080E0u; }

// Vertex colour of grid vertex (i, j), packed A8R8G8B8.
inline GEColor VertexColor(unsigned long i, unsigned long j)
{
    return GEColor(0.3f + 0.2f * float(i), 0.9f - 0.15f * float(j), 0.5f + 0.1f * float((i + j) % 3));
}

struct Mesh {
    std::unique_ptr<GEVertexBuffer> vertices;
    std::unique_ptr<GEIndexBuffer> indices;
};

// A square mesh centred at (cx, kDepth, cz), half size h, facing the camera.
inline Mesh MakeMesh(DX8Rasterizer& r, float cx, float cz, float h)
{
    Mesh m;
    m.vertices.reset(r.CreateVertexBuffer(3, kGrid * kGrid, 0));
    m.indices.reset(r.CreateIndexBuffer((kGrid - 1) * (kGrid - 1) * 6, 0));
    m.vertices->Lock();
    for (unsigned long j = 0; j < kGrid; ++j)
        for (unsigned long i = 0; i < kGrid; ++i) {
            const float u = float(i) / float(kGrid - 1), v = float(j) / float(kGrid - 1);
            m.vertices->SetVertex(VertexColor(i, j), GE3DPoint(cx - h + 2 * h * u, kDepth, cz + h - 2 * h * v),
                                  GEVector(0.0f, -1.0f, 0.0f), GETextureCoordinate(u, v), 1.0f, j * kGrid + i);
        }
    m.vertices->Unlock();
    m.indices->Lock();
    unsigned long k = 0;
    for (unsigned long j = 0; j + 1 < kGrid; ++j)
        for (unsigned long i = 0; i + 1 < kGrid; ++i) {
            const unsigned long a = j * kGrid + i, b = a + 1, c = a + kGrid, d = c + 1;
            for (unsigned long index : {a, b, c, c, b, d}) m.indices->SetIndex(k++, index);
        }
    m.indices->Unlock();
    return m;
}

// A 4 x 4 checker texture with point sampling, modulated by the diffuse colour.
inline GETexture* MakeChecker(GEScreen* screen, GETextureManager& manager)
{
    GESurfaceDescription d;
    d.mKind = 1;
    d.mWidth = d.mHeight = 4;
    GESurface* surface = nullptr;
    if (screen->CreateSurface(d, surface) != 0) return nullptr;
    surface->Lock();
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x) {
            const uint32_t t = Texel(x, y);
            std::memcpy(surface->GetMemoryAddress() + y * surface->GetBytesPerRow() + 4 * x, &t, 4);
        }
    surface->Unlock();
    GETexture* texture = manager.MakeTexture(surface);
    surface->Dereference();
    texture->SetStageMinFilterMode(1, 0);
    texture->SetStageMagFilterMode(1, 0);
    texture->SetStageMipFilterMode(0, 0);
    texture->Reference();
    return texture;
}

// The camera, light and states of the scene.
inline void SetUpFrame(DX8Rasterizer& r, unsigned long width, unsigned long height)
{
    GEViewport viewport(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(float(width), float(height))), GETransformation(),
                        1.0f, 100.0f, kFieldOfView);
    viewport.ComputeMatrices();
    viewport.ComputePlanes();
    r.SetViewport(viewport, 0);
    r.RemoveAllLights(0);
    GELight light;
    light.SetStyle(1);
    light.SetColor(kLightColor);
    light.SetDirection(kLightDirection);
    unsigned long slot = 0;
    r.AddLight(light, 0, slot);
    r.SetAmbientColor(kAmbient, 0);
    r.SetLighting(1, 0);
    r.SetShadingColorSource(1, 0);
    r.SetZBuffer(3, 0);
    r.SetZCompare(2, 0);
    r.SetCulling(0);
}

} // namespace scene
