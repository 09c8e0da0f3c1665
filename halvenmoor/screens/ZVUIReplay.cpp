/*
 * Drives the controls of a recording's playback: pause, three speeds, fog, loop, viewed player and
 * restart. Button events act on the playback through the callbacks of one shared services object,
 * while a shared settings object carries the player's choices from one playback to the next.
 * Changes to the world or its view are queued as actions on the user interface, which runs them
 * under the world's write lock. Leaving or restarting stores the control states first, then
 * restarts the recording or asks.
 */
#include "halvenmoor/screens/ZVUIReplay.h"

#include <atomic>

#include "corvane/network/NERecordPlayback.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

inline constexpr long kCannotViewString = 33002;
inline constexpr long kRestartQuestion = 33111;
inline constexpr long kRecordingOverQuestion = 33110;

// The eight replay controls, in the order they are bound.
constexpr unsigned long kReplayControls[] = {kzvReplayRestart, kzvReplayPause,   kzvReplaySlow, kzvReplayNormal,
                                             kzvReplayFast,    kzvReplayShowFog, kzvReplayLoop, kzvReplayPlayer};

// Gives null for a null form, a missing control or one of another type, so callers need a single
// test.
UICheckBox* CheckBox(UIForm* form, unsigned long index)
{
    return dynamic_cast<UICheckBox*>(form != nullptr ? form->GetControl(index) : nullptr);
}

UIComboBox* PlayerCombo(UIForm* form)
{
    return dynamic_cast<UIComboBox*>(form != nullptr ? form->GetControl(kzvReplayPlayer) : nullptr);
}

// The creator's reference is given up here even when there is no interface to take the action, so
// a caller must not use the pointer afterwards.
void Queue(ZVAction* action)
{
    if (gUserInterface != nullptr) gUserInterface->AddAction(action);
    action->Dereference();
}

void RestartYes(void*)
{
    // Calling an empty std::function throws, so the callback is tested first. ZVLeavePlayback also
    // calls this directly when looping.
    if (ZVGetReplayServices().restartRecording) ZVGetReplayServices().restartRecording();
}

void BackToMenus(void*)
{
    if (ZVGetReplayServices().backToMenus) ZVGetReplayServices().backToMenus();
}

void Blink(UIForm* form, unsigned long index, bool blinking)
{
    if (auto* button = dynamic_cast<UIBlinkingButton*>(form != nullptr ? form->GetControl(index) : nullptr))
        button->SetIsBlinking(blinking);
}

void StopBlinking(UIForm* form)
{
    // Relies on the indices from restart to fast being contiguous; a control in that range that is
    // not a blinking button is skipped.
    for (unsigned long index = kzvReplayRestart; index <= kzvReplayFast; ++index) Blink(form, index, false);
}

uint32_t SpeedMode()
{
    const auto& services = ZVGetReplayServices();
    // Modes are 0 slow, 1 normal and 2 fast; without a playback's callback the answer is normal.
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

// The callbacks keep a reference to the playback, so they must not be called once it is destroyed.
void ZVInstallPlaybackControls(NERecordPlayback& playback)
{
    static std::atomic<uint32_t> sMode{1};
    ZVReplayServices& services = ZVGetReplayServices();
    services.isPaused = [&playback] { return playback.GetIsPaused(); };
    services.setPaused = [&playback](bool paused) { playback.SetIsPaused(paused); };
    services.speedMode = [] { return sMode.load(); };
    services.setSpeedMode = [&playback](uint32_t mode) {
        // A mode outside 0 to 2 is dropped before it is stored, so the remembered mode and the
        // playback stay in step.
        if (mode > 2) return;
        sMode = mode;
        if (mode == 0) playback.SetSlowPlayback();
        else if (mode == 1) playback.SetNormalPlayback();
        else playback.SetFastPlayback();
    };
    // The playback thread looks at its modes as it waits: nothing to wake.
    services.wakePlayback = [] {};
    // The mode is static and would otherwise keep the value of the previous playback.
    sMode = 1;
    const uint32_t speed = ZVGetReplaySettings().mSpeed;
    // Settings count speeds from 1 and modes count from 0: a stored 3 becomes mode 2, fast.
    // Anything outside 1 to 3 becomes mode 1.
    services.setSpeedMode(speed >= 1 && speed <= 3 ? speed - 1 : 1);
}

long ZVUIERRGEPauseButtonPressed::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVReplayServices& services = ZVGetReplayServices();
    StopBlinking(form);
    // The state is read before the toggle. If it was paused, playback now runs and the current
    // speed's button blinks, for example kzvReplaySlow + 2 for fast; otherwise the pause button
    // does.
    const bool paused = services.isPaused && services.isPaused();
    if (services.setPaused) services.setPaused(!paused);
    Blink(form, paused ? kzvReplaySlow + SpeedMode() : kzvReplayPause, true);
    return 0;
}

