/*
 * Creates the one list on first use under a static lock, and guards its map from class tags to
 * prototypes with the read and write lock the list itself inherits.
 */
#include "corvane/file/FSPersistentList.h"

#include "corvane/file/FSPersistent.h"

std::atomic<FSPersistentList*> FSPersistentList::sSingleton{nullptr};
TSLockable FSPersistentList::sCreateSingletonLock;

FSPersistentList* FSPersistentList::Instance()
{
    FSPersistentList* list = sSingleton.load(std::memory_order_acquire);
    if (list != nullptr) return list;
    sCreateSingletonLock.WriteLock();
    // Another thread may have made the list while this one waited, so the pointer is read again;
    // the lock already orders this read, so relaxed is enough.
    list = sSingleton.load(std::memory_order_relaxed);
    if (list == nullptr) {
        list = new FSPersistentList;
        sSingleton.store(list, std::memory_order_release);
    }
    sCreateSingletonLock.WriteUnlock();
    return list;
}

void FSPersistentList::Shutdown(bool)
{
    sCreateSingletonLock.WriteLock();
    delete sSingleton.exchange(nullptr);
    sCreateSingletonLock.WriteUnlock();
}

FSPersistentList::~FSPersistentList()
{
    for (auto& [tag, prototype] : mPrototypes) delete prototype;
}

long FSPersistentList::RegisterPersistent(FSPersistent* prototype)
{
    if (prototype == nullptr) return 9;
    const int32_t tag = prototype->GetTagID();
    WriteLock();
    // An existing entry is left alone by emplace, so the first prototype for a tag stays and a
    // later one is deleted below.
    const bool added = mPrototypes.emplace(tag, prototype).second;
    WriteUnlock();
    if (!added) {
        delete prototype;
        return 2;
    }
    return 0;
}

FSPersistent* FSPersistentList::CreateDefaultPersistent(int32_t tagID)
{
    ReadLock();
    const auto it = mPrototypes.find(tagID);
    FSPersistent* made = it != mPrototypes.end() ? it->second->CreateDefault() : nullptr;
    ReadUnlock();
    return made;
}

bool FSPersistentList::GetIsRegistered(int32_t tagID) const
{
    ReadLock();
    const bool found = mPrototypes.count(tagID) != 0;
    ReadUnlock();
    return found;
}
