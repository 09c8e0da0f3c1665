// The unit render cache: records handed out by id and kind, kept while the
// owner is drawn, reused only on unchanged views, freed two frames after the
// owner's last draw.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

class Image : public ZVDoppelganger {
public:
    explicit Image(ZVUnit* unit) { mUnit = unit; }
    ~Image() override { mUnit = nullptr; }
};

class ZVROUnitCopyingManagerTest : public testing::Test {
protected:
    ZVROUnitCopyingManagerTest() : mManager(std::make_unique<ZVROUnitCopyingManager>()) {}

    ZVUnit& Unit(uint32_t id)
    {
        mUnits.push_back(std::make_unique<ZVUnit>());
        mUnits.back()->SetID(id);
        return *mUnits.back();
    }
    // A frame at generation g over the view.
    void Frame(uint32_t g) { mManager->BeginFrame(g, mView); }

    std::unique_ptr<ZVROUnitCopyingManager> mManager;
    std::vector<std::unique_ptr<ZVUnit>> mUnits;
    ZVROViewKey mView;
};

TEST_F(ZVROUnitCopyingManagerTest, RecordsAreHandedOutFromTheTopAndKeptWhileDrawn)
{
    ZVUnit& a = Unit(1);
    ZVUnit& b = Unit(2);
    Frame(10);
    EXPECT_TRUE(mManager->GetFullResetThisFrame()); // a fresh manager starts over
    ZVROUnitCopyNode* ra = mManager->AcquireRecordForUnit(a, false);
    ZVROUnitCopyNode* rb = mManager->AcquireRecordForUnit(b, false);
    EXPECT_EQ(ra, &mManager->GetRecord(2047));
    EXPECT_EQ(rb, &mManager->GetRecord(2046));
    EXPECT_EQ(a.mRenderSlot, 2047);
    EXPECT_EQ(ra->mUseCache, 0);
    EXPECT_EQ(mManager->GetLowestUsed(), 2046u);
    EXPECT_EQ(mManager->GetHighestUsed(), 2047u);

    // Frame 11, view unchanged: a keeps its record and may reuse it; the
    // transform pair stores on this first reusable frame (the model is
    // placed as on any other), then, once the drawing stored one, is used
    // as it is.
    Frame(11);
    EXPECT_TRUE(mManager->GetCachingAllowed());
    EXPECT_EQ(mManager->AcquireRecordForUnit(a, false), ra);
    EXPECT_EQ(ra->mUseCache, 1);
    EXPECT_TRUE(ra->mStoreTransform && !ra->mUseCachedTransform);
    EXPECT_TRUE(ra->mTransformsCached && !ra->mTransformsPrepared);
    ra->mTransformStored = true; // as the frame's drawing does
    Frame(12);
    EXPECT_EQ(mManager->AcquireRecordForUnit(a, false), ra);
    EXPECT_TRUE(ra->mUseCachedTransform && !ra->mStoreTransform);
    EXPECT_TRUE(ra->mTransformsCached && ra->mTransformsPrepared);
    // b was last drawn on 10: frame 12 took its record back.
    EXPECT_EQ(rb->mUnitID, ZVROUnitCopyNode::kFree);
    EXPECT_EQ(rb->mStamp, 0u);
    EXPECT_EQ(mManager->GetLowestUsed(), 2047u);
    EXPECT_EQ(mManager->GetFreeCount(), 2047u);
}

// A storing frame whose drawing stored nothing (no model yet, fully faded)
// leaves nothing to use: the next frames store again until one did. A frame
// without reuse starts the pair over, whatever was stored before it.
TEST_F(ZVROUnitCopyingManagerTest, ATransformIsUsedOnlyOnceOneWasStored)
{
    ZVUnit& a = Unit(1);
    Frame(1);
    ZVROUnitCopyNode* r = mManager->AcquireRecordForUnit(a, false);
    ASSERT_NE(r, nullptr);
    struct Step {
        bool reusable; // false: the unit is in a timed phase, so not reused
        bool stores;   // the frame's drawing stores a transform
        bool use, store;
    } steps[] = {
        {true, false, false, true}, {true, true, false, true},  {true, false, true, false},
        {true, false, true, false}, {false, false, false, false}, {true, false, false, true},
        {true, true, false, true},  {true, false, true, false},
    };
    uint32_t g = 2;
    for (const Step& s : steps) {
        a.mDecayState = s.reusable ? 0 : 1;
        Frame(g);
        EXPECT_EQ(mManager->AcquireRecordForUnit(a, false), r) << g;
        EXPECT_EQ(r->mUseCachedTransform, s.use) << g;
        EXPECT_EQ(r->mStoreTransform, s.store) << g;
        EXPECT_EQ(r->mTransformsPrepared, s.use) << g;
        if (s.stores) r->mTransformStored = true;
        ++g;
    }
}

