#pragma once
// A block allocator for small fixed-size records (list nodes above all).
// Elements come from up to `maximum blocks` blocks of `block size` elements,
// each with a stack of its free indices, so a node costs constant time and no
// heap traffic. When every block is full, nodes come one by one from the heap
// and are counted as overflow; an overflow limit, when set, bounds those too,
// after which Allocate refuses (null).
//
// A pool has no lock: one thread at a time uses it, or several under a lock
// they share (UList's locked recycling does that for its node types).
//
// The constructor is constexpr, so a static pool is ready before any other
// static object of the program is made and outlives them all.

#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "corvane/error/ESError.h"

template <typename T>
class UMemoryPool {
public:
    static constexpr uint32_t kDefaultBlockSize = 250;
    static constexpr uint32_t kDefaultMaximumBlocks = 1;
    static constexpr uint32_t kUnlimited = std::numeric_limits<uint32_t>::max();

    constexpr UMemoryPool() = default;
    UMemoryPool(const UMemoryPool&) = delete;
    UMemoryPool& operator=(const UMemoryPool&) = delete;
    virtual ~UMemoryPool() { Destroy(); }

    // Resizes the pool. While any node is live, only marks the pool
    // initialised and returns false.
    bool SetPoolSize(unsigned long blockSize, unsigned long maximumBlocks, unsigned long initialBlocks)
    {
        if (mBlocks != nullptr) {
            if (GetLiveCount() != 0) {
                mInitialised = true;
                return false;
            }
            DestroyBlocks();
        }
        mBlockSize = static_cast<uint32_t>(blockSize > 0 ? blockSize : 1);
        mMaximumBlocks = static_cast<uint32_t>(maximumBlocks > 0 ? maximumBlocks : 1);
        mBlocks = new Block*[mMaximumBlocks]();
        mBases = new T*[mMaximumBlocks]();
        for (unsigned long i = 0; i < initialBlocks && i < mMaximumBlocks; ++i) AddBlock();
        if (mBlockCount > 0) mCurrent = mBlocks[0];
        mInitialised = true;
        return true;
    }

    // A node, or null when the blocks are full and the overflow limit reached.
    T* Allocate()
    {
        if (mBlocks == nullptr) SetPoolSize(mBlockSize, mMaximumBlocks, 1);
        if (mCurrent == nullptr) {
            for (uint32_t i = 0; i < mBlockCount && mCurrent == nullptr; ++i)
                if (mBlocks[i]->mTop > 0) mCurrent = mBlocks[i];
            if (mCurrent == nullptr) AddBlock();
        }
        T* node = nullptr;
        if (mCurrent != nullptr) {
            Block* block = mCurrent;
            node = block->mElements + block->mFree[--block->mTop];
            if (block->mTop == 0) mCurrent = nullptr;
        } else {
            if (mOverflowAllocations - mOverflowFrees >= mOverflowLimit) return nullptr;
            node = new (std::nothrow) T();
            if (node == nullptr) return nullptr;
            ++mOverflowAllocations;
        }
        ++mAllocations;
        if (mAllocations - mFrees > mHighWaterMark) mHighWaterMark = mAllocations - mFrees;
        return node;
    }

    void Free(T* node)
    {
        if (node == nullptr) return;
        for (uint32_t i = 0; i < mBlockCount; ++i) {
            Block* block = mBlocks[i];
            // Compared through std::less: pointers into different arrays.
            if (std::less<const T*>()(node, block->mElements) ||
                !std::less<const T*>()(node, block->mElements + mBlockSize))
                continue;
            // More frees than elements can only be a node freed twice.
            ES_VERIFY(block->mTop < mBlockSize);
            block->mFree[block->mTop++] = static_cast<uint32_t>(node - block->mElements);
            mCurrent = block;
            ++mFrees;
            return;
        }
        delete node;
        ++mOverflowFrees;
        ++mFrees;
    }

