#pragma once
// The height field of a map: an N x N grid of point slots of which only a
// diamond exists, one record per point (height, quantised normal and
// texture-space vectors, fog-of-war count, two texture layers with their
// corner formats, shore segments). The tile (x, y) is the unit square whose
// lower corner is the point (x, y); its validity is a flag of that point.
//
// Layer 0 of a point holds the texture set the player last saw there, layer
// 1 the one really there. No accessor checks its coordinates: callers test
// GetIsValidPoint / GetIsValidTile / GetIsValidMeshZPoint first wherever a
// position may lie off the mesh.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETMShoreSegment.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/URandom.h"

class FSFile;
class GETextureSet;
template <typename T>
struct U2DPoint;


inline constexpr uint8_t kgeTMFlagValidTile = 1;
inline constexpr uint8_t kgeTMFlagFOWDirty = 2;
inline constexpr uint8_t kgeTMFlagBeingDrawn = 4;

struct GETMVertex {
    GETMVertex() = default;
    GETMVertex(const GETMVertex&) = delete;
    GETMVertex& operator=(const GETMVertex&) = delete;
    ~GETMVertex();

    GETMShoreSegment** mShoreSegments = nullptr;
    float mZ = 0.0f;
    uint16_t mSVectorIndex = 0;
    uint16_t mTVectorIndex = 0;
    uint16_t mNormalIndex = 0;
    uint16_t mReferenceCount = 0;
    uint8_t mTextureSetID[2] = {0, 0};
    uint8_t mBottomLeftFormat[2] = {0, 0};
    uint8_t mBottomRightFormat[2] = {0, 0};
    uint8_t mTopLeftFormat[2] = {0, 0};
    uint8_t mTopRightFormat[2] = {0, 0};
    uint8_t mShoreSegmentCount = 0;
    uint8_t mFlags = 0;
};

class GETerrainMesh {
public:
    // A saved mesh is refused with this code when its sizes are out of range
    // or differ from what the caller expects.
    static constexpr long kBadSavedMesh = 9;
    // The largest number of point rows a saved mesh may have.
    static constexpr unsigned long kMaximumPointRows = 1024;
    // The heights a point may have, above or below the water line: a saved
    // point outside them is damaged.
    static constexpr float kMaximumHeight = 4096.0f;
    // No place of a world on a mesh (a unit, a point it heads for, the
    // camera) lies further than this from the origin on any axis; a read
    // position beyond it is damaged.
    static constexpr float kMaximumCoordinate = 65536.0f;

    GETerrainMesh();
    // Only assignment to itself is supported (the mesh owns its points and
    // texture sets); copying another mesh leaves this one unchanged.
    GETerrainMesh(const GETerrainMesh&) = delete;
    GETerrainMesh& operator=(const GETerrainMesh& other);
    virtual ~GETerrainMesh();

    static GEMeshInterfaceManager* GetInterfaceManager();
    // The same manager, for the display plug-in's device notifications.
    static GEMeshInterfaceManager* const sInterfaceManager;
    GEMeshInterfaceMap* GetInterfaceMap() const { return mInterfaceMap; }
    // The mesh belongs to its map object and is not counted.
    void Reference() {}
    void Dereference() {}
    unsigned long GetReferenceCount() const { return 0; }

    // A flat mesh of the given size (each rounded up to even) at height z.
    void CreateFlatMesh(long width, long height, float z);

    // Sizes.
    unsigned long GetNumberOfPointRows() const { return mNumberOfPointRows; }
    unsigned long GetNumberOfTiles() const { return mNumberOfTiles; }
    long GetWidth() const { return mWidth; }
    long GetHeight() const { return mHeight; }
    void GetValidPointRanges(unsigned long row, long& first, long& last) const
    {
        first = mValidPointRanges[row].first;
        last = mValidPointRanges[row].second;
    }
    void GetValidTileRanges(unsigned long row, long& first, long& last) const
    {
        first = mValidTileRanges[row].first;
        last = mValidTileRanges[row].second;
    }

    // The point record of a slot, null when the slot is empty or off the grid.
    GETMVertex* GetVertex(unsigned long x, unsigned long y) const
    {
        return x < mNumberOfPointRows && y < mNumberOfPointRows ? mVertices[y * mNumberOfPointRows + x] : nullptr;
    }

