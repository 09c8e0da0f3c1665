/*
 * Builds the screen side of the program and runs the interface on it. ZVInstallScreenSeams hands
 * the start-up code its steps: the display comes up first, then CreateScreenObjects makes input,
 * fonts, the UI display and the manager, then the movies play, and RunInterfaceLoop runs the user
 * interface until it ends. The steps share the ScreenObjects singleton, whose mDisplayUp flag
 * turns the later ones into no-ops when the display failed. ShutdownScreenObjects takes it all
 * down, users before the things they use. Command-line hosting and joining go through
 * StartNetworkFromCommandLine, which queues an action for the session.
 */
#include "halvenmoor/shell/ZVScreenStartup.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/input/ISInput.h"
#include "corvane/input/ISKeyboard.h"
#include "corvane/input/ISMouse.h"
#include "corvane/input/ISToolkitDevices.h"
#include "corvane/sound/SEConductor.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/sound/SESoundManager.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "corvane/ui/UIWindowTextInput.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/effects/RTSEffectDrawing.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVGraphicsSetup.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/hud/ZVUIBMapBackground.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "platform/window/EventPump.h"

#include <SDL.h>
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/shell/ZVCommandLine.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/shell/ZVGameSetup.h"
#include "halvenmoor/shell/ZVInterfaceSkins.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/shell/ZVLoadingScreen.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/uishell/ZVMainWindow.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/paths/PFPath.h"
#include "platform/window/PictureWindow.h"

extern UResourceFile* gResource;

