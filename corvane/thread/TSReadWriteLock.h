#pragma once
// A reader/writer lock from one critical section and two events. Any number
// of readers hold it together; a writer excludes readers and other writers;
// readers are preferred (while readers keep overlapping, a waiting writer
// waits). A reader may take the read lock again while it holds it; a writer
// must not take the write lock again nor the read lock.
// Made and destroyed only through TSScheduler.

#include <atomic>
#include <cstdint>
#include <mutex>

class TSCriticalSection;
class TSEvent;
class TSScheduler;

class TSReadWriteLock {
public:
    TSReadWriteLock(const TSReadWriteLock&) = delete;
    TSReadWriteLock& operator=(const TSReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();
    long GetReadLockCount() const { return mReaderCount.load(); }

private:
    friend class TSScheduler;
    // Takes ownership of the three parts: the write gate is set, the read gate cleared.
    TSReadWriteLock(TSCriticalSection* writerSection, TSEvent* writeGate, TSEvent* readGate);
    ~TSReadWriteLock();

    TSCriticalSection* mWriterSection; // serialises writers
    TSEvent* mWriteGate;               // automatically reset; set while nobody reads or writes
    TSEvent* mReadGate;                // manually reset; set while readers hold the lock
    std::atomic<int32_t> mReaderCount{0};
    // Makes the first reader's entry and the last reader's exit one step each,
    // so that a reader arriving between the last reader's count change and its
    // gate changes cannot slip through the read gate beside a writer.
    std::mutex mReaderTransition;
};
