#pragma once
// A set of integer points stored compactly: one row per x between the
// smallest and largest x, each row a sorted list of runs of consecutive y.
// Answers membership, random, closest, outline and centre queries for areas
// of a tile map. Run nodes come from their list type's pool (UList).

#include <cstdint>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/UList.h"

class URandom;

using U2DLongPoint = U2DPoint<long>;

// A run of y values, start to end inclusive; empty when start > end.
class U2DSparseArrayPointContainerNode {
public:
    U2DSparseArrayPointContainerNode() = default;
    U2DSparseArrayPointContainerNode(long start, long end) : mStart(start), mEnd(end) {}

    long GetStart() const { return mStart; }
    long GetEnd() const { return mEnd; }
    void SetStart(long start) { mStart = start; }
    void SetEnd(long end) { mEnd = end; }

    bool Contains(long y) const { return mStart <= y && y <= mEnd; }
    bool GetIsEmpty() const { return mStart > mEnd; }
    bool ConfirmPointsAreOk() const { return mStart <= mEnd; }
    long Size() const { return mEnd - mStart + 1; }

    // Grows by y when y is next to either end; otherwise nothing.
    void Add(long y)
    {
        if (y == mStart - 1)
            mStart = y;
        else if (y == mEnd + 1)
            mEnd = y;
    }
    // Takes y off either end (a run of only y becomes empty); false for any
    // other y.
    bool Remove(long y)
    {
        if (y == mStart) {
            if (mStart == mEnd)
                --mEnd;
            else
                ++mStart;
            return true;
        }
        if (y == mEnd) {
            --mEnd;
            return true;
        }
        return false;
    }
    bool ShouldAddNumber(long y) const { return mStart <= y + 1 && y <= mEnd + 1; }
    bool ShouldMerge(const U2DSparseArrayPointContainerNode& o) const
    {
        return mStart <= o.mEnd + 1 && mEnd + 1 >= o.mStart;
    }
    bool Intersects(const U2DSparseArrayPointContainerNode& o) const { return mStart <= o.mEnd && mEnd >= o.mStart; }
    void Merge(const U2DSparseArrayPointContainerNode& o)
    {
        if (o.mStart < mStart) mStart = o.mStart;
        if (o.mEnd > mEnd) mEnd = o.mEnd;
    }

    bool operator==(const U2DSparseArrayPointContainerNode& o) const { return mStart == o.mStart && mEnd == o.mEnd; }
    bool operator<(const U2DSparseArrayPointContainerNode& o) const { return mStart < o.mStart; }
    bool operator>(const U2DSparseArrayPointContainerNode& o) const { return mEnd > o.mEnd; }
    bool operator<(long y) const { return mEnd < y; }
    bool operator<=(long y) const { return mEnd <= y; }
    bool operator>(long y) const { return mStart > y; }
    bool operator>=(long y) const { return mStart >= y; }

private:
    long mStart = 0;
    long mEnd = 0;
};

// One row: runs sorted by start, never overlapping nor touching.
class U2DSparseArrayPointContainerListHeader : public UList<U2DSparseArrayPointContainerNode> {
public:
    using Run = U2DSparseArrayPointContainerNode;

    void Insert(const U2DLongPoint& point);
    bool Remove(const U2DLongPoint& point);
    bool Contains(const U2DLongPoint& point) const;
    bool GetIsEmpty() const { return GetCount() == 0; }
    uint32_t CountContainerNodes() const { return GetCount(); }
    uint32_t GetPointCount() const { return mPointCount; }

    // The k-th point of the row, (0, 0) beyond its last.
    U2DLongPoint GetArrayElement(long x, long k) const;
    // Every run equally likely, whatever its size.
    U2DLongPoint GetRandomPoint(long x, URandom& generator) const;
    // Each run's y from its start in steps (a step below 1 is taken as 1).
    void BuildPointList(long x, std::vector<U2DLongPoint>& out, long step) const;
    void GetOnlyExtremeEdgePoints(long x, std::vector<U2DLongPoint>& out) const;
    void GetOutlineTrace(long x, std::vector<U2DLongPoint>& out) const;

