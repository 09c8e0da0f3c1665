// The window procedure fed by injected SDL events (SDL's dummy video driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "halvenmoor/uishell/ZVMainWindow.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/sync/PSMessageQueue.h"

namespace {

using namespace platform::window;

// How often the window procedure reached these services; assigning a fresh Counts starts a new
// case.
struct Counts {
    int pausedRendering = 0;
    int resumedRendering = 0;
    int pausedGame = 0;
    int unpausedGame = 0;
    int inputSuspended = 0;
    int inputResumed = 0;
    int soundSuspended = 0;
};

// Gives a test a real SDL window and a new interface whose services only count calls and flip
// paused, so the checks see what the window procedure asked for.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument, 0, keeps a driver already set in the environment. This has to come
        // before the video starts, because SDL picks its driver then.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(StartVideo());
        window = CreateWindow("test", 64, 48, false);
        ASSERT_NE(window, nullptr);
        // Creating a window can queue events of its own; left in the queue, they would be
        // dispatched in the first cycle and counted.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ui = new ZVUserInterface;
        gUserInterface = ui;
        ZVResetMainWindowState();
        InstallWindowProcedure(ZVMainWindowProcedure);
        ZVUIServices& s = ui->GetServices();
        s.hasGraphicsThread = [] { return true; };
        s.isFullScreen = [this] { return fullScreen; };
        s.pauseRendering = [this] { paused = true; ++counts.pausedRendering; };
        s.resumeRendering = [this] { paused = false; ++counts.resumedRendering; };
        s.isRenderingPaused = [this] { return paused.load(); };
        // The result says whether a game was paused: without a host it is false and nothing is
        // counted.
        s.pauseHostedGame = [this] {
            if (!host) return false;
            ++counts.pausedGame;
            return true;
        };
        s.unpauseHostedGame = [this] { ++counts.unpausedGame; };
        s.suspendInput = [this] { ++counts.inputSuspended; };
        s.resumeInput = [this] { ++counts.inputResumed; };
        s.suspendSound = [this] { ++counts.soundSuspended; };
    }
    void TearDown() override
    {
        // The procedure goes first and the interface after it, so no window event can reach a
        // deleted interface while the window is taken down.
        InstallWindowProcedure(nullptr);
        gUserInterface = nullptr;
        delete ui;
        DestroyWindow(window);
        StopVideo();
    }
    void Inject(uint8_t windowEvent)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = windowEvent;
        e.window.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&e);
    }
    // The modifier travels inside the event, so SDL's own keyboard state stays as it was for later
    // presses.
    void InjectKey(SDL_Keycode key, uint16_t mod)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    // A few cycles: the events are read, dispatched and acted on.
    void Cycles(int n = 3)
    {
        for (int i = 0; i < n; ++i) ui->RunCycle();
    }

    WindowHandle window = nullptr;
    ZVUserInterface* ui = nullptr;
    bool fullScreen = true;
    bool host = true;
    // Atomic because the graphics thread of the world writer test sets it while the cycles read it
    // through isRenderingPaused.
    std::atomic<bool> paused{false};
    Counts counts;
};

