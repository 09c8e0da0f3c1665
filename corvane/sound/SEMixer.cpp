/*
 * Loads sound plug-ins and wraps each in a mixer whose methods forward to entry points looked up
 * by name. SEInitialize scans the folder and builds one mixer per module; the constructor binds
 * the entries, initialises the plug-in and connects the conductor. UseMixer then picks the single
 * active mixer, which new samples attach to. The static list sMixers owns the mixers: constructor
 * and destructor keep it current, and SEShutdown empties it.
 */
#include "corvane/sound/SEMixer.h"

#include <algorithm>

#include "corvane/file/FSFileSpec.h"
#include "corvane/sound/SECD.h"
#include "corvane/util/PIMModule.h"
#include "corvane/util/UShutdown.h"

// Holds the mixers in the order they were found, which is the order GetMixer indexes. The
// destructor removes its own entry.
std::vector<SEMixer*> SEMixer::sMixers;
// Null until UseMixer succeeds; samples created while it is null have no mixer.
SEMixer* SEMixer::sActiveMixer = nullptr;

namespace {
// Casts the entry to the type of the member it fills. Nothing checks the real signature, so the
// types in the header must match what the plug-in exports.
template <class T>
void Bind(PIMModule* module, const char* name, T& entry)
{
    entry = reinterpret_cast<T>(module->GetEntry(name));
}
} // namespace

SEMixer::SEMixer(PIMModule* module, GEWindow* window) : mModule(module)
{
    // Registered before the plug-in is known to be usable; SEInitialize deletes an unusable mixer,
    // which takes it off the list again.
    sMixers.push_back(this);
    Bind(module, "SPIMActivateMixer", mActivateMixer);
    Bind(module, "SPIMCreateChannels", mCreateChannels);
    Bind(module, "SPIMDeactivateMixer", mDeactivateMixer);
    Bind(module, "SPIMDeleteWaveData", mDeleteWaveData);
    Bind(module, "SPIMDestroyChannels", mDestroyChannels);
    Bind(module, "SPIMDuplicateSample", mDuplicateSample);
    Bind(module, "SPIMGetChannelCount", mGetChannelCount);
    Bind(module, "SPIMGetCPUUsage", mGetCPUUsage);
    Bind(module, "SPIMGetDirectSoundInterface", mGetDirectSoundInterface);
    Bind(module, "SPIMGetHighestTimerDelay", mGetHighestTimerDelay);
    Bind(module, "SPIMGetMaximumChannelCount", mGetMaximumChannelCount);
    Bind(module, "SPIMGetSamplePlayBackTime", mGetSamplePlayBackTime);
    Bind(module, "SPIMGetSampleOffset", mGetSampleOffset);
    Bind(module, "SPIMGetVolume", mGetVolume);
    Bind(module, "SPIMInitializeMixer", mInitializeMixer);
    Bind(module, "SPIMIsChannelBusyPlaying", mIsChannelBusyPlaying);
    Bind(module, "SPIMLoadWaveData", mLoadWaveData);
    Bind(module, "SPIMPlayChannel", mPlayChannel);
    Bind(module, "SPIMProcessMessage", mProcessMessage);
    Bind(module, "SPIMSetChannelSample", mSetChannelSample);
    Bind(module, "SPIMMixAhead", mMixAhead);
    Bind(module, "SPIMSetLatency", mSetLatency);
    Bind(module, "SPIMSetSampleOffset", mSetSampleOffset);
    Bind(module, "SPIMSetSampleLooping", mSetSampleLooping);
    Bind(module, "SPIMSetSamplePan", mSetSamplePan);
    Bind(module, "SPIMSetSamplePitch", mSetSamplePitch);
    Bind(module, "SPIMSetSampleVolume", mSetSampleVolume);
    Bind(module, "SPIMSetVolume", mSetVolume);
    Bind(module, "SPIMStopAllChannels", mStopAllChannels);
    Bind(module, "SPIMStopChannel", mStopChannel);
    // The result is not looked at here; SEInitialize decides by IsValid whether the mixer stays.
    if (mInitializeMixer) mInitializeMixer(window);
    mConductor.SetMixer(this);
}

