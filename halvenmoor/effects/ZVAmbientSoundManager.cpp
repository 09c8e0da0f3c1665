/*
 * Turns counts of reported units and trees, together with a scene's time of day, water share and
 * clock, into background loops and one-off calls. AddUnit and AddTree feed the analyzer's counts
 * while CountFrame advances a counter, and IsAnalysisDue tells the caller when Update is worth
 * running. Update completes the counts, sets target volumes for the loops, plays the one-offs that
 * are due, moves the loops one fade step and clears the counts for the next round. One recursive
 * lock guards the shared state, because locked methods call one another; the slot helpers take no
 * lock and rely on their callers holding it.
 */
#include "halvenmoor/effects/ZVAmbientSoundManager.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/effects/ZVAmbientSoundTable.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

ZVAmbientSoundManager* gAmbientSoundManager = nullptr;

namespace {

// Class kinds and attribute flags the analysis looks at.
constexpr int32_t kLandCitizen = 6;
constexpr int32_t kNavalCitizen = 22;
constexpr int32_t kMine = 24;
constexpr uint32_t kBuilderState = 4002;
constexpr uint32_t kGathererState = 4004;
constexpr uint32_t kGoalMove = 1;
constexpr uint32_t kGoalAttackUnit = 2;
constexpr uint32_t kGoalGather = 6;

bool Flag(const ZVUnitClass* c, uint32_t bit) { return c != nullptr && c->mClassFlags.Test(bit); }

// Slots the rules name.
enum Slot : size_t {
    kCitizens = 1, kFighting = 2, kWater = 3, kNightLoop = 7, kIntruders = 8, kDawn = 9, kNightCall = 10,
    kFlag53Call = 11, kDayCall = 12, kBase = 13, kNightCall2 = 14, kType327Call = 15, kWorkCall = 18,
    kType326Call = 19, kForest = 20, kForest2 = 21, kForest3 = 22, kBuilders = 23, kWoodcutters = 24,
    kGatherers = 25, kFlag44 = 30, kMines = 31, kGroups = 32,
};

} // namespace

// ---------------------------------------------------------------- analyzer

void ZVAmbientWorldAnalyzer::AnalyzeUnit(const ZVUnitClass* c, const ZVAmbientUnitFacts& facts)
{
    // One unit can raise several counts: an intruding citizen adds to both. Only the else-if chain
    // further down is exclusive, so a unit with flag 44 is never counted as a mine or by its id as
    // well.
    if (c == nullptr) return;
    ZVAmbientCounts& n = mCounts;
    if (facts.mIntruder) ++n.mIntruders;
    const bool citizen = c->mKind == kLandCitizen;
    if (citizen) {
        ++n.mCitizens;
        if (facts.mScriptState == kBuilderState) ++n.mBuilders;
        if (facts.mScriptState == kGathererState && facts.mGoalType == kGoalGather) {
            if (facts.mTargetHasFlag53)
                ++n.mFlag53Gatherers;
            else if (facts.mTargetIsWood)
                ++n.mWoodcutters;
        }
    }
    // The goal alone is not enough: a unit without flag 2 or flag 3 stays out of the count that
    // drives the fighting loop.
    if (facts.mGoalType == kGoalAttackUnit && (Flag(c, 2) || Flag(c, 3))) ++n.mAttackers;
    if (Flag(c, 44)) {
        ++n.mFlag44Units;
    } else if (c->mKind == kMine) {
        ++n.mMines;
    } else if (c->mId == 326) {
        ++n.mType326Units;
    } else if (c->mId == 327) {
        ++n.mType327Units;
    } else if (Flag(c, 53)) {
        ++n.mFlag53Units;
    }
    // Group sizes are gathered per group id, with id 0 meaning no group. Citizens and groups whose
    // goal is not a move are left out, so the group loop follows marching units only.
    if (c->mKind != kLandCitizen && c->mKind != kNavalCitizen && Flag(c, 2) && facts.mGroupID != 0 &&
        facts.mGroupGoalType == kGoalMove)
        ++mGroups[facts.mGroupID];
}

