#pragma once
// One sound plug-in (type " snd"): its entry points bound by name and offered
// as methods, and the music conductor that plays next to its channels. The
// active mixer is the one new samples attach to.
#include <cstdint>
#include <vector>

#include "corvane/sound/SEConductor.h"
#include "corvane/util/UWideString.h"

class FSFileSpec;
class GEWindow;
class PIMModule;
class SESample;
struct SEChannelDescription;

// Channel status answers of IsChannelBusyPlaying.
inline constexpr long kseChannelPlaying = 5;
inline constexpr long kseChannelStopped = 6;

// The plug-in's entry points, in binding order.
extern "C" {
using SPIMActivateMixerEntry = long (*)();
using SPIMCreateChannelsEntry = long (*)(uint32_t, SEChannelDescription*);
using SPIMDeactivateMixerEntry = long (*)();
using SPIMDeleteWaveDataEntry = long (*)(SESample*);
using SPIMDestroyChannelsEntry = long (*)();
using SPIMDuplicateSampleEntry = long (*)(const SESample&, SESample**);
using SPIMGetChannelCountEntry = uint32_t (*)();
using SPIMGetCPUUsageEntry = float (*)();
using SPIMGetDirectSoundInterfaceEntry = void* (*)();
using SPIMGetHighestTimerDelayEntry = uint32_t (*)();
using SPIMGetMaximumChannelCountEntry = uint32_t (*)();
using SPIMGetSamplePlayBackTimeEntry = long (*)(SESample*, long*, long*);
using SPIMGetSampleOffsetEntry = uint32_t (*)(SESample*);
using SPIMGetVolumeEntry = float (*)();
using SPIMInitializeMixerEntry = long (*)(GEWindow*);
using SPIMIsChannelBusyPlayingEntry = long (*)(uint32_t);
using SPIMLoadWaveDataEntry = long (*)(FSFileSpec*, SESample*);
using SPIMPlayChannelEntry = long (*)(uint32_t);
using SPIMProcessMessageEntry = bool (*)(uint32_t, void*, void*);
using SPIMSetChannelSampleEntry = long (*)(uint32_t, SESample*);
using SPIMMixAheadEntry = long (*)();
using SPIMSetLatencyEntry = long (*)(uint32_t);
using SPIMSetSampleOffsetEntry = long (*)(SESample*, uint32_t);
using SPIMSetSampleLoopingEntry = void (*)(SESample*, bool);
using SPIMSetSamplePanEntry = long (*)(SESample*, float);
using SPIMSetSamplePitchEntry = long (*)(SESample*, float);
using SPIMSetSampleVolumeEntry = long (*)(SESample*, float);
using SPIMSetVolumeEntry = long (*)(float);
using SPIMStopAllChannelsEntry = long (*)();
using SPIMStopChannelEntry = long (*)(uint32_t);
}

class SEMixer {
public:
    SEMixer(const SEMixer&) = delete;
    SEMixer& operator=(const SEMixer&) = delete;

    // A plug-in that lacks an entry point answers as if the call failed:
    // 9, 0 or false, and nothing happens.
    long ActivateMixer();
    long CreateChannels(uint32_t count, SEChannelDescription* descriptions);
    long DeactivateMixer();
    long DeleteWaveData(SESample* sample);
    long DestroyChannels();
    long DuplicateSample(const SESample& source, SESample** copy);
    uint32_t GetChannelCount();
    float GetCPUUsage();
    void* GetDirectSoundInterface();
    uint32_t GetHighestTimerDelay();
    uint32_t GetMaximumChannelCount();
    long GetSamplePlayBackTime(SESample* sample, long* totalMs, long* leftMs);
    uint32_t GetSampleOffset(SESample* sample);
    float GetVolume();
    long IsChannelBusyPlaying(uint32_t channel);
    long LoadWaveData(FSFileSpec* file, SESample* sample);
    long PlayChannel(uint32_t channel);
    bool ProcessMessage(uint32_t message, void* a, void* b);
    long SetChannelSample(uint32_t channel, SESample* sample);
    long MixAhead();
    long SetLatency(uint32_t latency);
    long SetSampleOffset(SESample* sample, uint32_t offset);
    void SetSampleLooping(SESample* sample, bool looping);
    long SetSamplePan(SESample* sample, float pan);
    long SetSamplePitch(SESample* sample, float pitch);
    long SetSampleVolume(SESample* sample, float volume);
    long SetVolume(float volume);
    long StopAllChannels();
    long StopChannel(uint32_t channel);

