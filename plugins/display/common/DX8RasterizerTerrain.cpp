// The terrain passes: the mesh interface of the mesh for this rasterizer and
// screen, the common shader constants, then every batch of one of its lists
// copied into the screen's shader rings and drawn with one indexed draw.

#include <cstring>
#include <new>

#include "DX8MeshInterface.h"
#include "DX8Rasterizer.h"
#include "corvane/error/ESError.h"
#include "corvane/graphics/GETerrainMesh.h"

namespace {
using RS = d3d::RS;

// Returns 1 so that a caller can record a device error and return the failure in one expression.
long Native(d3d::Result r)
{
    ESRecordNativeError(static_cast<unsigned long>(r));
    return 1;
}

// Vertex shader class of the bump-mapped terrain shaders (their second
// stream carries the texture-space vectors).
constexpr unsigned long kBumpMappedTerrainClass = 6;
// Number 43 must stay in step with the "Terrain Map Edge" entry of the built-in vertex shader
// files.
constexpr unsigned long kMapEdgeShader = 43;
// Numbers 4 and 5 lie in the range whose slots hold format codes, so they need no shader file and
// can stand in when one was not created.
constexpr unsigned long kFixedStdColorShader = 4;   // 36-byte vertices
constexpr unsigned long kFixedDoubleUVShader = 5;   // 44-byte vertices
} // namespace

// Gives null when memory runs out instead of throwing.
GEMeshInterface* DX8Rasterizer::CreateMeshInterface(GETerrainMesh* mesh, unsigned long screen)
{
    return new (std::nothrow) DX8MeshInterface(mesh, this, screen);
}

// ------------------------------------------------------------------ rings

long DX8Rasterizer::VSLockTerrainVBs(unsigned long count, bool twoStreams, unsigned long screen,
                                     unsigned char*& stream0, unsigned char*& stream1)
{
    DX8RScreen& s = DX(screen);
    stream0 = stream1 = nullptr;
    void* data = nullptr;
    // The ring lock settles the position of the first stream; the second stream is then placed by
    // it.
    if (const long r = LockRing(s, kDX8TerrainVB0, count, screen, data); r != 0) return r;
    stream0 = static_cast<unsigned char*>(data);
    if (!twoStreams) return 0;
    DynamicSlot& first = s.mDynamic[kDX8TerrainVB0];
    DynamicSlot& second = s.mDynamic[kDX8TerrainVB1];
    // One draw call applies a single base vertex to both streams, so a vertex and its vectors must
    // have the same position in the two buffers.
    second.position = first.position;
    second.discardNext = false;
    auto* vb = static_cast<d3d::VertexBuffer*>(second.buffer);
    uint8_t* p = nullptr;
    d3d::Result r = d3d::Result(1);
    // Lock takes bytes: position 100 with 24-byte elements starts at 2400. Discard is used only at
    // position 0; further on, NoOverwrite promises the device that vertices of earlier draws are
    // left alone.
    if (vb != nullptr)
        r = vb->Lock(static_cast<uint32_t>(first.position * second.element), static_cast<uint32_t>(count * second.element),
                     &p, first.position == 0 ? d3d::Lock::Discard : d3d::Lock::NoOverwrite);
    if (vb == nullptr || d3d::Failed(r)) {
        if (vb != nullptr) ESRecordNativeError(static_cast<unsigned long>(r));
        // The first stream is already locked at this point, so it is released to leave neither
        // buffer locked after a failure.
        static_cast<d3d::VertexBuffer*>(first.buffer)->Unlock();
        stream0 = nullptr;
        return 1;
    }
    stream1 = p;
    return 0;
}

