#pragma once
// The unit descriptor cache: every descriptor asked for, by name (compared
// byte-wise, exactly as the caller spelled it), so that all users of a name
// share one descriptor and its file is read once. A name's file is
// "units\NAME_nb.udf" when that exists (unless the caller skips it), else
// "units\NAME.udf", on the data search path. A missing or broken file is not
// remembered: the next request tries again.
//
// References: the cache holds one on each descriptor. GetUnitDescriptor
// hands out the descriptor with one more reference for the caller, taken
// under the cache's lock; the caller gives it back with
// RTSUnitDescriptor::Release, which also runs under the lock: the holder
// before last removes and frees the descriptor. Names that could leave the
// data folders ("..", drives, leading separators) find nothing.

#include <cstdint>
#include <map>
#include <mutex>

#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/ZVDataPath.h"

class FSPath;
class RTSUnitDescriptor;

class RTSUnitManager {
public:
    explicit RTSUnitManager(FSPath* path);
    virtual ~RTSUnitManager();
    RTSUnitManager(const RTSUnitManager&) = delete;
    RTSUnitManager& operator=(const RTSUnitManager&) = delete;

    // The descriptor with one reference for the caller, or null.
    RTSUnitDescriptor* GetUnitDescriptor(const UWideString& name, bool skipVariant, bool effectLookupFlag);
    // 0 removed and freed, 5 still held by others, 3 not cached.
    long RemoveUnitDescriptor(RTSUnitDescriptor* descriptor);
    // Drops the cache's reference on every descriptor and empties it.
    void RemoveAll();

    size_t GetCount() const;
    uint32_t GetTotalSize() const;
    // How many descriptor files have been read (for diagnostics).
    uint32_t GetFilesRead() const;

    // The data search path the descriptors are read from (the models
    // they name are found on it too).
    FSPath* GetPath() const { return mPath; }

    // The instance the game uses (the last one made), or null.
    static RTSUnitManager* GetCurrent() { return sCurrent; }

private:
    friend class RTSUnitDescriptor;
    void ReleaseDescriptor(RTSUnitDescriptor* descriptor);
    long RemoveLocked(RTSUnitDescriptor* descriptor);

    std::map<UWideString, RTSUnitDescriptor*> mDescriptors;
    FSPath* mPath;
    mutable std::recursive_mutex mLock;
    uint32_t mTotalSize = 0;
    uint32_t mFilesRead = 0;
    static RTSUnitManager* sCurrent;
};

