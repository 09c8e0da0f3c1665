#include "halvenmoor/scenario/ZVSMAnimationManager.h"

#include <algorithm>

long ZVSMAnimation::Visit(ZVArchive& a)
{
    uint32_t count = uint32_t(mUnits.size());
    if (!ZVSMCount(a, "Animation Units", count, 4)) return a.Result();
    if (a.IsReading()) mUnits.assign(count, 0);
    for (uint32_t& id : mUnits) a.U32("Animation Unit", id);
    if (!ZVSMVisitSteps(a, mSteps)) return a.Result();
    ZVSMText(a, "Animation Sound", mSoundName);
    a.U32("Animation Sound Offset", mSoundOffset);
    a.U32("Animation Next Step", mNextStep);
    a.U32("Animation Elapsed", mElapsed);
    if (a.IsReading()) mStartPending = 1;
    return a.Result();
}

void ZVSMAnimationManager::ReleaseUnit(uint32_t id)
{
    const auto it = mUnits.find(id);
    if (it == mUnits.end()) return;
    ZVSMAnimation* animation = it->second.mAnimation;
    mUnits.erase(it);
    if (animation == nullptr) return;
    auto& units = animation->mUnits;
    units.erase(std::remove(units.begin(), units.end(), id), units.end());
    if (units.empty())
        mAnimations.erase(std::remove_if(mAnimations.begin(), mAnimations.end(),
                                         [animation](const auto& a) { return a.get() == animation; }),
                          mAnimations.end());
}

void ZVSMAnimationManager::StopAllAnimations()
{
    while (!mAnimations.empty()) {
        ZVSMAnimation* first = mAnimations.front().get();
        if (first->mUnits.empty()) {
            mAnimations.erase(mAnimations.begin());
            continue;
        }
        const uint32_t id = first->mUnits.front();
        if (mUnits.count(id) == 0) first->mUnits.erase(first->mUnits.begin());
        else ReleaseUnit(id);
    }
}

void ZVSMAnimationManager::Update(uint32_t milliseconds)
{
    mUpdating = 1;
    for (const auto& animation : mAnimations) {
        animation->mElapsed += milliseconds;
        animation->mStartPending = 0;
        if (animation->mNextStep < animation->mSteps.size() &&
            float(animation->mElapsed) >= animation->mSteps[animation->mNextStep].mStartTime)
            ++animation->mNextStep;
    }
    mUpdating = 0;
}

long ZVSMAnimationManager::Visit(ZVArchive& a)
{
    uint32_t count = uint32_t(mAnimations.size());
    // A sequence takes at least two counts, a text and three words.
    if (!ZVSMCount(a, "Animations", count, 4 + 4 + kzvSMSmallestText + 12)) return a.Result();
    if (a.IsReading()) {
        mAnimations.clear();
        mUnits.clear();
        for (uint32_t i = 0; i < count; ++i) mAnimations.push_back(std::make_unique<ZVSMAnimation>());
    }
    for (const auto& animation : mAnimations)
        if (animation->Visit(a) != 0) return a.Result();
    count = uint32_t(mUnits.size());
    if (!ZVSMCount(a, "Animated Units", count, 5)) return a.Result();
    if (a.IsReading()) {
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t id = 0;
            uint8_t frozen = 0;
            a.U32("Animated Unit", id);
            ZVSMByte(a, "Was Frozen", frozen);
            mUnits[id].mWasFrozen = frozen;
        }
    } else {
        for (auto& [id, entry] : mUnits) {
            uint32_t unit = id;
            a.U32("Animated Unit", unit);
            ZVSMByte(a, "Was Frozen", entry.mWasFrozen);
        }
    }
    return a.Result();
}

long ZVSMAnimationManager::RepairPointers(const std::function<bool(uint32_t)>& exists)
{
    std::map<uint32_t, Entry> units;
    for (auto it = mAnimations.begin(); it != mAnimations.end();) {
        ZVSMAnimation& animation = **it;
        std::vector<uint32_t> kept;
        for (uint32_t id : animation.mUnits) {
            // A unit in two sequences stays in the first.
            if (!exists(id) || units.count(id) != 0) continue;
            kept.push_back(id);
            Entry entry;
            const auto read = mUnits.find(id);
            if (read != mUnits.end()) entry.mWasFrozen = read->second.mWasFrozen;
            entry.mAnimation = &animation;
            units[id] = entry;
        }
        animation.mUnits = kept;
        if (kept.empty()) it = mAnimations.erase(it);
        else ++it;
    }
    // Entries of the map that name no unit of a sequence are dropped.
    mUnits = units;
    return 0;
}
