/*
 * Collects effect triangles in shared vertex buffers and draws them in batches, one record per
 * vertex format. Bind sets the texture and reserves room, the writers append vertices behind the
 * committed part, and Flush draws the open batch and commits it. A writer that finds too little
 * room flushes and reserves again by itself. Layers with the same format share a record, so a
 * batch must be flushed before another layer or texture uses that record.
 */
#include "halvenmoor/effects/RTSEffectVertexBuffers.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVertexBuffer.h"

namespace {

RTSEffectVertexBuffers::Record gRecords[RTSEffectVertexBuffers::kFormatCount];

// Draw state of one layer. format selects the shared record and quadSet the row of kNormals that
// WriteQuad uses.
struct LayerSettings {
    uint32_t format, zBuffer, culling, fog, quadSet;
    uint32_t addressing;
    float mipMapBias;
};
constexpr LayerSettings kLayers[RTSEffectVertexBuffers::kLayerCount] = {
    {3, 2, 2, 1, 1, 0, -1.0f}, {3, 2, 2, 1, 1, 0, -1.0f}, {3, 2, 2, 1, 1, 0, -1.0f}, {7, 2, 0, 1, 1, 2, 0.0f},
    {7, 2, 0, 1, 1, 2, 0.0f},  {7, 0, 0, 0, 0, 2, 0.0f},  {3, 2, 1, 1, 1, 2, 0.0f},  {3, 2, 1, 1, 1, 2, 0.0f},
};

// About 1 / sqrt(3), which gives the diagonal normals unit length.
constexpr float kK = 0.57735f;
// A square of side 1 around the origin in the plane y = 0; the transformation passed to WriteQuad
// gives it its size and place.
const GE3DPoint kCorners[4] = {{-0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, -0.5f}, {-0.5f, 0.0f, -0.5f}};
const GETextureCoordinate kUV[4] = {GETextureCoordinate(0.0f, 0.0f), GETextureCoordinate(1.0f, 0.0f),
                                    GETextureCoordinate(1.0f, 1.0f), GETextureCoordinate(0.0f, 1.0f)};
const GEVector kNormals[2][4] = {
    {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{-kK, kK, kK}, {kK, kK, kK}, {kK, kK, -kK}, {-kK, kK, -kK}},
};
const GEVector kLight(0.0f, 0.0f, -1.0f);

// Null for a layer out of range or a format without a vertex buffer. A successful EnsureRoom has
// already ruled out both, so the writers use the result unchecked after it.
RTSEffectVertexBuffers::Record* RecordOf(uint32_t layer)
{
    if (layer >= RTSEffectVertexBuffers::kLayerCount) return nullptr;
    RTSEffectVertexBuffers::Record& r = gRecords[kLayers[layer].format];
    return r.mValid ? &r : nullptr;
}

uint32_t Channel(float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

} // namespace

uint32_t RTSEffectVertexBuffers::FormatOf(uint32_t layer) { return layer < kLayerCount ? kLayers[layer].format : 3; }
// Three vertices for each primitive that MostPrimitives allows, as triangles don't share vertices.
uint32_t RTSEffectVertexBuffers::MostVertices(uint32_t format) { return format == 7 ? 3072 : 30720; }
uint32_t RTSEffectVertexBuffers::MostPrimitives(uint32_t format) { return format == 7 ? 1024 : 10240; }
// Zero makes Reserve lock the whole rest of the buffer.
uint32_t RTSEffectVertexBuffers::LockSize(uint32_t format) { return format == 7 ? 0 : 30720; }

// An unknown format gets record 0, which stays empty because no layer uses format 0.
const RTSEffectVertexBuffers::Record& RTSEffectVertexBuffers::GetRecord(uint32_t format)
{
    return gRecords[format < kFormatCount ? format : 0];
}

void RTSEffectVertexBuffers::Create(GERasterizer& rasterizer, uint32_t screen)
{
    Release();
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        Record& r = gRecords[kLayers[layer].format];
        // Several layers map to one format, so its buffer is created just once; after a failed
        // creation the next layer of that format tries again.
        if (r.mVertexBuffer != nullptr) continue;
        const uint32_t format = kLayers[layer].format;
        r.mVertexBuffer = rasterizer.CreateVertexBuffer(format, MostVertices(format), screen);
        r.mValid = r.mVertexBuffer != nullptr;
    }
}

