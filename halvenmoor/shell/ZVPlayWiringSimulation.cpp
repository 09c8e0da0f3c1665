/*
 * Fills the simulation's hook tables with functions that reach the world's effects, the unit
 * picker, the music, the game messages, the class media and the chat line. The one public function
 * runs six private installers, each of which fetches a table or hook by reference and assigns
 * lambdas to it, so the work itself happens only when a hook is called. The lambdas capture
 * nothing: they find their managers at each call, through the world passed in or through globals,
 * and skip a manager that is null.
 */
#include "halvenmoor/shell/ZVPlayWiringSimulation.h"

#include <cmath>
#include <string>
#include <vector>

#include "corvane/network/NEMessage.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/effects/ZVMusicManager.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/players/ZVClassMediaRequests.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/simulation/ZVSimulationMessages.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/unitclasses/ZVTerrainChangeHooks.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVGameStartState.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

void InstallWorldPresentation()
{
    ZVWorldPresentationHooks& hooks = ZVGetWorldPresentationHooks();
    hooks.mClearEffects = [](ZVWorld& world) {
        if (ZVEffectManager* kept = world.GetEffectManager()) {
            kept->RemoveAllEffects();
            kept->GetGoalMarkers().RemoveAllMarkers(world.GetFXManager());
        }
    };
    hooks.mRenewEffectInstances = [](ZVWorld& world) {
        // The world lets go of its manager before the shutdown test, so during shutdown it is left
        // with none. Otherwise the new manager is registered first and only then handed to the
        // world.
        world.SetFXManager(nullptr);
        if (UShutdownInProgress()) return;
        ZVFXManager* fx = new ZVFXManager();
        fx->Register();
        world.SetFXManager(fx);
    };
    hooks.mReleaseTerrainEffects = [](ZVWorld& world) {
        if (ZVTerrainEffectManager* terrain = world.GetTerrainEffectManager()) terrain->ReleaseEffects();
    };
    hooks.mRemoveKeptEffects = [](ZVWorld& world) {
        if (ZVEffectManager* kept = world.GetEffectManager()) kept->RemoveAllEffects();
    };
    hooks.mRemoveEffectInstances = [](ZVWorld& world) {
        if (ZVFXManager* fx = world.GetFXManager()) fx->RemoveAllEffectInstances();
    };
    hooks.mAdoptEffects = [](ZVWorld& world, ZVGameStartState& state) {
        // Each pointer is cleared in the start state once the world has it, so the state no longer
        // refers to a manager the world now uses. The effect and terrain managers are passed on
        // even when null, but the FX manager is replaced only when the state brings one; otherwise
        // the world keeps its present one.
        world.SetEffectManager(state.mEffectManager);
        state.mEffectManager = nullptr;
        if (state.mFXManager != nullptr) {
            world.SetFXManager(state.mFXManager);
            state.mFXManager = nullptr;
        }
        const ZVMap* map = world.GetGameMap();
        const uint32_t side = map != nullptr ? map->GetWidth() : 0;
        // The effects of the new map are filed by its cells.
        if (ZVFXManager* fx = world.GetFXManager()) {
            // This has to follow the hand-over above, since it must reach the manager the world
            // ends up with. Without a map the side is 0.
            fx->SetMap(side);
            fx->SetLimitEnabledFromSettings();
        }
        // Entry 25 of the effect names marks the selected units' goals.
        if (ZVEffectManager* kept = world.GetEffectManager()) {
            const std::vector<std::string> names = ZVDNewGfxEffects::GetNames();
            // Index 25 needs at least 26 names; with a shorter table no default marker is loaded.
            if (names.size() > 25)
                kept->GetGoalMarkers().LoadDefaultMarker(gEffectClassManager, UWideString(names[25].c_str()));
        }
        world.SetTerrainEffectManager(state.mTerrainEffectManager);
        state.mTerrainEffectManager = nullptr;
    };
    hooks.mUpdateEffects = [](ZVWorld& world, float elapsedMs, uint32_t nowMs) {
        ZVFXManager* effects = world.GetFXManager();
        // Converting a float outside the range of uint32_t is undefined, so a NaN, infinite,
        // negative or huge time counts as 0 ms. The fraction is dropped: 16.7 becomes 16, and 0.5
        // becomes 0.
        const uint32_t tickMs =
            std::isfinite(elapsedMs) && elapsedMs > 0.0f && elapsedMs < 4.0e9f ? uint32_t(elapsedMs) : 0;
        // Shown only: the markers of this machine's selection (no checksum or
        // decision reads an effect or its id).
        if (ZVEffectManager* kept = world.GetEffectManager(); kept != nullptr && effects != nullptr)
            kept->GetGoalMarkers().Update(*effects, ZVGetWorldGoalMarkerSource(), tickMs);
        // The units' terrain effects turn and leave with their units.
        if (ZVTerrainEffectManager* terrain = world.GetTerrainEffectManager()) terrain->Update(tickMs);
        // The instances come after the markers and terrain effects, and get the unrounded time
        // rather than tickMs.
        if (effects != nullptr) effects->UpdateEffectInstances(elapsedMs, nowMs);
    };
    hooks.mReleaseFramePicks = [] {
        if (gUnitPicker == nullptr) return;
        // The hold lasts to the end of the lambda, so the reset and the release happen under one
        // lock.
        TSSectionHold hold(gUnitPicker->GetLock());
        gUnitPicker->Reset();
        gUnitPicker->ReleaseCachedPicks();
    };
    hooks.mForgetDrawnUnits = [] {
        if (gCopyingManager != nullptr) gCopyingManager->ClearCopyState();
    };
    hooks.mRequestFrameReset = [] { ZVROUnitCopyingManager::RequestReset(); };
    hooks.mPrepareReflections = [] { ZVGraphics::PrepareReflectionMask(); };
    hooks.mStartMusic = [] {
        if (gMusicManager == nullptr) return;
        // Action and mood are set before the start, so the music does not begin with those of an
        // earlier game.
        gMusicManager->SetAction(0);
        gMusicManager->SetMood(0);
        gMusicManager->Start();
    };
}

