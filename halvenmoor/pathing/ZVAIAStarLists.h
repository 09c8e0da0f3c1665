#pragma once
// The list work shared by the tile and graph storages: doubly linked chains
// of arena nodes (32-bit indices, 0 = none), the cost-sorted front list and
// its refill from unsorted buckets. Node needs static At(index) and the
// fields mNext, mPrevious and mTotalCost.

#include <cstdint>
#include <vector>

template <typename Node>
struct ZVAIAStarLists {
    // The front list is refilled this many nodes at a time.
    static constexpr std::uint32_t kRefillCount = 15;

    // Unlinks a node from the chain whose head is given; a front list passes
    // its tail too.
    static void Unlink(std::uint32_t node, std::uint32_t& head, std::uint32_t* tail = nullptr)
    {
        Node& n = Node::At(node);
        if (n.mPrevious != 0)
            Node::At(n.mPrevious).mNext = n.mNext;
        else if (head == node)
            head = n.mNext;
        if (n.mNext != 0) Node::At(n.mNext).mPrevious = n.mPrevious;
        if (tail != nullptr && *tail == node) *tail = n.mPrevious;
        n.mNext = 0;
        n.mPrevious = 0;
    }

    static void PushFront(std::uint32_t node, std::uint32_t& head, std::uint32_t* tail = nullptr)
    {
        Node& n = Node::At(node);
        n.mPrevious = 0;
        n.mNext = head;
        if (head != 0) Node::At(head).mPrevious = node;
        head = node;
        if (tail != nullptr && *tail == 0) *tail = node;
    }

    // Before the first node of greater or equal cost: a newcomer goes ahead
    // of equal costs.
    static void InsertSorted(std::uint32_t node, std::uint32_t& head, std::uint32_t& tail)
    {
        Node& n = Node::At(node);
        std::uint32_t at = head;
        while (at != 0 && Node::At(at).mTotalCost < n.mTotalCost) at = Node::At(at).mNext;
        if (at == 0) {
            n.mNext = 0;
            n.mPrevious = tail;
            if (tail != 0)
                Node::At(tail).mNext = node;
            else
                head = node;
            tail = node;
            return;
        }
        Node& a = Node::At(at);
        n.mNext = at;
        n.mPrevious = a.mPrevious;
        if (a.mPrevious != 0)
            Node::At(a.mPrevious).mNext = node;
        else
            head = node;
        a.mPrevious = node;
    }

    // Moves the cheapest nodes of the buckets (at most kRefillCount) into the
    // front list. Buckets are scanned from the last, chains from the head; on
    // equal costs the later scanned node counts as the worst of a selection.
    template <typename BucketOf>
    static void Refill(std::vector<std::uint32_t>& buckets, std::uint32_t& head, std::uint32_t& tail, BucketOf bucketOf)
    {
        // The selection's costs are kept beside it, so that a scanned node is
        // read once: most nodes only meet the worst cost and move on.
        std::uint32_t selection[kRefillCount];
        std::uint32_t costs[kRefillCount];
        std::uint32_t count = 0;
        std::uint32_t worst = 0;
        std::uint32_t worstCost = 0;
        for (std::size_t b = buckets.size(); b-- > 0;) {
            std::uint32_t i = buckets[b];
            // Filling: every node is taken, the last of the greatest cost
            // is the worst.
            for (; i != 0 && count < kRefillCount; i = Node::At(i).mNext) {
                const std::uint32_t cost = Node::At(i).mTotalCost;
                if (count == 0 || cost >= worstCost) {
                    worst = count;
                    worstCost = cost;
                }
                selection[count] = i;
                costs[count++] = cost;
            }
            // Full: a cheaper node replaces the worst, and the first of the
            // greatest cost becomes the worst.
            while (i != 0) {
                const Node& n = Node::At(i);
                if (n.mTotalCost < worstCost) {
                    selection[worst] = i;
                    costs[worst] = n.mTotalCost;
                    worst = 0;
                    for (std::uint32_t k = 1; k < kRefillCount; ++k)
                        if (costs[k] > costs[worst]) worst = k;
                    worstCost = costs[worst];
                }
                i = n.mNext;
            }
        }
        for (std::uint32_t k = 0; k < count; ++k) Unlink(selection[k], buckets[bucketOf(selection[k])]);
        for (std::uint32_t k = count; k-- > 0;) InsertSorted(selection[k], head, tail);
    }

    static bool Holds(std::uint32_t head, std::uint32_t node)
    {
        for (std::uint32_t i = head; i != 0; i = Node::At(i).mNext)
            if (i == node) return true;
        return false;
    }
};
