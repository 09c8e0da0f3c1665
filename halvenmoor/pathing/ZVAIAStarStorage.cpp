/*
 * Keeps the nodes of one tile search, linked by index into a shared node pool in which 0 means no
 * node. Open nodes sit in a front list sorted by cost, in overflow buckets chosen by tile, or on a
 * plain stack, while grids hold the flags and the node of a tile. Reset has to come before a
 * search, because Clear drops the bucket arrays. mHeld counts the nodes in the chains, and Clear
 * compares it with the pool's live count to choose how to give them back. CollectSuspended writes
 * a paused search out and RestoreSuspended rebuilds it, both relying on one fixed order of chains.
 */
#include "halvenmoor/pathing/ZVAIAStarStorage.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <map>

#include "halvenmoor/pathing/ZVAIAStarLists.h"

namespace {

using Lists = ZVAIAStarLists<ZVAIAStarNode>;

ZVAIAStarNode& N(std::uint32_t i) { return ZVAIAStarNode::At(i); }

using FrontIndex = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The index runs from the greatest cost to the least, so that the cheapest
// cost, the one each pop of the front list takes away, is its last entry and
// leaves without moving the others. The entry of the least cost not below
// the given one, or the end when every cost is below it.
FrontIndex::iterator FirstNotBelow(FrontIndex& index, std::uint32_t cost)
{
    // With index costs 9, 7, 4 and a cost of 5, the partition point is the entry of 4 and the one
    // before it, 7, is returned. A cost of 10 puts the partition point at the beginning, so the
    // result is the end.
    const auto after = std::partition_point(index.begin(), index.end(),
                                            [cost](const std::pair<std::uint32_t, std::uint32_t>& e) { return e.first >= cost; });
    return after == index.begin() ? index.end() : after - 1;
}

std::uint32_t Manhattan(const ZVAIAStarNode& n, const U2DPoint<long>& p)
{
    const long dx = static_cast<long>(n.x) - p.x;
    const long dy = static_cast<long>(n.y) - p.y;
    return static_cast<std::uint32_t>(std::labs(dx) + std::labs(dy));
}

} // namespace

ZVAIAStarStorage::~ZVAIAStarStorage() { ZVAIAStarStorage::Clear(); }

// Reads the link before releasing the node, since a released node's fields can no longer be relied
// on. The head is zeroed, so a second call on the same chain does nothing.
void ZVAIAStarStorage::ReleaseChain(std::uint32_t& head)
{
    std::uint32_t n = head;
    while (n != 0) {
        const std::uint32_t next = N(n).mNext;
        ZVAIAStarNode::Release(n);
        n = next;
    }
    head = 0;
}

// Walks every chain and so costs time in proportion to the nodes held; Clear uses it only inside
// an assert. The current node is in no chain and has to be added by the caller.
std::uint32_t ZVAIAStarStorage::CountChainNodes() const
{
    std::uint32_t count = 0;
    auto walk = [&count](std::uint32_t head) {
        for (std::uint32_t n = head; n != 0; n = N(n).mNext) ++count;
    };
    for (std::uint32_t head : mClosedBuckets) walk(head);
    walk(mClosedList);
    walk(mOpenHead);
    for (std::uint32_t head : mOverflowBuckets) walk(head);
    walk(mOpenStack);
    walk(mDiscardedList);
    return count;
}

void ZVAIAStarStorage::Clear()
{
    // When this storage holds every node handed out (one search at a time,
    // as a rule), they all go back at once without walking the chains.
    const std::uint32_t held = mHeld + (mCurrentNode != 0 ? 1u : 0u);
    // If the pool has 41 live nodes and this storage accounts for 40 in chains plus the current
    // one, nobody else owns a node and the whole pool can be emptied. With 60 live, 19 belong
    // elsewhere and the chains must be walked instead. An mHeld that has drifted from the chains
    // would break this test, so whatever links or unlinks a node for good must adjust it.
    if (held != 0 && ZVAIAStarNode::GetLiveCount() == held) {
        assert(CountChainNodes() + (mCurrentNode != 0 ? 1u : 0u) == held);
        ZVAIAStarNode::ReleaseAllLive();
        mCurrentNode = 0;
        std::fill(mClosedBuckets.begin(), mClosedBuckets.end(), 0u);
        std::fill(mOverflowBuckets.begin(), mOverflowBuckets.end(), 0u);
        mClosedList = mOpenHead = mOpenStack = mDiscardedList = 0;
    } else {
        // The current node (a finished search's end node) is in no set.
        ZVAIAStarNode::Release(mCurrentNode);
        mCurrentNode = 0;
        for (std::uint32_t& head : mClosedBuckets) ReleaseChain(head);
        ReleaseChain(mClosedList);
        ReleaseChain(mOpenHead);
        for (std::uint32_t& head : mOverflowBuckets) ReleaseChain(head);
        ReleaseChain(mOpenStack);
        ReleaseChain(mDiscardedList);
    }
    mHeld = 0;
    mFrontFirst.clear();
    // The bucket arrays go; Reset makes new ones.
    mClosedBuckets.clear();
    mClosedBuckets.shrink_to_fit();
    mOverflowBuckets.clear();
    mOverflowBuckets.shrink_to_fit();
    mOpenTail = 0;
    mResultNode = 0;
    mPathCursor = 0;
}

