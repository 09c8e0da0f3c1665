// Animation stepping and attack timing of the unit class.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "halvenmoor/orders/ZVAttackFrame.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using Timing = RTSUnitDescriptor::AnimationTiming;

// Frames of an entry; an entry whose last frame lies before its first
// counts as one frame.
int64_t FrameCount(const Timing& e)
{
    const int64_t n = int64_t(e.mLastFrame) - int64_t(e.mFirstFrame) + 1;
    return n < 1 ? 1 : n;
}

uint32_t PlainNextFrame(const Timing& e, uint32_t f)
{
    const int64_t count = FrameCount(e);
    return uint32_t(((int64_t(f) - int64_t(e.mFirstFrame) + 1) % count + count) % count + int64_t(e.mFirstFrame));
}

bool ValidKind(int32_t kind) { return kind >= 0 && size_t(kind) < krtsAnimationCount; }

// The cues of the frame the animation steps onto (shown only). The unit is
// put on the frame first, with or without a display to show the cues (the
// step stores the same values at its end), so that the cues find the
// animation they belong to and where the frame puts the model's tag points.
void FrameEvent(ZVComplexUnit& u, int32_t kind, uint32_t frame)
{
    u.mAnimation = kind;
    u.mGraphicsFrame = frame;
    if (const auto hook = ZVGetWeaponServices().mFrameEvent) hook(u, frame);
}

void StopSoundAtHold(ZVComplexUnit& u)
{
    if (const auto hook = ZVGetWeaponServices().mStopLoopingSound) hook(u, true);
}

} // namespace

bool ZVUUSetIdleAnimation(ZVComplexUnit& unit, bool delay)
{
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* d = lookup != nullptr ? lookup(unit) : nullptr;
    if (d == nullptr || d->mAnimation21Choices.empty()) return false;
    const RTSUnitDescriptor::NumberList& choices = d->mAnimation21Choices;
    // One already playing goes on.
    if (unit.mAnimationLoop == 0 &&
        std::find(choices.begin(), choices.end(), uint32_t(unit.mAnimation)) != choices.end())
        return true;
    const int32_t last = int32_t(choices.size()) - 1;
    const uint32_t kind = choices[size_t(ZVUnitClass::RandomBetween(0, last))];
    const Timing& e = d->GetTiming(kind);
    unit.SetAnimation(int32_t(kind), -1, 0, true);
    unit.mGraphicsFrame = e.mFirstFrame;
    unit.mNextGraphicsFrame = PlainNextFrame(e, e.mFirstFrame);
    // The delayed variant first waits on its first frame: the hold that
    // ends its cycle, shortened to a draw of 0 to 1000 ms. A variant that
    // does not loop would never leave such a hold, so it starts at once.
    if (delay && e.mLoops != 0) {
        const uint32_t wait = uint32_t(ZVUnitClass::RandomBetween(0, 1000));
        unit.mAnimationLoop = 1;
        unit.mAnimationTime = e.mCyclePause > wait ? e.mCyclePause - wait : 0;
    }
    return true;
}

bool ZVUUSetDelayedIdleAnimation(ZVComplexUnit& unit) { return ZVUUSetIdleAnimation(unit, true); }

uint32_t ZVUnitClass::AdvanceAnimation(ZVComplexUnit& unit, uint32_t tickMs)
{
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* d = lookup != nullptr ? lookup(unit) : nullptr;
    return d != nullptr ? AdvanceAnimation(unit, *d, tickMs) : 0;
}