void ZVAmbientWorldAnalyzer::CountTree(const ZVUnitClass* c, int32_t forestKind)
{
    if (c == nullptr || c->mIsWood == 0) return;
    // The first wood counted after a Clear decides the forest kind for the whole round; later
    // trees add to the count alone.
    if (mCounts.mTrees == 0) mCounts.mForestKind = forestKind;
    ++mCounts.mTrees;
}

void ZVAmbientWorldAnalyzer::FinishFrame()
{
    // mLargestGroup is filled only here, so this must run before the counts are read. Running it
    // twice does no harm, as it keeps the maximum.
    for (const auto& [group, count] : mGroups) mCounts.mLargestGroup = std::max(mCounts.mLargestGroup, count);
}

void ZVAmbientWorldAnalyzer::Clear()
{
    mCounts = ZVAmbientCounts();
    mGroups.clear();
}

// ----------------------------------------------------------------- manager

ZVAmbientSoundManager::ZVAmbientSoundManager(ZVAmbientSoundPlayer* player) : mPlayer(player), mRandom(1) {}

// Stops and releases through mPlayer, so a player that was passed in must outlive the manager.
ZVAmbientSoundManager::~ZVAmbientSoundManager() { ClearSounds(); }

long ZVAmbientSoundManager::Load(uint32_t seed)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Old instances are stopped and released under their old sound indices before the slots are
    // overwritten; afterwards those indices would be lost.
    ClearSounds();
    mRandom.SetSeed(seed == 0 ? 1 : seed);
    const size_t count = ZVAmbientSoundTable::GetSlotCount();
    // The table may be shorter than the slot numbers used below, so the array is padded with
    // default slots. A record the table fails to give also leaves its slot at the defaults.
    mSlots.assign(std::max<size_t>(count, kMinimumSlots), ZVAmbientSound());
    for (size_t i = 0; i < count; ++i) {
        ZVAmbientSoundSlot record;
        if (!ZVAmbientSoundTable::GetSlot(i, record)) continue;
        ZVAmbientSound& s = mSlots[i];
        s.mSoundIndex = record.mSound;
        // Non-finite table values are replaced here because a NaN would slip through the
        // comparisons in SetTarget and FadeStep.
        s.mMaximumVolume = std::isfinite(record.mMaximumVolume) ? record.mMaximumVolume : 0.0f;
        s.mStartVolume = std::isfinite(record.mStartVolume) ? record.mStartVolume : 0.0f;
        s.mFadeIn = std::isfinite(record.mFadeIn) ? record.mFadeIn : 1.0f;
        s.mFadeOut = std::isfinite(record.mFadeOut) ? record.mFadeOut : 0.0f;
        s.mChance = std::isfinite(record.mChance) ? record.mChance : 1.0f;
        // Seconds become milliseconds, saturating instead of wrapping: 4294967 s gives 4294967000,
        // while 4294968 s gives 0xFFFFFFFF.
        s.mInterval = record.mIntervalSeconds > 0xFFFFFFFFu / 1000 ? 0xFFFFFFFFu : record.mIntervalSeconds * 1000;
    }
    if (mEnabled)
        for (size_t slot = mSlots.size(); slot-- > 1;) AcquireSlot(slot);
    return 0;
}

void ZVAmbientSoundManager::SetEnabled(bool enabled, bool baseLoopOnly)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (enabled != mEnabled) {
        mEnabled = enabled;
        // The decrement follows the test, so this runs from the last slot down to slot 1 and
        // leaves slot 0 out. With no slots the body does not run.
        for (size_t slot = mSlots.size(); slot-- > 1;) {
            if (enabled) {
                AcquireSlot(slot);
            } else {
                // Volume 0 stops the running instance and clears the target, and this has to
                // precede the release of the sound it plays.
                SetVolume(slot, 0.0f);
                ReleaseSlot(slot);
            }
        }
    }
    SetBaseLoopOnly(baseLoopOnly);
}

void ZVAmbientSoundManager::SetBaseLoopOnly(bool baseLoopOnly)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (baseLoopOnly == mBaseLoopOnly) return;
    mBaseLoopOnly = baseLoopOnly;
    // Silences every loop, after which Update fades the base loop in again from nothing. Leaving
    // this mode stops nothing; the next Update sets new targets.
    if (baseLoopOnly) StopAllLocked();
}

