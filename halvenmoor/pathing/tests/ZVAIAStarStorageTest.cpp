// The node storages on their own: open-set order, the bucket refill, the
// nearest-node scans and the path walk.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/pathing/ZVAIAStarStorage.h"

namespace {

class Storage : public ZVAIAStarStorage {
public:
    Storage() { Reset(16, 16); }
    ~Storage() override { Clear(); }
    std::uint32_t Node(std::uint32_t x, std::uint32_t y, std::uint32_t cost)
    {
        const std::uint32_t n = ZVAIAStarNode::Allocate(x, y);
        ZVAIAStarNode::At(n).mTotalCost = cost;
        return n;
    }
    void SetResult(std::uint32_t n) { mResultNode = n; }
    std::uint32_t FrontCount() const
    {
        std::uint32_t k = 0;
        for (std::uint32_t n = mOpenHead; n != 0; n = ZVAIAStarNode::At(n).mNext) ++k;
        return k;
    }
};

TEST(ZVAIAStarStorage, EqualCostsPopTheLaterFirst)
{
    Storage s;
    const std::uint32_t x = s.Node(1, 2, 10);
    const std::uint32_t y = s.Node(1, 3, 100);
    s.InsertOpen(x);  // the front list is empty: both wait in buckets
    s.InsertOpen(y);
    EXPECT_EQ(s.FrontCount(), 0u);
    EXPECT_EQ(s.PopBestOpen(), x);  // refilled, then popped
    EXPECT_EQ(s.FrontCount(), 1u);
    const std::uint32_t a = s.Node(1, 1, 50);
    const std::uint32_t b = s.Node(2, 1, 50);
    s.InsertOpen(a);
    s.InsertOpen(b);
    EXPECT_EQ(s.GetTileFlags(1, 1) & ~ZVAIAStarStorage::kTileInFront, ZVAIAStarStorage::kTileOpen);
    EXPECT_EQ(s.FindOpen(2, 1), b);
    EXPECT_EQ(s.FindOpen(2, 2), 0u);
    EXPECT_EQ(s.PopBestOpen(), b);
    EXPECT_EQ(s.PopBestOpen(), a);
    EXPECT_EQ(s.PopBestOpen(), y);
    EXPECT_EQ(s.PopBestOpen(), 0u);
    EXPECT_EQ(s.GetTileFlags(1, 1), 0);
    for (std::uint32_t n : {x, y, a, b}) ZVAIAStarNode::Release(n);
}

TEST(ZVAIAStarStorage, RefillTakesTheFifteenCheapest)
{
    Storage s;
    std::vector<std::uint32_t> nodes;
    for (std::uint32_t i = 0; i < 40; ++i) {
        // Costs 100 down to 61, scattered over the buckets.
        nodes.push_back(s.Node(i % 16, i / 16, 100 - i));
        s.InsertOpen(nodes.back());
    }
    // All but the first went to the buckets or the front list; drain the
    // front list so that the next pop refills.
    std::vector<std::uint32_t> popped;
    for (std::uint32_t k = 0; k < 40; ++k) popped.push_back(s.PopBestOpen());
    for (std::uint32_t k = 1; k < popped.size(); ++k)
        EXPECT_LE(ZVAIAStarNode::At(popped[k - 1]).mTotalCost, ZVAIAStarNode::At(popped[k]).mTotalCost);
    EXPECT_EQ(s.PopBestOpen(), 0u);
    for (std::uint32_t n : popped) ZVAIAStarNode::Release(n);

    // 40 nodes in the buckets: the refill moves the 15 cheapest into the
    // front list, which then serves them in order.
    Storage t;
    for (std::uint32_t i = 0; i < 40; ++i) t.InsertOpen(t.Node(i % 16, i / 16, 1000 - i));
    EXPECT_EQ(t.FrontCount(), 0u);
    std::vector<std::uint32_t> served;
    served.push_back(t.PopBestOpen());
    EXPECT_EQ(t.FrontCount(), 14u);
    for (std::uint32_t k = 0; k < 14; ++k) served.push_back(t.PopBestOpen());
    EXPECT_EQ(t.FrontCount(), 0u);
    for (std::uint32_t k = 0; k < served.size(); ++k) EXPECT_EQ(ZVAIAStarNode::At(served[k]).mTotalCost, 961u + k);
    for (std::uint32_t n : served) ZVAIAStarNode::Release(n);
}

TEST(ZVAIAStarStorage, RepositionMovesACheaperBucketNodeToTheFront)
{
    Storage s;
    const std::uint32_t a = s.Node(1, 1, 10);
    const std::uint32_t b = s.Node(5, 5, 90);
    s.InsertOpen(a);
    s.InsertOpen(b);  // dearer than the tail: a bucket
    ZVAIAStarNode::At(b).mTotalCost = 5;
    s.RepositionOpen(b);
    EXPECT_EQ(s.PopBestOpen(), b);
    EXPECT_EQ(s.PopBestOpen(), a);
    ZVAIAStarNode::Release(a);
    ZVAIAStarNode::Release(b);
}

TEST(ZVAIAStarStorage, NearestScansAndPathWalk)
{
    Storage s;
    // (4, 4) and (6, 6) are both 2 from (5, 5); both wait in buckets, which
    // are scanned from the last: (6, 6) is in bucket 49, (4, 4) in 15.
    const std::uint32_t a = s.Node(4, 4, 1);
    const std::uint32_t b = s.Node(6, 6, 2);
    s.InsertOpen(a);
    s.InsertOpen(b);
    EXPECT_EQ(s.TakeNearestOpen(U2DPoint<long>(5, 5)), b);
    EXPECT_EQ(s.GetTileFlags(6, 6), 0);
    ZVAIAStarNode::Release(b);
    EXPECT_EQ(s.TakeNearestOpen(U2DPoint<long>(5, 5)), a);
    EXPECT_EQ(s.TakeNearestClosed(U2DPoint<long>(5, 5)), 0u);
    s.InsertClosed(a);
    EXPECT_EQ(s.FindClosed(4, 4), a);
    EXPECT_EQ(s.TakeNearestClosed(U2DPoint<long>(0, 0)), a);
    EXPECT_EQ(s.FindClosed(4, 4), 0u);

    // One result node without a parent: one tile, then the walk ends.
    s.SetResult(a);
    std::uint32_t x = 9, y = 9;
    EXPECT_TRUE(s.BeginPathWalk(x, y));
    EXPECT_EQ(x, 4u);
    EXPECT_EQ(y, 4u);
    EXPECT_FALSE(s.NextPathTile(x, y));
    EXPECT_EQ(x, 0u);
    s.SetResult(0);
    ZVAIAStarNode::Release(a);
}

TEST(ZVAIAStarStorage, MarkTileIgnoresTilesOffTheGrid)
{
    Storage s;
    s.MarkTile(16, 0, false);
    s.MarkTile(0, 16, true);
    EXPECT_FALSE(s.GetTouched());
    s.MarkTile(3, 4, false);
    EXPECT_EQ(s.GetTileFlags(3, 4), ZVAIAStarStorage::kTileBlocked);
    EXPECT_EQ(s.GetTouchedRect(), U2DRectangle<long>(4, 3, 3, 4));
}

} // namespace
