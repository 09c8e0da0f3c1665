#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVPlayWiringComputerPlayers.h"
#include "halvenmoor/shell/ZVPlayWiringEditor.h"

#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/editor/ZVSEEvents.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEFileTransfer.h"
#include "corvane/network/NEMessage.h"
#include "corvane/network/NEProtocol.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/network/NESynchronousClient.h"
#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/error/ESError.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/comms/ZVLobbyChat.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMainGameKeyEvents.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/screens/ZVUIHotKeys.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "corvane/ui/UIControl.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVGraphicsSetup.h"
#include "halvenmoor/effects/ZVAmbientSoundManager.h"
#include "halvenmoor/render/ZVRenderObject.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVUnitLayers.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUIChatBox.h"
#include "halvenmoor/screens/ZVUICredits.h"
#include "halvenmoor/screens/ZVUICustomHotKeysForm.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/screens/ZVUIDiplomacy.h"
#include "halvenmoor/screens/ZVUIInGameGraphs.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/screens/ZVUIPostGame.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"
#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/sound/SESoundManager.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbyLoad.h"
#include "halvenmoor/screens/ZVUIReplay.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameSetup.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/shell/ZVNetworkSave.h"
#include "halvenmoor/shell/ZVPlayWiringCamera.h"
#include "halvenmoor/shell/ZVPlayWiringOnline.h"
#include "halvenmoor/shell/ZVPlayWiringPause.h"
#include "halvenmoor/shell/ZVPlayWiringEvents.h"
#include "halvenmoor/shell/ZVPlayWiringScenario.h"
#include "halvenmoor/shell/ZVPlayWiringRender.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/shell/ZVPlayWiringUnits.h"
#include "halvenmoor/shell/ZVPlayWiringHUD.h"
#include "halvenmoor/shell/ZVPlayWiringNetwork.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/ZVRecordedGamePlayback.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/world/ZVDisplayModes.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/simulation/RTSPhysics.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVRandomMapTypeForm.h"
#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldStart.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/shell/ZVReplaceFile.h"
#include "platform/paths/PFPath.h"

namespace {

// The host machine's own slot and the slot of every machine.
constexpr uint8_t kHostSlot = 254;
constexpr uint8_t kAllSlots = 255;

std::unique_ptr<ZVWorldClickScene> sClickScene;

ZVServer* Host()
{
    NESynchronousCommunications* c = ZVGetCommunications().mObject;
    return c != nullptr && c->IsServer() ? static_cast<ZVServer*>(c) : nullptr;
}

// Hands a copy of a message to the communications object (it takes the
// copy's reference); a message without a communications object is dropped.
long SendCopy(const NEMessage& message, uint8_t toSlot)
{
    NESynchronousCommunications* c = ZVGetCommunications().mObject;
    if (c == nullptr) return 9;
    std::vector<unsigned char> bytes(message.ExportSize());
    const uint32_t size = message.ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
    NEMessage* copy = NEMessage::ConvertMemoryToMessage(bytes.data(), size);
    if (copy == nullptr) return 9;
    return c->ProcessGuaranteedLocalUserInput(copy, toSlot);
}

// The holder tells the interface's input and the simulation (its publish
// callback, ZVPlayWiringNetwork.cpp): nothing reads the old object once the
// global names the new one.
void ReplaceCommunications(NESynchronousCommunications* next) { ZVGetCommunications().Replace(next); }

// ---- the random map ------------------------------------------------------------

// The lobby offers the first map type when the one the settings keep is
// not in the list.
void ChooseKnownMapType()
{
    if (ZVRandomMap::GetMapTypeCount() == 0) return;
    TSReadWriteLock* lock = gGameOptions.GetLock();
    if (lock != nullptr) lock->WriteLock();
    size_t index = 0;
    if (ZVRandomMap::FindMapType(gGameOptions.mMapType, index) != 0) {
        ZVRandomMapType type;
        if (ZVRandomMap::GetMapType(0, type)) gGameOptions.SetMapType(type.mName);
    }
    if (lock != nullptr) lock->WriteUnlock();
}

// ---- the local host ---------------------------------------------------------

NESynchronousCommunications* MakeLocalHost(const UWideString& gameName) { return ZVMakePlayHost(gameName, false); }

// The single-player screen's host: record 0 becomes the local player's
// through the host's own request, and the lobby opens.
// A host of this machine alone in place of the communications object; null
// when it could not start.
ZVServer* ReplaceWithLocalHost(const UWideString& gameName)
{
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mMultiplayer = false;
    }
    ReplaceCommunications(nullptr);
    auto* host = static_cast<ZVServer*>(MakeLocalHost(gameName));
    if (host != nullptr) ReplaceCommunications(host);
    return host;
}

// The host of a new game, which takes its own record; null when it could
// not start.
ZVServer* StartLocalHost(const UWideString& playerName)
{
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[0].mPlayerType = kzvRecordOpen;
    }
    ZVServer* host = ReplaceWithLocalHost(playerName);
    if (host == nullptr) return nullptr;
    host->ProcessLocalUserInput(new NEMClientConnectionRequest(playerName, ZVServer::GetVersionText(), 0, false,
                                                               UWideString(), 0, 0, 0),
                                kHostSlot);
    if (host->GetSlotOfRecord(0) != kHostSlot) {
        ReplaceCommunications(nullptr);
        return nullptr;
    }
    return host;
}

bool HostLocalGame(const UWideString& playerName)
{
    ChooseKnownMapType();
    if (StartLocalHost(playerName) == nullptr) return false;
    if (gUserInterface != nullptr && gUIManager != nullptr)
        gUserInterface->PostPushForm(gUIManager->GetFormByID(kzvFormLobby), true);
    return true;
}

// ---- the scenario editor ---------------------------------------------------------

// The editor's own game: a host of this machine alone whose loaded world the
// interface shows in the editor form (its loading path sees the editor
// flag), and the files the editor writes and reads.
// Set when a start message reached this machine's loading.
std::atomic<uint32_t> sStartsBegun{0};
// The editor's start is sent again every 1.5 s until its loading begins.
constexpr int kEditorStartAttempts = 40;

void SendEditorStart(void*)
{
    if (Host() == nullptr) {
        ZVPlayTrace("editor start without a host");
        return;
    }
    const long sent = SendCopy(ZVMStartLoading(1, static_cast<uint32_t>(std::time(nullptr)), nullptr), kAllSlots);
    ZVPlayTrace("editor start sent " + std::to_string(sent));
}

// Where a game is left for: the main menu (with the summary of a decided
// game), or the menu the game was started from, under it on the stack.
enum class ZVLeaveTo { MainMenu, MainMenuWithSummary, MenuBelow };
void LeaveToMainMenu(ZVUserInterface& ui, ZVLeaveTo to = ZVLeaveTo::MainMenuWithSummary);

// Set from the editor's test play until its game begins loading; then
// whether the game running is that test (Shift+F5 goes back to the editor).
std::atomic<bool> sTestPlayStarting{false}, sTestPlaying{false};

void HostEditorGame();

void StartEditorGameNow(void*)
{
    // The editor's own game, not the one the menus last set up: sixteen
    // player slots, the first this machine's human player.
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        ZVSetEditorGameOptions(gGameOptions);
    }
    ChooseKnownMapType();
    HostEditorGame();
}

// Back from the editor's test game: the game is left as for the menus and
// the editor opens the test scenario as it was saved.
void ReturnToEditorNow(void*)
{
    if (gUserInterface == nullptr) return;
    const UWideString name = ZVSETestFileName();
    ZVPlayTrace(std::string("back to the editor ") + static_cast<const char*>(name));
    LeaveToMainMenu(*gUserInterface, ZVLeaveTo::MenuBelow);
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mGameKind = 1;
        gGameOptions.SetMapType(name);
        gGameOptions.mMultiplayer = false;
    }
    HostEditorGame();
}

// The editor's host of this machine alone, loading the map the game
// options name.
void HostEditorGame()
{
    UWideString name;
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        name = gGameOptions.mPlayerOptions[0].mPlayerName;
    }
    if (name.GetLength() == 0) name = UWideString("ZVName");
    ZVServer* host = StartLocalHost(name);
    if (host == nullptr) {
        ZVWorld::SetSightSwitch(true);
        ZVPlayTrace("editor host not started");
        ZVShowMessage(ZVScreenText(kzvHostNotStartedText));
        return;
    }
    if (gUserInterface != nullptr) gUserInterface->mInEditor = true;
    // The world loaded next is the editor's (its slots filled), whether
    // the editor opens or comes back from a test play.
    if (gUIManager != nullptr) gUIManager->mInEditor = true;
    // The editor's world counts no sight from its first load on (the world
    // there now is replaced by it).
    ZVWorld::SetSightSwitch(false);
    ZVPlayTrace("editor");
    host->SetStarting(true);
    host->StartLoading();
    // The new host may not yet take the start (its own player joins on its
    // threads, which on a busy machine takes a while): it is sent again,
    // for a minute at most, until the loading has begun.
    const uint32_t begun = sStartsBegun.load();
    SendEditorStart(nullptr);
    std::thread([begun] {
        for (int attempt = 0; attempt < kEditorStartAttempts && sStartsBegun.load() == begun; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            if (sStartsBegun.load() != begun || gUserInterface == nullptr) return;
            auto* call = new ZVUICallback;
            call->mFunction = &SendEditorStart;
            gUserInterface->PostCallbackUnlessFormOnStack(nullptr, call);
        }
    }).detach();
}

// The menu's event runs inside the form update; the host starts after it,
// from the interface's own loop.
void StartEditorGame(ZVUIManager&)
{
    ZVPlayTrace("editor asked");
    if (gUserInterface == nullptr) return;
    auto* call = new ZVUICallback;
    call->mFunction = &StartEditorGameNow;
    gUserInterface->PostCallbackUnlessFormOnStack(nullptr, call);
}

