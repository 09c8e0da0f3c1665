#pragma once
// The replay controls of a recorded game's playback on the in-game form:
// pause, slow, normal and fast speed, the fog of war and whose view to take,
// with the two actions they queue; and the replay settings kept across a
// restart.

#include <cstdint>
#include <functional>

#include "corvane/ui/UIEvent.h"
#include "halvenmoor/uishell/ZVAction.h"

class NERecordPlayback;

// Controls of the in-game form during playback.
enum : unsigned long {
    kzvReplayRestart = 309,
    kzvReplayPause = 310,
    kzvReplaySlow = 311,
    kzvReplayNormal = 312,
    kzvReplayFast = 313,
    kzvReplayShowFog = 314,
    kzvReplayLoop = 315,
    kzvReplayRecordControls = 316,
    kzvReplayPlayer = 317,
};

struct ZVReplaySettings {
    bool mPlayerComboShown = false;
    uint32_t mSpeed = 2; // 1 slow, 2 normal, 3 fast
    bool mShowFog = true;
    bool mLoop = false;
    uint32_t mViewedPlayer = 0;
};
ZVReplaySettings& ZVGetReplaySettings();

// What the controls change in playback (set by the program).
struct ZVReplayServices {
    std::function<bool()> isPaused;
    std::function<void(bool)> setPaused;
    std::function<uint32_t()> speedMode;      // 0 slow, 1 normal, 2 fast
    std::function<void(uint32_t)> setSpeedMode;
    std::function<void()> wakePlayback;
    // Whether a player may be viewed; makes a player the local one.
    std::function<bool(uint32_t)> canView;
    std::function<void(uint32_t)> makeLocal;
    // Plays the recording back again from its start (the restart question's
    // yes); the replay settings stored just before carry over.
    std::function<void()> restartRecording;
    // Leaves the playback for the menus (the "over" question's no).
    std::function<void()> backToMenus;
};
ZVReplayServices& ZVGetReplayServices();

// The controls over the engine's playback of a recorded game (which must
// outlive them): pause, and speed modes 0, 1, 2 as its slow, normal and fast
// playback. The remembered speed of the replay settings takes effect at once.
void ZVInstallPlaybackControls(NERecordPlayback& playback);

// Pause and the three speeds (mode 0, 1, 2).
class ZVUIERRGEPauseButtonPressed : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIERRGESpeedButtonPressed : public UIEvent {
public:
    explicit ZVUIERRGESpeedButtonPressed(uint32_t mode) : mMode(mode) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mMode;
};

// Whose view the playback shows: queued, so that it runs with the other
// actions under the world's write lock.
class ZVASwitchLocalPlayers : public ZVAction {
public:
    explicit ZVASwitchLocalPlayers(uint32_t player) : ZVAction(false), mPlayer(player) {}
    long Execute() override;
    uint32_t GetPlayer() const { return mPlayer; }

private:
    uint32_t mPlayer;
};

// Asks to view a player (the combo box's selection + 1): queues the switch,
// or refuses with string 33002 (false). Choosing the viewed player does
// nothing (true).
bool ZVReplaySelectPlayer(uint32_t player);

// The replay controls' state into the replay settings (the restart keeps
// them): the loop box, the speed (1 slow, 2 normal, 3 fast), the player
// combo's selection and whether it is shown, the fog-of-war box.
void ZVStoreReplaySettings(UIForm* form);
// The replay settings onto the controls as playback starts: the blinking
// speed button, the two boxes and the player combo.
void ZVApplyReplaySettings(UIForm* form);

// Restart: stores the controls' state and asks string 33111; its yes plays
// the recording again.
class ZVUIERRGERestartButtonPressed : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The way out of a playback (the recording's host left, or this machine
// leaves the game screen): the controls' state is kept for the next
// playback; with the loop box checked the recording plays again at once,
// else string 33110 asks whether to play it again or go back.
void ZVLeavePlayback(UIForm* form);
// The same for the in-game form, as an event posted to the interface
// (nothing once the playback has been left).
class ZVUIERRGELeavePlayback : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The fog-of-war box: queues the switch (hidden when the box is clear).
class ZVUIERRGEShowFOWUpdated : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The loop box: nothing at once (a restart reads it).
class ZVUIERRGELoopGameUpdated : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};

// The player combo: line n views player n + 1; a player that cannot be
// viewed puts the combo back on the viewed one.
class ZVUIERRGESelectPlayerUpdated : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Hides or shows the fog of war of the playback (on the interface's action
// queue, under the world's write lock): the map's fog and the minimap's,
// whose picture is rebuilt.
class ZVASwitchFOW : public ZVAction {
public:
    explicit ZVASwitchFOW(bool hide) : ZVAction(false), mHide(hide) {}
    long Execute() override;
    bool GetHide() const { return mHide; }

private:
    bool mHide;
};

// The record-controls button (control 316 of the in-game form): while it
// blinks (the first use of a playback) it stops blinking, binds the eight
// replay controls to their events and shows them; every later use shows or
// hides them.
class ZVUIEMGToggleRecordControls : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Binds the eight replay controls of the form to their events (once a
// playback: a form whose controls are bound is left as it is).
void ZVBindReplayControls(UIForm* form);
