#pragma once
// Device-side interfaces of engine objects, kept per rasterizer and screen.
//
// GEInterfaceMap<Owner, Interface>: one per owner object (a font, a model...):
// for each rasterizer a vector of interfaces indexed by screen, each holding
// one reference for the map. GetInterface finds or creates the interface for
// a rasterizer and screen (creation through Interface::CreateInterface).
//
// GEInterfaceManager<Owner, Interface>: one per owner class: the ordered set
// of owners that have a map, so that every interface can be dropped at once
// (device shutdown) and owners no one else holds can be let go. With the
// holds-references flag the manager keeps one reference on each registered
// owner.
//
// Lock order: a manager's lock before any map's lock.

#include <map>
#include <set>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"

class GERasterizer;

// How a manager lets go of the reference it holds on an owner. An owner class
// whose own Dereference means something else provides an overload.
template <typename Owner>
void GEReleaseManagedOwner(Owner* owner)
{
    owner->Dereference();
}

template <typename Owner, typename Interface>
class GEInterfaceMap {
public:
    explicit GEInterfaceMap(Owner* owner) : mOwner(owner)
    {
        const long theResult = TSScheduler::CreateCriticalSection(mLock);
        ES_VERIFY(theResult == keseOK);
    }
    GEInterfaceMap(const GEInterfaceMap&) = delete;
    GEInterfaceMap& operator=(const GEInterfaceMap&) = delete;
    virtual ~GEInterfaceMap()
    {
        RemoveAllInterfaces();
        TSScheduler::DestroyCriticalSection(mLock);
    }

    Owner* GetOwner() const { return mOwner; }

    // The interface for a rasterizer and screen, with a reference added for
    // the caller; created on first use (the rasterizer's screen count sizes
    // its vector). Null when it cannot be created.
    template <typename Rasterizer = GERasterizer>
    Interface* GetInterface(Rasterizer* rasterizer, unsigned long screen)
    {
        mLock->Enter();
        std::vector<Interface*>* slots = nullptr;
        const auto it = mInterfaces.find(rasterizer);
        if (it != mInterfaces.end()) slots = &it->second;
        if (slots != nullptr && screen < slots->size() && (*slots)[screen] != nullptr) {
            Interface* found = (*slots)[screen];
            found->Reference();
            mLock->Leave();
            return found;
        }
        Interface* created = Interface::CreateInterface(mOwner, rasterizer, screen);
        if (created == nullptr) {
            mLock->Leave();
            return nullptr;
        }
        if (slots == nullptr) {
            slots = &mInterfaces[rasterizer];
            slots->assign(rasterizer->GetScreenCount(), nullptr);
        }
        if (screen >= slots->size()) slots->resize(screen + 1, nullptr);
        (*slots)[screen] = created;
        created->Reference();
        mLock->Leave();
        return created;
    }

    // Every stored interface is invalidated and released; the map empties.
    void RemoveAllInterfaces()
    {
        mLock->Enter();
        for (auto& entry : mInterfaces)
            for (Interface*& slot : entry.second)
                if (slot != nullptr) {
                    slot->Invalidate();
                    slot->Dereference();
                    slot = nullptr;
                }
        mInterfaces.clear();
        mLock->Leave();
    }

    // Calls visit with the interface stored for a rasterizer and screen, when
    // there is one, under the map's lock; no reference is added.
    template <typename Visit>
    void VisitInterface(const void* rasterizer, unsigned long screen, Visit visit)
    {
        mLock->Enter();
        const auto it = mInterfaces.find(rasterizer);
        if (it != mInterfaces.end() && screen < it->second.size() && it->second[screen] != nullptr)
            visit(it->second[screen]);
        mLock->Leave();
    }

    // The number of interfaces stored (for tests and reports).
    unsigned long GetInterfaceCount() const
    {
        mLock->Enter();
        unsigned long n = 0;
        for (const auto& entry : mInterfaces)
            for (const Interface* slot : entry.second) n += slot != nullptr ? 1 : 0;
        mLock->Leave();
        return n;
    }

private:
    std::map<const void*, std::vector<Interface*>> mInterfaces;
    Owner* mOwner;
    TSCriticalSection* mLock = nullptr;
};

template <typename Owner, typename Interface>
class GEInterfaceManager {
public:
    explicit GEInterfaceManager(bool holdsReferences) : mHoldsReferences(holdsReferences)
    {
        const long theResult = TSScheduler::CreateCriticalSection(mLock);
        ES_VERIFY(theResult == keseOK);
    }
    GEInterfaceManager(const GEInterfaceManager&) = delete;
    GEInterfaceManager& operator=(const GEInterfaceManager&) = delete;
    virtual ~GEInterfaceManager()
    {
        ReleaseAll();
        Purge();
        TSScheduler::DestroyCriticalSection(mLock);
    }

    TSCriticalSection* GetLock() const { return mLock; }
    bool GetHoldsReferences() const { return mHoldsReferences; }

    void RegisterOwner(Owner* owner)
    {
        mLock->Enter();
        if (mOwners.insert(owner).second && mHoldsReferences) owner->Reference();
        mLock->Leave();
    }

    void UnregisterOwner(Owner* owner)
    {
        mLock->Enter();
        if (mOwners.erase(owner) > 0) {
            owner->GetInterfaceMap()->RemoveAllInterfaces();
            if (mHoldsReferences) GEReleaseManagedOwner(owner);
        }
        mLock->Leave();
    }

    // Every interface of every registered owner is released.
    void ReleaseAll()
    {
        mLock->Enter();
        for (Owner* owner : mOwners) owner->GetInterfaceMap()->RemoveAllInterfaces();
        mLock->Leave();
    }

    // Owners that only the manager still holds lose their interfaces and are
    // let go (and so deleted). Only for a manager that holds references.
    void Purge()
    {
        mLock->Enter();
        if (mHoldsReferences) {
            for (auto it = mOwners.begin(); it != mOwners.end();) {
                Owner* owner = *it;
                if (owner->GetReferenceCount() == 1) {
                    owner->GetInterfaceMap()->RemoveAllInterfaces();
                    it = mOwners.erase(it);
                    GEReleaseManagedOwner(owner);
                } else {
                    ++it;
                }
            }
        }
        mLock->Leave();
    }

    // Walks the owners in order under the lock; stops when `visit` returns true
    // and gives that owner, else null.
    template <typename Visit>
    Owner* Find(Visit visit)
    {
        mLock->Enter();
        Owner* found = nullptr;
        for (Owner* owner : mOwners)
            if (visit(owner)) {
                found = owner;
                break;
            }
        mLock->Leave();
        return found;
    }

    unsigned long GetOwnerCount() const
    {
        mLock->Enter();
        const unsigned long n = static_cast<unsigned long>(mOwners.size());
        mLock->Leave();
        return n;
    }

private:
    // Ordered by address, as the registered set is.
    std::set<Owner*> mOwners;
    TSCriticalSection* mLock = nullptr;
    bool mHoldsReferences;
};
