#pragma once
// One instance of a loaded sample inside the sound manager: holds a sample
// copy while it can play, remembers the wanted volume, pan and pitch while it
// has none, and carries the fade state. Nodes come from one process-wide
// pool; their fields are guarded by the owning manager's lock.
#include <cstdint>

#include "corvane/util/UReferenceCounter.h"

class SESample;

inline constexpr uint32_t kseNone = 0xFFFFFFFFu;
// The channel of a node waiting in the paused queue.
inline constexpr uint32_t ksePausedChannel = 0xFFFFFFFEu;

class SESMInstanceNode : public UReferenceCounter {
public:
    // No reference and marked deleted: a node at rest in the pool.
    SESMInstanceNode();
    ~SESMInstanceNode() override = default;

    void Clear();
    void InitializeFromPool();
    // The last reference hands the node back to the pool.
    void Dereference();
    void LastDereference();
    void DeleteThis() { mDeleted = true; }

    uint32_t GetInstanceID() const { return mInstanceID; }
    bool GetIsDeleted() const { return mDeleted; }
    bool IsIdle() const { return mChannel == kseNone; }
    bool IsPaused() const { return mChannel == ksePausedChannel; }
    bool IsOnChannel() const { return mChannel < ksePausedChannel; }

    uint32_t mCategory = kseNone;
    uint32_t mSampleID = kseNone;
    uint32_t mInstanceLimit = 0;
    uint32_t mInstanceID = kseNone;
    uint32_t mSlot = kseNone;
    uint32_t mChannel = kseNone;
    uint32_t mFadeStart = 0;
    SESample* mSample = nullptr;
    float mCurrentVolume = 0.0f;
    float mTargetVolume = 0.0f;
    float mPan = 0.0f;
    float mPitch = 0.0f;
    uint8_t mFadeState = 0;
    bool mDeleted = true;
};
