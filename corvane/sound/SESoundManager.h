#pragma once
// Plays the game's sound effects and speech through one mixer. Each wave is
// loaded once under a category and a number of instances; each playback gets
// an instance id. When channels run out, category priorities decide which
// sound gives way; looping sounds that cannot play wait in a paused queue. A
// background thread (the scavenger) runs the fades, frees finished channels
// and brings paused sounds back.
#include <cstdint>
#include <atomic>
#include <map>
#include <vector>

#include "corvane/sound/SESMInstanceNode.h"
#include "corvane/sound/SESample.h"
#include "corvane/util/UWideString.h"

class FSFileSpec;
class FSPath;
class SEMixer;
class TSCriticalSection;
class TSEvent;
class TSThread;

class SESoundManager {
public:
    // Channel count 0: the mixer's own count.
    SESoundManager(FSPath* path, SEMixer* mixer, uint32_t categoryCount, uint32_t channelCount);
    SESoundManager(const SESoundManager&) = delete;
    SESoundManager& operator=(const SESoundManager&) = delete;
    virtual ~SESoundManager();

    void SetPath(FSPath* path);
    FSPath* GetPath() const { return mPath; }
    long SetMaxChannels(uint32_t count);
    uint32_t GetAvailableChannels() const { return mChannelCount; }
    uint32_t GetMaxChannels();
    // The category's new instance limit.
    uint32_t SetCategoryPercentage(uint32_t category, float percent);
    // Smaller numbers are more important.
    long SetCategoryPriority(uint32_t category, uint32_t priority);
    TSCriticalSection* GetCriticalSection() const { return mLock; }

    // The sample id, or all bits set.
    uint32_t Load(const UWideString& name, uint32_t category, uint32_t instanceCount);
    long Unload(uint32_t sampleID);
    long FindFile(const UWideString& name, FSFileSpec*& file);
    long FindFile(const UWideString& name, std::vector<FSFileSpec*>& files);

    // The instance id, or all bits set when nothing plays.
    uint32_t Play(const SESoundDescription& description);
    // With one reference for the caller, or null.
    SESMInstanceNode* PlayAndReturnReferencedNode(const SESoundDescription& description);
    SESMInstanceNode* GetAndReferenceSoundInstance(uint32_t instanceID);
    long RegisterOneShotSound(uint32_t sampleID, uint32_t instanceID);
    long StopAllOneShotSounds();
    long Stop(uint32_t instanceID, bool letFinish);
    long Stop(SESMInstanceNode* node, bool letFinish);

    bool GetIsPlaying(uint32_t instanceID);
    bool GetIsPlaying(SESMInstanceNode* node);
    bool GetIsLooping(uint32_t instanceID);
    bool GetIsLooping(SESMInstanceNode* node);
    float GetPan(uint32_t instanceID);
    float GetPan(SESMInstanceNode* node);
    float GetPitch(uint32_t instanceID);
    float GetPitch(SESMInstanceNode* node);
    float GetVolume(uint32_t instanceID);
    uint32_t GetSampleID(uint32_t instanceID);
    uint32_t GetSampleID(SESMInstanceNode* node);
    uint32_t GetSampleRate(uint32_t instanceID);
    long GetTimeLeftInMilli(uint32_t instanceID);
    uint32_t GetInstanceID(SESMInstanceNode* node);
    long SetPan(uint32_t instanceID, float pan);
    long SetPan(SESMInstanceNode* node, float pan);
    long SetPitch(uint32_t instanceID, float pitch);
    long SetPitch(SESMInstanceNode* node, float pitch);
    long SetSoundParameters(uint32_t instanceID, float volume, float pan, float pitch, bool unused);
    long SetSoundParameters(SESMInstanceNode* node, float volume, float pan, float pitch, bool unused);
    long GetTotalPlayTimeInMilli(uint32_t sampleID);

    long SetMasterVolume(float volume);
    float GetMasterVolume();
    void Suspend();
    void Resume();
    bool GetIsSuspended() const { return mSuspended; }
    void SetIsMuted(bool muted) { mMuted = muted; }
    bool GetIsMuted() const { return mMuted; }
    long SetLatency(uint32_t latency);
    long MixAhead();
    uint32_t GetHighestTimerDelay();

