/*
 * Checks the node pool on its own, then the linked list that draws its nodes from a static pool
 * per value type. The pool tests follow the order of supply: blocks first, then the heap up to a
 * limit, then null. The list tests compare contents through a helper that also checks the links in
 * both directions and the count. Pools, quick pools and their settings outlive a single list, so
 * each list test uses its own type and resets the recycling switches or the overflow limit it
 * changed.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "corvane/util/UList.h"
#include "corvane/util/UMemoryPool.h"

namespace {

// Each test uses a value type of its own, so the per-type pools and quick
// pools of one test never see another's nodes.
template <int N>
struct V {
    int v = 0;
    bool operator==(const V& o) const { return v == o.v; }
};

// Reads the list forwards, then backwards while inserting at the front, so both vectors must come
// out in the same order. A wrong mPrevious link or a stale count therefore shows up in whichever
// test calls this. Because it returns a value it can use only the EXPECT forms; the ASSERT forms
// need a void function.
template <typename T>
std::vector<int> Values(const UList<T>& list)
{
    std::vector<int> out;
    for (auto* n = list.GetHead(); n != nullptr; n = n->mNext) out.push_back(n->mValue.v);
    // The backward links agree with the forward ones.
    std::vector<int> back;
    for (auto* n = list.GetTail(); n != nullptr; n = n->mPrevious) back.insert(back.begin(), n->mValue.v);
    EXPECT_EQ(out, back);
    EXPECT_EQ(out.size(), list.GetCount());
    return out;
}

struct Record {
    int a = 0;
    double b = 0;
};

TEST(UMemoryPool, FirstBlockHandsOutItsLastElementFirstThenTheHeap)
{
    UMemoryPool<Record> pool;
    EXPECT_FALSE(pool.GetIsInitialised());
    std::vector<Record*> nodes;
    for (int i = 0; i < 250; ++i) nodes.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetBlockSize(), 250u);
    // Pointer subtraction counts elements within one block: the first node sits at index 249 and
    // the 250th at index 0.
    EXPECT_EQ(nodes[0] - nodes[249], 249) << "the first node is the block's last element";
    for (int i = 1; i < 250; ++i) EXPECT_EQ(nodes[i - 1] - nodes[i], 1);
    EXPECT_EQ(nodes[0]->a, 0);
    EXPECT_EQ(pool.GetOverflowAllocations(), 0u);

    Record* heap = pool.Allocate();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(pool.GetOverflowAllocations(), 1u);
    EXPECT_EQ(pool.GetBlockCount(), 1u) << "never more blocks than the maximum";
    EXPECT_EQ(pool.GetLiveCount(), 251u);
    EXPECT_EQ(pool.GetLiveCountByBlocks(), 251u);
    pool.Free(heap);
    EXPECT_EQ(pool.GetOverflowFrees(), 1u);

    // The same address comes back, so nodes still names 250 distinct live elements and the loop
    // below frees each one once.
    pool.Free(nodes[17]);
    EXPECT_EQ(pool.Allocate(), nodes[17]) << "a freed element is handed out again";
    for (Record* n : nodes) pool.Free(n);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetLiveCountByBlocks(), 0u);
    // The peak stays at 251 after everything is freed. Allocations are 250 from the block, one
    // from the heap and the repeat of nodes[17], 252 in all, with as many frees.
    EXPECT_EQ(pool.GetHighWaterMark(), 251u);
    EXPECT_EQ(pool.GetAllocations(), 252u);
    EXPECT_EQ(pool.GetFrees(), 252u);
}

TEST(UMemoryPool, BoundedPoolsRefusePastTheirBound)
{
    UMemoryPool<Record> pool;
    // Blocks of 4 elements, at most 2 of them, and 1 made up front. The second is added during the
    // loop below.
    ASSERT_TRUE(pool.SetPoolSize(4, 2, 1));
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    pool.SetOverflowLimit(2);
    std::vector<Record*> nodes;
    for (int i = 0; i < 11; ++i) nodes.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetOverflowAllocations(), 2u);
    EXPECT_NE(nodes[9], nullptr);
    EXPECT_EQ(nodes[10], nullptr) << "eight in blocks, two from the heap, then no more";
    EXPECT_EQ(pool.GetLiveCount(), 10u);
    pool.Free(nodes[9]); // a heap node: room for one more
    Record* again = pool.Allocate();
    EXPECT_NE(again, nullptr);
    nodes[9] = again;
    // nodes[10] is null, so this loop also needs Free to accept null without changing the live
    // count.
    for (Record* n : nodes) pool.Free(n);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
}

TEST(UMemoryPool, ResizingAndDestroyingWaitForTheLastNode)
{
    UMemoryPool<Record> pool;
    ASSERT_TRUE(pool.SetPoolSize(10, 3, 2));
    Record* live = pool.Allocate();
    live->a = 42;
    // live points into one of the present blocks, so replacing them would leave it dangling. A
    // refused call must leave the block size, the block count and the node's contents as they
    // were.
    EXPECT_FALSE(pool.SetPoolSize(100, 1, 1));
    EXPECT_EQ(pool.GetBlockSize(), 10u);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(live->a, 42);
    EXPECT_FALSE(pool.Destroy());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    pool.Free(live);
    // With no live node left the resize goes through. A third argument of 0 makes no block up
    // front, so the first Allocate creates it.
    EXPECT_TRUE(pool.SetPoolSize(100, 1, 0));
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    Record* first = pool.Allocate();
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    pool.Free(first);
    EXPECT_TRUE(pool.Destroy());
    EXPECT_EQ(pool.GetBlockCount(), 0u);
}

TEST(UList, LinksStayConsistentThroughEveryEdit)
{
    using L = UList<V<1>>;
    L list;
    list.AddTail({2});
    list.AddHead({1});
    auto* three = list.AddTail({3});
    list.InsertBefore(three, {25});
    list.InsertAfter(three, {4});
    // A null position means the front of the list, which puts 0 ahead of 1.
    list.InsertAfter(nullptr, {0});
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 25, 3, 4}));
    list.RemoveNode(list.Find({25}));
    list.RemoveNode(list.GetHead());
    list.RemoveNode(list.GetTail());
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.Find({9}), nullptr);

    L copy(list);
    EXPECT_NE(copy.GetHead(), list.GetHead());
    copy.AddTail({7});
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    list = copy;
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 7}));
    list.Clear();
    copy.Clear();
    EXPECT_TRUE(list.GetIsEmpty());
    EXPECT_EQ(L::sPool.GetLiveCount(), 0u);
}

TEST(UList, ClearParksNodesBelowTheQuickPoolLimit)
{
    using L = UList<V<2>>;
    L::SetQuickPoolUse(true, false);
    ASSERT_TRUE(L::GetIsRecycling());
    auto park = [](uint32_t n) {
        L list;
        for (uint32_t i = 0; i < n; ++i) list.AddTail({static_cast<int>(i)});
    };
    // Clear adds ten nodes to those already parked: 4989 + 10 = 4999 is kept, while 4995 + 10 =
    // 5005 is not, and then all ten go back to the pool.
    struct Case {
        uint32_t parked;
        bool parks;
    } cases[] = {{4995, false}, {4989, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parked);
        L::EmptyQuickPool();
        L list;
        for (int i = 0; i < 10; ++i) list.AddTail({100 + i});
        // The ten nodes must be taken before this call. Filled afterwards, the list would draw
        // them from the quick pool and the parked count would be ten short.
        park(c.parked);
        ASSERT_EQ(L::GetQuickPoolCount(), c.parked);
        const uint32_t freesBefore = L::sPool.GetFrees();
        auto* oldHead = list.GetHead();
        list.Clear();
        if (c.parks) {
            EXPECT_EQ(L::GetQuickPoolCount(), c.parked + 10);
            EXPECT_EQ(L::sPool.GetFrees(), freesBefore);
            L next;
            EXPECT_EQ(next.AddTail({1}), oldHead) << "the old head is taken first";
        } else {
            EXPECT_EQ(L::GetQuickPoolCount(), c.parked);
            EXPECT_EQ(L::sPool.GetFrees(), freesBefore + 10);
            L next;
            next.AddTail({1});
            EXPECT_EQ(L::GetQuickPoolCount(), c.parked - 1) << "new nodes come from the quick pool first";
        }
    }
    // Parked nodes still count as live in sPool, so the quick pool has to be emptied before the
    // live count can reach zero.
    L::EmptyQuickPool();
    EXPECT_EQ(L::sPool.GetLiveCount(), 0u);
    L::SetQuickPoolUse(false, false);
}

TEST(UList, ListsRefuseNodesTheirPoolCannotGive)
{
    using L = UList<V<3>>;
    // One block of two elements and no heap overflow, so the third node cannot be had. A failed
    // add returns null and leaves the list as it was.
    ASSERT_TRUE(L::sPool.SetPoolSize(2, 1, 1));
    L::sPool.SetOverflowLimit(0);
    L list;
    EXPECT_NE(list.AddTail({1}), nullptr);
    EXPECT_NE(list.AddTail({2}), nullptr);
    EXPECT_EQ(list.AddTail({3}), nullptr);
    EXPECT_EQ(list.AddHead({0}), nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
    list.Clear();
    L::sPool.SetOverflowLimit(UMemoryPool<L::Node>::kUnlimited);
}

// Run once under ThreadSanitizer as well: every node of a locked type is
// taken and given back under the type's lock.
TEST(UList, LockedRecyclingHoldsUnderSeveralThreads)
{
    using L = UList<V<4>>;
    L::SetQuickPoolUse(true, true);
    ASSERT_TRUE(L::GetIsLocking());
    std::vector<std::thread> threads;
    std::vector<long> sums(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &sums] {
            for (int round = 0; round < 300; ++round) {
                L list;
                for (int i = 0; i < 40 + t; ++i) list.AddTail({i});
                long sum = 0;
                for (auto* n = list.GetHead(); n != nullptr; n = n->mNext) sum += n->mValue.v;
                // Each thread writes only its own slot and the vector is not resized, so the sums
                // need no lock; they are read after the joins.
                sums[static_cast<size_t>(t)] += sum;
                // Gives one node back singly, next to the whole-list return when the list is
                // destroyed. It comes after the sum, so the expected total is unaffected.
                if (round % 7 == 0) list.RemoveNode(list.GetHead());
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) {
        // Each round sums 0 to n - 1. For t = 0, n is 40, a round gives 780 and 300 rounds give
        // 234000.
        const long n = 40 + t;
        EXPECT_EQ(sums[static_cast<size_t>(t)], 300 * n * (n - 1) / 2);
    }
    L::EmptyQuickPool();
    EXPECT_EQ(L::sPool.GetLiveCount(), 0u);
    EXPECT_EQ(L::sPool.GetLiveCountByBlocks(), 0u);
    L::SetQuickPoolUse(false, false);
    EXPECT_FALSE(L::GetIsLocking());
}

} // namespace
