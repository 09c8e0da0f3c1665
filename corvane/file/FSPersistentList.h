#pragma once
// The one list of persistent prototypes, by class tag. Registration happens
// before any file is read; reading asks the list for a new object per chunk.

#include <atomic>
#include <cstdint>
#include <map>

#include "corvane/thread/TSLockable.h"

class FSPersistent;

class FSPersistentList : public TSLockable {
public:
    static FSPersistentList* Instance();
    // Deletes the list and every prototype in it; the flag is not used.
    static void Shutdown(bool flag = false);

    // The list owns the prototype from here on. 2 for a tag already
    // registered (the offered prototype is deleted), 9 for none.
    long RegisterPersistent(FSPersistent* prototype);
    // A new object of the tag's class (the caller owns it), or null.
    FSPersistent* CreateDefaultPersistent(int32_t tagID);
    bool GetIsRegistered(int32_t tagID) const;

private:
    FSPersistentList() = default;
    ~FSPersistentList() override;

    std::map<int32_t, FSPersistent*> mPrototypes;

    static std::atomic<FSPersistentList*> sSingleton;
    static TSLockable sCreateSingletonLock;
};
