/*
 * Loads the resources of table entries on first use, frees them on last use, and plays sounds and
 * picks music through those entries. LoadTable builds each table from its records and puts it in
 * place under one table lock; Get hands out plain pointers into it, which end with the next
 * LoadTable or ClearTable. An entry's Load and Unload go through its use count, which runs the
 * subclass's LoadResources or UnloadResources. Graphic effects keep counts of their own and follow
 * their links to the graphic objects they show. Sounds take volume and pan from a shared listener
 * position.
 */
#include "halvenmoor/tables/ZVMedia.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "corvane/sound/SESMInstanceNode.h"
#include "corvane/sound/SESample.h"
#include "corvane/sound/SESoundManager.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"

// A sound loaded while this is null counts as loaded but holds no sample. It stays silent even
// after a manager appears, until its last use is given back and it is loaded again.
SESoundManager* gSoundManager = nullptr;

namespace {

// Copied in whole by ZVInstallGraphicObjectLoader. A descriptor is released through the loader
// installed at that moment, which need not be the one that made it.
ZVGraphicObjectLoader gGraphicObjectLoader;

// Objects of one source file are destroyed in reverse order of definition, so the loader and the
// guards must stay above the tables. A graphic object still in use at exit needs both in its
// destructor.
ZVUseGuard gGraphicsGuard;
ZVUseGuard gSoundsGuard;
ZVUseGuard gMusicGuard;

// Guards the three tables and the play list, but not the state inside an entry. It is not
// recursive: code holding it must not call Get, GetCount or anything else here that takes it.
std::mutex gTablesLock;
std::vector<std::unique_ptr<ZVGraphicObjectMedia>> gGraphics;
std::vector<std::unique_ptr<ZVSoundObjectMedia>> gSounds;
std::vector<std::unique_ptr<ZVMusicObjectMedia>> gMusic;
// Plain pointers into gMusic, in the order they will be played. It has to be emptied whenever
// gMusic is replaced or cleared.
std::vector<ZVMusicObjectMedia*> gPlayList;

// Graphic effects are loaded from the simulation, the interface and the
// pre-loading thread at once: their counts and the unpreloaded set live in
// shared containers, so they change only under this lock (never held while
// a graphic object loads).
std::mutex gEffectUsesLock;
// Keyed by the effect's position in its table. An effect that was given back completely stays here
// with a count of 0 until Clear.
std::map<size_t, int32_t> gEffectUses;
// Holds the mId of each effect, not its position, so its values are not keys of gEffectUses.
std::set<int32_t> gUnpreloaded;


} // namespace

// Only the use that runs LoadResources can set a result other than 0; a later user of a loaded
// entry gets 0 at once.
long ZVMedia::Load()
{
    long result = 0;
    mUses.Acquire(mGuard, [&] {
        result = LoadResources();
    });
    if (result != 0) {
        // A failed first load leaves the entry unused.
        std::lock_guard<std::mutex> lock(mGuard.mLock);
        mUses.SetCountUnguarded(0);
    }
    return result;
}

// Answers what UnloadResources returned when this was the last use, and 0 otherwise.
long ZVMedia::Unload()
{
    long result = 0;
    mUses.Release(mGuard, [&] { result = UnloadResources(); });
    return result;
}

// ---- graphic objects ----

ZVGraphicObjectMedia::ZVGraphicObjectMedia(size_t index, std::string name)
    : ZVMedia(gGraphicsGuard), mIndex(index), mName(std::move(name))
{
}

// The unloading has to happen here and not in the base destructor: by then this class's part is
// gone and the virtual call could no longer reach its UnloadResources.
ZVGraphicObjectMedia::~ZVGraphicObjectMedia()
{
    // An entry still in use is unloaded once, whatever its count.
    if (mUses.PeekCount() > 0) {
        // With a count of 3, one Unload would only bring it to 2 and keep the descriptor; a count
        // of 1 makes the next Unload the last.
        mUses.SetCountUnguarded(1);
        Unload();
    }
}

