#pragma once
// A map region: a tile set with the convex hull of its outermost tiles, the
// hull's bounds in influence cells, a serial number and a kind code.

#include <cstdint>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/U2DSparseArrayPointContainer.h"

class URandom;
class ZVComplexUnit;

// Region kind codes.
inline constexpr std::uint32_t kzvAreaContinent = 1;
inline constexpr std::uint32_t kzvAreaChokePoint = 2;
inline constexpr std::uint32_t kzvAreaForest = 3;
inline constexpr std::uint32_t kzvAreaTown = 5;
inline constexpr std::uint32_t kzvAreaArmy = 6;
inline constexpr std::uint32_t kzvAreaHill = 7;
inline constexpr std::uint32_t kzvAreaRectangle = 8;
inline constexpr std::uint32_t kzvAreaHerd = 9;
inline constexpr std::uint32_t kzvAreaPathArea = 10;

class ZVAIArea {
public:
    using Point = U2DPoint<long>;

    ZVAIArea() = default;
    ZVAIArea(const ZVAIArea&) = delete;
    ZVAIArea& operator=(const ZVAIArea&) = delete;
    virtual ~ZVAIArea() = default;

    virtual void AddTiles(const std::vector<Point>& tiles, bool refreshHull);
    virtual void SetTiles(const std::vector<Point>& tiles);
    // The units standing on the region's tiles, or inside its hull, from
    // the world's unit grid, appended (each once, by unit id, when one of
    // them covers more than a tile a side); the list's new length. Nothing
    // for a region without tiles.
    virtual std::size_t GetUnitsInArea(std::vector<ZVComplexUnit*>& units) const;
    virtual std::size_t GetUnitsInHull(std::vector<ZVComplexUnit*>& units) const;
    virtual Point GetClosestTile(const Point& p) const;
    virtual Point GetClosestHullPoint(const Point& p) const;
    virtual bool GetClosestTilesTo(const ZVAIArea& other, Point& here, Point& there) const;
    // (0, 0) for an empty region.
    virtual Point GetRandomTile(URandom& generator) const;
    virtual void RefreshHull();
    virtual bool RemoveTile(const Point& tile);

    bool ContainsTile(const Point& tile) const { return mHull.Contains(tile) && mTiles.Contains(tile); }
    // Hull bounds divided by the cell size; a size of 0 changes nothing.
    void ComputeCellBounds(long cellSize);
    double GetHullDistanceSquared(const ZVAIArea& other) const;
    // What the computer players call the hull's nearest point and a random
    // tile of the region.
    Point NearestPointTo(const Point& p) const { return GetClosestHullPoint(p); }
    Point PickRandomTile(URandom& generator) const { return ZVAIArea::GetRandomTile(generator); }
    // The tiles of the hull's row spans, rows ascending; appended.
    void GetTilesInsideHull(std::vector<Point>& tiles) const;

    const U2DSparseArrayPointContainer& GetTiles() const { return mTiles; }
    std::uint32_t GetTileCount() const { return mTiles.Size(); }
    const U2DConvexHull<long>& GetHull() const { return mHull; }
    const U2DRectangle<long>& GetBounds() const { return mHull.GetBounds(); }
    const U2DRectangle<long>& GetCellBounds() const { return mCellBounds; }
    // A saved game's cell bounds, as play left them.
    void SetCellBounds(const U2DRectangle<long>& bounds) { mCellBounds = bounds; }
    std::uint32_t GetSerial() const { return mSerial; }
    void SetSerial(std::uint32_t serial) { mSerial = serial; }
    std::uint32_t GetKind() const { return mKind; }

    // The cell size of the game's influence table; 0 before one exists.
    static long sInfluenceCellSize;

protected:
    void RebuildHull();
    // The walk of both unit queries; inHullOnly picks the hull's test.
    std::size_t CollectUnits(std::vector<ZVComplexUnit*>& units, bool inHullOnly) const;
    // Of the points (not empty), the one nearest to the hull, from the last
    // (ties keep the later), with its nearest outline point.
    static void NearestToHull(const std::vector<Point>& points, const U2DConvexHull<long>& hull, Point& here, Point& there);
    // Up to 16 tiles drawn within the hull's bounds (x first, each through
    // draw(low, high)) on a map of the given width: the first that lies on the
    // map and inside the hull, in out; false when none did.
    bool DrawTileInHull(int32_t (*draw)(int32_t, int32_t), long width, Point& out) const;

    U2DSparseArrayPointContainer mTiles;
    U2DConvexHull<long> mHull;
    U2DRectangle<long> mCellBounds;
    std::uint32_t mSerial = 0;
    std::uint32_t mKind = 0;
};
