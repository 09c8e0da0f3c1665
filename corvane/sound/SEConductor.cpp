/*
 * Runs a parsed music script and turns the play and stop commands its routines give back into
 * cross-fades between two sample slots, one per music channel. SetAction and SetMood store a
 * script variable and then call a transition routine; RunRoutine hands the resulting commands to
 * StartTrack and StopMusic, which set up the fades. Update, called regularly, moves the gains
 * along and frees a slot once it has faded out. The private helpers expect their caller to hold
 * mLock. A script loads only in state 1, and tracks start only once SetMixer has been called.
 */
#include "corvane/sound/SEConductor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/sound/SESample.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "platform/music/MusicScript.h"

namespace {

// Holds a critical section for one scope, so each early return releases it. Methods call one
// another while holding it (SetConductorState calls SetVolume, SetMood calls CallScriptRoutine),
// so the section must let its owning thread enter again. A null section means no locking.
class Guard {
public:
    explicit Guard(TSCriticalSection* s) : mSection(s)
    {
        if (mSection) mSection->Enter();
    }
    ~Guard()
    {
        if (mSection) mSection->Leave();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TSCriticalSection* mSection;
};

constexpr size_t kMaxScriptBytes = platform::music::Script::kMaxBytes;

} // namespace

SEConductor::SEConductor() : mMusicFolder(260ul)
{
    if (TSScheduler::CreateCriticalSection(mLock) != 0)
        ESVerify(__FILE__, __LINE__, "TSScheduler::CreateCriticalSection(this->mLock) == keseOK");
}

SEConductor::~SEConductor()
{
    // Must come before the lock is destroyed, because SetConductorState enters it.
    if (mState == 1) SetConductorState(0);
    TSScheduler::DestroyCriticalSection(mLock);
}

void SEConductor::Fail(unsigned long code) { ESRecordNativeError(code ? code : EINVAL); }

long SEConductor::SetConductorState(uint32_t state)
{
    Guard g(mLock);
    // A state above 1 is ignored and also answers 0.
    if (state == mState || state > 1) return 0;
    if (state == 1) {
        mState = 1;
        SetVolume(mVolume);
        SetAction(mAction, true, true);
        SetMood(mMood, true);
        return 0;
    }
    StopMusic(0);
    mScript.reset();
    mState = 0;
    return 0;
}

long SEConductor::SetMusicFolder(const UWideString& folder, bool highQuality)
{
    Guard g(mLock);
    // Instrument collections and reverb set-ups are not needed by streamed
    // tracks; the folder is all that counts.
    mMusicFolder = folder;
    mMusicFolder += highQuality ? "High" : "Low";
    return 0;
}

long SEConductor::LoadScript(const UWideString& fileName, bool)
{
    Guard g(mLock);
    if (mState != 1) return 5;
    UWideString full = mMusicFolder;
    // SetMusicFolder leaves no separator at the end: "Music\" with high quality is stored as
    // "Music\High" and becomes "Music\High\" here.
    if (full.GetLength() && full[full.GetLength() - 1] != '\\' && full[full.GetLength() - 1] != '/') full += "\\";
    full += fileName;
    FSFileSpec file(full);
    if (file.Open(1) != 0) {
        std::fprintf(stderr, "music: cannot open the script %s\n", static_cast<const char*>(full));
        Fail(ENOENT);
        return 1;
    }
    std::string text;
    char piece[4096];
    for (;;) {
        unsigned long got = 0;
        if (file.Read(piece, sizeof piece, got) != 0 || got == 0) break;
        text.append(piece, got);
        // Ends the loop once the limit is passed, so an oversized file costs at most one piece
        // more than kMaxScriptBytes.
        if (text.size() > kMaxScriptBytes) break;
    }
    file.Close();
    auto script = std::make_unique<platform::music::Script>();
    std::string why;
    if (!script->Parse(text, why)) {
        std::fprintf(stderr, "music: %s: %s\n", static_cast<const char*>(full), why.c_str());
        Fail(EINVAL);
        return 1;
    }
    // Reached only after a successful parse; a script that fails to open or parse leaves the old
    // script and its music running.
    StopMusic(0);
    mScript = std::move(script);
    return 0;
}

long SEConductor::UnloadScript()
{
    Guard g(mLock);
    StopMusic(0);
    mScript.reset();
    return 0;
}

long SEConductor::Play() { return CallScriptRoutine("Init"); }
long SEConductor::Stop() { return CallScriptRoutine("Stop"); }

long SEConductor::CallScriptRoutine(const char* name)
{
    Guard g(mLock);
    if (mState != 1 || !mScript || !name) return 0;
    return RunRoutine(name);
}

// Collects all commands of the routine first, then carries them out in order. A routine the script
// does not know gives 1. A track that cannot be loaded still gives 0 and shows only in the
// recorded error.
long SEConductor::RunRoutine(const std::string& name)
{
    std::vector<platform::music::Command> commands;
    if (!mScript->CallRoutine(name, commands)) {
        Fail(ENOENT);
        return 1;
    }
    for (const auto& c : commands) {
        if (c.kind == platform::music::Command::Play)
            StartTrack(c.track, c.fadeMs);
        else
            StopMusic(c.fadeMs);
    }
    return 0;
}

long SEConductor::SetScriptVariable(const char* name, uint32_t value)
{
    Guard g(mLock);
    if (mState != 1 || !mScript || !name) return 0;
    mScript->SetVariable(name, static_cast<int32_t>(value));
    return 0;
}

long SEConductor::GetScriptVariable(const char* name, long& value)
{
    Guard g(mLock);
    // Answers 0 without touching value, so the caller should give it a starting value.
    if (mState != 1 || !mScript || !name) return 0;
    int32_t v = 0;
    if (!mScript->GetVariable(name, v)) {
        Fail(ENOENT);
        return 1;
    }
    value = v;
    return 0;
}

long SEConductor::SetAction(uint32_t action, bool force, bool transition)
{
    Guard g(mLock);
    if (action == mAction && !force) return 0;
    long r = SetScriptVariable("Action", action);
    // Without a transition only the script variable changes. mAction keeps its old value, so a
    // later call with the same action and a transition is not filtered out above.
    if (r != 0 || !transition) return r;
    r = CallScriptRoutine("ActionTransition");
    if (r == 0) mAction = action;
    return r;
}

long SEConductor::SetMood(uint32_t mood, bool force)
{
    Guard g(mLock);
    if (mood == mMood && !force) return 0;
    long r = SetScriptVariable("Mood", mood);
    if (r != 0) return r;
    r = CallScriptRoutine("MoodTransition");
    // Remembered only when the routine succeeded, so a failed change can be tried again without
    // force.
    if (r == 0) mMood = mood;
    return r;
}

long SEConductor::SetVolume(float volume, uint32_t)
{
    Guard g(mLock);
    // While suspended the new volume is only noted, and Resume applies it.
    if (mSuspended) {
        mSavedVolume = volume;
        return 0;
    }
    mVolume = volume;
    // Stores 1000 times the natural logarithm; ApplyGain reverses it with exp(x / 1000), so the
    // two must change together. Volume 0.5 gives -693, which turns back into about 0.5. At 0.01
    // and below the value is -9600, which ApplyGain takes as silence.
    mMillibels = volume > 0.01f ? static_cast<int32_t>(std::lround(std::log(volume) * 1000.0f)) : -9600;
    for (unsigned s = 0; s < 2; ++s) ApplyGain(s);
    return 0;
}

void SEConductor::Suspend()
{
    Guard g(mLock);
    if (mSuspended) return;
    mSavedVolume = mVolume;
    SetVolume(0.0f);
    // Set after SetVolume, which would otherwise only store 0 as the volume to return to. Resume
    // clears the flag first for the same reason.
    mSuspended = true;
}

void SEConductor::Resume()
{
    Guard g(mLock);
    if (!mSuspended) return;
    mSuspended = false;
    SetVolume(mSavedVolume);
}

long SEConductor::SetChannelGroupCount(uint32_t count)
{
    Guard g(mLock);
    if (mState == 1) return 5;
    mChannelGroupCount = std::min<uint32_t>(count, 1000);
    return 0;
}

long SEConductor::TransitionTo(const char*, uint32_t, uint32_t)
{
    Guard g(mLock);
    return 0;
}

std::string SEConductor::GetCurrentTrack() const
{
    Guard g(mLock);
    // Returns a copy made under the lock, since StartTrack and StopMusic change the string.
    return mSlots[mCurrent].track;
}

// --- tracks -------------------------------------------------------------------

void SEConductor::ApplyGain(unsigned s)
{
    Slot& slot = mSlots[s];
    if (!slot.sample || !mMixer) return;
    // A slot gain of 0.5 with a master of -693 gives about 0.25. The clamp below also holds back
    // master volumes above 1.
    const float master = mMillibels <= -9600 ? 0.0f : std::exp(static_cast<float>(mMillibels) / 1000.0f);
    mMixer->SetSampleVolume(slot.sample, std::clamp(slot.gain * master, 0.0f, 1.0f));
}

void SEConductor::ReleaseSlot(unsigned s)
{
    Slot& slot = mSlots[s];
    // The channel stops before its sample is deleted, so it never plays from a freed one. An empty
    // slot passes through harmlessly.
    if (slot.sample && mMixer) mMixer->StopChannel(kseFirstMusicChannel + s);
    delete slot.sample;
    slot = Slot();
}

void SEConductor::StartTrack(const std::string& track, uint32_t fadeMs)
{
    if (!mMixer || !mScript) return;
    // The running track is not restarted. After a fading StopMusic the name is empty, so asking
    // for the same track starts it afresh.
    if (mSlots[mCurrent].track == track && mSlots[mCurrent].sample) return;
    const std::string* file = mScript->TrackFile(track);
    if (!file) return;
    UWideString full = mMusicFolder;
    if (full.GetLength() && full[full.GetLength() - 1] != '\\' && full[full.GetLength() - 1] != '/') full += "\\";
    full += file->c_str();
    FSFileSpec spec(full);
    auto* sample = new SESample();
    // A new sample attaches to the active mixer, so this refuses to play when the conductor's own
    // mixer is not the active one. Loading comes before any slot changes, so a failure leaves the
    // current music alone.
    if (sample->GetMixer() != mMixer || mMixer->LoadWaveData(&spec, sample) != 0) {
        std::fprintf(stderr, "music: the track %s cannot be played\n", track.c_str());
        delete sample;
        Fail(EINVAL);
        return;
    }
    // The old track fades out on its slot, the new one in on the other.
    const unsigned next = 1 - mCurrent;
    // Cuts off a track that may still be fading out here from an earlier change.
    ReleaseSlot(next);
    const uint32_t now = TMGetTime();
    Slot& old = mSlots[mCurrent];
    old.from = old.gain;
    old.to = 0.0f;
    old.fadeStart = now;
    old.fadeMs = fadeMs;
    Slot& slot = mSlots[next];
    slot.sample = sample;
    slot.track = track;
    slot.from = 0.0f;
    slot.to = 1.0f;
    slot.gain = fadeMs ? 0.0f : 1.0f;
    slot.fadeStart = now;
    slot.fadeMs = fadeMs;
    mMixer->SetSampleLooping(sample, true);
    mMixer->SetChannelSample(kseFirstMusicChannel + next, sample);
    // Sets the gain before playback starts, so a fade-in begins silent.
    ApplyGain(next);
    mMixer->PlayChannel(kseFirstMusicChannel + next);
    mCurrent = next;
    if (fadeMs == 0) ReleaseSlot(1 - mCurrent);
}

void SEConductor::StopMusic(uint32_t fadeMs)
{
    if (fadeMs == 0) {
        ReleaseSlot(0);
        ReleaseSlot(1);
        return;
    }
    const uint32_t now = TMGetTime();
    for (Slot& slot : mSlots) {
        if (!slot.sample) continue;
        // Starts from the present gain, so a track caught halfway through a fade does not jump.
        slot.from = slot.gain;
        slot.to = 0.0f;
        slot.fadeStart = now;
        slot.fadeMs = fadeMs;
    }
    mSlots[mCurrent].track.clear();
}

void SEConductor::Update()
{
    Guard g(mLock);
    const uint32_t now = TMGetTime();
    for (unsigned s = 0; s < 2; ++s) {
        Slot& slot = mSlots[s];
        if (!slot.sample || slot.gain == slot.to) continue;
        // Unsigned subtraction survives a wrap of the clock: start 0xFFFFFFF0 and now 0x10 give
        // 32.
        const uint32_t e = now - slot.fadeStart;
        // With fadeMs 2000 and 500 elapsed, f is 0.25 and a fade from 1 to 0 stands at 0.75. At
        // the end f is exactly 1, so the gain lands exactly on its target and the equality test
        // above holds.
        const float f = slot.fadeMs == 0 || e >= slot.fadeMs ? 1.0f : static_cast<float>(e) / slot.fadeMs;
        slot.gain = slot.from + (slot.to - slot.from) * f;
        ApplyGain(s);
        if (f >= 1.0f && slot.to == 0.0f) ReleaseSlot(s);
    }
}