long ZVGraphicObjectMedia::LoadResources()
{
    // Counts first uses, whether or not a loader is installed or finds a descriptor. An entry
    // used, freed and used again stands at 2.
    ++mTimesLoaded;
    if (gGraphicObjectLoader.mLoad != nullptr && !mName.empty()) mDescriptor = gGraphicObjectLoader.mLoad(mName);
    return 0;
}

long ZVGraphicObjectMedia::UnloadResources()
{
    if (mDescriptor != nullptr) {
        if (gGraphicObjectLoader.mRelease != nullptr) gGraphicObjectLoader.mRelease(mDescriptor);
        mDescriptor = nullptr;
    }
    return 0;
}

void ZVInstallGraphicObjectLoader(const ZVGraphicObjectLoader& loader) { gGraphicObjectLoader = loader; }

ZVGraphicObjectMedia* ZVGraphicObjectMedia::Get(size_t index)
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    return index < gGraphics.size() ? gGraphics[index].get() : nullptr;
}

// Includes the null places of missing records, so Get can return null for an index below this
// count.
size_t ZVGraphicObjectMedia::GetCount()
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    return gGraphics.size();
}

// The new entries are built before the lock is taken, so readers wait only for the exchange. A
// missing record leaves a null entry, which keeps every later position equal to its record's
// position.
void ZVGraphicObjectMedia::LoadTable()
{
    std::vector<std::unique_ptr<ZVGraphicObjectMedia>> entries;
    const size_t count = ZVGraphicObject::GetCount();
    for (size_t i = 0; i < count; ++i) {
        ZVGraphicObjectEntry entry;
        entries.push_back(ZVGraphicObject::GetGraphicObject(i, entry)
                              ? std::make_unique<ZVGraphicObjectMedia>(i, entry.mName)
                              : nullptr);
    }
    std::lock_guard<std::mutex> lock(gTablesLock);
    gGraphics = std::move(entries);
}

// The old entries are moved out and destroyed after the lock is released. Their destructors may
// unload and call the installed release function, which could otherwise wait on this lock if it
// came back to Get.
void ZVGraphicObjectMedia::ClearTable()
{
    std::vector<std::unique_ptr<ZVGraphicObjectMedia>> old;
    {
        std::lock_guard<std::mutex> lock(gTablesLock);
        old.swap(gGraphics);
    }
}

// The first list shows entries in use now, the second those loaded at any time since the table was
// built, even if they are free again.
void ZVGraphicObjectMedia::DumpReferences(std::FILE* out)
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    std::fprintf(out, "\n\n**********Graphic Object Table REFERNECES*********\n\n");
    for (const auto& e : gGraphics)
        if (e && e->GetUseCount() > 0)
            std::fprintf(out, "\t%s (filename) has a media count of %d\n", e->mName.empty() ? "Unknown" : e->mName.c_str(),
                         e->GetUseCount());
    std::fprintf(out, "\n----] Loading from disk for Graphic Object Table [-----\n");
    for (const auto& e : gGraphics)
        if (e && e->mTimesLoaded > 0)
            std::fprintf(out, "Times loaded from disk for \t%s is: %d\n", e->mName.c_str(), e->mTimesLoaded);
}

// ---- sound objects ----

ZVSoundObjectMedia::ZVSoundObjectMedia(std::string name, std::string definition, float volume, uint8_t play)
    : ZVMedia(gSoundsGuard), mName(std::move(name)), mDefinition(std::move(definition)), mVolume(volume), mPlay(play)
{
}

// Any result other than 0 makes Load set the count back to 0, so the next user tries the load
// again.
long ZVSoundObjectMedia::LoadResources()
{
    // Without a sound engine no sample comes back: a sound with a name
    // counts as loaded for its users, one without a name fails.
    if (mName.empty()) return 9;
    if (gSoundManager != nullptr) {
        mSampleId = gSoundManager->Load(UWideString(mName.c_str()), 2, 1);
        if (mSampleId == kseNone) return 9;
    }
    mSampleLoaded = true;
    return 0;
}

long ZVSoundObjectMedia::UnloadResources()
{
    // An entry loaded without a sound engine has no sample id, so there is nothing to give back to
    // an engine that came later.
    if (gSoundManager != nullptr && mSampleId != kseNone) gSoundManager->Unload(mSampleId);
    mSampleId = kseNone;
    mSampleLoaded = false;
    return 0;
}

