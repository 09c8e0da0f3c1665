/*
 * Connects everything that can pause a game (the player's key, the menus, the file screens, a
 * client's request) to the host, which alone pauses or resumes the session. Session pauses end in
 * PauseSession, which does nothing unless RunningHost finds a host in a state to be paused. Two
 * world flags are kept apart: mPausedByPlayer answers whether the session is paused, and
 * mPausedByUser marks the player's own pause, which a menu's resume must not end. The operations a
 * save or load needs around itself are installed and removed along with the pause hooks.
 */
#include "halvenmoor/shell/ZVPlayWiringPause.h"

#include <string>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NESynchronousClient.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/network/NEWire.h"
#include "corvane/sound/SESoundManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/ZVWorldStart.h"

namespace {

// Looked up on each call and not kept, because the object is replaced when a game is hosted,
// joined or left. Null when there is none.
NESynchronousCommunications* Communications() { return ZVGetCommunications().mObject; }

// The gate for pausing: gives the host only when this machine is one, is not playing a recording
// back, and its game is running or paused. Callers treat null as nothing to do.
NESynchronousServer* RunningHost()
{
    NESynchronousCommunications* c = Communications();
    auto* host = c != nullptr && c->IsServer() ? dynamic_cast<NESynchronousServer*>(c) : nullptr;
    // A recording played back pauses through its own controls.
    if (host == nullptr) return nullptr;
    if (const auto* game = dynamic_cast<const ZVServer*>(host); game != nullptr && game->GetIsHostPlayingBack()) return nullptr;
    const uint8_t state = host->GetGameState();
    // Paused has to count too, or a paused game could not be resumed through here.
    return state == knessRunning || state == knessPaused ? host : nullptr;
}

bool Multiplayer()
{
    NESynchronousCommunications* c = Communications();
    return c != nullptr && c->GetIsMultiplayerSession();
}

ZVPlayer* PlayerAt(uint32_t index)
{
    // Null for an index past the player count and also for a player of another class, so callers
    // need a single check.
    return index < gWorld.GetPlayerCount() ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(index)) : nullptr;
}

void ShowPaused(bool paused)
{
    ZVPlayTrace(paused ? "game paused" : "game goes on");
    // Only the display is told, by a posted message; the session itself is paused elsewhere.
    if (gUserInterface != nullptr) gUserInterface->PostSetGamePaused(paused);
}

// The host pauses or resumes the session on behalf of a slot.
void PauseSession(uint8_t slot, bool pause)
{
    NESynchronousServer* host = RunningHost();
    if (host == nullptr) return;
    if (pause)
        host->PauseGame(slot);
    else
        host->UnpauseGame(slot, true);
}

// A client's request, found on the interface thread (the world is held
// while actions run): a slot of no human player does nothing.
class PauseForSlot : public ZVAction {
public:
    // Keeps only the slot number. Which player that is gets worked out in Execute, where the world
    // may be read.
    explicit PauseForSlot(uint8_t slot) : ZVAction(false), mSlot(slot) {}
    long Execute() override
    {
        // Starts at 1, so player 0 is never matched. The first human whose controlling slot fits
        // is taken: if player 3 is human and played from slot 2, a request from slot 2 runs the
        // user pause for player 3, here and now, and the search ends.
        for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i) {
            ZVPlayer* player = PlayerAt(i);
            if (player == nullptr || !player->IsHuman() || player->GetControllingSlot() != mSlot) continue;
            ZVAUserPauseGame(i).Execute();
            return 0;
        }
        return 0;
    }

private:
    uint8_t mSlot;
};