void InstallEditorServices()
{
    ZVUIManager::sStartEditorGame = &StartEditorGame;
    ZVInstallEditorLists();
    // The scenario plays its previews, and keeps its class media, while the
    // editor is open.
    ZVScenarioManager::sIsEditorOpen = [] { return gInScenarioEditor; };
    // The editor's new cameras stand where the view is.
    ZVScenarioManager::sCreateCameraUnit = [] { return ZVSECreateCameraUnit(); };
    ZVScenarioEditorServices& s = ZVGetScenarioEditorServices();
    s.setGameViewRectangle = [](const GERectangle& rectangle) { ZVSetGameViewRectangle(rectangle); };
    s.confineMouse = [](const GERectangle& area) {
        const auto screen = static_cast<unsigned long>(std::max(gRegistrySettings.mScreenID, 0));
        if (gRasterizer != nullptr && screen < gRasterizer->GetScreenCount())
            gRasterizer->SetMouseBoundingRectangle(area, screen);
    };
    s.clearToBlack = [](const GERectangle& area) {
        const auto screen = static_cast<unsigned long>(std::max(gRegistrySettings.mScreenID, 0));
        if (gRasterizer != nullptr && screen < gRasterizer->GetScreenCount())
            gRasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), &area, screen);
    };
    s.showWorld = [] {
        if (gGraphicsThread != nullptr) gGraphicsThread->InstallGameRenderObjects();
    };
    // The full-screen pages: the interface alone is drawn, over its own
    // full picture.
    s.hideWorld = [] {
        if (gGraphicsThread == nullptr) return;
        gGraphicsThread->PostRemoveAllRenderObjects();
        if (gGameRenderObjects.mUserInterface != nullptr)
            gGraphicsThread->PostAddRenderObject(gGameRenderObjects.mUserInterface);
    };
    s.saveGame = [](const UWideString& folder, const UWideString& name, UWideString& error) {
        const long result = ZVSaveGame(name, static_cast<uint32_t>(std::time(nullptr)), true, folder, true);
        ZVPlayTrace(std::string("editor saved ") + static_cast<const char*>(name) + " " + std::to_string(result));
        if (result != 0) error = gLoadSaveErrorMessage;
        return result == 0;
    };
    // The objects a painted terrain scatters: player 0's, where the class
    // may stand.
    ZVSEAPaintTerrain::sCanPlace = [](int32_t classId, int32_t x, int32_t y) {
        return ZVUUIsTilePlaceable(gWorld.GetPlayer(0), classId, x, y, true, 0, false);
    };
    ZVSEAPaintTerrain::sPlace = [](int32_t classId, int32_t x, int32_t y) {
        ZVUnitClass* unitClass = ZVGetUnitClass(classId);
        return unitClass != nullptr && unitClass->CreateUnit(x, y, 0, false, nullptr, 0.0f) != nullptr;
    };
    s.replaceFile = [](const UWideString& name, const std::string& bytes) {
        std::string native;
        const UWideString path = gStartupVolume + gStartupDirectory + name;
        if (!PFPath::ToNative(static_cast<const char*>(path), native)) return false;
        return ZVReplaceFile(native, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == 0;
    };
    // A new map of the editor replaces the world's map the same way.
    s.releaseWorldRendering = [] {
        if (gGraphicsThread == nullptr) return;
        gGraphicsThread->PostReleaseWorldRendering();
        gGraphicsThread->SynchronizeWithGraphicsThread(false);
    };
    s.initializeWorldRendering = [] {
        if (gGraphicsThread == nullptr) return;
        gGraphicsThread->PostInitializeWorldRendering();
        gGraphicsThread->InstallGameRenderObjects();
    };
    // The world's render data go before the world they point into is
    // replaced, and are made again for the loaded one.
    s.loadGame = [](const UWideString& folder, const UWideString& name, UWideString& error) {
        if (gGraphicsThread != nullptr) {
            gGraphicsThread->PostReleaseWorldRendering();
            gGraphicsThread->SynchronizeWithGraphicsThread(false);
        }
        const long result = ZVLoadGame(name, true, true, folder, false);
        if (gGraphicsThread != nullptr) {
            gGraphicsThread->PostInitializeWorldRendering();
            gGraphicsThread->InstallGameRenderObjects();
        }
        ZVPlayTrace(std::string("editor loaded ") + static_cast<const char*>(name) + " " + std::to_string(result));
        if (result != 0) error = gLoadSaveErrorMessage;
        return result == 0;
    };
    // The test play starts from the world as the editor shows it (the
    // editor's test job runs outside the world's locks).
    s.prepareForTestPlay = [] {
        TSReadWriteLock* lock = gWorld.GetLock();
        if (lock != nullptr) lock->WriteLock();
        gWorld.PrepareForTestPlay();
        // The test play's units see as a loaded game's do.
        gWorld.SetSightCounted(true);
        if (lock != nullptr) lock->WriteUnlock();
    };
    // A scenario's test play: the editor is left as for its menu, and the
    // test file it has just written is played as a scenario picked from the
    // single-player screens is (the game's end leads to the main menu). A
    // saved game's test (no file) has no game to start from yet.
    s.startTestPlay = [](const UWideString& testFile) {
        if (gUserInterface == nullptr || testFile.GetLength() == 0) return;
        std::string name(static_cast<const char*>(testFile));
        if (const size_t slash = name.find_last_of("\\/"); slash != std::string::npos) name = name.substr(slash + 1);
        ZVPlayTrace("test play " + name);
        sTestPlayStarting = true;
        ZVWorld::SetScenarioEditorMode(false);
        if (gUIManager != nullptr) gUIManager->mInEditor = false;
        gUserInterface->mInEditor = false;
        ZVWorld::SetSightSwitch(true);
        LeaveToMainMenu(*gUserInterface, ZVLeaveTo::MenuBelow);
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = gRegistrySettings.mGameOptions;
            gGameOptions.mGameKind = 1;
            gGameOptions.SetMapType(UWideString(name.c_str()));
            gGameOptions.mMultiplayer = false;
        }
        if (ZVGetSaveServices().hostLoadedGame) ZVGetSaveServices().hostLoadedGame(UWideString(name.c_str()), 1);
    };
    // The editor's world was never played: no summary follows it, and the
    // editors menu it was opened from comes back.
    s.leaveToFrontEnd = [] {
        if (gUserInterface != nullptr) LeaveToMainMenu(*gUserInterface, ZVLeaveTo::MenuBelow);
    };
}

// ---- starting the game --------------------------------------------------------

// The seed of the game last begun: a restart begins the same game again.
std::atomic<uint32_t> sLastStartSeed{0};

void BeginLoading(const ZVMStartLoading& start)
{
    ++sStartsBegun;
    sLastStartSeed = start.mRandomSeed;
    sTestPlaying = sTestPlayStarting.exchange(false);
    // A game's units count their sight; the editor's world counts none.
    const bool editorWorld = gUserInterface != nullptr && gUserInterface->mInEditor;
    ZVWorld::SetSightSwitch(!editorWorld);
    // A game is played, whatever the editor last left set.
    if (!editorWorld) ZVWorld::SetScenarioEditorMode(false);
    {
        TSReadWriteLock* from = gGameOptions.GetLock();
        TSReadWriteLock* to = gWorld.mGameOptions.GetLock();
        if (from != nullptr) from->ReadLock();
        const ZVGameOptions options = gGameOptions;
        if (from != nullptr) from->ReadUnlock();
        if (to != nullptr) to->WriteLock();
        gWorld.mGameOptions = options;
        if (to != nullptr) to->WriteUnlock();
    }
    gWorld.SetRandomSeed(start.mRandomSeed);
    // Online, the game's match key goes to the online object alone.
    if (start.mMatchKey[0] != '\0') {
        if (ZVGameSpy::Access online = ZVGameSpy::Acquire())
            online->SetMatchKey(std::string(start.mMatchKey, strnlen(start.mMatchKey, sizeof start.mMatchKey)));
    }
    // The session's humans, as the start counted them: the host tells every
    // machine which slot controls each human player only when there are
    // two or more (without it no machine runs a joined player's orders),
    // and compares the machines' checksums and counts removals by it.
    if (NESynchronousCommunications* c = ZVGetCommunications().mObject) {
        c->SetNumHumanPlayers(start.mHumanPlayers);
        if (start.mHumanPlayers > 1) c->SetIsMultiplayerSession(true);
    }
    ZVAwaitFirstPlayTick();
    ZVPlayTrace("humans " + std::to_string(start.mHumanPlayers));
    ZVPlayTrace("loading");
    if (gUserInterface != nullptr) gUserInterface->PostStartLoading();
    if (gDataPreLoading != nullptr) gDataPreLoading->PostPreload(nullptr, false);
}

void ShowLoadedGame()
{
    // The world's render data are made while rendering is held; the game's
    // layers go in as the in-game form opens.
    if (gGraphicsThread != nullptr) {
        gGraphicsThread->PostInitializeWorldRendering();
        gGraphicsThread->InstallGameRenderObjects();
    }
    if (gUserInterface != nullptr) gUserInterface->Post(kzvuiLoadingFinished, 0, 0);
}

// ---- leaving the game -----------------------------------------------------------

void LeaveToMainMenu(ZVUserInterface& ui, ZVLeaveTo to)
{
    UIManager* manager = ui.GetUIManager();
    auto* game = dynamic_cast<ZVUIManager*>(manager);
    if (manager == nullptr) return;
    // The menu and its question close; the game's end pops the in-game form.
    if (game != nullptr && game->mInGameForm != nullptr && manager->IsFormOnStack(game->mInGameForm))
        manager->PopTo(game->mInGameForm, false);
    const ZVPhysics* physics = ZVGetPlaySimulation();
    ZVPlayTrace("steps " + std::to_string(physics != nullptr ? physics->GetStepCount() : 0) + " ticks " +
                std::to_string(Host() != nullptr ? Host()->GetCurrentCommunicationsTick() : 0) + " released " +
                std::to_string(physics != nullptr ? physics->GetReleasedStepBound() : 0));
    if (ZVServer* host = Host(); host != nullptr && host->GetPlaybackPrepared() && host->GetRecordPlayback() != nullptr) {
        const NERecordPlayback& playback = *host->GetRecordPlayback();
        ZVPlayTrace("played back " + std::to_string(playback.GetPlaybackRecordCount()) + " records, result " +
                    std::to_string(playback.GetPlaybackResult()));
    }
    // The replay controls name the playback, which goes with its host; a
    // playback's hidden fog of war does not outlive it.
    ZVGetReplayServices() = ZVReplayServices();
    ZVMap::SetFogOfWarShown(true);
    ZVMiniMap::sFogDisabled = false;
    ZVLeaveSessionAtOnce();
    ui.LeaveGame(0);
    ReplaceCommunications(nullptr);
    // The game's form has gone from the stack (or goes once its closing
    // transition ends): a menu left below it stays when that is asked for.
    // Popping to the main menu from there would take that menu too, once the
    // closing transition had ended, behind the player's back.
    UIForm* menu = manager->GetFormByID(ZVFirstFrontEndForm(*manager));
    // An online game goes back to the chat lobby it was hosted or joined
    // from: the summary comes over it, and the room's answers that come
    // meanwhile find the lobby on the stack instead of pushing it again.
    if (UIForm* lobby = manager->GetFormByID(kzvFormOnlineLobby); lobby != nullptr && manager->IsFormOnStack(lobby))
        menu = lobby;
    if (menu != nullptr && (to != ZVLeaveTo::MenuBelow || manager->GetFormCount() == 0)) {
        if (manager->IsFormOnStack(menu))
            manager->PopTo(menu, true);
        else
            manager->Push(menu, true);
    }
    // A game that was decided for this machine ends on its summary, over the
    // menu it goes back to.
    if (to == ZVLeaveTo::MainMenuWithSummary && ZVPGSShowsAfterGame(gWorld.mGameSummary)) {
        if (UIForm* summary = manager->GetFormByID(kzvFormPostGame)) {
            manager->Push(summary, true);
            ZVPlayTrace("post-game summary");
        }
    }
    ZVPlayTrace("left");
}

