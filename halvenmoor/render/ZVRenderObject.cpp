/*
 * Holds what the render layers share and answers small questions for the record builders. A live
 * count ties the sorter pool, the copying manager and the bar objects to the layers: the last
 * destructor tears them down, and a later constructor sets the pool and the manager up again. The
 * record arrays, fade caches and cyclic clock are statics that outlast the layers. The clock has
 * to be advanced before its frames are read, since reading a frame changes nothing in it.
 */
#include "halvenmoor/render/ZVRenderObject.h"

#include "corvane/thread/TMTime.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/units/ZVUnit.h"

ZVROFadeCache gUnitFadeCache;
ZVROFadeCache gTreeFadeCache;
bool (*gCyclicModelDataSource)(ZVCyclicModelData& out) = nullptr;

uint32_t ZVRenderObject::sLiveCount = 0;
void (*ZVRenderObject::sFreeSharedBarObjects)() = nullptr;

namespace {
UMemoryPool<RTSUnitTechniqueSorter> gSorterPool;
ZVRenderObject::ZVROUnit gUnitRecords[ZVRenderObject::kUnitRecordCount];
ZVRenderObject::ZVROTree gTreeRecords[ZVRenderObject::kTreeRecordCount];
ZVCyclicAnimationClock gCyclicClock;
} // namespace

ZVRenderObject::ZVRenderObject()
{
    // Resizing only takes while no sorter is out; otherwise the pool stays.
    gSorterPool.SetPoolSize(kSorterBlockSize, kSorterMaximumBlocks, 1);
    // Also runs for the first layer after a full teardown, because the destructor sets the pointer
    // back to null.
    if (gCopyingManager == nullptr) gCopyingManager = new ZVROUnitCopyingManager();
    ++sLiveCount;
}

ZVRenderObject::~ZVRenderObject()
{
    if (sLiveCount > 0) --sLiveCount;
    if (sLiveCount != 0) return;
    // The last layer takes the shared objects with it; the buckets give
    // their sorters back first, so that the pool can go.
    ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
    gSorterPool.Destroy();
    FreeSharedBarObjects();
    delete gCopyingManager;
    gCopyingManager = nullptr;
}

void ZVRenderObject::FreeSharedBarObjects()
{
    if (sFreeSharedBarObjects != nullptr) sFreeSharedBarObjects();
}

UMemoryPool<RTSUnitTechniqueSorter>& ZVGetSorterPool() { return gSorterPool; }

RTSUnitTechniqueSorter* ZVAcquireSorter()
{
    RTSUnitTechniqueSorter* sorter = gSorterPool.Allocate();
    if (sorter != nullptr) sorter->Reset();
    return sorter;
}

void ZVReturnSorter(RTSUnitTechniqueSorter* sorter)
{
    if (sorter == nullptr) return;
    sorter->Reset();
    gSorterPool.Free(sorter);
}

ZVRenderObject::ZVROUnit* ZVGetUnitRecords() { return gUnitRecords; }
ZVRenderObject::ZVROTree* ZVGetTreeRecords() { return gTreeRecords; }

void ZVResetUnitRecordBars()
{
    for (ZVRenderObject::ZVROUnit& r : gUnitRecords) r.mBars.assign(1, 0.0f);
}

namespace {
// A copy node whose mSaved is 0 does not end the search; the cache is still asked. The result
// points into the node or the cache entry, so it must not be kept once either may be gone.
const ZVROSavedFade* SavedState(const RTSUnitParameters& record, const ZVROFadeCache& cache)
{
    if (record.mCopyNode != nullptr) {
        // The cast is unchecked: mCopyNode must point to a ZVROUnitCopyNode whenever it is set.
        const auto* node = static_cast<const ZVROUnitCopyNode*>(record.mCopyNode);
        if (node->mSaved != 0) return &node->mSavedFade;
    }
    auto it = cache.find(record.mUnitID);
    return it != cache.end() ? &it->second : nullptr;
}
} // namespace

const ZVROSavedFade* ZVGetSavedUnitState(const RTSUnitParameters& record)
{
    return SavedState(record, gUnitFadeCache);
}

const ZVROSavedFade* ZVGetSavedTreeState(const RTSUnitParameters& record)
{
    return SavedState(record, gTreeFadeCache);
}

ZVROSavedFade ZVMakeSavedFadeBlock(const RTSUnitParameters& record)
{
    ZVROSavedFade block;
    block.mHeightReached = record.mTransformation.GetPosition().GetZ();
    block.mUnadjustedHeight = record.mUnadjustedHeight;
    block.mBrightness = record.mBrightness;
    block.mFirstSeenTime = record.mFirstSeenTime;
    block.mHeightValid = 1;
    block.mPlaceX = record.mTransformation.GetPosition().GetX();
    block.mPlaceY = record.mTransformation.GetPosition().GetY();
    block.mTravel = record.mTravel;
    return block;
}

// ---- the cyclic animation

