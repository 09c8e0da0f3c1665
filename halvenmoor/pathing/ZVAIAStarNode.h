#pragma once
// Search nodes of the tile machines: 32-byte records in one process-wide
// arena, linked by 32-bit arena indices (0 is "no node"). Finished searches
// return their nodes to the free list; the memory goes back only through
// ReleasePool. Not synchronised: searches run on one thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

struct ZVAIAStarNode {
    std::uint32_t mParent;
    std::uint32_t mNext;
    std::uint32_t mPrevious;
    std::uint32_t mTotalCost;
    std::uint32_t mCostSoFar;
    std::uint32_t mEstimate;
    std::uint32_t x;
    std::uint32_t y;

    // A node at (x, y) with parent, links and costs zeroed; from the free list
    // when it holds one.
    static inline std::uint32_t Allocate(std::uint32_t x, std::uint32_t y);
    // Pushes the node on the free list. Index 0 is ignored.
    static inline void Release(std::uint32_t node);
    // Gives the arena's memory back when every node is on the free list; nodes
    // still held by a storage keep theirs.
    static void ReleasePool();
    // Nodes handed out and not given back, and all of them given back at
    // once (for a storage that holds every one of them).
    static inline std::uint32_t GetLiveCount();
    static inline void ReleaseAllLive();

    static inline ZVAIAStarNode& At(std::uint32_t node);

    // Nodes in the arena, and how many of them are free (for tests and the
    // benchmarks' pool size).
    static std::uint32_t GetPoolSize();
    static std::uint32_t GetFreeCount();
};

static_assert(sizeof(ZVAIAStarNode) == 32, "search nodes are 32 bytes");

// The arena behind a node kind: blocks that never move, so a reference to a
// node stays valid while others are allocated.
template <typename Node>
class ZVAIAStarArena {
public:
    static constexpr std::uint32_t kBlockShift = 12;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockShift;

    [[gnu::always_inline]] Node& At(std::uint32_t i) { return mBlocks[i >> kBlockShift][i & (kBlockSize - 1)]; }

    // Free nodes are reused last given first (lowest index first once all
    // are free); their indices wait in an array of their own, so taking one
    // does not read the node.
    std::uint32_t Take()
    {
        if (!mFree.empty()) {
            const std::uint32_t i = mFree.back();
            mFree.pop_back();
            return i;
        }
        if ((mCount & (kBlockSize - 1)) == 0 && (mCount >> kBlockShift) == mBlocks.size())
            mBlocks.push_back(std::make_unique<Node[]>(kBlockSize));
        if (mCount == 0) mCount = 1;  // index 0 stays unused
        return mCount++;
    }

    void Give(std::uint32_t i)
    {
        if (i == 0) return;
        mFree.push_back(i);
        // Every node is back: the next ones are handed out in index order
        // again, so that a search's nodes lie together in memory.
        if (mFree.size() + 1 == mCount)
            for (std::size_t k = 0; k < mFree.size(); ++k) mFree[k] = mCount - 1 - static_cast<std::uint32_t>(k);
    }

    // Every node is free again at once, lowest index first to be reused;
    // only for a caller that holds every node not yet free.
    void GiveAll()
    {
        if (mCount <= 1) return;
        mFree.resize(mCount - 1);
        for (std::size_t k = 0; k < mFree.size(); ++k) mFree[k] = mCount - 1 - static_cast<std::uint32_t>(k);
    }

    void ReleaseAll()
    {
        if (mCount <= 1 || mFree.size() + 1 != mCount) return;
        mBlocks.clear();
        mFree.clear();
        mFree.shrink_to_fit();
        mCount = 0;
    }

    std::uint32_t GetSize() const { return mCount == 0 ? 0 : mCount - 1; }
    std::uint32_t GetFreeCount() const { return static_cast<std::uint32_t>(mFree.size()); }
    std::uint32_t GetLiveCount() const { return GetSize() - GetFreeCount(); }

private:
    std::vector<std::unique_ptr<Node[]>> mBlocks;
    std::vector<std::uint32_t> mFree;
    std::uint32_t mCount = 0;
};

// The one arena of tile nodes. It is never destroyed, so that machines held
// by objects destroyed at exit can still give their nodes back. It is made
// on first use; the pointer is a plain one, constant-initialised, rather
// than a function's static: every node access goes through it, and a plain
// load can be kept in a register across a search's loops, where the guard
// of a function's static is read again at each access. (Searches run on
// one thread at a time, the first one included.)
inline ZVAIAStarArena<ZVAIAStarNode>* gZVAIAStarNodeArena = nullptr;

// Makes the arena (the first use only, out of the searches' loops).
ZVAIAStarArena<ZVAIAStarNode>& ZVAIAStarMakeNodeArena();

[[gnu::always_inline]] inline ZVAIAStarArena<ZVAIAStarNode>& ZVAIAStarNodeArena()
{
    if (gZVAIAStarNodeArena == nullptr) [[unlikely]]
        return ZVAIAStarMakeNodeArena();
    return *gZVAIAStarNodeArena;
}

[[gnu::always_inline]] inline ZVAIAStarNode& ZVAIAStarNode::At(std::uint32_t node) { return ZVAIAStarNodeArena().At(node); }

inline std::uint32_t ZVAIAStarNode::Allocate(std::uint32_t x, std::uint32_t y)
{
    ZVAIAStarArena<ZVAIAStarNode>& arena = ZVAIAStarNodeArena();
    const std::uint32_t i = arena.Take();
    ZVAIAStarNode& n = arena.At(i);
    n = ZVAIAStarNode{};
    n.x = x;
    n.y = y;
    return i;
}

inline void ZVAIAStarNode::Release(std::uint32_t node) { ZVAIAStarNodeArena().Give(node); }

inline std::uint32_t ZVAIAStarNode::GetLiveCount() { return ZVAIAStarNodeArena().GetLiveCount(); }

inline void ZVAIAStarNode::ReleaseAllLive() { ZVAIAStarNodeArena().GiveAll(); }
