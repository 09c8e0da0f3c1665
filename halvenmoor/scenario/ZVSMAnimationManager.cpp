/*
 * Plays scripted animation sequences on groups of units, holding the units frozen meanwhile. Each
 * sequence owns its unit ids, steps and sound, while the manager's mUnits map leads from a unit id
 * back to its sequence and remembers whether the unit was frozen before. PlayAnimation builds both
 * sides, Update moves them on, and ReleaseUnit takes a unit out of both and ends the sequence with
 * its last unit. After a read through Visit, RepairPointers has to run before Update, because the
 * map's links to sequences are not stored.
 */
#include "halvenmoor/scenario/ZVSMAnimationManager.h"

#include <algorithm>

#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

// One routine serves reading and writing, so the order of the calls is the stored format.
long ZVSMAnimation::Visit(ZVArchive& a)
{
    uint32_t count = uint32_t(mUnits.size());
    if (!ZVSMCount(a, "Animation Units", count, 4)) return a.Result();
    if (a.IsReading()) mUnits.assign(count, 0);
    for (uint32_t& id : mUnits) a.U32("Animation Unit", id);
    if (!ZVSMVisitSteps(a, mSteps)) return a.Result();
    ZVSMText(a, "Animation Sound", mSoundName);
    // How far the sound has played, by the sequence's own time.
    uint32_t offset = mSoundOffset;
    // Only the saved value is moved on, not mSoundOffset itself. A sound begun from 0 at elapsed 0
    // and saved at 3000 stores 3000; after loading it restarts at elapsed 3000, so a save at 5000
    // stores 3000 + 5000 - 3000 = 5000.
    if (!a.IsReading() && mStartPending == 0 && mSoundName.GetLength() != 0) offset += mElapsed - mSoundStartElapsed;
    a.U32("Animation Sound Offset", offset);
    if (a.IsReading()) mSoundOffset = offset;
    a.U32("Animation Next Step", mNextStep);
    a.U32("Animation Elapsed", mElapsed);
    // Makes the next Update start the sound again from the stored offset.
    if (a.IsReading()) mStartPending = 1;
    return a.Result();
}

namespace {

constexpr int32_t kIdleAnimation = 7;
constexpr uint32_t kNoSound = 0xFFFFFFFFu;

// Gives the distance from first to last frame of an animation, or 0 when it is unknown. Update
// takes 0 to mean that no length is available and relies on the frame number alone.
uint32_t DescriptorSpan(const ZVComplexUnit& unit, int32_t kind)
{
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* d = lookup != nullptr ? lookup(unit) : nullptr;
    if (d == nullptr || kind < 0) return 0;
    const RTSUnitDescriptor::AnimationTiming& t = d->GetTiming(size_t(kind));
    return t.mLastFrame > t.mFirstFrame ? t.mLastFrame - t.mFirstFrame : 0;
}

} // namespace

// One shared set of calls for all managers. Either call may be empty, so it is tested before use.
ZVSMAnimationSound& ZVGetScenarioAnimationSound()
{
    static ZVSMAnimationSound sound;
    return sound;
}

// Shared by all managers like the sound calls. By default a unit is advanced through its class,
// and one without a class reports 0 taken.
ZVSMAnimationUnits& ZVGetScenarioAnimationUnits()
{
    static ZVSMAnimationUnits units{
        [](ZVComplexUnit& unit, uint32_t ms) {
            ZVUnitClass* c = unit.GetClass();
            return c != nullptr ? c->AdvanceAnimation(unit, ms) : 0u;
        },
        DescriptorSpan,
    };
    return units;
}

// Units are looked up by id at each use, so one that has gone from the world yields null instead
// of a stale pointer.
ZVComplexUnit* ZVSMAnimationManager::FindUnit(uint32_t id) const
{
    if (mManager == nullptr) return nullptr;
    auto* u = dynamic_cast<ZVUnit*>(mManager->GetWorld().GetUnit(id));
    return u != nullptr ? u->GetComplexUnit() : nullptr;
}

void ZVSMAnimationManager::PlayAnimation(ZVSMObject* object, const UWideString& sound,
                                         const std::vector<ZVSMEAnimationData>& steps)
{
    if (object == nullptr || mManager == nullptr || !object->UpdateUnits(*mManager, false, true)) return;
    std::vector<uint32_t> units;
    for (uint32_t id : std::vector<uint32_t>(object->mUnits)) {
        ZVComplexUnit* u = FindUnit(id);
        if (u == nullptr || std::find(units.begin(), units.end(), id) != units.end()) continue;
        // Leaving an earlier sequence first undoes that sequence's freeze, so the mHeld value
        // saved below is the unit's own state. Otherwise the unit could stay frozen after the new
        // sequence ends.
        ReleaseUnit(id);
        units.push_back(id);
    }
    if (units.empty()) return;
    auto animation = std::make_unique<ZVSMAnimation>();
    animation->mUnits = units;
    animation->mSteps = steps;
    animation->mSoundName = sound;
    ZVSMAnimation* made = animation.get();
    mAnimations.push_back(std::move(animation));
    for (uint32_t id : units) {
        ZVComplexUnit* u = FindUnit(id);
        Entry& entry = mUnits[id];
        entry.mWasFrozen = u->mHeld;
        entry.mAnimation = made;
        // A unit without hit points still gets its entry but is not frozen; Update releases it
        // once a step has begun.
        if (u->mHitPoints > 0) u->Freeze();
    }
}

