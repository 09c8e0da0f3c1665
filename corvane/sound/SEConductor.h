#pragma once
// The music conductor of a mixer. The musical behaviour lives in a music
// script (platform/music/MusicScript.h): the game sets its variables
// ("Action", "Mood", "MusicOn" and its own) and calls its routines ("Init",
// "Stop", "ActionTransition", "MoodTransition", "PlayEnding", ...), and the
// script chooses which streamed track plays. Tracks play on the sound
// plug-in's two music channels, cross-fading from one to the other; Update
// (run by the sound scavenger every 25 ms) advances the fades.
//
// Results: 0 success, 1 failure (recorded with ESRecordNativeError), 5 not
// allowed now.
#include <cstdint>
#include <memory>
#include <string>

#include "corvane/util/UWideString.h"

class SEMixer;
class SESample;
class TSCriticalSection;
namespace platform::music {
class Script;
}

// The plug-in's music channels.
inline constexpr uint32_t kseFirstMusicChannel = 256;

class SEConductor {
public:
    SEConductor();
    SEConductor(const SEConductor&) = delete;
    SEConductor& operator=(const SEConductor&) = delete;
    virtual ~SEConductor();

    void SetMixer(SEMixer* mixer) { mMixer = mixer; }
    SEMixer* GetMixer() const { return mMixer; }

    // 1 initialises, 0 uninitialises (dropping the script and the music).
    long SetConductorState(uint32_t state);
    uint32_t GetConductorState() const { return mState; }
    // The folder (ending in a separator) followed by "High" or "Low".
    long SetMusicFolder(const UWideString& folder, bool highQuality);
    const UWideString& GetMusicFolder() const { return mMusicFolder; }
    // A script file in the music folder; 5 while uninitialised.
    long LoadScript(const UWideString& fileName, bool unused = false);
    long UnloadScript();
    bool GetScriptLoaded() const { return mScript != nullptr; }
    long Play();
    long Stop();
    long SetAction(uint32_t action, bool force, bool transition);
    long SetMood(uint32_t mood, bool force);
    uint32_t GetAction() const { return mAction; }
    uint32_t GetMood() const { return mMood; }
    long SetScriptVariable(const char* name, uint32_t value);
    long GetScriptVariable(const char* name, long& value);
    long CallScriptRoutine(const char* name);
    long SetVolume(float volume, uint32_t unused = 0);
    float GetVolume() const { return mVolume; }
    void Suspend();
    void Resume();
    bool GetIsSuspended() const { return mSuspended; }
    long SetChannelGroupCount(uint32_t count);
    uint32_t GetChannelGroupCount() const { return mChannelGroupCount; }
    long TransitionTo(const char* name, uint32_t, uint32_t);

    // The master volume in hundredths of a decibel: 0 at full volume.
    int32_t GetMasterVolumeMillibels() const { return mMillibels; }
    // The track playing or fading in (empty: none).
    std::string GetCurrentTrack() const;
    void Update();

private:
    struct Slot {
        SESample* sample = nullptr;
        std::string track;
        float gain = 0.0f;
        float from = 0.0f, to = 0.0f;
        uint32_t fadeStart = 0, fadeMs = 0;
    };
    long RunRoutine(const std::string& name);
    void StartTrack(const std::string& track, uint32_t fadeMs);
    void StopMusic(uint32_t fadeMs);
    void ReleaseSlot(unsigned slot);
    void ApplyGain(unsigned slot);
    void Fail(unsigned long code);

    UWideString mMusicFolder;
    TSCriticalSection* mLock = nullptr;
    SEMixer* mMixer = nullptr;
    std::unique_ptr<platform::music::Script> mScript;
    Slot mSlots[2];
    unsigned mCurrent = 0;
    float mVolume = 1.0f;
    float mSavedVolume = 1.0f;
    int32_t mMillibels = 0;
    uint32_t mState = 0;
    uint32_t mAction = 0;
    uint32_t mMood = 0;
    uint32_t mChannelGroupCount = 1000;
    bool mSuspended = false;
};
