#pragma once
// The engine's doubly linked list. Nodes of UList<T> come from one pool per
// node type (UList<T>::sPool). With the type's recycling switched on, a
// cleared list parks its nodes in the type's quick pool (one splice, as long
// as the quick pool stays below its limit of 5000 nodes), and new nodes are
// taken from there first, so lists rebuilt every frame allocate nothing.
//
// With recycling switched on together with locking, every node of the type
// is taken and given back under the type's critical section: the quick pool
// and the pool behind it, so lists of one type may live on several threads.
// Without locking the type belongs to one thread at a time.

#include <cstdint>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/UMemoryPool.h"

template <typename T>
struct UListNode {
    T mValue{};
    UListNode* mPrevious = nullptr;
    UListNode* mNext = nullptr;
};

template <typename T>
class UList {
public:
    using Node = UListNode<T>;

    UList() = default;
    // Copies hold nodes of their own.
    UList(const UList& other) { Append(other); }
    UList& operator=(const UList& other)
    {
        if (this != &other) {
            Clear();
            Append(other);
        }
        return *this;
    }
    ~UList() { Clear(); }

    Node* GetHead() const { return mHead; }
    Node* GetTail() const { return mTail; }
    uint32_t GetCount() const { return mCount; }
    bool GetIsEmpty() const { return mCount == 0; }

    // Each returns the new node, or null when no node could be had (the
    // list is then unchanged).
    Node* AddHead(const T& value) { return InsertBefore(mHead, value); }
    Node* AddTail(const T& value) { return InsertAfter(mTail, value); }
    // Before `where`; a null `where` appends.
    Node* InsertBefore(Node* where, const T& value)
    {
        if (where == nullptr) return InsertAfter(mTail, value);
        Node* node = NewNode(value);
        if (node == nullptr) return nullptr;
        node->mNext = where;
        node->mPrevious = where->mPrevious;
        if (where->mPrevious != nullptr)
            where->mPrevious->mNext = node;
        else
            mHead = node;
        where->mPrevious = node;
        ++mCount;
        return node;
    }
    // After `where`; a null `where` puts the node in front.
    Node* InsertAfter(Node* where, const T& value)
    {
        Node* node = NewNode(value);
        if (node == nullptr) return nullptr;
        if (where == nullptr) {
            node->mNext = mHead;
            if (mHead != nullptr) mHead->mPrevious = node;
            mHead = node;
            if (mTail == nullptr) mTail = node;
        } else {
            node->mPrevious = where;
            node->mNext = where->mNext;
            if (where->mNext != nullptr)
                where->mNext->mPrevious = node;
            else
                mTail = node;
            where->mNext = node;
        }
        ++mCount;
        return node;
    }
    // Unlinks a node of this list and gives it back.
    void RemoveNode(Node* node)
    {
        if (node == nullptr) return;
        if (node->mPrevious != nullptr)
            node->mPrevious->mNext = node->mNext;
        else
            mHead = node->mNext;
        if (node->mNext != nullptr)
            node->mNext->mPrevious = node->mPrevious;
        else
            mTail = node->mPrevious;
        --mCount;
        FreeNode(node);
    }
    Node* Find(const T& value) const
    {
        for (Node* n = mHead; n != nullptr; n = n->mNext)
            if (n->mValue == value) return n;
        return nullptr;
    }

    void Clear()
    {
        if (mCount == 0) return;
        Node* head = mHead;
        Node* tail = mTail;
        const uint32_t count = mCount;
        mHead = mTail = nullptr;
        mCount = 0;
        const bool locked = sLock && sQuickPoolCriticalSection != nullptr;
        if (locked) sQuickPoolCriticalSection->Enter();
        if (sRecycle && sQuickPoolCount + count < sQuickPoolLimit) {
            tail->mNext = sQuickPool;
            if (sQuickPool != nullptr) sQuickPool->mPrevious = tail;
            sQuickPool = head;
            sQuickPoolCount += count;
        } else {
            for (Node* n = head; n != nullptr;) {
                Node* next = n->mNext;
                sPool.Free(n);
                n = next;
            }
        }
        if (locked) sQuickPoolCriticalSection->Leave();
    }

    // The recycling switch of this node type.
    static void SetQuickPoolUse(bool use, bool lock)
    {
        if (use == sRecycle) return;
        sRecycle = use;
        if (use && lock && sQuickPoolCriticalSection == nullptr) {
            ES_VERIFY(TSScheduler::CreateCriticalSection(UList<T>::sQuickPoolCriticalSection) == keseOK);
            sLock = true;
        } else if (!lock && sQuickPoolCriticalSection != nullptr) {
            TSScheduler::DestroyCriticalSection(sQuickPoolCriticalSection);
            sQuickPoolCriticalSection = nullptr;
            sLock = false;
        }
    }
    // Gives every parked node back to the pool.
    static void EmptyQuickPool()
    {
        const bool locked = sLock && sQuickPoolCriticalSection != nullptr;
        if (locked) sQuickPoolCriticalSection->Enter();
        for (Node* n = sQuickPool; n != nullptr;) {
            Node* next = n->mNext;
            sPool.Free(n);
            n = next;
        }
        sQuickPool = nullptr;
        sQuickPoolCount = 0;
        if (locked) sQuickPoolCriticalSection->Leave();
    }
    static uint32_t GetQuickPoolCount() { return sQuickPoolCount; }
    static bool GetIsRecycling() { return sRecycle; }
    static bool GetIsLocking() { return sLock; }

    static constinit inline UMemoryPool<Node> sPool{};
    // A clear that would take the quick pool to this size or beyond gives
    // its nodes to the pool instead.
    static inline uint32_t sQuickPoolLimit = 5000;
    static inline TSCriticalSection* sQuickPoolCriticalSection = nullptr;

private:
    void Append(const UList& other)
    {
        for (Node* n = other.mHead; n != nullptr; n = n->mNext)
            if (AddTail(n->mValue) == nullptr) return;
    }

    static Node* NewNode(const T& value)
    {
        const bool locked = sLock && sQuickPoolCriticalSection != nullptr;
        if (locked) sQuickPoolCriticalSection->Enter();
        Node* node = nullptr;
        if (sRecycle && sQuickPool != nullptr) {
            node = sQuickPool;
            sQuickPool = node->mNext;
            if (sQuickPool != nullptr) sQuickPool->mPrevious = nullptr;
            --sQuickPoolCount;
        } else {
            node = sPool.Allocate();
        }
        if (locked) sQuickPoolCriticalSection->Leave();
        if (node == nullptr) return nullptr;
        node->mValue = value;
        node->mPrevious = nullptr;
        node->mNext = nullptr;
        return node;
    }

    static void FreeNode(Node* node)
    {
        const bool locked = sLock && sQuickPoolCriticalSection != nullptr;
        if (locked) sQuickPoolCriticalSection->Enter();
        sPool.Free(node);
        if (locked) sQuickPoolCriticalSection->Leave();
    }

    static inline bool sRecycle = false;
    static inline Node* sQuickPool = nullptr;
    static inline uint32_t sQuickPoolCount = 0;
    static inline bool sLock = false;

    Node* mHead = nullptr;
    Node* mTail = nullptr;
    uint32_t mCount = 0;
};
