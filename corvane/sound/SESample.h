#pragma once
// One playable copy of a wave: its file name, the sound plug-in's wave data,
// and the pan, pitch, volume, looping flag and channel that the plug-in
// records through the Set-The setters when it applies them.
#include <cstdint>

#include "corvane/util/UWideString.h"

class FSFileSpec;
class SEMixer;

inline constexpr uint32_t kseNoChannel = 0xFFFFFFFFu;

class SESample {
public:
    // Belongs to the active mixer.
    SESample();
    // The copy has no data and no channel until the plug-in duplicates the
    // wave into it.
    SESample(const SESample& other);
    // Copies every field, data pointer and channel included.
    SESample& operator=(const SESample& other);
    // Hands the wave data back to the plug-in.
    ~SESample();

    const UWideString& GetFilename() const { return mFilename; }
    void SetFilename(const UWideString& name) { mFilename = name; }
    void* GetData() const { return mData; }
    void SetData(void* data) { mData = data; }
    SEMixer* GetMixer() const { return mMixer; }
    uint32_t GetMixerChannel() const { return mChannel; }
    void SetMixerChannel(uint32_t channel) { mChannel = channel; }
    uint32_t GetLengthInBytes() const { return mLengthInBytes; }
    void SetLengthInBytes(uint32_t n) { mLengthInBytes = n; }
    uint32_t GetLengthInSamples() const { return mLengthInSamples; }
    void SetLengthInSamples(uint32_t n) { mLengthInSamples = n; }
    uint32_t GetSampleBits() const { return mSampleBits; }
    void SetSampleBits(uint32_t n) { mSampleBits = n; }
    uint32_t GetSampleRate() const { return mSampleRate; }
    void SetSampleRate(uint32_t n) { mSampleRate = n; }
    float GetPan() const { return mPan; }
    float GetPitch() const { return mPitch; }
    float GetVolume() const { return mVolume; }
    bool GetIsLooping() const { return mLooping; }
    void SetThePan(float pan) { mPan = pan; }
    void SetThePitch(float pitch) { mPitch = pitch; }
    void SetTheVolume(float volume) { mVolume = volume; }
    void SetTheIsLooping(bool looping) { mLooping = looping; }

    // Through the mixer's plug-in; without a mixer they fail (9) or do nothing.
    long LoadWaveData(FSFileSpec* file);
    uint32_t GetSampleOffset();
    long SetOffset(uint32_t offset);
    void SetIsLooping(bool looping);
    long SetPan(float pan);
    long SetPitch(float pitch);
    long SetVolume(float volume);

private:
    UWideString mFilename;
    void* mData = nullptr;
    SEMixer* mMixer;
    float mPan = 0.0f;
    float mPitch = 1.0f;
    float mVolume = 1.0f;
    uint32_t mChannel = kseNoChannel;
    uint32_t mLengthInBytes = 0;
    uint32_t mLengthInSamples = 0;
    uint32_t mSampleBits = 0;
    uint32_t mSampleRate = 0;
    bool mLooping = false;
};

// What a caller asks SESoundManager::Play for.
struct SESoundDescription {
    uint32_t mSampleID = 0xFFFFFFFFu;
    float mVolume = 1.0f;
    float mPan = 0.0f;
    float mPitch = 1.0f;
    // Milliseconds from the start of the wave.
    uint32_t mStartOffset = 0;
    bool mLooping = false;
    // Starts at 0.01 and rises to the volume within 500 ms.
    bool mFadeIn = false;
    uint32_t mReserved = 0;

    SESoundDescription() = default;
    explicit SESoundDescription(uint32_t sampleID) : mSampleID(sampleID) {}
};