// Must be given the same twoStreams as the lock.
long DX8Rasterizer::VSUnlockTerrainVBs(bool twoStreams, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    long result = 0;
    // A failure on the first stream does not end the loop, so the second one is still unlocked;
    // the result is 1 if either failed.
    for (const unsigned long slot : {static_cast<unsigned long>(kDX8TerrainVB0), static_cast<unsigned long>(kDX8TerrainVB1)}) {
        if (slot == kDX8TerrainVB1 && !twoStreams) break;
        auto* vb = static_cast<d3d::VertexBuffer*>(s.mDynamic[slot].buffer);
        if (vb == nullptr) {
            result = 1;
            continue;
        }
        if (const d3d::Result r = vb->Unlock(); d3d::Failed(r)) result = Native(r);
    }
    return result;
}

// Water has a ring of its own because positions count whole vertices, and its vertices are 44
// bytes instead of 36.
long DX8Rasterizer::VSLockWaterVB(unsigned long count, unsigned long screen, unsigned char*& vertices)
{
    void* data = nullptr;
    const long r = LockRing(DX(screen), kDX8WaterVB, count, screen, data);
    vertices = static_cast<unsigned char*>(data);
    return r;
}

long DX8Rasterizer::VSUnlockWaterVB(unsigned long screen)
{
    auto* vb = static_cast<d3d::VertexBuffer*>(DX(screen).mDynamic[kDX8WaterVB].buffer);
    if (vb == nullptr) return 1;
    const d3d::Result r = vb->Unlock();
    return d3d::Failed(r) ? Native(r) : 0;
}

// The count is in indices, not triangles.
long DX8Rasterizer::VSLockIndexBuffer(unsigned long count, unsigned long screen, uint16_t*& indices)
{
    void* data = nullptr;
    const long r = LockRing(DX(screen), kDX8VSIndexBuffer, count, screen, data);
    indices = static_cast<uint16_t*>(data);
    return r;
}

long DX8Rasterizer::VSUnlockIndexBuffer(unsigned long screen)
{
    auto* ib = static_cast<d3d::IndexBuffer*>(DX(screen).mDynamic[kDX8VSIndexBuffer].buffer);
    if (ib == nullptr) return 1;
    const d3d::Result r = ib->Unlock();
    return d3d::Failed(r) ? Native(r) : 0;
}

// ------------------------------------------------------------------ common steps

DX8MeshInterface* DX8Rasterizer::AcquireMeshInterface(GETerrainMesh& mesh, unsigned long screen)
{
    // Returns null if there is nothing to draw with: no map, no such screen, no device or no
    // fitting interface. Otherwise the caller holds a reference and must call Dereference.
    GEMeshInterfaceMap* map = mesh.GetInterfaceMap();
    if (map == nullptr || screen >= GetDXScreenCount() || DX(screen).mDevice == nullptr) return nullptr;
    GEMeshInterface* found = map->GetInterface(this, screen);
    if (found == nullptr) return nullptr;
    auto* mine = dynamic_cast<DX8MeshInterface*>(found);
    // An interface of another kind is not handed out, so its reference has to be released here.
    if (mine == nullptr) found->Dereference();
    return mine;
}

void DX8Rasterizer::OpenTerrainPass(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    Set3DMode(screen);
    s.mDevice->SetRenderState(RS::Clipping, 1);
    // Terrain lies in world space: the fixed-function path draws it with an
    // identity world transform, the shaders get it through c4 to c11.
    ResetDeviceTransforms(screen);
    // Four registers per matrix: c4 to c7 take the view projection and c8 to c11 the camera
    // inverse.
    GERasterizer::SetVertexShaderConstant(4, s.mViewProjection, screen, false);
    GERasterizer::SetVertexShaderConstant(8, Record(screen)->mViewport.GetCameraInverse(), screen, false);
    // Terrain needs no model space, so the transformation is the identity; base 0 puts the up
    // vector in c30 and the lights from c31 on.
    UpdateLightsIntoModelSpace(GETransformation(), 1.0f, screen, true, 0);
    UpdateVertexShaderConstants(screen);
    // The light step sets pixel constant 2 but uploads only the vertex constants, so the pixel
    // side is sent here.
    UpdatePixelShaderConstants(screen);
}

