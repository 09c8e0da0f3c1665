// The loading screen's thread: centred, released by the first paint, never
// holding start-up when it has nothing to show, nothing in windowed mode.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "halvenmoor/shell/ZVLoadingScreen.h"

namespace {

std::atomic<int> gPaints{0};
std::atomic<bool> gOpen{false};
bool gHavePicture = true;
bool gCanOpen = true;
int32_t gX = 0, gY = 0;

class LoadingScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPaints = 0;
        gOpen = false;
        gHavePicture = gCanOpen = true;
        ZVLoadingScreenSeams& s = ZVGetLoadingScreenSeams();
        s.loadPicture = [](const std::string& name, int32_t& w, int32_t& h) {
            w = 300;
            h = 201;
            return gHavePicture && name == "loadscreen.bmp";
        };
        s.getDesktopSize = [](int32_t& w, int32_t& h) {
            w = 1024;
            h = 768;
        };
        s.openWindow = [](int32_t x, int32_t y, int32_t, int32_t) {
            gX = x;
            gY = y;
            gOpen = gCanOpen;
            return gCanOpen;
        };
        // Paints on the third pass only: the main thread must wait for it.
        s.pumpWindow = [] { return ++gPaints >= 3; };
        s.closeWindow = [] { gOpen = false; };
    }
    void TearDown() override { ZVGetLoadingScreenSeams() = ZVLoadingScreenSeams(); }
};

TEST(LoadingScreenPosition, CentredWithRoundedHalves)
{
    struct Case {
        int32_t dw, dh, pw, ph, x, y;
    } const cases[] = {
        {1024, 768, 300, 201, 362, 283},
        {1025, 769, 300, 200, 363, 285},
        {800, 600, 1000, 700, -100, -50},  // larger than the desktop
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        ZVLoadingScreenPosition(c.dw, c.dh, c.pw, c.ph, x, y);
        EXPECT_EQ(x, c.x) << c.dw << " " << c.pw;
        EXPECT_EQ(y, c.y) << c.dh << " " << c.ph;
    }
}

TEST_F(LoadingScreen, StartReturnsAfterTheFirstPaintAndStopClosesTheWindow)
{
    ZVLoadingScreen screen(true);
    screen.Start();
    EXPECT_TRUE(screen.GetWasPainted());
    EXPECT_GE(gPaints.load(), 3);
    EXPECT_TRUE(gOpen.load());
    EXPECT_EQ(gX, 362);
    EXPECT_EQ(gY, 283);
    screen.Stop();
    EXPECT_FALSE(gOpen.load());
    EXPECT_FALSE(screen.GetIsRunning());
}

TEST_F(LoadingScreen, NothingToShowDoesNotHoldStartUp)
{
    for (int which = 0; which < 2; ++which) {
        gHavePicture = which != 0;
        gCanOpen = false;
        ZVLoadingScreen screen(true);
        screen.Start();  // returns: the thread ended without painting
        EXPECT_FALSE(screen.GetWasPainted());
        screen.Stop();
        EXPECT_FALSE(gOpen.load());
    }
}

TEST_F(LoadingScreen, WindowedModeShowsNothing)
{
    ZVLoadingScreen screen(false);
    screen.Start();
    EXPECT_FALSE(screen.GetIsRunning());
    EXPECT_EQ(gPaints.load(), 0);
    screen.Stop();
}

TEST_F(LoadingScreen, PaintedByTheCallerBetweenItsStepsAndClosedByStop)
{
    static std::thread::id sPainter;
    ZVGetLoadingScreenSeams().pumpWindow = [] {
        sPainter = std::this_thread::get_id();
        return ++gPaints >= 3;
    };
    {
        ZVLoadingScreen screen(true, ZVLoadingScreenPainting::CallerThread);
        screen.Start();
        // Start tried until the window painted, on this thread.
        EXPECT_TRUE(screen.GetWasPainted());
        EXPECT_EQ(gPaints.load(), 3);
        EXPECT_EQ(sPainter, std::this_thread::get_id());
        EXPECT_TRUE(screen.GetIsRunning());
        EXPECT_EQ(gX, 362);
        screen.Refresh();
        screen.Refresh();
        EXPECT_EQ(gPaints.load(), 5);
        screen.Stop();
        EXPECT_FALSE(gOpen.load());
        EXPECT_FALSE(screen.GetIsRunning());
        screen.Refresh(); // closed: paints nothing
        EXPECT_EQ(gPaints.load(), 5);
    }
    // A window that never paints holds the start only for a bounded while;
    // one that cannot open, and windowed mode, not at all.
    ZVGetLoadingScreenSeams().pumpWindow = [] { return ++gPaints < 0; };
    gPaints = 0;
    {
        ZVLoadingScreen screen(true, ZVLoadingScreenPainting::CallerThread);
        screen.Start();
        EXPECT_FALSE(screen.GetWasPainted());
        EXPECT_GT(gPaints.load(), 0);
        EXPECT_LE(gPaints.load(), 1000);
    } // the destructor closes it
    EXPECT_FALSE(gOpen.load());
    gPaints = 0;
    gCanOpen = false;
    for (const bool fullScreen : {true, false}) {
        ZVLoadingScreen screen(fullScreen, ZVLoadingScreenPainting::CallerThread);
        screen.Start();
        screen.Refresh();
        EXPECT_FALSE(screen.GetIsRunning()) << fullScreen;
        EXPECT_EQ(gPaints.load(), 0) << fullScreen;
    }
}

} // namespace
