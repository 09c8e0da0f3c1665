#pragma once
// The vertex buffers the effect batches share, one per vertex format (3 for
// ground patches and models, 7 for quads). A batch binds its texture,
// reserves room for the vertices it wants, writes its instances' vertices
// and is drawn in as few calls as the buffer allows; when the room after the
// vertices already drawn is too small for what the batch wants, the buffer
// is started afresh with a discarding lock, so that no lock ever passes the
// end of the buffer. Used by the graphics thread alone.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEVector.h"

class GERasterizer;
class GETexture;
class GETransformation;
class GEVertexArray;
class GEVertexBuffer;

class RTSEffectVertexBuffers {
public:
    static constexpr uint32_t kLayerCount = 8;
    static constexpr uint32_t kFormatCount = 8;

    struct Record {
        GEVertexBuffer* mVertexBuffer = nullptr; // owned
        GETexture* mTexture = nullptr;           // one reference while bound
        uint32_t mCommittedPrimitives = 0;
        uint32_t mCommittedVertices = 0;
        uint32_t mLockedVertices = 0;
        uint32_t mWantedVertices = 0;
        uint32_t mBatchPrimitives = 0;
        uint32_t mBatchVertices = 0;
        uint32_t mConstantBlocks = 0;
        bool mValid = false;
    };

    // The vertex format of a layer and its capacity.
    static uint32_t FormatOf(uint32_t layer);
    static uint32_t MostVertices(uint32_t format);
    static uint32_t MostPrimitives(uint32_t format);
    static uint32_t LockSize(uint32_t format);

    static void Create(GERasterizer& rasterizer, uint32_t screen);
    static void Release();
    static void Bind(GETexture* texture, uint32_t layer, uint32_t verticesWanted);
    static void Unbind(uint32_t layer);
    // Stage 0 of the batch's texture as the layer draws it (modulated colour
    // and alpha, or added colour for blend mode 2; linear filtering, point
    // mip levels, the layer's mip-map bias and addressing); stage 1 off.
    // Nothing while the layer's buffer is not made or without a texture.
    static void SetLayerTextureStages(GETexture* texture, uint32_t layer, uint32_t blendMode);
    static void Reserve(uint32_t layer, uint32_t verticesWanted);
    static bool EnsureRoom(GERasterizer& rasterizer, uint32_t layer, uint32_t vertices, uint32_t primitives,
                           uint32_t screen);
    static void Flush(GERasterizer& rasterizer, uint32_t layer, uint32_t screen, bool reserve);
    // One quad (six vertices) of the unit quad under the transformation.
    static void WriteQuad(GERasterizer& rasterizer, const GETransformation& transformation, const float colour[3],
                          float opacity, uint32_t layer, uint32_t screen);
    // One corner of a ground patch's tile: position, normal, texture
    // coordinates.
    struct TileCorner {
        GE3DPoint mPoint;
        GEVector mNormal{0.0f, 0.0f, 1.0f};
        float mUV[2] = {0.0f, 0.0f};
    };
    // One tile of a moving patch: the corners (x, y), (x, y + 1),
    // (x + 1, y + 1), (x + 1, y) as two triangles, all of one colour.
    static void WriteTileQuad(GERasterizer& rasterizer, const TileCorner corners[4], const float colour[3],
                              float opacity, uint32_t layer, uint32_t screen);
    // A fixed patch's first count built vertices (a triangle list), as they
    // are; nothing when they do not fit in one batch.
    static void WriteVertices(GERasterizer& rasterizer, const GEVertexArray& vertices, uint32_t count,
                              uint32_t layer, uint32_t screen);
    static void ResetCounters();
    static const Record& GetRecord(uint32_t format);
};