void ZVCyclicAnimationClock::Advance(uint32_t now)
{
    // A duration of 0 doubles as the mark that no usable model has been read yet. Frames 10 to 14
    // lasting 400 ms give a count of 4 and 100 ms a frame.
    if (mFrameDuration == 0) {
        ZVCyclicModelData data;
        if (gCyclicModelDataSource == nullptr || !gCyclicModelDataSource(data)) return;
        mData = data;
        mCount = data.mLastFrame > data.mFirstFrame ? data.mLastFrame - data.mFirstFrame : 0;
        if (mCount == 0) return; // tried again on the next call
        mFrameDuration = data.mAnimationDuration / mCount;
    }
    if (mCount == 0) return;
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    const uint32_t since = now - mLastStepTime;
    // At most one step is taken per call and the surplus is dropped: with 100 ms a frame, a call
    // after 250 ms moves one step and restarts the fraction at 0. A call after 30 ms only sets the
    // fraction to 0.3.
    if (since >= mFrameDuration) {
        ++mStep;
        mFraction = 0.0f;
        mLastStepTime = now;
    } else {
        mFraction = float(since) / float(mFrameDuration);
    }
}

ZVCyclicFrame ZVCyclicAnimationClock::FrameFor(int32_t tileX, int32_t tileY, uint32_t unitId) const
{
    ZVCyclicFrame out;
    const uint32_t first = mData.mFirstFrame;
    const uint32_t last = mData.mLastFrame;
    if (mCount == 0) {
        // No model yet, or one of a single frame: stand on the first frame.
        out.mFrame = out.mNextFrame = first;
        return out;
    }
    const uint32_t n = last - first + 1;
    float blend = mData.mFrameAhead ? mFraction : 0.0f;
    // Tile, id and step are added unsigned, so negative tiles and overflow wrap instead of being
    // undefined. Neighbouring units get different sums and so start on different frames.
    const uint32_t sum = uint32_t(tileX) + uint32_t(tileY) + unitId + mStep;
    // The count is last minus first, so the last frame is never picked here. With frames 10 to 14
    // and a sum of 6, the frame is 10 + 6 % 4 = 12 and the next one 13; frame 13 wraps to 10.
    const uint32_t frame = first + sum % mCount;
    uint32_t next = (frame - first + 1) % mCount + first;
    // For paired frames the blend runs across two frames, so the target lies two ahead and the
    // fraction counts half. With frames 10 to 14 and a fraction of 0.4, frame 10 blends towards 12
    // at 0.2, and frame 11 towards 13 at 0.2 + 0.5 = 0.7.
    if (mData.mPairedFrames && mData.mAnimationPaired && n >= 5 && frame != last) {
        if (mCount % 2 == 0) {
            if (frame + 2 < last) next = frame + 2;
            if (frame + 1 != last) blend *= 0.5f;
        } else {
            if (frame + 1 != last) next = frame + 2;
            blend *= 0.5f;
        }
        if ((frame - first) % 2 == 1) blend += 0.5f;
    }
    out.mFrame = frame;
    out.mNextFrame = next;
    out.mBlend = blend;
    return out;
}

ZVCyclicAnimationClock& ZVGetCyclicAnimationClock() { return gCyclicClock; }

void ZVAdvanceCyclicAnimation() { gCyclicClock.Advance(TMGetTime()); }

void ZVGetCyclicAnimationFrame(const ZVUnit& unit, uint32_t& frame, uint32_t& nextFrame, float& blend,
                               uint32_t& animation)
{
    const ZVCyclicFrame f = gCyclicClock.FrameFor(unit.GetTileX(), unit.GetTileY(), unit.GetID());
    frame = f.mFrame;
    nextFrame = f.mNextFrame;
    blend = f.mBlend;
    animation = f.mAnimation;
}

// The model reaches upwards from z only, and touching counts as meeting. With z 10, radius 2 and
// scale 1.5 it spans 10 to 13, so a range from 13 to 20 meets it and one from 13.5 to 20 does not.
bool ZVHeightRangeMeets(float z, float radius, float scale, float bottom, float top)
{
    return !(z > top || z + radius * scale < bottom);
}

// The row pointer refers into the region's own vector and is good only while that vector stays
// unchanged.
ZVVisibleRowRef ZVGetVisibleRow(const GETMVisibleRegion& region, size_t number)
{
    ZVVisibleRowRef out;
    if (number >= region.mRows.size()) return out;
    out.mRow = &region.mRows[number];
    out.mFirst = number == 0;
    out.mLast = number + 1 == region.mRows.size();
    return out;
}

// On false the four outputs are left as they were, so callers must test the result before using
// them.
bool ZVGetVisibleColumn(const GETMVisibleRow& row, int32_t x, float& minZ, float& maxZ, bool& first, bool& last)
{
    if (row.mTiles.empty() || x < row.mFirstX || x > row.mLastX) return false;
    // Widened to 64 bits so that the difference cannot overflow for far apart columns; the check
    // below covers a row holding fewer tiles than its column range promises.
    const size_t i = size_t(int64_t(x) - row.mFirstX);
    if (i >= row.mTiles.size()) return false;
    minZ = row.mTiles[i].mMinZ;
    maxZ = row.mTiles[i].mMaxZ;
    first = x == row.mFirstX;
    last = x == row.mLastX;
    return true;
}