    const UWideString& GetName() const;
    bool IsValid() const;
    SEConductor& GetConductor() { return mConductor; }

    static unsigned long GetCount();
    // 10 unless index < GetCount().
    static long GetMixer(unsigned long index, SEMixer*& mixer);
    static SEMixer* GetActiveMixer() { return sActiveMixer; }
    // Switches the active mixer off and the new one (may be null) on: 0, or
    // 9 when the plug-in refused.
    static long UseMixer(SEMixer* mixer);

private:
    friend long SEInitialize(FSFileSpec& folder, GEWindow* window, bool useCD);
    friend void SEShutdown(bool normal);
    SEMixer(PIMModule* module, GEWindow* window);
    ~SEMixer();

    SEConductor mConductor;
    PIMModule* mModule;
    SPIMActivateMixerEntry mActivateMixer = nullptr;
    SPIMCreateChannelsEntry mCreateChannels = nullptr;
    SPIMDeactivateMixerEntry mDeactivateMixer = nullptr;
    SPIMDeleteWaveDataEntry mDeleteWaveData = nullptr;
    SPIMDestroyChannelsEntry mDestroyChannels = nullptr;
    SPIMDuplicateSampleEntry mDuplicateSample = nullptr;
    SPIMGetChannelCountEntry mGetChannelCount = nullptr;
    SPIMGetCPUUsageEntry mGetCPUUsage = nullptr;
    SPIMGetDirectSoundInterfaceEntry mGetDirectSoundInterface = nullptr;
    SPIMGetHighestTimerDelayEntry mGetHighestTimerDelay = nullptr;
    SPIMGetMaximumChannelCountEntry mGetMaximumChannelCount = nullptr;
    SPIMGetSamplePlayBackTimeEntry mGetSamplePlayBackTime = nullptr;
    SPIMGetSampleOffsetEntry mGetSampleOffset = nullptr;
    SPIMGetVolumeEntry mGetVolume = nullptr;
    SPIMInitializeMixerEntry mInitializeMixer = nullptr;
    SPIMIsChannelBusyPlayingEntry mIsChannelBusyPlaying = nullptr;
    SPIMLoadWaveDataEntry mLoadWaveData = nullptr;
    SPIMPlayChannelEntry mPlayChannel = nullptr;
    SPIMProcessMessageEntry mProcessMessage = nullptr;
    SPIMSetChannelSampleEntry mSetChannelSample = nullptr;
    SPIMMixAheadEntry mMixAhead = nullptr;
    SPIMSetLatencyEntry mSetLatency = nullptr;
    SPIMSetSampleOffsetEntry mSetSampleOffset = nullptr;
    SPIMSetSampleLoopingEntry mSetSampleLooping = nullptr;
    SPIMSetSamplePanEntry mSetSamplePan = nullptr;
    SPIMSetSamplePitchEntry mSetSamplePitch = nullptr;
    SPIMSetSampleVolumeEntry mSetSampleVolume = nullptr;
    SPIMSetVolumeEntry mSetVolume = nullptr;
    SPIMStopAllChannelsEntry mStopAllChannels = nullptr;
    SPIMStopChannelEntry mStopChannel = nullptr;

    static std::vector<SEMixer*> sMixers;
    static SEMixer* sActiveMixer;
};

// Starts the sound engine: one mixer per usable sound plug-in in the folder.
// 0 when at least one exists, 3 when none, else the plug-in scan's failure
// (9: no such folder).
long SEInitialize(FSFileSpec& folder, GEWindow* window, bool useCD);
// The engine's shutdown: every mixer destroyed, first to last.
void SEShutdown(bool normal);
