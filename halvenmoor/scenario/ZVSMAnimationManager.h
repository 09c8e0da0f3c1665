#pragma once
// The scripted animation sequences of a scenario: the units of an object
// taken out of their behaviour, playing a list of animations at fixed
// times. The manager keeps, by unit id, whether each unit taking part was
// frozen before, and the sequence it is in (a unit is in one at most).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMEffect.h"

class FSFile;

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
};

class ZVSMAnimationManager {
public:
    struct Entry {
        uint8_t mWasFrozen = 0;
        ZVSMAnimation* mAnimation = nullptr;
    };

    virtual ~ZVSMAnimationManager() = default;

    bool IsUnitAnimated(uint32_t id) const { return !mAnimations.empty() && mUnits.count(id) != 0; }
    // Takes the unit out of its sequence; a sequence left without units ends.
    void ReleaseUnit(uint32_t id);
    void StopAllAnimations();
    // Advances every sequence by the milliseconds given.
    void Update(uint32_t milliseconds);

    long Visit(ZVArchive& a);
    // After a load: units that no longer exist leave their sequences, and
    // entries of the unit map that name no unit of a sequence are dropped.
    long RepairPointers(const std::function<bool(uint32_t)>& exists);

    std::map<uint32_t, Entry> mUnits;
    std::vector<std::unique_ptr<ZVSMAnimation>> mAnimations;
    uint8_t mUpdating = 0;
};