    static long GetRandomIntegerBetween(URandom& generator, long low, long high);
    static long GetRandomNumberBetween(URandom& generator, long low, long high)
    {
        return GetRandomIntegerBetween(generator, low, high);
    }

private:
    uint32_t mPointCount = 0;
};

class U2DSparseArrayPointContainer {
public:
    using Row = U2DSparseArrayPointContainerListHeader;

    U2DSparseArrayPointContainer() = default;
    // Copies own rows of their own.
    U2DSparseArrayPointContainer(const U2DSparseArrayPointContainer& other);
    U2DSparseArrayPointContainer& operator=(const U2DSparseArrayPointContainer& other);
    virtual ~U2DSparseArrayPointContainer() { Clear(); }

    void Create(const std::vector<U2DLongPoint>& points);
    // The rows grow (empty) to cover firstX to firstX + rowCount - 1, as
    // they stand once points have left the outermost rows: removals keep
    // the rows, and random points are drawn over all of them.
    void WidenRows(long firstX, size_t rowCount);
    // A point left of the rows is ignored when its x is below 1.
    void Insert(const U2DLongPoint& point);
    void Insert(const std::vector<U2DLongPoint>& points);
    bool Remove(const U2DLongPoint& point);
    bool Contains(const U2DLongPoint& point) const;
    void Clear();

    uint32_t Size() const { return mSize; }
    uint32_t CountContainerNodes() const;
    // The k-th point, rows in increasing x; (0, 0) out of range.
    U2DLongPoint operator[](long k) const;

    // Rows from the highest x to the lowest.
    void BuildPointList(std::vector<U2DLongPoint>& out, long step) const;
    void GetOutlineTrace(std::vector<U2DLongPoint>& out) const;
    void GetOnlyExtremeEdgePoints(std::vector<U2DLongPoint>& out) const;
    U2DLongPoint GetRandomPoint(URandom& generator) const;
    U2DLongPoint GetClosestPoint(const U2DLongPoint& point) const;
    U2DLongPoint ComputeCenterPoint(bool snap) const;

    long GetFirstX() const { return mFirstX; }
    size_t GetRowCount() const { return mRows.size(); }

    // Sizes the pool of bucket nodes the first time; false afterwards.
    static bool SetPoolSize(unsigned long blockSize, unsigned long maximumBlocks, unsigned long initialBlocks);
    // Gives every parked bucket node back to its pool.
    static void DumpPoolStats();
    using BucketList = UList<UListNode<U2DSparseArrayPointContainerNode>>;

protected:
    void ExpandArrayForPoint(const U2DLongPoint& point);
    static bool GetArrayBoundaryPoints(const std::vector<U2DLongPoint>& points, U2DLongPoint& lowest,
                                       U2DLongPoint& highest);
    void InsertIntoBucket(long index, const U2DLongPoint& point);

private:
    std::vector<Row*> mRows;
    long mFirstX = 0;
    uint32_t mSize = 0;
};

// Orderings by squared distance from a tile (32-bit arithmetic, wrapping).
// As a sort's ordering the first puts the nearest points first, the second
// the farthest.
class U2DPointSortByDecreasingDistanceFromTile {
public:
    U2DPointSortByDecreasingDistanceFromTile(long x, long y) : mTile(x, y) {}
    explicit U2DPointSortByDecreasingDistanceFromTile(const U2DLongPoint& tile) : mTile(tile) {}
    bool operator()(const U2DLongPoint& a, const U2DLongPoint& b) const;

private:
    U2DLongPoint mTile;
};

class U2DPointSortByIncreasingDistanceFromTile {
public:
    U2DPointSortByIncreasingDistanceFromTile(long x, long y) : mTile(x, y) {}
    explicit U2DPointSortByIncreasingDistanceFromTile(const U2DLongPoint& tile) : mTile(tile) {}
    bool operator()(const U2DLongPoint& a, const U2DLongPoint& b) const;

private:
    U2DLongPoint mTile;
};

// Squared distance in 32-bit arithmetic with wrap-around, as a signed value.
int32_t U2DSquaredTileDistance(const U2DLongPoint& a, const U2DLongPoint& b);