namespace {

// Negative settings are raised to 0 first; cast straight to unsigned, -1 would become a huge
// index.
unsigned long ScreenID() { return static_cast<unsigned long>(std::max<int32_t>(0, gRegistrySettings.mScreenID)); }
unsigned long Quality() { return static_cast<unsigned long>(std::max<int32_t>(0, gRegistrySettings.mGraphicsQuality)); }

// The UI's textures by name, loaded once on the game's texture manager.
class UITextures {
public:
    GETexture* Find(const char* name)
    {
        // Held through the load as well, so two threads asking for the same name cannot both load
        // it and lose a reference.
        std::lock_guard lock(mLock);
        auto it = mTextures.find(name);
        if (it != mTextures.end()) return it->second;
        GETexture* texture = nullptr;
        if (gTextureManager != nullptr) {
            GETextureDescription description;
            description.mBitsPerPixel = 32;
            description.mUseMIPMaps = false;
            texture = gTextureManager->LoadTexture(UWideString(name), description);
        }
        // A null result is stored too: a texture that failed, or was asked for before the texture
        // manager existed, is not tried again until Release empties the map.
        mTextures[name] = texture;
        return texture;
    }
    void Release()
    {
        std::lock_guard lock(mLock);
        // The map owns one reference to each texture it holds. Once it is cleared, a later Find
        // loads again rather than returning a released pointer.
        for (auto& [name, texture] : mTextures)
            if (texture != nullptr) texture->Dereference();
        mTextures.clear();
    }

private:
    std::mutex mLock;
    std::map<std::string, GETexture*> mTextures;
};

// The owners of what the UI library and the manager hold as plain pointers, so an object here may
// go only after its users have let go of it.
struct ScreenObjects {
    UITextures mTextures;
    std::unique_ptr<UIRasterizerDisplay> mDisplay;
    std::unique_ptr<UIGEFontService> mFonts;
    std::unique_ptr<ISToolkitKeyboard> mKeyboard;
    std::unique_ptr<ISToolkitMouse> mMouse;
    bool mDisplayUp = false;
};

ScreenObjects& Objects()
{
    static ScreenObjects objects;
    return objects;
}

void ShutdownScreenObjects(bool)
{
    ScreenObjects& o = Objects();
    // The graphics thread goes first, since it draws with the manager, fonts and textures released
    // below.
    ZVShutdownGraphicsThread();
    // The UI's pointers are cleared before the devices behind them are destroyed, so it is never
    // left pointing at a freed keyboard or mouse.
    UISetKeyboard(nullptr);
    UISetMouse(nullptr);
    o.mKeyboard.reset();
    o.mMouse.reset();
    ZVReleaseFonts();
    if (gUIManager != nullptr) {
        // The forms are popped while the manager still exists, and the manager goes before the
        // display it was constructed with.
        gUIManager->PopAll();
        delete gUIManager;
        gUIManager = nullptr;
        UIManager::RemoveDatabase();
    }
    UISetFontService(nullptr);
    o.mFonts.reset();
    GEFont::GetInterfaceManager()->ReleaseAll();
    o.mTextures.Release();
    o.mDisplay.reset();
}

bool InitializeGraphics()
{
    if (!ZVInitializeDisplay()) return false;
    Objects().mDisplayUp = true;
    // Registered only after success, so a display that never came up is not shut down.
    URegisterShutdown(ZVShutdownDisplay);
    return true;
}

void CreateScreenObjects()
{
    ScreenObjects& o = Objects();
    if (!o.mDisplayUp) return;
    // The front end starts at 640 x 480; the intro movies switch to the
    // configured size.
    ES_VERIFY(ZVSetVideoMode(640, 480, static_cast<unsigned long>(gRegistrySettings.mGameBitDepth)));
    ES_VERIFY(gRasterizer->ActivateScreen(Quality(), ScreenID()) == keseOK);
    float gamma = 1.0f, ambient = 1.0f;
    ZVRegistrySettings::ComputeBrightnessFactors(static_cast<uint32_t>(std::max<int32_t>(0, gRegistrySettings.mBrightness)),
                                                 gamma, ambient);
    gRasterizer->SetGammaRamp(gamma, ScreenID());
    gRasterizer->SetAmbientIntensityModifier(ambient, ScreenID());
    ZVROUserInterface::sBrightnessSetting.store(ambient);
    ZVValidateTechniques(gRasterizer, ScreenID(), Quality());
    ZVInstallEffectClassesAndScenes();
    // A failure here is reported but does not stop the start-up; that is why keyboard and mouse
    // are each tested for null below.
    if (ISInitialize(nullptr, gGameWindow, gResource, 100, 250) != 0)
        ESReportMessage("the keyboard or the mouse could not be set up");
    URegisterShutdown(ShutdownScreenObjects);
    if (gISKeyboard != nullptr) {
        o.mKeyboard = std::make_unique<ISToolkitKeyboard>(gISKeyboard);
        UISetKeyboard(o.mKeyboard.get());
    }
    if (gISMouse != nullptr) {
        o.mMouse = std::make_unique<ISToolkitMouse>(gISMouse);
        UISetMouse(o.mMouse.get());
    }
    gStartupManager.RunNode(48);
    o.mFonts = std::make_unique<UIGEFontService>();
    UISetFontService(o.mFonts.get());
    // The display gets a lookup function rather than textures, so a picture is loaded when its
    // name is first asked for. The window size passed here is only the starting one;
    // FollowWindowSize corrects it later.
    o.mDisplay = std::make_unique<UIRasterizerDisplay>(
        gRasterizer, ScreenID(), static_cast<unsigned long>(gGameWindow->GetWidth()),
        static_cast<unsigned long>(gGameWindow->GetHeight()), [](const char* name) { return Objects().mTextures.Find(name); });
    ZVEnterCatalogueRows();
    ZVEnterPlayRows();
    gUIManager = new ZVUIManager(o.mDisplay.get(), nullptr,
                                 static_cast<unsigned long>(std::max<int32_t>(0, gRegistrySettings.mScreenSetupValue) + 1),
                                 static_cast<unsigned long>(gRegistrySettings.mTextureBitDepth), gResource, ScreenID());
    // A network game the command line starts: its forms skip their
    // transitions, and leaving the lobby or the summary ends the program.
    gUIManager->mStartedFromCommandLine = ZVGetCommandLineNetworkStart();
    if (gUIManager->LoadDatabase(gDataPath, UWideString()) != 0) ESReportMessage("the interface tables could not be loaded");
    // Without its skins the in-game form keeps the pictures its table names.
    if (std::string skinError; ZVLoadInterfaceSkins(skinError) != 0)
        ESReportMessage("the interface skins could not be loaded: %s", skinError.c_str());
    // The backgrounds are made when the user folders are prepared.
    gRasterizer->ShowMousePointer(true);
    ZVInitFonts(gUIManager);
    ZVSetGameViewRectangle(ZVPlayViewRectangle());
    ZVSetDefaultRenderState();
    // An empty function is allowed; the render objects are then simply not made here.
    if (gCreateRenderObjects) gCreateRenderObjects();
    ZVDetectGraphicsDefaults(false);
    gRasterizer->SetMouseNormalizedLocation(GE2DPoint(0.5f, 0.5f), ScreenID());
    gRasterizer->SetMouseSensitivity(gRegistrySettings.mMouseSensitivity);
    ZVSetMousePointer(0);
}

// The display follows the window's size after a mode change.
void FollowWindowSize()
{
    // Both are tested because this can also be called from outside through ZVFollowWindowSize,
    // when either may not exist yet.
    if (Objects().mDisplay && gGameWindow != nullptr)
        Objects().mDisplay->SetWindowSize(gGameWindow->GetWidth(), gGameWindow->GetHeight());
}

void PlayIntroMovies(bool skip)
{
    if (!Objects().mDisplayUp) return;
    ZVPlayIntroMovies(skip);
    // The display must know the new size before the forms are laid out again, or they would be
    // placed for the old one.
    FollowWindowSize();
    if (gUIManager != nullptr) gUIManager->RelayoutAllForms();
}

void ShowMainMenu(bool)
{
    // Without a manager, or without any form to show, this does nothing.
    if (gUIManager == nullptr) return;
    UIForm* form = gUIManager->GetFormByID(ZVFirstFrontEndForm(*gUIManager));
    // The form comes from ZVFirstFrontEndForm, so a database without the main menu still opens on
    // something.
    if (form != nullptr) gUIManager->Push(form, true);
}

// When the player last did something on the front-end screens: any input
// that reaches the window, or a change of the form in front.
class FrontEndActivity : public platform::window::EventListener {
public:
    void OnEvent(const SDL_Event& event) override
    {
        switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_WINDOWEVENT: Touch(); break;
        default: break;
        }
    }
    void Touch() { mLast.store(TMGetTime()); }
    // Unsigned subtraction stays right when the clock wraps: a last time of 0xFFFFFFF0 and a
    // present time of 0x10 give 0x20, or 32.
    uint32_t Since() const { return TMGetTime() - mLast.load(); }
    // The form in front: a new one counts as activity (its opening is drawn).
    void See(const void* form)
    {
        // Only the address is compared and the form is never read through it, so a form that has
        // since been deleted does no harm here.
        if (form == mForm) return;
        mForm = form;
        Touch();
    }

private:
    std::atomic<uint32_t> mLast{TMGetTime()};
    const void* mForm = nullptr;
};