    // Heights and vectors.
    float GetZ(unsigned long x, unsigned long y) const { return At(x, y)->mZ; }
    void SetZ(unsigned long x, unsigned long y, float z) { At(x, y)->mZ = z; }
    const GEVector* GetVertexNormal(unsigned long x, unsigned long y) const
    {
        return GEVector::GetQuantizedVector(At(x, y)->mNormalIndex);
    }
    const GEVector* GetVertexSVector(unsigned long x, unsigned long y) const
    {
        return GEVector::GetQuantizedVector(At(x, y)->mSVectorIndex);
    }
    const GEVector* GetVertexTVector(unsigned long x, unsigned long y) const
    {
        return GEVector::GetQuantizedVector(At(x, y)->mTVectorIndex);
    }
    void GetVertexTextureSpaceVectors(unsigned long x, unsigned long y, const GEVector*& s, const GEVector*& t,
                                      const GEVector*& n) const;
    void GetVertexTextureSpaceVectors(unsigned long x, unsigned long y, GEVector& s, GEVector& t,
                                      GEVector& n) const;

    // Texture layers.
    unsigned long GetTextureSetID(unsigned long x, unsigned long y) const
    {
        return At(x, y)->mTextureSetID[mFullVisibilityState & 1];
    }
    unsigned long GetTextureSetID(unsigned long x, unsigned long y, unsigned long layer) const
    {
        return At(x, y)->mTextureSetID[layer & 1];
    }
    unsigned char GetTextureFormatBottomLeft(unsigned long x, unsigned long y) const
    {
        return At(x, y)->mBottomLeftFormat[mFullVisibilityState & 1];
    }
    unsigned char GetTextureFormatBottomRight(unsigned long x, unsigned long y) const
    {
        return At(x, y)->mBottomRightFormat[mFullVisibilityState & 1];
    }
    unsigned char GetTextureFormatTopLeft(unsigned long x, unsigned long y) const
    {
        return At(x, y)->mTopLeftFormat[mFullVisibilityState & 1];
    }
    unsigned char GetTextureFormatTopRight(unsigned long x, unsigned long y) const
    {
        return At(x, y)->mTopRightFormat[mFullVisibilityState & 1];
    }
    unsigned long GetFullVisibilityState() const { return mFullVisibilityState; }
    void SetFullVisibilityState(unsigned long layer) { mFullVisibilityState = layer; }
    // Layer 1 takes the id; layer 0 too when forced or the point is seen now.
    void SetTextureSet(unsigned long x, unsigned long y, unsigned long id, bool force);
    // The set's id is the number registered before it; the mesh owns it.
    long RegisterTextureSet(GETextureSet* set, unsigned long& id);
    GETextureSet* GetRegisteredTextureSet(unsigned long id) const
    {
        return id < mTextureSets.size() ? mTextureSets[id] : nullptr;
    }
    unsigned long GetRegisteredTextureSetCount() const { return static_cast<unsigned long>(mTextureSets.size()); }
    URandom& GetFormatRandom() { return mFormatRandom; }

    // Fog of war.
    unsigned long GetVertexReferenceCount(unsigned long x, unsigned long y) const
    {
        return At(x, y)->mReferenceCount;
    }
    void SetVertexReferenceCount(unsigned long x, unsigned long y, unsigned long count)
    {
        At(x, y)->mReferenceCount = static_cast<uint16_t>(count);
    }
    void ReferenceVertex(unsigned long x, unsigned long y, long unused);
    void DereferenceVertex(unsigned long x, unsigned long y);
    bool GetIsVertexFOWDirty(unsigned long x, unsigned long y) const { return HasFlag(x, y, kgeTMFlagFOWDirty); }
    void SetVertexFOWDirty(unsigned long x, unsigned long y) { At(x, y)->mFlags |= kgeTMFlagFOWDirty; }
    void SetVertexFOWNotDirty(unsigned long x, unsigned long y) { At(x, y)->mFlags &= ~kgeTMFlagFOWDirty; }
    bool GetIsVertexBeingDrawn(unsigned long x, unsigned long y) const
    {
        return HasFlag(x, y, kgeTMFlagBeingDrawn);
    }
    void SetVertexBeingDrawn(unsigned long x, unsigned long y) { At(x, y)->mFlags |= kgeTMFlagBeingDrawn; }
    void SetVertexNotBeingDrawn(unsigned long x, unsigned long y) { At(x, y)->mFlags &= ~kgeTMFlagBeingDrawn; }
    bool GetIsDirty() const { return mDirty; }
    bool GetUpdateFOW() const { return mUpdateFOW; }
    void SetUpdateFOW(bool update) { mUpdateFOW = update; }

