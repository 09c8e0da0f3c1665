#pragma once
// The one cache of effect classes. GetEffect reads "effects\NAME.edf" through
// the data search path on the first request (names compared lower-cased) and
// hands out the same class afterwards; child classes of a file are filed
// under generated decimal keys. A missing or broken file caches nothing, so
// a later request tries again.
//
// References: each entry owns one reference on its class. GetEffect adds one
// more for the caller, under the cache's lock; the caller gives it back with
// RTSEffect::Release, which runs under the same lock, so two threads that
// release the same class cannot both see the count before last.

#include <cstdint>
#include <map>
#include <mutex>

#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/RTSRecordCache.h"

class FSPath;
class RTSEffect;

class RTSEffectManager : public RTSRecordCache<RTSEffectManager, RTSEffect> {
public:
    explicit RTSEffectManager(FSPath* path);
    RTSEffectManager(const RTSEffectManager&) = delete;
    RTSEffectManager& operator=(const RTSEffectManager&) = delete;
    virtual ~RTSEffectManager();

    // The class with one reference for the caller, or null.
    RTSEffect* GetEffect(const UWideString& name, uint32_t unused = 0);
    // A new empty class filed under a fresh decimal key (the readers' child
    // nodes); runs inside GetEffect's locked section.
    RTSEffect* CreateEffect();
    // 0 and the class's key when it is cached, 3 otherwise.
    long GetEffectName(const RTSEffect* effect, UWideString& name) const;
    // 3 not cached, 5 still held by others, 0 removed and freed.
    long RemoveEffect(RTSEffect* effect);
    // Unlinks every cached class's children, then drops the cache's
    // reference on every class. Holders that keep a reference keep their
    // class, no longer cached.
    void RemoveAllEffects();

    // What RTSEffect::Release does for a cached class.
    void ReleaseEffect(RTSEffect* effect);

private:
    friend class RTSRecordCache<RTSEffectManager, RTSEffect>;
    friend struct RTSEffectReader;
    // A child class counts with its root's file.
    uint32_t CountedSize(const RTSEffect& effect) const;
    // Takes a node that a failed load created out of the map, unlinks its
    // subtree and frees every node of it.
    void DiscardTree(RTSEffect* node);

    FSPath* mPath = nullptr;
    uint32_t mNextKey = 1;
};

// The program's cache (null until the game shell makes it).
extern RTSEffectManager* gEffectClassManager;