FrontEndActivity& Activity()
{
    static FrontEndActivity activity;
    // The comma expression registers the listener and yields true; being a static's initializer,
    // it runs once however often Activity is called. The listener is itself static, so the pointer
    // handed over stays valid between calls.
    static const bool listening = (platform::window::AddEventListener(&activity), true);
    (void)listening;
    return activity;
}

uint32_t PaceCycle()
{
    FrontEndActivity& activity = Activity();
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    activity.See(form);
    // A missing user interface counts as playing, which keeps the full rate until the state is
    // known.
    const bool playing = gUserInterface == nullptr || gUserInterface->mGameRunning || gUserInterface->mInEditor;
    // The menus alone rest: a load, a set-up or a game behind the form in
    // front keeps the full rate.
    const unsigned long id = form != nullptr ? form->GetFormID() : 0;
    const bool menu = id == kzvFormCommandLineStart || id == kzvFormSinglePlayer || id == kzvFormMultiplayer;
    const ZVUIPace pace = ZVChooseUIPace(!playing && menu, activity.Since());
    // The pace has two halves: the graphics side gets its frame interval here, while the returned
    // rest is for the loop that called.
    if (gGraphics != nullptr) gGraphics->SetFrameInterval(pace.frameInterval);
    return pace.rest;
}

