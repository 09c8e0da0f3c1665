#include "halvenmoor/screens/ZVUIReplay.h"

#include <atomic>

#include "corvane/network/NERecordPlayback.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

inline constexpr long kCannotViewString = 33002;

void Blink(UIForm* form, unsigned long index, bool blinking)
{
    if (auto* button = dynamic_cast<UIBlinkingButton*>(form != nullptr ? form->GetControl(index) : nullptr))
        button->SetIsBlinking(blinking);
}

void StopBlinking(UIForm* form)
{
    for (unsigned long index = kzvReplayRestart; index <= kzvReplayFast; ++index) Blink(form, index, false);
}

uint32_t SpeedMode()
{
    const auto& services = ZVGetReplayServices();
    return services.speedMode ? services.speedMode() : 1;
}

} // namespace

ZVReplaySettings& ZVGetReplaySettings()
{
    static ZVReplaySettings settings;
    return settings;
}

ZVReplayServices& ZVGetReplayServices()
{
    static ZVReplayServices services;
    return services;
}

void ZVInstallPlaybackControls(NERecordPlayback& playback)
{
    static std::atomic<uint32_t> sMode{1};
    ZVReplayServices& services = ZVGetReplayServices();
    services.isPaused = [&playback] { return playback.GetIsPaused(); };
    services.setPaused = [&playback](bool paused) { playback.SetIsPaused(paused); };
    services.speedMode = [] { return sMode.load(); };
    services.setSpeedMode = [&playback](uint32_t mode) {
        if (mode > 2) return;
        sMode = mode;
        if (mode == 0) playback.SetSlowPlayback();
        else if (mode == 1) playback.SetNormalPlayback();
        else playback.SetFastPlayback();
    };
    // The playback thread looks at its modes as it waits: nothing to wake.
    services.wakePlayback = [] {};
    sMode = 1;
    const uint32_t speed = ZVGetReplaySettings().mSpeed;
    services.setSpeedMode(speed >= 1 && speed <= 3 ? speed - 1 : 1);
}

long ZVUIERRGEPauseButtonPressed::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVReplayServices& services = ZVGetReplayServices();
    StopBlinking(form);
    const bool paused = services.isPaused && services.isPaused();
    if (services.setPaused) services.setPaused(!paused);
    Blink(form, paused ? kzvReplaySlow + SpeedMode() : kzvReplayPause, true);
    return 0;
}

long ZVUIERRGESpeedButtonPressed::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVReplayServices& services = ZVGetReplayServices();
    StopBlinking(form);
    if (services.setPaused) services.setPaused(false);
    if (SpeedMode() != mMode && services.setSpeedMode) services.setSpeedMode(mMode);
    if (services.wakePlayback) services.wakePlayback();
    Blink(form, kzvReplaySlow + mMode, true);
    return 0;
}

long ZVASwitchLocalPlayers::Execute()
{
    // The interface runs its queued actions holding the world's write lock.
    gWorld.DeletePendingObjects();
    if (ZVGetReplayServices().makeLocal) ZVGetReplayServices().makeLocal(mPlayer);
    return 0;
}

bool ZVReplaySelectPlayer(uint32_t player)
{
    uint32_t local = 0;
    uint32_t count = 0;
    {
        ZVReadHold hold(gWorld.GetLock());
        local = gWorld.mLocalPlayer;
        count = gWorld.GetPlayerCount();
    }
    if (player == local || player >= count) return true;
    const auto& services = ZVGetReplayServices();
    if (services.canView && !services.canView(player)) {
        ZVShowMessage(ZVScreenText(kCannotViewString));
        return false;
    }
    if (gUserInterface != nullptr) {
        auto* action = new ZVASwitchLocalPlayers(player);
        gUserInterface->AddAction(action);
        action->Dereference();
    }
    return true;
}
