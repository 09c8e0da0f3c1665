/*
 * Keeps the nodes of graph searches in one arena that the storages share, and files each storage's
 * nodes in chains of arena indices where 0 means none. A search takes nodes out of the open set,
 * holds them as the current node and files them as closed, while a flag byte and a node index per
 * graph object find a node without walking a chain. Reset must come before any insert, since it
 * sizes those arrays and the buckets. CollectSuspended and RestoreSuspended turn the chains into
 * positions in a flat list and back, because arena indices are good only while the nodes live.
 */
#include "halvenmoor/pathing/ZVAIAStarGraphMachine.h"

#include <algorithm>
#include <map>

namespace {

// Never destroyed, like the tile node arena.
ZVAIAStarArena<ZVAIAStarGraphNode>& Arena()
{
    static ZVAIAStarArena<ZVAIAStarGraphNode>* const arena = new ZVAIAStarArena<ZVAIAStarGraphNode>;
    return *arena;
}

ZVAIAStarGraphNode& N(std::uint32_t i) { return Arena().At(i); }

// Grid distance without diagonals: a node at (3, 5) and a key of (7, 2) give 4 + 3 = 7.
std::uint32_t Manhattan(const ZVAIAStarGraphNode& n, const U2DPoint<long>& key)
{
    return static_cast<std::uint32_t>(std::labs(n.mKeyX - key.x) + std::labs(n.mKeyY - key.y));
}

} // namespace

// The slot is wiped whole, so costs and links start at 0 whatever it held before. The new node is
// in no chain yet: until the caller files it or makes it the current node, Clear can't find it.
std::uint32_t ZVAIAStarGraphNode::Allocate(std::int32_t index, const U2DPoint<long>& key)
{
    const std::uint32_t i = Arena().Take();
    ZVAIAStarGraphNode& n = Arena().At(i);
    n = ZVAIAStarGraphNode{};
    n.mObject = static_cast<std::uint32_t>(index);
    n.mIndex = index;
    n.mKeyX = static_cast<std::int32_t>(key.x);
    n.mKeyY = static_cast<std::int32_t>(key.y);
    return i;
}

void ZVAIAStarGraphNode::Release(std::uint32_t node) { Arena().Give(node); }
// Hits every storage at once, since they share the arena: chains still held elsewhere would be
// left naming released nodes.
void ZVAIAStarGraphNode::ReleasePool() { Arena().ReleaseAll(); }
ZVAIAStarGraphNode& ZVAIAStarGraphNode::At(std::uint32_t node) { return Arena().At(node); }
std::uint32_t ZVAIAStarGraphNode::GetPoolSize() { return Arena().GetSize(); }
std::uint32_t ZVAIAStarGraphNode::GetFreeCount() { return Arena().GetFreeCount(); }

// The qualified name makes plain that only this class's Clear runs; a derived class that overrides
// Clear must call its own from its own destructor.
ZVAIAStarGraphStorage::~ZVAIAStarGraphStorage() { ZVAIAStarGraphStorage::Clear(); }

void ZVAIAStarGraphStorage::ReleaseChain(std::uint32_t& head)
{
    std::uint32_t n = head;
    while (n != 0) {
        // Read before the release, because a released slot may no longer hold its link.
        const std::uint32_t next = N(n).mNext;
        ZVAIAStarGraphNode::Release(n);
        n = next;
    }
    head = 0;
}

// Gives back every node this storage owns and can be called repeatedly, as each head is zeroed. It
// drops the buckets and leaves the flags and index nodes as they were, so lookups and inserts need
// a Reset afterwards.
void ZVAIAStarGraphStorage::Clear()
{
    // The current node has been unlinked from its chain, so no ReleaseChain below would reach it.
    ZVAIAStarGraphNode::Release(mCurrentNode);
    mCurrentNode = 0;
    ReleaseChain(mClosedList);
    ReleaseChain(mOpenHead);
    for (std::uint32_t& head : mOverflowBuckets) ReleaseChain(head);
    ReleaseChain(mOpenStack);
    ReleaseChain(mDiscardedList);
    mOverflowBuckets.clear();
    mOpenTail = 0;
    // Only forgotten, not released: the search sets the result to the current node, which was
    // given back above.
    mResultNode = 0;
    mPathCursor = 0;
}

bool ZVAIAStarGraphStorage::Reset(std::uint32_t objectCount)
{
    mObjectCount = objectCount;
    Clear();
    AllocateArrays(objectCount);
    mOverflowBuckets.assign(kBucketCount, 0);
    return true;
}