// Switches to a fixed shader if the selected one was never created, which shows as 0 or a format
// code in its slot. If number 43 failed to load, a stride of 36 selects 4 and the call returns 43.
// Callers use the returned number to restore the selection.
unsigned long DX8Rasterizer::UseDrawableVertexShader(unsigned long stride, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    const unsigned long current = GetVertexShader(screen);
    const bool created = current < 384 && s.mVertexShaders[current] != 0 && !IsFormatCodeHandle(s.mVertexShaders[current]);
    const unsigned long fixed = stride == 36 ? kFixedStdColorShader : kFixedDoubleUVShader;
    if (!created && current != fixed) SetVertexShader(fixed, screen);
    return current;
}

// Copies one batch into the rings and draws it. Returns 1 if a lock or a binding fails. A batch
// that is empty or above the limits is skipped with 0, and a failed draw is recorded but also
// returns 0.
long DX8Rasterizer::DrawTerrainBatch(const void* vertices, const void* vectors, unsigned long stride,
                                     const uint16_t* indices, unsigned long vertexCount, unsigned long indexCount,
                                     unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // Indices beyond the last whole triangle are dropped by the division: 100 indices draw 33
    // triangles.
    const unsigned long v = vertexCount, t = indexCount / 3;
    if (v < 1 || v > kDX8TerrainBatchVertices || t < 1 || t > kDX8TerrainBatchTriangles) return 0;
    const bool water = stride == 44;
    const bool two = vectors != nullptr;
    const unsigned long slot = water ? kDX8WaterVB : kDX8TerrainVB0;
    unsigned char* p0 = nullptr;
    unsigned char* p1 = nullptr;
    const long locked = water ? VSLockWaterVB(v, screen, p0) : VSLockTerrainVBs(v, two, screen, p0, p1);
    if (locked != 0) return 1;
    // Read after the lock, which settles where the batch goes, and before the position moves on at
    // the end.
    const unsigned long base = s.mDynamic[slot].position;
    std::memcpy(p0, vertices, v * stride);
    if (two) std::memcpy(p1, vectors, v * sizeof(D3DVERTEX_TERRAIN_STREAM1));
    if (water)
        VSUnlockWaterVB(screen);
    else
        VSUnlockTerrainVBs(two, screen);
    // The vertices are in place but their position has not moved yet, so if this lock fails the
    // next batch takes the same space.
    uint16_t* ip = nullptr;
    if (VSLockIndexBuffer(3 * t, screen, ip) != 0) return 1;
    const unsigned long start = s.mDynamic[kDX8VSIndexBuffer].position;
    std::memcpy(ip, indices, 3 * t * sizeof(uint16_t));
    VSUnlockIndexBuffer(screen);

    long result = SetStreamSource(0, static_cast<d3d::VertexBuffer*>(s.mDynamic[slot].buffer), uint32_t(stride), screen);
    if (result == 0 && two)
        result = SetStreamSource(1, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8TerrainVB1].buffer), 24, screen);
    // The base is added to the indices by the device, so a batch keeps its own numbering from 0:
    // with base 100, index 5 reads vertex 105.
    if (result == 0)
        result = SetIndices(static_cast<d3d::IndexBuffer*>(s.mDynamic[kDX8VSIndexBuffer].buffer), uint32_t(base), screen);
    if (result != 0) return 1;
    Record(screen)->mScenePolys += t;
    if (const d3d::Result r = s.mDevice->DrawIndexedPrimitive(d3d::PrimitiveType::TriangleList, 0, uint32_t(v),
                                                              uint32_t(start), uint32_t(t));
        d3d::Failed(r))
        ESRecordNativeError(static_cast<unsigned long>(r));
    // Moves past the data even if the draw failed. 100 vertices and 50 triangles advance the
    // vertex ring by 100 and the index ring by 150.
    s.mDynamic[slot].position += v;
    // Keeps the second stream level with the first for the next batch.
    if (two) s.mDynamic[kDX8TerrainVB1].position = s.mDynamic[slot].position;
    s.mDynamic[kDX8VSIndexBuffer].position += 3 * t;
    return 0;
}