// The scale multiplies the entry's own volume: a scale of 0.5 on an entry of 0.8 plays at 0.4. The
// caller has to dereference the node it gets.
SESMInstanceNode* ZVSoundObjectMedia::Play(float volumeScale, float pan) const
{
    if (gSoundManager == nullptr || !mSampleLoaded || mSampleId == kseNone) return nullptr;
    SESoundDescription description(mSampleId);
    description.mVolume = volumeScale * mVolume;
    description.mPan = pan;
    description.mPitch = 1.0f;
    description.mLooping = mPlay != 0;
    return gSoundManager->PlayAndReturnReferencedNode(description);
}

int32_t ZVSoundObjectMedia::PlayAndGetId(float volumeScale, float pan) const
{
    SESMInstanceNode* node = Play(volumeScale, pan);
    if (node == nullptr) return -1;
    // The id is read before the reference is given back, since the node may not outlive it.
    const int32_t id = int32_t(node->GetInstanceID());
    node->Dereference();
    return id;
}

namespace {

// mRight is kept as a unit vector on the ground, so that its dot product with an offset is a
// distance in map units.
struct Listener {
    bool mSet = false;
    GE3DPoint mPosition{0, 0, 0};
    GE3DPoint mRight{1, 0, 0};
};
std::mutex gListenerLock;
Listener gListener;

} // namespace

void ZVSoundObjectMedia::SetListener(const GE3DPoint& position, const GE3DPoint& right)
{
    std::lock_guard<std::mutex> lock(gListenerLock);
    gListener.mSet = true;
    gListener.mPosition = position;
    // The height part is dropped and the rest scaled to length 1: (3, 4, 7) has a ground length of
    // 5 and becomes (0.6, 0.8, 0). A direction without any ground part falls back to the x axis
    // instead of dividing by zero.
    const float length = std::sqrt(right.GetX() * right.GetX() + right.GetY() * right.GetY());
    gListener.mRight = length > 0.0f ? GE3DPoint(right.GetX() / length, right.GetY() / length, 0.0f)
                                     : GE3DPoint(1.0f, 0.0f, 0.0f);
}

bool ZVSoundObjectMedia::GetListener(GE3DPoint& position)
{
    std::lock_guard<std::mutex> lock(gListenerLock);
    if (!gListener.mSet) return false;
    position = gListener.mPosition;
    return true;
}

void ZVSoundObjectMedia::ClearListener()
{
    std::lock_guard<std::mutex> lock(gListenerLock);
    gListener = Listener();
}

// With a factor of 4 the reach is 40 units. A sound 10 units straight to the right then gets
// volume 1 - 10/40 = 0.75 and pan 10/40 = 0.25; one 10 units straight ahead gets the same volume
// and pan 0.
void ZVSoundObjectMedia::GetPositionalParameters(const GE3DPoint& position, float factor, float& volume, float& pan,
                                                 float& distance)
{
    constexpr float kReachPerFactor = 10.0f;
    // Working on a copy keeps position and direction from the same SetListener call without
    // holding the lock during the arithmetic.
    Listener listener;
    {
        std::lock_guard<std::mutex> lock(gListenerLock);
        listener = gListener;
    }
    volume = 1.0f;
    pan = 0.0f;
    distance = 0.0f;
    if (!listener.mSet) return;
    const float dx = position.GetX() - listener.mPosition.GetX();
    const float dy = position.GetY() - listener.mPosition.GetY();
    distance = std::sqrt(dx * dx + dy * dy);
    const float reach = factor * kReachPerFactor;
    // Written as a negation so that a reach that is not a number is caught too. Without a reach,
    // only a sound exactly at the listener is heard, and the division below is avoided.
    if (!(reach > 0.0f)) {
        volume = distance == 0.0f ? 1.0f : 0.0f;
        return;
    }
    volume = std::clamp(1.0f - distance / reach, 0.0f, 1.0f);
    pan = std::clamp((dx * listener.mRight.GetX() + dy * listener.mRight.GetY()) / reach, -1.0f, 1.0f);
}

