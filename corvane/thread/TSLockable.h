#pragma once
// Base of objects that carry their own reader/writer lock. The lock belongs
// to its one object: lockable objects are not copied.

class TSReadWriteLock;

class TSLockable {
public:
    TSLockable();
    virtual ~TSLockable();
    TSLockable(const TSLockable&) = delete;
    TSLockable& operator=(const TSLockable&) = delete;

    void ReadLock() const;
    void ReadUnlock() const;
    void WriteLock();
    void WriteUnlock();

    TSReadWriteLock* mLock = nullptr;
};