void ZVAmbientSoundManager::StopAllSounds()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    StopAllLocked();
}

void ZVAmbientSoundManager::StopAllLocked()
{
    for (size_t slot = mSlots.size(); slot-- > 0;) StopSlot(slot);
}

void ZVAmbientSoundManager::Suspend()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    StopAllLocked();
    mSuspended = true;
}

void ZVAmbientSoundManager::Resume()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mSuspended = false;
    // IsAnalysisDue compares the counter with mInterval, so this makes an analysis due at once if
    // the manager is enabled. SetBusy changes the same flag but neither stops sounds nor touches
    // the counter.
    mFrameCounter = mInterval; // the next frame analyses
}

void ZVAmbientSoundManager::ClearSounds()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (size_t slot = mSlots.size(); slot-- > 0;) {
        StopSlot(slot);
        ReleaseSlot(slot);
    }
    mSlots.clear();
}

void ZVAmbientSoundManager::CountFrame()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    ++mFrameCounter;
}

bool ZVAmbientSoundManager::IsAnalysisDue() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The counter may run past the interval while disabled or suspended; the test is >=, so the
    // analysis is then due as soon as the flags allow. A threshold of 0 makes it due every time.
    return mFrameCounter >= mInterval && mEnabled && !mSuspended;
}

void ZVAmbientSoundManager::AddUnit(const ZVUnitClass* unitClass, uint32_t, float, float)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    ++mUnitReports;
    mAnalyzer.AnalyzeUnit(unitClass, ZVAmbientUnitFacts());
}

void ZVAmbientSoundManager::AddTree(const ZVUnitClass* unitClass, float, float)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    ++mTreeReports;
    mAnalyzer.CountTree(unitClass);
}

void ZVAmbientSoundManager::SetScene(const Scene& scene)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mScene = scene;
}

void ZVAmbientSoundManager::Update()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Takes the lock a second time in the overload, which works because the mutex is recursive.
    Update(mScene);
}

uint32_t ZVAmbientSoundManager::GetFrameCounter() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mFrameCounter;
}
uint32_t ZVAmbientSoundManager::GetThreshold() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mInterval;
}
void ZVAmbientSoundManager::SetThreshold(uint32_t frames)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mInterval = frames;
}
void ZVAmbientSoundManager::SetBusy(bool busy)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mSuspended = busy;
}
uint32_t ZVAmbientSoundManager::GetUnitReports() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mUnitReports;
}
uint32_t ZVAmbientSoundManager::GetTreeReports() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mTreeReports;
}
uint32_t ZVAmbientSoundManager::GetUpdates() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mUpdates;
}
size_t ZVAmbientSoundManager::GetSlotCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mSlots.size();
}
ZVAmbientSound ZVAmbientSoundManager::GetSlot(size_t slot) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return slot < mSlots.size() ? mSlots[slot] : ZVAmbientSound();
}
void ZVAmbientSoundManager::SetSlot(size_t slot, const ZVAmbientSound& sound)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Grows at least to kMinimumSlots, since Update does no sound work with fewer slots.
    if (slot >= mSlots.size()) mSlots.resize(std::max<size_t>(slot + 1, kMinimumSlots));
    mSlots[slot] = sound;
}
uint32_t ZVAmbientSoundManager::GetMode() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mMode;
}

// ------------------------------------------------------------------ slots

float ZVAmbientSoundManager::Random() { return float(mRandom.Generate()); }

float ZVAmbientSoundManager::RandomBetween(float low, float high) { return low + Random() * (high - low); }

uint32_t ZVAmbientSoundManager::RandomInteger(uint32_t low, uint32_t high)
{
    // For a draw r from 0 to 1 both ends are included: low 100, high 103 and r 0.5 give floor(0.5
    // * 4 + 100) = 102. Doubles keep high + 1 from overflowing.
    const double v = std::floor(double(Random()) * (double(high) + 1.0 - double(low)) + double(low));
    // A draw of exactly 1 would give high + 1 and is brought back to high. When high is below low
    // the result is also high, so (100, 0) gives 0.
    return v >= double(high) + 1.0 ? high : uint32_t(v);
}

