#pragma once
// Sound definitions: one sample and the settings the engine's sound manager
// loads and plays it with, read from "sounds\NAME.sdf" and cached by name
// (letter case counts). Samples are counted per definition, so a sample
// shared by many users is loaded once.
//
// References follow the effect classes' rule: the cache owns one on each
// definition, GetSound adds the caller's under the cache's lock and Release
// gives it back under the same lock, removing the definition when only the
// cache's reference is left.

#include <cstdint>
#include <map>
#include <mutex>

#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/RTSRecordCache.h"
#include "halvenmoor/tables/ZVUseCount.h"

class FSFile;
class FSPath;
class RTSSoundManager;
class SESoundManager;

class RTSSound : public UReferenceCounter {
public:
    static constexpr uint32_t kNoSample = 0xFFFFFFFFu;

    RTSSound();
    RTSSound(const RTSSound&) = delete;
    RTSSound& operator=(const RTSSound&) = delete;

    void SetDefaults();
    // Reads one ".sdf" stream (versions 0 and 1).
    long Load(FSFile& file);
    // Writes the newest layout (the data kit's sound files).
    long Save(FSFile& file) const;
    // 3 when the first load finds no engine or the engine cannot load the
    // sample; later calls only count.
    long LoadSample(SESoundManager* engine, bool unused = false);
    long UnloadSample(SESoundManager* engine);
    uint32_t GetMemorySize() const;
    int32_t GetSampleCount() const;
    uint32_t GetSampleID() const;

    void AddReference();
    void Release();

    UWideString mSampleName;
    float mVolume = 1.0f;
    uint32_t mSampleID = kNoSample;
    uint32_t mMaxInstances = 1;
    uint32_t mCategory = 0;
    uint32_t mSpareValue = 0;
    uint8_t mLooping = 0;
    uint8_t mExtraPlayFlag = 0;

protected:
    ~RTSSound() override = default;

private:
    friend class RTSSoundManager;
    friend class RTSRecordCache<RTSSoundManager, RTSSound>;
    RTSSoundManager* mCache = nullptr;
    ZVUseCount mSamples;
};

class RTSSoundManager : public RTSRecordCache<RTSSoundManager, RTSSound> {
public:
    explicit RTSSoundManager(FSPath* path);
    RTSSoundManager(const RTSSoundManager&) = delete;
    RTSSoundManager& operator=(const RTSSoundManager&) = delete;
    virtual ~RTSSoundManager();

    // The definition with one reference for the caller, or null.
    RTSSound* GetSound(const UWideString& name);
    bool GetSoundName(const RTSSound* sound, UWideString& name) const;
    // 3 not cached, 5 still held, 0 removed and freed.
    long RemoveSound(RTSSound* sound);
    void RemoveAllSounds();

    // What RTSSound::Release does for a cached definition.
    void ReleaseSound(RTSSound* sound);

private:
    friend class RTSRecordCache<RTSSoundManager, RTSSound>;
    uint32_t CountedSize(const RTSSound& sound) const { return sound.GetMemorySize(); }

    FSPath* mPath = nullptr;
};

extern RTSSoundManager* gSoundClassManager;

// The lock of every definition's sample count.
ZVUseGuard& RTSSoundMediaGuard();