    // Frees every block when no node is live; false (nothing changed) otherwise.
    bool Destroy()
    {
        if (GetLiveCount() != 0) return false;
        DestroyBlocks();
        return true;
    }

    uint32_t GetLiveCount() const { return mAllocations - mFrees; }
    // The same, counted block by block (overflow nodes included).
    uint32_t GetLiveCountByBlocks() const
    {
        uint32_t live = mOverflowAllocations - mOverflowFrees;
        for (uint32_t i = 0; i < mBlockCount; ++i) live += mBlockSize - mBlocks[i]->mTop;
        return live;
    }

    // Calls f on every live block element: blocks from the last to the
    // first, in each every index not on its free stack (heap nodes are not
    // visited).
    template <typename F>
    void ForEachLive(F&& f)
    {
        std::vector<uint8_t> isFree;
        for (uint32_t b = mBlockCount; b-- > 0;) {
            Block* block = mBlocks[b];
            isFree.assign(mBlockSize, 0);
            for (uint32_t i = 0; i < block->mTop; ++i) isFree[block->mFree[i]] = 1;
            for (uint32_t i = 0; i < mBlockSize; ++i)
                if (isFree[i] == 0) f(block->mElements + i);
        }
    }

    // Heap nodes allowed live at once beyond the blocks; unlimited by default.
    void SetOverflowLimit(uint32_t limit) { mOverflowLimit = limit; }
    uint32_t GetOverflowLimit() const { return mOverflowLimit; }

    uint32_t GetOverflowAllocations() const { return mOverflowAllocations; }
    uint32_t GetOverflowFrees() const { return mOverflowFrees; }
    uint32_t GetAllocations() const { return mAllocations; }
    uint32_t GetFrees() const { return mFrees; }
    uint32_t GetHighWaterMark() const { return mHighWaterMark; }
    uint32_t GetBlockSize() const { return mBlockSize; }
    uint32_t GetMaximumBlocks() const { return mMaximumBlocks; }
    uint32_t GetBlockCount() const { return mBlockCount; }
    bool GetIsInitialised() const { return mInitialised; }
    bool GetUserFlag() const { return mUserFlag; }
    void SetUserFlag(bool flag) { mUserFlag = flag; }

private:
    struct Block {
        T* mElements;
        uint32_t* mFree; // free indices, the next one on top
        uint32_t mTop;
    };

    void AddBlock()
    {
        if (mBlockCount >= mMaximumBlocks) return;
        auto* block = new Block{new T[mBlockSize](), new uint32_t[mBlockSize], mBlockSize};
        for (uint32_t i = 0; i < mBlockSize; ++i) block->mFree[i] = i; // the last element on top
        mBlocks[mBlockCount] = block;
        mBases[mBlockCount] = block->mElements;
        mLastBlock = &mBlocks[mBlockCount];
        ++mBlockCount;
        mCurrent = block;
    }

    void DestroyBlocks()
    {
        for (uint32_t i = 0; i < mBlockCount; ++i) {
            delete[] mBlocks[i]->mElements;
            delete[] mBlocks[i]->mFree;
            delete mBlocks[i];
        }
        delete[] mBlocks;
        delete[] mBases;
        mBlocks = nullptr;
        mBases = nullptr;
        mBlockCount = 0;
        mCurrent = nullptr;
        mLastBlock = nullptr;
    }

    Block** mBlocks = nullptr;
    Block* mCurrent = nullptr;
    Block** mLastBlock = nullptr;
    T** mBases = nullptr;
    uint32_t mOverflowAllocations = 0;
    uint32_t mOverflowFrees = 0;
    uint32_t mBlockSize = kDefaultBlockSize;
    uint32_t mMaximumBlocks = kDefaultMaximumBlocks;
    uint32_t mBlockCount = 0;
    uint32_t mAllocations = 0;
    uint32_t mFrees = 0;
    uint32_t mHighWaterMark = 0;
    uint32_t mOverflowLimit = kUnlimited;
    bool mInitialised = false;
    bool mUserFlag = false;
};