// The in-game form's replay controls: during a playback the record-controls
// button blinks until its first use binds and shows the eight controls, which
// show the remembered replay settings; the restart plays the recording again.
// Out of a playback all nine stay hidden.
void SetUpReplayControls(bool playback)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->mInGameForm : nullptr;
    if (form == nullptr) return;
    // The graphics thread copies the form under the interface lock.
    gUIManager->LockUIForCopyData();
    struct Unlock {
        ~Unlock() { gUIManager->UnlockUIForCopyData(); }
    } unlock;
    for (unsigned long index = kzvReplayRestart; index <= kzvReplayPlayer; ++index)
        if (UIControl* control = form->GetControl(index)) control->SetDisplayMode(0);
    if (!playback) return;
    if (UIControl* button = form->GetControl(kzvReplayRecordControls)) {
        button->SetDisplayMode(1);
        if (auto* blinking = dynamic_cast<UIBlinkingButton*>(button)) blinking->SetIsBlinking(true);
        ZVBindTrigger(button, kzvTriggerReleased, new ZVUIEMGToggleRecordControls);
    }
    // The viewed player's box lists the recording's players (line n is
    // player n + 1); a player is viewed by making it the local one.
    if (auto* combo = dynamic_cast<UIComboBox*>(form->GetControl(kzvReplayPlayer))) {
        combo->DeleteAllEntries();
        ZVReadHold hold(gWorld.GetLock());
        for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i) {
            const RTSPlayer* player = gWorld.GetPlayer(i);
            combo->AppendLine(player != nullptr ? player->GetName() : UWideString());
        }
    }
    ZVReplayServices& replay = ZVGetReplayServices();
    replay.canView = [](uint32_t number) { return number > 0 && gWorld.GetPlayer(number) != nullptr; };
    replay.makeLocal = [](uint32_t number) {
        // Under the world's write lock (the interface's action pass).
        if (gWorld.GetPlayer(number) == nullptr) return;
        gWorld.mLocalPlayer = number;
        for (uint32_t i = 0; i < krtsPlayerTableSize; ++i)
            if (auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i))) player->SetLocal(i == number);
        ZVPlayTrace("viewed player " + std::to_string(number));
    };
    ZVApplyReplaySettings(form);
    replay.restartRecording = [] {
        UWideString file;
        {
            ZVReadHold hold(gGameOptions.GetLock());
            file = gGameOptions.mMapType;
        }
        ZVPlayTrace(std::string("restart playback ") + static_cast<const char*>(file));
        if (gUserInterface != nullptr)
            gUserInterface->Post(kzvuiLoadSavedGameInGame, reinterpret_cast<uintptr_t>(new UWideString(file)), 5);
    };
    replay.backToMenus = [] {
        if (gUserInterface != nullptr) gUserInterface->Post(kzvuiLeaveToMainMenu, 0, 0);
    };
}

void OpenInGameMenu()
{
    if (gUIManager == nullptr || gUserInterface == nullptr) return;
    UIForm* menu = gUIManager->GetFormByID(kzvFormInGameMenu);
    ZVPlayTrace(menu == nullptr ? "no in-game menu" : "in-game menu");
    if (menu == nullptr || gUIManager->IsFormOnStack(menu)) return;
    ZVBindFormOpenEvent(menu, new ZVUIEMGOEOpenOptionsScreen);
    gUserInterface->PostPushForm(menu, true);
}

// ---- the services ---------------------------------------------------------------

// The number of the file's players the match counts (its header's count
// less the host's own entry).
uint32_t MatchedSlots(uint32_t playerCount) { return playerCount > 0 ? playerCount - 1 : 0; }

// The file the lobby took over last, sent to each joined machine.
FSFileSpec sLobbyFile;
uint32_t sLobbyFileValue = 0;

void InstallLobbyLoadServices()
{
    ZVLobbyLoadServices& l = ZVGetLobbyLoadServices();
    l.loadFile = [](const UWideString& folder, const UWideString& file, ZVGameOptions& options,
                    uint32_t& playerCount) -> long {
        ZVPSaveGameHeader header;
        FSFileSpec found;
        const long result = ZVReadLobbyGameFile(folder, file, header, found);
        ZVPlayTrace("lobby load " + std::string(static_cast<const char*>(file)) + " " + std::to_string(result));
        if (result != 0) return result;
        options = header.mGameOptions;
        playerCount = header.mPlayerCount;
        sLobbyFile = found;
        sLobbyFileValue = header.mSaveStamp;
        return 0;
    };
    l.matchPlayers = [](const ZVGameOptions& file, const ZVGameOptions& lobby, uint32_t playerCount,
                        std::vector<UWideString>& names) {
        return ZVCheckSavedGamePlayers(file.mPlayerOptions.data(), lobby, false, names, MatchedSlots(playerCount));
    };
    l.abortTransfer = [](uint32_t handle) {
        if (ZVServer* host = Host()) host->AbortXfer(handle);
    };
    // The file goes to the machine that holds the lobby slot (0: none
    // started).
    l.startTransfer = [](uint32_t slot) -> uint32_t {
        ZVServer* host = Host();
        if (host == nullptr || slot >= kzvMaxPlayers) return 0;
        const uint8_t machine = host->GetSlotOfRecord(static_cast<uint8_t>(slot));
        uint32_t handle = 0;
        if (machine == kneSlotAll || machine == kneSlotHost ||
            host->XferFileToClient(sLobbyFile, sLobbyFileValue, machine, handle, false) != 0)
            return 0;
        ZVPlayTrace("lobby transfer to " + std::to_string(slot) + " " + std::to_string(handle));
        return handle;
    };
    l.sendGuaranteed = [](const ZVMessage& message) { SendCopy(message, kAllSlots); };
    // The start of a loaded game reads and matches its file once more (the
    // caller holds the options' read lock); names that do not match come
    // back with -1.
    ZVGetLobbyServices().checkLoadedGame = [](int32_t gameType, const UWideString& file,
                                              std::vector<UWideString>& why) -> long {
        ZVPSaveGameHeader header;
        FSFileSpec found;
        const long result =
            ZVReadLobbyGameFile(UWideString(gameType == 1 ? "Scenarios\\" : "Saved Games\\"), file, header, found);
        if (result != 0) return result;
        header.mGameOptions.mGameKind = gameType;
        return ZVCheckSavedGamePlayers(header.mGameOptions.mPlayerOptions.data(), gGameOptions, true, why,
                                       MatchedSlots(header.mPlayerCount))
                   ? 0
                   : -1;
    };
}

void InstallLobbyServices()
{
    InstallLobbyLoadServices();
    ZVLobbyServices& s = ZVGetLobbyServices();
    s.isHost = [] { return Host() != nullptr; };
    s.send = [](const ZVMessage& message) { SendCopy(message, kAllSlots); };
    s.sendGuaranteed = [](const ZVMessage& message) { SendCopy(message, kAllSlots); };
    s.hostStarting = [] {
        if (ZVServer* host = Host()) {
            host->SetStarting(true);
            host->StartLoading();
        }
    };
    // The host leaving its lobby tells every joined machine first; a
    // client tells the host, which frees its row at once.
    s.hostLeaves = [] {
        if (ZVServer* host = Host()) host->RemovePlayer(kneSlotHost, false, true);
        ReplaceCommunications(nullptr);
    };
    s.clientLeaves = [] {
        if (auto* client = dynamic_cast<NESynchronousClient*>(ZVGetCommunications().mObject);
            client != nullptr && ZVGetCommunications().IsClient() && client->GetConnection() != nullptr) {
            client->DisconnectFromXfer();
            client->ProcessLocalUserInput(new NEMClientDisconnectionNotification(false), kneSlotAll);
        }
        ReplaceCommunications(nullptr);
    };
    s.storeGameOptions = [](const ZVGameOptions& options) { gRegistrySettings.mGameOptions = options; };
    // The map type picked on the random-map type form goes to every machine.
    ZVGetRandomMapFormServices().send = [](int32_t kind, size_t index, const UWideString& name) {
        SendCopy(ZVMGameOptions(static_cast<uint32_t>(kind), static_cast<uint32_t>(index), name), kAllSlots);
    };
}