// Puts a living unit back to its earlier frozen state and the idle animation. When it was the last
// unit, the sequence is destroyed, so callers must not use their pointer to it afterwards.
void ZVSMAnimationManager::ReleaseUnit(uint32_t id)
{
    const auto it = mUnits.find(id);
    if (it == mUnits.end()) return;
    ZVSMAnimation* animation = it->second.mAnimation;
    const uint8_t wasFrozen = it->second.mWasFrozen;
    mUnits.erase(it);
    if (ZVComplexUnit* u = FindUnit(id); u != nullptr && u->mHitPoints > 0) {
        if (wasFrozen == 0) u->Unfreeze();
        u->SetAnimation(kIdleAnimation, -1, 0, false);
    }
    if (animation == nullptr) return;
    auto& units = animation->mUnits;
    units.erase(std::remove(units.begin(), units.end(), id), units.end());
    if (units.empty()) RemoveAnimation(animation);
}

// Stops the sound and destroys the sequence but leaves mUnits alone, so it is called only once no
// unit is left in the sequence.
void ZVSMAnimationManager::RemoveAnimation(ZVSMAnimation* animation)
{
    const auto it = std::find_if(mAnimations.begin(), mAnimations.end(),
                                 [animation](const auto& a) { return a.get() == animation; });
    if (it == mAnimations.end()) return;
    const ZVSMAnimationSound& sound = ZVGetScenarioAnimationSound();
    if (animation->mPlayHandle != kNoSound && sound.stop) sound.stop(animation->mPlayHandle);
    mAnimations.erase(it);
}

void ZVSMAnimationManager::StopAllAnimations()
{
    while (!mAnimations.empty()) {
        ZVSMAnimation* first = mAnimations.front().get();
        if (first->mUnits.empty()) {
            RemoveAnimation(first);
            continue;
        }
        const uint32_t id = first->mUnits.front();
        // ReleaseUnit does nothing for an id missing from the map, so such an id is erased
        // directly; otherwise this loop would never end.
        if (mUnits.count(id) == 0) first->mUnits.erase(first->mUnits.begin());
        else ReleaseUnit(id);
    }
}

void ZVSMAnimationManager::Update(uint32_t milliseconds)
{
    mUpdating = 1;
    const ZVSMAnimationUnits& stepping = ZVGetScenarioAnimationUnits();
    // Counting down keeps the remaining indices valid when the sequence at i is removed during its
    // own pass.
    for (size_t i = mAnimations.size(); i-- > 0;) {
        if (i >= mAnimations.size()) continue;
        ZVSMAnimation* animation = mAnimations[i].get();
        if (animation->mStartPending != 0) {
            animation->mStartPending = 0;
            const ZVSMAnimationSound& sound = ZVGetScenarioAnimationSound();
            animation->mSoundStartElapsed = animation->mElapsed;
            if (animation->mSoundName.GetLength() != 0 && sound.play)
                sound.play(animation->mSoundName, animation->mSoundOffset, animation->mSoundId, animation->mPlayHandle);
        }
        animation->mElapsed += milliseconds;
        bool finished = false;
        const std::vector<ZVSMEAnimationData>& steps = animation->mSteps;
        // Set only when every step had begun in an earlier Update, so the last step is not cut off
        // in the pass that starts it.
        if (animation->mNextStep >= steps.size()) finished = true;
        else if (float(animation->mElapsed) >= steps[animation->mNextStep].mStartTime) {
            for (uint32_t id : animation->mUnits)
                if (ZVComplexUnit* u = FindUnit(id)) u->SetAnimation(steps[animation->mNextStep].mAnimation, -1, 0, false);
            ++animation->mNextStep;
        }
        if (animation->mNextStep == 0 || steps.empty()) continue;
        // mNextStep points past the step being shown: 2 means steps[1]. The minimum covers a
        // stored number beyond the list.
        const ZVSMEAnimationData& step = steps[std::min<size_t>(animation->mNextStep, steps.size()) - 1];
        // Units may leave (and the sequence end) on the way: the ids are copied.
        const std::vector<uint32_t> units = animation->mUnits;
        for (size_t k = units.size(); k-- > 0;) {
            ZVComplexUnit* u = FindUnit(units[k]);
            if (u == nullptr || u->mHitPoints <= 0) {
                ReleaseUnit(units[k]);
                continue;
            }
            const uint32_t frame = u->mGraphicsFrame;
            const uint32_t taken = stepping.advance ? stepping.advance(*u, milliseconds) : 0;
            const uint32_t span = stepping.span ? stepping.span(*u, step.mAnimation) : 0;
            // A cycle has ended when the frame number falls, as from 28 to 2, or when the advance
            // covered the whole span. The second test catches a long update that passes the end
            // and lands further on, as from 3 to 5 with 12 taken of a span of 10.
            const bool cycle = u->mGraphicsFrame < frame || (span > 0 && taken >= span);
            if (!cycle) continue;
            // Releasing the last unit destroys the sequence, and steps and step with it, so
            // nothing after this loop may use them.
            if (finished) ReleaseUnit(units[k]);
            else u->SetAnimation(step.mLoop != 0 ? step.mAnimation : kIdleAnimation, -1, 0, false);
        }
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
    // Five bytes is the least an entry takes: a four-byte id and the frozen byte.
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

// Rebuilds the map from the sequences after a read, keeping only the frozen flags that were
// stored. With sequences {5, 7} and {7, 9} and no unit 9, the first keeps 5 and 7, and the second
// ends up empty and is erased.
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
            // The address stays good when other sequences are erased, since the list holds
            // pointers and the sequences themselves do not move.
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