uint32_t ZVUnitClass::AdvanceAnimation(ZVComplexUnit& u, const RTSUnitDescriptor& d, uint32_t tickMs)
{
    const ZVWeaponServices& w = ZVGetWeaponServices();
    uint32_t dt = tickMs;
    const float rate = u.mCombat.mAnimationRate;
    if (rate != 1.0f) dt = uint32_t(std::floor(std::fabs(float(dt) * rate) + 0.5f));
    uint64_t t = uint64_t(dt) + u.mAnimationTime;
    uint32_t steps = 0;
    float blend = 0.0f;
    int32_t kind = u.mAnimation;
    uint32_t f = u.mGraphicsFrame;
    uint32_t n = u.mNextGraphicsFrame;
    uint8_t h = u.mAnimationLoop;
    if (!ValidKind(kind)) return 0;
    const ZVUnitClassUpgrade* stats = u.GetStats();
    uint64_t remainder = 0;
    uint64_t s = 0;

    if (h != 0) {
        const Timing& e = d.GetTiming(size_t(kind));
        // The hold lasts the rest of the reload cycle for the attack kinds.
        int64_t limit = e.mCyclePause;
        if (kind == 0 || kind == 14 || kind == 15 || (mSecondAttackHold != 0 && kind == 8)) {
            const int64_t reload = stats != nullptr ? stats->mReloadTime : mReloadTimeMs;
            const int64_t frames = int64_t(PlainNextFrame(e, f)) - int64_t(e.mFirstFrame) + 1;
            const int64_t rest = reload - frames * int64_t(e.mFrameDuration);
            if (rest > 0) limit = rest;
        }
        if (int64_t(t) < limit) {
            if (e.mFlagD != 0 && limit > 0) {
                float b = float(t) / float(limit);
                if (b > 0.5f) b = 1.0f - b;
                u.mCombat.mBlend = std::max(b, 0.0f);
            }
            u.mAnimationTime = uint32_t(t);
            return 0;
        }
        if (e.mLoops == 0) {
            StopSoundAtHold(u);
            return 0;
        }
        if (kind == 7 || ((stats == nullptr || stats->mSecondAttackHold == 0) && kind == 8)) {
            if (w.mSetIdleAnimation != nullptr && w.mSetIdleAnimation(u)) return 0;
        }
        h = 0;
        t = 0;
        f = e.mFirstFrame;
        FrameEvent(u, kind, f);
        n = PlainNextFrame(e, f);
    } else {
        const int32_t queued = u.mAnimationRecordKind;
        const bool switching = ValidKind(queued) && queued != kind;
        const Timing& e = d.GetTiming(size_t(switching ? queued : kind));
        const int64_t count = FrameCount(e);
        if (switching) {
            s = e.mTransitionTime;
        } else if (e.mFlagC == 0) {
            s = e.mFrameDuration;
        } else {
            // Walking keeps pace with the unit's movement, never slower
            // than at half speed; a class that cannot turn adds no turning.
            const float speed = mMaxVelocity > 0.0f ? u.mVelocity / mMaxVelocity : 0.0f;
            const float turnRate = mMaxAngularVelocity;
            const float turn = turnRate != 0.0f ? std::fabs(u.mAngularVelocity.GetYaw()) / turnRate : 0.0f;
            const float scale = std::max(std::max(speed, 0.5f), std::max(turn, 0.5f));
            s = uint64_t(std::floor(std::fabs(float(e.mFrameDuration) / scale) + 0.5f));
        }
        if (t < s) {
            remainder = t;
        } else {
            steps = s != 0 ? uint32_t(std::min<uint64_t>(t / s, UINT32_MAX)) : 1;
            remainder = s != 0 ? t - uint64_t(steps) * s : 0;
            if (switching) {
                const int32_t oldKind = kind;
                const uint32_t oldFrame = f;
                kind = queued;
                f = u.mAnimationRecordVariant >= 0 ? uint32_t(u.mAnimationRecordVariant) : e.mFirstFrame;
                h = u.mAnimationRecordLoop;
                t = 0;
                // The change is told first (it ends the old kind's looping
                // sound), on the new frame; it plays the cues of a frame it
                // moves to itself, so only the same frame taken again plays
                // them here. A held frame plays none.
                u.mAnimation = kind;
                u.mGraphicsFrame = f;
                if (w.mAnimationChanged != nullptr) w.mAnimationChanged(u, oldKind, kind, oldFrame, f, h != 0);
                if (h == 0 && (w.mAnimationChanged == nullptr || f == oldFrame)) FrameEvent(u, kind, f);
                // Taking the new kind at its frame steps through none of its
                // frames: no firing frame is passed by the change itself.
                steps = 0;
            } else if (e.mLoops != 0) {
                const int64_t next =
                    ((int64_t(steps) - int64_t(e.mFirstFrame) + int64_t(f)) % count + count) % count + e.mFirstFrame;
                if (next <= int64_t(f) && e.mCyclePause > 0) {
                    // A pass ends: the last frame is held.
                    f = e.mLastFrame;
                    h = 1;
                    t = 0;
                    StopSoundAtHold(u);
                } else {
                    f = uint32_t(next);
                    t = remainder;
                    FrameEvent(u, kind, f);
                }
            } else if (u.IsDisguised()) {
                return 0;
            } else if (int64_t(steps) - int64_t(e.mFirstFrame) + int64_t(f) >= count) {
                f = e.mLastFrame;
                h = 1;
                t = 0;
                StopSoundAtHold(u);
            } else {
                f = uint32_t(int64_t(f) + steps);
                t = remainder;
                FrameEvent(u, kind, f);
            }
        }
        if (t < s && steps == 0) t = remainder;
        const bool stillSwitching = ValidKind(u.mAnimationRecordKind) && u.mAnimationRecordKind != kind;
        if (e.mFlagD != 0 && s != 0) blend = float(remainder) / float(s);
        if (stillSwitching) {
            n = u.mAnimationRecordVariant >= 0 ? uint32_t(u.mAnimationRecordVariant) : e.mFirstFrame;
        } else {
            const Timing& now = d.GetTiming(size_t(kind));
            n = PlainNextFrame(now, f);
            if (now.mLoops == 0 && f == now.mLastFrame) n = f;
        }
    }
    u.mAnimation = kind;
    u.mGraphicsFrame = f;
    u.mNextGraphicsFrame = n;
    u.mCombat.mBlend = blend;
    u.mAnimationLoop = h;
    u.mAnimationTime = uint32_t(std::min<uint64_t>(t, UINT32_MAX));
    return steps;
}