// What a save or a load does around itself: the sound muted, the host's
// forms, the local selection.
void InstallSaveLoadOperations()
{
    ZVSaveLoadOperationSeams& seams = ZVGetSaveLoadOperationSeams();
    // Without a sound manager the volume reads as full, and setting it does nothing.
    seams.getMasterVolume = [] { return gSoundManager != nullptr ? gSoundManager->GetMasterVolume() : 1.0f; };
    seams.setMasterVolume = [](float volume) {
        if (gSoundManager != nullptr) gSoundManager->SetMasterVolume(volume);
    };
    seams.isHost = [] {
        NESynchronousCommunications* c = Communications();
        return c != nullptr && c->IsServer();
    };
    seams.showLoadingForm = [] {
        if (gUIManager == nullptr) return;
        // Swapped at once under the interface's lock, unlike the main game form below, which is
        // posted. The unlock is reached even when the form is missing.
        gUIManager->LockUIForCopyData();
        if (UIForm* form = gUIManager->GetFormByID(kzvLoadingFormID)) gUIManager->SwapForm(form, true);
        gUIManager->UnlockUIForCopyData();
    };
    // Posted, not waited for: the load may run on the interface's own thread,
    // which makes the swap only once it goes back to its messages.
    seams.showMainGameForm = [] {
        if (gUIManager == nullptr || gUserInterface == nullptr) return;
        if (UIForm* form = gUIManager->GetFormByID(kzvMainGameFormID)) gUserInterface->PostSwapForm(form, true);
    };
    seams.refreshSelection = [] {
        ZVPlayer* local = PlayerAt(gWorld.mLocalPlayer);
        // Units in the selection may no longer exist after a load, so the invalid ones are taken
        // out.
        if (local != nullptr && local->GetLocalSelection() != nullptr) local->GetLocalSelection()->RemoveInvalidUnits();
    };
}

void RemoveSaveLoadOperations()
{
    ZVSaveLoadOperationSeams& seams = ZVGetSaveLoadOperationSeams();
    // Each operation set by InstallSaveLoadOperations is cleared here; one added there needs its
    // line here as well.
    seams.getMasterVolume = nullptr;
    seams.setMasterVolume = nullptr;
    seams.isHost = nullptr;
    seams.showLoadingForm = nullptr;
    seams.showMainGameForm = nullptr;
    seams.refreshSelection = nullptr;
}

} // namespace

void ZVRequestPauseFromSlot(uint8_t slot)
{
    // Only slots below the host's belong to clients; the host's own slot and the values above it
    // are turned away.
    if (slot >= kneSlotHost) return;
    auto* action = new PauseForSlot(slot);
    // The caller may be the host's receive thread, so the world is not read here: the request is
    // only queued, and the creator's reference is then given up.
    ZVActionQueue::Add(action);
    action->Dereference();
}