SEMixer::~SEMixer()
{
    if (sActiveMixer == this) {
        // The music stops while the plug-in is still active, because releasing the tracks calls
        // StopChannel and DeleteWaveData.
        mConductor.SetConductorState(0);
        DeactivateMixer();
        sActiveMixer = nullptr;
    }
    // The conductor's tracks hold wave data of the plug-in: they go before it.
    mConductor.SetConductorState(0);
    sMixers.erase(std::remove(sMixers.begin(), sMixers.end(), this), sMixers.end());
    // Comes last, since the calls above go through entry points of this module. mConductor is
    // destroyed after this body, but its state is already 0, so its destructor makes no more
    // plug-in calls.
    if (mModule) mModule->Unload();
}

// The forwarders share one pattern: call the bound entry, or answer a fixed value when it is null.
// A new entry needs its type, its member, a Bind line and a fallback.
long SEMixer::ActivateMixer() { return mActivateMixer ? mActivateMixer() : 9; }
long SEMixer::CreateChannels(uint32_t n, SEChannelDescription* d) { return mCreateChannels ? mCreateChannels(n, d) : 9; }
long SEMixer::DeactivateMixer() { return mDeactivateMixer ? mDeactivateMixer() : 9; }
long SEMixer::DeleteWaveData(SESample* s) { return mDeleteWaveData ? mDeleteWaveData(s) : 9; }
long SEMixer::DestroyChannels() { return mDestroyChannels ? mDestroyChannels() : 9; }
// On the fallback the copy pointer is left unset, so check the result before using it.
long SEMixer::DuplicateSample(const SESample& s, SESample** c) { return mDuplicateSample ? mDuplicateSample(s, c) : 9; }
uint32_t SEMixer::GetChannelCount() { return mGetChannelCount ? mGetChannelCount() : 0; }
float SEMixer::GetCPUUsage() { return mGetCPUUsage ? mGetCPUUsage() : 0.0f; }
void* SEMixer::GetDirectSoundInterface() { return mGetDirectSoundInterface ? mGetDirectSoundInterface() : nullptr; }
uint32_t SEMixer::GetHighestTimerDelay() { return mGetHighestTimerDelay ? mGetHighestTimerDelay() : 0; }
uint32_t SEMixer::GetMaximumChannelCount() { return mGetMaximumChannelCount ? mGetMaximumChannelCount() : 0; }
long SEMixer::GetSamplePlayBackTime(SESample* s, long* total, long* left)
{
    // Clears the outputs so that a caller who ignores the result reads 0. Either pointer may be
    // null here.
    if (!mGetSamplePlayBackTime) {
        if (total) *total = 0;
        if (left) *left = 0;
        return 9;
    }
    return mGetSamplePlayBackTime(s, total, left);
}
uint32_t SEMixer::GetSampleOffset(SESample* s) { return mGetSampleOffset ? mGetSampleOffset(s) : 0; }
float SEMixer::GetVolume() { return mGetVolume ? mGetVolume() : 0.0f; }
// The fallback is "stopped" rather than 9, so a caller waiting for the channel to finish does not
// wait forever.
long SEMixer::IsChannelBusyPlaying(uint32_t c) { return mIsChannelBusyPlaying ? mIsChannelBusyPlaying(c) : kseChannelStopped; }
long SEMixer::LoadWaveData(FSFileSpec* f, SESample* s) { return mLoadWaveData ? mLoadWaveData(f, s) : 9; }
long SEMixer::PlayChannel(uint32_t c) { return mPlayChannel ? mPlayChannel(c) : 9; }
bool SEMixer::ProcessMessage(uint32_t m, void* a, void* b) { return mProcessMessage ? mProcessMessage(m, a, b) : false; }
long SEMixer::SetChannelSample(uint32_t c, SESample* s) { return mSetChannelSample ? mSetChannelSample(c, s) : 9; }
long SEMixer::MixAhead() { return mMixAhead ? mMixAhead() : 9; }
long SEMixer::SetLatency(uint32_t l) { return mSetLatency ? mSetLatency(l) : 9; }
long SEMixer::SetSampleOffset(SESample* s, uint32_t o) { return mSetSampleOffset ? mSetSampleOffset(s, o) : 9; }
void SEMixer::SetSampleLooping(SESample* s, bool l)
{
    if (mSetSampleLooping) mSetSampleLooping(s, l);
}
long SEMixer::SetSamplePan(SESample* s, float v) { return mSetSamplePan ? mSetSamplePan(s, v) : 9; }
long SEMixer::SetSamplePitch(SESample* s, float v) { return mSetSamplePitch ? mSetSamplePitch(s, v) : 9; }
long SEMixer::SetSampleVolume(SESample* s, float v) { return mSetSampleVolume ? mSetSampleVolume(s, v) : 9; }
long SEMixer::SetVolume(float v) { return mSetVolume ? mSetVolume(v) : 9; }
long SEMixer::StopAllChannels() { return mStopAllChannels ? mStopAllChannels() : 9; }
long SEMixer::StopChannel(uint32_t c) { return mStopChannel ? mStopChannel(c) : 9; }