    const GE3DPlane& GetFrontPlane() const { return mFrontPlane; }
    const GE3DPlane& GetBackPlane() const { return mBackPlane; }
    const GE3DPlane& GetLeftPlane() const { return mLeftPlane; }
    const GE3DPlane& GetRightPlane() const { return mRightPlane; }

    // Derived vectors, recomputed by the caller after height changes.
    void ComputeVertexNormal(unsigned long x, unsigned long y);
    void ComputeTextureSpaceVectors(const U2DPoint<unsigned long>& from, const U2DPoint<unsigned long>& to);
    void ComputeTextureSpaceVectors(unsigned long fromX, unsigned long fromY, unsigned long toX, unsigned long toY);

    // Existence and edges.
    bool GetIsValidPoint(unsigned long x, unsigned long y) const { return GetVertex(x, y) != nullptr; }
    bool GetIsValidTile(unsigned long x, unsigned long y) const
    {
        const GETMVertex* v = GetVertex(x, y);
        return v != nullptr && (v->mFlags & kgeTMFlagValidTile) != 0;
    }
    bool GetIsValidMeshZPoint(float x, float y) const;
    bool GetIsWaterTile(unsigned long x, unsigned long y) const { return At(x, y)->mZ < 0.0f; }
    bool GetIsLeftEdgeTile(long x, long y) const { return x + y == long(mLeftEdgeTile); }
    bool GetIsRightEdgeTile(long x, long y) const { return x + y == long(mRightEdgeTile); }
    bool GetIsTopEdgeTile(long x, long y) const { return y - x == long(mTopEdgeTile); }
    bool GetIsBottomEdgeTile(long x, long y) const { return x - y == long(mBottomEdgeTile); }
    bool GetIsLeftEdgePoint(long x, long y) const { return x + y == long(mLeftEdgePoint); }
    bool GetIsRightEdgePoint(long x, long y) const { return x + y == long(mRightEdgePoint); }
    bool GetIsTopEdgePoint(long x, long y) const { return y - x == long(mTopEdgePoint); }
    bool GetIsBottomEdgePoint(long x, long y) const { return x - y == long(mBottomEdgePoint); }
    bool GetIsEdgeTile(long x, long y) const
    {
        return GetIsLeftEdgeTile(x, y) || GetIsTopEdgeTile(x, y) || GetIsRightEdgeTile(x, y) ||
               GetIsBottomEdgeTile(x, y);
    }
    bool GetIsEdgePoint(long x, long y) const
    {
        return GetIsLeftEdgePoint(x, y) || GetIsTopEdgePoint(x, y) || GetIsRightEdgePoint(x, y) ||
               GetIsBottomEdgePoint(x, y);
    }

    // Heights between points (precondition: GetIsValidMeshZPoint).
    float GetMeshZ(float x, float y) const;
    void GetMeshNormal(float x, float y, GEVector& out) const;

    // Lines and nearest tiles.
    bool Intersects(const GE3DLine& line, float& t) const;
    void GetClosestTile(const GE3DPoint& p, long& x, long& y) const;
    void GetClosestTile(const GE3DLine& line, long& x, long& y) const;
    void ClipToTiles(const GE3DPlane& a, const GE3DPlane& b, const GE3DPlane& c, const GE3DPlane& d,
                     unsigned long x0, unsigned long y0, unsigned long x1, unsigned long y1,
                     std::vector<std::vector<GE3DPoint>>& polygons, unsigned long& triangles,
                     unsigned long& vertices) const;

