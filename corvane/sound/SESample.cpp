/*
 * Ties a sample to the mixer active at its creation and forwards loading, offset and playback
 * settings to it; without a mixer these calls answer 9 or 0, or do nothing.
 */
#include "corvane/sound/SESample.h"

#include "corvane/sound/SEMixer.h"

// Fixed here: a later UseMixer does not move the sample.
SESample::SESample() : mFilename(64ul), mMixer(SEMixer::GetActiveMixer()) {}

// Takes the settings and the source's mixer, not the active one. mData and mChannel are not
// copied.
SESample::SESample(const SESample& o)
    : mFilename(o.mFilename), mMixer(o.mMixer), mPan(o.mPan), mPitch(o.mPitch), mVolume(o.mVolume),
      mLengthInBytes(o.mLengthInBytes), mLengthInSamples(o.mLengthInSamples), mSampleBits(o.mSampleBits),
      mSampleRate(o.mSampleRate), mLooping(o.mLooping)
{
}

SESample& SESample::operator=(const SESample& o)
{
    if (this == &o) return *this;
    mFilename = o.mFilename;
    mData = o.mData;
    mMixer = o.mMixer;
    mPan = o.mPan;
    mPitch = o.mPitch;
    mVolume = o.mVolume;
    mChannel = o.mChannel;
    mLengthInBytes = o.mLengthInBytes;
    mLengthInSamples = o.mLengthInSamples;
    mSampleBits = o.mSampleBits;
    mSampleRate = o.mSampleRate;
    mLooping = o.mLooping;
    return *this;
}

SESample::~SESample()
{
    // Runs for samples that never loaded too, as when StartTrack drops a failed one. The mixer is
    // not owned, so it must outlive its samples.
    if (mMixer) mMixer->DeleteWaveData(this);
}

long SESample::LoadWaveData(FSFileSpec* file) { return mMixer ? mMixer->LoadWaveData(file, this) : 9; }
uint32_t SESample::GetSampleOffset() { return mMixer ? mMixer->GetSampleOffset(this) : 0; }
long SESample::SetOffset(uint32_t offset) { return mMixer ? mMixer->SetSampleOffset(this, offset) : 9; }
void SESample::SetIsLooping(bool looping)
{
    if (mMixer) mMixer->SetSampleLooping(this, looping);
}
long SESample::SetPan(float pan) { return mMixer ? mMixer->SetSamplePan(this, pan) : 9; }
long SESample::SetPitch(float pitch) { return mMixer ? mMixer->SetSamplePitch(this, pitch) : 9; }
long SESample::SetVolume(float volume) { return mMixer ? mMixer->SetSampleVolume(this, volume) : 9; }
