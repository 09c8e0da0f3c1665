#pragma once
// Ambient sound: looping background sounds and occasional one-shots that
// follow what the local player sees (time of day, water and trees in view,
// working citizens, fighting, mines, marching groups, intruders in his
// towns). The graphics thread counts every drawn frame; on every tenth the
// render lists report the units and trees in view to the world analyzer
// and the manager then updates the slots from what was counted.
//
// The slots come from the ambient sound table (at least 33, so that every
// slot the rules name exists). One lock guards the slots: the graphics
// thread updates them while the user-interface thread enables, suspends or
// stops them. Sound is local to each machine: the manager has its own
// random generator and never reaches the simulation.

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "corvane/util/URandom.h"

class ZVUnitClass;

// How slots reach the sound table and the sound engine.
class ZVAmbientSoundPlayer {
public:
    virtual ~ZVAmbientSoundPlayer() = default;
    // Takes a use of the sound-table entry; false when there is none.
    virtual bool Acquire(uint32_t soundIndex, bool& looped) = 0;
    virtual void Release(uint32_t soundIndex) = 0;
    // A one-shot (not tracked).
    virtual void PlayOnce(uint32_t soundIndex, float volume, float pan, float pitch) = 0;
    // Starts the slot's sound and returns its instance (0: nothing plays).
    virtual uint32_t Start(uint32_t soundIndex, bool looped, float volume, float pan, float pitch) = 0;
    virtual void SetParameters(uint32_t instance, float volume, float pan, float pitch) = 0;
    // Stops at once and drops the instance.
    virtual void Stop(uint32_t instance) = 0;
};

struct ZVAmbientSound {
    bool mHasSound = false;
    uint32_t mSoundIndex = 0;
    uint32_t mInstance = 0;
    float mChance = 1.0f;
    float mVolume = 0.0f;
    float mTargetVolume = 0.0f;
    float mMaximumVolume = 0.0f;
    float mStartVolume = 0.0f;
    float mFadeIn = 0.0f;
    float mFadeOut = 0.0f;
    float mPan = 0.0f;
    float mPitch = 1.0f;
    uint32_t mInterval = 0;
    uint32_t mNextTime = 0;
    bool mLooped = false;
};

// What one analysis frame counted.
struct ZVAmbientCounts {
    int32_t mIntruders = 0;
    int32_t mTrees = 0;
    int32_t mCitizens = 0;
    int32_t mAttackers = 0;
    int32_t mBuilders = 0;
    int32_t mWoodcutters = 0;
    int32_t mFlag53Gatherers = 0;
    int32_t mMines = 0;
    int32_t mFlag53Units = 0;
    int32_t mType326Units = 0;
    int32_t mType327Units = 0;
    int32_t mFlag44Units = 0;
    uint32_t mLargestGroup = 0;
    int32_t mForestKind = 0;
};

// What the analyzer needs of one unit in view beyond its class.
struct ZVAmbientUnitFacts {
    uint32_t mGoalType = 0;      // the current order's type (0: none)
    uint32_t mScriptState = 0;   // the behaviour script's state
    uint32_t mGroupID = 0;       // 0: in no group
    uint32_t mGroupGoalType = 0; // the group's order
    bool mTargetHasFlag53 = false;
    bool mTargetIsWood = false;
    bool mIntruder = false;      // an enemy inside one of the local player's towns
};

class ZVAmbientWorldAnalyzer {
public:
    // A unit in view, by its class (and what its state adds).
    void AnalyzeUnit(const ZVUnitClass* unitClass, const ZVAmbientUnitFacts& facts);
    void CountTree(const ZVUnitClass* unitClass, int32_t forestKind = 0);
    // Ends the frame: the largest group.
    void FinishFrame();
    void Clear();

    ZVAmbientCounts mCounts;
    std::map<uint32_t, uint32_t> mGroups;
};

class ZVAmbientSoundManager {
public:
    static constexpr uint32_t kMinimumSlots = 33;
    static constexpr uint32_t kAnalysisInterval = 10;

