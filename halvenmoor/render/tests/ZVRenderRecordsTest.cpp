// The render-object base and its shared objects, the records' saved states
// and the cyclic animation clock.

#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVRenderObject.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"

namespace {

class PlainLayer : public ZVRenderObject {};

// CountBarFree takes no arguments and has no object to count in, so the count sits at namespace
// scope and the test zeroes it before installing the function.
int gBarFrees = 0;
void CountBarFree() { ++gBarFrees; }

TEST(ZVRenderObjectTest, SharedObjectsLiveUntilTheLastLayerGoes)
{
    // The checks below hang on the moment the count returns to zero. A layer left alive elsewhere
    // would keep the shared objects from going with the seventh delete.
    ASSERT_EQ(ZVRenderObject::GetLiveCount(), 0u);
    gBarFrees = 0;
    ZVRenderObject::sFreeSharedBarObjects = CountBarFree;
    std::vector<PlainLayer*> layers;
    for (int i = 0; i < 7; ++i) layers.push_back(new PlainLayer());
    ZVROUnitCopyingManager* manager = gCopyingManager;
    ASSERT_NE(manager, nullptr);
    // This sorter stays out while six layers go. It is the one live sorter counted below, and it
    // shows that the pool is not torn down early.
    RTSUnitTechniqueSorter* sorter = ZVAcquireSorter();
    ASSERT_NE(sorter, nullptr);
    // Six of seven go: the survivor still has its sorter and the manager.
    for (int i = 0; i < 6; ++i) delete layers[size_t(i)];
    EXPECT_EQ(gCopyingManager, manager);
    EXPECT_EQ(gBarFrees, 0);
    EXPECT_EQ(ZVGetSorterPool().GetLiveCount(), 1u);
    // Handed back by hand, so that the sorters still live afterwards are the ones the bucket takes
    // for the record filed next.
    ZVReturnSorter(sorter);
    // A bucket still filed gives its sorters back with the last layer.
    RTSUnitParameters record;
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketOpaque, nullptr, &record, 0.5f, 1));
    // The bucket has to give its sorters back before the pool frees its blocks, or its entries
    // would point into freed memory. The record is still in scope here, so the filed pointer stays
    // valid throughout.
    delete layers[6];
    EXPECT_TRUE(ZVGetTechniqueBucket(kzvBucketOpaque).IsEmpty());
    EXPECT_EQ(ZVGetSorterPool().GetLiveCount(), 0u);
    EXPECT_EQ(ZVGetSorterPool().GetBlockCount(), 0u);
    EXPECT_EQ(gCopyingManager, nullptr);
    EXPECT_EQ(gBarFrees, 1);
    EXPECT_EQ(ZVRenderObject::GetLiveCount(), 0u);
    // The hook is global. Left in place, it would also run when the last layer of a later test
    // goes.
    ZVRenderObject::sFreeSharedBarObjects = nullptr;
}

TEST(ZVRenderObjectTest, SorterPoolAddsItsSecondBlockForThe129thSorter)
{
    PlainLayer layer; // sizes the pool
    UMemoryPool<RTSUnitTechniqueSorter>& pool = ZVGetSorterPool();
    std::vector<RTSUnitTechniqueSorter*> out;
    // The block size is 128, so this loop fills the first block exactly and the pool still reports
    // one. The next sorter, the 129th, forces the second block.
    for (uint32_t i = 0; i < ZVRenderObject::kSorterBlockSize; ++i) out.push_back(ZVAcquireSorter());
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    out.push_back(ZVAcquireSorter());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetLiveCount(), 129u);
    // Every sorter goes back while the layer still lives, since the layer is destroyed at the end
    // of the scope and the pool depends on it.
    for (RTSUnitTechniqueSorter* s : out) ZVReturnSorter(s);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
}

