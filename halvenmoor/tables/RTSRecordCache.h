#pragma once
// What the effect-class cache and the sound-definition cache share: their
// records by name under one lock, the memory and files counted, and the rule
// by which a holder's release frees a cached record once only the cache's
// own reference is left.
//
// Cache is the cache class itself (it provides CountedSize(const Record&),
// the part of the total a cached record counts for); Record counts
// references and names its cache in mCache.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "corvane/util/UWideString.h"

template <class Cache, class Record>
class RTSRecordCache {
public:
    // What the record's AddReference does for a cached record.
    void AddReference(Record* record)
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        record->Reference();
    }

    size_t GetCount() const
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        return mRecords.size();
    }
    uint32_t GetTotalSize() const
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        return mTotalSize;
    }
    uint32_t GetFilesRead() const
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        return mFilesRead;
    }

protected:
    RTSRecordCache() = default;
    ~RTSRecordCache() = default;

    // What the record's Release does: a record no longer cached is a plain
    // reference; a cached one left with only the cache's reference and the
    // releasing holder's goes from the cache.
    void ReleaseCached(Record* record)
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (record->mCache != static_cast<Cache*>(this)) {
            record->Dereference();
            return;
        }
        const unsigned long count = record->GetReferenceCount();
        if (count > 2) {
            record->Dereference();
        } else if (count == 2) {
            record->Dereference();
            RemoveLocked(record);
        }
    }

    // Under the lock: takes the record out of the cache and drops the
    // cache's reference when nobody else holds it (0); 5 while others hold
    // it, 3 when it is not cached.
    long RemoveLocked(Record* record)
    {
        for (auto it = mRecords.begin(); it != mRecords.end(); ++it) {
            if (it->second != record) continue;
            if (record->GetReferenceCount() != 1) return 5;
            mTotalSize -= static_cast<Cache*>(this)->CountedSize(*record);
            mRecords.erase(it);
            record->mCache = nullptr;
            record->Dereference();
            return 0;
        }
        return 3;
    }

    std::map<UWideString, Record*> mRecords;
    mutable std::recursive_mutex mLock;
    uint32_t mTotalSize = 0;
    uint32_t mFilesRead = 0;
};