    // The world around the sounds, given to each update.
    struct Scene {
        float mTimeOfDay = 0.3f;   // [0, 1)
        bool mNightfall = false;   // a nightfall calamity darkens the map
        float mWaterShare = 0.0f;  // of the visible terrain
        uint32_t mVisibleTiles = 0;
        uint32_t mNow = 0;         // engine time, ms
    };

    explicit ZVAmbientSoundManager(ZVAmbientSoundPlayer* player = nullptr);
    ZVAmbientSoundManager(const ZVAmbientSoundManager&) = delete;
    ZVAmbientSoundManager& operator=(const ZVAmbientSoundManager&) = delete;
    virtual ~ZVAmbientSoundManager();

    // Fills the slots from the ambient sound table; the generator is
    // reseeded. 0 on success.
    long Load(uint32_t seed);
    void SetEnabled(bool enabled, bool baseLoopOnly);
    void SetEnabled(bool enabled) { SetEnabled(enabled, mBaseLoopOnly); }
    void SetBaseLoopOnly(bool baseLoopOnly);
    void StopAllSounds();
    void Suspend();
    void Resume();
    void ClearSounds();

    // The frame's side, as the render lists feed it.
    void CountFrame();
    bool IsAnalysisDue() const;
    virtual void AddUnit(const ZVUnitClass* unitClass, uint32_t ownerIndex, float x, float y);
    virtual void AddTree(const ZVUnitClass* unitClass, float x, float y);
    // After a due frame's lists: updates the slots from the frame's counts
    // and the current scene, then clears the counts.
    virtual void Update();
    void Update(const Scene& scene);

    // The scene the parameterless update reads (set by the graphics frame).
    void SetScene(const Scene& scene);
    ZVAmbientWorldAnalyzer& GetAnalyzer() { return mAnalyzer; }

    uint32_t GetFrameCounter() const;
    uint32_t GetThreshold() const;
    void SetThreshold(uint32_t frames);
    // Suspended without stopping the sounds (the renderer's busy state).
    void SetBusy(bool busy);
    uint32_t GetUnitReports() const;
    uint32_t GetTreeReports() const;
    uint32_t GetUpdates() const;
    size_t GetSlotCount() const;
    ZVAmbientSound GetSlot(size_t slot) const;
    void SetSlot(size_t slot, const ZVAmbientSound& sound);
    uint32_t GetMode() const;

private:
    float Random();
    float RandomBetween(float low, float high);
    uint32_t RandomInteger(uint32_t low, uint32_t high);
    void SetTarget(size_t slot, float volume);
    void Off(size_t slot);
    void SetVolume(size_t slot, float volume);
    void FadeStep(size_t slot);
    void PlayOnce(size_t slot, float volume, float pan, float pitch);
    void StopSlot(size_t slot);
    void AcquireSlot(size_t slot);
    void ReleaseSlot(size_t slot);
    void ApplyTimeOfDay(const Scene& scene, uint32_t mode, bool daytime);
    void CountedLoops();
    bool Forest(const Scene& scene, float treeRatio, bool daytime);
    void OneShots(const Scene& scene, float treeRatio, bool daytime, bool night);
    void StopAllLocked();

    ZVAmbientSoundPlayer* mPlayer;
    mutable std::recursive_mutex mLock;
    ZVAmbientWorldAnalyzer mAnalyzer;
    URandom mRandom;
    std::vector<ZVAmbientSound> mSlots;
    Scene mScene;
    uint32_t mMode = 0;
    uint32_t mFrameCounter = 0;
    uint32_t mInterval = kAnalysisInterval;
    bool mEnabled = true;
    bool mSuspended = false;
    bool mNightfall = false;
    bool mBaseLoopOnly = false;
    uint32_t mUnitReports = 0;
    uint32_t mTreeReports = 0;
    uint32_t mUpdates = 0;
};

// The program's manager (null until start-up makes it).
extern ZVAmbientSoundManager* gAmbientSoundManager;