void ZVAIAStarGraphStorage::AllocateArrays(std::uint32_t objectCount)
{
    // Both branches leave the arrays zeroed at the wanted size; an unchanged count just refills
    // them in place.
    if (mFlags.size() != objectCount || mPreviousCount != objectCount) {
        mFlags.assign(objectCount, 0);
        mIndexNodes.assign(objectCount, 0);
    } else {
        std::fill(mFlags.begin(), mFlags.end(), 0);
        std::fill(mIndexNodes.begin(), mIndexNodes.end(), 0);
    }
    mPreviousCount = objectCount;
}

// Keeps the per-object lookup in step with the chains. Switching a bit off also drops the node
// index, which works because an object has at most one open or closed node at a time.
void ZVAIAStarGraphStorage::Mark(std::uint32_t node, std::uint8_t bit, bool on)
{
    const std::int32_t index = N(node).mIndex;
    // Fallback nodes carry index -1 and have no slot to mark.
    if (index < 0 || static_cast<std::uint32_t>(index) >= mObjectCount) return;
    const std::size_t i = static_cast<std::size_t>(index);
    if (on) {
        mFlags[i] |= bit;
        mIndexNodes[i] = node;
    } else {
        mFlags[i] &= static_cast<std::uint8_t>(~bit);
        mIndexNodes[i] = 0;
    }
}

void ZVAIAStarGraphStorage::InsertOpen(std::uint32_t node)
{
    // The sorted list takes a node only if it costs no more than the tail; dearer ones wait
    // unsorted in a bucket. With a tail of 50, a node of 50 is sorted in and one of 51 goes to a
    // bucket. An empty list sends even the first node to a bucket, and testing the head first
    // keeps the tail from being read as node 0.
    if (mOpenHead != 0 && N(node).mTotalCost <= N(mOpenTail).mTotalCost)
        Lists::InsertSorted(node, mOpenHead, mOpenTail);
    else
        Lists::PushFront(node, mOverflowBuckets[Bucket(N(node))]);
    Mark(node, kObjectOpen, true);
}

std::uint32_t ZVAIAStarGraphStorage::PopBestOpen()
{
    // Once the sorted list runs dry the buckets must be drawn on, or waiting nodes would be
    // missed. Refill gets the same bucket function that InsertOpen files by.
    if (mOpenHead == 0 && !mOverflowBuckets.empty())
        Lists::Refill(mOverflowBuckets, mOpenHead, mOpenTail, [](std::uint32_t i) { return Bucket(N(i)); });
    const std::uint32_t node = mOpenHead;
    if (node == 0) return 0;
    Lists::Unlink(node, mOpenHead, &mOpenTail);
    Mark(node, kObjectOpen, false);
    return node;
}

// To be called after the node's total cost has changed. The node stays open throughout, so its
// mark is left alone.
void ZVAIAStarGraphStorage::RepositionOpen(std::uint32_t node)
{
    // The old place can still be found after the cost change, because the bucket depends on the
    // key alone.
    if (Lists::Holds(mOpenHead, node))
        Lists::Unlink(node, mOpenHead, &mOpenTail);
    else
        Lists::Unlink(node, mOverflowBuckets[Bucket(N(node))]);
    if (mOpenHead != 0 && N(node).mTotalCost <= N(mOpenTail).mTotalCost)
        Lists::InsertSorted(node, mOpenHead, mOpenTail);
    else
        Lists::PushFront(node, mOverflowBuckets[Bucket(N(node))]);
}

void ZVAIAStarGraphStorage::PushOpen(std::uint32_t node)
{
    Lists::PushFront(node, mOpenStack);
    Mark(node, kObjectOpen, true);
}

std::uint32_t ZVAIAStarGraphStorage::PopOpen()
{
    const std::uint32_t node = mOpenStack;
    if (node == 0) return 0;
    Lists::Unlink(node, mOpenStack);
    Mark(node, kObjectOpen, false);
    return node;
}

void ZVAIAStarGraphStorage::InsertClosed(std::uint32_t node)
{
    Lists::PushFront(node, mClosedList);
    Mark(node, kObjectClosed, true);
}

void ZVAIAStarGraphStorage::RemoveClosed(std::uint32_t node)
{
    Lists::Unlink(node, mClosedList);
    Mark(node, kObjectClosed, false);
}

std::uint32_t ZVAIAStarGraphStorage::TakeNearestOpen(const U2DPoint<long>& key)
{
    std::uint32_t best = 0, bestDistance = 0;
    auto consider = [&](std::uint32_t i) {
        const std::uint32_t d = Manhattan(N(i), key);
        // Strictly nearer wins, so the first node met keeps a tie: distances 5, 3, 3 give the
        // second.
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    };
    for (std::uint32_t i = mOpenHead; i != 0; i = N(i).mNext) consider(i);
    for (std::uint32_t i = mOpenStack; i != 0; i = N(i).mNext) consider(i);
    for (std::size_t b = mOverflowBuckets.size(); b-- > 0;)
        for (std::uint32_t i = mOverflowBuckets[b]; i != 0; i = N(i).mNext) consider(i);
    if (best == 0) return 0;
    // The scan doesn't note which chain the winner came from, and unlinking needs the right head,
    // so the chains are asked in turn.
    if (Lists::Holds(mOpenHead, best))
        Lists::Unlink(best, mOpenHead, &mOpenTail);
    else if (Lists::Holds(mOpenStack, best))
        Lists::Unlink(best, mOpenStack);
    else
        Lists::Unlink(best, mOverflowBuckets[Bucket(N(best))]);
    Mark(best, kObjectOpen, false);
    return best;
}

