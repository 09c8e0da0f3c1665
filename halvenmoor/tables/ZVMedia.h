#pragma once
// Use-counted media of the media tables: graphic objects, sound objects and
// music objects load their real resources on their first use and free them
// on their last, each table's counts guarded by its own media lock (a
// second user of an entry that is loading waits until it is loaded). Graphic
// effects count their own uses and load the graphic objects they show.
//
// The entries follow the loaded records (ZVMediaTables.h) by position;
// LoadTable and ClearTable rebuild and empty them. Headless (no descriptor
// cache, no sound manager), loading counts and keeps file data only.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/tables/ZVUseCount.h"

class RTSUnitDescriptor;
class SESMInstanceNode;

// How a graphic object's media are loaded: the descriptor of a name from the
// unit descriptor cache with its media loaded (null without a cache or such
// a descriptor), and the give-back of one. The unit descriptors install it;
// until they do, graphic objects count their uses and load nothing.
struct ZVGraphicObjectLoader {
    RTSUnitDescriptor* (*mLoad)(const std::string& name) = nullptr;
    void (*mRelease)(RTSUnitDescriptor* descriptor) = nullptr;
};
void ZVInstallGraphicObjectLoader(const ZVGraphicObjectLoader& loader);

class ZVMedia {
public:
    virtual ~ZVMedia() = default;
    // One use more; the first loads (outside the lock). 0 on success.
    long Load();
    // One use fewer; the last frees. A count of 0 stays 0.
    long Unload();
    int32_t GetUseCount() const { return mUses.PeekCount(); }

protected:
    explicit ZVMedia(ZVUseGuard& guard) : mGuard(guard) {}
    virtual long LoadResources() = 0;
    virtual long UnloadResources() = 0;
    // A failed first load leaves the entry unused.
    ZVUseGuard& mGuard;
    ZVUseCount mUses;
};

class ZVGraphicObjectMedia : public ZVMedia {
public:
    ZVGraphicObjectMedia(size_t index, std::string name);
    ~ZVGraphicObjectMedia() override;
    size_t GetIndex() const { return mIndex; }
    const std::string& GetName() const { return mName; }
    RTSUnitDescriptor* GetDescriptor() const { return mDescriptor; }
    int32_t GetTimesLoaded() const { return mTimesLoaded; }

    // The entries by position; null for a discarded record or out of range.
    static ZVGraphicObjectMedia* Get(size_t index);
    static size_t GetCount();
    // Rebuilds the entries from the loaded graphic-object records.
    static void LoadTable();
    static void ClearTable();
    static void DumpReferences(std::FILE* out);

protected:
    long LoadResources() override;
    long UnloadResources() override;

private:
    size_t mIndex;
    std::string mName;
    RTSUnitDescriptor* mDescriptor = nullptr;
    int32_t mTimesLoaded = 0;
};

class ZVSoundObjectMedia : public ZVMedia {
public:
    ZVSoundObjectMedia(std::string name, std::string definition, float volume, uint8_t play);
    const std::string& GetName() const { return mName; }
    // The entry's volume while its sample is loaded, else 0.
    float GetVolume() const { return mSampleLoaded ? mVolume : 0.0f; }
    void SetVolume(float volume) { mVolume = volume; }
    uint8_t GetPlayFlag() const { return mSampleLoaded ? mPlay : 0; }
    // Plays once: loads, plays, unloads; 9 when nothing could play (no
    // sound engine plays anything headless).
    long PlayDefault();
    // Plays the loaded sample at a volume (times the entry's) and pan, with
    // the entry's play flag as its looping: the playing instance with one
    // reference for the caller, or null (not loaded, no sound engine).
    SESMInstanceNode* Play(float volumeScale, float pan) const;
    // The same, answering the instance id (-1 when nothing plays); the
    // reference is given back at once.
    int32_t PlayAndGetId(float volumeScale, float pan) const;
    // Plays at a world position: volume and pan from where the listener is.
    SESMInstanceNode* PlayAt(const GE3DPoint& position) const;