void ZVAmbientSoundManager::SetTarget(size_t slot, float volume)
{
    ZVAmbientSound& s = mSlots[slot];
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow, should a maximum volume be negative.
    s.mTargetVolume = std::clamp(volume, 0.0f, std::max(0.0f, s.mMaximumVolume));
}

void ZVAmbientSoundManager::Off(size_t slot)
{
    // Only asks for silence: FadeStep lowers the volume over the following updates and stops the
    // instance at 0. A slot with nothing running is left as it is.
    if (mSlots[slot].mInstance != 0) SetTarget(slot, 0.0f);
}

void ZVAmbientSoundManager::StopSlot(size_t slot)
{
    ZVAmbientSound& s = mSlots[slot];
    if (s.mInstance != 0 && mPlayer != nullptr) mPlayer->Stop(s.mInstance);
    // Instance, volume and target are reset together, so volume equals target and the fade loop
    // passes over the slot until a new target is set. The sound stays acquired and mNextTime is
    // kept.
    s.mInstance = 0;
    s.mVolume = 0.0f;
    s.mTargetVolume = 0.0f;
}

void ZVAmbientSoundManager::SetVolume(size_t slot, float volume)
{
    ZVAmbientSound& s = mSlots[slot];
    if (volume <= 0.0f) {
        StopSlot(slot);
        return;
    }
    if (s.mInstance != 0) {
        s.mVolume = volume;
        if (mPlayer != nullptr) mPlayer->SetParameters(s.mInstance, volume, s.mPan, s.mPitch);
        return;
    }
    if (!s.mHasSound || mPlayer == nullptr) return;
    // A loop that is not yet running starts at its start volume, whatever volume was asked for;
    // later fade steps bring it to the target.
    s.mInstance = mPlayer->Start(s.mSoundIndex, s.mLooped, s.mStartVolume, s.mPan, s.mPitch);
    s.mVolume = s.mStartVolume;
}

void ZVAmbientSoundManager::FadeStep(size_t slot)
{
    const ZVAmbientSound& s = mSlots[slot];
    float v = s.mVolume;
    if (v < s.mTargetVolume) {
        // Fading in multiplies, so silence needs the start volume as its first step. With start
        // 0.1, factor 1.5 and target 0.2 the steps are 0.1, 0.15, 0.2. A start volume of 0 leaves
        // v at 0, and SetVolume then clears the target.
        v = v == 0.0f ? s.mStartVolume : v * s.mFadeIn;
        v = std::min(v, s.mTargetVolume);
    } else if (v > s.mTargetVolume) {
        v = std::max(v * s.mFadeOut, s.mTargetVolume);
        // Multiplying by a factor between 0 and 1 only creeps towards silence, so anything at or
        // below 0.005 counts as 0, and SetVolume then stops the instance.
        if (v <= 0.005f) v = 0.0f;
    }
    SetVolume(slot, v);
}

void ZVAmbientSoundManager::PlayOnce(size_t slot, float volume, float pan, float pitch)
{
    const ZVAmbientSound& s = mSlots[slot];
    // No instance is kept, so a one-off is neither faded nor cut short by StopSlot, and its volume
    // is not clamped to the slot's maximum.
    if (s.mHasSound && mPlayer != nullptr) mPlayer->PlayOnce(s.mSoundIndex, volume, pan, pitch);
}

void ZVAmbientSoundManager::AcquireSlot(size_t slot)
{
    ZVAmbientSound& s = mSlots[slot];
    // mHasSound pairs each successful Acquire with one Release. After a failed Acquire it stays
    // false, and the slot keeps silent until it is acquired again by Load or by enabling.
    if (s.mHasSound || mPlayer == nullptr) return;
    bool looped = false;
    if (mPlayer->Acquire(s.mSoundIndex, looped)) {
        s.mHasSound = true;
        s.mLooped = looped;
    }
}

void ZVAmbientSoundManager::ReleaseSlot(size_t slot)
{
    ZVAmbientSound& s = mSlots[slot];
    if (!s.mHasSound) return;
    if (mPlayer != nullptr) mPlayer->Release(s.mSoundIndex);
    s.mHasSound = false;
}