// The factor of 4 gives a reach of 40 units. From there on the volume is 0 and no instance is
// started, so null can also mean that the listener is too far away.
SESMInstanceNode* ZVSoundObjectMedia::PlayAt(const GE3DPoint& position) const
{
    float volume = 0.0f, pan = 0.0f, distance = 0.0f;
    GetPositionalParameters(position, 4.0f, volume, pan, distance);
    if (!(volume > 0.0f)) return nullptr;
    return Play(volume, pan);
}

// The entry's own load is held only during this call. Without an engine a named sound still loads,
// but the answer stays 9 because nothing was played.
long ZVSoundObjectMedia::PlayDefault()
{
    const long loaded = Load();
    long result = loaded == 0 ? 9 : loaded; // nothing plays without a sound engine
    if (loaded == 0 && gSoundManager != nullptr && !mName.empty()) {
        // A sample of its own, which the engine lets go when the sound ends.
        const uint32_t sample = gSoundManager->Load(UWideString(mName.c_str()), 2, 1);
        if (sample != kseNone) {
            SESoundDescription description(sample);
            description.mVolume = mVolume;
            const uint32_t instance = gSoundManager->Play(description);
            if (instance == kseNone) {
                // No instance took over the sample, so the load made just above is given back
                // here.
                gSoundManager->Unload(sample);
            } else {
                // From here the engine owns this sample load. The Unload below touches only the
                // entry's own sample and cannot cut the sound short.
                gSoundManager->RegisterOneShotSound(sample, instance);
                result = 0;
            }
        }
    }
    // Also reached after a failed Load, which has already set the count to 0; Unload leaves a
    // count of 0 as it is.
    Unload();
    return result;
}

ZVSoundObjectMedia* ZVSoundObjectMedia::Get(size_t index)
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    return index < gSounds.size() ? gSounds[index].get() : nullptr;
}

size_t ZVSoundObjectMedia::GetCount()
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    return gSounds.size();
}

void ZVSoundObjectMedia::LoadTable()
{
    std::vector<std::unique_ptr<ZVSoundObjectMedia>> entries;
    const size_t count = ZVSoundObject::GetCount();
    for (size_t i = 0; i < count; ++i) {
        ZVSoundObjectEntry entry;
        entries.push_back(ZVSoundObject::GetSoundObject(i, entry)
                              ? std::make_unique<ZVSoundObjectMedia>(entry.mName, entry.mDefinition, entry.mVolume,
                                                                     entry.mPlay)
                              : nullptr);
    }
    std::lock_guard<std::mutex> lock(gTablesLock);
    gSounds = std::move(entries);
}

void ZVSoundObjectMedia::ClearTable()
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    gSounds.clear();
}

// An entry is listed under its definition text, or under its file name when it has none.
void ZVSoundObjectMedia::DumpTable(std::FILE* out)
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    std::fprintf(out, "\n\n**********Sound Object Table*********\n\n");
    for (const auto& e : gSounds)
        if (e && e->GetUseCount() > 0)
            std::fprintf(out, "\t%s has a media count of %d\n",
                         (e->mDefinition.empty() ? e->mName : e->mDefinition).c_str(), e->GetUseCount());
}

// ---- music objects ----

ZVMusicObjectMedia::ZVMusicObjectMedia(int32_t id, std::string script, const uint8_t stages[14],
                                       const uint8_t levels[12])
    : ZVMedia(gMusicGuard), mId(id), mScript(std::move(script))
{
    for (size_t i = 0; i < 14; ++i) mStages[i] = stages[i];
    for (size_t i = 0; i < 12; ++i) mLevels[i] = levels[i];
}

URandom& ZVMusicObjectMedia::GetGenerator()
{
    // Created on the first call with a fixed seed, so the same sequence of draws gives the same
    // shuffles in every run.
    static URandom generator(1);
    return generator;
}

ZVMusicObjectMedia* ZVMusicObjectMedia::Get(size_t index)
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    return index < gMusic.size() ? gMusic[index].get() : nullptr;
}