std::uint32_t ZVAIAStarGraphStorage::TakeNearestClosed(const U2DPoint<long>& key)
{
    std::uint32_t best = 0, bestDistance = 0;
    for (std::uint32_t i = mClosedList; i != 0; i = N(i).mNext) {
        const std::uint32_t d = Manhattan(N(i), key);
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best != 0) RemoveClosed(best);
    return best;
}

void ZVAIAStarGraphStorage::Discard(std::uint32_t node)
{
    // No mark is set, so a discarded node can't be found by its object; it only waits here for
    // Clear.
    if (node != 0) Lists::PushFront(node, mDiscardedList);
}

bool ZVAIAStarGraphStorage::IsOpenSetEmpty() const
{
    if (mOpenHead != 0 || mOpenStack != 0) return false;
    for (std::uint32_t head : mOverflowBuckets)
        if (head != 0) return false;
    return true;
}

// ---- the saved form of a suspended search ----

bool ZVAIAStarGraphStorage::CollectSuspended(ZVAIQueuedRoute& route) const
{
    // The route is emptied first and filled as the checks proceed, so after a false it may be
    // partly filled. The object count that RestoreSuspended needs comes from the machine's
    // CollectCounters.
    route.mNodes.clear();
    route.mChains.clear();
    if (mCurrentNode != 0 || mResultNode != 0 || mPathCursor != 0 || mOverflowBuckets.size() != kBucketCount ||
        mFlags.size() != mObjectCount || mIndexNodes.size() != mObjectCount)
        return false;
    std::vector<std::uint32_t> heads;
    // This order is the saved layout: chain 0 the sorted open list, 1 to 27 the buckets, 28
    // closed, 29 the open stack, 30 discarded.
    heads.push_back(mOpenHead);
    heads.insert(heads.end(), mOverflowBuckets.begin(), mOverflowBuckets.end());
    heads.push_back(mClosedList);
    heads.push_back(mOpenStack);
    heads.push_back(mDiscardedList);
    // Arena index -> saved index, in chain order.
    std::map<std::uint32_t, std::uint32_t> saved;
    std::vector<std::uint32_t> order;
    for (std::uint32_t head : heads) {
        std::vector<std::uint32_t> chain;
        for (std::uint32_t i = head; i != 0; i = N(i).mNext) {
            // A node met twice means that two chains share it or one loops, and the walk stops
            // there.
            if (!saved.emplace(i, static_cast<std::uint32_t>(order.size())).second) return false;
            chain.push_back(static_cast<std::uint32_t>(order.size()));
            order.push_back(i);
        }
        route.mChains.push_back(std::move(chain));
    }
    const std::vector<std::uint32_t>& front = route.mChains.front();
    if ((front.empty() ? 0u : order[front.back()]) != mOpenTail) return false;
    // The marks follow the chains: each open or closed node is marked as
    // such at its index, and no index is marked otherwise.
    std::size_t marked = 0;
    for (std::uint32_t i = 0; i < mObjectCount; ++i)
        if ((mFlags[i] & (kObjectOpen | kObjectClosed)) != 0) ++marked;
    std::size_t expected = 0;
    for (std::size_t c = 0; c < route.mChains.size(); ++c) {
        const bool discarded = c + 1 == route.mChains.size();
        const bool closed = c + 3 == route.mChains.size();
        for (std::uint32_t k : route.mChains[c]) {
            const ZVAIAStarGraphNode& n = N(order[k]);
            if (discarded) continue;
            const std::uint8_t bit = closed ? kObjectClosed : kObjectOpen;
            if (!Has(n.mIndex, bit) || mIndexNodes[static_cast<std::size_t>(n.mIndex)] != order[k]) return false;
            ++expected;
        }
    }
    // Each chained node was matched to its own mark above, so equal counts prove there are no
    // stray marks: 4 marked objects against 3 nodes is refused.
    if (marked != expected) return false;
    for (std::uint32_t i : order) {
        const ZVAIAStarGraphNode& n = N(i);
        ZVAIQueuedRouteNode s;
        s.mIndex = n.mIndex;
        if (n.mParent != 0) {
            const auto parent = saved.find(n.mParent);
            if (parent == saved.end()) return false;
            // Shifted by one so that 0 can stay "no parent": a parent saved at position 0 is
            // written as 1.
            s.mParent = parent->second + 1;
        }
        s.mTotalCost = n.mTotalCost;
        s.mCostSoFar = n.mCostSoFar;
        s.mEstimate = n.mEstimate;
        s.mKeyX = n.mKeyX;
        s.mKeyY = n.mKeyY;
        route.mNodes.push_back(s);
    }
    return true;
}