void InstallInterfaceServices(ZVUserInterface& ui)
{
    // Each service tests its globals when it is called, not when it is installed, so the table may
    // be filled before the objects exist and stays usable after they are gone.
    ZVUIServices& s = ui.GetServices();
    s.paceCycle = PaceCycle;
    s.pauseRendering = [] {
        if (gGraphics != nullptr) gGraphics->PauseRendering();
    };
    s.resumeRendering = [] {
        if (gGraphics != nullptr) gGraphics->ResumeRendering();
    };
    // With no graphics object nothing is drawing, so the answer is paused.
    s.isRenderingPaused = [] { return gGraphics == nullptr || gGraphics->GetIsPaused(); };
    s.refreshInput = [] {
        if (gISKeyboard != nullptr) gISKeyboard->Refresh();
        if (gISMouse != nullptr) gISMouse->Refresh();
        if (gRasterizer != nullptr) gRasterizer->UpdateMouse();
    };
    s.suspendInput = [] {
        if (gISKeyboard != nullptr) gISKeyboard->Suspend();
        if (gISMouse != nullptr) gISMouse->Suspend();
    };
    s.resumeInput = [] {
        if (gISKeyboard != nullptr) gISKeyboard->Resume();
        if (gISMouse != nullptr) gISMouse->Resume();
    };
    s.updateForms = [] {
        if (gUIManager == nullptr || gRasterizer == nullptr) return;
        gUIManager->UpdateUI(gRasterizer->GetMouseScreenLocation());
    };
    // Without a rasterizer both this and the restore below answer 0, so there is no lost screen to
    // report.
    s.testScreenLost = [] { return gRasterizer != nullptr ? gRasterizer->TestIfScreenIsLost(ScreenID()) : 0L; };
    s.restoreScreen = [] { return gRasterizer != nullptr ? gRasterizer->RestoreScreen(ScreenID()) : 0L; };
    s.screenRestored = [] { ZVRestoreGraphicsState(); };
    // The graphics thread stops drawing on a lost screen until it is told
    // that the screen is back; the shared buffers are let go while the
    // device is reset and made again with the next frame.
    s.graphicsScreenLost = [](bool lost) {
        RTSGraphics* graphics = gGraphics;
        if (graphics == nullptr) return;
        graphics->PostSetScreenLost(lost);
        if (lost) {
            // The wait stands between the notice and the releases, so that the graphics thread has
            // caught up before the buffers it draws from are let go.
            if (ZVGraphics* game = gGraphicsThread) game->SynchronizeWithGraphicsThread(false);
            ZVROUnits::ReleaseSharedVertexBuffers();
            RTSEffectReleaseSharedBuffers();
        } else {
            // This only asks for the buffers; they are not built on this thread.
            ZVROUnits::RequestSharedVertexBufferRebuild();
        }
    };
    s.isFullScreen = [] { return gGameWindow != nullptr && gGameWindow->GetIsFullScreen(); };
    s.hasGraphicsThread = [] { return gGraphics != nullptr; };
    // Sound and music stop while the application is away, and one-shot
    // sounds while the game is paused.
    s.suspendSound = [] {
        if (gSoundManager != nullptr) gSoundManager->Suspend();
        if (SEMixer* mixer = SEMixer::GetActiveMixer()) mixer->GetConductor().Suspend();
    };
    s.resumeSound = [] {
        if (gSoundManager != nullptr) gSoundManager->Resume();
        if (SEMixer* mixer = SEMixer::GetActiveMixer()) mixer->GetConductor().Resume();
    };
    // A capture waits for the graphics thread's picture; one without the
    // interface leaves that layer out only while it is taken (in a game).
    s.captureScreen = [](ZVScreenCapture& capture, bool withInterface) {
        ZVGraphics* graphics = gGraphicsThread;
        if (graphics == nullptr) return;
        const bool inGame = gUserInterface != nullptr && gUserInterface->mGameRunning;
        // Outside a game the interface is kept even when the caller asked for a picture without
        // it, because there are no game layers to swap.
        const bool leaveOut = !withInterface && inGame;
        TSEvent* done = nullptr;
        // The event is made before the layers change, so this early return leaves nothing to put
        // back.
        if (TSScheduler::CreateEvent(done, true) != keseOK || done == nullptr) {
            ESReportMessage("the screen capture could not make its event\n");
            return;
        }
        if (leaveOut) graphics->InstallGameRenderObjectsWithoutInterface();
        ZVScreenCaptureRequest request;
        request.mSize = capture.mMode;
        request.mPostGame = capture.mFlag;
        request.mCaptureComplete = done;
        graphics->PostTakeScreenshot(&request);
        // The request lives on this stack frame and the graphics thread writes into it, so the
        // function must not go on before the event is set. The wait has no timeout.
        done->Wait(0xFFFFFFFFul);
        TSScheduler::DestroyEvent(done);
        // Read only after the wait, when the picture has been filled in. The full set of layers is
        // put back last, so the capture cannot include the interface by accident.
        capture.mResult = request.mObject;
        if (leaveOut) graphics->InstallGameRenderObjects();
    };
    s.setMousePointer = [](unsigned long record) { ZVSetMousePointer(record); };
    s.showMousePointer = [](bool shown) {
        if (gRasterizer != nullptr) gRasterizer->ShowMousePointer(shown);
    };
    s.setGameViewRectangle = [](const float r[4]) { ZVSetGameViewRectangle(GERectangle(r[0], r[1], r[2], r[3])); };
    s.centreMouse = [] {
        if (gRasterizer == nullptr || gUIManager == nullptr) return;
        // Half the window's size in each direction: 640 x 480 gives (320, 240).
        gRasterizer->SetMouseScreenLocation(GE2DPoint(static_cast<float>(gUIManager->GetWindowWidth()) / 2.0f,
                                                      static_cast<float>(gUIManager->GetWindowHeight()) / 2.0f),
                                            ScreenID());
    };
    s.pauseSounds = [](bool paused) {
        SEMixer* mixer = SEMixer::GetActiveMixer();
        // Pausing and resuming are not mirror images: the conductor carries on where it was
        // suspended, but one-shot sounds that were stopped are not started again.
        if (paused) {
            if (mixer != nullptr) mixer->GetConductor().Suspend();
            if (gSoundManager != nullptr) gSoundManager->StopAllOneShotSounds();
        } else if (mixer != nullptr) {
            mixer->GetConductor().Resume();
        }
    };
}

