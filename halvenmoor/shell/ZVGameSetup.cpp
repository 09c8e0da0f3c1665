/*
 * Keeps the single play session of this machine and fills the tables of callbacks through which
 * the interface thread starts, ends and displays games. Starting a session builds the game
 * session, then the simulation that works on its services, and joins the two; stopping takes them
 * apart in reverse. The callbacks hold no state of their own: they look up the session, the world
 * and the graphics, sound and communications objects when they run. A failed load reaches the
 * interface thread as a posted message, whose handler does the clean-up.
 */
#include "halvenmoor/shell/ZVGameSetup.h"

#include <memory>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/sound/SESoundManager.h"
#include "corvane/thread/TMTimer.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSThread.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/simulation/RTSPhysics.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/window/EventPump.h"

namespace {

// A post of the interface thread that runs the clean-up there.
constexpr uint32_t kCleanUpFailedLoad = 1119;

// The order of the members matters: the session is built on the sequence, and the simulation holds
// plain pointers to the session's services and to the timer. Members are destroyed from the last
// up, so the simulation goes before what it points to.
struct PlaySession {
    ZVSelectionSequence mSequence;
    std::unique_ptr<ZVGameSession> mSession;
    // The clock of the simulation's thread (it outlives the simulation).
    std::unique_ptr<TMTimer> mTimer;
    std::unique_ptr<ZVPhysics> mPhysics;
};

// The units' pool in a game: units a block, and blocks before the heap.
constexpr uint32_t kUnitsPerPoolBlock = 500;
// With 500 units a block, 40 blocks hold 20,000 units.
constexpr uint32_t kMostUnitPoolBlocks = 40;

// The holder is made on first use and always exists; the pointer in it is null while no session
// runs.
std::unique_ptr<PlaySession>& Play()
{
    static std::unique_ptr<PlaySession> play;
    return play;
}

// A negative setting means screen 0. There is no upper limit here, so a caller compares the result
// with the screen count before using it.
unsigned long ScreenID() { return static_cast<unsigned long>(gRegistrySettings.mScreenID < 0 ? 0 : gRegistrySettings.mScreenID); }

// Blocks the caller: the stop is only posted, and the loop yields until the simulation reports
// that it no longer runs. The session and the simulation object stay in place; without a session
// it returns at once.
void StopSimulation()
{
    ZVPhysics* physics = ZVGetPlaySimulation();
    if (physics == nullptr) return;
    physics->Post(kphStop);
    while (physics->GetIsRunning()) TSThread::Yield(1);
}

} // namespace

// The session is built in a local and put in the holder last, so the two getters below return null
// until it is complete.
void ZVStartPlaySession(bool startThread)
{
    if (Play()) return;
    auto play = std::make_unique<PlaySession>();
    play->mSession = std::make_unique<ZVGameSession>(gWorld, play->mSequence);
    // Without a thread there is no timer, and the simulation is given a null one.
    if (startThread) play->mTimer = std::make_unique<TMTimer>(100, false, true);
    play->mPhysics =
        std::make_unique<ZVPhysics>(&play->mSession->GetServices(), nullptr, play->mTimer.get(), startThread);
    play->mSession->AttachSimulation(play->mPhysics.get());
    // With the simulation made, the units' pool takes its game size (kept
    // as it is while units are still out of it).
    ZVComplexUnit::InitializePool(kUnitsPerPoolBlock, kMostUnitPoolBlocks);
    Play() = std::move(play);
}

// The simulation must have stopped before anything is freed, and StopSimulation finds it through
// the holder, so the holder is emptied last. A second call finds it empty and does nothing.
void ZVStopPlaySession()
{
    std::unique_ptr<PlaySession>& play = Play();
    if (!play) return;
    StopSimulation();
    // Detached first, so the session is not left with a pointer to a deleted simulation.
    play->mSession->AttachSimulation(nullptr);
    play->mPhysics.reset();
    play->mTimer.reset();
    play->mSession.reset();
    play.reset();
}

// Both getters lend their pointer: the session keeps ownership, and ZVStopPlaySession ends its
// life.
ZVGameSession* ZVGetPlaySession() { return Play() ? Play()->mSession.get() : nullptr; }
ZVPhysics* ZVGetPlaySimulation() { return Play() ? Play()->mPhysics.get() : nullptr; }

// Only posts the message, so the clean-up has not yet happened when this returns. Without an
// interface nothing is posted.
void ZVGameSetup::CleanUpFailedLoad()
{
    if (gUserInterface == nullptr) return;
    gUserInterface->Post(kCleanUpFailedLoad, 0, 0);
}