const UWideString& SEMixer::GetName() const { return mModule->GetName(); }
bool SEMixer::IsValid() const { return mModule && mModule->IsValid(); }

unsigned long SEMixer::GetCount() { return sMixers.size(); }

long SEMixer::GetMixer(unsigned long index, SEMixer*& mixer)
{
    // The caller's pointer is left unchanged in this case.
    if (index >= sMixers.size()) return 10;
    mixer = sMixers[index];
    return 0;
}

// Switches off before switching on, so two mixers are never active together. If the old one
// refuses to deactivate it stays active, though its conductor has already dropped script and
// music. If the new one refuses, no mixer is active. Passing the mixer already in use takes it
// through the whole cycle. The new conductor is not started here; that needs SetConductorState(1).
long SEMixer::UseMixer(SEMixer* mixer)
{
    if (sActiveMixer) {
        if (sActiveMixer->mConductor.SetConductorState(0) != 0) return 9;
        if (sActiveMixer->DeactivateMixer() != 0) return 9;
        sActiveMixer = nullptr;
    }
    if (!mixer) return 0;
    if (mixer->ActivateMixer() != 0) return 9;
    sActiveMixer = mixer;
    return 0;
}

// Each delete runs the destructor, which erases the mixer from sMixers; that is what moves the
// loop on and ends it.
void SEShutdown(bool)
{
    SECD::ShutDown();
    while (!SEMixer::sMixers.empty()) delete SEMixer::sMixers.front();
}

long SEInitialize(FSFileSpec& folder, GEWindow* window, bool useCD)
{
    // Keeps the shutdown handler from being registered twice when SEInitialize is called again.
    static bool registered = false;
    if (!registered) {
        URegisterShutdown(SEShutdown);
        registered = true;
    }
    if (useCD && SECD::GetCount() == 0) SECD::SetUp(window);
    // Folder and type are shared settings of PIMModule and have to be in place before the scan
    // starts.
    PIMModule::Directory() = folder;
    PIMModule::sType = kpimTypeSound;
    PIMModule* module = nullptr;
    // True starts the scan and false continues it.
    long r = PIMModule::GetModule(true, module);
    while (r == 0) {
        auto* mixer = new SEMixer(module, window);
        // The destructor also unloads the module, so nothing of a rejected plug-in stays on the
        // list.
        if (!module->IsValid()) delete mixer;
        r = PIMModule::GetModule(false, module);
    }
    // 7 is the normal end of the scan. Another code is passed on, and mixers built before it stay
    // registered.
    if (r != 7) return r;
    return SEMixer::GetCount() != 0 ? 0 : 3;
}
