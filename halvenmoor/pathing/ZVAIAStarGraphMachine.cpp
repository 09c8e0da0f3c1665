#include "halvenmoor/pathing/ZVAIAStarGraphMachine.h"

#include <algorithm>

namespace {

// Never destroyed, like the tile node arena.
ZVAIAStarArena<ZVAIAStarGraphNode>& Arena()
{
    static ZVAIAStarArena<ZVAIAStarGraphNode>* const arena = new ZVAIAStarArena<ZVAIAStarGraphNode>;
    return *arena;
}

ZVAIAStarGraphNode& N(std::uint32_t i) { return Arena().At(i); }

std::uint32_t Manhattan(const ZVAIAStarGraphNode& n, const U2DPoint<long>& key)
{
    return static_cast<std::uint32_t>(std::labs(n.mKeyX - key.x) + std::labs(n.mKeyY - key.y));
}

} // namespace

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
void ZVAIAStarGraphNode::ReleasePool() { Arena().ReleaseAll(); }
ZVAIAStarGraphNode& ZVAIAStarGraphNode::At(std::uint32_t node) { return Arena().At(node); }
std::uint32_t ZVAIAStarGraphNode::GetPoolSize() { return Arena().GetSize(); }
std::uint32_t ZVAIAStarGraphNode::GetFreeCount() { return Arena().GetFreeCount(); }

ZVAIAStarGraphStorage::~ZVAIAStarGraphStorage() { ZVAIAStarGraphStorage::Clear(); }

void ZVAIAStarGraphStorage::ReleaseChain(std::uint32_t& head)
{
    std::uint32_t n = head;
    while (n != 0) {
        const std::uint32_t next = N(n).mNext;
        ZVAIAStarGraphNode::Release(n);
        n = next;
    }
    head = 0;
}

void ZVAIAStarGraphStorage::Clear()
{
    ZVAIAStarGraphNode::Release(mCurrentNode);
    mCurrentNode = 0;
    ReleaseChain(mClosedList);
    ReleaseChain(mOpenHead);
    for (std::uint32_t& head : mOverflowBuckets) ReleaseChain(head);
    ReleaseChain(mOpenStack);
    ReleaseChain(mDiscardedList);
    mOverflowBuckets.clear();
    mOpenTail = 0;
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
    if (mFlags.size() != objectCount || mPreviousCount != objectCount) {
        mFlags.assign(objectCount, 0);
        mIndexNodes.assign(objectCount, 0);
    } else {
        std::fill(mFlags.begin(), mFlags.end(), 0);
        std::fill(mIndexNodes.begin(), mIndexNodes.end(), 0);
    }
    mPreviousCount = objectCount;
}

void ZVAIAStarGraphStorage::Mark(std::uint32_t node, std::uint8_t bit, bool on)
{
    const std::int32_t index = N(node).mIndex;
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
    if (mOpenHead != 0 && N(node).mTotalCost <= N(mOpenTail).mTotalCost)
        Lists::InsertSorted(node, mOpenHead, mOpenTail);
    else
        Lists::PushFront(node, mOverflowBuckets[Bucket(N(node))]);
    Mark(node, kObjectOpen, true);
}

std::uint32_t ZVAIAStarGraphStorage::PopBestOpen()
{
    if (mOpenHead == 0 && !mOverflowBuckets.empty())
        Lists::Refill(mOverflowBuckets, mOpenHead, mOpenTail, [](std::uint32_t i) { return Bucket(N(i)); });
    const std::uint32_t node = mOpenHead;
    if (node == 0) return 0;
    Lists::Unlink(node, mOpenHead, &mOpenTail);
    Mark(node, kObjectOpen, false);
    return node;
}

void ZVAIAStarGraphStorage::RepositionOpen(std::uint32_t node)
{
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
    if (node != 0) Lists::PushFront(node, mDiscardedList);
}

bool ZVAIAStarGraphStorage::IsOpenSetEmpty() const
{
    if (mOpenHead != 0 || mOpenStack != 0) return false;
    for (std::uint32_t head : mOverflowBuckets)
        if (head != 0) return false;
    return true;
}
