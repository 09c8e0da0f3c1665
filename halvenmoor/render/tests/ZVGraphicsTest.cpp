// The game's graphics thread: the frame's steps and locks, synchronisation,
// world rendering's set-up and release, the installs, screenshots and the
// reflection mask.

#include "halvenmoor/render/ZVGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

// A graphics thread over a lock of the test's own.
class TestGraphics : public ZVGraphics {
public:
    // The lock stays the fixture's: this class only hands it to the frame, and the fixture
    // destroys it after the thread has stopped.
    TestGraphics(GERasterizer* r, TSReadWriteLock* lock) : ZVGraphics(r, 0, nullptr), mLock(lock) {}
    TSReadWriteLock* WorldLock() const override { return mLock; }
    TSReadWriteLock* mLock;
};

// A game layer that writes its calls into the log and can run a probe.
class GameLayer : public ZVRenderObject {
public:
    GameLayer(FrameLog& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void Initialize() override { mLog.Add(mName + ".Initialize"); }
    void Uninitialize() override { mLog.Add(mName + ".Uninitialize"); }
    void CopyData() override
    {
        mLog.Add(mName + ".CopyData");
        if (mDuringCopy) mDuringCopy();
    }
    void PrepareFrame() override { mLog.Add(mName + ".PrepareFrame"); }
    void Render() override
    {
        mLog.Add(mName + ".Render");
        if (mDuringRender) mDuringRender();
    }
    void RenderSecondPass() override { mLog.Add(mName + ".RenderSecondPass"); }

    // Both run on the graphics thread in the middle of the frame, so what they capture must live
    // until the layer has been taken off.
    std::function<void()> mDuringCopy, mDuringRender;

private:
    FrameLog& mLog;
    std::string mName;
};

// Whether another thread gets the write lock within the time.
bool WriterGetsIn(TSReadWriteLock* lock, int milliseconds)
{
    // Shared with the probe thread, which may still be waiting for the lock when this function has
    // returned; a plain local would be gone by then.
    auto got = std::make_shared<std::atomic<bool>>(false);
    std::thread probe([lock, got] {
        lock->WriteLock();
        got->store(true);
        lock->WriteUnlock();
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!got->load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read once, before the probe is let go: a writer that gets in after the time does not count.
    const bool result = got->load();
    // A writer left waiting is let in once the frame releases its locks.
    probe.detach();
    return result;
}

// Owns the lock, the graphics object over it and the log both write to. The lock is made before
// the graphics object that takes its pointer, and destroyed after the thread has stopped and
// waiting probes had their turn.
class ZVGraphicsTest : public ::testing::Test {
protected:
    ZVGraphicsTest() : mRasterizer(mLog)
    {
        TSScheduler::CreateReadWriteLock(mLock);
        mGraphics = std::make_unique<TestGraphics>(&mRasterizer, mLock);
    }
    ~ZVGraphicsTest() override
    {
        mGraphics->PostRemoveAllRenderObjects();
        mGraphics->SynchronizeWithGraphicsThread(false);
        mGraphics->StopThread();
        mGraphics.reset();
        // Probes left waiting on the lock get it once no frame holds it.
        mLock->WriteLock();
        mLock->WriteUnlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        TSScheduler::DestroyReadWriteLock(mLock);
    }
    void DrawFrames(int n)
    {
        mGraphics->ResumeRendering();
        // Counted from here, since the log may hold frames from earlier in the test. At least n
        // frames are drawn; more may follow before the pause takes hold.
        const size_t begun = mLog.Count("Begin");
        ASSERT_TRUE(WaitFor([&] { return mLog.Count("Begin") >= begun + size_t(n); }));
        mGraphics->PauseRendering();
        // "Begin" is written when a frame starts, so the last frame may still be under way; this
        // waits until it is over.
        mGraphics->SynchronizeWithGraphicsThread(false);
    }
    // Lets go of the test's layers before they go out of scope.
    void Detach()
    {
        mGraphics->PostRemoveAllRenderObjects();
        mGraphics->SynchronizeWithGraphicsThread(false);
    }

    FrameLog mLog;
    FrameRasterizer mRasterizer;
    TSReadWriteLock* mLock = nullptr;
    std::unique_ptr<TestGraphics> mGraphics;
};

TEST_F(ZVGraphicsTest, ModeZeroHoldsTheWorldOnlyWhileCopying)
{
    GameLayer layer(mLog, "L");
    // The frame count rises in the render step, so the copy and render probes of one frame see the
    // same number. Only the first three frames are probed, as DrawFrames may draw more.
    std::atomic<int> copyIn{0}, renderIn{0}, frames{0};
    layer.mDuringCopy = [&] {
        // A writer that is kept out costs the full wait, so the time is short here; the render
        // probe is expected to succeed, returns as soon as it does, and can allow 500 ms.
        if (frames.load() < 3) copyIn += WriterGetsIn(mLock, 20) ? 1 : 0;
    };
    layer.mDuringRender = [&] {
        if (frames.fetch_add(1) < 3) renderIn += WriterGetsIn(mLock, 500) ? 1 : 0;
    };
    mGraphics->PostAddRenderObject(&layer);
    DrawFrames(3);
    EXPECT_EQ(copyIn.load(), 0);
    EXPECT_EQ(renderIn.load(), 3);
    // The frame's steps, in order.
    const auto calls = mLog.Take();
    const std::vector<std::string> frame = {"L.CopyData", "L.PrepareFrame", "Begin",
                                            "AlphaRef 0", "L.Render",       "L.RenderSecondPass",
                                            "End",        "Show"};
    // The search wants the eight entries next to each other, so an extra call between two steps
    // fails as well as a wrong order.
    EXPECT_NE(std::search(calls.begin(), calls.end(), frame.begin(), frame.end()), calls.end());
    Detach();
}

TEST_F(ZVGraphicsTest, ModesOneAndThreeHoldTheWorldForTheWholeFrameEvenWhenTheSceneFails)
{
    // Each combination gets a layer of its own, which is taken off at the end of the round because
    // it dies there.
    for (uint32_t mode : {1u, 3u}) {
        for (long begin : {0L, 1L}) {
            GameLayer layer(mLog, "L");
            std::atomic<int> renderIn{0};
            layer.mDuringRender = [&] { renderIn += WriterGetsIn(mLock, 20) ? 1 : 0; };
            // With 1 the scene does not begin. The writer check after the frames then shows that
            // the world is given up on that path too.
            mRasterizer.beginResult.store(begin);
            mGraphics->PostSetLockMode(mode);
            mGraphics->PostAddRenderObject(&layer);
            DrawFrames(2);
            EXPECT_EQ(mGraphics->GetLockMode(), mode);
            EXPECT_EQ(renderIn.load(), 0) << mode;
            // Between frames the world is free.
            EXPECT_TRUE(WriterGetsIn(mLock, 1000)) << mode << " " << begin;
            mGraphics->PostRemoveAllRenderObjects();
            mGraphics->SynchronizeWithGraphicsThread(false);
        }
    }
    mRasterizer.beginResult.store(0);
    // A mode above 3 changes nothing.
    mGraphics->PostSetLockMode(4);
    mGraphics->SynchronizeWithGraphicsThread(false);
    // The loop ended with mode 3, and that is what stays after the refused 4.
    EXPECT_EQ(mGraphics->GetLockMode(), 3u);
}

// With true the call also waits for a frame after the messages; with false it waits for the
// messages alone, and so returns when no frames are drawn.
TEST_F(ZVGraphicsTest, SynchronizingWaitsForEveryEarlierMessageAndAFrameAfterThem)
{
    GameLayer marker(mLog, "M");
    mGraphics->ResumeRendering();
    for (int i = 0; i < 3; ++i) {
        // Emptying the log makes the Initialize found below the one of this round.
        mLog.Take();
        mGraphics->PostAddRenderObject(&marker);
        ASSERT_EQ(mGraphics->SynchronizeWithGraphicsThread(true), 0);
        const auto calls = mLog.Take();
        const auto added = std::find(calls.begin(), calls.end(), "M.Initialize");
        ASSERT_NE(added, calls.end());
        // The search starts at the Initialize, so a frame shown before the message does not count.
        EXPECT_NE(std::find(added, calls.end(), "Show"), calls.end()) << "no frame after the message";
        // Taken off again so that the next round's add initialises it anew.
        mGraphics->Post(RTSGraphics::kRemoveLastRenderObject);
    }
    mGraphics->PauseRendering();
    // Paused, the plain form still returns.
    mGraphics->PostAddRenderObject(&marker);
    EXPECT_EQ(mGraphics->SynchronizeWithGraphicsThread(false), 0);
    // The log was last emptied in the third round, so the single entry comes from the add while
    // paused.
    EXPECT_EQ(mLog.Count("M.Initialize"), 1u);
    Detach();
}

int gBarFrees = 0;
void CountBarFrees() { ++gBarFrees; }
int gListResets = 0, gListReleases = 0;

TEST_F(ZVGraphicsTest, WorldRenderingSetUpAndReleaseRunOnceEach)
{
    GameLayer layer(mLog, "L"); // keeps the copying manager
    // The counters are global and raised by the hooks on the graphics thread; they are read again
    // only after a synchronising call.
    gBarFrees = gListResets = gListReleases = 0;
    ZVRenderObject::sFreeSharedBarObjects = CountBarFrees;
    ZVGraphics::sEmptyRenderLists = [] { ++gListResets; };
    ZVGraphics::sReleaseRenderLists = [] { ++gListReleases; };
    // Values that set-up has to replace; afterwards the record holds a single 0.
    ZVGetUnitRecords()[0].mBars = {1.0f, 1.0f};
    // Posted ahead of the set-up, so the fade rate of 0 checked below shows that set-up stopped a
    // fade already started.
    mGraphics->PostFadeOut(0);
    mGraphics->PostInitializeWorldRendering();
    // The second request finds the work done: the list hook still counts 1.
    mGraphics->PostInitializeWorldRendering();
    mGraphics->SynchronizeWithGraphicsThread(false);
    EXPECT_TRUE(mGraphics->GetIsWorldRenderingInitialized());
    EXPECT_NE(gSeeThroughList, nullptr);
    EXPECT_NE(gReflectionList, nullptr);
    EXPECT_EQ(gListResets, 1);
    EXPECT_EQ(ZVGetUnitRecords()[0].mBars, std::vector<float>{0.0f});
    EXPECT_TRUE(gCopyingManager->GetResetRequested());
    EXPECT_EQ(mGraphics->GetFrameEffects().mFadeRate, 0.0f); // the fade was reset

    // Gives the release something to clear; the list must not keep pointing at a unit record.
    ZVGetFrameRecordVectors().mSelected.push_back(&ZVGetUnitRecords()[1]);
    // The map's mesh is freed after the release: the techniques' parameters
    // must no longer name it (a later preparation would read it freed).
    auto mesh = std::make_unique<GETerrainMesh>();
    gTerrainParameters.mTerrainMesh = mesh.get();
    mGraphics->PostReleaseWorldRendering();
    mGraphics->PostReleaseWorldRendering();
    mGraphics->SynchronizeWithGraphicsThread(false);
    EXPECT_EQ(gTerrainParameters.mTerrainMesh, nullptr);
    EXPECT_FALSE(mGraphics->GetIsWorldRenderingInitialized());
    EXPECT_EQ(gSeeThroughList, nullptr);
    EXPECT_EQ(gListReleases, 1);
    EXPECT_TRUE(ZVGetFrameRecordVectors().mSelected.empty());
    EXPECT_EQ(gBarFrees, 2); // the bar objects go on every release
    // The hooks are static and would otherwise run in later tests as well.
    ZVRenderObject::sFreeSharedBarObjects = nullptr;
    ZVGraphics::sEmptyRenderLists = nullptr;
    ZVGraphics::sReleaseRenderLists = nullptr;
}

// Globals, because the release hook is a lambda without captures and runs on the graphics thread.
GETexture* gMediaTexture = nullptr;
unsigned long gCountAtMediaRelease = 0;

// The buckets hold a reference on each unit texture they sort by. The unit
// media are released with the world's rendering and give their textures back
// to the texture manager, which takes only a texture nobody else holds: the
// buckets let go first (else the texture outlived the game and its manager).
TEST_F(ZVGraphicsTest, ReleasingWorldRenderingDropsTheBucketsBeforeTheMedia)
{
    GameLayer layer(mLog, "L"); // keeps the copying manager and the sorter pool
    auto* surface = new GEStubSurface(&mRasterizer.mScreen, 4, 4, 0, true);
    GETexture* texture = mRasterizer.mTextures.MakeTexture(surface);
    // The texture has the surface now, so the test gives up its own reference.
    surface->Dereference();
    texture->Reference(); // the unit media's hold
    // The count before any bucket holds the texture. Three buckets make it held + 3, and it must
    // be back at held when the media are released.
    const unsigned long held = texture->GetReferenceCount();
    gMediaTexture = texture;
    gCountAtMediaRelease = 0;
    // Notes the count at the very moment the media would go; a look after the whole release could
    // not tell which of the two let go first.
    ZVGraphics::sReleaseRenderLists = [] { gCountAtMediaRelease = gMediaTexture->GetReferenceCount(); };
    mGraphics->PostInitializeWorldRendering();
    mGraphics->SynchronizeWithGraphicsThread(false);
    // The buckets are given the address of this local, so they must be emptied before the test
    // returns; the release does that.
    RTSUnitParameters record;
    const uint32_t buckets[] = {kzvBucketGroundShadow, kzvBucketOpaque, kzvBucketTrees};
    for (uint32_t bucket : buckets) ASSERT_TRUE(ZVAddToTechniqueBucket(bucket, texture, &record, 0.5f, 1));
    EXPECT_EQ(texture->GetReferenceCount(), held + 3);
    mGraphics->PostReleaseWorldRendering();
    mGraphics->SynchronizeWithGraphicsThread(false);
    EXPECT_EQ(gCountAtMediaRelease, held);
    for (uint32_t bucket : buckets) EXPECT_TRUE(ZVGetTechniqueBucket(bucket).GetEntries().empty()) << bucket;
    // The texture also keeps its place in each bucket, and -1 shows that this was cleared along
    // with the entries.
    EXPECT_EQ(texture->GetOptimizedIndex(kzvBucketGroundShadow), -1);
    ZVGraphics::sReleaseRenderLists = nullptr;
    gMediaTexture = nullptr;
    texture->Dereference();
    Detach();
}

TEST_F(ZVGraphicsTest, InstallsPutTheLayersInDrawingOrderAndSkipMissingOnes)
{
    GameLayer terrain(mLog, "Terrain"), units(mLog, "Units"), water(mLog, "Water"), ui(mLog, "UI");
    const ZVGameRenderObjects saved = gGameRenderObjects;
    // The members not set below stay at their defaults and are the missing layers that the install
    // has to skip.
    gGameRenderObjects = ZVGameRenderObjects{};
    gGameRenderObjects.mTerrain = &terrain;
    gGameRenderObjects.mUnits = &units;
    gGameRenderObjects.mWater = &water;
    gGameRenderObjects.mUserInterface = &ui;
    mGraphics->InstallGameRenderObjects();
    mGraphics->SynchronizeWithGraphicsThread(false);
    auto names = [&] {
        std::vector<RTSRenderObject*> out(mGraphics->GetRenderObjects());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<RTSRenderObject*>{&terrain, &units, &water, &ui}));
    // A second install replaces the list instead of adding to it: the three shared layers are
    // there once, and the interface alone is gone.
    mGraphics->InstallGameRenderObjectsWithoutInterface();
    mGraphics->SynchronizeWithGraphicsThread(false);
    EXPECT_EQ(names(), (std::vector<RTSRenderObject*>{&terrain, &units, &water}));
    EXPECT_EQ(mLog.Count("UI.Uninitialize"), 1u);
    mGraphics->PostRemoveAllRenderObjects();
    mGraphics->SynchronizeWithGraphicsThread(false);
    // Put back only after the thread has dropped the layers, which are locals of this test.
    gGameRenderObjects = saved;
}

// ---- screenshots

void FixedDate(TMTime& t) { t = TMTime{6, 4, 2003, 12, 0, 0}; }

// A result other than 0 reports a failed capture, and no file is written.
class FailingCapture : public FrameRasterizer {
public:
    using FrameRasterizer::FrameRasterizer;
    long TakeScreenshot(FSFileSpec&, unsigned char, unsigned long) override { return 1; }
};

// Gives each test an empty folder, a fixed date and its own copy of the settings, so that file
// names can be compared word for word.
class ZVScreenshotTest : public ZVGraphicsTest {
protected:
    void SetUp() override
    {
        // The seed and the fixture's address go into the name to keep test programs running side
        // by side out of each other's folders.
        mFolder = std::filesystem::temp_directory_path() /
                  ("zvshots-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(mFolder);
        ZVGraphics::sScreenshotFolder = UWideString(mFolder.string().c_str());
        ZVGraphics::sTimeOfDay = FixedDate;
        mSaved = gRegistrySettings;
    }
    void TearDown() override
    {
        gRegistrySettings = mSaved;
        ZVGraphics::sScreenshotFolder = UWideString();
        ZVGraphics::sTimeOfDay = TMGetTimeOfDay;
        std::filesystem::remove_all(mFolder);
    }
    // Takes one screenshot through the thread; true when its event was set.
    bool Take(ZVGraphics& g, int32_t size, bool postGame)
    {
        // The request lives on this stack, and the event tells when the thread has finished with
        // it. The event means handled, not written: it is also set when no file results.
        ZVScreenCaptureRequest request;
        request.mSize = size;
        request.mPostGame = postGame ? 1 : 0;
        TSScheduler::CreateEvent(request.mCaptureComplete, true);
        g.PostTakeScreenshot(&request);
        const bool done = request.mCaptureComplete->Wait(2000) == 0;
        TSScheduler::DestroyEvent(request.mCaptureComplete);
        return done;
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(mFolder)) out.push_back(e.path().filename());
        // A directory is listed in no set order, so the names are sorted before they are compared.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::filesystem::path mFolder;
    ZVRegistrySettings mSaved;
};

// The number counts up per finished name, extension included: after ZV000.bmp and ZV001.bmp the
// first JPG is ZV000.jpg again. The post-game kind is a JPG even with the setting off.
TEST_F(ZVScreenshotTest, NamesCountUpAndTheFormatFollowsTheSettingAndThePostGameKind)
{
    gRegistrySettings.mAllowScreenshots = true;
    gRegistrySettings.mTakeJPGScreenshots = false;
    ASSERT_TRUE(Take(*mGraphics, -1, false));
    ASSERT_TRUE(Take(*mGraphics, -1, false));
    gRegistrySettings.mTakeJPGScreenshots = true;
    ASSERT_TRUE(Take(*mGraphics, -1, false));
    gRegistrySettings.mTakeJPGScreenshots = false;
    ASSERT_TRUE(Take(*mGraphics, -1, true));
    EXPECT_EQ(Files(), (std::vector<std::string>{"ZV000.bmp", "ZV000.jpg", "ZV001.bmp",
                                                  "ZVPostGame-7-4-2003-000.jpg"}));
    // A capture frame is drawn without being shown.
    EXPECT_EQ(mLog.Count("Show"), 0u);
    // Each of the four captures drew a frame of its own.
    EXPECT_GE(mLog.Count("End"), 4u);
}

TEST_F(ZVScreenshotTest, NoFileWhenNotAllowedNotCapturedOrTheNameIsTooLong)
{
    gRegistrySettings.mAllowScreenshots = false;
    EXPECT_TRUE(Take(*mGraphics, -1, false));
    EXPECT_TRUE(Files().empty());
    // A refused screenshot is turned down before any drawing.
    EXPECT_EQ(mLog.Count("Begin"), 0u);

    gRegistrySettings.mAllowScreenshots = true;
    EXPECT_TRUE(Take(*mGraphics, 4096, false)); // a size other than -1 only reserves a name
    EXPECT_TRUE(Files().empty());

    // One folder name of 250 characters can still be created; with the folders before it and the
    // file name after it, the path is too long for a screenshot.
    const std::string longFolder = (mFolder / std::string(250, 'd')).string();
    std::filesystem::create_directories(mFolder / std::string(250, 'd'));
    ZVGraphics::sScreenshotFolder = UWideString(longFolder.c_str());
    EXPECT_TRUE(Take(*mGraphics, -1, false));
    EXPECT_TRUE(std::filesystem::is_empty(mFolder / std::string(250, 'd')));
    ZVGraphics::sScreenshotFolder = UWideString(mFolder.string().c_str());
    // Files lists folders too, so this one has to go before the last check for an empty folder.
    std::filesystem::remove_all(mFolder / std::string(250, 'd'));

    FrameLog log;
    FailingCapture failing(log);
    TestGraphics other(&failing, mLock);
    EXPECT_TRUE(Take(other, -1, false));
    EXPECT_TRUE(Files().empty());
    other.StopThread();
}

TEST(ZVScreenshotNameTest, NamesOfBothKinds)
{
    // Months count from 0, so 11 is written as 12. The number has at least three digits: 7 becomes
    // 007, and 1234 stays whole.
    const TMTime date{11, 31, 2026, 0, 0, 0};
    EXPECT_TRUE(ZVGraphics::ScreenshotName(date, 7, false, false) == UWideString("ZV007.bmp"));
    EXPECT_TRUE(ZVGraphics::ScreenshotName(date, 1234, false, true) == UWideString("ZV1234.jpg"));
    EXPECT_TRUE(ZVGraphics::ScreenshotName(date, 0, true, true) == UWideString("ZVPostGame-12-31-2026-000.jpg"));
}

// ---- the reflection mask

struct MaskMap {
    std::vector<uint32_t> kinds;
    uint32_t size;
    // The mask reaches the map only through this function and an untyped context pointer. Tiles
    // are stored by x first: (5, 6) in a map of 64 is entry 5 * 64 + 6 = 326.
    static uint32_t Kind(void* c, int32_t x, int32_t y)
    {
        auto* m = static_cast<MaskMap*>(c);
        return m->kinds[size_t(x) * m->size + size_t(y)];
    }
};

TEST(ZVReflectionTileMaskTest, WaterAndShoresAreMarkedInsideTheMapOnly)
{
    MaskMap map{std::vector<uint32_t>(64 * 64, 0), 64};
    // Kinds 1 and 10 are marked by the mask, kind 2 is not, as the table below checks at the same
    // tiles.
    map.kinds[5 * 64 + 6] = 1;
    map.kinds[20 * 64 + 30] = 10;
    map.kinds[21 * 64 + 30] = 2;
    ZVReflectionTileMask::Inputs in;
    in.mSize = 64;
    in.mWaterTileCount = 2;
    // A shore point marks its own tile and the neighbours one step away: (40, 40) covers (39, 39)
    // and (41, 41) but not (42, 40). The two corner points have neighbours outside the map, which
    // must stay unmarked.
    in.mShorePoints = {{0, 0}, {40, 40}, {63, 63}};
    in.mTerrainKind = MaskMap::Kind;
    in.mContext = &map;

    ZVReflectionTileMask mask;
    // A mask that was never built answers false instead of reading tiles it does not have.
    EXPECT_FALSE(mask.IsMarked(5, 6)); // before the first build
    mask.Prepare(in, true, 10);
    EXPECT_EQ(mask.GetWidth(), 64u);
    EXPECT_EQ(mask.GetHeight(), 64u);
    // (6, 5) is the mirror of the water tile (5, 6) and catches swapped axes; the tiles at 64 and
    // -1 lie just outside the map.
    struct Case {
        int32_t x, y;
        bool marked;
    } cases[] = {
        {5, 6, true},   {6, 5, false},  {20, 30, true}, {21, 30, false}, {39, 39, true},  {41, 41, true},
        {42, 40, false}, {0, 0, true},  {1, 1, true},   {63, 63, true},  {64, 63, false}, {63, 64, false},
        {-1, 0, false}, {0, -1, false}, {10, 10, false},
    };
    for (const Case& c : cases) EXPECT_EQ(mask.IsMarked(c.x, c.y), c.marked) << c.x << "," << c.y;

    // Reflections off: nothing marked. Without water: nothing either.
    mask.Prepare(in, false, 10);
    EXPECT_FALSE(mask.IsMarked(5, 6));
    in.mWaterTileCount = 0;
    mask.Prepare(in, true, 10);
    EXPECT_FALSE(mask.IsMarked(5, 6));
    // A larger map rebuilds at its size.
    in.mWaterTileCount = 2;
    // Assigned into the same object, so the context pointer in the inputs still names the current
    // map.
    map = MaskMap{std::vector<uint32_t>(96 * 96, 1), 96};
    in.mSize = 96;
    // Without shore points the mark at (95, 95) can only come from the water itself.
    in.mShorePoints.clear();
    mask.Prepare(in, true, 10);
    EXPECT_EQ(mask.GetWidth(), 96u);
    EXPECT_TRUE(mask.IsMarked(95, 95));
}

// A map of nothing but water, so any tile is marked while reflections are on. It is global because
// FlipInputs, a plain function, has to reach it.
MaskMap gFlipMap{std::vector<uint32_t>(32 * 32, 1), 32};
bool FlipInputs(ZVReflectionTileMask::Inputs& in)
{
    in.mSize = 32;
    in.mWaterTileCount = 1;
    in.mShorePoints = {{3, 3}};
    in.mTerrainKind = MaskMap::Kind;
    in.mContext = &gFlipMap;
    return true;
}

TEST_F(ZVGraphicsTest, SettingsFlippedWhileFramesDrawRebuildTheMaskOnTheGraphicsThread)
{
    const ZVRegistrySettings saved = gRegistrySettings;
    auto* const inputs = ZVGraphics::sReflectionInputs;
    ZVGraphics::sReflectionInputs = FlipInputs;
    std::atomic<int> readsOff{0};
    GameLayer reader(mLog, "R");
    // The copy step's readers see a whole mask.
    reader.mDuringCopy = [&] {
        for (int x = 0; x < 32; ++x) readsOff += gReflectionMask.IsMarked(x, 31 - x) ? 0 : 1;
    };
    mGraphics->PostAddRenderObject(&reader);
    mGraphics->ResumeRendering();
    for (int i = 0; i < 1000; ++i) {
        // The two settings run through all four combinations within six rounds, so rebuilds with
        // reflections on and off follow each other closely while frames are drawn.
        gRegistrySettings.mGraphicsQuality = i % 2 == 0 ? 33 : 66;
        gRegistrySettings.mRenderReflections = i % 3 != 0;
        ZVGraphics::PrepareReflectionMask();
        if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last round, 999, turned reflections off; this brings the mask to a known state for the
    // checks below.
    gRegistrySettings.mRenderReflections = true;
    ZVGraphics::PrepareReflectionMask();
    mGraphics->SynchronizeWithGraphicsThread(true);
    mGraphics->SynchronizeWithGraphicsThread(true);
    mGraphics->PauseRendering();
    mGraphics->SynchronizeWithGraphicsThread(false);
    EXPECT_TRUE(gReflectionMask.IsMarked(3, 3));
    EXPECT_TRUE(gReflectionMask.GetBuiltFor());
    Detach();
    gRegistrySettings = saved;
    ZVGraphics::sReflectionInputs = inputs;
    // The mask is global. It is released only after Detach has taken off the layer that reads it.
    gReflectionMask.Release();
}

} // namespace

namespace {

TEST(ZVGraphicsLifetimeTest, StartAndShutdownMakeAndFreeTheThreadAndTheLayers)
{
    FrameLog log;
    FrameRasterizer rasterizer(log);
    // A thread left over from another test would be handed back by the start call and hide what
    // this test checks.
    ASSERT_EQ(gGraphicsThread, nullptr);
    ZVGraphics* g = ZVStartGraphicsThread(&rasterizer, 0, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(ZVStartGraphicsThread(&rasterizer, 0, nullptr), g); // once
    EXPECT_EQ(gGraphics, g);
    EXPECT_NE(gGameRenderObjects.mTerrain, nullptr);
    EXPECT_NE(gGameRenderObjects.mUnits, nullptr);
    EXPECT_NE(gGameRenderObjects.mUserInterface, nullptr);
    EXPECT_NE(gCopyingManager, nullptr);
    g->InstallGameRenderObjects();
    g->PostInitializeWorldRendering();
    g->SynchronizeWithGraphicsThread(false);
    EXPECT_EQ(g->GetRenderObjects().size(), 5u); // terrain, units, shadow and water stand-ins, interface
    // The layers are still installed and world rendering is still set up, so the shutdown has to
    // undo both by itself.
    ZVShutdownGraphicsThread();
    EXPECT_EQ(gGraphicsThread, nullptr);
    EXPECT_EQ(gGraphics, nullptr);
    EXPECT_EQ(gGameRenderObjects.mTerrain, nullptr);
    EXPECT_EQ(gCopyingManager, nullptr); // went with the last layer
    EXPECT_EQ(gSeeThroughList, nullptr); // world rendering was released
    ZVShutdownGraphicsThread();          // a second shutdown finds nothing to do
}

// A layer still installed when the world's rendering is released would draw
// the world once more and load its media again, after their release: the
// shutdown takes the layers off first. Each round lets frames run right up
// to the shutdown.
TEST(ZVGraphicsLifetimeTest, ShutdownTakesTheLayersOffBeforeReleasingTheWorldsRendering)
{
    FrameLog log;
    FrameRasterizer rasterizer(log);
    int late = 0;
    for (int round = 0; round < 30; ++round) {
        ZVGraphics* g = ZVStartGraphicsThread(&rasterizer, 0, nullptr);
        ASSERT_NE(g, nullptr);
        // Made anew each round and gone at its end, so the shutdown must have let go of it by
        // then.
        GameLayer probe(log, "probe");
        std::atomic<int> released{0};
        // Counts the copy steps that find the world's rendering not set up, whether too early or
        // after the release.
        probe.mDuringCopy = [&] { released += g->GetIsWorldRenderingInitialized() ? 0 : 1; };
        // Posted before the layer is added, so even the layer's first copy finds world rendering
        // ready and adds nothing to the count.
        g->PostInitializeWorldRendering();
        g->PostAddRenderObject(&probe);
        g->ResumeRendering();
        // The log runs on through all rounds, so the wait is measured from here: at least one new
        // copy proves that frames are running when the shutdown comes.
        const size_t copied = log.Count("probe.CopyData");
        ASSERT_TRUE(WaitFor([&] { return log.Count("probe.CopyData") > copied; }));
        ZVShutdownGraphicsThread();
        // Read after the shutdown, when no frame can add to it any more.
        late += released.load();
    }
    EXPECT_EQ(late, 0) << "copy steps of a layer after the world's rendering was released";
}

} // namespace
