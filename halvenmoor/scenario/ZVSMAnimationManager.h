#pragma once
// The scripted animation sequences of a scenario: the units of an object
// taken out of their behaviour, playing a list of animations at fixed
// times. The manager keeps, by unit id, whether each unit taking part was
// frozen before, and the sequence it is in (a unit is in one at most).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMEffect.h"

class FSFile;
class ZVComplexUnit;
class ZVScenarioManager;
class ZVSMObject;

// How a sequence's sound plays on this machine (the game installs it; none:
// silence). The simulation never reads what the sound does.
struct ZVSMAnimationSound {
    // Plays the named sound once from the offset; its id and play handle.
    std::function<void(const UWideString& name, uint32_t offsetMs, uint32_t& soundId, uint32_t& handle)> play;
    std::function<void(uint32_t handle)> stop;
};
ZVSMAnimationSound& ZVGetScenarioAnimationSound();

// What a sequence asks of its units (the defaults use the units' own
// animation stepping; tests install their own).
struct ZVSMAnimationUnits {
    // Steps the unit's animation: the frame steps taken.
    std::function<uint32_t(ZVComplexUnit& unit, uint32_t ms)> advance;
    // The number of frames of an animation kind in the unit's model.
    std::function<uint32_t(const ZVComplexUnit& unit, int32_t kind)> span;
};
ZVSMAnimationUnits& ZVGetScenarioAnimationUnits();

class ZVSMAnimation {
public:
    virtual ~ZVSMAnimation() = default;
    long Visit(ZVArchive& a);

    std::vector<uint32_t> mUnits;
    std::vector<ZVSMEAnimationData> mSteps;
    UWideString mSoundName;
    uint32_t mPlayHandle = 0xFFFFFFFFu;
    uint32_t mSoundId = 0xFFFFFFFFu;
    uint32_t mElapsed = 0;
    uint32_t mNextStep = 0;
    uint32_t mSoundOffset = 0;
    uint8_t mStartPending = 1;
    // The elapsed time when the sound started (not stored: a saved game
    // stores how far the sound has played).
    uint32_t mSoundStartElapsed = 0;
};

class ZVSMAnimationManager {
public:
    struct Entry {
        uint8_t mWasFrozen = 0;
        ZVSMAnimation* mAnimation = nullptr;
    };

    virtual ~ZVSMAnimationManager() = default;

    bool IsUnitAnimated(uint32_t id) const { return !mAnimations.empty() && mUnits.count(id) != 0; }
    // Starts a sequence for the object's full units (each leaves the
    // sequence it was in); nothing when the object holds none.
    void PlayAnimation(ZVSMObject* object, const UWideString& sound, const std::vector<ZVSMEAnimationData>& steps);
    // Takes the unit out of its sequence, back to its frozen state before it
    // and the idle animation; a sequence left without units ends.
    void ReleaseUnit(uint32_t id);
    // Stops the sequence's sound and deletes it.
    void RemoveAnimation(ZVSMAnimation* animation);
    void StopAllAnimations();
    // Advances every sequence by the milliseconds given: its sound starts,
    // at most one step starts, and its units step their animations, leaving
    // at their first finished cycle once every step has started (at once
    // when they die).
    void Update(uint32_t milliseconds);
    // The manager whose world holds the units (set by its owner).
    ZVScenarioManager* mManager = nullptr;

private:
    ZVComplexUnit* FindUnit(uint32_t id) const;

public:

    long Visit(ZVArchive& a);
    // After a load: units that no longer exist leave their sequences, and
    // entries of the unit map that name no unit of a sequence are dropped.
    long RepairPointers(const std::function<bool(uint32_t)>& exists);

    std::map<uint32_t, Entry> mUnits;
    std::vector<std::unique_ptr<ZVSMAnimation>> mAnimations;
    uint8_t mUpdating = 0;
};
