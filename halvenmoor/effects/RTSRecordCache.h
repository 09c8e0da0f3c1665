#pragma once
// What the effect-class cache and the sound-definition cache share: their
// records by name under one lock, the memory and files counted, and the rule
// by which a holder's release frees a cached record once only the cache's
// own reference is left.
//
// Cache is the cache class itself (it provides RemoveLocked(Record*), run
// under the lock); Record counts references and names its cache in mCache.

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
            static_cast<Cache*>(this)->RemoveLocked(record);
        }
    }

    std::map<UWideString, Record*> mRecords;
    mutable std::recursive_mutex mLock;
    uint32_t mTotalSize = 0;
    uint32_t mFilesRead = 0;
};