// Clear leaves the tile grids alone, which lets AllocateGrids reuse them when the size has not
// changed. The bucket arrays are always made anew here, with every head at 0.
bool ZVAIAStarStorage::Reset(std::uint32_t width, std::uint32_t height)
{
    Clear();
    AllocateGrids(width, height);
    mClosedBuckets.assign(kBucketCount, 0);
    mOverflowBuckets.assign(kBucketCount, 0);
    return true;
}

void ZVAIAStarStorage::ClearWhole(bool withTileNodes)
{
    std::fill(mTileFlags.begin(), mTileFlags.end(), 0);
    if (withTileNodes) std::fill(mTileNodes.begin(), mTileNodes.end(), 0);
}

void ZVAIAStarStorage::ClearSpan(const U2DRectangle<long>& r, long margin, bool withTileNodes)
{
    if (mWidth == 0 || mHeight == 0) return;
    const long x0 = std::max(r.left - margin, 0L);
    const long y0 = std::max(r.bottom - margin, 0L);
    const long x1 = std::min(r.right + margin, static_cast<long>(mWidth) - 1);
    const long y1 = std::min(r.top + margin, static_cast<long>(mHeight) - 1);
    if (x1 < 0 || y1 < 0) return;
    const std::size_t from = static_cast<std::size_t>(x0) * mWidth + static_cast<std::size_t>(y0);
    const std::size_t to = static_cast<std::size_t>(x1) * mWidth + static_cast<std::size_t>(y1);
    if (from > to || to >= mTileFlags.size()) return;
    std::fill(mTileFlags.begin() + static_cast<std::ptrdiff_t>(from), mTileFlags.begin() + static_cast<std::ptrdiff_t>(to) + 1, 0);
    if (withTileNodes && !mTileNodes.empty())
        std::fill(mTileNodes.begin() + static_cast<std::ptrdiff_t>(from), mTileNodes.begin() + static_cast<std::ptrdiff_t>(to) + 1, 0);
}

void ZVAIAStarStorage::AllocateGrids(std::uint32_t width, std::uint32_t height)
{
    // The plain storage keeps the node of each tile too: its lookups answer
    // in constant time while its sets keep their bucket order.
    const std::size_t cells = static_cast<std::size_t>(width) * height;
    // Width and height are compared as well as the cell count, because a 4 by 6 map and a 6 by 4
    // map both have 24 cells but need different indexing.
    if (mTileFlags.size() != cells || mTileNodes.size() != cells || mWidth != width || mHeight != height) {
        mWidth = width;
        mHeight = height;
        mTileFlags.assign(cells, 0);
        mTileNodes.assign(cells, 0);
    } else if (mTouched && mTouchedRect.IsProper()) {
        ClearSpan(mTouchedRect, 2, true);
    } else {
        ClearWhole(true);
    }
    mTouched = false;
    mTouchedRect = U2DRectangle<long>();
}

// Unlike the other two storages, this one ignores the touched rectangle and wipes both grids whole
// whenever the size is unchanged.
void ZVAIAStarFastStorage::AllocateGrids(std::uint32_t width, std::uint32_t height)
{
    const std::size_t cells = static_cast<std::size_t>(width) * height;
    if (mTileFlags.size() != cells || mTileNodes.size() != cells || mWidth != width || mHeight != height) {
        mWidth = width;
        mHeight = height;
        mTileFlags.assign(cells, 0);
        mTileNodes.assign(cells, 0);
    } else {
        ClearWhole(true);
    }
    mTouched = false;
    mTouchedRect = U2DRectangle<long>();
}

