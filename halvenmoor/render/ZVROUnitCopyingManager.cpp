/*
 * Hands out cached render records from a fixed array and decides per frame whether a record's
 * stored data may be used again. BeginFrame comes first: it compares the view with the previous
 * one and either frees the records that went stale or empties the pool. The two acquire methods
 * then find the owner's record through the slot index kept in the unit or image, or pop a free
 * one, and stamp it with the current generation. A record's age, the generation minus its stamp,
 * drives both reuse and release. RequestReset only sets flags, which the next BeginFrame acts on.
 */
#include "halvenmoor/render/ZVROUnitCopyingManager.h"

#include "corvane/graphics/GEMeshInterface.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

ZVROUnitCopyingManager* gCopyingManager = nullptr;
std::atomic<bool> gViewUpdatedThisFrame{false};
std::atomic<bool> gRenderListsBuiltThisFrame{false};
std::atomic<bool> gTerrainPrepared{false};

namespace {
constexpr int32_t kFamilyAnimatedWhenIdle = 44;

// Compares exactly, without tolerance, so the slightest camera movement counts as a new view. The
// visible area matters only if the new key has a mesh; quality is left to BeginFrame.
bool SameView(const ZVROViewKey& a, const ZVROViewKey& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.mCamera[i] != b.mCamera[i]) return false;
    if (b.mHasMesh)
        for (int i = 0; i < 4; ++i)
            if (a.mVisibleArea[i] != b.mVisibleArea[i]) return false;
    return true;
}

// The transform pair follows use cache. On the first reusable frame the
// model is placed as on any other and the transform it computes is stored
// (cached, not prepared); on the unbroken frames after, the stored transform
// is taken as it is (cached and prepared: the model need not be placed). A
// storing frame that drew nothing (the model not there yet, the unit fully
// faded) stored nothing, so the next frame stores again: a transform never
// stored would put the unit at the world's origin.
void StampTransformFlags(ZVROUnitCopyNode& r)
{
    if (r.mUseCache == 0) {
        r.mTransformsCached = r.mTransformsPrepared = false;
    } else if (r.mTransformsCached && r.mTransformStored) {
        r.mTransformsCached = r.mTransformsPrepared = true;
    } else {
        r.mTransformsCached = true;
        r.mTransformsPrepared = false;
        r.mTransformStored = false;
    }
    // At most one of the two is set: use once the transform is prepared, store while it is cached
    // but not prepared, neither when the cache is off.
    r.mUseCachedTransform = r.mTransformsPrepared;
    r.mStoreTransform = r.mTransformsCached && !r.mTransformsPrepared;
}
} // namespace

ZVROUnitCopyingManager::ZVROUnitCopyingManager() { RefillFreeStack(); }

void ZVROUnitCopyingManager::RequestReset()
{
    gViewUpdatedThisFrame.store(false);
    gRenderListsBuiltThisFrame.store(false);
    gTerrainPrepared.store(false);
    // The records are not touched here, because other threads may call this; BeginFrame frees
    // them.
    if (gCopyingManager != nullptr) gCopyingManager->mResetRequested.store(true);
}

void ZVROUnitCopyingManager::RefillFreeStack()
{
    // Acquire pops from the end, so the first record handed out is 2047, then 2046. Both range
    // ends at the top index stand for an empty range.
    for (uint32_t i = 0; i < kRecordCount; ++i) mFree[i] = i;
    mFreeTop = kRecordCount;
    mLowestUsed = mHighestUsed = kTopIndex;
}

// Does not put the index back on the free stack; the caller does that, by a push or by a full
// refill.
void ZVROUnitCopyingManager::FreeRecord(uint32_t i)
{
    ZVROUnitCopyNode& r = mRecords[i];
    r.ResetRecord();
    r.mTransformsCached = r.mTransformsPrepared = false;
    r.mUseCachedTransform = r.mStoreTransform = false;
    r.mUnitID = ZVROUnitCopyNode::kFree;
    r.mStamp = 0;
    r.mSaved = 0;
    r.mRememberedImage = 0;
}

