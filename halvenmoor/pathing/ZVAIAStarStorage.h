#pragma once
// Node storages of the tile A* machines: the open set (a short sorted front
// list with unsorted overflow buckets, or a stack for region floods), the
// closed set (buckets, or one list in the fast storages), a flag byte per
// tile and, in the fast storages, the node of each tile. Grids are indexed
// x-major: x * width + y. Each machine derives from its storage.

#include <cstdint>
#include <utility>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/pathing/ZVAIAStarLists.h"
#include "halvenmoor/pathing/ZVAIAStarNode.h"
#include "halvenmoor/pathing/ZVAIQueuedSearch.h"

class ZVAIAStarStorage {
public:
    static constexpr std::uint8_t kTilePassable = 1;
    static constexpr std::uint8_t kTileBlocked = 2;
    static constexpr std::uint8_t kTileOpen = 4;
    static constexpr std::uint8_t kTileClosed = 8;
    // The open node of the tile is in the front list (not in a bucket).
    static constexpr std::uint8_t kTileInFront = 16;
    static constexpr std::uint32_t kBucketCount = 53;

    ZVAIAStarStorage() = default;
    ZVAIAStarStorage(const ZVAIAStarStorage&) = delete;
    ZVAIAStarStorage& operator=(const ZVAIAStarStorage&) = delete;
    virtual ~ZVAIAStarStorage();

    // Returns every node to the pool and drops the bucket arrays.
    virtual void Clear();
    virtual void Hook(long) {}
    // Sizes the grids, clears what the last search touched and makes fresh
    // bucket arrays. Returns true.
    virtual bool Reset(std::uint32_t width, std::uint32_t height);
    virtual void AllocateGrids(std::uint32_t width, std::uint32_t height);

    // Open set, front list and buckets.
    void InsertOpen(std::uint32_t node);
    std::uint32_t PopBestOpen();
    // Gives an open node a new total cost and places it again.
    void RepositionOpen(std::uint32_t node, std::uint32_t totalCost);
    // Open set, stack.
    void PushOpen(std::uint32_t node);
    std::uint32_t PopOpen();
    // Closed set: buckets, or the closed list in the fast storages.
    void InsertClosed(std::uint32_t node);
    void RemoveClosed(std::uint32_t node);
    std::uint32_t FindOpen(std::uint32_t x, std::uint32_t y) const;
    std::uint32_t FindClosed(std::uint32_t x, std::uint32_t y) const;
    // The node of least Manhattan distance to p, unlinked; 0 when none.
    std::uint32_t TakeNearestOpen(const U2DPoint<long>& p);
    std::uint32_t TakeNearestClosed(const U2DPoint<long>& p);
    // A node taken out of both sets that later choices may still lead back
    // through: it stays valid until the next Clear.
    void Discard(std::uint32_t node);

    void Touch(std::uint32_t x, std::uint32_t y);
    void MarkTile(std::uint32_t x, std::uint32_t y, bool passable);
    // The found path from its far end back to the start tile.
    bool BeginPathWalk(std::uint32_t& x, std::uint32_t& y);
    bool NextPathTile(std::uint32_t& x, std::uint32_t& y);

    bool IsOpenSetEmpty() const;

    // A suspended search's nodes, chains and tested tiles into its saved
    // form; false when it holds a node outside its chains (a search that
    // has ended or is between two nodes is not suspended).
    bool CollectSuspended(ZVAIQueuedSearch& s) const;
    // The saved form back into a storage made ready for the map (Reset);
    // false, the storage left as it was, when it does not fit the map or its
    // chains do not hold each node once.
    bool RestoreSuspended(const ZVAIQueuedSearch& s);
    std::uint8_t GetTileFlags(std::uint32_t x, std::uint32_t y) const { return mTileFlags[x * mWidth + y]; }
    std::uint8_t& TileFlags(std::uint32_t x, std::uint32_t y) { return mTileFlags[x * mWidth + y]; }
    std::uint32_t GetCurrentNode() const { return mCurrentNode; }
    std::uint32_t GetResultNode() const { return mResultNode; }
    std::uint32_t GetClosedList() const { return mClosedList; }
    std::uint32_t GetOpenStack() const { return mOpenStack; }
    std::uint32_t GetOpenHead() const { return mOpenHead; }
    const U2DRectangle<long>& GetTouchedRect() const { return mTouchedRect; }
    bool GetTouched() const { return mTouched; }
    std::uint32_t GetGridWidth() const { return mWidth; }
    // Calls f(node) for every node of the set in the nearest-node scan order.
    template <typename F>
    void ForEachOpen(F f) const;
    template <typename F>
    void ForEachClosed(F f) const;

protected:
    // Set by the fast storages: closed nodes on mClosedList instead of the
    // closed buckets.
    explicit ZVAIAStarStorage(bool fast) : mFast(fast) {}