void ZVAIAStarBoundedStorage::AllocateGrids(std::uint32_t width, std::uint32_t height)
{
    const std::size_t cells = static_cast<std::size_t>(width) * height;
    if (mTileFlags.size() != cells || mTileNodes.size() != cells || mWidth != width || mHeight != height) {
        mWidth = width;
        mHeight = height;
        mTileFlags.assign(cells, 0);
        mTileNodes.assign(cells, 0);
    } else if (mTouched && mTouchedRect.IsProper()) {
        ClearSpan(mTouchedRect, 2, true);
    } else {
        ClearWhole(true);
    }
    mTouched = false;
    mTouchedRect = U2DRectangle<long>();
}

void ZVAIAStarStorage::InsertIntoFrontList(std::uint32_t node)
{
    // Before the first node of greater or equal cost, found through the
    // index of each cost's first node instead of a walk.
    ZVAIAStarNode& n = N(node);
    // With index costs 9, 7, 4, a node of cost 5 finds the entry of 7, goes into the list before
    // that node, and gets its own entry between 7 and 4. A node of cost 7 takes over the existing
    // entry, so among equal costs the newest node comes first.
    const auto next = FirstNotBelow(mFrontFirst, n.mTotalCost);
    const std::uint32_t at = next == mFrontFirst.end() ? 0 : next->second;
    if (next != mFrontFirst.end() && next->first == n.mTotalCost)
        next->second = node;
    else
        mFrontFirst.insert(next == mFrontFirst.end() ? mFrontFirst.begin() : next + 1, {n.mTotalCost, node});
    // No node costs as much as this one, so it becomes the new tail, and also the head if the list
    // was empty.
    if (at == 0) {
        n.mNext = 0;
        n.mPrevious = mOpenTail;
        if (mOpenTail != 0)
            N(mOpenTail).mNext = node;
        else
            mOpenHead = node;
        mOpenTail = node;
    } else {
        ZVAIAStarNode& a = N(at);
        n.mNext = at;
        n.mPrevious = a.mPrevious;
        if (a.mPrevious != 0)
            N(a.mPrevious).mNext = node;
        else
            mOpenHead = node;
        a.mPrevious = node;
    }
    mTileFlags[Cell(n.x, n.y)] |= kTileInFront;
}

// Finds the index entry through the node's current mTotalCost, so it must run before that cost is
// changed. If the node was the first of its cost, the entry passes to the next node when that has
// the same cost and is erased otherwise. This has to happen before Unlink, while mNext still leads
// to the neighbour.
void ZVAIAStarStorage::UnlinkFromFront(std::uint32_t node)
{
    const ZVAIAStarNode& n = N(node);
    const auto first = FirstNotBelow(mFrontFirst, n.mTotalCost);
    if (first != mFrontFirst.end() && first->first == n.mTotalCost && first->second == node) {
        if (n.mNext != 0 && N(n.mNext).mTotalCost == n.mTotalCost)
            first->second = n.mNext;
        else
            mFrontFirst.erase(first);
    }
    Unlink(node, mOpenHead);
    mTileFlags[Cell(n.x, n.y)] &= static_cast<std::uint8_t>(~kTileInFront);
}

void ZVAIAStarStorage::RefillFrontList()
{
    Lists::Refill(mOverflowBuckets, mOpenHead, mOpenTail, [this](std::uint32_t i) {
        const ZVAIAStarNode& n = N(i);
        return Bucket(n.x, n.y);
    });
    // The front list was empty: it now holds just the refilled nodes.
    mFrontFirst.clear();
    // The list runs from cheapest to dearest, so the first node met at each new cost is the one to
    // index. Costs 3, 3, 5, 8 give entries 3, 5, 8, and the reversal below turns them into the
    // descending order FirstNotBelow searches.
    for (std::uint32_t i = mOpenHead; i != 0; i = N(i).mNext) {
        mTileFlags[Cell(N(i).x, N(i).y)] |= kTileInFront;
        if (mFrontFirst.empty() || mFrontFirst.back().first != N(i).mTotalCost) mFrontFirst.emplace_back(N(i).mTotalCost, i);
    }
    std::reverse(mFrontFirst.begin(), mFrontFirst.end());
}

