#include "corvane/sound/SESoundManager.h"

#include <algorithm>
#include <cmath>

#include "corvane/error/ESError.h"
#include "corvane/file/FSPath.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"

namespace {

std::atomic<uint32_t (*)()> gClock{TMGetTime};

// The instance pool: nodes at rest, and every node ever made (freed at the
// pool's clean-up).
TSCriticalSection* gPoolLock = nullptr;
std::vector<SESMInstanceNode*> gFreeNodes;
std::vector<SESMInstanceNode*> gAllNodes;
uint32_t gPoolBlockSize = 500;

constexpr float kSilence = 0.01f;
constexpr float kFadeRate = 0.002f;

struct PoolLock {
    PoolLock()
    {
        if (gPoolLock) gPoolLock->Enter();
    }
    ~PoolLock()
    {
        if (gPoolLock) gPoolLock->Leave();
    }
};

} // namespace

std::atomic<bool> SESoundManager::sAutomaticHousekeeping{true};

class SESoundManager::Lock {
public:
    explicit Lock(const SESoundManager* m) : mSection(m->mLock)
    {
        if (mSection) mSection->Enter();
    }
    ~Lock()
    {
        if (mSection) mSection->Leave();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    TSCriticalSection* mSection;
};

// --- the pool -------------------------------------------------------------

long SESoundManager::CreateSoundPoolLock()
{
    if (gPoolLock) return 0;
    return TSScheduler::CreateCriticalSection(gPoolLock);
}

void SESoundManager::InitializeSoundsPool(uint32_t blockSize, uint32_t, uint32_t initialBlocks)
{
    PoolLock lock;
    // A pool with nodes in use keeps its set-up.
    if (gAllNodes.size() != gFreeNodes.size()) return;
    gPoolBlockSize = blockSize ? blockSize : 1;
    const size_t want = static_cast<size_t>(gPoolBlockSize) * initialBlocks;
    while (gAllNodes.size() < want) {
        auto* node = new SESMInstanceNode();
        gAllNodes.push_back(node);
        gFreeNodes.push_back(node);
    }
}

SESMInstanceNode* SESoundManager::GetNewSoundInstance()
{
    SESMInstanceNode* node;
    {
        PoolLock lock;
        if (gFreeNodes.empty()) {
            node = new SESMInstanceNode();
            gAllNodes.push_back(node);
        } else {
            node = gFreeNodes.back();
            gFreeNodes.pop_back();
        }
    }
    node->InitializeFromPool();
    return node;
}

void SESoundManager::DestroySoundInstance(SESMInstanceNode* node)
{
    if (node) node->Dereference();
}

void SESoundManager::ReturnToPool(SESMInstanceNode* node)
{
    PoolLock lock;
    gFreeNodes.push_back(node);
}

void SESoundManager::CleanupMemoryPoolAndDestroyCriticalSections()
{
    if (!gPoolLock) return;
    {
        PoolLock lock;
        for (SESMInstanceNode* n : gAllNodes) delete n;
        gAllNodes.clear();
        gFreeNodes.clear();
    }
    TSScheduler::DestroyCriticalSection(gPoolLock);
    gPoolLock = nullptr;
}

void SESoundManager::SetClock(uint32_t (*clock)()) { gClock = clock ? clock : TMGetTime; }
uint32_t SESoundManager::Now() { return gClock.load()(); }

// --- construction -----------------------------------------------------------

SESoundManager::SESoundManager(FSPath* path, SEMixer* mixer, uint32_t categoryCount, uint32_t channelCount)
    : mMixer(mixer), mCategoryCount(categoryCount), mChannelCount(channelCount)
{
    if (mixer == nullptr) ESVerify(__FILE__, __LINE__, "inMixer != NULL");
    if (categoryCount == 0) ESVerify(__FILE__, __LINE__, "inCategoryCount > 0");
    if (CreateSoundPoolLock() != 0) ESVerify(__FILE__, __LINE__, "SESoundManager::CreateSoundPoolLock() == keseOK");
    mPath = path;
    if (mPath) mPath->Reference();
    // A mixer left without channels (by an earlier manager's end) gets them
    // back, so that this manager has something to play on.
    if (mixer && mixer->GetChannelCount() == 0) {
        std::vector<uint8_t> descriptions(static_cast<size_t>(mChannelCount ? mChannelCount : 32) * 16);
        mixer->CreateChannels(mChannelCount ? mChannelCount : 32,
                              reinterpret_cast<SEChannelDescription*>(descriptions.data()));
    }
    if (mChannelCount == 0 && mixer) mChannelCount = mixer->GetChannelCount();
    mCategories.assign(mCategoryCount, nullptr);
    mChannels.assign(mChannelCount, nullptr);
    if (TSScheduler::CreateCriticalSection(mLock) != 0) ESVerify(__FILE__, __LINE__, "theResult == keseOK");
    if (TSScheduler::CreateEventA(mScavengerThreadFinishedEvent, true) != 0)
        ESVerify(__FILE__, __LINE__, "TSScheduler::CreateEvent(this->mScavengerThreadFinishedEvent) == keseOK");
    if (TSScheduler::CreateEventA(mScavengerThreadExitEvent, true) != 0)
        ESVerify(__FILE__, __LINE__, "TSScheduler::CreateEvent(this->mScavengerThreadExitEvent) == keseOK");
    for (uint32_t c = 0; c < mCategoryCount; ++c) SetCategoryPercentage(c, 1.0f);
    InitializeSoundsPool(500, 100, 5);
    if (TSScheduler::CreateThread(mScavengerThread, SESoundManager::Scavenger, this, 0, false) != 0)
        ESVerify(__FILE__, __LINE__,
                 "TSScheduler::CreateThread(this->mScavengerThread, SESoundManager::Scavenger, this) == keseOK");
    mScavengerThread->SetName("SoundScavngr");
}

SESoundManager::~SESoundManager()
{
    mScavengerThreadExitEvent->Set();
    mScavengerThreadFinishedEvent->Wait(0xFFFFFFFFul);
    TSScheduler::DestroyThread(mScavengerThread);
    TSScheduler::DestroyEvent(mScavengerThreadFinishedEvent);
    TSScheduler::DestroyEvent(mScavengerThreadExitEvent);
    mMixer->StopAllChannels();
    for (SESMInstanceNode*& n : mChannels) {
        if (n) n->Dereference();
        n = nullptr;
    }
    for (SESMInstanceNode* n : mPausedQueue) n->Dereference();
    mPausedQueue.clear();
    for (auto& [id, n] : mPausedIDs) {
        // A paused node without a copy is owned by the queue and the map only.
        n->Dereference();
    }
    mPausedIDs.clear();
    for (SampleRecord& r : mSamples) {
        if (r.mInstances) FreeList(r.mInstances);
        r.mInstances = nullptr;
    }
    for (Category* c : mCategories) delete c;
    mCategories.clear();
    mOneShots.clear();
    mMixer->DestroyChannels();
    TSScheduler::DestroyCriticalSection(mLock);
    mLock = nullptr;
    if (mPath) mPath->Dereference();
}

void SESoundManager::FreeList(std::vector<SESMInstanceNode*>* list)
{
    for (SESMInstanceNode* n : *list) {
        delete n->mSample;
        n->mSample = nullptr;
        n->Dereference();
    }
    delete list;
}

void SESoundManager::SetPath(FSPath* path)
{
    Lock lock(this);
    if (path) path->Reference();
    if (mPath) mPath->Dereference();
    mPath = path;
}

uint32_t SESoundManager::GetMaxChannels() { return mMixer->GetMaximumChannelCount(); }

uint32_t SESoundManager::SetCategoryPercentage(uint32_t category, float percent)
{
    if (!(percent >= 0.0f && percent <= 1.0f)) {
        ESReportMessage("inPercent >= 0.0 && inPercent <= 1.0");
        percent = std::isfinite(percent) ? std::clamp(percent, 0.0f, 1.0f) : 1.0f;
    }
    if (category >= mCategoryCount) return 0;
    const float product = static_cast<float>(mChannelCount) * percent;
    uint32_t limit = static_cast<uint32_t>(std::nearbyint(product));
    if (limit < 1) limit = 1;
    if (!mCategories[category]) mCategories[category] = new Category();
    mCategories[category]->mPercentage = percent;
    mCategories[category]->mLimit = limit;
    return limit;
}

long SESoundManager::SetCategoryPriority(uint32_t category, uint32_t priority)
{
    if (category >= mCategoryCount || !mCategories[category]) return static_cast<long>(kseNone);
    mCategories[category]->mPriority = priority;
    return 0;
}

uint32_t SESoundManager::Priority(uint32_t category) const
{
    return category < mCategories.size() && mCategories[category] ? mCategories[category]->mPriority : kseNone;
}

uint32_t SESoundManager::GetCategoryInstanceCount(uint32_t category) const
{
    Lock lock(this);
    return category < mCategories.size() && mCategories[category] ? mCategories[category]->mCount : 0;
}

uint32_t SESoundManager::GetSampleReferenceCount(uint32_t id) const
{
    Lock lock(this);
    return id < mSamples.size() ? mSamples[id].mReferences : 0;
}

uint32_t SESoundManager::GetSampleInstanceCount(uint32_t id) const
{
    Lock lock(this);
    return SampleLoaded(id) ? static_cast<uint32_t>(mSamples[id].mInstances->size()) : 0;
}

SESMInstanceNode* SESoundManager::GetChannelNode(uint32_t channel) const
{
    Lock lock(this);
    return channel < mChannels.size() ? mChannels[channel] : nullptr;
}

bool SESoundManager::SampleLoaded(uint32_t id) const
{
    return id < mSamples.size() && mSamples[id].mInstances != nullptr;
}

// --- files and samples -----------------------------------------------------

long SESoundManager::FindFile(const UWideString& name, FSFileSpec*& file)
{
    if (!mPath) return 3;
    if (mPath->FindFile(name, file) == 0) return 0;
    for (uint32_t i = 0; i < mPath->GetDirectoryCount(); ++i) {
        FSFileSpec folder;
        if (mPath->GetDirectory(i, folder) != 0) continue;
        const UWideString& text = folder.GetDirectory();
        const unsigned long at = text.Find("Sounds\\", 0);
        if (at >= text.GetLength()) continue;
        UWideString relative = text.GetSubstring(at, text.GetLength() - at);
        relative += name;
        if (mPath->FindFile(relative, file) == 0) return 0;
    }
    return 3;
}

long SESoundManager::FindFile(const UWideString& name, std::vector<FSFileSpec*>& files)
{
    if (!mPath) return 3;
    long result = mPath->FindFile(name, files);
    for (uint32_t i = 0; i < mPath->GetDirectoryCount(); ++i) {
        FSFileSpec folder;
        if (mPath->GetDirectory(i, folder) != 0) continue;
        const UWideString& text = folder.GetDirectory();
        const unsigned long at = text.Find("Sounds\\", 0);
        if (at >= text.GetLength()) continue;
        UWideString relative = text.GetSubstring(at, text.GetLength() - at);
        relative += name;
        if (mPath->FindFile(relative, files) == 0) result = 0;
    }
    return result;
}

uint32_t SESoundManager::Load(const UWideString& name, uint32_t category, uint32_t instanceCount)
{
    Lock lock(this);
    if (category >= mCategoryCount || instanceCount == 0) return kseNone;
    FSFileSpec* file = nullptr;
    if (FindFile(name, file) != 0 || file == nullptr) return kseNone;

    size_t index = mSamples.size();
    for (size_t i = 0; i < mSamples.size(); ++i)
        if (mSamples[i].mInstances && mSamples[i].mName == name) {
            index = i;
            break;
        }
    if (index == mSamples.size())
        for (size_t i = 0; i < mSamples.size(); ++i)
            if (!mSamples[i].mInstances) {
                index = i;
                break;
            }
    const bool fresh = index == mSamples.size() || mSamples[index].mInstances == nullptr;
    std::vector<SESMInstanceNode*>* list = fresh ? new std::vector<SESMInstanceNode*>() : mSamples[index].mInstances;

    const uint32_t n = std::min(instanceCount, mChannelCount);
    bool lastFailed = false;
    for (uint32_t pos = static_cast<uint32_t>(list->size()); pos < n; ++pos) {
        SESMInstanceNode* node = GetNewSoundInstance();
        node->mCategory = category;
        node->mChannel = kseNone;
        node->mSampleID = static_cast<uint32_t>(index);
        node->mInstanceLimit = n;
        SESample* sample = nullptr;
        long r;
        if (list->empty()) {
            sample = new SESample();
            r = sample->LoadWaveData(file);
        } else {
            r = mMixer->DuplicateSample(*(*list)[0]->mSample, &sample);
        }
        if (r == 0 && sample != nullptr) {
            node->mSample = sample;
            node->mSlot = static_cast<uint32_t>(list->size());
            list->push_back(node);
            lastFailed = false;
        } else {
            delete sample;
            node->Dereference();
            lastFailed = true;
            if (list->empty()) break;
        }
    }
    delete file;
    if (lastFailed || list->empty()) {
        if (fresh) FreeList(list);
        return kseNone;
    }
    if (fresh) {
        if (index == mSamples.size()) mSamples.emplace_back();
        mSamples[index].mName = name;
        mSamples[index].mInstances = list;
        mSamples[index].mReferences = 1;
    } else {
        ++mSamples[index].mReferences;
    }
    mSampleCount = static_cast<uint32_t>(mSamples.size());
    return static_cast<uint32_t>(index);
}

long SESoundManager::Unload(uint32_t id)
{
    Lock lock(this);
    if (mSamples.empty() || !SampleLoaded(id)) return 9;
    SampleRecord& r = mSamples[id];
    if (r.mReferences >= 2) {
        --r.mReferences;
        return 0;
    }
    r.mReferences = 0;
    for (size_t i = mPausedQueue.size(); i-- > 0;) {
        SESMInstanceNode* n = mPausedQueue[i];
        if (n->mSampleID != id) continue;
        if (Category* c = n->mCategory < mCategories.size() ? mCategories[n->mCategory] : nullptr)
            if (c->mCount) --c->mCount;
        mPausedQueue.erase(mPausedQueue.begin() + static_cast<std::ptrdiff_t>(i));
        mPausedIDs.erase(n->mInstanceID);
        n->mChannel = kseNone;
        n->Dereference();
        n->Dereference();
    }
    for (uint32_t c = 0; c < mChannels.size(); ++c)
        if (mChannels[c] && mChannels[c]->mSampleID == id) DumpChannel(c, false);
    std::vector<SESMInstanceNode*>* list = r.mInstances;
    r.mInstances = nullptr;
    FreeList(list);
    return 0;
}

// --- playing ------------------------------------------------------------------

void SESoundManager::CountRoom(uint32_t id, bool& sampleRoom, bool& categoryRoom)
{
    const auto& list = *mSamples[id].mInstances;
    uint32_t instances = 0;
    for (SESMInstanceNode* n : list)
        if (!n->IsIdle()) ++instances;
    for (SESMInstanceNode* n : mPausedQueue)
        if (n->mSampleID == id && n->mSample == nullptr) ++instances;
    const uint32_t limit = list.empty() ? 0 : list[0]->mInstanceLimit;
    const uint32_t cat = list.empty() ? 0 : list[0]->mCategory;
    sampleRoom = instances < limit;
    categoryRoom = mCategories[cat] && mCategories[cat]->mCount < mCategories[cat]->mLimit;
}

uint32_t SESoundManager::FindFreeChannel() const
{
    for (uint32_t c = 0; c < mChannels.size(); ++c)
        if (!mChannels[c]) return c;
    return kseNone;
}

uint32_t SESoundManager::Play(const SESoundDescription& d)
{
    SESMInstanceNode* node = PlayAndReturnReferencedNode(d);
    if (!node) return kseNone;
    Lock lock(this);
    const uint32_t id = node->mInstanceID;
    node->Dereference();
    return id;
}

SESMInstanceNode* SESoundManager::PlayAndReturnReferencedNode(const SESoundDescription& d)
{
    Lock lock(this);
    if (!SampleLoaded(d.mSampleID)) return nullptr;
    if ((d.mVolume == 0.0f || std::isnan(d.mVolume)) && !d.mLooping) return nullptr;
    bool sampleRoom, categoryRoom;
    CountRoom(d.mSampleID, sampleRoom, categoryRoom);
    if (!(sampleRoom && categoryRoom)) {
        DumpNonPlayingChannels();
        CountRoom(d.mSampleID, sampleRoom, categoryRoom);
    }
    uint32_t channel = kseNone;
    if (sampleRoom && categoryRoom) {
        channel = FindFreeChannel();
        if (channel == kseNone) channel = DumpNonPlayingChannels();
        if (channel == kseNone) channel = DumpLowerPrioritySample(d.mSampleID, d.mLooping);
        if (channel == kseNone) return d.mLooping ? AddNewSampleToPausedQueue(d) : nullptr;
    } else {
        if (d.mLooping) return AddNewSampleToPausedQueue(d);
        if (!sampleRoom)
            channel = ReplaceNonLoopingInstance(d.mSampleID);
        else
            channel = ReplaceCategoryInstance(d.mSampleID);
        if (channel == kseNone) return nullptr;
    }
    return ReallyPlayIt(d, channel);
}

long SESoundManager::TotalPlayTime(SESMInstanceNode* n)
{
    if (!n->mSample) return 0;
    if (n->mSample->GetIsLooping()) return -1;
    long total = 0, left = 0;
    mMixer->GetSamplePlayBackTime(n->mSample, &total, &left);
    return total;
}

long SESoundManager::TimeLeft(SESMInstanceNode* n)
{
    if (!n->mSample) return 0;
    if (n->mSample->GetIsLooping()) return -1;
    long total = 0, left = 0;
    mMixer->GetSamplePlayBackTime(n->mSample, &total, &left);
    return left;
}

void SESoundManager::SetVolume2(SESMInstanceNode* n, float current, float target)
{
    if (n->mSample) n->mSample->SetVolume(current);
    n->mCurrentVolume = current;
    n->mTargetVolume = target;
}

void SESoundManager::StartOnChannel(SESMInstanceNode* node, uint32_t c)
{
    node->mChannel = c;
    node->Reference();
    mChannels[c] = node;
    ++mSamples[node->mSampleID].mReferences;
}

SESMInstanceNode* SESoundManager::ReallyPlayIt(const SESoundDescription& d, uint32_t c)
{
    if (c >= mChannels.size()) return nullptr;
    SESMInstanceNode* node = nullptr;
    for (SESMInstanceNode* n : *mSamples[d.mSampleID].mInstances) {
        if (!n->IsIdle() || !n->mSample) continue;
        DumpChannel(c);
        if (!SampleLoaded(d.mSampleID)) return nullptr;
        if (mMixer->SetChannelSample(c, n->mSample) == 0) {
            node = n;
            break;
        }
    }
    if (!node) return nullptr;
    node->mInstanceID = mNextInstanceID++;
    node->mSample->SetIsLooping(d.mLooping);
    const float volume = std::isfinite(d.mVolume) ? d.mVolume : 0.0f;
    float current = volume;
    if (d.mFadeIn) {
        current = kSilence;
        node->mFadeStart = Now();
        node->mFadeState = 1;
    } else {
        node->mFadeStart = 0;
        node->mFadeState = 0;
    }
    const long t = TotalPlayTime(node);
    uint32_t position = 0;
    if (t > 0 && static_cast<long>(d.mStartOffset) < t) {
        const float fraction = static_cast<float>(d.mStartOffset) / static_cast<float>(t);
        position = static_cast<uint32_t>(std::floor(fraction * static_cast<float>(node->mSample->GetLengthInBytes())));
    }
    node->mSample->SetOffset(position);
    if (Category* cat = mCategories[node->mCategory]) ++cat->mCount;
    StartOnChannel(node, c);
    SetVolume2(node, current, volume);
    node->mSample->SetPan(d.mPan);
    node->mSample->SetPitch(d.mPitch);
    mMixer->PlayChannel(c);
    node->Reference();
    return node;
}

void SESoundManager::DumpChannel(uint32_t c, bool unload)
{
    if (c >= mChannels.size() || !mChannels[c]) return;
    SESMInstanceNode* node = mChannels[c];
    mMixer->StopChannel(c);
    if (node->mSample) {
        node->mSample->SetOffset(0);
        node->mSample->SetMixerChannel(kseNone);
    }
    if (Category* cat = node->mCategory < mCategories.size() ? mCategories[node->mCategory] : nullptr)
        if (cat->mCount) --cat->mCount;
    node->mChannel = kseNone;
    node->mFadeState = 0;
    mChannels[c] = nullptr;
    const uint32_t sampleID = node->mSampleID;
    node->Dereference();
    if (unload) Unload(sampleID);
}

uint32_t SESoundManager::DumpNonPlayingChannels()
{
    uint32_t last = kseNone;
    for (uint32_t c = 0; c < mChannels.size(); ++c) {
        SESMInstanceNode* n = mChannels[c];
        if (!n || !n->mSample || n->mSample->GetIsLooping()) continue;
        if (mMixer->IsChannelBusyPlaying(c) == kseChannelStopped) {
            DumpChannel(c);
            last = c;
        }
    }
    return last;
}

uint32_t SESoundManager::DumpLowerPrioritySample(uint32_t id, bool newLoops)
{
    const uint32_t p = Priority((*mSamples[id].mInstances)[0]->mCategory);
    struct Pick {
        uint32_t channel = kseNone;
        bool loops = false;
        float left = 0.0f;
    } lower, equal;
    auto consider = [&](Pick& pick, uint32_t c, SESMInstanceNode* n) {
        const bool loops = n->mSample && n->mSample->GetIsLooping();
        const float left = static_cast<float>(TimeLeft(n)) * 0.001f;
        if (!loops) {
            if (pick.channel == kseNone || pick.loops || left < pick.left) pick = {c, false, left};
        } else if (pick.channel == kseNone) {
            pick = {c, true, left};
        }
    };
    for (uint32_t c = 0; c < mChannels.size(); ++c) {
        SESMInstanceNode* n = mChannels[c];
        if (!n) continue;
        const uint32_t q = Priority(n->mCategory);
        if (q > p) consider(lower, c, n);
        if (q == p) consider(equal, c, n);
    }
    if (lower.channel != kseNone) {
        if (lower.loops)
            AddInstanceToPausedQueue(mChannels[lower.channel]);
        else
            DumpChannel(lower.channel);
        return lower.channel;
    }
    if (equal.channel == kseNone) return kseNone;
    if (equal.loops) {
        AddInstanceToPausedQueue(mChannels[equal.channel]);
        return equal.channel;
    }
    if (newLoops || mSamples[id].mInstances->empty()) return kseNone;
    const long total = TotalPlayTime((*mSamples[id].mInstances)[0]);
    if (static_cast<float>(total) * 0.001f <= equal.left) return kseNone;
    DumpChannel(equal.channel);
    return equal.channel;
}

uint32_t SESoundManager::ReplaceCategoryInstance(uint32_t id)
{
    const uint32_t category = (*mSamples[id].mInstances)[0]->mCategory;
    uint32_t lastFree = kseNone;
    uint32_t victim = kseNone;
    long victimLeft = 0;
    bool seenSame = false;
    for (uint32_t c = 0; c < mChannels.size(); ++c) {
        SESMInstanceNode* n = mChannels[c];
        if (!n) {
            lastFree = c;
            continue;
        }
        const bool same = n->mSampleID == id;
        if (!same && (n->mCategory != category || seenSame)) continue;
        if (same && !seenSame) {
            // The first instance of the same sample outranks the others seen.
            seenSame = true;
            victim = kseNone;
        }
        const long left = TimeLeft(n);
        if (victim == kseNone || left < victimLeft) {
            victim = c;
            victimLeft = left;
        }
    }
    if (victim == kseNone) return lastFree;
    SESMInstanceNode* n = mChannels[victim];
    const bool loops = n->mSample && n->mSample->GetIsLooping();
    if (n->mSampleID == id) {
        if (loops) return lastFree;
        DumpChannel(victim);
    } else if (loops) {
        AddInstanceToPausedQueue(n);
    } else {
        DumpChannel(victim);
    }
    return victim;
}

uint32_t SESoundManager::ReplaceNonLoopingInstance(uint32_t id)
{
    uint32_t best = kseNone;
    float lowest = kSilence;
    for (uint32_t c = 0; c < mChannels.size(); ++c) {
        SESMInstanceNode* n = mChannels[c];
        if (!n || n->mSampleID != id || !n->mSample || n->mSample->GetIsLooping()) continue;
        const float v = n->mSample->GetVolume();
        if (v < lowest) {
            lowest = v;
            best = c;
        }
    }
    if (best != kseNone) DumpChannel(best);
    return best;
}

void SESoundManager::AddPrioritizedNodeToPausedQueue(SESMInstanceNode* node)
{
    if (Category* cat = node->mCategory < mCategories.size() ? mCategories[node->mCategory] : nullptr) ++cat->mCount;
    const uint32_t p = Priority(node->mCategory);
    auto at = std::find_if(mPausedQueue.begin(), mPausedQueue.end(),
                           [&](SESMInstanceNode* q) { return Priority(q->mCategory) <= p; });
    node->Reference();
    mPausedQueue.insert(at, node);
    node->Reference();
    mPausedIDs[node->mInstanceID] = node;
}

void SESoundManager::AddInstanceToPausedQueue(SESMInstanceNode* node)
{
    if (node->mSample) mMixer->StopChannel(node->mSample->GetMixerChannel());
    node->Reference();
    const uint32_t sampleID = node->mSampleID;
    const bool held = node->IsOnChannel() && node->mChannel < mChannels.size() && mChannels[node->mChannel] == node;
    if (held) {
        mChannels[node->mChannel] = nullptr;
        if (Category* cat = mCategories[node->mCategory])
            if (cat->mCount) --cat->mCount;
        node->Dereference();
    }
    if (!node->GetIsDeleted()) {
        node->mChannel = ksePausedChannel;
        AddPrioritizedNodeToPausedQueue(node);
    }
    // The playback's reference on its sample ends with its channel.
    if (held) Unload(sampleID);
    node->Dereference();
}

SESMInstanceNode* SESoundManager::AddNewSampleToPausedQueue(const SESoundDescription& d)
{
    const float volume = std::isfinite(d.mVolume) ? d.mVolume : 0.0f;
    auto& list = *mSamples[d.mSampleID].mInstances;
    for (SESMInstanceNode* n : list) {
        if (!n->IsIdle() || !n->mSample) continue;
        n->mSample->SetIsLooping(true);
        n->mInstanceID = mNextInstanceID++;
        n->mChannel = ksePausedChannel;
        AddPrioritizedNodeToPausedQueue(n);
        SetVolume2(n, volume, volume);
        n->mSample->SetPan(d.mPan);
        n->mSample->SetPitch(d.mPitch);
        n->mPan = d.mPan;
        n->mPitch = d.mPitch;
        n->Reference();
        return n;
    }
    SESMInstanceNode* n = GetNewSoundInstance();
    n->mCategory = list.empty() ? 0 : list[0]->mCategory;
    n->mInstanceLimit = list.empty() ? 0 : list[0]->mInstanceLimit;
    n->mSampleID = d.mSampleID;
    n->mInstanceID = mNextInstanceID++;
    n->mChannel = ksePausedChannel;
    n->mTargetVolume = n->mCurrentVolume = volume;
    n->mPan = d.mPan;
    n->mPitch = d.mPitch;
    AddPrioritizedNodeToPausedQueue(n);
    return n;
}

void SESoundManager::RemoveFromPaused(SESMInstanceNode* node)
{
    auto it = std::find(mPausedQueue.begin(), mPausedQueue.end(), node);
    if (it != mPausedQueue.end()) {
        mPausedQueue.erase(it);
        node->Dereference();
    }
    auto m = mPausedIDs.find(node->mInstanceID);
    if (m != mPausedIDs.end() && m->second == node) {
        mPausedIDs.erase(m);
        node->Dereference();
    }
}

SESMInstanceNode* SESoundManager::FindInstance(uint32_t id) const
{
    if (id == kseNone) return nullptr;
    for (SESMInstanceNode* n : mChannels)
        if (n && n->mInstanceID == id) return n;
    auto it = mPausedIDs.find(id);
    return it != mPausedIDs.end() ? it->second : nullptr;
}

SESMInstanceNode* SESoundManager::GetAndReferenceSoundInstance(uint32_t id)
{
    Lock lock(this);
    SESMInstanceNode* n = FindInstance(id);
    if (n) n->Reference();
    return n;
}

long SESoundManager::Stop(uint32_t id, bool letFinish)
{
    Lock lock(this);
    if (id == kseNone) return 0;
    for (uint32_t c = 0; c < mChannels.size(); ++c) {
        SESMInstanceNode* n = mChannels[c];
        if (!n || n->mInstanceID != id) continue;
        if (n->mFadeState == 0) {
            if (letFinish)
                n->mSample->SetIsLooping(false);
            else
                DumpChannel(c);
        } else {
            n->mCurrentVolume = 0.0f;
            n->mFadeStart = Now();
            n->mFadeState = 2;
        }
        return 0;
    }
    auto it = mPausedIDs.find(id);
    if (it == mPausedIDs.end()) return 0;
    SESMInstanceNode* n = it->second;
    if (n->mSample && letFinish) {
        n->mSample->SetIsLooping(false);
        return 0;
    }
    n->Reference();
    if (n->mSample) {
        n->mSample->SetOffset(0);
        n->mChannel = kseNone;
    }
    if (Category* cat = mCategories[n->mCategory])
        if (cat->mCount) --cat->mCount;
    RemoveFromPaused(n);
    n->Dereference();
    return 0;
}

long SESoundManager::Stop(SESMInstanceNode* node, bool letFinish)
{
    if (!node) return 0;
    uint32_t id;
    {
        Lock lock(this);
        id = node->mInstanceID;
    }
    return Stop(id, letFinish);
}

long SESoundManager::RegisterOneShotSound(uint32_t sampleID, uint32_t instanceID)
{
    Lock lock(this);
    SESMInstanceNode* n = FindInstance(instanceID);
    if (n && n->mSample && SampleLoaded(sampleID)) {
        mOneShots.push_back({n->mSample, sampleID, instanceID});
        ++mSamples[sampleID].mReferences;
    }
    return 0;
}

long SESoundManager::StopAllOneShotSounds()
{
    Lock lock(this);
    std::vector<OneShot> all;
    all.swap(mOneShots);
    for (const OneShot& o : all) {
        Stop(o.mInstanceID, false);
        Unload(o.mSampleID);
    }
    return 0;
}

// --- per instance -------------------------------------------------------------

bool SESoundManager::GetIsPlaying(uint32_t id)
{
    Lock lock(this);
    return GetIsPlaying(FindInstance(id));
}

// On a channel that is still sounding (channel 0 included).
bool SESoundManager::GetIsPlaying(SESMInstanceNode* n)
{
    Lock lock(this);
    if (!n || !n->mSample || !n->IsOnChannel()) return false;
    return mMixer->IsChannelBusyPlaying(n->mChannel) == kseChannelPlaying;
}

bool SESoundManager::GetIsLooping(uint32_t id)
{
    Lock lock(this);
    SESMInstanceNode* n = FindInstance(id);
    return n ? GetIsLooping(n) : false;
}

bool SESoundManager::GetIsLooping(SESMInstanceNode* n)
{
    if (!n) return false;
    Lock lock(this);
    return n->mSample ? n->mSample->GetIsLooping() : true;
}

float SESoundManager::GetPan(uint32_t id)
{
    Lock lock(this);
    SESMInstanceNode* n = FindInstance(id);
    return n ? GetPan(n) : 0.0f;
}

float SESoundManager::GetPan(SESMInstanceNode* n)
{
    if (!n) return 0.0f;
    Lock lock(this);
    return n->mSample ? n->mSample->GetPan() : n->mPan;
}

float SESoundManager::GetPitch(uint32_t id)
{
    Lock lock(this);
    SESMInstanceNode* n = FindInstance(id);
    return n ? GetPitch(n) : 1.0f;
}

float SESoundManager::GetPitch(SESMInstanceNode* n)
{
    if (!n) return 0.0f;
    Lock lock(this);
    return n->mSample ? n->mSample->GetPitch() : n->mPitch;
}

float SESoundManager::GetVolume(uint32_t id)
{
    Lock lock(this);
    SESMInstanceNode* n = FindInstance(id);
    if (!n) return 1.0f;
    return n->mSample ? n->mSample->GetVolume() : n->mTargetVolume;
}

uint32_t SESoundManager::GetSampleID(uint32_t id)
{
    Lock lock(this);
    SESMInstanceNode* n = FindInstance(id);
    return n ? n->mSampleID : kseNone;
}

uint32_t SESoundManager::GetSampleID(SESMInstanceNode* n)
{
    if (!n) return kseNone;
    Lock lock(this);
    return n->mSampleID;
}

uint32_t SESoundManager::GetSampleRate(uint32_t id)
{
    Lock lock(this);
    SESMInstanceNode* n = FindInstance(id);
    if (!n) return 0;
    if (n->mSample) return n->mSample->GetSampleRate();
    if (!SampleLoaded(n->mSampleID) || mSamples[n->mSampleID].mInstances->empty()) return 0;
    SESample* first = (*mSamples[n->mSampleID].mInstances)[0]->mSample;
    return first ? first->GetSampleRate() : 0;
}

long SESoundManager::GetTimeLeftInMilli(uint32_t id)
{
    Lock lock(this);
    SESMInstanceNode* n = FindInstance(id);
    return n ? TimeLeft(n) : 0;
}

uint32_t SESoundManager::GetInstanceID(SESMInstanceNode* n)
{
    if (!n) return kseNone;
    Lock lock(this);
    return n->mInstanceID;
}

long SESoundManager::SetPan(uint32_t id, float pan)
{
    Lock lock(this);
    return SetPan(FindInstance(id), pan);
}

long SESoundManager::SetPan(SESMInstanceNode* n, float pan)
{
    if (!n) return 0;
    Lock lock(this);
    if (n->mSample) return n->mSample->SetPan(pan);
    n->mPan = pan;
    return 0;
}

long SESoundManager::SetPitch(uint32_t id, float pitch)
{
    Lock lock(this);
    return SetPitch(FindInstance(id), pitch);
}

long SESoundManager::SetPitch(SESMInstanceNode* n, float pitch)
{
    if (!n) return 0;
    Lock lock(this);
    if (n->mSample) return n->mSample->SetPitch(pitch);
    n->mPitch = pitch;
    return 0;
}

long SESoundManager::SetSoundParameters(uint32_t id, float volume, float pan, float pitch, bool unused)
{
    Lock lock(this);
    return SetSoundParameters(FindInstance(id), volume, pan, pitch, unused);
}

long SESoundManager::SetSoundParameters(SESMInstanceNode* n, float volume, float pan, float pitch, bool)
{
    if (!n) return 0;
    Lock lock(this);
    const float ratio = n->mTargetVolume > kSilence ? n->mCurrentVolume / n->mTargetVolume : 1.0f;
    n->mTargetVolume = volume;
    n->mCurrentVolume = ratio * volume;
    n->mPan = pan;
    n->mPitch = pitch;
    if (!n->mSample) return 0;
    long r = n->mSample->SetVolume(n->mCurrentVolume);
    if (r) return r;
    r = n->mSample->SetPitch(pitch);
    if (r) return r;
    return n->mSample->SetPan(pan);
}

long SESoundManager::GetTotalPlayTimeInMilli(uint32_t id)
{
    Lock lock(this);
    if (!SampleLoaded(id) || mSamples[id].mInstances->empty()) return 0;
    return TotalPlayTime((*mSamples[id].mInstances)[0]);
}

// --- master controls ------------------------------------------------------------

long SESoundManager::SetMaxChannels(uint32_t count)
{
    Lock lock(this);
    if (count == 0) return 9;
    if (count == mChannelCount) return 0;
    for (uint32_t c = 0; c < mChannels.size(); ++c) {
        SESMInstanceNode* n = mChannels[c];
        if (!n) continue;
        if (n->mSample && n->mSample->GetIsLooping())
            AddInstanceToPausedQueue(n);
        else
            DumpChannel(c);
    }
    mMixer->DestroyChannels();
    std::vector<uint8_t> descriptions(static_cast<size_t>(count) * 16);
    const long r = mMixer->CreateChannels(count, reinterpret_cast<SEChannelDescription*>(descriptions.data()));
    mChannelCount = count;
    mChannels.assign(count, nullptr);
    for (uint32_t c = 0; c < mCategoryCount; ++c)
        if (mCategories[c]) SetCategoryPercentage(c, mCategories[c]->mPercentage);
    return r;
}

long SESoundManager::SetMasterVolume(float volume)
{
    if (mSuspended) {
        mSavedMasterVolume = volume;
        return 0;
    }
    return mMixer->SetVolume(volume);
}

float SESoundManager::GetMasterVolume() { return mMixer->GetVolume(); }

void SESoundManager::Suspend()
{
    Lock lock(this);
    if (mSuspended) return;
    mSavedMasterVolume = mMixer->GetVolume();
    mMixer->SetVolume(0.0f);
    mSuspended = true;
}

void SESoundManager::Resume()
{
    Lock lock(this);
    if (!mSuspended) return;
    mSuspended = false;
    mMixer->SetVolume(mSavedMasterVolume);
}

long SESoundManager::SetLatency(uint32_t latency) { return mMixer->SetLatency(latency); }
long SESoundManager::MixAhead() { return mMixer->MixAhead(); }
uint32_t SESoundManager::GetHighestTimerDelay() { return mMixer->GetHighestTimerDelay(); }

// --- the scavenger --------------------------------------------------------------

uint32_t SESoundManager::Scavenger(void* argument)
{
    if (argument == nullptr) ESVerify(__FILE__, __LINE__, "inThisObject != NULL");
    auto* m = static_cast<SESoundManager*>(argument);
    uint32_t next = Now();
    for (;;) {
        m->UpdateFades();
        m->mMixer->GetConductor().Update();
        const long w = m->mScavengerThreadExitEvent->Wait(25);
        if (w == 0) {
            m->mScavengerThreadExitEvent->Clear();
            m->mScavengerThreadFinishedEvent->Set();
            return 0;
        }
        const uint32_t now = Now();
        if (w == 17 && sAutomaticHousekeeping && static_cast<int32_t>(now - next) > 0) {
            next = now + 1000;
            m->UpdateOneShotSounds();
            m->RunHousekeepingPass();
            TSThread::Yield(1);
        }
    }
}

void SESoundManager::UpdateFades()
{
    Lock lock(this);
    const uint32_t now = Now();
    for (SESMInstanceNode* n : mChannels) {
        if (!n || (n->mFadeState != 1 && n->mFadeState != 2)) continue;
        const float e = static_cast<float>(now - n->mFadeStart);
        if (n->mFadeState == 1) {
            if (n->mCurrentVolume == n->mTargetVolume) continue;
            const float f = e * kFadeRate;
            n->mCurrentVolume = f < 1.0f ? n->mTargetVolume * f : n->mTargetVolume;
        } else {
            const float f = 1.0f - e * kFadeRate;
            if (f <= 0.0f) {
                n->mCurrentVolume = 0.0f;
                if (n->mSample) n->mSample->SetIsLooping(false);
            } else {
                n->mCurrentVolume = f * n->mTargetVolume;
            }
        }
        SetVolume2(n, n->mCurrentVolume, n->mTargetVolume);
    }
}

void SESoundManager::UpdateOneShotSounds()
{
    Lock lock(this);
    for (size_t i = 0; i < mOneShots.size();) {
        const OneShot o = mOneShots[i];
        if (mMixer->IsChannelBusyPlaying(o.mSample->GetMixerChannel()) != kseChannelPlaying) {
            mOneShots.erase(mOneShots.begin() + static_cast<std::ptrdiff_t>(i));
            Unload(o.mSampleID);
        } else {
            ++i;
        }
    }
}

void SESoundManager::RunHousekeepingPass()
{
    Lock lock(this);
    std::vector<uint32_t> freed;
    for (uint32_t c = 0; c < mChannels.size(); ++c) {
        SESMInstanceNode* n = mChannels[c];
        if (!n) {
            freed.push_back(c);
            continue;
        }
        const bool loops = n->mSample && n->mSample->GetIsLooping();
        const bool silent = !n->mSample || n->mSample->GetVolume() < kSilence;
        if (silent || mMixer->IsChannelBusyPlaying(c) == kseChannelStopped) {
            if (!loops || n->mFadeState == 2) {
                DumpChannel(c);
                freed.push_back(c);
                continue;
            }
        }
        if (loops && n->mChannel == c && (mMuted || n->mCurrentVolume < kSilence)) {
            AddInstanceToPausedQueue(n);
            freed.push_back(c);
        }
    }
    if (mMuted) return;

    for (SESMInstanceNode* n : std::vector<SESMInstanceNode*>(mPausedQueue)) {
        if (!n->mSample || n->mSample->GetVolume() >= kSilence) continue;
        SESample* copy = n->mSample;
        n->mChannel = ksePausedChannel;
        copy->SetMixerChannel(kseNone);
        copy->SetVolume(0.0f);
        if (n->mSlot != kseNone && SampleLoaded(n->mSampleID) && n->mSlot < mSamples[n->mSampleID].mInstances->size()) {
            SESMInstanceNode* fresh = GetNewSoundInstance();
            fresh->mSample = copy;
            fresh->mSlot = n->mSlot;
            fresh->mSampleID = n->mSampleID;
            fresh->mCategory = n->mCategory;
            fresh->mInstanceLimit = n->mInstanceLimit;
            (*mSamples[n->mSampleID].mInstances)[n->mSlot] = fresh;
            n->Dereference();
        }
        n->mSlot = kseNone;
        n->mSample = nullptr;
    }

    if (mPausedQueue.empty() || freed.empty()) return;
    std::stable_sort(mPausedQueue.begin(), mPausedQueue.end(), [&](SESMInstanceNode* a, SESMInstanceNode* b) {
        const uint32_t pa = Priority(a->mCategory), pb = Priority(b->mCategory);
        if (pa != pb) return pa > pb;
        return a->mTargetVolume < b->mTargetVolume;
    });
    for (size_t i = mPausedQueue.size(); i-- > 0 && !freed.empty();) {
        if (i >= mPausedQueue.size()) continue;
        SESMInstanceNode* n = mPausedQueue[i];
        const float volume = n->mSample ? n->mSample->GetVolume() : n->mTargetVolume;
        if (!(volume > kSilence) || !SampleLoaded(n->mSampleID)) continue;
        const bool tookCopy = n->mSample == nullptr;
        if (tookCopy) {
            auto& list = *mSamples[n->mSampleID].mInstances;
            SESMInstanceNode* idle = nullptr;
            for (SESMInstanceNode* l : list)
                if (l->IsIdle() && l->mSample) {
                    idle = l;
                    break;
                }
            if (!idle) continue;
            n->mSample = idle->mSample;
            idle->mSample = nullptr;
            n->mSlot = idle->mSlot;
            n->mSample->SetIsLooping(true);
            n->Reference();
            list[n->mSlot] = n;
            idle->Dereference();
        }
        const uint32_t c = freed.back();
        freed.pop_back();
        n->Reference();
        DumpChannel(c);
        n->mSample->SetOffset(0);
        mMixer->SetChannelSample(c, n->mSample);
        mMixer->PlayChannel(c);
        StartOnChannel(n, c);
        n->mFadeStart = Now();
        n->mFadeState = 1;
        SetVolume2(n, kSilence, n->mTargetVolume);
        if (tookCopy) {
            n->mSample->SetPan(n->mPan);
            n->mSample->SetPitch(n->mPitch);
        }
        RemoveFromPaused(n);
        n->Dereference();
    }
}