// The in-game form's dialog and toggle keys.
void InstallInGameKeyServices()
{
    ZVInGameKeyServices& k = ZVGetInGameKeyServices();
    k.hasLocalPlayer = [] {
        ZVReadHold hold(gWorld.GetLock());
        return gWorld.GetPlayer(gWorld.mLocalPlayer) != nullptr;
    };
    k.localPlayerIndex = [] { return static_cast<uint32_t>(gWorld.mLocalPlayer); };
    // Shift+F5 of the editor's test game: back to the editor (once the
    // key's handling is over, as the in-game menu's leave runs).
    k.enterScenarioEditor = [] {
        const bool testing = sTestPlaying.exchange(false);
        ZVPlayTrace(std::string("editor key ") + (testing ? "in a test play" : "out of a test play"));
        if (testing && gUserInterface != nullptr) gUserInterface->PostEnterScenarioEditor(1);
    };
    // Ctrl+T of an editor's test game: the terrain's debugging display.
    // The terrain-analysis overlay follows the new label mode.
    ZVAIContinentManager::sTerrainLabelMode = []() -> std::uint32_t {
        auto* terrain = dynamic_cast<ZVROTerrain*>(gGameRenderObjects.mTerrain);
        return terrain != nullptr ? terrain->GetDebugMode() : 0;
    };
    k.stepTerrainDebugMode = [](bool forward) {
        auto* terrain = dynamic_cast<ZVROTerrain*>(gGameRenderObjects.mTerrain);
        if (terrain == nullptr) return;
        terrain->CycleDebugMode(!forward);
        ZVWriteHold hold(gWorld.GetLock());
        gAIContinentManager.BuildTerrainDebugOverlay();
    };
    k.multiplayerSession = [] {
        NESynchronousCommunications* c = ZVGetCommunications().mObject;
        return c != nullptr && c->GetIsMultiplayerSession();
    };
    // A form the data does not lay out is not opened.
    k.pushForm = [](unsigned long id) {
        if (gUIManager == nullptr || gUserInterface == nullptr) return;
        UIForm* form = gUIManager->GetFormByID(id);
        if (form == nullptr || gUIManager->IsFormOnStack(form)) return;
        gUserInterface->PostPushForm(form, true);
    };
    // The chat box opens with the key's target kind (its open event set anew).
    k.openChat = [](uint32_t kind) {
        if (gUIManager == nullptr || gUserInterface == nullptr) return;
        UIForm* form = gUIManager->GetFormByID(kzvFormChat);
        if (form == nullptr || gUIManager->IsFormOnStack(form)) return;
        ZVBindFormOpenEvent(form, new ZVUIECEOpenChat(kind));
        gUserInterface->PostPushForm(form, true);
    };
    k.diplomacyAllowed = [] { return gWorld.mDiplomacyEnabled.load() != 0; };
    k.hostPlayingBack = [] {
        ZVServer* host = Host();
        return host != nullptr && host->GetRecordPlayback() != nullptr &&
               host->GetRecordPlayback()->GetMode() == knerpmPlaying;
    };
    k.toggleTechTreePanel = [] {
        if (gUserInterface != nullptr) gUserInterface->PostToggleTechTreePanel();
    };
    k.storeClockSetting = [](bool shown) { gRegistrySettings.mClockDisplay = shown ? 1 : 0; };

    // The quick saves of F9.
    k.sessionStarted = [] {
        NESynchronousCommunications* c = ZVGetCommunications().mObject;
        return c != nullptr && c->GetNumberOfCTsProcessedInPhysics() > 0;
    };
    k.isHost = [] { return Host() != nullptr; };
    k.text = [](int32_t id) {
        UWideString text;
        if (gUIManager != nullptr && gUIManager->GetStringTable() != nullptr)
            gUIManager->GetStringTable()->GetString(id, text);
        return text;
    };
    k.localTime = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    };
    k.saveGame = [](const UWideString& file) {
        ZVServer* host = Host();
        if (host == nullptr) return false;
        static std::atomic<uint32_t> sRequests{0};
        const auto stamp = static_cast<uint32_t>(std::time(nullptr));
        const long result = host->GetIsMultiplayerSession()
                                ? ZVSaveNetworkGame(*host, file, stamp, false, ++sRequests)
                                : ZVSaveGame(file, stamp, false, UWideString(kzvSavedGamesFolder), true);
        ZVPlayTrace(std::string("quick save ") + static_cast<const char*>(file) + " " + std::to_string(result));
        if (result != 0 && gUIManager != nullptr)
            gUIManager->OpenErrorForm(gLoadSaveErrorMessage, 2, nullptr, nullptr, true, nullptr);
        return result == 0;
    };
    k.rememberQuickSave = [](const UWideString& file) {
        gRegistrySettings.mLastQuickSave = file;
        ZVRegistrySettings::WriteAll();
    };
    k.rememberedName = [](uint32_t kind) {
        if (kind == 1) return gRegistrySettings.mLastQuickSave;
        // The last game saved from the save screen is kept without its
        // extension.
        const std::string name = static_cast<const char*>(gRegistrySettings.mLastGameFile);
        if (name.empty()) return UWideString();
        return UWideString((name.size() > 4 && name.compare(name.size() - 4, 4, ".zvs") == 0 ? name : name + ".zvs").c_str());
    };
    k.loadGame = [](const UWideString& file) {
        FSFileSpec found;
        if (!ZVIsPlainFileName(file) || ZVFindFileInDataPath(file, UWideString("Saved Games\\"), found) != 0) return false;
        if (gUserInterface == nullptr || !ZVCheckFileToStart(UWideString(kzvSavedGamesFolder), file)) return true;
        ZVPlayTrace(std::string("quick load ") + static_cast<const char*>(file));
        gUserInterface->Post(kzvuiLoadSavedGameInGame, reinterpret_cast<uintptr_t>(new UWideString(file)), 0);
        return true;
    };
    k.showError = [](int32_t id) {
        if (gUIManager == nullptr) return;
        UWideString text;
        if (gUIManager->GetStringTable() == nullptr || gUIManager->GetStringTable()->GetString(id, text) != 0)
            text = UWideString(std::to_string(id).c_str());
        gUIManager->OpenErrorForm(text, 2, nullptr, nullptr, true, nullptr);
    };

    // The chat box's line goes to every machine; the local player's
    // observer flag and stored target kind are read under the world lock.
    ZVChatBoxServices& c = ZVGetChatBoxServices();
    c.send = [](const ZVMessage& message) { SendCopy(message, kAllSlots); };
    c.isObserver = [] {
        ZVReadHold hold(gWorld.GetLock());
        const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
        return local != nullptr && local->GetIsObserver();
    };
    c.storedKind = [] {
        ZVReadHold hold(gWorld.GetLock());
        const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
        return local != nullptr ? local->mChatType : 0u;
    };
    ZVGetDiplomacyServices().send = [](const ZVMessage& message) { SendCopy(message, kAllSlots); };
    ZVGetDiplomacyServices().customChat = [](const ZVPlayer& local, uint32_t other) -> uint8_t {
        return other < local.mChatRecipients.size() ? local.mChatRecipients[other] : 0;
    };

    // The selection keys: units chosen by kind or idleness.
    ZVHotKeyServices& h = ZVGetHotKeyServices();
    h.send = [](const ZVMessage& message) { SendCopy(message, kAllSlots); };
    h.addKeyDown = [] { return UIControl::ShiftKeyPressed(); };
    h.inSelection = [](uint32_t unitId) {
        ZVGameSession* session = ZVGameSession::GetCurrent();
        ZVPlayerOrders* orders =
            session != nullptr ? session->GetExecution().GetPlayerOrders(session->GetWorld().mLocalPlayer) : nullptr;
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(unitId));
        return orders != nullptr && unit != nullptr && orders->GetSelection().ContainsUnit(unit);
    };
    h.centreOnUnit = [](uint32_t unitId) {
        ZVReadHold hold(gWorld.GetLock());
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(unitId));
        if (unit == nullptr) return;
        gWorld.mCameraControl.MarkDirty();
        gWorld.mCameraControl.LookAt(GEVector(unit->mPosition.GetX(), unit->mPosition.GetY(), 0.0f), true, false);
    };
    h.cameraFocus = [] {
        const GEVector focus = gWorld.mCameraControl.GetLookAtPoint();
        float x = focus.GetX(), y = focus.GetY();
        // A focus beyond the map's edge is brought onto it.
        if (const RTSMap* map = gWorld.GetMap()) {
            // The map is square.
            const float edge = map->GetWidth() > 0 ? float(map->GetWidth()) - 0.001f : 0.0f;
            x = std::clamp(x, 0.0f, edge);
            y = std::clamp(y, 0.0f, edge);
        }
        return std::pair{x, y};
    };
    h.playSound = [](int32_t entry) { ZVHUDPlaySound(static_cast<uint32_t>(entry)); };
    h.idleSelectionMade = [] {
        if (ZVUIFMainGame* form = ZVPlayInGameForm()) {
            form->Invalidate();
            form->SetMousePointer(0);
        }
    };
}