// Moves an open node to the place its new cost calls for; mHeld and the open flag stay as they are
// because the node never leaves the open set. The node must be in the front list or in its tile's
// overflow bucket: the open stack is not considered here.
void ZVAIAStarStorage::RepositionOpen(std::uint32_t node, std::uint32_t totalCost)
{
    ZVAIAStarNode& n = N(node);
    if (InFront(node))
        UnlinkFromFront(node);
    else
        Unlink(node, mOverflowBuckets[Bucket(n.x, n.y)]);
    n.mTotalCost = totalCost;
    // The tail's cost is the limit of the front list: with a tail of 20, a new cost of 20 goes
    // into the front and 21 into the overflow. If unlinking emptied the front list, the node goes
    // to the overflow and waits for a refill.
    if (mOpenHead != 0 && n.mTotalCost <= N(mOpenTail).mTotalCost)
        InsertIntoFrontList(node);
    else
        PushFront(node, mOverflowBuckets[Bucket(n.x, n.y)]);
}

void ZVAIAStarStorage::PushOpen(std::uint32_t node)
{
    ZVAIAStarNode& n = N(node);
    PushFront(node, mOpenStack);
    mTileFlags[Cell(n.x, n.y)] |= kTileOpen;
    SetTileNode(n, node);
    ++mHeld;
}

// Takes the node pushed last and looks only at the stack, so it returns 0 even if the front list
// or the buckets hold nodes. The node returned is no longer counted in mHeld, and the caller must
// keep track of it; Clear counts it again only as mCurrentNode.
std::uint32_t ZVAIAStarStorage::PopOpen()
{
    const std::uint32_t node = mOpenStack;
    if (node == 0) return 0;
    Unlink(node, mOpenStack);
    ZVAIAStarNode& n = N(node);
    mTileFlags[Cell(n.x, n.y)] &= static_cast<std::uint8_t>(~kTileOpen);
    SetTileNode(n, 0);
    --mHeld;
    return node;
}

// Scans the whole open set by Manhattan distance and removes the winner. The comparison is strict,
// so of equally near nodes the first one visited wins. Returns 0 when nothing is open.
std::uint32_t ZVAIAStarStorage::TakeNearestOpen(const U2DPoint<long>& p)
{
    std::uint32_t best = 0;
    std::uint32_t bestDistance = 0;
    ForEachOpen([&](std::uint32_t i) {
        const std::uint32_t d = Manhattan(N(i), p);
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    });
    if (best == 0) return 0;
    ZVAIAStarNode& n = N(best);
    // Unlink from whichever chain holds it.
    if (InFront(best))
        UnlinkFromFront(best);
    else if (Lists::Holds(mOpenStack, best))
        Unlink(best, mOpenStack);
    else
        Unlink(best, mOverflowBuckets[Bucket(n.x, n.y)]);
    mTileFlags[Cell(n.x, n.y)] &= static_cast<std::uint8_t>(~kTileOpen);
    SetTileNode(n, 0);
    --mHeld;
    return best;
}

std::uint32_t ZVAIAStarStorage::TakeNearestClosed(const U2DPoint<long>& p)
{
    std::uint32_t best = 0;
    std::uint32_t bestDistance = 0;
    ForEachClosed([&](std::uint32_t i) {
        const std::uint32_t d = Manhattan(N(i), p);
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    });
    if (best != 0) RemoveClosed(best);
    return best;
}

// The node stays allocated and counted, so Clear can still give it back and CollectSuspended can
// still resolve parent links that lead to it. The tile grids are not touched.
void ZVAIAStarStorage::Discard(std::uint32_t node)
{
    if (node == 0) return;
    PushFront(node, mDiscardedList);
    ++mHeld;
}

bool ZVAIAStarStorage::IsOpenSetEmpty() const
{
    if (mOpenHead != 0 || mOpenStack != 0) return false;
    for (std::uint32_t head : mOverflowBuckets)
        if (head != 0) return false;
    return true;
}

// Tiles outside the grid are ignored. The bit is added to the flags already there, and nothing
// here removes an earlier mark.
void ZVAIAStarStorage::MarkTile(std::uint32_t x, std::uint32_t y, bool passable)
{
    if (x >= mWidth || y >= mHeight) return;
    mTileFlags[Cell(x, y)] |= passable ? kTilePassable : kTileBlocked;
    Touch(x, y);
}

