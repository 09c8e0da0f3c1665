/*
 * Loads sound definitions from disk, keeps them by name in a shared cache and tracks the engine
 * sample each one plays. GetSound reads a definition once and gives every later caller the same
 * object with one more reference. Release goes back through the cache, which drops a record when
 * its last outside holder lets go. Playing data is separate: LoadSample and UnloadSample ask the
 * sound engine for a sample id, guarded by one lock common to all sounds, while the cache has a
 * lock of its own.
 */
#include "halvenmoor/tables/RTSSound.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "corvane/file/FSBasicFile.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/sound/SESoundManager.h"
#include "halvenmoor/tables/ZVDataPath.h"

RTSSoundManager* gSoundClassManager = nullptr;

namespace {

constexpr uint32_t kSoundMagic = 0x52545353u; // "SSTR"
constexpr uint32_t kSoundVersion = 1;

// Opens a closed stream for the length of one load; 9 for an open stream
// that cannot be read.
class OpenForRead {
public:
    explicit OpenForRead(FSFile& file) : mFile(file)
    {
        if (!file.GetIsOpen()) {
            mResult = file.Open(1);
            // Stays false after a failed open, so neither Finish nor the destructor closes a
            // stream that was not opened here. A stream the caller had already opened is likewise
            // left open.
            mOpened = mResult == 0;
        } else if (auto* basic = dynamic_cast<FSBasicFile*>(&file); basic != nullptr) {
            if ((basic->GetFileAccess() & 1) == 0) mResult = 9;
        }
    }
    long Result() const { return mResult; }
    // Closes what this opened; the close's result counts only after success.
    long Finish(long result)
    {
        if (!mOpened) return result;
        mOpened = false;
        const long closed = mFile.Close();
        return result != 0 ? result : closed;
    }
    ~OpenForRead()
    {
        if (mOpened) mFile.Close();
    }

private:
    FSFile& mFile;
    long mResult = 0;
    bool mOpened = false;
};

} // namespace

// The static is built on the first call, so sounds created during static initialisation elsewhere
// can use it too.
ZVUseGuard& RTSSoundMediaGuard()
{
    static ZVUseGuard guard;
    return guard;
}

RTSSound::RTSSound() { SetDefaults(); }

void RTSSound::SetDefaults()
{
    mSampleName = "";
    mVolume = 1.0f;
    mMaxInstances = 1;
    mCategory = 0;
    mSpareValue = 0;
    mLooping = 0;
    mExtraPlayFlag = 0;
}

long RTSSound::Load(FSFile& file)
{
    SetDefaults();
    OpenForRead open(file);
    if (open.Result() != 0) return open.Result();
    long result = 0;
    unsigned int magic = 0, version = 0;
    if (file.Read(magic) != 0 || magic != kSoundMagic) return open.Finish(9);
    if ((result = file.Read(version)) != 0) return open.Finish(result);
    if (version > kSoundVersion) return open.Finish(9);
    unsigned int maxInstances = 0, category = 0, spare = 0;
    unsigned char looping = 0, extra = 0;
    // The version test stands last in the chain: a version 0 record ends after the looping byte,
    // so result stays 0 and the extra flag stays off.
    if ((result = mSampleName.Load(file)) == 0 && (result = file.Read(mVolume)) == 0 &&
        (result = file.Read(maxInstances)) == 0 && (result = file.Read(category)) == 0 &&
        (result = file.Read(spare)) == 0 && (result = file.Read(looping)) == 0 && version >= 1)
        result = file.Read(extra);
    if (result == 0 && !std::isfinite(mVolume)) result = 9;
    // These assignments also run after a failed read, so the fields mean something only when 0 is
    // returned. GetSound discards the object otherwise.
    mMaxInstances = maxInstances;
    mCategory = category;
    mSpareValue = spare;
    mLooping = looping != 0;
    mExtraPlayFlag = extra != 0;
    return open.Finish(result);
}

long RTSSound::Save(FSFile& file) const
{
    long result = 0;
    const char* name = mSampleName;
    const unsigned int count = unsigned(std::strlen(name));
    unsigned long written = 0;
    if ((result = file.Write(static_cast<unsigned int>(kSoundMagic))) == 0 &&
        (result = file.Write(static_cast<unsigned int>(kSoundVersion))) == 0 && (result = file.Write(count)) == 0 &&
        (count == 0 || (result = file.Write(name, count, written)) == 0) && (result = file.Write(mVolume)) == 0 &&
        (result = file.Write(static_cast<unsigned int>(mMaxInstances))) == 0 &&
        (result = file.Write(static_cast<unsigned int>(mCategory))) == 0 &&
        (result = file.Write(static_cast<unsigned int>(mSpareValue))) == 0 &&
        (result = file.Write(static_cast<unsigned char>(mLooping))) == 0)
        result = file.Write(static_cast<unsigned char>(mExtraPlayFlag));
    return result;
}