void RTSEffectVertexBuffers::Release()
{
    for (Record& r : gRecords) {
        if (r.mTexture != nullptr) r.mTexture->Dereference();
        delete r.mVertexBuffer;
        // Resetting the record clears its pointers, so a second call finds nothing to release.
        r = Record();
    }
}

// Replaces the record's texture and reserves room, but doesn't draw. Flush first: a batch still
// open would be drawn with the new texture.
void RTSEffectVertexBuffers::Bind(GETexture* texture, uint32_t layer, uint32_t verticesWanted)
{
    Record* r = RecordOf(layer);
    if (r == nullptr) return;
    // The new reference comes before the old one is dropped, so binding the same texture again
    // cannot free it in between.
    if (texture != nullptr) texture->Reference();
    if (r->mTexture != nullptr) r->mTexture->Dereference();
    r->mTexture = texture;
    Reserve(layer, verticesWanted);
}

void RTSEffectVertexBuffers::SetLayerTextureStages(GETexture* texture, uint32_t layer, uint32_t blendMode)
{
    Record* r = RecordOf(layer);
    if (r == nullptr || !r->mValid || texture == nullptr) return;
    const LayerSettings& s = kLayers[layer];
    texture->SetStageAlphaMode(5, 2, 2, 0);
    // Blend mode 2 adds the texture's colour to the vertex colour.
    texture->SetStageColorMode(5, 2, blendMode == 2 ? 5 : 2, 0);
    texture->SetStageMinFilterMode(2, 0);
    texture->SetStageMagFilterMode(2, 0);
    texture->SetStageMipFilterMode(1, 0);
    texture->SetStageMipMapBias(s.mipMapBias, 0);
    texture->SetStageTextureCoordIndex(0, 0);
    texture->SetStageTextureAddressingMode(s.addressing, 0);
    texture->SetStageColorMode(999, 1);
}

void RTSEffectVertexBuffers::Unbind(uint32_t layer)
{
    Record* r = RecordOf(layer);
    if (r == nullptr || r->mTexture == nullptr) return;
    r->mTexture->Dereference();
    r->mTexture = nullptr;
}

// Locks room for the coming vertices behind the committed part, or starts again at the beginning
// when the rest is too small. In format 3 with 30000 vertices committed, 720 are free: a wish for
// 600 locks at 30000, while a wish for 1200 restarts at 0.
void RTSEffectVertexBuffers::Reserve(uint32_t layer, uint32_t verticesWanted)
{
    if (layer == 6 || layer == 7) return;
    Record* r = RecordOf(layer);
    if (r == nullptr) return;
    const uint32_t format = kLayers[layer].format;
    const uint32_t most = MostVertices(format);
    const uint32_t used = r->mCommittedVertices + r->mBatchVertices;
    const uint32_t freeVertices = most > used ? most - used : 0;
    const uint32_t lock = std::min(LockSize(format), verticesWanted);
    // The room is compared with what the batch wants (a lock of size 0 takes
    // the rest of the buffer), so the committed part never grows past it.
    const uint32_t needed = std::min(std::max(lock, std::min(verticesWanted, 6u)), most);
    // The buffer may still be locked from an earlier reservation, which has to end before the next
    // lock.
    if (r->mVertexBuffer->GetIsLocked()) r->mVertexBuffer->Unlock();
    if (needed <= freeVertices && r->mCommittedVertices > 0) {
        r->mVertexBuffer->Lock(r->mCommittedVertices, lock);
    } else {
        r->mVertexBuffer->Lock(lock);
        r->mCommittedVertices = 0;
        r->mCommittedPrimitives = 0;
    }
    // A lock of size 0 covers the rest of the buffer, so the limit the writers must respect is
    // worked out here.
    r->mLockedVertices = lock == 0 ? most - r->mCommittedVertices : lock;
    r->mWantedVertices = verticesWanted;
    r->mConstantBlocks = 0;
}

