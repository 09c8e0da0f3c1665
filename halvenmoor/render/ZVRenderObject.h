#pragma once
// The game's base of its render layers and the records the layers draw from.
//
// Every game layer derives from ZVRenderObject. What the layers share lives
// here: the pool of technique sorters the buckets draw from, the unit
// copying manager, and the unit bars' shared drawing objects. They exist
// while at least one layer exists and are freed with the last one, never by
// any other layer's destructor (the others still use them).
//
// The records are the per-frame pictures of units (ZVROUnit), trees
// (ZVROTree) and placement previews (ZVROGhostUnit): RTSUnitParameters with
// what each kind adds. The record arrays are built at program start and
// reused frame after frame.

#include <cstdint>
#include <unordered_map>

#include "corvane/graphics/GETMVisibleRegion.h"
#include "corvane/util/UMemoryPool.h"
#include "halvenmoor/render/RTSRenderObject.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"

class RTSPlayer;
class RTSUnitDescriptor;
class ZVComplexUnit;
class ZVGhostUnit;
class ZVUnit;
class ZVUnitClass;

// What a record keeps of a unit or tree between the frame that releases it
// and the next frame that builds it again: how high it had risen, its
// smoothed brightness and when it was first seen; and where it stood and
// how far it had gone, by which its wheels roll and its treads scroll.
struct ZVROSavedFade {
    float mHeightReached = 0.0f;
    float mUnadjustedHeight = 0.0f;
    float mBrightness = 0.0f;
    uint32_t mFirstSeenTime = 0;
    uint8_t mHeightValid = 1;
    float mPlaceX = 0.0f, mPlaceY = 0.0f;
    double mTravel = 0.0;
};

// Saved fades of units and trees drawn without a copy node, by unit id.
// Filled and pruned by the render lists; display state only.
using ZVROFadeCache = std::unordered_map<uint32_t, ZVROSavedFade>;
extern ZVROFadeCache gUnitFadeCache;
extern ZVROFadeCache gTreeFadeCache;

class ZVRenderObject : public RTSRenderObject {
public:
    static constexpr uint32_t kSorterBlockSize = 128;
    static constexpr uint32_t kSorterMaximumBlocks = 256;
    static constexpr uint32_t kUnitRecordCount = 512;
    static constexpr uint32_t kTreeRecordCount = 1536;

    // A tree's record: exactly the unit parameters.
    class ZVROTree : public RTSUnitParameters {
    public:
        ZVROTree() = default;
        ZVROTree(const ZVROTree&) = default;
        ZVROTree& operator=(const ZVROTree&) = default;
        ~ZVROTree() override = default;
    };

    // A unit's record: the parameters and what the unit layer needs of its
    // class.
    class ZVROUnit : public RTSUnitParameters {
    public:
        static constexpr uint32_t kNoMarker = 100000;
        ZVROUnit() = default;
        ZVROUnit(const ZVROUnit&) = default;
        ZVROUnit& operator=(const ZVROUnit&) = default;
        ~ZVROUnit() override = default;

        ZVUnitClass* mUnitClass = nullptr;
        uint32_t mClassKind = 0;
        uint32_t mClassId = 0;
        uint32_t mFamilyCode = 0;
        uint32_t mStateCode = 0;
        uint32_t mMarkerValue = kNoMarker;
    };

    // A placement preview's record: a unit record and the ghost's own
    // placement grids, copied as they stand, and its two display values.
    class ZVROGhostUnit : public ZVROUnit {
    public:
        static constexpr int32_t kGridCells = 12 * 12;
        ZVROGhostUnit() = default;
        ZVROGhostUnit(const ZVROGhostUnit&) = default;
        ZVROGhostUnit& operator=(const ZVROGhostUnit&) = default;
        ~ZVROGhostUnit() override = default;

        uint8_t mGhostValidity[kGridCells] = {};
        float mGhostHeights[kGridCells] = {};
        int32_t mGhostDisplayValue = 0;
        int32_t mGhostDisplayMode = 0;
    };

    ZVRenderObject();
    ~ZVRenderObject() override;

    // Every operation a layer does not draw with is empty.
    void CopyData() override {}
    void PrepareFrame() override {}
    void Render() override {}
    void RenderSecondPass() override {}

    // Once per frame, whichever layer calls first: the fades, bars and
    // phase, the camera moved by the elapsed time, the game viewport pointed
    // at the camera and handed to the rasterizer, and the frame's copy of
    // it taken.
    static void UpdateFrameView();
    // Once per frame: asks the terrain mesh which terrain is visible and,
    // when that, the reveal state or the fade changed, prepares the six
    // terrain techniques' textures.
    static void PrepareTerrainTechniques();