TEST(ZVRenderRecordsTest, CopyingARecordCopiesEveryPart)
{
    ZVRenderObject::ZVROGhostUnit a;
    a.mBars = {0.5f, 0.25f};
    a.mHoverName = UWideString("Keep");
    a.mMarkerValue = 7;
    a.mGhostValidity[143] = 1;
    a.mGhostHeights[3] = 2.5f;
    a.mGhostDisplayMode = 4;
    ZVRenderObject::ZVROGhostUnit b(a);
    // Changing the original after the copy shows that the bars were copied deeply: b must still
    // hold 0.25 where a now holds 0.
    a.mBars[1] = 0.0f;
    EXPECT_EQ(b.mBars, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_TRUE(b.mHoverName == UWideString("Keep"));
    EXPECT_EQ(b.mMarkerValue, 7u);
    EXPECT_EQ(b.mGhostValidity[143], 1);
    EXPECT_EQ(b.mGhostHeights[3], 2.5f);
    EXPECT_EQ(b.mGhostDisplayMode, 4);
    EXPECT_EQ(ZVRenderObject::ZVROUnit().mMarkerValue, ZVRenderObject::ZVROUnit::kNoMarker);
}

TEST(ZVRenderRecordsTest, UnitRecordBarsResetToOneEmptyEntry)
{
    // Three bars with values other than zero make the reset do two things here: shorten the vector
    // to one entry and set that entry to 0. An empty vector would fail the check.
    ZVGetUnitRecords()[3].mBars = {1.0f, 0.5f, 0.5f};
    ZVResetUnitRecordBars();
    for (uint32_t i = 0; i < ZVRenderObject::kUnitRecordCount; ++i)
        ASSERT_EQ(ZVGetUnitRecords()[i].mBars, std::vector<float>{0.0f});
}

TEST(ZVRenderRecordsTest, SavedStateComesFromTheNodeThenTheCacheThenNothing)
{
    // Both caches are globals that outlive a test, so leftovers from another test could answer a
    // lookup here. The unit cache is cleared again at the end for the same reason.
    gUnitFadeCache.clear();
    gTreeFadeCache.clear();
    ZVROUnitCopyNode node;
    // The node holds 0.75 and the cache 0.5, so the brightness that comes back tells which of the
    // two sources answered.
    node.mSavedFade.mBrightness = 0.75f;
    RTSUnitParameters record;
    record.mUnitID = 12;
    ZVROSavedFade cached;
    cached.mBrightness = 0.5f;
    gUnitFadeCache[12] = cached;

    struct Case {
        bool node;
        uint8_t saved;
        bool cache;
        float brightness; // -1: none
    } cases[] = {
        {true, 1, true, 0.75f},  // the node's block wins
        {true, 0, true, 0.5f},   // a node without a block falls back
        {false, 0, true, 0.5f},  // no node: the cache
        {true, 0, false, -1.0f}, // neither: nothing
        {false, 0, false, -1.0f},
    };
    for (const Case& c : cases) {
        node.mSaved = c.saved;
        record.mCopyNode = c.node ? &node : nullptr;
        // The entry for id 12 is written or erased in each round, so a row does not depend on the
        // rows before it.
        if (c.cache)
            gUnitFadeCache[12] = cached;
        else
            gUnitFadeCache.erase(12);
        const ZVROSavedFade* s = ZVGetSavedUnitState(record);
        if (c.brightness < 0) {
            EXPECT_EQ(s, nullptr);
        } else {
            ASSERT_NE(s, nullptr) << c.node << int(c.saved) << c.cache;
            EXPECT_EQ(s->mBrightness, c.brightness);
        }
        // The trees keep their own cache.
        if (!c.node) {
            // The tree cache is empty, so the answer is null even in the row where the unit cache
            // holds id 12.
            EXPECT_EQ(ZVGetSavedTreeState(record), nullptr);
        }
    }
    gUnitFadeCache.clear();
}

TEST(ZVRenderRecordsTest, SavedFadeBlockOfARecord)
{
    RTSUnitParameters r;
    r.mTransformation.SetPosition(1.0f, 2.0f, 3.5f);
    r.mUnadjustedHeight = 1.25f;
    r.mBrightness = 0.5f;
    r.mFirstSeenTime = 900;
    const ZVROSavedFade b = ZVMakeSavedFadeBlock(r);
    // The height reached is the z of the position, 3.5, and not the unadjusted height of 1.25. The
    // inputs all differ, so two swapped fields would show.
    EXPECT_EQ(b.mHeightReached, 3.5f);
    EXPECT_EQ(b.mUnadjustedHeight, 1.25f);
    EXPECT_EQ(b.mBrightness, 0.5f);
    EXPECT_EQ(b.mFirstSeenTime, 900u);
    EXPECT_EQ(b.mHeightValid, 1);
}

TEST(ZVRenderRecordsTest, HeightRangeMeetsAModel)
{
    struct Case {
        // The model covers z plus and minus radius times scale. At z 11 it covers 10 to 12 and
        // only touches the top, which does not count. At z -2 with scale 2 it covers -4 to 0 and
        // touches the bottom, which does.
        float z, radius, scale, bottom, top;
        bool meets;
    } cases[] = {
        {5, 1, 1, 0, 10, true},  {11, 1, 1, 0, 10, false}, {10, 1, 1, 0, 10, true},
        {-3, 1, 2, 0, 10, false}, {-2, 1, 2, 0, 10, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVHeightRangeMeets(c.z, c.radius, c.scale, c.bottom, c.top), c.meets) << c.z;
}

// ---- the cyclic animation

ZVCyclicModelData gModel;
bool gHasModel = false;
bool ModelSource(ZVCyclicModelData& out)
{
    // The data is copied out even when the answer is false, so the clock has to go by the return
    // value and not by what it finds in out.
    out = gModel;
    return gHasModel;
}

class ZVCyclicAnimationTest : public testing::Test {
protected:
    void SetUp() override { gCyclicModelDataSource = ModelSource; }
    void TearDown() override
    {
        gCyclicModelDataSource = nullptr;
        // Only the flag is reset and gModel keeps its last values, so a test must fill gModel
        // before it raises the flag.
        gHasModel = false;
    }
    ZVCyclicAnimationClock mClock;
};

TEST_F(ZVCyclicAnimationTest, WithoutFramesEveryUnitStandsOnTheFirstFrame)
{
    // No model yet, then a model whose first and last frame are equal.
    mClock.Advance(100);
    ZVCyclicFrame f = mClock.FrameFor(3, 4, 7);
    EXPECT_EQ(f.mFrame, 0u);
    EXPECT_EQ(f.mNextFrame, 0u);
    EXPECT_EQ(f.mBlend, 0.0f);
    // First and last are both 20, which makes a cycle of 0 frames. The offset is taken modulo the
    // count, so this case needs its own path to avoid a division by zero.
    gModel = ZVCyclicModelData{20, 20, 1000, true, false, false};
    gHasModel = true;
    mClock.Advance(200);
    f = mClock.FrameFor(3, 4, 7);
    EXPECT_EQ(f.mFrame, 20u);
    EXPECT_EQ(f.mNextFrame, 20u);
    EXPECT_EQ(f.mBlend, 0.0f);
    EXPECT_EQ(f.mAnimation, kzvCyclicAnimation);
    // A real model later is picked up.
    gModel = ZVCyclicModelData{10, 20, 1000, true, false, false};
    mClock.Advance(300);
    // The count is last minus first, 20 - 10 = 10, so the last frame is not part of the cycle. The
    // frame duration is 1000 / 10 = 100.
    EXPECT_EQ(mClock.GetCount(), 10u);
    EXPECT_EQ(mClock.GetFrameDuration(), 100u);
}

TEST_F(ZVCyclicAnimationTest, NeighbouringIdsShowNeighbouringFramesAndStepInRhythm)
{
    gModel = ZVCyclicModelData{10, 20, 1000, true, false, false};
    gHasModel = true;
    mClock.Advance(1000); // first step (1000 - 0 >= 100)
    const ZVCyclicFrame a = mClock.FrameFor(5, 5, 7);
    const ZVCyclicFrame b = mClock.FrameFor(5, 5, 8);
    EXPECT_EQ(b.mFrame, a.mNextFrame);
    // The sum is 18, 18 % 10 = 8, so the frame is 18. The 1 is the single step made by
    // Advance(1000): one call steps once, although ten frame durations had passed.
    EXPECT_EQ(a.mFrame, 10u + (5 + 5 + 7 + 1) % 10);
    mClock.Advance(1050);
    // The last step was at 1000, so at 1050 half of the 100 per frame has passed. At 1100 the next
    // step comes and the blend starts again from 0.
    EXPECT_FLOAT_EQ(mClock.FrameFor(5, 5, 7).mBlend, 0.5f);
    mClock.Advance(1100);
    EXPECT_EQ(mClock.FrameFor(5, 5, 7).mFrame, b.mFrame);
    EXPECT_EQ(mClock.FrameFor(5, 5, 7).mBlend, 0.0f);
}

TEST_F(ZVCyclicAnimationTest, LastFrameWrapsAndPairedFramesSkipByTwo)
{
    struct Case {
        uint32_t first, last;
        bool paired;
        int32_t tileX;  // picks the offset with id 0 and step 1
        uint32_t frame, next;
        // Paired, position 2 gives 0.5 / 2 = 0.25 and the odd position 1 gives 0.25 + 0.5 = 0.75.
        // At position 9 the blend is not halved, so the result is 0.5 + 0.5 = 1.
        float blend; // at a fraction of 0.5
    } cases[] = {
        {10, 20, false, 9, 19, 10, 0.5f}, // the cycle's last frame wraps to the first
        {10, 20, true, 2, 12, 14, 0.25f}, // even count: two ahead, half the blend
        {10, 20, true, 1, 11, 13, 0.75f}, // an odd position adds a half
        {10, 20, true, 9, 19, 10, 1.0f},  // frame + 1 is last: next wraps, blend kept
        {10, 19, true, 2, 12, 14, 0.25f}, // odd count
        {10, 19, true, 8, 18, 10, 0.25f}, // odd count, frame + 1 is last: next wraps
        {10, 13, true, 1, 11, 12, 0.5f},  // fewer than five frames: not paired
    };
    for (const Case& c : cases) {
        ZVCyclicAnimationClock clock;
        // A duration of 100 times the count keeps every range at 100 per frame, so the two Advance
        // calls always give one step and then a fraction of 0.5.
        gModel = ZVCyclicModelData{c.first, c.last, (c.last - c.first) * 100, true, c.paired, c.paired};
        gHasModel = true;
        clock.Advance(100);
        clock.Advance(150);
        // The tile y of -1 cancels the one step made so far, so the position in the cycle is tileX
        // itself.
        const ZVCyclicFrame f = clock.FrameFor(c.tileX, -1, 0);
        EXPECT_EQ(f.mFrame, c.frame) << c.first << "-" << c.last << " x " << c.tileX;
        EXPECT_EQ(f.mNextFrame, c.next) << c.first << "-" << c.last << " x " << c.tileX;
        EXPECT_FLOAT_EQ(f.mBlend, c.blend) << c.first << "-" << c.last << " x " << c.tileX;
    }
}

} // namespace

namespace {

TEST(ZVVisibleRowsTest, RowsAndColumnsWithTheirEnds)
{
    GETMVisibleRegion region;
    for (int32_t y = 4; y < 7; ++y) {
        GETMVisibleRow row;
        row.mY = y;
        // The heights are built from x and y, so each tile has its own pair. In row y = 5 the tile
        // at x = 10 gets 10 and 10 + 5 = 15.
        for (int32_t x = 10; x < 13; ++x) row.AddTile(GETMVisibleTileData(float(x), float(x + y), x));
        region.AddRow(row);
    }
    struct RowCase {
        size_t number;
        // Number 3 lies one past the end and must give a null row with both flags false.
        bool found, first, last;
    } rows[] = {{0, true, true, false}, {1, true, false, false}, {2, true, false, true}, {3, false, false, false}};
    for (const RowCase& c : rows) {
        const ZVVisibleRowRef r = ZVGetVisibleRow(region, c.number);
        EXPECT_EQ(r.mRow != nullptr, c.found) << c.number;
        EXPECT_EQ(r.mFirst, c.first) << c.number;
        EXPECT_EQ(r.mLast, c.last) << c.number;
    }
    const GETMVisibleRow& row = region.mRows[1]; // y = 5
    struct ColumnCase {
        int32_t x;
        bool found, first, last;
        float minZ, maxZ;
    } columns[] = {{10, true, true, false, 10, 15}, {11, true, false, false, 11, 16}, {12, true, false, true, 12, 17},
                   {9, false, false, false, 0, 0},  {13, false, false, false, 0, 0}};
    for (const ColumnCase& c : columns) {
        float lo = 0, hi = 0;
        bool first = false, last = false;
        EXPECT_EQ(ZVGetVisibleColumn(row, c.x, lo, hi, first, last), c.found) << c.x;
        // For a column outside 10 to 12 only the false return is checked. Callers should not count
        // on what the output arguments hold then.
        if (!c.found) continue;
        EXPECT_EQ(lo, c.minZ);
        EXPECT_EQ(hi, c.maxZ);
        EXPECT_EQ(first, c.first) << c.x;
        EXPECT_EQ(last, c.last) << c.x;
    }
}

} // namespace