void InstallGroundAndForests()
{
    ZVTerrainChangeHooks& ground = ZVGetTerrainChangeHooks();
    ground.mTerrainChanged = [] { gTerrainPrepared.store(false); };
    ground.mGroundChanged = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (ZVFXManager* fx = gWorld.GetFXManager()) fx->InvalidateGeometryInRect(x0, y0, x1, y1);
    };
    // This is the same table InstallWorldPresentation fills; the two set different hooks in it.
    ZVWorldPresentationHooks& forests = ZVGetWorldPresentationHooks();
    forests.mEffectsDetailLevel = [] {
        const ZVFXManager* fx = gWorld.GetFXManager();
        // The quality setting is turned into a detail level at each call, so a changed setting
        // counts at once; without a manager the level is 0.
        return fx != nullptr ? ZVFXManager::GetDetailLevel(fx->GetSettings().mGraphicsQuality) : 0u;
    };
    forests.mAddPendingEffects = [] {
        if (ZVFXManager* effects = gWorld.GetFXManager()) effects->AddPendingEffectInstances();
    };
}

void InstallSimulationMessages()
{
    ZVSimulationMessageHooks& hooks = ZVGetSimulationMessageHooks();
    hooks.mExecute = [](NEMessage& message, ZVExecutionContext& execution) {
        auto* game = dynamic_cast<ZVMessage*>(&message);
        // A message that is not a ZVMessage is dropped without effect.
        if (game == nullptr) return;
        if (ZVMessage::IsSelectionType(game->GetType()))
            ZVMessage::ExecuteSelectionMessage(*game, execution);
        else
            ZVMessage::ExecuteGameMessage(*game, execution);
    };
    hooks.mLoadOrSaveRequest = [](const NEMessage& message, uint32_t& requestId) {
        // The type test must come first, because the static_cast below checks nothing itself. On
        // false, requestId is left untouched.
        if (message.GetType() != kzvmtLoadOrSaveGame) return false;
        requestId = static_cast<const ZVMLoadOrSaveGame&>(message).mRequestID;
        return true;
    };
    hooks.mLoadOrSaveResponse = [](uint32_t requestId) -> NEMessage* {
        // No pointer to the response is kept here, so it passes to the caller.
        return new ZVMLoadOrSaveGameResponse(requestId);
    };
    hooks.mIsRemovedClient = [](const NESynchronousCommunications& communications) {
        const auto* client = dynamic_cast<const ZVClient*>(&communications);
        // Communications that are not a ZVClient never count as removed.
        return client != nullptr && client->GetIsBooted();
    };
    hooks.mMarkClientGameEnded = [](NESynchronousCommunications& communications) {
        if (auto* client = dynamic_cast<ZVClient*>(&communications)) client->MarkGameEnded();
    };
    hooks.mSendOrder = [](NEMessage* message) { return ZVUISendToAll(message); };
}

void InstallClassMediaRequests()
{
    ZVClassMediaRequests& requests = ZVGetClassMediaRequests();
    requests.mLoad = [](uint32_t player, uint32_t unitClass, bool atFront) {
        // Without the preloader a request is dropped, not kept for later.
        if (gDataPreLoading != nullptr) gDataPreLoading->PostLoadUnitClass(player, unitClass, atFront);
    };
    requests.mUnload = [](uint32_t player, uint32_t unitClass) {
        if (gDataPreLoading != nullptr) gDataPreLoading->PostUnloadUnitClass(player, unitClass);
    };
}

void InstallChatLine()
{
    ZVGetInterfaceChatLine() = [](const UWideString& text, uint32_t displayMs) {
        // The interface is looked up for each line, so the hook can be installed before the
        // interface exists.
        if (gUserInterface == nullptr) return;
        const float white[3] = {1.0f, 1.0f, 1.0f};
        gUserInterface->PostChatLine(white, UWideString(""), text, displayMs, 0, 0);
    };
}

// A scenario's weather switch acts on the world of every process alike.
void InstallScenarioWeather()
{
    // ZVRemovePlayWiringScenario clears other hooks of this table one by one and leaves this one
    // set.
    ZVGetScenarioGameServices().setPrecipitation = [](uint8_t on) {
        if (ZVEnvironmentManager* environment = gWorld.GetEnvironmentManager()) environment->SetWeatherEnabled(on != 0);
    };
}

} // namespace

void ZVInstallSimulationPresentation()
{
    // The installers set separate hooks, so none depends on the order here, and a repeated call
    // just assigns the same functions again.
    InstallWorldPresentation();
    InstallGroundAndForests();
    InstallSimulationMessages();
    InstallChatLine();
    InstallClassMediaRequests();
    InstallScenarioWeather();
}