// ----------------------------------------------------------------- update

void ZVAmbientSoundManager::Update(const Scene& scene)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    ++mUpdates;
    mAnalyzer.FinishFrame();
    // The named slots are indexed below without further checks, so with too few slots only the
    // counts and the frame counter are reset.
    if (mSlots.size() >= kMinimumSlots) {
        if (mBaseLoopOnly) {
            SetTarget(kBase, mSlots[kBase].mMaximumVolume);
            if (mSlots[kBase].mVolume != mSlots[kBase].mTargetVolume) FadeStep(kBase);
        } else {
            const float t = scene.mTimeOfDay;
            // For example 0.3 gives mode 3, 0.47 mode 2, 0.7 mode 4 and 0.97 mode 1. Modes 1 and 3
            // count as day and 2 and 4 as night, unless nightfall makes it night anyway.
            const uint32_t mode = t < 0.452f ? 3 : t < 0.5f ? 2 : t < 0.955f ? 4 : 1;
            if (mode != mMode || scene.mNightfall != mNightfall) {
                const bool day = (mode == 1 || mode == 3) && !scene.mNightfall;
                ApplyTimeOfDay(scene, mode, day);
            }
            const bool daytime = (mMode == 1 || mMode == 3) && !mNightfall;
            const bool night = mMode == 2 || mMode == 4 || mNightfall;
            const ZVAmbientCounts& n = mAnalyzer.mCounts;
            const float treeRatio = scene.mVisibleTiles == 0 ? 0.0f : float(n.mTrees) / float(scene.mVisibleTiles);
            CountedLoops();
            // One-shots bound to counts.
            struct Bound {
                size_t slot;
                int32_t count;
                float low, high;
            } bound[] = {{kFlag53Call, n.mFlag53Units, 0.865f, 1.066f},
                         {kType326Call, n.mType326Units, 0.805f, 1.096f},
                         {kType327Call, n.mType327Units, 0.825f, 1.11f}};
            for (const Bound& b : bound) {
                ZVAmbientSound& s = mSlots[b.slot];
                // The draw comes last, so no random number is used up unless the call is due and
                // its units are present. A draw above mChance leaves mNextTime alone, and the next
                // update tries again.
                if (!daytime || b.count == 0 || s.mNextTime > scene.mNow || Random() > s.mChance) continue;
                s.mNextTime = scene.mNow + s.mInterval;
                const float volume = Random() * s.mMaximumVolume;
                const float pan = RandomBetween(-1.0f, 1.0f);
                PlayOnce(b.slot, volume, pan, RandomBetween(b.low, b.high));
            }
            if (n.mIntruders != 0)
                SetTarget(kIntruders, mSlots[kIntruders].mMaximumVolume);
            else if (mSlots[kIntruders].mTargetVolume != 0.0f)
                SetTarget(kIntruders, 0.0f);
            const float w = scene.mWaterShare;
            // Much water always wins; a middling share must outweigh the trees. With a share of
            // 0.3, a tree ratio of 0.1 passes (0.15 < 0.3) and 0.25 does not (0.375).
            const bool water = w > 0.7f || (w > 0.2f && treeRatio * 1.5f < w);
            if (water)
                SetTarget(kWater, mSlots[kWater].mMaximumVolume);
            else
                Off(kWater);
            const bool forest = Forest(scene, treeRatio, daytime);
            // The base loop fills in by day when neither forest nor water is heard, so it has to
            // follow both decisions.
            SetTarget(kBase, forest || water || night ? 0.0f : mSlots[kBase].mMaximumVolume);
            OneShots(scene, treeRatio, daytime, night);
            // Runs after all targets are set, so each loop moves one step towards its final
            // target. Fade speed therefore depends on how often Update is called.
            for (size_t slot = mSlots.size(); slot-- > 1;)
                if (mSlots[slot].mVolume != mSlots[slot].mTargetVolume) FadeStep(slot);
            // ApplyTimeOfDay runs only when the mode or nightfall changes. Forgetting mode 2 makes
            // it run on every update in that span, so the night loop's ramp follows the time.
            if (mMode == 2) mMode = 0;
        }
    }
    mAnalyzer.Clear();
    mFrameCounter = 0;
}