    // The instance pool shared by every manager.
    static long CreateSoundPoolLock();
    static void InitializeSoundsPool(uint32_t blockSize, uint32_t maxBlocks, uint32_t initialBlocks);
    static SESMInstanceNode* GetNewSoundInstance();
    static void DestroySoundInstance(SESMInstanceNode* node);
    static void CleanupMemoryPoolAndDestroyCriticalSections();
    static void DumpMemoryPoolInfo() {}
    static void ReturnToPool(SESMInstanceNode* node);

    // The scavenger's steps, also callable directly (tests, tools).
    static uint32_t Scavenger(void* manager);
    void UpdateFades();
    void UpdateOneShotSounds();
    void RunHousekeepingPass();

    // The clock of fades and housekeeping (milliseconds); tests set their own.
    static void SetClock(uint32_t (*clock)());
    // Off: the scavenger thread only runs fades; passes are run by hand.
    static void SetAutomaticHousekeeping(bool on) { sAutomaticHousekeeping = on; }

    // Read-only views for tests and tools.
    uint32_t GetPausedCount() const { return static_cast<uint32_t>(mPausedQueue.size()); }
    uint32_t GetCategoryInstanceCount(uint32_t category) const;
    uint32_t GetSampleReferenceCount(uint32_t sampleID) const;
    uint32_t GetSampleInstanceCount(uint32_t sampleID) const;
    SESMInstanceNode* GetChannelNode(uint32_t channel) const;

private:
    struct Category {
        float mPercentage = 1.0f;
        uint32_t mLimit = 1;
        uint32_t mCount = 0;
        uint32_t mPriority = kseNone;
    };
    struct SampleRecord {
        UWideString mName;
        std::vector<SESMInstanceNode*>* mInstances = nullptr;
        uint32_t mReferences = 0;
    };
    struct OneShot {
        SESample* mSample;
        uint32_t mSampleID;
        uint32_t mInstanceID;
    };
    class Lock;

    static uint32_t Now();
    uint32_t Priority(uint32_t category) const;
    bool SampleLoaded(uint32_t sampleID) const;
    void CountRoom(uint32_t sampleID, bool& sampleRoom, bool& categoryRoom);
    uint32_t FindFreeChannel() const;
    // Frees the channel; `unload` drops the playback's reference on its sample.
    void DumpChannel(uint32_t channel, bool unload = true);
    uint32_t DumpNonPlayingChannels();
    uint32_t DumpLowerPrioritySample(uint32_t sampleID, bool newLoops);
    uint32_t ReplaceCategoryInstance(uint32_t sampleID);
    uint32_t ReplaceNonLoopingInstance(uint32_t sampleID);
    SESMInstanceNode* ReallyPlayIt(const SESoundDescription& d, uint32_t channel);
    SESMInstanceNode* AddNewSampleToPausedQueue(const SESoundDescription& d);
    void AddInstanceToPausedQueue(SESMInstanceNode* node);
    void AddPrioritizedNodeToPausedQueue(SESMInstanceNode* node);
    void RemoveFromPaused(SESMInstanceNode* node);
    void SetVolume2(SESMInstanceNode* node, float current, float target);
    long TotalPlayTime(SESMInstanceNode* node);
    long TimeLeft(SESMInstanceNode* node);
    SESMInstanceNode* FindInstance(uint32_t instanceID) const;
    void StartOnChannel(SESMInstanceNode* node, uint32_t channel);
    void FreeList(std::vector<SESMInstanceNode*>* list);

    std::vector<OneShot> mOneShots;
    std::vector<SESMInstanceNode*> mChannels;
    std::vector<SESMInstanceNode*> mPausedQueue;
    std::vector<SampleRecord> mSamples;
    std::vector<Category*> mCategories;
    std::map<uint32_t, SESMInstanceNode*> mPausedIDs;
    FSPath* mPath = nullptr;
    SEMixer* mMixer;
    TSThread* mScavengerThread = nullptr;
    TSEvent* mScavengerThreadFinishedEvent = nullptr;
    TSEvent* mScavengerThreadExitEvent = nullptr;
    TSCriticalSection* mLock = nullptr;
    float mSavedMasterVolume = 1.0f;
    uint32_t mCategoryCount;
    uint32_t mChannelCount;
    uint32_t mSampleCount = 0;
    uint32_t mNextInstanceID = 0;
    bool mMuted = false;
    bool mSuspended = false;

    static std::atomic<bool> sAutomaticHousekeeping;
};