    // How many game layers exist.
    static uint32_t GetLiveCount() { return sLiveCount; }
    // Frees the unit bars' shared banner and backdrop (the unit layer
    // installs it); called with the last layer and when world rendering is
    // released.
    static void (*sFreeSharedBarObjects)();
    static void FreeSharedBarObjects();

private:
    static uint32_t sLiveCount;
};

// The process-wide pool of technique sorters: blocks of 128, at most 256
// blocks; requests beyond are served from the heap and deleted on return.
UMemoryPool<RTSUnitTechniqueSorter>& ZVGetSorterPool();
// A cleared sorter from the pool (never null unless the heap is exhausted).
RTSUnitTechniqueSorter* ZVAcquireSorter();
// Releases the sorter's lists and gives it back.
void ZVReturnSorter(RTSUnitTechniqueSorter* sorter);

// The record arrays, built at program start.
ZVRenderObject::ZVROUnit* ZVGetUnitRecords();
ZVRenderObject::ZVROTree* ZVGetTreeRecords();
// Back to one bar entry of value 0 on every unit record.
void ZVResetUnitRecordBars();

// The saved-fade block of a record: its copy node's when that holds one,
// else the fade cache's entry for its unit id, else null.
const ZVROSavedFade* ZVGetSavedUnitState(const RTSUnitParameters& record);
const ZVROSavedFade* ZVGetSavedTreeState(const RTSUnitParameters& record);
// The block a released record leaves behind.
ZVROSavedFade ZVMakeSavedFadeBlock(const RTSUnitParameters& record);

// ---- the cyclic animation
// One clock drives animation 13 of the class with id 315: its units move in
// one rhythm from different frames.
inline constexpr int32_t kzvCyclicClassId = 315;
inline constexpr uint32_t kzvCyclicAnimation = 13;

// What the clock reads of the class's model.
struct ZVCyclicModelData {
    uint32_t mFirstFrame = 0;
    uint32_t mLastFrame = 0;
    uint32_t mAnimationDuration = 0; // of animation 13, ms
    bool mFrameAhead = false;        // blend towards the next frame
    bool mPairedFrames = false;      // frames come in pairs
    bool mAnimationPaired = false;   // animation 13 is marked paired
};

// Where the clock finds the model data of the cyclic class (the unit render
// lists install it); without it, or while it answers false, nothing runs.
extern bool (*gCyclicModelDataSource)(ZVCyclicModelData& out);

struct ZVCyclicFrame {
    uint32_t mFrame = 0;
    uint32_t mNextFrame = 0;
    float mBlend = 0.0f;
    uint32_t mAnimation = kzvCyclicAnimation;
};

class ZVCyclicAnimationClock {
public:
    // One step of the clock at now (ms).
    void Advance(uint32_t now);
    // The frames of a unit on tile (x, y) with the id.
    ZVCyclicFrame FrameFor(int32_t tileX, int32_t tileY, uint32_t unitId) const;
    void Reset() { *this = ZVCyclicAnimationClock(); }

    uint32_t GetCount() const { return mCount; }
    uint32_t GetStep() const { return mStep; }
    uint32_t GetFrameDuration() const { return mFrameDuration; }

private:
    ZVCyclicModelData mData;
    uint32_t mCount = 0;
    uint32_t mFrameDuration = 0;
    uint32_t mStep = 0;
    uint32_t mLastStepTime = 0;
    float mFraction = 0.0f;
};

ZVCyclicAnimationClock& ZVGetCyclicAnimationClock();
// The shared clock advanced to TMGetTime (once per list build).
void ZVAdvanceCyclicAnimation();
void ZVGetCyclicAnimationFrame(const ZVUnit& unit, uint32_t& frame, uint32_t& nextFrame, float& blend,
                               uint32_t& animation);

// ---- small queries of the record builders
// The row of a visible region by its number (null outside), and whether it
// is the region's first or last row.
struct ZVVisibleRowRef {
    const GETMVisibleRow* mRow = nullptr;
    bool mFirst = false;
    bool mLast = false;
};
ZVVisibleRowRef ZVGetVisibleRow(const GETMVisibleRegion& region, size_t number);
// The two heights stored for column x of a row (false when x is outside
// it), and whether x is the row's first or last column.
bool ZVGetVisibleColumn(const GETMVisibleRow& row, int32_t x, float& minZ, float& maxZ, bool& first, bool& last);

// Whether the height range [bottom, top] meets a model standing at z whose
// radius is radius x scale.
bool ZVHeightRangeMeets(float z, float radius, float scale, float bottom, float top);