long ZVUIERRGESpeedButtonPressed::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVReplayServices& services = ZVGetReplayServices();
    StopBlinking(form);
    // Choosing a speed also ends a pause, even when the speed is the one already set.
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
        // The lock covers only these two reads and is released before the message or the queueing
        // below.
        ZVReadHold hold(gWorld.GetLock());
        local = gWorld.mLocalPlayer;
        count = gWorld.GetPlayerCount();
    }
    // Nothing to switch counts as success, so the caller leaves the combo box as it is. False is
    // returned only when the player may not be viewed.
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

// A setting whose control is missing keeps its earlier value.
void ZVStoreReplaySettings(UIForm* form)
{
    ZVReplaySettings& settings = ZVGetReplaySettings();
    if (UICheckBox* loop = CheckBox(form, kzvReplayLoop)) settings.mLoop = loop->GetIsChecked();
    if (UICheckBox* fog = CheckBox(form, kzvReplayShowFog)) settings.mShowFog = fog->GetIsChecked();
    settings.mSpeed = SpeedMode() + 1;
    if (UIComboBox* combo = PlayerCombo(form)) {
        unsigned long line = 0;
        if (combo->GetCurrentSelection(line) == 0) settings.mViewedPlayer = static_cast<uint32_t>(line);
        settings.mPlayerComboShown = combo->GetDisplayMode() != 0;
    }
}

void ZVApplyReplaySettings(UIForm* form)
{
    const ZVReplaySettings& settings = ZVGetReplaySettings();
    StopBlinking(form);
    const uint32_t speed = settings.mSpeed >= 1 && settings.mSpeed <= 3 ? settings.mSpeed : 2;
    // Only the button is marked here; the playback's own speed is set in
    // ZVInstallPlaybackControls. Speed 2 gives kzvReplaySlow + 1, the normal button.
    Blink(form, kzvReplaySlow + speed - 1, true);
    // Set without triggering events, so restoring a box does not run its handler; the fog action
    // is queued explicitly below.
    if (UICheckBox* loop = CheckBox(form, kzvReplayLoop)) loop->SetCheckedWithoutEventTrigger(settings.mLoop);
    if (UICheckBox* fog = CheckBox(form, kzvReplayShowFog)) fog->SetCheckedWithoutEventTrigger(settings.mShowFog);
    if (UIComboBox* combo = PlayerCombo(form)) combo->SetCurrentSelection(settings.mViewedPlayer);
    // The fog of war is process-wide: the playback's starts as remembered.
    Queue(new ZVASwitchFOW(!settings.mShowFog));
}

long ZVUIERRGERestartButtonPressed::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVStoreReplaySettings(form);
    if (gUIManager != nullptr)
        gUIManager->OpenErrorFormEx(ZVScreenText(kRestartQuestion), 2, nullptr, RestartYes, nullptr, nullptr, nullptr);
    return 0;
}

void ZVLeavePlayback(UIForm* form)
{
    // Must come before the loop test, which would otherwise use the setting from before the player
    // last changed the box.
    ZVStoreReplaySettings(form);
    if (ZVGetReplaySettings().mLoop) {
        RestartYes(nullptr);
        return;
    }
    if (gUIManager != nullptr)
        gUIManager->OpenErrorFormEx(ZVScreenText(kRecordingOverQuestion), 2, nullptr, RestartYes, BackToMenus, nullptr,
                                    nullptr);
}

