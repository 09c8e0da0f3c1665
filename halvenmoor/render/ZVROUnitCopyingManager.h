#pragma once
// The unit render cache: a fixed pool of 2048 cached-render-data records
// handed to the units and remembered images the frame draws, so that the
// model drawing can reuse the matrices and visibility an earlier frame
// computed for a unit that did not move. A record stays with its owner from
// frame to frame and goes back to the pool when two frames pass without the
// owner asking for it. Reuse is allowed only on a frame whose view (camera
// position, visible tile rectangle, quality) equals the previous frame's and
// when no reset was asked for.
//
// A record serves either a live unit or a remembered image of it, never
// both: the id and the kind must match for a record to be reused.
//
// Graphics thread only, in the copy step under the world read lock;
// RequestReset may be called from any thread.

#include <atomic>
#include <cstdint>

#include "corvane/graphics/GECachedRenderData.h"
#include "halvenmoor/render/ZVRenderObject.h"

class ZVDoppelganger;
class ZVUnit;

class ZVROUnitCopyNode : public GECachedRenderData {
public:
    static constexpr uint32_t kFree = 0xFFFFFFFFu;

    // Back to scale 1, visible, nothing cached, no children.
    void ResetRecord() { Reset(); }

    ZVROSavedFade mSavedFade;
    uint32_t mUnitID = kFree;
    uint32_t mStamp = 0;
    uint8_t mRememberedImage = 0;
    uint8_t mSaved = 0;
};

// What decides whether the previous frame's caches still hold.
struct ZVROViewKey {
    float mCamera[3] = {0.0f, 0.0f, 0.0f};
    int32_t mVisibleArea[4] = {0, 0, 0, 0};
    bool mHasMesh = false;
    uint32_t mQuality = 0;
};

class ZVROUnitCopyingManager {
public:
    static constexpr uint32_t kRecordCount = 2048;
    static constexpr uint32_t kTopIndex = kRecordCount - 1;

    ZVROUnitCopyingManager();
    ZVROUnitCopyingManager(const ZVROUnitCopyingManager&) = delete;
    ZVROUnitCopyingManager& operator=(const ZVROUnitCopyingManager&) = delete;
    virtual ~ZVROUnitCopyingManager() = default;

    // Clears the frame's view-updated, lists-built and terrain-prepared
    // flags and, when the manager exists, asks for a full reset at the next
    // frame. Any thread.
    static void RequestReset();

    // Frees every record (all) or the used ones, and refills the pool.
    void ResetAllRecords(bool all);
    // Once per frame before any record is asked for; generation is the
    // screen's scene number.
    void BeginFrame(uint32_t generation, const ZVROViewKey& view);
    // The record of a live unit (tree: drawn as a tree), or null when the
    // pool is exhausted.
    ZVROUnitCopyNode* AcquireRecordForUnit(ZVUnit& unit, bool tree);
    // The record of a remembered image, or null.
    ZVROUnitCopyNode* AcquireRecordForImage(ZVDoppelganger& image);
    // Zeroes the stored view, frees all records and asks for a reset (world
    // rendering released, world set up or cleaned up).
    void ClearCopyState();

    // The current view: the world camera's position, the current mesh
    // interface's visible tile rectangle and the "Graphics Quality" setting.
    static ZVROViewKey MakeCurrentViewKey();
    // Whether the unit's cached data may be reused at all.
    static bool MayReuseCache(const ZVUnit& unit);

    ZVROUnitCopyNode& GetRecord(uint32_t i) { return mRecords[i]; }
    uint32_t GetLowestUsed() const { return mLowestUsed; }
    uint32_t GetHighestUsed() const { return mHighestUsed; }
    uint32_t GetFreeCount() const { return mFreeTop; }
    uint32_t GetGeneration() const { return mGeneration; }
    bool GetCachingAllowed() const { return mCachingAllowed != 0; }
    bool GetFullResetThisFrame() const { return mFullResetThisFrame != 0; }
    bool GetResetRequested() const { return mResetRequested.load(); }

private:
    void FreeRecord(uint32_t i);
    void FreeStaleRecords(uint32_t generation);
    void RefillFreeStack();
    // A record index for an owner keeping index slot; null when none.
    ZVROUnitCopyNode* Acquire(int16_t& slot, uint32_t id, uint8_t remembered);
    bool IsLive(uint32_t i, uint32_t generation) const
    {
        return generation - mRecords[i].mStamp < 2;
    }

    ZVROViewKey mView;
    uint32_t mLowestUsed = kTopIndex;
    uint32_t mHighestUsed = kTopIndex;
    uint32_t mGeneration = 0;
    ZVROUnitCopyNode mRecords[kRecordCount];
    uint32_t mFree[kRecordCount];
    uint32_t mFreeTop = 0;
    std::atomic<bool> mResetRequested{false};
    uint8_t mFullResetThisFrame = 1;
    uint8_t mCachingAllowed = 0;
};

extern ZVROUnitCopyingManager* gCopyingManager;

// The frame's once-only guards the reset clears (the view update, the list
// build, the terrain preparation). Any thread may clear them.
extern std::atomic<bool> gViewUpdatedThisFrame;
extern std::atomic<bool> gRenderListsBuiltThisFrame;
extern std::atomic<bool> gTerrainPrepared;