// Paths are walked backwards through the parent links. For a path A, B, C this call gives C,
// NextPathTile then gives B and A, and the next call returns false with both coordinates set to 0.
bool ZVAIAStarStorage::BeginPathWalk(std::uint32_t& x, std::uint32_t& y)
{
    if (mResultNode == 0) {
        x = y = 0;
        return false;
    }
    const ZVAIAStarNode& n = N(mResultNode);
    x = n.x;
    y = n.y;
    mPathCursor = n.mParent;
    return true;
}

bool ZVAIAStarStorage::NextPathTile(std::uint32_t& x, std::uint32_t& y)
{
    if (mPathCursor == 0) {
        x = y = 0;
        return false;
    }
    const ZVAIAStarNode& n = N(mPathCursor);
    x = n.x;
    y = n.y;
    mPathCursor = n.mParent;
    return true;
}

namespace {

// The order top, left, right, bottom is the one RestoreSuspended passes back to the rectangle's
// constructor.
ZVAIQueuedSearchRect SavedRect(const U2DRectangle<long>& r)
{
    return {static_cast<std::int32_t>(r.top), static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.right),
            static_cast<std::int32_t>(r.bottom)};
}

} // namespace

// Saves only a search paused between steps: a current node, a result or a path walk in progress
// makes it return false, as those are not part of the saved form. Node indices are replaced by
// positions in the saved list, since pool indices mean nothing after a reload. On a later failure
// the saved form is left partly filled and must not be used.
bool ZVAIAStarStorage::CollectSuspended(ZVAIQueuedSearch& s) const
{
    if (mCurrentNode != 0 || mResultNode != 0 || mPathCursor != 0) return false;
    // The position in this list is the saved chain number. RestoreSuspended maps numbers to heads
    // in the same order, so the two must be changed together.
    std::vector<std::uint32_t> heads;
    heads.push_back(mOpenHead);
    heads.insert(heads.end(), mOverflowBuckets.begin(), mOverflowBuckets.end());
    heads.insert(heads.end(), mClosedBuckets.begin(), mClosedBuckets.end());
    heads.push_back(mClosedList);
    heads.push_back(mOpenStack);
    heads.push_back(mDiscardedList);
    // Each node's index in the saved form, by its place in the chains.
    std::map<std::uint32_t, std::uint32_t> index;
    s.mNodes.clear();
    s.mChains.assign(heads.size(), {});
    std::vector<std::uint32_t> order;
    for (std::size_t c = 0; c < heads.size(); ++c)
        for (std::uint32_t n = heads[c]; n != 0; n = N(n).mNext) {
            // A node met twice means that two chains share it or that a chain loops; refusing here
            // also keeps the walk from running forever.
            if (!index.emplace(n, static_cast<std::uint32_t>(order.size())).second) return false;
            s.mChains[c].push_back(static_cast<std::uint32_t>(order.size()));
            order.push_back(n);
        }
    for (std::uint32_t n : order) {
        const ZVAIAStarNode& node = N(n);
        ZVAIQueuedSearchNode saved;
        saved.mX = node.x;
        saved.mY = node.y;
        // Parents are stored as position plus one, which leaves 0 for no parent: a parent at
        // position 0 is saved as 1. A parent outside the chains cannot be expressed and fails the
        // save.
        if (node.mParent != 0) {
            const auto parent = index.find(node.mParent);
            if (parent == index.end()) return false;
            saved.mParent = parent->second + 1;
        }
        saved.mTotalCost = node.mTotalCost;
        saved.mCostSoFar = node.mCostSoFar;
        saved.mEstimate = node.mEstimate;
        s.mNodes.push_back(saved);
    }
    s.mFrontFirst.clear();
    for (const auto& [cost, node] : mFrontFirst) {
        const auto at = index.find(node);
        if (at == index.end()) return false;
        s.mFrontFirst.emplace_back(cost, at->second);
    }
    s.mTiles.clear();
    for (std::uint32_t x = 0; x < mWidth; ++x)
        for (std::uint32_t y = 0; y < mHeight; ++y)
            if (const std::uint8_t flags = mTileFlags[Cell(x, y)]; flags != 0) s.mTiles.push_back({x, y, flags});
    s.mTouchedRect = SavedRect(mTouchedRect);
    s.mTouched = mTouched ? 1 : 0;
    s.mHeld = mHeld;
    return true;
}