long RunInterfaceLoop(const UWideString&)
{
    if (!Objects().mDisplayUp || gUIManager == nullptr) return 1;
    // An existing graphics object is reused, so entering the loop a second time does not start
    // another thread.
    if (gGraphics == nullptr) {
        gGraphics = gMakeGraphicsThread(gUIManager);
        if (gGraphics == nullptr) return 1;
    }
    // Remembers who created the interface; one that was there before the call is left for its
    // owner at the end.
    const bool made = gUserInterface == nullptr;
    if (made) gUserInterface = new ZVUserInterface;
    gUserInterface->SetUIManager(gUIManager);
    InstallInterfaceServices(*gUserInterface);
    ZVStartPlaySession(true);
    ZVInstallGameLifecycle(*gUserInterface);
    ZVInstallPlayWiring(*gUserInterface);
    // A form may already be in front, for example from a command-line start, and must not be
    // covered by the menu.
    if (gUIManager->GetCurrentForm() == nullptr) ShowMainMenu(false);
    // What the player types (and composes) reaches the form in front while
    // the loop runs.
    UIWindowTextInput textInput(gUIManager);
    // Blocks until the interface ends. Everything after it is teardown, whose order matters: game,
    // drawing, wiring, session, then the interface itself.
    const long result = ZVRunUserInterface();
    // A game still running when the program quits ends as a game left does:
    // nothing of it outlives the tables it uses. So does the editor's world
    // (its map, effects and goal marker hold textures of the display's
    // manager), which the editor holds without a running game.
    if (gUserInterface->mGameRunning || gUserInterface->mInEditor) gUserInterface->LeaveGame(0);
    // The graphics thread finishes the frame it draws before the wiring its
    // layers and the in-game form's panels read goes away.
    if (gGraphics != nullptr) gUserInterface->PauseRenderingAndWait();
    ZVRemovePlayWiring();
    ZVStopPlaySession();
    if (made) {
        delete gUserInterface;
        gUserInterface = nullptr;
    }
    return result;
}