// Only the call whose lambda runs reports the engine's outcome; one that finds the sample already
// acquired returns 0. A missing engine or a refused sample gives 3 and leaves the id at kNoSample.
long RTSSound::LoadSample(SESoundManager* engine, bool)
{
    long result = 0;
    bool first = false;
    mSamples.Acquire(RTSSoundMediaGuard(), [&] {
        first = true;
        uint32_t id = kNoSample;
        if (engine != nullptr) id = engine->Load(mSampleName, mCategory, mMaxInstances);
        result = engine == nullptr || id == kNoSample ? 3 : 0;
        std::lock_guard<std::mutex> lock(RTSSoundMediaGuard().mLock);
        mSampleID = id;
    });
    return first ? result : 0;
}

long RTSSound::UnloadSample(SESoundManager* engine)
{
    mSamples.Release(RTSSoundMediaGuard(), [&] {
        uint32_t id = kNoSample;
        {
            std::lock_guard<std::mutex> lock(RTSSoundMediaGuard().mLock);
            // Taking the id out under the lock makes GetSampleID answer kNoSample before the
            // engine unloads the sample, and the engine call itself runs without the lock.
            std::swap(id, mSampleID);
        }
        if (engine != nullptr && id != kNoSample) engine->Unload(id);
    });
    return 0;
}

uint32_t RTSSound::GetMemorySize() const { return uint32_t(mSampleName.GetTCHARLength()) + 26; }

int32_t RTSSound::GetSampleCount() const { return const_cast<ZVUseCount&>(mSamples).GetCount(RTSSoundMediaGuard()); }

uint32_t RTSSound::GetSampleID() const
{
    std::lock_guard<std::mutex> lock(RTSSoundMediaGuard().mLock);
    return mSampleID;
}

void RTSSound::AddReference()
{
    if (mCache != nullptr)
        mCache->AddReference(this);
    else
        Reference();
}

void RTSSound::Release()
{
    if (mCache != nullptr) {
        // This may delete the object, so no member may be touched after it.
        mCache->ReleaseSound(this);
        return;
    }
    Dereference(); // not cached: a plain reference
}

// ------------------------------------------------------------------ cache

RTSSoundManager::RTSSoundManager(FSPath* path) : mPath(path)
{
    if (mPath != nullptr) mPath->Reference();
    gSoundClassManager = this;
}

RTSSoundManager::~RTSSoundManager()
{
    RemoveAllSounds();
    if (mPath != nullptr) mPath->Dereference();
    // A manager created later has replaced the global pointer, and destroying the older one must
    // not clear it.
    if (gSoundClassManager == this) gSoundClassManager = nullptr;
}

// The name is both the map key and the file's stem: "horn" is read from sounds\horn.sdf. The lock
// is held across the file read, so two threads asking for the same name cannot load it twice. Null
// means no path, a rejected name, no file or a failed load; nothing is cached then, so the next
// call tries again.
RTSSound* RTSSoundManager::GetSound(const UWideString& name)
{
    UWideString path("sounds\\");
    path += name;
    path += ".sdf";
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto it = mRecords.find(name);
    if (it != mRecords.end()) {
        it->second->Reference();
        return it->second;
    }
    if (mPath == nullptr || !ZVIsSafeDataName(name)) return nullptr;
    FSFileSpec* found = nullptr;
    if (mPath->FindFile(path, found) != 0 || found == nullptr) return nullptr;
    std::unique_ptr<FSFileSpec> file(found);
    ++mFilesRead;
    auto* sound = new RTSSound();
    if (sound->Load(*file) != 0) {
        sound->Dereference();
        return nullptr;
    }
    sound->mCache = this;
    mRecords[name] = sound;
    mTotalSize += sound->GetMemorySize();
    // The reference from construction belongs to the cache, so a fresh sound leaves here with a
    // count of 2.
    sound->Reference(); // the caller's
    return sound;
}

bool RTSSoundManager::GetSoundName(const RTSSound* sound, UWideString& name) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& [key, cached] : mRecords) {
        if (cached != sound) continue;
        name = key;
        return true;
    }
    return false;
}

// Succeeds only at a count of 1, the cache's own. A caller still holding the pointer from GetSound
// makes it 2, gets 5 back, and the sound stays cached.
long RTSSoundManager::RemoveSound(RTSSound* sound)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return RemoveLocked(sound);
}

void RTSSoundManager::RemoveAllSounds()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (auto& [name, sound] : mRecords) {
        // Sounds still held elsewhere outlive the cache; with mCache cleared, their later Release
        // is a plain dereference instead of a call into a manager that may be gone.
        sound->mCache = nullptr;
        sound->Dereference();
    }
    mRecords.clear();
    mTotalSize = 0;
}


void RTSSoundManager::ReleaseSound(RTSSound* sound) { ReleaseCached(sound); }