void InstallMenuServices()
{
    ZVInGameMenuServices& m = ZVGetInGameMenuServices();
    m.isHost = [] { return Host() != nullptr; };
    m.isNetworkSession = [] {
        NESynchronousCommunications* c = ZVGetCommunications().mObject;
        return c != nullptr && c->GetIsMultiplayerSession();
    };
    m.isPaused = [] {
        NESynchronousCommunications* c = ZVGetCommunications().mObject;
        return c != nullptr && c->GetIsGamePaused();
    };
    m.send = [](const ZVMessage& message) { SendCopy(message, kAllSlots); };
    m.hasPlayers = [] {
        ZVServer* host = Host();
        return host != nullptr && host->GetNumberOfPlayers() > 0;
    };
    // The host pauses on its own behalf (slot 254).
    m.pauseSession = [] {
        if (ZVServer* host = Host()) host->PauseGame(254);
    };
    m.leaveGame = [] {
        if (gUserInterface != nullptr) gUserInterface->Post(kzvuiLeaveToMainMenu, 0, 0);
    };
    // The game starts again on a new local host (the menu offers it only
    // in a game of this machine alone).
    m.restart = [] {
        if (gUserInterface != nullptr) gUserInterface->PostRestartGame();
    };
    ZVGetMenuEventServices().openOptions = OpenInGameMenu;
    InstallInGameKeyServices();
    // The options screen's volumes act on the sound manager at once; the
    // post-game summary reads the world's summary of the last game.
    ZVOptionsServices& options = ZVGetOptionsServices();
    options.soundVolume = [] { return gSoundManager != nullptr ? gSoundManager->GetMasterVolume() : gRegistrySettings.mSoundVolume; };
    options.setSoundVolume = [](float volume) {
        if (gSoundManager != nullptr) gSoundManager->SetMasterVolume(volume);
    };
    options.mixerChannels = [] {
        SEMixer* mixer = SEMixer::GetActiveMixer();
        return mixer != nullptr ? mixer->GetChannelCount() : 0u;
    };
    options.setMaxChannels = [](uint32_t channels) {
        if (gSoundManager != nullptr) gSoundManager->SetMaxChannels(channels);
    };
    options.setBrightness = [](float gamma, float ambient) {
        if (gRasterizer == nullptr) return;
        const auto screen = static_cast<unsigned long>(std::max(gRegistrySettings.mScreenID, 0));
        gRasterizer->SetGammaRamp(gamma, screen);
        gRasterizer->SetAmbientIntensityModifier(ambient, screen);
    };
    options.setMouseSensitivity = [](float sensitivity) {
        if (gRasterizer != nullptr) gRasterizer->SetMouseSensitivity(sensitivity);
    };
    // The video page lists what the start-up found of the display plug-ins.
    options.rasterizers = [] {
        std::vector<UWideString> names;
        for (const ValidRasterizer& r : gValidRasterizers) names.push_back(r.mName);
        return names;
    };
    options.screens = [](unsigned long rasterizer) {
        std::vector<UWideString> screens;
        if (rasterizer >= gValidRasterizers.size()) return screens;
        for (const ValidScreen& screen : gValidRasterizers[rasterizer].mScreens) screens.push_back(screen.mDescription);
        return screens;
    };
    options.displayModes = [](unsigned long rasterizer, unsigned long screen) {
        std::vector<ZVDisplayMode> modes;
        if (rasterizer >= gValidRasterizers.size() || screen >= gValidRasterizers[rasterizer].mScreens.size())
            return modes;
        for (const ValidMode& m : gValidRasterizers[rasterizer].mScreens[screen].mModes)
            modes.push_back({static_cast<uint32_t>(m.mMode.mWidth), static_cast<uint32_t>(m.mMode.mHeight),
                             static_cast<uint32_t>(m.mMode.mBitsPerPixel), static_cast<uint32_t>(m.mMode.mRefreshRate)});
        return modes;
    };
    options.currentMode = [](ZVDisplayMode& mode) {
        const auto screen = static_cast<unsigned long>(std::max(gRegistrySettings.mScreenID, 0));
        if (gRasterizer == nullptr || screen >= gRasterizer->GetScreenCount()) return false;
        const GEVideoMode& captured = gRasterizer->GetScreen(screen)->GetCapturedVideoMode();
        mode = {static_cast<uint32_t>(captured.mWidth), static_cast<uint32_t>(captured.mHeight),
                static_cast<uint32_t>(captured.mBitsPerPixel), static_cast<uint32_t>(captured.mRefreshRate)};
        return mode.mWidth != 0;
    };
    options.networkAdapters = [] {
        std::vector<UWideString> adapters;
        NEProtocol* protocol = nullptr;
        if (NEProtocol::GetProtocol(0, protocol) == 0 && protocol != nullptr) protocol->EnumerateNetworkAdapters(adapters);
        return adapters;
    };
    options.betterShadows = [] {
        const auto screen = static_cast<unsigned long>(std::max(gRegistrySettings.mScreenID, 0));
        return gRasterizer != nullptr && screen < gRasterizer->GetScreenCount() && gRasterizer->GetCanStencilBuffer(screen);
    };
    options.changeRasterizer = [](unsigned long rasterizer, unsigned long screen) {
        if (gUserInterface == nullptr || rasterizer >= gValidRasterizers.size()) return;
        gUserInterface->PostChangeRasterizer(gValidRasterizers[rasterizer].mRasterizerIndex, screen);
    };
    // The test button's sound: loaded, played once and let go.
    options.playSound = [](uint32_t entry) {
        if (ZVSoundObjectMedia* sound = ZVSoundObjectMedia::Get(entry)) sound->PlayDefault();
    };
    // The custom hot-keys form's sound before a refused or contested key.
    ZVGetCustomHotKeysServices().playSound = options.playSound;
    // A new quality chooses and prepares the techniques again (the
    // graphics thread reloads its shaders); another sound quality reorders
    // the sound folders; restore defaults asks the machine.
    options.applyGraphicsQuality = [](int32_t quality) {
        if (gRasterizer == nullptr) return;
        const auto screen = static_cast<unsigned long>(std::max(gRegistrySettings.mScreenID, 0));
        ZVApplyGraphicsQuality(static_cast<unsigned long>(std::max(quality, 0)), gRasterizer, screen, gGraphics);
        ZVPrepareTechniques(gRasterizer, screen);
    };
    options.rebuildSearchPaths = [] { ZVSetScenarioArchive(ZVGetScenarioArchive()); };
    options.detectHardware = [](ZVRegistrySettings& settings) {
        ZVMachineMeasures measures;
        if (ZVMeasureMachine(measures, true)) ZVApplyGraphicsDefaults(true, measures, settings);
    };
    options.setAmbient = [](bool enabled, bool baseLoopOnly) {
        if (gAmbientSoundManager != nullptr) gAmbientSoundManager->SetEnabled(enabled, baseLoopOnly);
    };
    // The in-game graphs draw copies of the players' statistics (the events
    // run under the world's read lock); a one-shot technology of the local
    // player opens one on the interface thread.
    ZVGetInGameGraphServices().players = [] {
        std::vector<ZVInGameGraphPlayer> players;
        for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i) {
            auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
            if (player == nullptr) continue;
            players.push_back({player->GetName(), player->GetColor(), player->mStatistics});
        }
        return players;
    };
    ZVGetOneShotInterface().mShowGraph = [](ZVOneShotEffect graph) {
        if (gUserInterface == nullptr) return;
        UIEvent* event = graph == ZVOneShotEffect::ArmyGraph ? static_cast<UIEvent*>(new ZVUIEIGShowInGameArmyGraph)
                                                             : new ZVUIEIGShowInGameEconomyGraph;
        gUserInterface->PostExecuteAction(event, nullptr);
        event->Dereference();
    };
    ZVGetPostGameServices().summary = [] { return &gWorld.mGameSummary; };
    ZVGetPostGameServices().hosting = [] { return Host() != nullptr; };
}

void InstallInGameInput()
{
    ZVUISetMessageSink([](NEMessage* message, uint8_t slot) -> long {
        ZVPlayTrace("order " + std::to_string(message->GetType()));
        if (const auto* move = dynamic_cast<const ZVMPathTo*>(message))
            ZVPlayTrace("path to facing " + std::to_string(move->mShouldFace) + " group " +
                        std::to_string(move->mGroupMovement));
        NESynchronousCommunications* c = ZVGetCommunications().mObject;
        if (c == nullptr) {
            message->Dereference();
            return 9;
        }
        return c->ProcessLocalUserInput(message, slot);
    });
    ZVGetHUDServices().sendMessage = [](ZVMessage* message) {
        if (message == nullptr) return;
        ZVPlayTrace("order " + std::to_string(message->GetType()));
        if (NESynchronousCommunications* c = ZVGetCommunications().mObject)
            c->ProcessLocalUserInput(message, kAllSlots);
        else
            message->Dereference();
    };
    // A cinematic's end restores the speed the game was set up with.
    ZVGetHUDServices().setupSpeed = [] { return gGameState.mGameSpeedFactor; };
    sClickScene = std::make_unique<ZVWorldClickScene>(gWorld);
    // Clicks pick at the pointer the hover pick reads: without it every
    // click picked at the window's corner and found nothing.
    sClickScene->mouse = [] { return gRasterizer != nullptr ? gRasterizer->GetMouseScreenLocation() : GE2DPoint(); };
    ZVUISetClickScene(sClickScene.get());
    if (gUIManager != nullptr && gUIManager->mInGameForm != nullptr)
        ZVRegisterInGameHotKeys(gUIManager->mInGameForm, ZVInGameHotKeyTable(false, false), ZVMakeInGameHotKeyEvent);
}

// ---- saving and loading through the screens ------------------------------------

// The screens name folders below the program's data folder with or without
// it ("Saved Games\\", "data\\Saved Games\\"): the data folder's one.
UWideString DataFolder(const UWideString& folder)
{
    const std::string text(static_cast<const char*>(folder));
    if (text.rfind("data\\", 0) == 0) return folder;
    return UWideString(("data\\" + text).c_str());
}

std::string NativeFolder(const UWideString& folder)
{
    FSFileSpec spec;
    spec.SetVolume(gStartupVolume);
    spec.SetDirectory(gStartupDirectory + DataFolder(folder));
    std::string native;
    const UWideString joined = spec.GetVolume() + spec.GetDirectory();
    if (!PFPath::ToNative(static_cast<const char*>(joined), native)) return {};
    return native;
}

// The recorded game's file name: the recording text, the local date and
// time, the extension.
UWideString RecordingName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[160];
    std::snprintf(text, sizeof text, "%s %4d.%02d.%02d - %02dh.%02dm.%02ds%s",
                  static_cast<const char*>(ZVScreenText(kzvRecordingNameString)), local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ".zvr");
    return UWideString(text);
}

// The host of a game set up to be recorded, once its world stands and
// before the game starts: the starting state saved into the recording's
// file, which the host makes the recording's first part; the players' slots
// and the message stream follow when the game starts. A recording played
// back is not recorded again.
void PrepareRecording()
{
    ZVServer* host = Host();
    if (host == nullptr || host->GetPlaybackPrepared()) return;
    bool record = false;
    {
        ZVReadHold hold(gWorld.mGameOptions.GetLock());
        record = gWorld.mGameOptions.mRecordGame && gWorld.mGameOptions.mGameKind != 5;
    }
    if (!record) return;
    const UWideString name = RecordingName();
    const UWideString folder(kzvSavedGamesFolder);
    FSFileSpec file;
    long result = ZVSaveGame(name, static_cast<uint32_t>(std::time(nullptr)), true, folder, true);
    if (result == 0) result = ZVOpenSaveFile(file, true, name, folder);
    if (result == 0) result = host->PrepareRecordFile(file);
    ZVPlayTrace(std::string("recording ") + static_cast<const char*>(name) + " " + std::to_string(result));
}

