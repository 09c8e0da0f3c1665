#pragma once
// The running effect instances of one scene. New instances come through a
// queue and are filed, under their effect id, into packages; a package sits
// in one of three lists by how its class is timed: updated every tick,
// retired whole at a fixed time (queues per lifetime), or updated by the
// draw pass and swept for expiry every 20 seconds. Effects are removed at
// once or by stopping only their emitters, found by id, and counted against
// an instance limit that follows the frame rate.
//
// One re-entrant lock guards the lists, the queue and the counters: the
// simulation ticks and creates, the graphics thread files and draws, the
// user-interface thread creates its cursor effects. Effects never reach the
// simulation: nothing here is checksummed.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "corvane/util/UReferenceCounter.h"

class FSFile;
class RTSEffectManager;
#include "halvenmoor/effects/RTSEffectBatches.h"
#include "halvenmoor/effects/RTSEffectInstance.h"

// The instances of one effect id.
class RTSEffectInstancePackage : public UReferenceCounter {
public:
    static constexpr uint32_t kNoID = 0xFFFFFFFFu;

    RTSEffectInstancePackage();
    // One reference more, the package pointer set, OnAddedToPackage.
    void AddEffectInstance(RTSEffectInstance* instance);
    void RemoveEffectInstanceAt(uint32_t index);
    bool RemoveEffectInstance(RTSEffectInstance* instance, bool unordered);
    // Every instance released (last to first); id and expiry reset.
    void Clear();
    // The release rule of packages: above 1 the count drops, the last
    // release clears and frees.
    static void ReleasePackage(RTSEffectInstancePackage* package);

    std::vector<RTSEffectInstance*> mEffectInstances;
    uint32_t mID = kNoID;
    uint32_t mUpdateKind = 0;
    uint32_t mExpiryTime = kNoID;

protected:
    ~RTSEffectInstancePackage() override;
};

struct RTSEINewEffectInstanceInformation {
    RTSEffectInstance* mEffectInstance = nullptr; // one reference
    RTSEffectInstancePackage* mPackage = nullptr; // one reference when set
    uint32_t mID = RTSEffectInstancePackage::kNoID;
    uint8_t mJoinByID = 0;
};

// A caller's test of instances for FindEffectInstances, and the lists it
// searches.
class RTSEIMFindEffectInstanceFOBase {
public:
    virtual ~RTSEIMFindEffectInstanceFOBase() = default;
    virtual bool TestInstance(RTSEffectInstance*) { return false; }
    bool mEveryTick = true;
    bool mTimed = true;
    bool mLazy = true;
};

// A caller's selection of instances or whole packages.
class RTSEIMRemoveEffectsScreenBase {
public:
    virtual ~RTSEIMRemoveEffectsScreenBase() = default;
    virtual bool TestInstance(RTSEffectInstance*) { return false; }
    virtual bool TestPackage(RTSEffectInstancePackage*) { return false; }
    bool mEveryTick = true;
    bool mTimed = true;
    bool mLazy = true;
};

class RTSEffectInstanceManager {
public:
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
    static constexpr uint32_t kLazySweepInterval = 20000;

    RTSEffectInstanceManager();
    RTSEffectInstanceManager(const RTSEffectInstanceManager&) = delete;
    RTSEffectInstanceManager& operator=(const RTSEffectInstanceManager&) = delete;
    virtual ~RTSEffectInstanceManager();

    // Queues a created instance (the queue takes over the caller's
    // reference; the package, when given, is counted for the entry).
    void QueueEffectInstance(RTSEffectInstance* instance, uint32_t id, RTSEffectInstancePackage* package,
                             bool joinByID);
    void AddPendingEffectInstances();
    // The per-tick step: every-tick instances advance, timed packages expire,
    // finished lazy instances leave, the lazy packages are swept.
    long UpdateEffectInstances(float elapsed, uint32_t now);
    // The whole effect of that id, at once.
    void RemoveEffectInstance(uint32_t id);
    // Only the emitters of that effect: its particles finish by themselves.
    void RemoveEffectInstanceByID(uint32_t id);
    void RemoveAllEffectInstances();
    virtual uint32_t RemoveEffectInstances(RTSEIMRemoveEffectsScreenBase& screen);
    // The package of that id, or null (callers outside the lock take it).
    RTSEffectInstancePackage* FindEffectInstance(uint32_t id, bool includeTimed);
    // Files the queue, then appends every instance the finder's test takes
    // (no references): every-tick, lazy, then timed packages as its switches
    // allow, packages and instances from last to first.
    void FindEffectInstances(RTSEIMFindEffectInstanceFOBase& finder, std::vector<RTSEffectInstance*>& out);
    // Copies of the queued entries of that id (no lock, no references:
    // callers outside the lock take it).
    void FindPendingEffectInstances(uint32_t id, std::vector<RTSEINewEffectInstanceInformation>& out) const;
    // The terrain of a tile rectangle changed: every filed fixed ground
    // patch over it is built again at its next drawing.
    void InvalidateGeometryInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The limit from the frames per second and the "Graphics Quality".
    void SetInstanceLimitFromFrameRate(float framesPerSecond, uint32_t graphicsQuality);
    virtual uint32_t GetEffectInstanceCount() const;
    // An instance of the lazy lists that the draw pass found finished.
    void QueueFinished(RTSEffectInstance* instance);