// Draws the materials of one list slice by slice and stops at the first batch that reports a
// failure.
long DX8Rasterizer::DrawTerrainList(DX8MeshInterface& mesh, TerrainList list, unsigned long screen, bool bumpMapped)
{
    const auto terrainList = [&](TerrainPolygonList& polygons, bool textured) -> long {
        for (auto& [key, material] : polygons) {
            // A material emptied by the last rebuild keeps its slot for the
            // next one, but the texture it was keyed by may be gone with the
            // textures that rebuild let go of: it is never bound.
            if (material->GetVertexCount() == 0) continue;
            // Fog of war and caustics come with textured false: they are drawn with the texture
            // and blending that the caller has set.
            if (textured) {
                SetTexture(key.second, screen);
                // Blend layers are set apart only in the main terrain list; the edge list uses the
                // plain setting for all its materials.
                if (list == TerrainList::kTerrain && material->GetIsBlendLayer())
                    SetBlending(4, 5, screen);
                else
                    SetBlending(1, 0, screen);
            }
            // Decided for each material, so one pass can mix batches with one and two streams.
            const bool vectors = bumpMapped && material->GetKeepsVectors();
            for (unsigned long i = 0; i < material->GetSliceCount(); ++i) {
                const auto slice = material->GetSlice(i);
                // The slice's vertices are copied from firstVertex on, so its indices have to
                // count from there and not from the start of the material.
                const long r = DrawTerrainBatch(material->GetVertices() + slice.firstVertex,
                                                vectors ? material->GetVectors() + slice.firstVertex : nullptr, 36,
                                                material->GetIndices() + slice.firstIndex, slice.vertexCount,
                                                slice.indexCount, screen);
                if (r != 0) return r;
            }
        }
        return 0;
    };
    // Sets neither texture nor blending, so the caller's apply. Empty slices need no test here
    // because DrawTerrainBatch skips them.
    const auto waterList = [&](WaterPolygonList& polygons) -> long {
        for (auto& [key, material] : polygons)
            for (unsigned long i = 0; i < material->GetSliceCount(); ++i) {
                const auto slice = material->GetSlice(i);
                const long r = DrawTerrainBatch(material->GetVertices() + slice.firstVertex, nullptr, 44,
                                                material->GetIndices() + slice.firstIndex, slice.vertexCount,
                                                slice.indexCount, screen);
                if (r != 0) return r;
            }
        return 0;
    };
    switch (list) {
    case TerrainList::kTerrain: return terrainList(mesh.GetTerrainPolygons(), true);
    case TerrainList::kEdge: return terrainList(mesh.GetTerrainEdgePolygons(), true);
    case TerrainList::kFogOfWar: return terrainList(mesh.GetFogOfWarPolygons(), false);
    case TerrainList::kCaustic: return terrainList(mesh.GetWaterCausticPolygons(), false);
    case TerrainList::kWater: return waterList(mesh.GetWaterPolygons());
    case TerrainList::kShoreLine: return waterList(mesh.GetShoreLinePolygons());
    case TerrainList::kShoreWave: return waterList(mesh.GetShoreWavePolygons());
    }
    return 0;
}

// ------------------------------------------------------------------ passes