    std::uint32_t Bucket(std::uint32_t x, std::uint32_t y) const { return (16u * x + y) % kBucketCount; }
    std::uint32_t Cell(std::uint32_t x, std::uint32_t y) const { return x * mWidth + y; }
    void Unlink(std::uint32_t node, std::uint32_t& head);
    void PushFront(std::uint32_t node, std::uint32_t& head);
    void InsertIntoFrontList(std::uint32_t node);
    void UnlinkFromFront(std::uint32_t node);
    bool InFront(std::uint32_t node) const;
    void RefillFrontList();
    void ReleaseChain(std::uint32_t& head);
    // The nodes of every chain, counted by walking them.
    std::uint32_t CountChainNodes() const;
    // Clears the x-major span between two cells of the grids; with whole set
    // the grids are cleared entirely.
    void ClearSpan(const U2DRectangle<long>& rect, long margin, bool withTileNodes);
    void ClearWhole(bool withTileNodes);
    void SetTileNode(const ZVAIAStarNode& n, std::uint32_t node)
    {
        if (!mTileNodes.empty()) mTileNodes[Cell(n.x, n.y)] = node;
    }

    U2DRectangle<long> mTouchedRect;
    std::vector<std::uint32_t> mClosedBuckets;
    std::vector<std::uint32_t> mOverflowBuckets;
    std::uint32_t mClosedList = 0;
    std::uint32_t mOpenStack = 0;
    std::uint32_t mOpenHead = 0;
    std::uint32_t mOpenTail = 0;
    // The first front-list node of each cost in it, by descending cost (the
    // front list holds few costs: a sorted array beats a tree; the cheapest
    // last, where the pops take it away).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mFrontFirst;
    std::uint32_t mResultNode = 0;
    std::uint32_t mPathCursor = 0;
    std::uint32_t mCurrentNode = 0;
    // Nodes taken out by the nearest-node fallback, released by Clear.
    std::uint32_t mDiscardedList = 0;
    std::vector<std::uint8_t> mTileFlags;
    std::vector<std::uint32_t> mTileNodes;
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    // Nodes in the sets and the discarded list (the current node aside).
    std::uint32_t mHeld = 0;
    bool mTouched = false;
    bool mFast = false;
};

// The node of every tile in constant time; closed nodes on one list.
class ZVAIAStarFastStorage : public ZVAIAStarStorage {
public:
    ZVAIAStarFastStorage() : ZVAIAStarStorage(true) {}
    void AllocateGrids(std::uint32_t width, std::uint32_t height) override;
};

// The fast storage with the plain storage's front list and its partial
// clearing of the touched rectangle.
class ZVAIAStarBoundedStorage : public ZVAIAStarFastStorage {
public:
    void AllocateGrids(std::uint32_t width, std::uint32_t height) override;
};

// Region floods: the open set is a stack, the clear rectangle is the last
// region's bounds.
class ZVAIAStarTerrainStorage : public ZVAIAStarFastStorage {
public:
    ZVAIAStarTerrainStorage() { mClearRect = U2DRectangle<long>(-1, 0, -1, 0); }
    void SetClearRect(const U2DRectangle<long>& r) { mClearRect = r; }
    const U2DRectangle<long>& GetClearRect() const { return mClearRect; }

protected:
    U2DRectangle<long> mClearRect;
};

// A terrain storage with one result record per tile, kept across resets of
// one size: it accumulates an analysis pass.
template <typename Record>
class ZVAIAStarRegionStorage : public ZVAIAStarTerrainStorage {
public:
    void AllocateGrids(std::uint32_t width, std::uint32_t height) override;
    Record& RegionAt(std::uint32_t x, std::uint32_t y) { return mRegionGrid[x * mWidth + y]; }
    const Record& RegionAt(std::uint32_t x, std::uint32_t y) const { return mRegionGrid[x * mWidth + y]; }
    const std::vector<Record>& GetRegionGrid() const { return mRegionGrid; }

protected:
    std::vector<Record> mRegionGrid;
};

template <typename Record>
void ZVAIAStarRegionStorage<Record>::AllocateGrids(std::uint32_t width, std::uint32_t height)
{
    const std::size_t cells = static_cast<std::size_t>(width) * height;
    if (mTileFlags.size() != cells || mTileNodes.size() != cells || mRegionGrid.size() != cells ||
        mWidth != width || mHeight != height) {
        mWidth = width;
        mHeight = height;
        mTileFlags.assign(cells, 0);
        mTileNodes.assign(cells, 0);
        mRegionGrid.assign(cells, Record{});
    } else if (mClearRect.IsProper()) {
        ClearSpan(mClearRect, 1, true);
        mClearRect = U2DRectangle<long>();
    } else {
        ClearWhole(true);
    }
    mTouched = false;
    mTouchedRect = U2DRectangle<long>();
}