// Hosting (0) or joining an address (2) from the command line.
void StartNetworkFromCommandLine(uint32_t mode, const UWideString& playerName, const UWideString& target)
{
    ShowMainMenu(false);
    if (gUIManager != nullptr) {
        if (UIForm* menu = gUIManager->GetFormByID(ZVFirstFrontEndForm(*gUIManager))) {
            // Opens the multiplayer screen by running the menu's own event on it, so the form
            // stack looks as if the player had chosen it.
            ZVUIEMSEMultiPlayer open;
            open.ProcessEvent(menu, nullptr);
        }
    }
    // The name is stored in the settings and written out at once, so it also replaces the player's
    // saved name for later runs.
    gRegistrySettings.mPlayerName = playerName;
    ZVRegistrySettings::WriteAll();
    // Set in both places: the global serves a manager made later, the field below one that already
    // exists and has copied the old value.
    ZVSetCommandLineNetworkStart(true);
    if (gUIManager != nullptr) gUIManager->mStartedFromCommandLine = true;
    // The queue keeps a reference of its own.
    auto* action = new ZVAJoinOrHostAGame(mode, playerName, target, UWideString(), true);
    ZVActionQueue::Add(action);
    // Drops the creating reference, leaving the queue's as the one that keeps the action alive.
    action->Dereference();
}

} // namespace

// A replaceable function, so another graphics object can be supplied. Returning null makes
// RunInterfaceLoop give up with 1.
std::function<RTSGraphics*(UIManager* manager)> gMakeGraphicsThread = [](UIManager* manager) -> RTSGraphics* {
    ZVGraphics* graphics = ZVStartGraphicsThread(gRasterizer, ScreenID(), manager);
    // The front end draws the interface alone; a game installs its layers.
    if (gGameRenderObjects.mUserInterface != nullptr) graphics->PostAddRenderObject(gGameRenderObjects.mUserInterface);
    // Frames are paced to the display's refresh, or to 60 a second.
    graphics->SetFrameInterval(16);
    return graphics;
};

std::function<void()> gCreateRenderObjects;

// Prefers the main menu; otherwise takes the lowest form id present, so ids 30, 12 and 20 give 12.
// Returns 0 when the manager holds no forms.
unsigned long ZVFirstFrontEndForm(const UIManager& manager)
{
    if (manager.GetFormByID(kzvMainMenuFormID) != nullptr) return kzvMainMenuFormID;
    unsigned long first = 0;
    bool found = false;
    for (unsigned long i = 0; i < manager.GetFormArraySize(); ++i) {
        const UIForm* form = manager.GetFormObject(i);
        if (form == nullptr) continue;
        // The found flag lets the first form in regardless of its id; compared with the initial 0
        // alone, no id could ever be lower.
        if (!found || form->GetFormID() < first) first = form->GetFormID();
        found = true;
    }
    return first;
}