size_t ZVMusicObjectMedia::GetCount()
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    return gMusic.size();
}

void ZVMusicObjectMedia::LoadTable()
{
    std::vector<std::unique_ptr<ZVMusicObjectMedia>> entries;
    const size_t count = ZVMusicObject::GetCount();
    for (size_t i = 0; i < count; ++i) {
        ZVMusicObjectEntry entry;
        // Missing records are skipped here and not kept as null, because ChooseNext uses each
        // entry untested. Positions can therefore differ from the records: if record 1 is missing,
        // record 2 becomes entry 1.
        if (!ZVMusicObject::GetMusicObject(i, entry)) continue;
        entries.push_back(std::make_unique<ZVMusicObjectMedia>(entry.mId, entry.mScript, entry.mStages.data(),
                                                               entry.mLevels.data()));
    }
    std::lock_guard<std::mutex> lock(gTablesLock);
    // The play list points into the old entries, so it goes before they do.
    gPlayList.clear();
    gMusic = std::move(entries);
}

void ZVMusicObjectMedia::ClearTable()
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    gPlayList.clear();
    gMusic.clear();
}

void ZVMusicObjectMedia::ClearPlayList()
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    gPlayList.clear();
}

// An empty list is refilled with all pieces, shuffled, and cut down to those that fit. Level,
// stage and justPlayed count only at that refill: later calls take from the front until the list
// is empty, whatever they pass. If nothing fits, or only the piece just played, the answer is null
// and the next call refills again.
ZVMusicObjectMedia* ZVMusicObjectMedia::ChooseNext(const ZVMusicObjectMedia* justPlayed, int32_t level, int32_t stage)
{
    std::lock_guard<std::mutex> lock(gTablesLock);
    if (gPlayList.empty() && !gMusic.empty()) {
        for (const auto& entry : gMusic) gPlayList.push_back(entry.get());
        URandom& random = GetGenerator();
        for (size_t i = 1; i < gPlayList.size(); ++i) {
            // Rounds to a place from 0 to i: for i = 3 a draw of 0.5 gives 2.0 and so place 2. A
            // place beyond the list would swap the entry with itself.
            const size_t j = size_t(double(i) * random.Generate() + 0.5);
            std::swap(gPlayList[i], gPlayList[j < gPlayList.size() ? j : i]);
        }
        std::vector<ZVMusicObjectMedia*> fitting;
        for (ZVMusicObjectMedia* entry : gPlayList)
            if (entry->FitsLevel(level) && entry->FitsStage(stage) && entry != justPlayed) fitting.push_back(entry);
        gPlayList = std::move(fitting);
    }
    if (gPlayList.empty()) return nullptr;
    ZVMusicObjectMedia* next = gPlayList.front();
    gPlayList.erase(gPlayList.begin());
    return next;
}

// ---- graphic effects ----

