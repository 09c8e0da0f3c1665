#pragma once
// The rows of terrain tiles in view: a region holds rows in increasing y,
// a row its tiles in increasing x with the visible height range of each.

#include <climits>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GEViewport.h"

class GETMVisibleTileData {
public:
    GETMVisibleTileData() = default;
    GETMVisibleTileData(float minZ, float maxZ, int32_t x) : mMinZ(minZ), mMaxZ(maxZ), mX(x) {}
    virtual ~GETMVisibleTileData() = default;

    float mMinZ = 0.0f;
    float mMaxZ = 0.0f;
    int32_t mX = 0;
};

class GETMVisibleRow {
public:
    GETMVisibleRow() { Reset(0); }
    virtual ~GETMVisibleRow() = default;

    void Reset(unsigned long reserve)
    {
        mTiles.clear();
        mFirstX = INT32_MAX;
        mLastX = INT32_MIN;
        mY = INT32_MIN;
        if (reserve != 0) mTiles.reserve(reserve);
    }
    void AddTile(const GETMVisibleTileData& tile)
    {
        mTiles.push_back(tile);
        if (tile.mX < mFirstX) mFirstX = tile.mX;
        if (tile.mX > mLastX) mLastX = tile.mX;
    }
    // Puts a tile between visible ones at its place, index x - first x.
    void Insert(const GETMVisibleTileData& tile)
    {
        mTiles.insert(mTiles.begin() + (tile.mX - mFirstX), tile);
    }
    bool HasTiles() const { return !mTiles.empty(); }

    std::vector<GETMVisibleTileData> mTiles;
    int32_t mFirstX;
    int32_t mLastX;
    int32_t mY;
};

class GETMVisibleRegion {
public:
    GETMVisibleRegion() { Reset(0); }
    virtual ~GETMVisibleRegion() = default;

    void Reset(unsigned long reserve)
    {
        mRows.clear();
        mMinX = mMinY = INT32_MAX;
        mMaxX = mMaxY = INT32_MIN;
        CopyBounds();
        if (reserve != 0) mRows.reserve(reserve);
    }
    void AddRow(const GETMVisibleRow& row)
    {
        mRows.push_back(row);
        if (row.mFirstX < mMinX) mMinX = row.mFirstX;
        if (row.mY < mMinY) mMinY = row.mY;
        if (row.mLastX > mMaxX) mMaxX = row.mLastX;
        if (row.mY > mMaxY) mMaxY = row.mY;
        CopyBounds();
    }

    std::vector<GETMVisibleRow> mRows;
    // The bounds of all rows, in two forms.
    int32_t mBoundsMaxY, mBoundsMinX, mBoundsMaxX, mBoundsMinY;
    int32_t mMinX, mMinY, mMaxX, mMaxY;

private:
    void CopyBounds()
    {
        mBoundsMaxY = mMaxY;
        mBoundsMinX = mMinX;
        mBoundsMaxX = mMaxX;
        mBoundsMinY = mMinY;
    }
};

// One region's view of the frustum while the regions are computed: the six
// planes moved outwards by the expansion, where tiles are sampled, and
// whether heights are checked and only valid tiles taken.
class GETMVisibleRegionRunTimeHelper {
public:
    virtual ~GETMVisibleRegionRunTimeHelper() = default;

    void Initialize(const GEViewport& viewport, float sampleOffset, float expansion, bool checkHeight,
                    bool validTilesOnly)
    {
        mVolume.Define(viewport, sampleOffset, expansion, checkHeight, validTilesOnly);
        mSampleOffset = sampleOffset;
        mExpansion = expansion;
        mCheckHeight = checkHeight;
        mValidTilesOnly = validTilesOnly;
    }
    // The visible height range of the vertical column through p (never
    // below p's height); zmin is lowered by the expansion.
    bool ComputeZRange(const GE3DPoint& p, float& zmin, float& zmax) const
    {
        return mVolume.GetHeightRange(p, p.GetZ(), zmin, zmax);
    }

    GEFrustumVolume mVolume;
    float mSampleOffset = 0.0f;
    float mExpansion = 0.0f;
    bool mCheckHeight = false;
    bool mValidTilesOnly = false;
};
