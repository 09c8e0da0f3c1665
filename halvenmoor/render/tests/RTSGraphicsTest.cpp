/*
 * Runs a real RTSGraphics thread against a rasterizer and layers that write each call to a shared
 * log, then checks the order and number of entries. The test thread steers the graphics thread
 * with posted messages and with pause and resume, and waits for a condition before it reads the
 * log. Layers are handed over as plain pointers, so a test has them removed, and waits for that,
 * before its local layers go out of scope. Taking the log also empties it, which lets later counts
 * start from zero.
 */
#include "halvenmoor/render/RTSGraphics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "corvane/thread/TSThread.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"

namespace {

// Members are destroyed in reverse order, so mGraphics stands last because its thread uses the
// log, the rasterizer and the marker. The destructor also stops the thread explicitly while all of
// them still exist.
class GraphicsThreadTest : public ::testing::Test {
protected:
    GraphicsThreadTest() : mRasterizer(mLog), mGraphics(&mRasterizer, 0, nullptr, false, 0) {}
    ~GraphicsThreadTest() override { mGraphics.StopThread(); }

    // Blocks until the thread has handled everything posted so far and then
    // drawn one more turn: a frame-done round trip through a marker layer.
    void Settle()
    {
        // Messages are handled in order, so once the marker is initialized, everything posted
        // earlier has been dealt with. The second wait reuses this count, which works because each
        // call leaves as many Uninitialize entries as Initialize entries.
        const size_t before = mLog.Count("Marker.Initialize");
        mGraphics.PostAddRenderObject(&mMarker);
        ASSERT_TRUE(WaitFor([&] { return mLog.Count("Marker.Initialize") > before; }));
        // This removes whatever layer is last, so no other layer may be added while Settle runs.
        mGraphics.Post(RTSGraphics::kRemoveLastRenderObject);
        ASSERT_TRUE(WaitFor([&] { return mLog.Count("Marker.Uninitialize") > before; }));
    }

    FrameLog mLog;
    FrameRasterizer mRasterizer;
    LoggingLayer mMarker{mLog, "Marker"};
    RTSGraphics mGraphics;
};

TEST_F(GraphicsThreadTest, NothingIsDrawnBeforeTheFirstResumeButLayersAreInitialized)
{
    LoggingLayer a(mLog, "A");
    mGraphics.PostAddRenderObject(&a);
    Settle();
    // A missing call can't be waited for, so the thread gets some time in which a wrong frame
    // would show up in the log.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto calls = mLog.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "A.Initialize"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Begin"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "A.CopyData"), 0);
    EXPECT_TRUE(mGraphics.GetIsPaused());
    // The thread holds a pointer to the local layer, so it has to let go before the layer is
    // destroyed at the end of the test.
    mGraphics.PostRemoveAllRenderObjects();
    Settle();
}

TEST_F(GraphicsThreadTest, AFrameCallsTheLayersInSlotAndListOrder)
{
    LoggingLayer a(mLog, "A");
    LoggingLayer b(mLog, "B");
    mGraphics.PostAddRenderObject(&a);
    mGraphics.PostAddRenderObject(&b);
    mGraphics.ResumeRendering();
    ASSERT_TRUE(WaitFor([&] { return mLog.Count("Show") >= 2; }));
    mGraphics.PauseRendering();
    ASSERT_TRUE(WaitFor([&] { return mGraphics.GetIsPaused(); }));
    const auto calls = mLog.Take();
    // The sequence must appear without a gap, so an additional logged call inside a frame fails
    // the search. Each step goes through all layers before the next step starts: both copy their
    // data before either prepares, and both render before either draws its second pass.
    const std::vector<std::string> frame = {"Texture none",  "A.CopyData", "B.CopyData", "A.PrepareFrame",
                                            "B.PrepareFrame", "Begin",     "AlphaRef 0", "A.Render",
                                            "B.Render",       "A.RenderSecondPass", "B.RenderSecondPass",
                                            "End",            "Show"};
    auto first = std::search(calls.begin(), calls.end(), frame.begin(), frame.end());
    EXPECT_NE(first, calls.end());
    mGraphics.PostRemoveAllRenderObjects();
    Settle();
    const auto removed = mLog.Take();
    auto ua = std::find(removed.begin(), removed.end(), "A.Uninitialize");
    auto ub = std::find(removed.begin(), removed.end(), "B.Uninitialize");
    ASSERT_NE(ua, removed.end());
    ASSERT_NE(ub, removed.end());
    // Layers are taken down in the order in which they were added.
    EXPECT_LT(ua, ub);
}

TEST_F(GraphicsThreadTest, RemovingFromAnEmptyListDoesNothing)
{
    mGraphics.PostRemoveAllRenderObjects();
    mGraphics.Post(RTSGraphics::kRemoveLastRenderObject);
    // These codes have no visible effect here. The Settle below then shows that the thread is
    // still handling messages after them.
    mGraphics.Post(RTSGraphics::kReserved1036);
    mGraphics.Post(RTSGraphics::kReserved1037);
    mGraphics.Post(5000);
    Settle();
    EXPECT_TRUE(mGraphics.GetRenderObjects().empty());
}

TEST_F(GraphicsThreadTest, PauseAndResumeRacedFromTwoThreadsEndPaused)
{
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> resumed{false};
        std::thread resumer([&] {
            mGraphics.ResumeRendering();
            resumed.store(true);
        });
        // The pauser spins until ResumeRendering has returned, so the pause is the later request
        // in every round. A resume that took effect late and overrode the pause would leave the
        // thread running.
        std::thread pauser([&] {
            while (!resumed.load()) std::this_thread::yield();
            mGraphics.PauseRendering();
        });
        resumer.join();
        pauser.join();
        ASSERT_TRUE(WaitFor([&] { return mGraphics.GetIsPaused(); })) << "round " << round;
    }
    // Lets any message still queued take effect before the last look, so a late resume would be
    // noticed.
    Settle();
    EXPECT_TRUE(mGraphics.GetIsPaused());
}