void ZVInstallPlayWiringPause(ZVUserInterface& ui)
{
    // The world's pause: the menus, the file screens and the background.
    ZVWorldStartHooks& w = ZVGetWorldStartHooks();
    w.mIsRunningHost = [](bool& paused) {
        // The paused flag is filled in even when the answer is false. A host counts as running
        // only once physics has processed a tick, so a game still loading does not.
        paused = gWorld.mPausedByPlayer != 0;
        return RunningHost() != nullptr && Communications()->GetNumberOfCTsProcessedInPhysics() > 0;
    };
    // Pauses from the world are made in the host's own slot, not in that of a player.
    w.mPauseSession = [](bool pause) { PauseSession(kneSlotHost, pause); };
    w.mPostSetGamePaused = ShowPaused;
    w.mIsNetworkSession = Multiplayer;

    // The player's own pause.
    ZVPauseServices& p = ZVGetPauseServices();
    p.isHost = [] { NESynchronousCommunications* c = Communications(); return c != nullptr && c->IsServer(); };
    p.sessionStarted = [] {
        NESynchronousCommunications* c = Communications();
        return c != nullptr && c->GetNumberOfCTsProcessedInPhysics() > 0;
    };
    p.multiplayer = Multiplayer;
    p.userPaused = [] { return gWorld.mPausedByUser != 0; };
    p.setUserPaused = [](bool paused) { gWorld.mPausedByUser = paused ? 1 : 0; };
    p.localPlayer = [] { return gWorld.mLocalPlayer; };
    p.localPlayerPlaying = [] {
        // A local player who has quit, or an index without a player, does not count as playing.
        const ZVPlayer* local = PlayerAt(gWorld.mLocalPlayer);
        return local != nullptr && local->GetQuitState() == 0;
    };
    p.findPlayer = [](uint32_t index, uint8_t& slot, uint32_t& pauses, bool& out) {
        const ZVPlayer* player = PlayerAt(index);
        if (player == nullptr) return false;
        slot = player->GetControllingSlot();
        // A negative count is reported as 0; cast straight to unsigned, -1 would become 4294967295
        // and look like a huge number of pauses used.
        pauses = player->mPauseCount < 0 ? 0u : static_cast<uint32_t>(player->mPauseCount);
        out = player->GetIsObserver();
        return true;
    };
    p.countPause = [](uint32_t index) {
        if (ZVPlayer* player = PlayerAt(index)) player->CountPause();
    };
    p.pauseSession = [](uint8_t slot, bool pause) {
        // Checked before anything changes: without a host the flag below would say paused while
        // the session ran on. Once the session has been told, the flag and the display follow.
        if (RunningHost() == nullptr) return;
        PauseSession(slot, pause);
        gWorld.mPausedByPlayer = pause ? 1 : 0;
        ShowPaused(pause);
    };
    p.announceRefusal = [](uint32_t index) {
        ZVPlayTrace("pause refused " + std::to_string(index));
        NESynchronousCommunications* c = Communications();
        if (c == nullptr) return;
        auto* chat = new ZVMInGameChat;
        chat->mTextID = static_cast<uint32_t>(kzvPauseRefusedText);
        chat->mChatType = 4;
        // Names the player whose pause was refused, while the message itself is sent with
        // kneSlotAll.
        chat->mTargetPlayer = index;
        chat->mSystem = 1;
        c->ProcessLocalUserInput(chat, kneSlotAll);
    };
    p.sendPauseRequest = [] {
        // The request is created only when there is a communications object to hand it to.
        if (NESynchronousCommunications* c = Communications()) c->ProcessLocalUserInput(new NEMClientRequestPause, kneSlotAll);
    };

    ZVInGameMenuServices& m = ZVGetInGameMenuServices();
    m.pauseForMenu = [] { gWorld.PauseGameForMenu(); };
    m.requestPause = [] { ZVRequestPause(0); };
    // The pause button reads "Resume" over a game the player paused.
    m.isPaused = [] { return gWorld.mPausedByUser != 0; };
    ZVGetSaveServices().pauseForFileScreen = [] { gWorld.PauseGame(); };
    // The briefing over a game of this machine alone holds it as the menu
    // does; back over the game, the menus' resume lets it go on.
    ZVGetScenarioServices().pauseForDialog = [] { gWorld.PauseGameForMenu(); };

    // The in-game form may not exist yet, and its hooks are then left alone.
    if (ZVUIFMainGame* form = ZVPlayInGameForm()) {
        // Back over the game, a pause of the menus ends.
        form->GetHooks().resumeFromMenu = [] {
            // If the player paused with the key, opened a menu and came back, mPausedByUser is
            // still 1 and the game stays paused; only a pause made by the menus ends here.
            if (gWorld.mPausedByUser == 0) gWorld.UnpauseGame();
        };
        form->GetHooks().pauseGame = [] { ZVRequestPause(0); };
    }
    ZVUIServices& s = ui.GetServices();
    s.userPausedGame = [] { return gWorld.mPausedByUser != 0; };
    // PauseGame answers 0 for success, which is turned into true here.
    s.pauseHostedGame = [] { return gWorld.PauseGame() == 0; };
    s.unpauseHostedGame = [] { gWorld.UnpauseGame(); };
    InstallSaveLoadOperations();
}

void ZVRemovePlayWiringPause()
{
    ZVWorldStartHooks& w = ZVGetWorldStartHooks();
    w.mIsRunningHost = nullptr;
    w.mPauseSession = nullptr;
    w.mPostSetGamePaused = nullptr;
    w.mIsNetworkSession = nullptr;
    // Assigning a fresh object clears all the pause services at once, including any added later.
    ZVGetPauseServices() = ZVPauseServices();
    RemoveSaveLoadOperations();
    ZVInGameMenuServices& m = ZVGetInGameMenuServices();
    m.pauseForMenu = nullptr;
    m.requestPause = nullptr;
    ZVGetSaveServices().pauseForFileScreen = nullptr;
    ZVGetScenarioServices().pauseForDialog = nullptr;
    if (ZVUIFMainGame* form = ZVPlayInGameForm()) {
        form->GetHooks().resumeFromMenu = nullptr;
        form->GetHooks().pauseGame = nullptr;
    }
    // The interface handed over at installation is not kept, so the global one is used, and it may
    // already be gone.
    if (gUserInterface != nullptr) {
        ZVUIServices& s = gUserInterface->GetServices();
        s.userPausedGame = nullptr;
        s.pauseHostedGame = nullptr;
        s.unpauseHostedGame = nullptr;
    }
}