// The first generation (0) is one like any other: a unit drawn then and
// not since loses its record two frames later, and when the count starts
// over (a full reset) no record goes to two units.
TEST_F(ZVROUnitCopyingManagerTest, RecordsOfTheFirstGenerationAreReleasedLikeAnyOther)
{
    ZVUnit& a = Unit(1);
    ZVUnit& b = Unit(2);
    Frame(0);
    ZVROUnitCopyNode* ra = mManager->AcquireRecordForUnit(a, false);
    ASSERT_NE(ra, nullptr);
    Frame(1);
    Frame(2);
    EXPECT_EQ(ra->mUnitID, ZVROUnitCopyNode::kFree);
    EXPECT_EQ(mManager->GetFreeCount(), ZVROUnitCopyingManager::kRecordCount);

    // Drawn on 0, unseen until the count starts over at 0 again.
    Frame(3);
    Frame(4);
    a.mRenderSlot = -1;
    Frame(0);
    ASSERT_TRUE(mManager->GetFullResetThisFrame());
    ra = mManager->AcquireRecordForUnit(a, false);
    for (uint32_t g = 1; g < 12; ++g) Frame(g);
    Frame(0);
    ASSERT_TRUE(mManager->GetFullResetThisFrame());
    ZVROUnitCopyNode* again = mManager->AcquireRecordForUnit(a, false);
    ZVROUnitCopyNode* other = mManager->AcquireRecordForUnit(b, false);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(again, other);
    EXPECT_NE(a.mRenderSlot, b.mRenderSlot);
    EXPECT_EQ(again->mUnitID, 1u);
    EXPECT_EQ(other->mUnitID, 2u);
    EXPECT_EQ(mManager->GetFreeCount(), ZVROUnitCopyingManager::kRecordCount - 2);
}

TEST_F(ZVROUnitCopyingManagerTest, AnyChangeOfViewReleasesEveryRecord)
{
    struct Case {
        const char* what;
        void (*change)(ZVROViewKey& v, ZVROUnitCopyingManager& m);
        uint32_t next; // generation of the changed frame
    } cases[] = {
        {"camera", [](ZVROViewKey& v, ZVROUnitCopyingManager&) { v.mCamera[2] += 1e-4f; }, 2},
        {"area", [](ZVROViewKey& v, ZVROUnitCopyingManager&) { v.mHasMesh = true, v.mVisibleArea[3] = 9; }, 2},
        {"quality", [](ZVROViewKey& v, ZVROUnitCopyingManager&) { v.mQuality = 66; }, 2},
        {"reset", [](ZVROViewKey&, ZVROUnitCopyingManager&) { ZVROUnitCopyingManager::RequestReset(); }, 2},
        {"skipped frame", [](ZVROViewKey&, ZVROUnitCopyingManager&) {}, 3},
    };
    for (const Case& c : cases) {
        mManager = std::make_unique<ZVROUnitCopyingManager>();
        gCopyingManager = mManager.get();
        mView = ZVROViewKey();
        ZVUnit& a = Unit(5);
        a.mRenderSlot = -1;
        Frame(0);
        Frame(1);
        ZVROUnitCopyNode* r = mManager->AcquireRecordForUnit(a, false);
        c.change(mView, *mManager);
        Frame(c.next);
        EXPECT_TRUE(mManager->GetFullResetThisFrame()) << c.what;
        EXPECT_FALSE(mManager->GetCachingAllowed()) << c.what;
        EXPECT_EQ(r->mUnitID, ZVROUnitCopyNode::kFree) << c.what;
        EXPECT_EQ(mManager->AcquireRecordForUnit(a, false)->mUseCache, 0) << c.what;
        Frame(c.next + 1); // the next unchanged frame caches again
        EXPECT_TRUE(mManager->GetCachingAllowed()) << c.what;
        EXPECT_FALSE(mManager->GetResetRequested()) << c.what;
    }
    gCopyingManager = nullptr;
}

TEST_F(ZVROUnitCopyingManagerTest, AUnitAndItsRememberedImageHaveTwoRecords)
{
    ZVUnit& a = Unit(9);
    Image image(&a);
    Frame(1);
    ZVROUnitCopyNode* live = mManager->AcquireRecordForUnit(a, false);
    ZVROUnitCopyNode* remembered = mManager->AcquireRecordForImage(image);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(remembered, nullptr);
    EXPECT_NE(live, remembered);
    EXPECT_EQ(live->mRememberedImage, 0);
    EXPECT_EQ(remembered->mRememberedImage, 1);
    // Both keep theirs on the next frame, and both may reuse.
    Frame(2);
    EXPECT_EQ(mManager->AcquireRecordForUnit(a, false), live);
    EXPECT_EQ(mManager->AcquireRecordForImage(image), remembered);
    EXPECT_EQ(live->mUseCache, 1);
    EXPECT_EQ(remembered->mUseCache, 1);
    // A slot pointing at the other kind's record is no record.
    a.mRenderSlot = image.mRenderSlot;
    ZVROUnitCopyNode* again = mManager->AcquireRecordForUnit(a, false);
    EXPECT_NE(again, remembered);
    EXPECT_EQ(remembered->mRememberedImage, 1);
    EXPECT_EQ(again->mUseCache, 0);
}