namespace {

// The loading picture's window, painted by the main thread between the
// start-up steps.
platform::window::PictureWindow& LoadingWindow()
{
    // One window shared by all the seams below, so the picture loaded by one call is there for the
    // next to open and paint. It is made on first use.
    static platform::window::PictureWindow window;
    return window;
}

void InstallLoadingScreenSeams()
{
    ZVLoadingScreenSeams& s = ZVGetLoadingScreenSeams();
    // The picture lies beside the program.
    s.loadPicture = [](const std::string& fileName, int32_t& width, int32_t& height) {
        std::string native;
        const UWideString path = gStartupVolume + gStartupDirectory + UWideString(fileName.c_str());
        // If the path cannot be turned into a native one, the load is not attempted and the result
        // is false.
        return PFPath::ToNative(static_cast<const char*>(path), native) &&
               LoadingWindow().LoadPicture(native, width, height);
    };
    s.getDesktopSize = [](int32_t& width, int32_t& height) { LoadingWindow().GetDesktopSize(width, height); };
    // The two size arguments are ignored, since only the position is passed on.
    s.openWindow = [](int32_t x, int32_t y, int32_t, int32_t) { return LoadingWindow().Open(x, y); };
    s.pumpWindow = [] { return LoadingWindow().Paint(); };
    s.closeWindow = [] { LoadingWindow().Close(); };
}

} // namespace

// Gives other code access to the helper, which is local to the unnamed namespace.
void ZVFollowWindowSize() { FollowWindowSize(); }

void ZVInstallScreenSeams()
{
    InstallLoadingScreenSeams();
    // Pictures of the screens are found on the data path once the saves in
    // progress are written.
    ZVUIBMapBackground::sFindDataFile = [](const UWideString& name, FSFileSpec& out) {
        return ZVFindFileInDataPath(name, UWideString(""), out);
    };
    ZVStartupSeams& seams = ZVGetStartupSeams();
    seams.initializeGraphics = InitializeGraphics;
    seams.initializeSounds = ZVInitSounds;
    seams.createScreenObjects = CreateScreenObjects;
    seams.playIntroMovies = PlayIntroMovies;
    seams.runInterfaceLoop = RunInterfaceLoop;
    ZVCommandLineActions& actions = ZVGetCommandLineActions();
    // The command-line actions are filled only where empty, so one installed earlier wins. The
    // start-up seams above are overwritten without a test.
    if (!actions.showMainMenu) actions.showMainMenu = ShowMainMenu;
    if (!actions.hostGame)
        actions.hostGame = [](const ZVCommandLineWords& w) { ZVHostGameFromCommandLine(w.mPlayerName, w.mGameName); };
    if (!actions.joinGame)
        actions.joinGame = [](const ZVCommandLineWords& w) { ZVJoinGameByAddress(w.mPlayerName, w.mAddress); };
    if (!actions.loadGame)
        actions.loadGame = [](const UWideString& name) {
            ZVLoadGameFromCommandLine(name, [](const UWideString& file) {
                // The save services are looked up when the load runs, so hosting may be wired up
                // after this function; while it is not, the file is dropped silently.
                const ZVSaveServices& save = ZVGetSaveServices();
                if (save.hostLoadedGame) save.hostLoadedGame(file, 2);
            });
        };
}

void ZVHostGameFromCommandLine(const UWideString& playerName, const UWideString& gameName)
{
    StartNetworkFromCommandLine(0, playerName, gameName);
}

void ZVJoinGameByAddress(const UWideString& playerName, const UWideString& address)
{
    StartNetworkFromCommandLine(2, playerName, address);
}