// Checks the saved form first and returns false before changing anything if it does not fit. Call
// it on a storage just Reset to the saved map's size: nodes already held are not released, and the
// head of an empty saved chain is left as it is.
bool ZVAIAStarStorage::RestoreSuspended(const ZVAIQueuedSearch& s)
{
    const std::size_t chainCount = 1 + mOverflowBuckets.size() + mClosedBuckets.size() + 3;
    const std::size_t count = s.mNodes.size();
    bool fits = s.mChains.size() == chainCount && mTileFlags.size() == static_cast<std::size_t>(mWidth) * mHeight &&
                s.mHeld == count;
    // Each saved node must be in exactly one chain. The first loop refuses repeats and bad
    // positions, the second refuses nodes that no chain mentions. A parent may equal count because
    // it is stored plus one.
    std::vector<std::uint8_t> placed(count, 0);
    for (std::size_t c = 0; fits && c < s.mChains.size(); ++c)
        for (std::uint32_t i : s.mChains[c]) {
            if (i >= count || placed[i] != 0) {
                fits = false;
                break;
            }
            placed[i] = 1;
        }
    for (std::size_t i = 0; fits && i < count; ++i) {
        const ZVAIQueuedSearchNode& n = s.mNodes[i];
        fits = placed[i] != 0 && n.mX < mWidth && n.mY < mHeight && n.mParent <= count;
    }
    for (const auto& [cost, i] : s.mFrontFirst) fits = fits && i < count;
    for (const ZVAIQueuedSearch::Tile& t : s.mTiles) fits = fits && t.mX < mWidth && t.mY < mHeight;
    if (!fits) return false;

    ClearWhole(true);
    for (const ZVAIQueuedSearch::Tile& t : s.mTiles) mTileFlags[Cell(t.mX, t.mY)] = t.mFlags;
    std::vector<std::uint32_t> nodes(count, 0);
    // All nodes are allocated before any is filled in, because a parent can come later in the
    // saved list than its child.
    for (std::size_t i = 0; i < count; ++i) nodes[i] = ZVAIAStarNode::Allocate(s.mNodes[i].mX, s.mNodes[i].mY);
    for (std::size_t i = 0; i < count; ++i) {
        const ZVAIQueuedSearchNode& saved = s.mNodes[i];
        ZVAIAStarNode& n = N(nodes[i]);
        n.mParent = saved.mParent == 0 ? 0 : nodes[saved.mParent - 1];
        n.mTotalCost = saved.mTotalCost;
        n.mCostSoFar = saved.mCostSoFar;
        n.mEstimate = saved.mEstimate;
    }
    // The chains in their saved order, the nodes of the open and closed
    // sets found again through their tiles.
    const std::size_t overflowEnd = 1 + mOverflowBuckets.size();
    const std::size_t closedEnd = overflowEnd + mClosedBuckets.size();
    for (std::size_t c = 0; c < s.mChains.size(); ++c) {
        std::uint32_t* head = c == 0 ? &mOpenHead
                              : c < overflowEnd ? &mOverflowBuckets[c - 1]
                              : c < closedEnd   ? &mClosedBuckets[c - overflowEnd]
                              : c == closedEnd  ? &mClosedList
                              : c == closedEnd + 1 ? &mOpenStack
                                                   : &mDiscardedList;
        std::uint32_t previous = 0;
        for (std::uint32_t i : s.mChains[c]) {
            const std::uint32_t node = nodes[i];
            ZVAIAStarNode& n = N(node);
            // Only forward order is saved, so the back links are rebuilt from the node placed just
            // before.
            n.mPrevious = previous;
            n.mNext = 0;
            if (previous != 0)
                N(previous).mNext = node;
            else
                *head = node;
            previous = node;
            // Discarded nodes are left out of the tile lookup. Their chain comes last, so entering
            // them could replace the open or closed node of the same tile.
            if (c != closedEnd + 2) SetTileNode(n, node);
        }
        // Only the front list has a tail; an empty one leaves previous at 0, which is the right
        // tail for no nodes.
        if (c == 0) mOpenTail = previous;
    }
    mFrontFirst.clear();
    for (const auto& [cost, i] : s.mFrontFirst) mFrontFirst.emplace_back(cost, nodes[i]);
    mTouchedRect = U2DRectangle<long>(s.mTouchedRect.mTop, s.mTouchedRect.mLeft, s.mTouchedRect.mRight,
                                      s.mTouchedRect.mBottom);
    mTouched = s.mTouched != 0;
    mHeld = s.mHeld;
    return true;
}
