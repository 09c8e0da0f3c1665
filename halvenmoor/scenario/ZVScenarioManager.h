#pragma once
// The scenario manager as the world sees it: owned by the world while a
// scenario runs, it may hold the camera (scripted camera work). Triggers and
// cinematics come with the scenario subsystem.

#include <cstdint>

#include "corvane/util/UWideString.h"
class ESChecksum;
class FSFile;
#include "halvenmoor/scenario/ZVSMMediaStrings.h"

// The scenario's timer as its triggers set it: a label, whether only the
// label is shown, whether it counts down, and its elapsed time and limit.
struct ZVScenarioTimer {
    UWideString mLabel;
    bool mTextOnly = false;
    bool mCountsDown = false;
    uint32_t mElapsedMs = 0;
    uint32_t mLimitMs = 0;
};

class ZVScenarioManager {
public:
    ZVScenarioManager() = default;
    ZVScenarioManager(const ZVScenarioManager&) = delete;
    ZVScenarioManager& operator=(const ZVScenarioManager&) = delete;
    virtual ~ZVScenarioManager() = default;

    bool GetHoldsCamera() const { return mCameraLock != 0; }
    void SetHoldsCamera(bool holds) { mCameraLock = holds ? 1 : 0; }
    // A player left the game (defeated, resigned or gone); triggers that
    // watch players hear of it here.
    virtual void OnPlayerRemoved(uint32_t) {}
    // Cinematics: while locked, a request to end the running one is ignored.
    bool GetCinematicsLocked() const { return mCinematicsLocked != 0; }
    void SetCinematicsLocked(bool locked) { mCinematicsLocked = locked ? 1 : 0; }
    virtual void EndCinematic() {}
    // Fires the scenario effect of an index; false (nothing happens) for an
    // index past the effects.
    virtual bool FireEffect(uint32_t) { return false; }

    // A game start hands over to the scenario: its triggers begin to run
    // (Start), its camera path starts from nothing, its opening sequence
    // plays when the scenario has one, and the objects it places go onto
    // the map. The scenario code overrides them; a scenario without
    // triggers, cameras or objects does nothing.
    virtual void Start() {}
    virtual void ResetCameraPath() {}
    virtual void StartOpeningSequence() {}
    virtual void PlaceObjects() {}

    // The timer the scenario's triggers run (none: no timer), and the
    // scenario's option that shows the players' scores on the HUD.
    virtual const ZVScenarioTimer* GetTimer() const { return nullptr; }
    virtual bool GetShowScores() const { return false; }

    // The scenario's texts and media names: the briefing during the game
    // shows them, and a saved game's header copies them.
    ZVSMMediaStrings mMediaStrings;

    // ---- saved game ----
    // The chunk holds the texts from 2.32 on; an older game's manager has
    // none of its own (the loader gives it the header's copy).
    long Save(uint32_t major, uint32_t minor, FSFile& file);
    long Load(uint32_t major, uint32_t minor, FSFile& file);
    // The texts take no part in the simulation: nothing is summed.
    void GetChecksum(ESChecksum&) const {}
    static bool HoldsMediaStrings(uint32_t major, uint32_t minor)
    {
        return major > kMediaSinceMajor || (major == kMediaSinceMajor && minor >= kMediaSinceMinor);
    }
    static constexpr uint32_t kMediaSinceMajor = 2;
    static constexpr uint32_t kMediaSinceMinor = 32;

private:
    unsigned char mCameraLock = 0;
    unsigned char mCinematicsLocked = 0;
};
