// The technique buckets: entries by texture, pruning by frame age, the full
// drop; and the frame's record vectors.

#include <gtest/gtest.h>

#include <vector>

#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"

namespace {

class PlainLayer : public ZVRenderObject {};

class ZVTechniqueBucketsTest : public testing::Test {
protected:
    GETexture* MakeTexture()
    {
        GEStubSurface* surface = new GEStubSurface(&mScreen, 4, 4, 0, true);
        GETexture* t = mManager.MakeTexture(surface);
        surface->Dereference();
        t->Reference(); // the test's own use, so that the bucket's is not the last
        mMade.push_back(t);
        return t;
    }
    void TearDown() override
    {
        // The buckets give up their texture references and sorters while the textures and the
        // layer still exist. The test's own references go after that.
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        for (GETexture* t : mMade) t->Dereference();
    }

    // A living layer keeps the shared sorter pool usable. Being declared first, it is destroyed
    // last, after the textures and their manager.
    PlainLayer mLayer;
    GEStubScreen mScreen;
    GETextureManager mManager;
    RTSUnitParameters mRecord;
    std::vector<GETexture*> mMade;
};

TEST_F(ZVTechniqueBucketsTest, FirstTexturedRecordMakesTheUntexturedEntryAndItsOwn)
{
    GETexture* t = MakeTexture();
    const unsigned long references = t->GetReferenceCount();
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketTrees, t, &mRecord, 0.5f, 10));
    const ZVTechniqueBucket& b = ZVGetTechniqueBucket(kzvBucketTrees);
    // The first add makes two entries even though the record has a texture: position 0 is kept for
    // untextured records, so a textured entry starts at 1.
    ASSERT_EQ(b.GetEntries().size(), 2u);
    EXPECT_EQ(b.GetEntries()[0].mTexture, nullptr);
    EXPECT_EQ(b.GetEntries()[1].mTexture, t);
    // The texture stores its position per bucket, which lets a later add find the entry without a
    // search. -1 means that it has none there.
    EXPECT_EQ(t->GetOptimizedIndex(kzvBucketTrees), 1);
    EXPECT_EQ(t->GetReferenceCount(), references + 1);
    EXPECT_EQ(b.GetEntries()[1].mSorter->GetLastUseTime(), 10u);
    EXPECT_FALSE(b.GetEntries()[1].mSorter->GetIsEmpty());
    EXPECT_TRUE(b.GetEntries()[0].mSorter->GetIsEmpty());
    // The same texture again: its entry, found through its index; other
    // buckets keep their own slot.
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketTrees, t, &mRecord, 0.5f, 11));
    EXPECT_EQ(b.GetEntries().size(), 2u);
    EXPECT_EQ(t->GetOptimizedIndex(kzvBucketOpaque), -1);
    // Untextured records share entry 0.
    ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketTrees, nullptr, &mRecord, 0.5f, 11));
    EXPECT_FALSE(b.GetEntries()[0].mSorter->GetIsEmpty());
    // kzvBucketCount is not a bucket of its own, and adding to it is refused with false.
    EXPECT_FALSE(ZVAddToTechniqueBucket(kzvBucketCount, nullptr, &mRecord, 0.5f, 11));
}

TEST_F(ZVTechniqueBucketsTest, PruningKeepsTexturesOfTheLastThousandFramesAndRenumbers)
{
    struct Case {
        uint32_t lastUse;
        bool kept;
    };
    // Now = 5000; and after the 32-bit count wrapped, now = 500.
    const struct {
        // An entry stays while now minus last use, in unsigned 32-bit arithmetic, is below 1000.
        // 5000 - 4000 = 1000 is dropped and 5000 - 4001 = 999 is kept. Across the wrap, 500 -
        // 0xFFFFFF00 gives 756, kept, and 500 - 0xFFFFFD00 gives 1268, dropped. Comparing the two
        // times directly would get these wrong.
        uint32_t now;
        std::vector<Case> cases;
    } runs[] = {
        {5000, {{4000, false}, {4001, true}, {3000, false}, {5000, true}}},
        {500, {{0xFFFFFF00u, true}, {0xFFFFFD00u, false}, {499, true}}},
    };
    for (const auto& run : runs) {
        std::vector<GETexture*> textures;
        for (const Case& c : run.cases) {
            textures.push_back(MakeTexture());
            ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketOpaque, textures.back(), &mRecord, 0.1f, c.lastUse));
        }
        ZVPruneTechniqueBucket(kzvBucketOpaque, run.now);
        const ZVTechniqueBucket& b = ZVGetTechniqueBucket(kzvBucketOpaque);
        size_t kept = 0;
        for (size_t i = 0; i < run.cases.size(); ++i) {
            const long index = textures[i]->GetOptimizedIndex(kzvBucketOpaque);
            if (!run.cases[i].kept) {
                EXPECT_EQ(index, -1) << run.cases[i].lastUse;
                continue;
            }
            ++kept;
            ASSERT_GT(index, 0) << run.cases[i].lastUse;
            ASSERT_LT(size_t(index), b.GetEntries().size());
            // Dropping an entry moves others, so the index stored in each kept texture must be
            // rewritten. In the first run the texture of 4000 goes from position 1, which leaves
            // its place to another. A stale index would file later records under the wrong
            // texture.
            EXPECT_EQ(b.GetEntries()[size_t(index)].mTexture, textures[i]);
            EXPECT_TRUE(b.GetEntries()[size_t(index)].mSorter->GetIsEmpty()); // cleared, kept
        }
        EXPECT_EQ(b.GetEntries().size(), kept + 1); // and the untextured entry
        // The bucket starts empty for the next run, so the entry count there includes no textures
        // from this one.
        ZVPruneTechniqueBucket(kzvBucketOpaque, ZVTechniqueBucket::kDropAll);
    }
}