long ZVUIERRGELeavePlayback::ProcessEvent(UIForm*, UIEntity*)
{
    // A recording's end that arrives after its playback was left (the
    // controls' services go with it) asks nothing.
    if (!ZVGetReplayServices().restartRecording) return 0;
    // The form passed to the event is ignored, since the controls to store are on the in-game
    // form.
    ZVLeavePlayback(ZVGetForm(kzvFormInGame));
    return 0;
}

long ZVUIERRGEShowFOWUpdated::ProcessEvent(UIForm* form, UIEntity*)
{
    UICheckBox* fog = CheckBox(form, kzvReplayShowFog);
    // Checked means fog is shown, so the action gets the inverse. Without a check box the fog
    // stays shown.
    Queue(new ZVASwitchFOW(fog != nullptr && !fog->GetIsChecked()));
    return 0;
}

long ZVASwitchFOW::Execute()
{
    // Only the view: the sight counts the simulation reads go on alike.
    ZVMap::SetFogOfWarShown(!mHide);
    // The map and the mini-map keep separate flags of opposite sense, which must change together.
    // Both are set even when there is no texture to rebuild yet.
    ZVMiniMap::sFogDisabled = mHide;
    // The interface runs its queued actions holding the world's write lock.
    if (gWorld.GetMap() != nullptr && gMiniMap != nullptr) gMiniMap->RebuildTexture();
    return 0;
}

long ZVUIERRGESelectPlayerUpdated::ProcessEvent(UIForm* form, UIEntity*)
{
    UIComboBox* combo = PlayerCombo(form);
    unsigned long line = 0;
    if (combo == nullptr || combo->GetCurrentSelection(line) != 0) return 0;
    if (ZVReplaySelectPlayer(static_cast<uint32_t>(line) + 1)) return 0;
    uint32_t local = 0;
    {
        ZVReadHold hold(gWorld.GetLock());
        local = gWorld.mLocalPlayer;
    }
    if (local >= 1) combo->SetCurrentSelection(local - 1);
    return 0;
}

void ZVBindReplayControls(UIForm* form)
{
    if (form == nullptr) return;
    ZVBindControlTrigger(form, kzvReplayRestart, kzvTriggerReleased, new ZVUIERRGERestartButtonPressed);
    ZVBindControlTrigger(form, kzvReplayPause, kzvTriggerReleased, new ZVUIERRGEPauseButtonPressed);
    for (uint32_t mode = 0; mode < 3; ++mode)
        ZVBindControlTrigger(form, kzvReplaySlow + mode, kzvTriggerReleased, new ZVUIERRGESpeedButtonPressed(mode));
    ZVBindControlTrigger(form, kzvReplayShowFog, kzvTriggerReleased, new ZVUIERRGEShowFOWUpdated);
    ZVBindControlTrigger(form, kzvReplayLoop, kzvTriggerReleased, new ZVUIERRGELoopGameUpdated);
    ZVBindControlTrigger(form, kzvReplayPlayer, kzvTriggerSelectionChanged, new ZVUIERRGESelectPlayerUpdated);
}

long ZVUIEMGToggleRecordControls::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    auto* button = dynamic_cast<UIBlinkingButton*>(form->GetControl(kzvReplayRecordControls));
    unsigned long shown = 1;
    // A blinking button means the controls are not bound yet. The first press stops the blinking,
    // binds them and shows them, so later presses do not bind a second set of events.
    if (button != nullptr && button->GetIsBlinking()) {
        button->SetIsBlinking(false);
        ZVBindReplayControls(form);
    } else {
        UIControl* first = form->GetControl(kzvReplayRestart);
        // The restart button's state decides for all eight controls, which keeps them shown or
        // hidden together.
        shown = first != nullptr && first->GetDisplayMode() != 0 ? 0 : 1;
    }
    for (unsigned long index : kReplayControls)
        if (UIControl* control = form->GetControl(index)) control->SetDisplayMode(shown);
    return 0;
}