// Owners keep their old slot index. Their next Acquire fails the id check, since a freed record
// names no unit, and takes a new record.
void ZVROUnitCopyingManager::ResetAllRecords(bool all)
{
    if (all) {
        for (uint32_t i = 0; i < kRecordCount; ++i) FreeRecord(i);
    } else {
        // A record is held while it names a unit: its stamp may be any
        // generation, the first (0) among them.
        for (uint32_t i = 0; i < kRecordCount; ++i)
            if (mRecords[i].mUnitID != ZVROUnitCopyNode::kFree) FreeRecord(i);
    }
    RefillFreeStack();
}

void ZVROUnitCopyingManager::FreeStaleRecords(uint32_t g)
{
    // Runs downwards and reads mLowestUsed afresh on each pass, as the body may move it.
    for (uint32_t i = mHighestUsed + 1; i-- > mLowestUsed;) {
        if (i >= kRecordCount) continue;
        ZVROUnitCopyNode& r = mRecords[i];
        // A record stamped 10 survives generation 11 and is freed at 12, when 12 - 10 reaches 2.
        if (r.mUnitID == ZVROUnitCopyNode::kFree || g - r.mStamp < 2) continue;
        FreeRecord(i);
        if (mFreeTop < kRecordCount) mFree[mFreeTop++] = i;
        // When an end of the used range is freed, that end moves to the nearest live record, or to
        // the top index if none is found, which keeps later scans short.
        if (i == mHighestUsed) {
            uint32_t next = kTopIndex;
            for (uint32_t j = i; j-- > mLowestUsed;)
                if (IsLive(j, g)) {
                    next = j;
                    break;
                }
            mHighestUsed = next;
        }
        if (i == mLowestUsed) {
            uint32_t next = kTopIndex;
            for (uint32_t j = i + 1; j <= mHighestUsed && j < kRecordCount; ++j)
                if (IsLive(j, g)) {
                    next = j;
                    break;
                }
            mLowestUsed = next;
        }
        if (mLowestUsed > mHighestUsed) mLowestUsed = mHighestUsed = kTopIndex;
    }
}

void ZVROUnitCopyingManager::BeginFrame(uint32_t g, const ZVROViewKey& view)
{
    // The generation may repeat or advance by one. A jump from 7 to 9 gives 2 and forces a full
    // reset, since the records missed a frame.
    const bool same = SameView(mView, view) && !mResetRequested.load() && view.mQuality == mView.mQuality &&
                      g - mGeneration <= 1;
    mGeneration = g;
    if (same) {
        mFullResetThisFrame = 0;
        mCachingAllowed = 1;
        FreeStaleRecords(g);
        return;
    }
    mFullResetThisFrame = 1;
    mView = view;
    mResetRequested.store(false);
    // No record may reuse its cache on this frame; the next frame with the same view allows it
    // again.
    mCachingAllowed = 0;
    ResetAllRecords(false);
}

// The slot is just a hint, as its record may have passed to another owner, so age, id and kind
// must all match. Otherwise a free record is popped and slot is updated; on an empty pool slot
// stays unchanged. A record left behind is not freed here but by FreeStaleRecords.
ZVROUnitCopyNode* ZVROUnitCopyingManager::Acquire(int16_t& slot, uint32_t id, uint8_t remembered)
{
    const int32_t i = slot;
    if (i >= 0 && uint32_t(i) < kRecordCount) {
        ZVROUnitCopyNode& r = mRecords[i];
        if (mGeneration - r.mStamp < 2 && r.mUnitID == id && r.mRememberedImage == remembered)
            return &r;
    }
    if (mFreeTop == 0) return nullptr;
    const uint32_t n = mFree[--mFreeTop];
    if (n >= kRecordCount) return nullptr;
    if (n < mLowestUsed) mLowestUsed = n;
    if (n > mHighestUsed) mHighestUsed = n;
    slot = int16_t(n);
    mRecords[n].mSaved = 0;
    return &mRecords[n];
}