TEST_F(ZVROUnitCopyingManagerTest, VisualChangeRecomputesOnceAndSlotsOutsideThePoolAreNone)
{
    ZVComplexUnit unit;
    unit.SetID(3);
    unit.mConstructionComplete = 1;
    Frame(1);
    mManager->AcquireRecordForUnit(unit, false);
    Frame(2);
    unit.mTransformChanged = 1;
    ZVROUnitCopyNode* r = mManager->AcquireRecordForUnit(unit, false);
    EXPECT_EQ(r->mUseCache, 0);
    EXPECT_EQ(r->mCacheValid, 0);
    EXPECT_EQ(unit.mTransformChanged, 0);
    Frame(3);
    EXPECT_EQ(mManager->AcquireRecordForUnit(unit, false)->mUseCache, 1);
    // An unfinished building never reuses; a phase other than 0 neither.
    unit.mConstructionComplete = 0;
    Frame(4);
    EXPECT_EQ(mManager->AcquireRecordForUnit(unit, false)->mUseCache, 0);
    EXPECT_EQ(mManager->AcquireRecordForUnit(unit, true)->mUseCache, 1); // drawn as a tree
    unit.mDecayState = 2;
    Frame(5);
    EXPECT_EQ(mManager->AcquireRecordForUnit(unit, true)->mUseCache, 0);
    unit.mDecayState = 0;

    for (int16_t slot : {int16_t(-7), int16_t(2048), int16_t(32000)}) {
        ZVUnit& other = Unit(40);
        other.mRenderSlot = slot;
        ZVROUnitCopyNode* n = mManager->AcquireRecordForUnit(other, false);
        ASSERT_NE(n, nullptr);
        EXPECT_GE(other.mRenderSlot, 0);
        EXPECT_LT(other.mRenderSlot, 2048);
    }
}

TEST_F(ZVROUnitCopyingManagerTest, EditorReusesOnlyUnitsDrawnAsTrees)
{
    ZVUnit& a = Unit(1);
    ZVUnit& tree = Unit(2);
    Image image(&a);
    ZVGetUnitServices().mEditorMode = true;
    Frame(1);
    mManager->AcquireRecordForUnit(a, false);
    mManager->AcquireRecordForUnit(tree, true);
    mManager->AcquireRecordForImage(image);
    Frame(2);
    EXPECT_EQ(mManager->AcquireRecordForUnit(a, false)->mUseCache, 0);
    EXPECT_EQ(mManager->AcquireRecordForUnit(tree, true)->mUseCache, 1);
    EXPECT_EQ(mManager->AcquireRecordForImage(image)->mUseCache, 0);
    ZVGetUnitServices().mEditorMode = false;
}

TEST_F(ZVROUnitCopyingManagerTest, The2049thUnitIsDrawnWithoutARecord)
{
    Frame(1);
    size_t without = 0;
    for (uint32_t id = 0; id < 2049; ++id)
        if (mManager->AcquireRecordForUnit(Unit(id), false) == nullptr) ++without;
    EXPECT_EQ(without, 1u);
    EXPECT_EQ(mManager->GetLowestUsed(), 0u);
    // Clearing the copy state gives everything back and asks for a reset.
    mManager->ClearCopyState();
    EXPECT_EQ(mManager->GetFreeCount(), 2048u);
    EXPECT_TRUE(mManager->GetResetRequested());
    EXPECT_EQ(mManager->GetRecord(0).mUnitID, ZVROUnitCopyNode::kFree);
}

} // namespace

namespace {

TEST(ZVROViewKeyTest, TheCurrentViewIsTheWorldCameraAndTheQuality)
{
    const int32_t quality = gRegistrySettings.mGraphicsQuality;
    gRegistrySettings.mGraphicsQuality = 66;
    const ZVROViewKey key = ZVROUnitCopyingManager::MakeCurrentViewKey();
    const GE3DPoint camera = gWorld.GetCameraTransformation().GetPosition();
    EXPECT_EQ(key.mCamera[0], camera.GetX());
    EXPECT_EQ(key.mCamera[2], camera.GetZ());
    EXPECT_FALSE(key.mHasMesh); // no graphics thread, no mesh interface
    EXPECT_EQ(key.mQuality, 66u);
    gRegistrySettings.mGraphicsQuality = quality;
}

} // namespace

namespace {

class Layer : public ZVRenderObject {};

TEST(ZVROWorldClearTest, ClearingTheWorldEmptiesTheRenderCache)
{
    Layer layer; // makes the manager
    ZVUnit unit;
    unit.SetID(77);
    gCopyingManager->BeginFrame(1, ZVROViewKey());
    ASSERT_NE(gCopyingManager->AcquireRecordForUnit(unit, false), nullptr);
    EXPECT_EQ(gCopyingManager->GetFreeCount(), 2047u);
    gWorld.GetLock()->WriteLock();
    gWorld.Clear();
    gWorld.GetLock()->WriteUnlock();
    EXPECT_EQ(gCopyingManager->GetFreeCount(), 2048u);
    EXPECT_TRUE(gCopyingManager->GetResetRequested());
}

} // namespace
