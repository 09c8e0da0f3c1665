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