// Makes room for the given vertices, flushing the open batch if needed; on false the caller must
// write nothing. Amounts larger than the format's whole buffer are refused before anything is
// flushed.
bool RTSEffectVertexBuffers::EnsureRoom(GERasterizer& rasterizer, uint32_t layer, uint32_t vertices,
                                        uint32_t primitives, uint32_t screen)
{
    Record* r = RecordOf(layer);
    if (r == nullptr) return false;
    const uint32_t format = kLayers[layer].format;
    if (vertices > MostVertices(format) || primitives > MostPrimitives(format)) return false;
    // Quads of format 7 each take a constant block of their own: one per draw.
    const bool ownCall = format == 7 && r->mBatchVertices != 0;
    if (ownCall || r->mBatchVertices + vertices > r->mLockedVertices ||
        r->mCommittedPrimitives + r->mBatchPrimitives + primitives > MostPrimitives(format))
        Flush(rasterizer, layer, screen, true);
    // Checked again because the new lock follows the remaining wanted count, which may be smaller
    // than this request.
    return r->mBatchVertices + vertices <= r->mLockedVertices;
}

// Draws the open batch with the layer's settings and moves it to the committed part. An empty
// batch draws nothing, but with reserve set it still gets a new lock.
void RTSEffectVertexBuffers::Flush(GERasterizer& rasterizer, uint32_t layer, uint32_t screen, bool reserve)
{
    Record* r = RecordOf(layer);
    if (r == nullptr) return;
    if (r->mBatchPrimitives != 0 && r->mBatchVertices != 0) {
        r->mVertexBuffer->Unlock();
        const LayerSettings& s = kLayers[layer];
        rasterizer.SetCulling(s.culling);
        rasterizer.SetZBuffer(s.zBuffer, screen);
        rasterizer.SetFog(s.fog, screen);
        rasterizer.SetShadingColorSource(1, screen);
        rasterizer.SetZCompare(2, screen);
        rasterizer.Draw(*r->mVertexBuffer, r->mTexture, r->mCommittedVertices, r->mBatchPrimitives, screen);
        // The draw starts at the committed count, so the count may grow only afterwards: 600
        // committed and 12 in the batch draws from 600 and leaves 612.
        r->mCommittedPrimitives += r->mBatchPrimitives;
        r->mCommittedVertices += r->mBatchVertices;
        // Nothing is locked now, so the next EnsureRoom has to reserve before a writer can
        // continue.
        r->mLockedVertices = 0;
        r->mBatchPrimitives = r->mBatchVertices = r->mConstantBlocks = 0;
    }
    if (reserve) Reserve(layer, r->mWantedVertices);
}

// Writes the unit quad untransformed and puts its transformation in a constant of the vertex
// buffer; each vertex carries that constant's index. Drops the quad when there is no room.
void RTSEffectVertexBuffers::WriteQuad(GERasterizer& rasterizer, const GETransformation& transformation,
                                       const float colour[3], float opacity, uint32_t layer, uint32_t screen)
{
    if (!EnsureRoom(rasterizer, layer, 6, 2, screen)) return;
    Record& r = *RecordOf(layer);
    // The first quad of a batch uses constant 10 and the next 14. Format 7 flushes between quads,
    // so there it is 10 each time.
    const uint32_t constant = 4 * r.mConstantBlocks + 10;
    r.mVertexBuffer->SetConstant(constant, transformation);
    const uint32_t packed = Channel(opacity) << 24 | Channel(colour[0]) << 16 | Channel(colour[1]) << 8 |
                            Channel(colour[2]);
    GETransformation transpose;
    // For a rotation the transpose is the inverse, so this turns the light direction into the
    // quad's own space; Normalize then takes out any scale.
    transformation.MakeTranspose(transpose);
    GEVector light;
    transpose.Apply(kLight, light);
    light.Normalize();
    // Copies the index into all four bytes: 10 becomes 0x0A0A0A0A.
    const uint32_t repeated = constant * 0x01010101u;
    const uint32_t set = kLayers[layer].quadSet;
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int v = 0; v < 6; ++v) {
        const int c = kOrder[v];
        r.mVertexBuffer->SetVertex(kCorners[c], kNormals[set][c], light, kUV[c], r.mBatchVertices + uint32_t(v),
                                   packed, repeated);
    }
    r.mBatchPrimitives += 2;
    r.mBatchVertices += 6;
    // Counts down what the caller announced, so a flush midway reserves only for the remainder. It
    // stops at 0 because the count is unsigned.
    r.mWantedVertices = r.mWantedVertices > 6 ? r.mWantedVertices - 6 : 0;
    r.mConstantBlocks += 1;
}