long DX8Rasterizer::DrawTerrain(GETerrainMesh& mesh, unsigned long screen)
{
    DX8MeshInterface* mi = AcquireMeshInterface(mesh, screen);
    if (mi == nullptr) return 0;
    OpenTerrainPass(screen);
    const unsigned long shader = GetVertexShader(screen);
    // Judged by the shader the caller selected, before a fixed one may replace it.
    const bool bump = shader < 384 && GERasterizer::GetVertexShaderClass(shader) == kBumpMappedTerrainClass;
    const unsigned long restore = UseDrawableVertexShader(36, screen);
    // False if the fixed shader has taken over. That one reads a single stream, so the vectors are
    // then not passed.
    const bool drawable = GetVertexShader(screen) == shader;
    DrawTerrainList(*mi, TerrainList::kTerrain, screen, bump && drawable);
    if (restore != GetVertexShader(screen)) SetVertexShader(restore, screen);
    TerrainPolygonList& edge = mi->GetTerrainEdgePolygons();
    // The edge is drawn only if its list holds exactly one material and that material has
    // vertices; no entry, or two and more, skip it.
    if (edge.size() == 1 && edge.begin()->second->GetVertexCount() >= 1) DrawTerrainEdge(mi, screen);
    // Gives back the reference from AcquireMeshInterface. The pass returns 0 even if a batch
    // failed.
    mi->Dereference();
    return 0;
}

long DX8Rasterizer::DrawTerrainEdge(DX8MeshInterface* mesh, unsigned long screen)
{
    if (mesh == nullptr) return 0;
    // Both shader numbers and the fog value are put back at the end. The blending set below is
    // not, so whatever is drawn next must choose its own.
    const unsigned long vertexShader = GetVertexShader(screen);
    const unsigned long pixelShader = GetPixelShader(screen);
    GERFogAttributes fog;
    GetFogAttributes(fog, screen);
    SetBlending(1, 0, screen);
    SetFogValue(0.0f, screen);
    // Sends pending constants after the fog value has changed, so that they reach the device
    // before the edge is drawn; the same is done once the value is restored.
    UpdateVertexShaderConstants(screen);
    SetVertexShader(kMapEdgeShader, screen);
    SetPixelShader(0, screen);
    // The returned number is not needed, because the shader saved at the top is restored in either
    // case.
    UseDrawableVertexShader(36, screen);
    DrawTerrainList(*mesh, TerrainList::kEdge, screen, false);
    SetVertexShader(vertexShader, screen);
    SetPixelShader(pixelShader, screen);
    SetFogValue(fog.mValue, screen);
    UpdateVertexShaderConstants(screen);
    return 0;
}

// The passes that differ only in their list and vertex size.
#define DX8_TERRAIN_SIMPLE_PASS(NAME, LIST, STRIDE, REPORTS)                                                    \
    long DX8Rasterizer::NAME(GETerrainMesh& mesh, unsigned long screen)                                          \
    {                                                                                                            \
        DX8MeshInterface* mi = AcquireMeshInterface(mesh, screen);                                              \
        if (mi == nullptr) return 0;                                                                             \
        OpenTerrainPass(screen);                                                                                 \
        const unsigned long restore = UseDrawableVertexShader(STRIDE, screen);                                  \
        const long r = DrawTerrainList(*mi, LIST, screen, false);                                               \
        if (restore != GetVertexShader(screen)) SetVertexShader(restore, screen);                               \
        mi->Dereference();                                                                                       \
        return (REPORTS) ? r : 0;                                                                                \
    }

// The stride chooses both the fixed shader and the ring, so it must fit the list: 36 for the
// terrain lists, 44 for the water lists. These passes bind no texture of their own. Fog of war and
// water return the batch result; the other three return 0 whatever happens.
DX8_TERRAIN_SIMPLE_PASS(DrawTerrainFogOfWar, TerrainList::kFogOfWar, 36, true)
DX8_TERRAIN_SIMPLE_PASS(DrawTerrainWaterCaustic, TerrainList::kCaustic, 36, false)
DX8_TERRAIN_SIMPLE_PASS(DrawTerrainWater, TerrainList::kWater, 44, true)
DX8_TERRAIN_SIMPLE_PASS(DrawTerrainShoreLine, TerrainList::kShoreLine, 44, false)
DX8_TERRAIN_SIMPLE_PASS(DrawTerrainShoreWaves, TerrainList::kShoreWave, 44, false)

#undef DX8_TERRAIN_SIMPLE_PASS
