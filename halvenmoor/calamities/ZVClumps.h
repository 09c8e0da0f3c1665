#pragma once
// Clumps of tiles in a grid: one clump at a time grows from its centre tile
// by taking free tiles beside those it holds, and when it is full the next
// centre is sought in a randomly turned direction from the last one. The
// in-game tree clumps bound the layout by the forest's rectangle and keep
// every tile they place, in order: that is where the ecology calamity's
// trees stand. All draws come from the context's two generators, which the
// caller seeds from the lock-step generator, so every machine lays out the
// same forest. The caller steps the layout and drops it afterwards.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEVector.h"
#include "corvane/util/URandom.h"

// A byte grid of width x height cells; cells outside read 0.
class ZVClumpGrid {
public:
    ZVClumpGrid() = default;
    ZVClumpGrid(uint32_t width, uint32_t height) : mWidth(width), mHeight(height), mCells(size_t(width) * height, 0) {}
    bool Contains(int32_t x, int32_t y) const
    {
        return x >= 0 && y >= 0 && uint32_t(x) < mWidth && uint32_t(y) < mHeight;
    }
    uint8_t Get(int32_t x, int32_t y) const { return Contains(x, y) ? mCells[size_t(y) * mWidth + size_t(x)] : 0; }
    void Set(int32_t x, int32_t y, uint8_t value)
    {
        if (Contains(x, y)) mCells[size_t(y) * mWidth + size_t(x)] = value;
    }
    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }

private:
    uint32_t mWidth = 0, mHeight = 0;
    std::vector<uint8_t> mCells;
};

// What the caller hands the layout: its generators, its sizes, its limits,
// the plantable and blocked grids and one radius per clump.
struct ZVClumpContext {
    URandom mDirectionRandom;
    URandom mFrontierRandom;
    uint32_t mHeight = 0, mWidth = 0, mSize = 0;
    uint32_t mSearchLimit = 100, mGrowthLimit = 100;
    ZVClumpGrid mPlantable;
    ZVClumpGrid mBlocked;
    std::vector<uint32_t> mClumpRadii;
};

struct ZVClumpPoint {
    float x = 0.0f, y = 0.0f;
};
struct ZVClumpTile {
    int32_t x = 0, y = 0;
    bool operator==(const ZVClumpTile& o) const { return x == o.x && y == o.y; }
};

class ZVClumps {
public:
    ZVClumps(ZVClumpContext& context, ZVClumpGrid& blocked, float spread, uint32_t clumpCount,
             uint32_t tilesPerClump, std::vector<uint32_t>& radii);
    virtual ~ZVClumps() = default;

    virtual bool Initialize(const ZVClumpPoint& start);
    virtual bool IsPlantable(int32_t x, int32_t y) const { return IsFree(x, y); }
    virtual void ClearFrontier() { mFrontier.clear(); }
    virtual bool PlaceAt(const ZVClumpPoint& p);
    virtual bool IsOccupied(int32_t x, int32_t y) const { return IsInside(x, y) && mOccupiedGrid.Get(x, y) != 0; }
    virtual bool IsFree(int32_t x, int32_t y) const { return IsInside(x, y) && mOccupiedGrid.Get(x, y) == 0; }
    virtual bool IsInside(int32_t x, int32_t y) const
    {
        return x >= 0 && y >= 0 && uint32_t(x) < mSize && uint32_t(y) < mSize && mAllowedGrid.Get(x, y) != 0;
    }
    virtual bool FindNextCenter();
    virtual void MarkPlaced(int32_t x, int32_t y, bool mark);
    virtual void SplitClump();

    // One unit of work; false once the layout is finished.
    bool Step();
    uint32_t GetPlacedCount() const;
    bool GrowFromFrontier();
    bool ChooseDirection();
    bool HasFreeNeighbour(int32_t x, int32_t y) const;
    bool GetNeighbourInDirection(int32_t direction, int32_t x, int32_t y, int32_t& outX, int32_t& outY) const;
    bool IsFinished() const { return mCurrentClump >= mClumpCount; }
    // The frontier entry a draw in [0, 1) picks among n.
    static uint32_t FrontierIndex(double draw, uint32_t n);
    // The tile of a coordinate.
    static int32_t TileOf(float c);

    const ZVClumpGrid& mAllowedGrid;
    GEVector mDirection{0.0f, 0.0f, 0.0f};
    std::vector<ZVClumpPoint> mClumpCenters;
    std::vector<ZVClumpPoint> mPlacedPoints;
    std::vector<uint32_t> mClumpTargets;
    std::vector<uint32_t> mClumpCounts;
    std::vector<ZVClumpTile> mFrontier;
    ZVClumpGrid& mOccupiedGrid;
    std::vector<uint32_t>& mClumpRadii;
    URandom& mDirectionRandom;
    URandom& mFrontierRandom;
    ZVClumpContext& mContext;
    float mSpread = 0.0f;
    uint32_t mMaxY = 0, mSize = 0, mMaxX = 0;
    uint32_t mCurrentClump = 0;
    uint32_t mTilesPerClump = 0;
    uint32_t mClumpCount = 0;
    bool mInitialized = false;

private:
    // The angles of one search: a start and a stride, drawn anew every 300.
    struct AngleSeries {
        explicit AngleSeries(URandom& random);
        float Next();
        URandom& mRandom;
        float mValue, mStride;
        uint32_t mCounter = 0;
    };
    float RadiusOf(uint32_t clump) const { return clump < mClumpRadii.size() ? float(mClumpRadii[clump]) : 0.0f; }
    void Finish() { mCurrentClump = mClumpCount; }
};

class ZVInGameTreeClumps : public ZVClumps {
public:
    ZVInGameTreeClumps(ZVClumpContext& context, ZVClumpGrid& blocked, float spread, uint32_t clumpCount,
                       uint32_t tilesPerClump, uint32_t height, uint32_t width, std::vector<uint32_t>& radii)
        : ZVClumps(context, blocked, spread, clumpCount, tilesPerClump, radii), mLimitY(height), mLimitX(width)
    {
    }
    bool IsPlantable(int32_t x, int32_t y) const override
    {
        return mAllowedGrid.Contains(x, y) && mAllowedGrid.Get(x, y) != 0 && IsFree(x, y);
    }
    bool IsInside(int32_t x, int32_t y) const override
    {
        return x >= 0 && y >= 0 && uint32_t(x) < mLimitX && uint32_t(y) < mLimitY && mAllowedGrid.Get(x, y) != 0;
    }
    void MarkPlaced(int32_t x, int32_t y, bool mark) override
    {
        mPlantedTiles.push_back({x, y});
        ZVClumps::MarkPlaced(x, y, mark);
    }

    std::vector<ZVClumpTile> mPlantedTiles;
    uint32_t mLimitY = 0, mLimitX = 0;
};

// The ecology calamity's layout: a context of the rectangle's sizes with
// both generators seeded alike (1 for a seed of 0), the clumps laid out from
// the rectangle's middle until total tiles are placed or 1000 steps have
// run; the tiles in the order they were placed.
std::vector<ZVClumpTile> ZVLayOutTreeClumps(uint32_t seed, uint32_t width, uint32_t height, const ZVClumpGrid& plantable,
                                            const ZVClumpGrid& blocked, float spread, uint32_t clumpCount,
                                            uint32_t total);