// Writes corners that already have their final positions, so no constant is needed. Only layers of
// format 3 are accepted.
void RTSEffectVertexBuffers::WriteTileQuad(GERasterizer& rasterizer, const TileCorner corners[4],
                                           const float colour[3], float opacity, uint32_t layer, uint32_t screen)
{
    if (layer >= kLayerCount || kLayers[layer].format != 3) return;
    if (!EnsureRoom(rasterizer, layer, 6, 2, screen)) return;
    Record& r = *RecordOf(layer);
    const uint32_t packed = Channel(opacity) << 24 | Channel(colour[0]) << 16 | Channel(colour[1]) << 8 |
                            Channel(colour[2]);
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int v = 0; v < 6; ++v) {
        const TileCorner& c = corners[kOrder[v]];
        r.mVertexBuffer->SetVertex(GEColor(), c.mPoint, c.mNormal, GETextureCoordinate(c.mUV[0], c.mUV[1]), opacity,
                                   r.mBatchVertices + uint32_t(v), packed);
    }
    r.mBatchPrimitives += 2;
    r.mBatchVertices += 6;
    r.mWantedVertices = r.mWantedVertices > 6 ? r.mWantedVertices - 6 : 0;
}

// Appends a ready-made triangle list, such as a fixed patch, in one piece: if it doesn't fit in an
// empty buffer, none of it is written.
void RTSEffectVertexBuffers::WriteVertices(GERasterizer& rasterizer, const GEVertexArray& vertices, uint32_t count,
                                           uint32_t layer, uint32_t screen)
{
    // Limits the count to the array and rounds it down to whole triangles: 10 becomes 9.
    count = std::min<uint32_t>(count, uint32_t(vertices.GetCount())) / 3 * 3;
    if (count == 0 || layer >= kLayerCount || kLayers[layer].format != 3) return;
    if (!EnsureRoom(rasterizer, layer, count, count / 3, screen)) return;
    Record& r = *RecordOf(layer);
    for (uint32_t i = 0; i < count; ++i) {
        GE3DPoint p;
        GEVector n;
        GETextureCoordinate t;
        vertices.GetPoint(p, i);
        vertices.GetNormal(n, i);
        vertices.GetTextureCoordinate(t, i);
        r.mVertexBuffer->SetVertex(GEColor(), p, n, t, vertices.GetOpacity(i), r.mBatchVertices + i,
                                   vertices.GetPackedColor(i));
    }
    r.mBatchPrimitives += count / 3;
    r.mBatchVertices += count;
    r.mWantedVertices = r.mWantedVertices > count ? r.mWantedVertices - count : 0;
}

// Forgets all progress, including vertices not yet drawn, but keeps buffers and textures. The next
// reservation starts at the beginning of the buffer.
void RTSEffectVertexBuffers::ResetCounters()
{
    for (Record& r : gRecords) {
        r.mCommittedPrimitives = r.mCommittedVertices = r.mLockedVertices = r.mWantedVertices = 0;
        r.mBatchPrimitives = r.mBatchVertices = r.mConstantBlocks = 0;
    }
}