void ZVAmbientSoundManager::ApplyTimeOfDay(const Scene& scene, uint32_t mode, bool)
{
    mMode = mode;
    mNightfall = scene.mNightfall;
    const float t = scene.mTimeOfDay;
    const float maximum = mSlots[kNightLoop].mMaximumVolume;
    ZVAmbientSound& dawn = mSlots[kDawn];
    auto playDawn = [&] {
        float scale = 1.0f, pan = 0.0f;
        // With no flag 53 unit counted the call is quieter and comes from a random side; otherwise
        // it plays at full volume in the centre.
        if (mAnalyzer.mCounts.mFlag53Units == 0) {
            scale = RandomBetween(0.35f, 0.6f);
            pan = RandomBetween(-1.0f, 1.0f);
        }
        PlayOnce(kDawn, dawn.mMaximumVolume * scale, pan, RandomBetween(0.9f, 1.062f));
    };
    if (scene.mNightfall || mode == 4) {
        SetTarget(kNightLoop, maximum);
    } else if (mode == 3) {
        SetTarget(kNightLoop, 0.0f);
        // Since this method runs on a change of mode or nightfall, the draw is made once at such a
        // change, not on every update of the morning.
        if (t <= 0.07f && dawn.mNextTime <= scene.mNow && Random() <= dawn.mChance) {
            playDawn();
            dawn.mNextTime = scene.mNow + dawn.mInterval;
        }
    } else if (mode == 1) {
        SetTarget(kNightLoop, maximum * t);
        if (dawn.mNextTime <= scene.mNow && Random() <= dawn.mChance) {
            playDawn();
            dawn.mNextTime = scene.mNow + uint32_t(std::floor(Random() * float(dawn.mInterval)));
        }
    } else if (mode == 2) {
        // Rises from 0.04 at time 0.452 through 0.5 at 0.475 to 1 at 0.5. The result is held
        // between the start volume and the maximum.
        const float ramp = (2.0f * t - 0.9f) * 10.0f;
        const float start = mSlots[kNightLoop].mStartVolume;
        SetTarget(kNightLoop, std::min(std::max(maximum * ramp, start), maximum));
    }
}

void ZVAmbientSoundManager::CountedLoops()
{
    const ZVAmbientCounts& n = mAnalyzer.mCounts;
    struct Loop {
        size_t slot;
        int64_t count;
        int64_t threshold;
        float factor;
    } loops[] = {
        {kGatherers, n.mFlag53Gatherers, 3, 0.035f}, {kMines, n.mMines, 1, 0.035f},
        {kFlag44, n.mFlag44Units, 1, 0.035f},         {kCitizens, n.mCitizens, 4, 0.04f},
        {kBuilders, n.mBuilders, 2, 0.035f},          {kWoodcutters, n.mWoodcutters, 3, 0.035f},
        {kFighting, n.mAttackers, 5, 0.03f},          {kGroups, int64_t(n.mLargestGroup), 10, 0.03f},
    };
    bool gatherersOn = false;
    for (const Loop& loop : loops) {
        // The gatherers' loop, when on, keeps the citizens' off.
        if (loop.count < loop.threshold || (loop.slot == kCitizens && gatherersOn)) {
            Off(loop.slot);
            continue;
        }
        // Grows with the count: 4 citizens with a start volume of 0.05 ask for 4 * 0.04 + 0.05 =
        // 0.21, which SetTarget caps at the slot's maximum.
        SetTarget(loop.slot, float(loop.count) * loop.factor + mSlots[loop.slot].mStartVolume);
        if (loop.slot == kGatherers) gatherersOn = true;
        // The citizens' loop, if already running, jumps to its new volume here instead of fading.
        if (loop.slot == kCitizens) SetVolume(kCitizens, mSlots[kCitizens].mTargetVolume);
        if (loop.slot == kFighting) SetTarget(kCitizens, 0.0f);
    }
}