    // Where sounds are heard from (the camera's point on the ground and its
    // right-hand direction); until set, everything sounds at full volume in
    // the middle.
    static void SetListener(const GE3DPoint& position, const GE3DPoint& right);
    static void ClearListener();
    // Where the listener is; false (and the point untouched) until set.
    static bool GetListener(GE3DPoint& position);
    // The volume (0 to 1) and pan (-1 left to 1 right) of a sound at a world
    // position, and its distance from the listener (map units, on the
    // ground). A sound fades out linearly over factor x 10 units; the pan
    // is the sideways offset over the same reach.
    static void GetPositionalParameters(const GE3DPoint& position, float factor, float& volume, float& pan,
                                        float& distance);

    static ZVSoundObjectMedia* Get(size_t index);
    static size_t GetCount();
    static void LoadTable();
    static void ClearTable();
    static void DumpTable(std::FILE* out);

protected:
    long LoadResources() override;
    long UnloadResources() override;

private:
    std::string mName;
    std::string mDefinition;
    float mVolume;
    uint8_t mPlay;
    bool mSampleLoaded = false;
    uint32_t mSampleId = 0xFFFFFFFFu;
};

class ZVMusicObjectMedia : public ZVMedia {
public:
    ZVMusicObjectMedia(int32_t id, std::string script, const uint8_t stages[14], const uint8_t levels[12]);
    int32_t GetId() const { return mId; }
    bool FitsStage(int32_t stage) const { return stage >= 0 && stage < 14 && mStages[size_t(stage)] != 0; }
    bool FitsLevel(int32_t level) const { return level >= 1 && level <= 11 && mLevels[size_t(level)] != 0; }

    static ZVMusicObjectMedia* Get(size_t index);
    static size_t GetCount();
    static void LoadTable();
    static void ClearTable();
    // The next piece for the local player's level (1 to 11) and stage (0 to
    // 13): the shuffled play list's first entry that fits; null when none.
    static ZVMusicObjectMedia* ChooseNext(const ZVMusicObjectMedia* justPlayed, int32_t level, int32_t stage);
    // Empties the play list, so that the next choice starts a new cycle for
    // the level and stage it is given.
    static void ClearPlayList();
    static URandom& GetGenerator();

protected:
    long LoadResources() override { return 0; }
    long UnloadResources() override { return 0; }

private:
    int32_t mId;
    std::string mScript;
    uint8_t mStages[14];
    uint8_t mLevels[12];
};

// Graphic effects: uses counted (under a lock of their own, as several
// threads load effects), graphic objects loaded.
class ZVGraphicEffectUses {
public:
    // This effect and its next-effect chain, their graphic objects (or the
    // objects of their kind) and their children. In play, an effect whose
    // graphic object was not loaded before joins the unpreloaded set.
    static void Load(size_t index, bool inPlay);
    static void Unload(size_t index);
    static int32_t GetUseCount(size_t index);
    static std::set<int32_t> GetUnpreloaded();
    static void Clear();
    static void DumpUnpreloaded(std::FILE* out);
};

// What one player's game needs, gathered before a game starts and released
// after it. A usage whose media were loaded for it (held) gives each back
// once when released; one that only lists them gives back nothing.
struct ZVMediaUsage {
    std::set<int32_t> mAreaEffects;
    std::set<int32_t> mEffectClasses;
    std::set<int32_t> mGraphicEffects;
    std::set<int32_t> mSoundObjects;
    std::set<int32_t> mButtons;
    std::set<int32_t> mGraphicObjects;
    bool mHeld = false;

    // Unloads the graphic effects, graphic objects, buttons and sound
    // objects listed, once each, when held; then the usage is no longer
    // held. The lists stay.
    void Release();
};
using ZVMediaUsageList = std::vector<ZVMediaUsage>;
