#pragma once
// Owns a critical section for the object it is part of; not a scope guard.

class TSCriticalSection;

class TSCriticalSectionLock {
public:
    TSCriticalSectionLock();
    ~TSCriticalSectionLock();
    TSCriticalSectionLock(const TSCriticalSectionLock&) = delete;
    TSCriticalSectionLock& operator=(const TSCriticalSectionLock&) = delete;

    void Lock();
    void Unlock();

    TSCriticalSection* mLock = nullptr;
};
