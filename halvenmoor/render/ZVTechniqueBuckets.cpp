/*
 * Files records into sorters by bucket and texture, and keeps those sorters from frame to frame so
 * that steady textures cost no new ones. Add finds or creates the entry, Prune empties the sorters
 * or drops the idle ones, and Drop undoes what Add took. The index stored in each texture must
 * match its entry's place, so whatever moves entries has to renumber them.
 */
#include "halvenmoor/render/ZVTechniqueBuckets.h"

#include "corvane/graphics/GETexture.h"

RTSUnitDepthSorter* gSeeThroughList = nullptr;
RTSUnitDepthSorter* gReflectionList = nullptr;

namespace {
ZVTechniqueBucket gBuckets[kzvBucketCount] = {ZVTechniqueBucket(0), ZVTechniqueBucket(1), ZVTechniqueBucket(2),
                                              ZVTechniqueBucket(3), ZVTechniqueBucket(4), ZVTechniqueBucket(5)};
ZVFrameRecordVectors gFrameVectors;
} // namespace

RTSUnitTechniqueSorter* ZVTechniqueBucket::NewSorter()
{
    RTSUnitTechniqueSorter* sorter = ZVAcquireSorter();
    if (sorter != nullptr) sorter->SetBucketCount(kReserve);
    return sorter;
}

// On failure no entry is pushed, so the bucket stays empty and a later call can try again.
RTSUnitTechniqueSorter* ZVTechniqueBucket::Untextured()
{
    if (mEntries.empty()) {
        RTSUnitTechniqueSorter* sorter = NewSorter();
        if (sorter == nullptr) return nullptr;
        mEntries.push_back(Entry{nullptr, sorter});
    }
    return mEntries[0].mSorter;
}

bool ZVTechniqueBucket::Add(GETexture* texture, RTSUnitParameters* record, float depth, uint32_t frame)
{
    if (record == nullptr) return false;
    RTSUnitTechniqueSorter* sorter = nullptr;
    if (texture == nullptr) {
        sorter = Untextured();
    } else {
        const long index = texture->GetOptimizedIndex(mNumber);
        // The stored index is only a hint: it must lie above the untextured entry 0, fall inside
        // the vector and lead back to this very texture.
        if (index > 0 && size_t(index) < mEntries.size() && mEntries[size_t(index)].mTexture == texture) {
            // Entry 0 has to exist before a textured entry is appended, otherwise the texture
            // would land in the untextured slot.
            sorter = mEntries[size_t(index)].mSorter;
        } else if (Untextured() != nullptr) {
            sorter = NewSorter();
            if (sorter != nullptr) {
                // The bucket's own reference keeps the texture alive while the entry points to it;
                // Drop gives it back.
                texture->Reference();
                mEntries.push_back(Entry{texture, sorter});
                texture->SetOptimizedIndex(mNumber, long(mEntries.size() - 1));
            }
        }
    }
    if (sorter == nullptr) return false;
    // A record without techniques is still filed, with a null technique.
    const RTSUnitTechnique* technique = record->mTechniques.empty() ? nullptr : record->mTechniques.front();
    sorter->Insert(record, technique, depth, frame);
    return true;
}

// Erasing shifts the later entries down by one and leaves their textures' indices stale until the
// caller renumbers them.
void ZVTechniqueBucket::Drop(size_t i)
{
    Entry& e = mEntries[i];
    if (e.mTexture != nullptr) {
        e.mTexture->ClearOptimizedIndex(mNumber);
        e.mTexture->Dereference();
    }
    ZVReturnSorter(e.mSorter);
    mEntries.erase(mEntries.begin() + std::ptrdiff_t(i));
}

void ZVTechniqueBucket::Prune(uint32_t frame)
{
    if (frame == kDropAll) {
        for (size_t i = mEntries.size(); i-- > 0;) Drop(i);
        return;
    }
    if (mEntries.empty()) return;
    mEntries[0].mSorter->Clear();
    // Walking from the back means an erase moves only entries already visited. A sorter last used
    // 999 frames ago is kept and emptied, one from 1000 frames ago is dropped; across the wrap,
    // last use 4294967290 and frame 10 are 16 apart.
    for (size_t i = mEntries.size(); i-- > 1;) {
        if (frame - mEntries[i].mSorter->GetLastUseTime() < kKeepFrames)
            mEntries[i].mSorter->Clear();
        else
            Drop(i);
    }
    // Restores the indices after drops: when entry 2 of 1 to 3 goes, the texture of entry 3 must
    // now find itself at 2.
    for (size_t i = mEntries.size(); i-- > 1;) mEntries[i].mTexture->SetOptimizedIndex(mNumber, long(i));
}

// Numbers past the end wrap, so 7 yields bucket 1, whereas adding or pruning by number ignores
// them.
ZVTechniqueBucket& ZVGetTechniqueBucket(uint32_t bucket) { return gBuckets[bucket % kzvBucketCount]; }

bool ZVAddToTechniqueBucket(uint32_t bucket, GETexture* texture, RTSUnitParameters* record, float depth,
                            uint32_t frame)
{
    if (bucket >= kzvBucketCount) return false;
    return gBuckets[bucket].Add(texture, record, depth, frame);
}

void ZVPruneTechniqueBucket(uint32_t bucket, uint32_t frame)
{
    if (bucket < kzvBucketCount) gBuckets[bucket].Prune(frame);
}

void ZVPruneTechniqueBuckets(uint32_t frame)
{
    for (ZVTechniqueBucket& b : gBuckets) b.Prune(frame);
}

void ZVCreateDepthLists()
{
    if (gSeeThroughList == nullptr) {
        gSeeThroughList = new RTSUnitDepthSorter();
        gSeeThroughList->SetBucketCount(ZVTechniqueBucket::kReserve);
    }
    if (gReflectionList == nullptr) {
        gReflectionList = new RTSUnitDepthSorter();
        gReflectionList->SetBucketCount(ZVTechniqueBucket::kReserve);
    }
}

void ZVDeleteDepthLists()
{
    delete gSeeThroughList;
    gSeeThroughList = nullptr;
    delete gReflectionList;
    gReflectionList = nullptr;
}

// mLastSelected is left alone, as it has its own lifetime.
void ZVFrameRecordVectors::Clear()
{
    mSelected.clear();
    mHighlighted.clear();
    mAllBars.clear();
    mSelectedTrees.clear();
}

ZVFrameRecordVectors& ZVGetFrameRecordVectors() { return gFrameVectors; }