namespace {

// Children are followed by recursion and the next-effect chain by the loop, so a long chain uses
// no stack. An effect reached by two paths is counted twice, and UnloadEffect gives it back twice
// by the same walk.
void LoadEffect(size_t index, bool inPlay, int depth)
{
    // Links come from data: a cycle or a very deep chain stops here.
    if (depth > 64) return;
    for (size_t chain = index, steps = 0; steps < 256; ++steps) {
        ZVGraphicEffectEntry e;
        if (!ZVGraphicEffect::GetGraphicEffect(chain, e)) return;
        {
            std::lock_guard<std::mutex> lock(gEffectUsesLock);
            ++gEffectUses[chain];
        }
        if (e.mGraphicObject < 0) {
            for (size_t object : ZVGraphicObject::GetObjectsOfKind(e.mEffectKind))
                if (ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(object)) media->Load();
        } else if (ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(size_t(e.mGraphicObject))) {
            // Has to be tested before the Load below, after which the count is no longer 0.
            // Effects that load by kind are never recorded.
            if (inPlay && media->GetUseCount() == 0) {
                std::lock_guard<std::mutex> lock(gEffectUsesLock);
                gUnpreloaded.insert(e.mId);
            }
            media->Load();
        }
        if (e.mFirstChild >= 0) LoadEffect(size_t(e.mFirstChild), inPlay, depth + 1);
        if (e.mSecondChild >= 0) LoadEffect(size_t(e.mSecondChild), inPlay, depth + 1);
        if (e.mNext < 0) return;
        chain = size_t(e.mNext);
    }
}

// Takes the same path with the same limits as LoadEffect. An effect whose next link is itself is
// counted 256 times by one load and given back 256 times by one unload.
void UnloadEffect(size_t index, int depth)
{
    if (depth > 64) return;
    for (size_t chain = index, steps = 0; steps < 256; ++steps) {
        ZVGraphicEffectEntry e;
        if (!ZVGraphicEffect::GetGraphicEffect(chain, e)) return;
        {
            std::lock_guard<std::mutex> lock(gEffectUsesLock);
            auto it = gEffectUses.find(chain);
            // Ends the walk at this link, so its children and the rest of the chain keep their
            // counts.
            if (it == gEffectUses.end() || it->second <= 0) return; // never loaded: nothing to give back
            --it->second;
        }
        if (e.mGraphicObject < 0) {
            for (size_t object : ZVGraphicObject::GetObjectsOfKind(e.mEffectKind))
                if (ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(object)) media->Unload();
        } else if (ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(size_t(e.mGraphicObject))) {
            media->Unload();
        }
        if (e.mFirstChild >= 0) UnloadEffect(size_t(e.mFirstChild), depth + 1);
        if (e.mSecondChild >= 0) UnloadEffect(size_t(e.mSecondChild), depth + 1);
        if (e.mNext < 0) return;
        chain = size_t(e.mNext);
    }
}

} // namespace

void ZVGraphicEffectUses::Load(size_t index, bool inPlay) { LoadEffect(index, inPlay, 0); }
void ZVGraphicEffectUses::Unload(size_t index) { UnloadEffect(index, 0); }

int32_t ZVGraphicEffectUses::GetUseCount(size_t index)
{
    std::lock_guard<std::mutex> lock(gEffectUsesLock);
    auto it = gEffectUses.find(index);
    return it != gEffectUses.end() ? it->second : 0;
}

std::set<int32_t> ZVGraphicEffectUses::GetUnpreloaded()
{
    std::lock_guard<std::mutex> lock(gEffectUsesLock);
    return gUnpreloaded;
}

// Only the records of use are dropped. Graphic objects loaded through effects keep their counts,
// and a later Unload of those effects finds nothing to give back.
void ZVGraphicEffectUses::Clear()
{
    std::lock_guard<std::mutex> lock(gEffectUsesLock);
    gEffectUses.clear();
    gUnpreloaded.clear();
}

void ZVGraphicEffectUses::DumpUnpreloaded(std::FILE* out)
{
    std::lock_guard<std::mutex> lock(gEffectUsesLock);
    std::fprintf(out, "\n\nMEDIA DUMP OF ALL GRAPHIC EFFECTS THAT WERE NOT LOADED CORRECTLY\n\n");
    for (int32_t id : gUnpreloaded)
        std::fprintf(out,
                     "The Graphic Effect %d (name not available in release) was used without being preloaded, notify a "
                     "programmer about this.\n",
                     id);
}

void ZVMediaUsage::Release()
{
    if (!mHeld) return;
    // Cleared first, so a second Release gives nothing back twice.
    mHeld = false;
    for (int32_t id : mGraphicEffects) ZVGraphicEffectUses::Unload(size_t(id));
    // An id outside the table, including a negative one turned into a huge size_t, gets null from
    // Get and is passed over.
    for (int32_t id : mGraphicObjects)
        if (ZVGraphicObjectMedia* object = ZVGraphicObjectMedia::Get(size_t(id))) object->Unload();
    for (int32_t id : mButtons)
        if (ZVButtonObjectMedia* button = ZVButtonObjectMedia::Get(size_t(id))) button->UnloadTextures();
    for (int32_t id : mSoundObjects)
        if (ZVSoundObjectMedia* sound = ZVSoundObjectMedia::Get(size_t(id))) sound->Unload();
}