// A check of a file to start from: a recording is read and checked whole,
// a saved game by its own checks.
bool CheckFileToStart(const UWideString& folder, const UWideString& file, UWideString& why)
{
    FSFileSpec spec;
    spec.SetVolume(gStartupVolume);
    spec.SetDirectory(gStartupDirectory + DataFolder(folder));
    spec.SetFile(file);
    const std::string name(static_cast<const char*>(file));
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".zvr") != 0) return ZVCheckSavedGameFile(spec, why);
    ZVRecordedGameOpening opening;
    std::vector<unsigned char> start;
    if (ZVReadRecordedGame(spec, opening, start) == 0) return true;
    why = gLoadSaveErrorMessage;
    return false;
}

// A saved game loaded from the in-game load screen (after this event): the
// running game ends as the in-game menu's leave does, then the saved game
// starts as from the single-player screen's load screen.
void LoadInGame(ZVUserInterface& ui, const ZVUIMessage& message)
{
    std::unique_ptr<UWideString> file(reinterpret_cast<UWideString*>(message.mParameter1));
    if (file == nullptr) return;
    LeaveToMainMenu(ui);
    // A saved game, or a recording played again from its start (5).
    ZVStartFileGame(*file, message.mParameter2 == 5 ? 5 : 2);
}

void InstallSaveServices()
{
    ZVSaveServices& s = ZVGetSaveServices();
    s.gameRunning = [] { return gUserInterface != nullptr && gUserInterface->mGameRunning; };
    s.networkSession = [] {
        NESynchronousCommunications* c = ZVGetCommunications().mObject;
        return c != nullptr && c->GetIsMultiplayerSession();
    };
    s.fileExists = [](const UWideString& folder, const UWideString& file) {
        const std::string native = NativeFolder(folder);
        std::error_code code;
        return !native.empty() && std::filesystem::is_regular_file(
                                      std::filesystem::path(native) / static_cast<const char*>(file), code);
    };
    s.listFiles = [](const UWideString& folder, const UWideString& extension) {
        std::vector<std::string> names;
        const std::string native = NativeFolder(folder);
        const std::string wanted(static_cast<const char*>(extension));
        std::error_code code;
        if (!native.empty())
            for (const auto& entry : std::filesystem::directory_iterator(native, code)) {
                if (!entry.is_regular_file(code)) continue;
                const std::filesystem::path name = entry.path().filename();
                std::string ext = name.extension().string();
                for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (ext == wanted) names.push_back(name.stem().string());
            }
        std::sort(names.begin(), names.end());
        std::vector<UWideString> out;
        for (const std::string& name : names) out.emplace_back(name.c_str());
        return out;
    };
    s.checkFile = CheckFileToStart;
    // The save screen's save: in the editor, outside a game, the edited
    // scenario under the name typed.
    s.queueSave = [](const UWideString& folder, const UWideString& file) {
        if (gUIManager == nullptr || !gUIManager->mInEditor || (gUserInterface != nullptr && gUserInterface->mGameRunning))
            return;
        ZVPlayTrace(std::string("editor save ") + static_cast<const char*>(file));
        ZVSESavePickedFile(DataFolder(folder), file);
    };
    s.readGameOptions = [](const UWideString& folder, const UWideString& file, ZVGameOptions& options) {
        if (!ZVIsPlainFileName(file)) return false;
        FSFileSpec spec;
        spec.SetVolume(gStartupVolume);
        spec.SetDirectory(gStartupDirectory + DataFolder(folder));
        spec.SetFile(file);
        ZVPSaveGameHeader header;
        if (ZVLoadSavedGameHeader(spec, header) != 0) return false;
        options = header.mGameOptions;
        return true;
    };
    s.deleteFile = [](const UWideString& folder, const UWideString& file) {
        const std::string native = NativeFolder(folder);
        if (native.empty() || !ZVIsPlainFileName(file)) return false;
        std::error_code code;
        const std::filesystem::path path = std::filesystem::path(native) / static_cast<const char*>(file);
        return std::filesystem::is_regular_file(path, code) && std::filesystem::remove(path, code);
    };
    // The in-game load screen's file: checked at once (a file that cannot
    // load leaves the game running), loaded after the event.
    s.loadGame = [](const UWideString& folder, const UWideString& file) {
        // The editor's load screen loads into the editor, in place.
        if (gUIManager != nullptr && gUIManager->mInEditor && !(gUserInterface != nullptr && gUserInterface->mGameRunning)) {
            ZVPlayTrace(std::string("editor load ") + static_cast<const char*>(file));
            ZVSELoadPickedFile(DataFolder(folder), file);
            return;
        }
        if (gUserInterface == nullptr || !ZVCheckFileToStart(folder, file)) return;
        ZVPlayTrace(std::string("load in game ") + static_cast<const char*>(file));
        gUserInterface->Post(kzvuiLoadSavedGameInGame, reinterpret_cast<uintptr_t>(new UWideString(file)), 0);
    };
    // A game of one machine is saved at once, between two steps of its
    // simulation (the capture holds the world); the save screen closes and
    // the game goes on. A network game's host asks every machine to save it
    // between two ticks (each into its own saved games).
    s.saveEverywhere = [](const UWideString&, const UWideString& name, const UWideString& extension) {
        ZVServer* host = Host();
        if (host == nullptr) return false;
        const UWideString file((std::string(static_cast<const char*>(name)) + static_cast<const char*>(extension)).c_str());
        if (host->GetIsMultiplayerSession()) {
            static std::atomic<uint32_t> sRequests{0};
            const long sent = ZVSaveNetworkGame(*host, file, static_cast<uint32_t>(std::time(nullptr)), false, ++sRequests);
            ZVPlayTrace(std::string("network save ") + static_cast<const char*>(file) + " " + std::to_string(sent));
            if (sent != 0) return false;
            gRegistrySettings.mLastGameFile = name;
            if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
            return true;
        }
        const long result = ZVSaveGame(file, static_cast<uint32_t>(std::time(nullptr)), false,
                                       UWideString(kzvSavedGamesFolder), true);
        ZVPlayTrace(std::string("saved ") + static_cast<const char*>(file) + " " + std::to_string(result));
        if (result != 0) {
            if (gUIManager != nullptr) gUIManager->OpenErrorForm(gLoadSaveErrorMessage, 2, nullptr, nullptr, true, nullptr);
            return false;
        }
        gRegistrySettings.mLastGameFile = name;
        if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
        return true;
    };
    // A saved game started from the load screen: a host of this machine
    // alone, straight into loading (the set-up options already name the
    // file). Its players are the saved game's: no record is taken by a
    // connection request.
    s.hostLoadedGame = [](const UWideString& file, int32_t gameType) {
        ZVPlayTrace(std::string("load ") + static_cast<const char*>(file) + " type " + std::to_string(gameType));
        ZVServer* host = ReplaceWithLocalHost(UWideString("ZVName"));
        if (host == nullptr) return;
        // A recording: its stream plays once its starting state is loaded,
        // with the replay settings the replay screen reset or a restart kept.
        if (gameType == 5) {
            FSFileSpec spec;
            spec.SetVolume(gStartupVolume);
            spec.SetDirectory(gStartupDirectory + UWideString(kzvSavedGamesFolder));
            spec.SetFile(file);
            ZVRecordedGameOpening opening;
            std::vector<unsigned char> start;
            if (ZVReadRecordedGame(spec, opening, start) != 0 || host->PreparePlayback(spec, opening.mStreamOffset, opening.mTicksTaken) != 0) {
                ReplaceCommunications(nullptr);
                ZVShowMessage(gLoadSaveErrorMessage);
                return;
            }
        }
        host->SetStarting(true);
        host->StartLoading();
        // One human; the seed from the clock (a loaded game keeps its own).
        SendCopy(ZVMStartLoading(1, static_cast<uint32_t>(std::time(nullptr)), nullptr), kAllSlots);
    };
}

// The scenario screens: the scenarios of the start-up folder's scenario
// folder (where a scenario game starts from), their media through the data
// search path, and the start as a saved game's, of game type 1.
void InstallScenarioServices()
{
    // A scenario animation's sound plays once on this machine, from the
    // offset a saved game left it at.
    ZVSMAnimationSound& animationSound = ZVGetScenarioAnimationSound();
    animationSound.play = [](const UWideString& name, uint32_t offset, uint32_t& soundId, uint32_t& handle) {
        if (gSoundManager == nullptr) return;
        ZVPlayOneShotSoundFile(ZVOneShotSoundCallsOf(*gSoundManager), name, kzvNarrationCategory, soundId, handle, false,
                               offset, false);
    };
    animationSound.stop = [](uint32_t handle) {
        if (gSoundManager != nullptr) gSoundManager->Stop(handle, false);
    };
    ZVScenarioServices& s = ZVGetScenarioServices();
    s.readScenario = [](const UWideString& file, ZVGameOptions& options, ZVSMMediaStrings& media, std::string& path) -> long {
        if (!ZVIsPlainFileName(file)) return 7153;
        FSFileSpec spec;
        spec.SetVolume(gStartupVolume);
        spec.SetDirectory(gStartupDirectory + UWideString(kzvScenariosFolder));
        spec.SetFile(file);
        ZVPSaveGameHeader header;
        if (ZVLoadSavedGameHeader(spec, header) != 0) return 7153;
        options = header.mGameOptions;
        media = header.mMediaStrings;
        path = std::string(static_cast<const char*>(spec.GetVolume())) + static_cast<const char*>(spec.GetDirectory()) +
               static_cast<const char*>(file);
        return 0;
    };
    s.hostScenario = [] {
        UWideString file;
        {
            ZVReadHold hold(gGameOptions.GetLock());
            file = gGameOptions.mMapType;
        }
        ZVPlayTrace(std::string("scenario ") + static_cast<const char*>(file));
        if (ZVGetSaveServices().hostLoadedGame) ZVGetSaveServices().hostLoadedGame(file, 1);
    };
    s.findFile = [](const std::string& relative) -> std::string {
        FSFileSpec found;
        if (ZVFindFileInDataPath(UWideString(relative.c_str()), UWideString(""), found) != 0) return {};
        return std::string(static_cast<const char*>(found.GetVolume())) + static_cast<const char*>(found.GetDirectory()) +
               static_cast<const char*>(found.GetFile());
    };
    // The narration plays with the mixer a little further ahead (its
    // latency 500 ms while it plays, 200 ms again when it stops).
    s.playNarration = [](const std::string& path) -> long {
        if (gSoundManager == nullptr) return -1;
        gSoundManager->SetLatency(500);
        const long handle = ZVPlayNarration(ZVOneShotSoundCallsOf(*gSoundManager), UWideString(path.c_str()));
        ZVPlayTrace("narration " + std::to_string(handle));
        if (handle == -1) gSoundManager->SetLatency(200);
        return handle;
    };
    s.stopNarration = [](long handle) {
        if (gSoundManager == nullptr) return;
        gSoundManager->Stop(static_cast<uint32_t>(handle), false);
        gSoundManager->SetLatency(200);
    };
    // The briefing's movie plays full screen while the interface's drawing
    // waits; the forms are drawn again afterwards.
    s.playMovie = [](const std::string& path) {
        if (gUserInterface != nullptr) gUserInterface->PauseRenderingAndWait();
        const bool played = ZVPlayMovieFile(FSFileSpec(UWideString(path.c_str())));
        ZVPlayTrace(std::string("movie ") + path + (played ? " played" : " not played"));
        if (gUserInterface != nullptr) gUserInterface->ResumeRenderingAndWait();
        return played;
    };
    s.sessionStarted = [] {
        NESynchronousCommunications* c = ZVGetCommunications().mObject;
        return c != nullptr && c->GetNumberOfCTsProcessedInPhysics() > 0;
    };
    s.loadInPlace = [](const std::string& path) {
        if (gUserInterface != nullptr) gUserInterface->PostLoadSavedGame(FSFileSpec(UWideString(path.c_str())));
    };
    ZVWaitForHostServices& wait = ZVGetWaitForHostServices();
    wait.isClient = [] { return ZVGetCommunications().IsClient(); };
    auto waitingClient = []() -> ZVClient* {
        ZVCommunications& c = ZVGetCommunications();
        return c.IsClient() ? dynamic_cast<ZVClient*>(c.mObject) : nullptr;
    };
    wait.isWaiting = [waitingClient] {
        ZVClient* client = waitingClient();
        return client != nullptr && client->GetIsWaitingForHost();
    };
    wait.stopWaiting = [waitingClient] {
        if (ZVClient* client = waitingClient()) client->StopWaitingForHost();
    };
}

