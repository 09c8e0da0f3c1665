#pragma once
// A recursive critical section that knows which thread holds it and how many
// entries that thread has not yet left. Made and destroyed only through
// TSScheduler::CreateCriticalSection and TSScheduler::DestroyCriticalSection.

#include <atomic>
#include <cstdint>

#include "platform/sync/PSCriticalSection.h"

class TSScheduler;

class TSCriticalSection {
public:
    TSCriticalSection(const TSCriticalSection&) = delete;
    TSCriticalSection& operator=(const TSCriticalSection&) = delete;

    void Enter();
    void Leave();

    // Both read without taking the lock: about another thread, a snapshot.
    bool GetIsLocked() const;
    bool GetDoesMyThreadHaveThisLocked() const;

private:
    friend class TSScheduler;
    TSCriticalSection() = default;
    ~TSCriticalSection() = default;

    PSCriticalSection mSection;
    // Changed only while held; atomic so that other threads may read them.
    std::atomic<uint32_t> mOwner{0};
    std::atomic<int32_t> mLockCount{0};
};

// Holds a critical section for a scope; a null section holds nothing (before
// a subsystem made its lock, or after it destroyed it).
class TSSectionHold {
public:
    explicit TSSectionHold(TSCriticalSection* section) : mSection(section)
    {
        if (mSection != nullptr) mSection->Enter();
    }
    ~TSSectionHold()
    {
        if (mSection != nullptr) mSection->Leave();
    }
    TSSectionHold(const TSSectionHold&) = delete;
    TSSectionHold& operator=(const TSSectionHold&) = delete;

private:
    TSCriticalSection* mSection;
};