int32_t ZVUnitClass::GetSpecialAttackAnimationKind(const ZVComplexUnit& u) const
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    if (stats != nullptr && stats->mSecondAttackHold != 0) {
        bool second = mSpecialFire != 0 && u.mCombat.mSecondAttack != 0;
        const ZVUnitGoal* goal = u.GetCurrentGoal();
        if (!second && goal != nullptr && goal->GetType() == kzvGoalAttackUnit)
            if (const ZVComplexUnit* target = goal->GetWorkTarget())
                second = target->GetClass() != nullptr && (target->GetClass()->mMovementDomain & kzvDomainAir) != 0;
        if (second) return 8;
    }
    if (mFinishingThreshold > 0.0f) {
        const ZVUnitGoal* goal = u.GetCurrentGoal();
        const ZVComplexUnit* target =
            goal != nullptr && goal->GetType() == kzvGoalAttackUnit ? goal->GetWorkTarget() : nullptr;
        // Weakened prey: its share of hit points below the threshold.
        if (target != nullptr && target->GetMaxHitPoints() > 0 &&
            float(target->mHitPoints) / float(target->GetMaxHitPoints()) < mFinishingThreshold)
            return 11;
    }
    return -1;
}

int32_t ZVUnitClass::GetAttackAnimationKind(const ZVComplexUnit& u) const
{
    if (const int32_t special = GetSpecialAttackAnimationKind(u); special >= 0) return special;
    // The ordinary attack is the one the attack goal started: the unit's
    // kind when it is one of the descriptor's attack kinds.
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* d = lookup != nullptr ? lookup(u) : nullptr;
    if (d == nullptr || d->mAnimation0Choices.size() < 2) return 0;
    const RTSUnitDescriptor::NumberList& kinds = d->mAnimation0Choices;
    return std::find(kinds.begin(), kinds.end(), uint32_t(u.mAnimation)) != kinds.end() ? u.mAnimation : 0;
}

int32_t ZVUnitClass::ChooseAttackAnimationKind(const ZVComplexUnit& u) const
{
    if (const int32_t special = GetSpecialAttackAnimationKind(u); special >= 0) return special;
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* d = lookup != nullptr ? lookup(u) : nullptr;
    if (d == nullptr || d->mAnimation0Choices.size() < 2) return 0;
    const RTSUnitDescriptor::NumberList& kinds = d->mAnimation0Choices;
    const uint32_t kind = kinds[size_t(RandomBetween(0, int32_t(kinds.size()) - 1))];
    return kind < krtsAnimationCount ? int32_t(kind) : 0;
}

void ZVUnitClass::FireAttackAtAnimationFrame(ZVComplexUnit& u, uint32_t steps, uint32_t frameBefore)
{
    const int32_t kind = GetAttackAnimationKind(u);
    if (!ValidKind(kind) || u.mAnimation != kind || steps == 0 || u.mAnimationLoop != 0) return;
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* d = lookup != nullptr ? lookup(u) : nullptr;
    uint32_t firing = 0, value = 0;
    if (d == nullptr || !ZVFindAttackFrame(*d, uint32_t(kind), firing, value))
        firing = d != nullptr ? d->GetTiming(size_t(kind)).mFirstFrame : 0;
    const uint32_t p = frameBefore, c = u.mGraphicsFrame;
    if ((p < firing && (c >= firing || c <= p)) || (p > firing && firing <= c && c <= p)) ResolveAttack(u, 0);
}

void ZVUnitClass::RemoveUnitStatus(int32_t status, ZVUnit& unit)
{
    if (unit.HasEffect(uint32_t(status))) unit.RemoveEventEffect(uint32_t(status));
    if ((status == 54 || status == 35) && unit.GetComplexUnit() != nullptr && unit.GetWorldLink() != nullptr)
        if (const auto hook = ZVGetWeaponServices().mStopLoopingSound) hook(*unit.GetComplexUnit(), false);
}