// Without a mesh the rectangle stays zero and mHasMesh false, so SameView ignores it. Without a
// graphics thread the quality comes from the registry settings.
ZVROViewKey ZVROUnitCopyingManager::MakeCurrentViewKey()
{
    ZVROViewKey key;
    const GE3DPoint camera = gWorld.GetCameraTransformation().GetPosition();
    key.mCamera[0] = camera.GetX();
    key.mCamera[1] = camera.GetY();
    key.mCamera[2] = camera.GetZ();
    if (gGraphicsThread != nullptr)
        if (const GEMeshInterface* mesh = gGraphicsThread->GetCurrentMeshInterface()) {
            const GETMVisibleRegion& r = mesh->GetVisibleRegion(0);
            key.mHasMesh = true;
            key.mVisibleArea[0] = r.mMinX;
            key.mVisibleArea[1] = r.mMinY;
            key.mVisibleArea[2] = r.mMaxX;
            key.mVisibleArea[3] = r.mMaxY;
        }
    key.mQuality = uint32_t(gGraphicsThread != nullptr ? gGraphicsThread->GetFrameSettings().mGraphicsQuality
                                                       : gRegistrySettings.mGraphicsQuality);
    return key;
}

bool ZVROUnitCopyingManager::MayReuseCache(const ZVUnit& unit)
{
    if (ZVGetUnitServices().mEditorMode) return false;
    const ZVComplexUnit* complex = unit.GetComplexUnit();
    // A unit without a complex part has no construction or animation state to check.
    if (complex == nullptr) return true;
    if (complex->mConstructionComplete == 0) return false;
    const ZVUnitClass* c = unit.GetClass();
    // Type code 44 is excluded just while its animation is 0.
    if (c != nullptr && c->mTypeCode == kFamilyAnimatedWhenIdle && complex->mAnimation == 0) return false;
    return true;
}

ZVROUnitCopyNode* ZVROUnitCopyingManager::AcquireRecordForUnit(ZVUnit& unit, bool tree)
{
    const uint32_t id = unit.GetID();
    ZVROUnitCopyNode* r = Acquire(unit.mRenderSlot, id, 0);
    if (r == nullptr) return nullptr;
    // Trees skip MayReuseCache, so they may be cached even in editor mode, but a decaying unit may
    // not.
    const bool flag = mCachingAllowed != 0 && unit.mDecayState == 0 && (tree || MayReuseCache(unit));
    ZVComplexUnit* complex = unit.GetComplexUnit();
    // Has to be worked out before the id and stamp are written below, or a freshly popped record
    // would look owned.
    const bool owned = r->mUnitID == id && r->mRememberedImage == 0 && mGeneration - r->mStamp < 2;
    // A changed transform costs one frame without the cache, which also clears the mark. If
    // nothing changes again, the next frame stores the transform and the one after reuses it.
    if (flag && owned && (complex == nullptr || complex->mTransformChanged == 0)) {
        r->mUseCache = 1;
    } else {
        r->mCacheValid = 0;
        r->mUseCache = 0;
        if (complex != nullptr) complex->mTransformChanged = 0;
    }
    StampTransformFlags(*r);
    r->mUnitID = id;
    r->mStamp = mGeneration;
    r->mRememberedImage = 0;
    return r;
}

// Follows the unit version with kind 1, but checks neither decay nor a changed transform. The
// image has its own slot, so it and the live unit can hold separate records under the same id.
ZVROUnitCopyNode* ZVROUnitCopyingManager::AcquireRecordForImage(ZVDoppelganger& image)
{
    ZVUnit* unit = image.GetUnit();
    if (unit == nullptr) return nullptr;
    const uint32_t id = unit->GetID();
    ZVROUnitCopyNode* r = Acquire(image.mRenderSlot, id, 1);
    if (r == nullptr) return nullptr;
    const bool flag = mCachingAllowed != 0 && MayReuseCache(*unit);
    const bool owned = r->mUnitID == id && r->mRememberedImage == 1 && mGeneration - r->mStamp < 2;
    if (flag && owned) {
        r->mUseCache = 1;
    } else {
        r->mCacheValid = 0;
        r->mUseCache = 0;
    }
    StampTransformFlags(*r);
    r->mUnitID = id;
    r->mStamp = mGeneration;
    r->mRememberedImage = 1;
    return r;
}

void ZVROUnitCopyingManager::ClearCopyState()
{
    for (int32_t& v : mView.mVisibleArea) v = 0;
    ResetAllRecords(true);
    // Makes the next BeginFrame do a full reset even if the view happens to match the stored one.
    mResetRequested.store(true);
}