template <typename F>
void ZVAIAStarStorage::ForEachOpen(F f) const
{
    for (std::uint32_t n = mOpenHead; n != 0; n = ZVAIAStarNode::At(n).mNext) f(n);
    for (std::uint32_t n = mOpenStack; n != 0; n = ZVAIAStarNode::At(n).mNext) f(n);
    for (std::size_t b = mOverflowBuckets.size(); b-- > 0;)
        for (std::uint32_t n = mOverflowBuckets[b]; n != 0; n = ZVAIAStarNode::At(n).mNext) f(n);
}

template <typename F>
void ZVAIAStarStorage::ForEachClosed(F f) const
{
    for (std::uint32_t n = mClosedList; n != 0; n = ZVAIAStarNode::At(n).mNext) f(n);
    for (std::size_t b = mClosedBuckets.size(); b-- > 0;)
        for (std::uint32_t n = mClosedBuckets[b]; n != 0; n = ZVAIAStarNode::At(n).mNext) f(n);
}

// The steps every expanded node takes, inline.

inline void ZVAIAStarStorage::Unlink(std::uint32_t node, std::uint32_t& head)
{
    ZVAIAStarLists<ZVAIAStarNode>::Unlink(node, head, &head == &mOpenHead ? &mOpenTail : nullptr);
}

inline void ZVAIAStarStorage::PushFront(std::uint32_t node, std::uint32_t& head)
{
    ZVAIAStarLists<ZVAIAStarNode>::PushFront(node, head, &head == &mOpenHead ? &mOpenTail : nullptr);
}

inline bool ZVAIAStarStorage::InFront(std::uint32_t node) const
{
    const ZVAIAStarNode& n = ZVAIAStarNode::At(node);
    return (mTileFlags[Cell(n.x, n.y)] & kTileInFront) != 0;
}

inline void ZVAIAStarStorage::InsertOpen(std::uint32_t node)
{
    ZVAIAStarNode& n = ZVAIAStarNode::At(node);
    if (mOpenHead != 0 && n.mTotalCost <= ZVAIAStarNode::At(mOpenTail).mTotalCost)
        InsertIntoFrontList(node);
    else
        PushFront(node, mOverflowBuckets[Bucket(n.x, n.y)]);
    mTileFlags[Cell(n.x, n.y)] |= kTileOpen;
    SetTileNode(n, node);
    ++mHeld;
}

inline std::uint32_t ZVAIAStarStorage::PopBestOpen()
{
    if (mOpenHead == 0 && !mOverflowBuckets.empty()) RefillFrontList();
    const std::uint32_t node = mOpenHead;
    if (node == 0) return 0;
    UnlinkFromFront(node);
    ZVAIAStarNode& n = ZVAIAStarNode::At(node);
    mTileFlags[Cell(n.x, n.y)] &= static_cast<std::uint8_t>(~kTileOpen);
    SetTileNode(n, 0);
    --mHeld;
    return node;
}

inline void ZVAIAStarStorage::InsertClosed(std::uint32_t node)
{
    ZVAIAStarNode& n = ZVAIAStarNode::At(node);
    if (mFast)
        PushFront(node, mClosedList);
    else
        PushFront(node, mClosedBuckets[Bucket(n.x, n.y)]);
    mTileFlags[Cell(n.x, n.y)] |= kTileClosed;
    SetTileNode(n, node);
    ++mHeld;
}

inline void ZVAIAStarStorage::RemoveClosed(std::uint32_t node)
{
    ZVAIAStarNode& n = ZVAIAStarNode::At(node);
    if (mFast)
        Unlink(node, mClosedList);
    else
        Unlink(node, mClosedBuckets[Bucket(n.x, n.y)]);
    mTileFlags[Cell(n.x, n.y)] &= static_cast<std::uint8_t>(~kTileClosed);
    SetTileNode(n, 0);
    --mHeld;
}

inline std::uint32_t ZVAIAStarStorage::FindOpen(std::uint32_t x, std::uint32_t y) const
{
    if ((mTileFlags[Cell(x, y)] & kTileOpen) == 0) return 0;
    return mTileNodes[Cell(x, y)];
}

inline std::uint32_t ZVAIAStarStorage::FindClosed(std::uint32_t x, std::uint32_t y) const
{
    if ((mTileFlags[Cell(x, y)] & kTileClosed) == 0) return 0;
    return mTileNodes[Cell(x, y)];
}

inline void ZVAIAStarStorage::Touch(std::uint32_t x, std::uint32_t y)
{
    const U2DPoint<long> p(static_cast<long>(x), static_cast<long>(y));
    if (!mTouched) {
        mTouchedRect = U2DRectangle<long>(p);
        mTouched = true;
    } else {
        mTouchedRect.ExpandToInclude(p);
    }
}