    virtual RTSEffectInstance* CreateEffectInstance() { return nullptr; }

    // The frame's batches of the visible instances (the graphics thread,
    // under the lock; lazy instances are brought up to date first).
    virtual long BuildDrawSets();
    // Draws one layer of the last build, under the lock, so that a reset on
    // another thread cannot empty the batches meanwhile.
    virtual void DrawLayer(uint32_t layer, RTSEffectLayerDrawer& drawer);
    void ClearDrawSets();
    // Depth sorting of the alpha-blended batches (off when the frame rate is low).
    void SetSortedContainers(bool sorted) { mSortedContainers = sorted; }
    uint32_t GetDrawnCount() const { return mDrawnCount; }

    // The saved form: the id counter, then the packages of the three lists
    // with their persistent instances.
    virtual long Save(FSFile& file);
    // Queues the saved instances (joined by id); a failure gives back what
    // this load queued.
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    // After the whole game is loaded: every queued instance finds its class
    // again (those that cannot are dropped), then the queue is filed.
    long ResolveEffectInstancesAfterLoad(RTSEffectManager* cache);

    const RTSEffectClock& GetClock() const { return mClock; }
    std::recursive_mutex& GetLock() const { return mCriticalSection; }
    uint32_t GetInstanceCount() const;
    uint32_t GetInstanceLimit() const { return mInstanceLimit; }
    uint32_t GetLowPriorityCap() const { return mLowPriorityCap; }
    void SetLimitEnabled(bool enabled) { mLimitEnabled = enabled; }
    bool GetLimitEnabled() const { return mLimitEnabled; }
    // Active game instances (counted by the game's instances).
    uint32_t GetActiveCount() const { return mActiveCount; }
    void RaiseActiveCount() { ++mActiveCount; }
    void LowerActiveCount()
    {
        if (mActiveCount > 0) --mActiveCount;
    }
    void SetInstanceLimit(uint32_t limit) { mInstanceLimit = limit; }
    size_t GetPendingCount() const;
    size_t GetPackageCount() const;

    bool GetSortedContainers() const { return mSortedContainers; }

protected:
    // The pieces of a build for a manager that walks its instances its own
    // way (the lock held): a new draw round with empty batches; a lazy
    // instance brought up to date as the build does (false when it finished:
    // it is queued as finished then); one instance filed once a round when
    // it is visible (true when filed and counted as drawn).
    void BeginDrawBuild();
    bool UpdateLazyForDrawing(RTSEffectInstance* instance);
    bool FileForDrawing(RTSEffectInstance* instance);

    mutable std::recursive_mutex mCriticalSection;
    // The next effect id (from 1; saved with the game).
    uint32_t mEffectIDCounter = 1;

private:
    void FilePackage(RTSEffectInstancePackage* package, const RTSEffect& effect, const RTSEffectInstance& instance);
    void TakeOutOfTimedQueues(RTSEffectInstancePackage* package);
    // Retires a whole package: count, clear, release.
    void RetirePackage(RTSEffectInstancePackage* package);

    std::vector<RTSEffectInstancePackage*> mEveryTickPackages;
    std::vector<RTSEffectInstancePackage*> mLazyPackages;
    std::vector<RTSEINewEffectInstanceInformation> mNewEffectInstances;
    std::vector<RTSEffectInstance*> mFinishedEffectInstances;
    std::map<uint32_t, std::deque<RTSEffectInstancePackage*>> mTimedPackages;
    RTSEffectClock mClock;
    RTSEffectBatches mBatches;
    uint32_t mDrawStamp = 0;
    uint32_t mDrawnCount = 0;
    bool mSortedContainers = true;
    uint32_t mInstanceLimit = kNoLimit;
    uint32_t mInstanceCount = 0;
    uint32_t mNextLazySweepTime = 0;
    uint32_t mLowPriorityCap = kNoLimit;
    uint32_t mActiveCount = 0;
    bool mLimitEnabled = false;
};