// The error box of a game that failed to load, as the game set-up shows it.
void (*sShowLoadError)(const UWideString& text) = nullptr;

void InstallLoadingSeams()
{
    ZVPreLoadSeams& p = ZVGetPreLoadSeams();
    if (p.showError != nullptr && sShowLoadError == nullptr) sShowLoadError = p.showError;
    p.showError = [](const UWideString& text) {
        ZVPlayTrace(std::string("load failed: ") + static_cast<const char*>(text));
        if (sShowLoadError != nullptr) sShowLoadError(text);
    };
    p.reportProgress = [](float progress, long textId) {
        if (gUserInterface == nullptr) return;
        gUserInterface->PostLoadProgress(progress);
        if (textId > 0) gUserInterface->PostLoadingText(static_cast<uint32_t>(textId));
    };
    p.sendStartLoadingResponse = ZVSendStartLoadingAnswer;
    // The world's start reports how far it got on the loading form.
    ZVGetWorldStartHooks().mPostLoadProgress = [](float progress) {
        if (gUserInterface != nullptr) gUserInterface->PostLoadProgress(progress);
    };
}

} // namespace

// The screens' rows; the options screen closes once the media work queued
// before it is done.
void ZVEnterPlayRows()
{
    ZVEnterScreenRows();
    ZVGetPreLoadSeams().formChange = &ZVOptionsFormChange;
}

void ZVApplyPlayerInformation(ZVPlayerOptions& record, uint32_t item, uint32_t value, float floatValue)
{
    switch (item) {
    case 0: record.mPlayerType = value; break;
    case 1: record.mPing = floatValue; break;
    case 2: record.mColor = value; break;
    case 3: record.mTeam = value; break;
    case 4: record.mKind4Value = value; break;
    case 5: record.mKind5Flag = value > 0 ? 1 : 0; break;
    case 7: record.mCivilization = value; break;
    case 8: record.mSessionValue = value; break;
    default: break;
    }
}

UWideString ZVSavedGameMapType(const UWideString& file)
{
    ZVPSaveGameHeader header;
    FSFileSpec found;
    if (ZVReadLobbyGameFile(UWideString("Saved Games\\"), file, header, found) != 0) return UWideString();
    size_t type = 0;
    const UWideString& mapType = header.mGameOptions.mMapType;
    return ZVRandomMap::FindMapType(mapType, type) == 0 ? mapType : UWideString();
}

void ZVLearnSavedMapType(ZVGameOptions& options)
{
    int32_t kind = 0;
    UWideString file;
    {
        ZVReadHold hold(options.GetLock());
        kind = options.mGameKind;
        file = options.mMapType;
    }
    // The file is read without the lock; what it gives is kept only for
    // the game the options still name.
    const UWideString learned = kind == 2 ? ZVSavedGameMapType(file) : UWideString();
    ZVWriteHold hold(options.GetLock());
    if (options.mGameKind != kind || std::string(static_cast<const char*>(options.mMapType)) != static_cast<const char*>(file))
        return;
    options.mSavedMapType = learned;
}

void ZVApplyFullGameOptions(ZVGameOptions& options, const ZVMFullGameOptions& m)
{
    options.mGameKind = static_cast<int32_t>(m.mGameType);
    options.SetMapType(m.mMapType);
    options.mMapSize = static_cast<int32_t>(m.mMapSize);
    options.mStartingResources = static_cast<int32_t>(m.mStartingResources);
    options.SetStartingEpoch(static_cast<int32_t>(m.mStartingEpoch), true);
    options.SetEndingEpoch(static_cast<int32_t>(m.mEndingEpoch));
    options.mUnitLimit = static_cast<int32_t>(m.mGameUnitLimit);
    options.mWondersForVictory = static_cast<int32_t>(m.mWondersForVictory);
    options.mGameVariant = static_cast<int32_t>(m.mGameVariant);
    options.mDifficultyLevel = static_cast<int32_t>(m.mDifficultyLevel);
    options.mDifficultySlider = static_cast<int32_t>(m.mDifficultySlider);
    options.mGameSpeed = static_cast<int32_t>(m.mGameSpeed);
    options.mRecordGame = m.mRecordGame != 0;
    options.mAllowCustomCivs = m.mAllowCustomCivs != 0;
    options.mRevealMap = m.mRevealMap != 0;
    options.mLockTeams = m.mLockTeams != 0;
    options.mLockSpeed = m.mLockSpeed != 0;
    options.mCheatCodes = m.mCheatCodes != 0;
    options.mVictoryAllowed = m.mVictoryAllowed != 0;
    options.mRuleFlag14 = m.mOptionFlag20 != 0;
    options.mRuleFlag15 = false;
}

void ZVExecutePreGameInput(NEMessage& message)
{
    TSReadWriteLock* lock = gGameOptions.GetLock();
    auto post = [](uint32_t id, uintptr_t first, uintptr_t second) {
        if (gUserInterface != nullptr) gUserInterface->Post(id, first, second);
    };
    switch (message.GetType()) {
    case kzvmtStartLoading: BeginLoading(static_cast<const ZVMStartLoading&>(message)); break;
    case kzvmtLoadMainScreen: ShowLoadedGame(); break;
    case kzvmtGameSpyPid: {
        // A player's "PROFILE:AUTH" (or "PROFILE"), kept by the online object.
        const auto& m = static_cast<const ZVMGameSpyPid&>(message);
        if (ZVGameSpy::Access online = ZVGameSpy::Acquire())
            online->TakePlayerPidText(m.mPlayerNumber, std::string(m.mProfileID, strnlen(m.mProfileID, sizeof m.mProfileID)));
        break;
    }
    case kzvmtPlayerSlotInfo: {
        const auto& info = static_cast<const ZVMPlayerSlotInfo&>(message);
        ZVPlayTrace("player " + std::to_string(info.mPlayerNumber) + " controlled from slot " + std::to_string(info.mSlot));
        ZVServer::ApplyPlayerSlotInfo(gWorld, info);
        break;
    }
    case kzvmtMigrationSlotInfo:
    case kzvmtGameRestarting:
        // The migrated game's restart, in a tick of no steps: as the
        // simulation would run it.
        if (ZVGameSession* session = ZVGetPlaySession())
            ZVMessage::ExecuteGameMessage(static_cast<ZVMessage&>(message), session->GetExecution());
        break;
    case kzvmtGameOptions: {
        const auto& m = static_cast<const ZVMGameOptions&>(message);
        if (lock != nullptr) lock->WriteLock();
        if (m.mOptionID == 2)
            gGameOptions.SetMapType(m.mText);
        else
            gGameOptions.SetOption(static_cast<int32_t>(m.mOptionID), static_cast<int32_t>(m.mValue));
        if (lock != nullptr) lock->WriteUnlock();
        post(kzvuiLobbyApplyRoles, 0, 0);
        break;
    }
    case kzvmtFullGameOptions: {
        if (lock != nullptr) lock->WriteLock();
        ZVApplyFullGameOptions(gGameOptions, static_cast<const ZVMFullGameOptions&>(message));
        if (lock != nullptr) lock->WriteUnlock();
        // A saved game's own random-map type is not in the message: this
        // machine reads it from its copy of the file.
        ZVLearnSavedMapType(gGameOptions);
        post(kzvuiLobbyApplyRoles, 0, 0);
        break;
    }
    case kzvmtPlayerInformation: {
        const auto& m = static_cast<const ZVMPlayerInformation&>(message);
        if (m.mSlot >= kzvMaxPlayers) break;
        if (lock != nullptr) lock->WriteLock();
        ZVPlayerOptions record = gGameOptions.mPlayerOptions[m.mSlot];
        ZVApplyPlayerInformation(record, m.mItemID, m.mValue, m.mFloatValue);
        gGameOptions.mPlayerOptions[m.mSlot] = record;
        if (lock != nullptr) lock->WriteUnlock();
        post(kzvuiLobbyRefreshSlot, m.mSlot, m.mItemID);
        break;
    }
    case kzvmtFullPlayerInformation: {
        // The host's own copy of a record it has just written (a player
        // joined or left): its lobby shows the row and who may change it.
        const auto& m = static_cast<const ZVMFullPlayerInformation&>(message);
        if (m.mRecord >= kzvMaxPlayers) break;
        post(kzvuiLobbyRefreshSlot, m.mRecord, 0);
        post(kzvuiLobbyApplyRoles, 0, 0);
        break;
    }
    case kzvmtUpdateCountdownTimer: {
        // The seconds and whether it is the countdown's first tick.
        const auto& m = static_cast<const ZVMUpdateCountdownTimer&>(message);
        ZVPlayTrace("countdown " + std::to_string(m.mSecondsLeft));
        post(kzvuiLobbyCountdownTick, m.mSecondsLeft, m.mFlag);
        break;
    }
    case kzvmtCancelCountdownTimer: post(kzvuiLobbyCountdownCancelled, 0, 0); break;
    case knemtXferStatus: {
        // A loaded game's file on its way to a lobby slot: its row's bar.
        // Done, the host's record forgets the transfer (the start waits for
        // it); failed, the bar goes and the transfer is kept, so the start
        // stays refused until the file is loaded again.
        const auto& m = static_cast<const NEMXferStatus&>(message);
        const bool failed = m.GetStatusID() == knexsClientFailed || m.GetStatusID() == knexsHostFailed;
        ZVPlayTrace("transfer status " + std::to_string(m.GetClientSlot()) + " " + std::to_string(m.GetPercentDone()) +
                    " " + std::to_string(m.GetStatusID()));
        post(kzvuiLobbyStatus, m.GetClientSlot(), failed ? 0 : m.GetPercentDone());
        break;
    }
    case kzvmtChat: {
        // Another machine's line goes to the lobby's lines on the interface
        // thread; this machine's own showed when it was typed.
        ZVCommunications& c = ZVGetCommunications();
        uint8_t mine = kneSlotHost;
        if (c.IsClient())
            if (const auto* client = dynamic_cast<const NESynchronousClient*>(c.mObject)) mine = client->GetMySendToSlot();
        const ZVMChat* chat = ZVLobbyChatFromAnotherMachine(message, c.mObject != nullptr, mine);
        if (chat == nullptr) break;
        auto* action = new ZVAAddChatMessage(chat->mSenderName, chat->mText, false);
        action->showLine = [](const UWideString& sender, const UWideString& text, bool) {
            ZVLobbyAddRemoteChatLine(sender, text);
        };
        ZVActionQueue::Add(action);
        action->Dereference();
        break;
    }
    default: break;
    }
}