bool ZVAIAStarGraphStorage::RestoreSuspended(const ZVAIQueuedRoute& route)
{
    // All checks run before the first Allocate, so a refusal leaves nothing to release.
    Reset(route.mObjectCount);
    // Every node in one chain, every parent among the nodes, every open or
    // closed node at an index of the graph that no other such node holds.
    if (route.mChains.size() != ZVAIQueuedRoute::kChainCount) return false;
    const std::size_t count = route.mNodes.size();
    std::vector<std::uint8_t> seen(count, 0);
    std::vector<std::uint8_t> held(mObjectCount, 0);
    for (std::size_t c = 0; c < route.mChains.size(); ++c) {
        const bool discarded = c + 1 == route.mChains.size();
        for (std::uint32_t k : route.mChains[c]) {
            if (k >= count || seen[k] != 0) return false;
            seen[k] = 1;
            const std::int32_t index = route.mNodes[k].mIndex;
            if (c >= 1 && c <= kBucketCount) {
                const ZVAIQueuedRouteNode& n = route.mNodes[k];
                const std::uint32_t bucket =
                    (16u * static_cast<std::uint32_t>(n.mKeyX) + static_cast<std::uint32_t>(n.mKeyY)) % kBucketCount;
                // A node filed in the wrong bucket would later be unlinked through the wrong head.
                if (bucket != c - 1) return false;
            }
            if (discarded) continue;
            if (index < 0 || static_cast<std::uint32_t>(index) >= mObjectCount || held[static_cast<std::size_t>(index)] != 0)
                return false;
            held[static_cast<std::size_t>(index)] = 1;
        }
    }
    // A node in no chain would never be released. Index -1 passes here, though the loop above
    // allows it only in the discarded chain.
    for (std::size_t k = 0; k < count; ++k)
        if (seen[k] == 0 || route.mNodes[k].mParent > count || route.mNodes[k].mIndex < -1) return false;

    // All nodes are allocated before any parent is set, since a parent may lie later in the list
    // than its child.
    std::vector<std::uint32_t> arena(count, 0);
    for (std::size_t k = 0; k < count; ++k) {
        const ZVAIQueuedRouteNode& s = route.mNodes[k];
        arena[k] = ZVAIAStarGraphNode::Allocate(s.mIndex, U2DPoint<long>(s.mKeyX, s.mKeyY));
    }
    for (std::size_t k = 0; k < count; ++k) {
        const ZVAIQueuedRouteNode& s = route.mNodes[k];
        ZVAIAStarGraphNode& n = N(arena[k]);
        n.mParent = s.mParent != 0 ? arena[s.mParent - 1] : 0;
        n.mTotalCost = s.mTotalCost;
        n.mCostSoFar = s.mCostSoFar;
        n.mEstimate = s.mEstimate;
    }
    // Rebuilds both links of a chain: {4, 2} makes arena[4] the head and arena[2] the tail. An
    // empty chain leaves the head at the 0 set by Reset.
    const auto link = [&](const std::vector<std::uint32_t>& chain, std::uint32_t& head, std::uint32_t* tail) {
        std::uint32_t previous = 0;
        for (std::uint32_t k : chain) {
            const std::uint32_t i = arena[k];
            N(i).mPrevious = previous;
            N(i).mNext = 0;
            if (previous != 0)
                N(previous).mNext = i;
            else
                head = i;
            previous = i;
        }
        if (tail != nullptr) *tail = previous;
    };
    const auto& chains = route.mChains;
    link(chains[0], mOpenHead, &mOpenTail);
    for (std::uint32_t b = 0; b < kBucketCount; ++b) link(chains[1 + b], mOverflowBuckets[b], nullptr);
    link(chains[kBucketCount + 1], mClosedList, nullptr);
    link(chains[kBucketCount + 2], mOpenStack, nullptr);
    link(chains[kBucketCount + 3], mDiscardedList, nullptr);
    // The last chain, the discarded one, is left out because its nodes carry no marks.
    for (std::size_t c = 0; c + 1 < chains.size(); ++c)
        for (std::uint32_t k : chains[c]) Mark(arena[k], c == kBucketCount + 1 ? kObjectClosed : kObjectOpen, true);
    return true;
}
