#pragma once
// Where a frame files its unit and tree records before drawing: six
// technique buckets that group records by texture and technique (so that
// drawing changes them as seldom as possible), two depth lists that order
// see-through and mirrored records back to front, and four plain record
// vectors for bars, rings and names.
//
// A bucket is a vector of (texture, sorter) entries. Entry 0 of a bucket
// that has entries is the untextured one and stays for good; a texture with
// an entry stores that entry's index in its optimized index of the bucket's
// number, so finding it is one read. A textured entry keeps its sorter and
// a reference on its texture while the texture was drawn in the last 1000
// frames, and gives both back after that.
//
// The frame count F is the screen's scene number; the difference to a
// sorter's last use is taken unsigned, so the count may wrap.
//
// Graphics thread only.

#include <cstdint>
#include <vector>

#include "halvenmoor/render/ZVRenderObject.h"

class GETexture;

class ZVTechniqueBucket {
public:
    static constexpr uint32_t kReserve = 128;
    static constexpr uint32_t kKeepFrames = 1000;
    static constexpr uint32_t kDropAll = 0xFFFFFFFFu;

    struct Entry {
        GETexture* mTexture = nullptr;
        RTSUnitTechniqueSorter* mSorter = nullptr;
    };

    explicit ZVTechniqueBucket(uint32_t number) : mNumber(number) {}
    ZVTechniqueBucket(const ZVTechniqueBucket&) = delete;
    ZVTechniqueBucket& operator=(const ZVTechniqueBucket&) = delete;

    // Files the record under the texture (null: untextured) with its first
    // technique; false when no sorter could be had.
    bool Add(GETexture* texture, RTSUnitParameters* record, float depth, uint32_t frame);
    // Per-frame upkeep; kDropAll drops every entry.
    void Prune(uint32_t frame);

    uint32_t GetNumber() const { return mNumber; }
    const std::vector<Entry>& GetEntries() const { return mEntries; }
    bool IsEmpty() const { return mEntries.empty(); }

private:
    RTSUnitTechniqueSorter* NewSorter();
    RTSUnitTechniqueSorter* Untextured();
    void Drop(size_t i);

    std::vector<Entry> mEntries;
    uint32_t mNumber;
};

// The six buckets.
enum ZVBucket : uint32_t {
    kzvBucketOpaque = 0,      // opaque unit records of the main pass
    kzvBucketSeeThrough = 1,  // see-through unit records of the main pass
    kzvBucketSeparate = 2,    // opaque records of classes drawn in a separate pass
    kzvBucketTrees = 3,       // opaque tree records
    kzvBucketGroundShadow = 4, // ground-shadow casters, by shadow texture
    kzvBucketShadowVolume = 5, // shadow-volume casters, untextured
    kzvBucketCount = 6,
};

ZVTechniqueBucket& ZVGetTechniqueBucket(uint32_t bucket);
// Add through the bucket number.
bool ZVAddToTechniqueBucket(uint32_t bucket, GETexture* texture, RTSUnitParameters* record, float depth,
                            uint32_t frame);
void ZVPruneTechniqueBucket(uint32_t bucket, uint32_t frame);
// Every bucket at once (kDropAll frees them all).
void ZVPruneTechniqueBuckets(uint32_t frame);

// The frame's depth lists (created by world rendering's set-up with room
// for 128 records each, deleted by its release; null in between).
extern RTSUnitDepthSorter* gSeeThroughList;
extern RTSUnitDepthSorter* gReflectionList;
void ZVCreateDepthLists();
void ZVDeleteDepthLists();

// The per-frame record vectors, emptied at the start of every list build.
struct ZVFrameRecordVectors {
    std::vector<ZVRenderObject::ZVROUnit*> mSelected;
    std::vector<ZVRenderObject::ZVROUnit*> mHighlighted;
    std::vector<ZVRenderObject::ZVROUnit*> mAllBars;
    std::vector<ZVRenderObject::ZVROTree*> mSelectedTrees;
    // A hovered unit that is not selected; cleared when the unit records
    // are released.
    ZVRenderObject::ZVROUnit* mLastSelected = nullptr;

    // Empties the vectors, keeping their room.
    void Clear();
};
ZVFrameRecordVectors& ZVGetFrameRecordVectors();