void ZVInstallPlayWiring(ZVUserInterface& ui)
{
    ZVInstallScreens(ui);
    ZVGetPreLoadSeams().formChange = &ZVOptionsFormChange;
    ZVGetScreenServices().hostLocalGame = HostLocalGame;
    ZVGetScreenServices().isGameRunning = [] { return gUserInterface != nullptr && gUserInterface->mGameRunning; };
    // The dump keys write into the start-up folder.
    ZVGetScreenServices().dumpLoadedMedia = [](bool newFile, bool detailed) {
        ZVDumpLoadedMedia(FSFileSpec(), newFile, detailed);
    };
    InstallLobbyServices();
    InstallMenuServices();
    InstallLoadingSeams();
    InstallSaveServices();
    InstallScenarioServices();
    InstallEditorServices();
    InstallInGameInput();
    ZVInstallNetworkPlay(ui);
    ZVInstallUnitLayers();
    // The terrain's environments, from the program's data.
    ZVInstallEnvironments(gDataPath);
    // The map types: the scripts of the program folder with its generators.
    if (ZVRandomMap::GetMapTypeCount() == 0 &&
        ZVRandomMap::Initialize(FSFileSpec(gStartupVolume + gStartupDirectory), ui.GetUIManager() != nullptr
                                                                                    ? ui.GetUIManager()->GetStringTable()
                                                                                    : nullptr) != 0)
        ESReportMessage("no random-map type could be found\n");
    // The random map: the pseudo types by the string table's texts too, the
    // options the lobby wrote under their lock, each map in the trace.
    ZVRandomMapStartOptions maps;
    maps.mStrings = ui.GetUIManager() != nullptr ? ui.GetUIManager()->GetStringTable() : nullptr;
    maps.mWorldOptionsUnderLock = true;
    maps.mTrace = ZVPlayTrace;
    ZVInstallRandomMapStart(maps);

    ZVUILifecycleServices& life = ui.GetLifecycleServices();
    // The game's layers go with its render data: the front end draws the
    // interface alone again, and nothing draws a world being emptied.
    life.releaseWorldRendering = [] {
        if (gGraphicsThread == nullptr) return;
        gGraphicsThread->PostFadeIn(0);
        gGraphicsThread->PostRemoveAllRenderObjects();
        if (gGameRenderObjects.mUserInterface != nullptr)
            gGraphicsThread->PostAddRenderObject(gGameRenderObjects.mUserInterface);
        gGraphicsThread->PostReleaseWorldRendering();
        gGraphicsThread->SynchronizeWithGraphicsThread(false);
    };
    life.sendLoadMainScreenResponse = [] {
        PrepareRecording();
        ZVSendLoadMainScreenAnswer();
    };
    life.makeLocalHost = [] { ReplaceWithLocalHost(UWideString("ZVName")); };
    // The restart's host begins the game the last start began, with its
    // seed: the same game from its first tick (a loaded game keeps the
    // file's own).
    life.sendStartLoading = [] {
        ZVServer* host = Host();
        if (host == nullptr) return;
        host->SetStarting(true);
        host->StartLoading();
        ZVPlayTrace("restart");
        SendCopy(ZVMStartLoading(1, sLastStartSeed.load(), nullptr), kAllSlots);
    };
    life.makeClient = [] { ReplaceCommunications(nullptr); };
    ui.RegisterHandler(kzvuiGameStarted, [](ZVUserInterface& self, const ZVUIMessage&) {
        self.ReleaseRenderingHold();
        // A recording plays back: the replay controls work on its playback.
        if (ZVServer* host = Host(); host != nullptr && host->GetPlaybackPrepared() && host->GetRecordPlayback() != nullptr) {
            ZVInstallPlaybackControls(*host->GetRecordPlayback());
            // What the controls do to the playback shows in the trace.
            ZVReplayServices& replay = ZVGetReplayServices();
            replay.setPaused = [set = replay.setPaused](bool paused) {
                set(paused);
                ZVPlayTrace(paused ? "playback paused" : "playback goes on");
            };
            replay.setSpeedMode = [set = replay.setSpeedMode](uint32_t mode) {
                set(mode);
                ZVPlayTrace("playback speed " + std::to_string(mode));
            };
            SetUpReplayControls(true);
        } else {
            SetUpReplayControls(false);
        }
        ZVPlayTrace("in game");
    });
    ui.RegisterHandler(kzvuiLeaveToMainMenu, [](ZVUserInterface& self, const ZVUIMessage&) { LeaveToMainMenu(self); });
    // The editor's test game left for the editor and its test scenario.
    ui.RegisterHandler(kzvuiEnterScenarioEditor, [](ZVUserInterface&, const ZVUIMessage&) { ReturnToEditorNow(nullptr); });
    ui.RegisterHandler(kzvuiLoadSavedGameInGame, LoadInGame);
    ZVInstallEffectsAndSound(ui);
    ZVInstallUnitDrawing();
    ZVInstallPlayWiringHUD(ui);
    ZVInstallPlayWiringCamera(ui);
    ZVInstallPlayWiringOnline(ui);
    ZVInstallPlayWiringPause(ui);
    ZVInstallPlayWiringRender();
    ZVInstallPlayWiringScenario(ui);
    ZVInstallPlayerEventHooks();
    ZVInstallComputerPlayerQuestions();
}

void ZVRemovePlayWiring()
{
    ZVRemoveComputerPlayerQuestions();
    ZVGetSaveServices() = ZVSaveServices();
    ZVGetScenarioServices() = ZVScenarioServices();
    ZVGetScenarioAnimationSound() = ZVSMAnimationSound();
    ZVGetWaitForHostServices() = ZVWaitForHostServices();
    ZVGetInGameKeyServices() = ZVInGameKeyServices();
    ZVGetHotKeyServices() = ZVHotKeyServices();
    ZVGetRandomMapFormServices() = ZVRandomMapFormServices();
    ZVRemovePlayWiringScenario();
    ZVRemovePlayerEventHooks();
    ZVRemovePlayWiringRender();
    ZVRemovePlayWiringPause();
    ZVRemovePlayWiringCamera();
    ZVRemovePlayWiringOnline();
    ZVRemovePlayWiringHUD();
    ZVRemoveEffectsAndSound();
    ZVRemoveUnitDrawing();
    ZVRemoveNetworkPlay();
    ZVUISetMessageSink(nullptr);
    ZVUISetClickScene(nullptr);
    sClickScene.reset();
    ZVGetHUDServices().sendMessage = nullptr;
    ZVGetHUDServices().setupSpeed = nullptr;
    ZVGetScreenServices().hostLocalGame = nullptr;
    ZVGetScreenServices().dumpLoadedMedia = nullptr;
    ZVUIManager::sStartEditorGame = nullptr;
    ZVScenarioManager::sIsEditorOpen = nullptr;
    ZVGetScenarioEditorServices() = ZVScenarioEditorServices();
    ZVSEAPaintTerrain::sCanPlace = nullptr;
    ZVSEAPaintTerrain::sPlace = nullptr;
    ZVRemoveEditorLists();
    ZVGetGameStartSeams().generateRandomMap = nullptr;
    ZVGetMenuEventServices().openOptions = nullptr;
    ZVGetOptionsServices() = ZVOptionsServices();
    ZVGetInGameGraphServices() = ZVInGameGraphServices();
    ZVGetOneShotInterface().mShowGraph = nullptr;
    ZVGetPostGameServices() = ZVPostGameServices();
    ZVGetPreLoadSeams().reportProgress = nullptr;
    ZVGetPreLoadSeams().sendStartLoadingResponse = nullptr;
    ZVGetWorldStartHooks().mPostLoadProgress = nullptr;
}

bool ZVPlayTracing()
{
    const char* path = std::getenv("HALVENMOOR_PLAY_TRACE");
    return path != nullptr && *path != 0;
}

void ZVPlayTrace(const std::string& line)
{
    static std::mutex lock;
    if (!ZVPlayTracing()) return;
    const char* path = std::getenv("HALVENMOOR_PLAY_TRACE");
    std::lock_guard hold(lock);
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}