// The callbacks capture nothing and test the global pointers when called, so those objects may be
// made or replaced after this runs.
void ZVInstallGameLifecycle(ZVUserInterface& ui)
{
    ui.RegisterHandler(kCleanUpFailedLoad, [](ZVUserInterface& self, const ZVUIMessage&) { self.CleanUpFailedLoad(); });
    ZVUILifecycleServices& s = ui.GetLifecycleServices();
    s.getVideoMode = [](unsigned long& w, unsigned long& h, unsigned long& d) {
        // On failure the three outputs are left as they were.
        if (gRasterizer == nullptr || ScreenID() >= gRasterizer->GetScreenCount()) return false;
        const GEVideoMode& mode = gRasterizer->GetScreen(ScreenID())->GetCapturedVideoMode();
        w = mode.mWidth;
        h = mode.mHeight;
        d = mode.mBitsPerPixel;
        return true;
    };
    // The interface's display takes the new size at once: the forms are laid
    // out again for it next.
    s.setVideoMode = [](unsigned long w, unsigned long h, unsigned long d) {
        if (gRasterizer == nullptr || !ZVChangeVideoMode(w, h, d)) return false;
        ZVFollowWindowSize();
        return true;
    };
    // After a mode change the minimap draws its picture again.
    s.rebuildMiniMap = [] {
        if (gMiniMap != nullptr) gMiniMap->RebuildTexture();
    };
    s.configuredMode = [](unsigned long& w, unsigned long& h, unsigned long& d) {
        w = static_cast<unsigned long>(gRegistrySettings.mGameWindowWidth);
        h = static_cast<unsigned long>(gRegistrySettings.mGameWindowHeight);
        d = static_cast<unsigned long>(gRegistrySettings.mGameBitDepth);
    };
    s.restoreMainWindow = [] {
        if (gGameWindow != nullptr) platform::window::ShowWindow(gGameWindow->GetOSRepresentation());
    };
    s.setPlayViewRectangle = [] { ZVSetGameViewRectangle(ZVPlayViewRectangle()); };
    s.releaseWorldRendering = [] {
        if (gGraphicsThread == nullptr) return;
        // The wait comes after both posts, so it follows the fade and the release in the graphics
        // thread's queue.
        gGraphicsThread->PostFadeIn(0);
        gGraphicsThread->PostReleaseWorldRendering();
        gGraphicsThread->SynchronizeWithGraphicsThread(false);
    };
    s.leaveMovieMode = [] {
        if (gGraphicsThread != nullptr) gGraphicsThread->PostLeaveMovieMode(0);
    };
    s.stopSimulation = StopSimulation;
    s.resetSimulation = [] {
        if (ZVPhysics* physics = ZVGetPlaySimulation()) physics->Reset();
    };
    s.waitForPreLoader = [] {
        if (gDataPreLoading != nullptr) gDataPreLoading->Synchronize();
    };
    s.clearWorld = [] { gWorld.Clear(); };
    s.resetGameOptions = [] {
        // The options may have no lock, in which case they are changed without one.
        TSReadWriteLock* lock = gWorld.mGameOptions.GetLock();
        if (lock != nullptr) lock->WriteLock();
        gWorld.mGameOptions.ResetToDefaults();
        if (lock != nullptr) lock->WriteUnlock();
    };
    s.stopAllSounds = [] {
        if (gSoundManager != nullptr) gSoundManager->StopAllOneShotSounds();
    };
    s.checkSavedGame = [](const FSFileSpec& file, UWideString& error) {
        // The check works on a copy, so the caller's specification is not changed.
        FSFileSpec copy(file);
        return ZVCheckSavedGameFile(copy, error);
    };
    s.loadSavedGameHeader = [](const FSFileSpec& file, UWideString& mapName) {
        FSFileSpec copy(file);
        ZVPSaveGameHeader header;
        // A result other than 0 is a failure, and mapName is then left untouched.
        if (ZVLoadSavedGameHeader(copy, header) != 0) return false;
        mapName = header.mGameOptions.mMapType;
        return true;
    };
    s.setMapType = [](int32_t kind, const UWideString& mapType) {
        TSReadWriteLock* lock = gWorld.mGameOptions.GetLock();
        if (lock != nullptr) lock->WriteLock();
        // Kind and map type change under one write lock, so a reader holding the lock cannot see
        // the new kind with the old map.
        gWorld.mGameOptions.mGameKind = kind;
        gWorld.mGameOptions.SetMapType(mapType);
        if (lock != nullptr) lock->WriteUnlock();
    };
    s.writeSettings = [] { ZVRegistrySettings::WriteAll(); };
    s.changeRasterizer = [](unsigned long rasterizer, unsigned long screen) { return ZVChangeRasterizer(rasterizer, screen); };
    // The communications object: replaced through its one holder, which
    // never names a deleted object (the makers are the session code's).
    s.hasCommunications = [] { return ZVGetCommunications().mObject != nullptr; };
    s.isClient = [] { return ZVGetCommunications().IsClient(); };
    s.makeClient = [] {
        ZVCommunications& c = ZVGetCommunications();
        // The old object goes before the new one is made, so the two never exist together. If no
        // maker is set, the holder stays empty and hasCommunications answers false.
        c.Replace(nullptr);
        if (c.makeClient) c.Replace(c.makeClient());
    };
    s.makeLocalHost = [] {
        ZVCommunications& c = ZVGetCommunications();
        c.Replace(nullptr);
        if (c.makeHost) c.Replace(c.makeHost(UWideString("ZVName")));
    };

    // A game that fails to load shows its text; the half-built game is
    // cleared at once, and the box's close restores the display and pops
    // the loading form.
    ZVGetPreLoadSeams().showError = [](const UWideString& text) {
        // The clean-up is posted before the test for the interface manager, so it is still asked
        // for when no box can be shown.
        ZVGameSetup::CleanUpFailedLoad();
        if (gUIManager == nullptr) return;
        gUIManager->OpenErrorForm(text, 2, nullptr, [](void*) {
            if (gUserInterface != nullptr) gUserInterface->Post(kzvuiRestoreDisplayAndPop, 0, 0);
        }, true, nullptr);
    };
}