TEST_F(MainWindowTest, FocusLossInFullScreenPausesAHostAndFocusGainUnpausesIt)
{
    struct Case {
        bool fullScreen, host;
        int renderingPauses, gamePauses;
    };
    // Full screen with a host pauses both; without a host pauseHostedGame returns false and only
    // rendering stops; in a window neither is paused, although a host is there.
    for (const Case& c : {Case{true, true, 1, 1}, Case{true, false, 1, 0}, Case{false, true, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "full screen " << c.fullScreen << ", host " << c.host);
        counts = Counts();
        fullScreen = c.fullScreen;
        host = c.host;
        Inject(SDL_WINDOWEVENT_FOCUS_LOST);
        Cycles();
        EXPECT_EQ(counts.pausedRendering, c.renderingPauses);
        EXPECT_EQ(counts.pausedGame, c.gamePauses);
        EXPECT_EQ(paused.load(), c.renderingPauses != 0);
        EXPECT_GE(counts.inputSuspended, 1); // input and sound stop in every mode
        EXPECT_GE(counts.soundSuspended, 1);
        EXPECT_TRUE(ui->GetSuspended());
        Inject(SDL_WINDOWEVENT_FOCUS_GAINED);
        Cycles();
        EXPECT_FALSE(ui->GetSuspended());
        EXPECT_FALSE(paused.load());
        // Unpausing has to mirror pausing: where no game was paused on focus loss, none may be
        // unpaused on focus gain.
        EXPECT_EQ(counts.unpausedGame, c.gamePauses);
        EXPECT_GE(counts.inputResumed, 1);
    }
}

TEST_F(MainWindowTest, MinimiseAndRestoreActOnceEach)
{
    // The three events are queued before the first cycle, so the second and third arrive at an
    // interface that is already suspended and must change nothing.
    for (int i = 0; i < 3; ++i) Inject(SDL_WINDOWEVENT_MINIMIZED);
    Cycles();
    EXPECT_EQ(counts.pausedRendering, 1);
    EXPECT_EQ(counts.inputSuspended, 1);
    for (int i = 0; i < 3; ++i) Inject(SDL_WINDOWEVENT_RESTORED);
    Cycles();
    EXPECT_EQ(counts.resumedRendering, 1);
    EXPECT_EQ(counts.inputResumed, 1);
    EXPECT_FALSE(ui->GetSuspended());
}

TEST_F(MainWindowTest, AltTabInFullScreenSuspendsButPlainTabDoesNot)
{
    // The plain Tab goes first, so the suspension seen later can only come from the press with
    // Alt.
    InjectKey(SDLK_TAB, 0);
    Cycles();
    EXPECT_FALSE(ui->GetSuspended());
    InjectKey(SDLK_TAB, KMOD_LALT);
    Cycles();
    EXPECT_TRUE(ui->GetSuspended());
    EXPECT_EQ(counts.pausedRendering, 1);
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheLoop)
{
    // Queued before Run, which hands back control only when the loop ends.
    Inject(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(ui->Run(), 0);
    EXPECT_TRUE(ui->GetQuit());
}

// A thread holding the world's write lock posts to the interface while the
// focus flips: the suspend waits for the graphics thread, which needs the
// world lock for its frame. Suspending after the drain, holding nothing,
// lets every thread through.
TEST_F(MainWindowTest, FocusFlipsWhileAWorldWriterPostsDoNotHang)
{
    ASSERT_NE(gWorld.GetLock(), nullptr);
    std::atomic<bool> stop{false};
    std::atomic<bool> writerHolds{false};
    // The drawing thread stand-in: a pause is honoured after its frame,
    // which reads the world.
    std::atomic<bool> pauseAsked{false};
    // Unlike the fixture's service, this only asks: paused turns true later, once the graphics
    // thread has got through its read lock.
    ui->GetServices().pauseRendering = [&] { pauseAsked = true; };
    ui->GetServices().resumeRendering = [&] { pauseAsked = false; paused = false; };
    std::thread graphics([&] {
        while (!stop) {
            gWorld.GetLock()->ReadLock();
            gWorld.GetLock()->ReadUnlock();
            if (pauseAsked) paused = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < 50 && !stop; ++i) {
            gWorld.GetLock()->WriteLock();
            writerHolds = true;
            // Posted with the write lock held. If the post had to wait for the interface, there
            // would be a ring: the interface waiting for the graphics thread, that one for the
            // world lock, and the writer for the interface.
            ui->PostInvalidateMainGame();
            gWorld.GetLock()->WriteUnlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    // Even rounds lose the focus and odd ones gain it, so the last, i = 19, leaves the interface
    // active.
    for (int i = 0; i < 20; ++i) {
        Inject(i % 2 == 0 ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED);
        Cycles(2);
    }
    // Taken before the joins, so the time the threads need to finish is not measured.
    const bool inTime = std::chrono::steady_clock::now() - start < std::chrono::seconds(60);
    stop = true;
    writer.join();
    graphics.join();
    EXPECT_TRUE(inTime);
    EXPECT_FALSE(ui->GetSuspended());
}

} // namespace