    // Saved form: width, height, then one entry per slot (1 byte when empty,
    // 24 when present). Load refuses version 0 and 1.x below 101 with 9, and
    // sizes that are odd, negative or beyond the point-row limit; the form
    // with expected sizes also refuses a mesh of another size.
    long Load(unsigned long version, unsigned long revision, FSFile& file);
    long Load(unsigned long version, unsigned long revision, FSFile& file, long expectedWidth,
              long expectedHeight);
    long Save(FSFile& file) const;

    // The shore segments of a point (no bounds checks).
    unsigned long GetShoreSegmentCount(unsigned long x, unsigned long y) const
    {
        return At(x, y)->mShoreSegmentCount;
    }
    GETMShoreSegment* GetShoreSegment(unsigned long x, unsigned long y, uint8_t index) const
    {
        return At(x, y)->mShoreSegments[index];
    }
    // Rebuilds the shore segments of the whole mesh, or of the cells whose
    // corner point lies in the rectangle spanned by a and b (upper bounds
    // exclusive), and chains the new segments along the coast.
    void ComputeShoreLines();
    void ComputeShoreLines(U2DPoint<long> a, U2DPoint<long> b);

    // The process-wide mesh the engine draws and picks on (or null).
    static GETerrainMesh* GetCurrentTerrainMesh();
    static void SetCurrentTerrainMesh(GETerrainMesh* mesh);

    // Layer writes of the corner formats (the texture sets' format pass).
    void SetTextureFormatBottomLeft(unsigned long x, unsigned long y, unsigned long layer, unsigned char f)
    {
        At(x, y)->mBottomLeftFormat[layer & 1] = f;
    }
    void SetTextureFormatBottomRight(unsigned long x, unsigned long y, unsigned long layer, unsigned char f)
    {
        At(x, y)->mBottomRightFormat[layer & 1] = f;
    }
    void SetTextureFormatTopLeft(unsigned long x, unsigned long y, unsigned long layer, unsigned char f)
    {
        At(x, y)->mTopLeftFormat[layer & 1] = f;
    }
    void SetTextureFormatTopRight(unsigned long x, unsigned long y, unsigned long layer, unsigned char f)
    {
        At(x, y)->mTopRightFormat[layer & 1] = f;
    }

private:
    // Clears the dirty flag once it has rebuilt its data.
    friend class GEMeshInterface;

    GETMVertex* At(unsigned long x, unsigned long y) const { return mVertices[y * mNumberOfPointRows + x]; }
    bool HasFlag(unsigned long x, unsigned long y, uint8_t flag) const { return (At(x, y)->mFlags & flag) != 0; }
    void SetIsDirty(bool dirty) { mDirty = dirty; }
    void InitializePlanes();
    void DeleteVertices();
    // Marks the nine points around (x, y) that are being drawn as fog dirty.
    void MarkFogAround(unsigned long x, unsigned long y);
    bool DoesLineIntersectTile(const GE3DLine& line, unsigned long x, unsigned long y, float& t) const;
    float HeightOr(long x, long y, float otherwise) const;

    GEMeshInterfaceMap* mInterfaceMap = nullptr;
    std::vector<GETextureSet*> mTextureSets;
    GE3DPlane mFrontPlane;
    GE3DPlane mBackPlane;
    GE3DPlane mLeftPlane;
    GE3DPlane mRightPlane;
    URandom mFormatRandom;
    GETMVertex** mVertices = nullptr;
    GETMVertex* mVertexBlock = nullptr;
    std::pair<int32_t, int32_t>* mValidPointRanges = nullptr;
    std::pair<int32_t, int32_t>* mValidTileRanges = nullptr;
    uint32_t mFullVisibilityState = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mLeftEdgeTile = 0;
    uint32_t mLeftEdgePoint = 0;
    uint32_t mRightEdgeTile = 0;
    uint32_t mRightEdgePoint = 0;
    uint32_t mTopEdgeTile = 0;
    uint32_t mTopEdgePoint = 0;
    uint32_t mBottomEdgeTile = 0;
    uint32_t mBottomEdgePoint = 0;
    uint32_t mNumberOfPointRows = 0;
    uint32_t mNumberOfTiles = 0;
    bool mDirty = true;
    bool mUpdateFOW = true;
};