bool ZVAmbientSoundManager::Forest(const Scene& scene, float treeRatio, bool daytime)
{
    const ZVAmbientCounts& n = mAnalyzer.mCounts;
    const size_t forests[] = {kForest, kForest2, kForest3};
    // Either measure is enough for a forest: 50 trees on 1000 tiles give a ratio of only 0.05 but
    // pass the count of 45.
    if (!daytime || (treeRatio < 0.08f && n.mTrees < 45)) {
        for (size_t slot : forests) Off(slot);
        return false;
    }
    const size_t chosen = n.mForestKind == 2 ? kForest2 : n.mForestKind == 3 ? kForest3 : kForest;
    ZVAmbientSound& s = mSlots[chosen];
    // The level is drawn anew when the loop was off or its interval has passed, and held in
    // between, so the forest's volume wanders slowly.
    if (s.mTargetVolume == 0.0f || s.mNextTime < scene.mNow) {
        s.mNextTime = scene.mNow + s.mInterval;
        s.mTargetVolume = RandomBetween(0.05f, s.mMaximumVolume + 0.01f);
    }
    // Clamps the raw draw made above, which may exceed the maximum by up to 0.01.
    SetTarget(chosen, s.mTargetVolume);
    for (size_t slot : forests)
        if (slot != chosen) Off(slot);
    return true;
}

void ZVAmbientSoundManager::OneShots(const Scene& scene, float treeRatio, bool daytime, bool night)
{
    const uint32_t now = scene.mNow;
    auto due = [&](size_t slot) { return mSlots[slot].mNextTime <= now; };
    // In this method a draw above mChance plays the call, so a higher value makes it rarer, while
    // the calls bound to counts in Update play on a draw at or below it.
    if (daytime && due(kDayCall) && Random() > mSlots[kDayCall].mChance) {
        ZVAmbientSound& s = mSlots[kDayCall];
        const float volume = Random() * s.mMaximumVolume;
        const float pan = RandomBetween(-1.0f, 1.0f);
        PlayOnce(kDayCall, volume, pan, RandomBetween(0.8f, 1.065f));
        s.mNextTime = now + s.mInterval;
    }
    if (night && due(kNightCall) && Random() > mSlots[kNightCall].mChance) {
        ZVAmbientSound& s = mSlots[kNightCall];
        // Half the calls that get this far stay silent yet still use up the interval, which makes
        // the pauses irregular.
        if (Random() <= 0.5f) {
            float volume = 0.0f, pan = 0.0f;
            if (treeRatio < 0.08f) {
                volume = RandomBetween(0.25f, 0.65f) * s.mMaximumVolume;
                pan = RandomBetween(-1.0f, 1.0f);
            } else {
                volume = RandomBetween(1.0f, 1.3f) * s.mMaximumVolume;
            }
            PlayOnce(kNightCall, volume, pan, RandomBetween(0.9f, 1.065f));
        }
        s.mNextTime = now + s.mInterval;
    }
    if (night && due(kNightCall2) && Random() > mSlots[kNightCall2].mChance) {
        ZVAmbientSound& s = mSlots[kNightCall2];
        if (Random() <= 0.5f) {
            const float pan = RandomBetween(-1.0f, 1.0f);
            PlayOnce(kNightCall2, s.mMaximumVolume, pan, RandomBetween(0.795f, 1.125f));
        }
        s.mNextTime = now + s.mInterval;
    }
    if (mAnalyzer.mCounts.mCitizens >= 4 && due(kWorkCall)) {
        ZVAmbientSound& s = mSlots[kWorkCall];
        // The call is due, so the subtraction cannot wrap. The sum is made in 64 bits because a
        // saturated interval plus 12000 would overflow 32.
        if (uint64_t(now - s.mNextTime) <= uint64_t(s.mInterval) + 12000) {
            if (Random() > s.mChance) {
                const float pan = RandomBetween(-1.0f, 1.0f);
                PlayOnce(kWorkCall, s.mMaximumVolume, pan, RandomBetween(0.6f, 1.2f));
                s.mNextTime = now + s.mInterval;
            }
        } else {
            // Long overdue, for instance after a stretch with fewer than four citizens: a new time
            // is set instead of playing. With interval 20000, now 50000 and next time 10000, 40000
            // exceeds 32000, and the call moves to between 50100 and 70000.
            s.mNextTime = now + RandomInteger(100, s.mInterval);
        }
    }
}