TEST_F(ZVTechniqueBucketsTest, FullDropEmptiesTheBucketAndReturnsEverything)
{
    GETexture* a = MakeTexture();
    GETexture* b = MakeTexture();
    const unsigned long references = a->GetReferenceCount();
    const uint32_t liveBefore = ZVGetSorterPool().GetLiveCount();
    ZVAddToTechniqueBucket(kzvBucketGroundShadow, a, &mRecord, 0.1f, 7);
    ZVAddToTechniqueBucket(kzvBucketGroundShadow, b, &mRecord, 0.1f, 7);
    // Three sorters for two textures: the first add also makes the untextured entry.
    EXPECT_EQ(ZVGetSorterPool().GetLiveCount(), liveBefore + 3);
    ZVPruneTechniqueBucket(kzvBucketGroundShadow, ZVTechniqueBucket::kDropAll);
    EXPECT_TRUE(ZVGetTechniqueBucket(kzvBucketGroundShadow).IsEmpty());
    EXPECT_EQ(a->GetOptimizedIndex(kzvBucketGroundShadow), -1);
    EXPECT_EQ(b->GetOptimizedIndex(kzvBucketGroundShadow), -1);
    EXPECT_EQ(a->GetReferenceCount(), references);
    EXPECT_EQ(ZVGetSorterPool().GetLiveCount(), liveBefore);
    // An ordinary prune of an empty bucket does nothing.
    ZVPruneTechniqueBucket(kzvBucketGroundShadow, 9);
    EXPECT_TRUE(ZVGetTechniqueBucket(kzvBucketGroundShadow).IsEmpty());
}

TEST_F(ZVTechniqueBucketsTest, SteadyFramesReuseTheirSorters)
{
    GETexture* t = MakeTexture();
    ZVAddToTechniqueBucket(kzvBucketOpaque, t, &mRecord, 0.1f, 1);
    const RTSUnitTechniqueSorter* sorter = ZVGetTechniqueBucket(kzvBucketOpaque).GetEntries()[1].mSorter;
    const uint32_t allocations = ZVGetSorterPool().GetAllocations();
    for (uint32_t frame = 2; frame < 50; ++frame) {
        // Pruning comes before adding, as it empties the kept sorters. The texture was last used
        // one frame earlier, so its entry never grows old enough to be dropped.
        ZVPruneTechniqueBuckets(frame);
        ZVAddToTechniqueBucket(kzvBucketOpaque, t, &mRecord, 0.1f, frame);
    }
    EXPECT_EQ(ZVGetSorterPool().GetAllocations(), allocations);
    // The same pointer after 48 frames shows that the sorter was kept, and not given back and
    // taken again.
    EXPECT_EQ(ZVGetTechniqueBucket(kzvBucketOpaque).GetEntries()[1].mSorter, sorter);
}

TEST(ZVFrameRecordVectorsTest, DepthListsAndVectorsComeAndGo)
{
    ZVCreateDepthLists();
    ASSERT_NE(gSeeThroughList, nullptr);
    ASSERT_NE(gReflectionList, nullptr);
    RTSUnitDepthSorter* first = gSeeThroughList;
    ZVCreateDepthLists(); // a second set-up keeps the lists
    EXPECT_EQ(gSeeThroughList, first);
    ZVDeleteDepthLists();
    EXPECT_EQ(gSeeThroughList, nullptr);
    EXPECT_EQ(gReflectionList, nullptr);

    ZVFrameRecordVectors& v = ZVGetFrameRecordVectors();
    ZVRenderObject::ZVROUnit unit;
    ZVRenderObject::ZVROTree tree;
    v.mSelected.push_back(&unit);
    v.mHighlighted.push_back(&unit);
    v.mAllBars.push_back(&unit);
    v.mSelectedTrees.push_back(&tree);
    // The vectors hold plain pointers to the two local records, so clearing drops the pointers and
    // leaves the records alone.
    v.Clear();
    EXPECT_TRUE(v.mSelected.empty() && v.mHighlighted.empty() && v.mAllBars.empty() && v.mSelectedTrees.empty());
    // Clearing keeps the storage, so the next frame can fill the vector without allocating again.
    // Replacing Clear with a swap against an empty vector would break this.
    EXPECT_GE(v.mSelected.capacity(), 1u);
}

} // namespace