TEST_F(GraphicsThreadTest, AShaderReloadWaitsForTheScreenToComeBack)
{
    mRasterizer.lostResult = 7;
    mGraphics.ResumeRendering();
    ASSERT_TRUE(WaitFor([&] { return mGraphics.GetIsScreenLost(); }));
    // The rasterizer reports success again from here, but the screen stays marked as lost until
    // PostSetScreenLost(false) arrives. That is why no Begin may be logged and the reload must
    // still be pending.
    mRasterizer.lostResult = 0;
    mGraphics.PostReloadShaders(75);
    Settle();
    EXPECT_TRUE(mGraphics.GetIsShaderReloadPending());
    EXPECT_EQ(mLog.Count("Begin"), 0u);

    // Empties the log so that the wait below counts frames drawn after the restore.
    mLog.Take();
    mGraphics.PostSetScreenLost(false);
    ASSERT_TRUE(WaitFor([&] { return mLog.Count("Show") >= 1; }));
    mGraphics.PauseRendering();
    ASSERT_TRUE(WaitFor([&] { return mGraphics.GetIsPaused(); }));
    const auto calls = mLog.Take();
    auto reload = std::find(calls.begin(), calls.end(), "Reload 75");
    auto begin = std::find(calls.begin(), calls.end(), "Begin");
    ASSERT_NE(reload, calls.end());
    // The shaders have to be reloaded before the first scene begins, and the count below shows
    // that later frames do not repeat it.
    EXPECT_LT(reload, begin);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Reload 75"), 1);
    EXPECT_FALSE(mGraphics.GetIsShaderReloadPending());
}

TEST_F(GraphicsThreadTest, TheCheckBeforeLockingFlagIsRaisedOnRestoreAndClearedByTheNextFrame)
{
    mRasterizer.lostResult = 7;
    mGraphics.ResumeRendering();
    ASSERT_TRUE(WaitFor([&] { return mGraphics.GetIsScreenLost(); }));
    // Pausing before the restore keeps a frame from clearing the flag before the test has seen it.
    mGraphics.PauseRendering();
    ASSERT_TRUE(WaitFor([&] { return mGraphics.GetIsPaused(); }));
    mRasterizer.lostResult = 0;
    mGraphics.PostSetScreenLost(false);
    Settle();
    EXPECT_TRUE(mRasterizer.GetCheckScreenBeforeLocking());
    mGraphics.ResumeRendering();
    ASSERT_TRUE(WaitFor([&] { return mLog.Count("Show") >= 1; }));
    ASSERT_TRUE(WaitFor([&] { return !mRasterizer.GetCheckScreenBeforeLocking(); }));
    mGraphics.PauseRendering();
    ASSERT_TRUE(WaitFor([&] { return mGraphics.GetIsPaused(); }));
}

TEST_F(GraphicsThreadTest, OverdrawModeClearsEveryFrameEvenWhenTheSceneFails)
{
    // A failing Begin keeps End and Show from being called, so the wait has to count Begin
    // entries.
    mRasterizer.beginResult = 1;
    mGraphics.Post(RTSGraphics::kSetOverdrawMode, 1);
    mGraphics.ResumeRendering();
    ASSERT_TRUE(WaitFor([&] { return mLog.Count("Begin") >= 3; }));
    mGraphics.PauseRendering();
    ASSERT_TRUE(WaitFor([&] { return mGraphics.GetIsPaused(); }));
    const auto calls = mLog.Take();
    // Allows one Begin without its Clear in the log that was taken.
    EXPECT_GE(std::count(calls.begin(), calls.end(), "Clear"), std::count(calls.begin(), calls.end(), "Begin") - 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Show"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "End"), 0);
}

TEST_F(GraphicsThreadTest, AFrameCapPacesTheThread)
{
    mGraphics.SetFrameInterval(50);
    mGraphics.ResumeRendering();
    std::this_thread::sleep_for(std::chrono::milliseconds(260));
    mGraphics.PauseRendering();
    ASSERT_TRUE(WaitFor([&] { return mGraphics.GetIsPaused(); }));
    const size_t shown = mLog.Count("Show");
    // At an interval of 50, sleeping for 260 ms leaves room for about five frames. The bounds are
    // wide so that a busy machine doesn't fail the test, while the upper one still catches a cap
    // that is ignored.
    EXPECT_GE(shown, 2u);
    EXPECT_LE(shown, 7u);
}

} // namespace
