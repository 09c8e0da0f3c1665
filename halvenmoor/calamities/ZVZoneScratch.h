#pragma once
// Working lists for the zone walks that run on every unit move: each walk
// borrows a list that keeps its capacity from one move to the next, so a
// step allocates nothing once the lists have grown. A walk that starts
// another (a zone's entry converting a unit, say) borrows a second list.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

template <class T>
class ZVZoneScratch {
public:
    ZVZoneScratch()
    {
        std::vector<std::unique_ptr<std::vector<T>>>& pool = Pool();
        if (pool.empty()) {
            mList = std::make_unique<std::vector<T>>();
        } else {
            mList = std::move(pool.back());
            pool.pop_back();
        }
        mList->clear();
    }
    ~ZVZoneScratch()
    {
        mList->clear();
        Pool().push_back(std::move(mList));
    }
    ZVZoneScratch(const ZVZoneScratch&) = delete;
    ZVZoneScratch& operator=(const ZVZoneScratch&) = delete;

    std::vector<T>& operator*() { return *mList; }
    std::vector<T>* operator->() { return mList.get(); }

private:
    static std::vector<std::unique_ptr<std::vector<T>>>& Pool()
    {
        thread_local std::vector<std::unique_ptr<std::vector<T>>> pool;
        return pool;
    }

    std::unique_ptr<std::vector<T>> mList;
};

// A stable sort for the short lists these walks hold (a list of a few dozen
// entries): the same order as std::stable_sort, with no buffer to allocate.
template <class T, class Less>
void ZVStableSortShort(std::vector<T>& list, Less less)
{
    if (list.size() > 48) {
        std::stable_sort(list.begin(), list.end(), less);
        return;
    }
    for (size_t i = 1; i < list.size(); ++i) {
        T value = list[i];
        size_t j = i;
        for (; j > 0 && less(value, list[j - 1]); --j) list[j] = list[j - 1];
        list[j] = value;
    }
}

// A set of pointers over a borrowed list (open addressing, a power of two
// of slots at least twice the entries): membership only, never walked, so
// its order can never reach a result.
class ZVZonePointerSet {
public:
    explicit ZVZonePointerSet(size_t expected)
    {
        size_t slots = 16;
        while (slots < expected * 2 + 2) slots *= 2;
        mSlots->assign(slots, nullptr);
        mMask = slots - 1;
    }
    // True when the pointer was not in the set yet.
    bool Insert(const void* p)
    {
        std::vector<const void*>& slots = *mSlots;
        if (mCount * 2 + 2 > slots.size()) Grow();
        for (size_t i = Hash(p) & mMask;; i = (i + 1) & mMask) {
            if (slots[i] == p) return false;
            if (slots[i] == nullptr) {
                slots[i] = p;
                ++mCount;
                return true;
            }
        }
    }
    bool Contains(const void* p) const
    {
        const std::vector<const void*>& slots = *const_cast<ZVZoneScratch<const void*>&>(mSlots);
        for (size_t i = Hash(p) & mMask;; i = (i + 1) & mMask) {
            if (slots[i] == p) return true;
            if (slots[i] == nullptr) return false;
        }
    }

private:
    static size_t Hash(const void* p)
    {
        const auto v = reinterpret_cast<uintptr_t>(p);
        return size_t((v >> 4) * 0x9E3779B97F4A7C15ull >> 20);
    }
    void Grow()
    {
        std::vector<const void*> old = *mSlots;
        mSlots->assign(old.size() * 2, nullptr);
        mMask = mSlots->size() - 1;
        mCount = 0;
        for (const void* p : old)
            if (p != nullptr) Insert(p);
    }

    ZVZoneScratch<const void*> mSlots;
    size_t mMask = 0;
    size_t mCount = 0;
};
