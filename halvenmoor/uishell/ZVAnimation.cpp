/*
 * Advances a model's frame position by elapsed milliseconds and fires the cues of the frames it
 * lands on. Play either starts an animation at once or records it as pending, and Update then
 * moves through transition, playing and hold, leaving the two frames and their blend for the
 * drawing side. Both need a descriptor, set by the owner or taken from the media, and do nothing
 * without one. AllocatePartArrays has to run once the descriptor is there, or no part turns.
 * Sounds, and effects without a creator, go through one global services pointer.
 */
#include "halvenmoor/uishell/ZVAnimation.h"

#include <cmath>

#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Borrowed and shared by all animations, whose destructors may still call through it: install null
// before the services object is destroyed.
ZVAnimationServices* gAnimationServices = nullptr;

} // namespace

void ZVSetAnimationServices(ZVAnimationServices* services)
{
    gAnimationServices = services;
}

ZVAnimationServices* ZVGetAnimationServices()
{
    return gAnimationServices;
}

float ZVWrapAngle(float angle)
{
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    if (angle > kPi && angle <= kPi + kTwoPi) {
        return angle - kTwoPi;
    }
    if (angle < -kPi && angle >= -kPi - kTwoPi) {
        return angle + kTwoPi;
    }
    if (angle >= -kPi && angle <= kPi) {
        return angle;
    }
    // More than one turn outside the range. An angle of 10 gives fmod(13.142, 6.283) = 0.575, less
    // pi = -2.566. fmod keeps the sign of its first operand, hence the added turn for a negative
    // remainder.
    float r = std::fmod(angle + kPi, kTwoPi);
    if (r < 0.0f) {
        r += kTwoPi;
    }
    return r - kPi;
}

ZVAnimation::ZVAnimation(ZVAnimationMedia* graphicObject, ZVFXEffectCreator* creator)
    : mEffectCreator(creator), mGraphicObject(graphicObject)
{
}

ZVAnimation::~ZVAnimation()
{
    if (mSoundHandle != 0 && gAnimationServices != nullptr) {
        gAnimationServices->Stop(mSoundHandle, false);
    }
}

// With a graphic object, its descriptor replaces one given through SetDescriptor; without one, the
// owner's descriptor stays.
void ZVAnimation::LoadMedia()
{
    if (mGraphicObject != nullptr) {
        mGraphicObject->LoadMedia();
        mDescriptor = mGraphicObject->GetDescriptor();
    }
}

void ZVAnimation::UnloadMedia()
{
    if (mGraphicObject != nullptr) {
        mGraphicObject->UnloadMedia();
        mDescriptor = nullptr;
    }
}

RTSUnitDescriptor* ZVAnimation::GetDescriptor() const
{
    if (mDescriptor != nullptr) {
        return mDescriptor;
    }
    return mGraphicObject != nullptr ? mGraphicObject->GetDescriptor() : nullptr;
}

// Copies the rates out of the descriptor, so the part updates read only these arrays. A second
// call sets all parts back to zero, and without a descriptor the arrays stay empty. The wheels'
// mRadius is used as a period in seconds.
void ZVAnimation::AllocatePartArrays()
{
    mOrbitalAngles.clear();
    mTreadOffsets.clear();
    mTurretAngles.clear();
    mWheelAngles.clear();
    mOrbitalRates.clear();
    mTreadRates.clear();
    mWheelPeriods.clear();
    const RTSUnitDescriptor* d = GetDescriptor();
    if (d == nullptr) {
        return;
    }
    const RTSModelParts& parts = d->mParts[0];
    for (const RTSOrbital& o : parts.mOrbitals) {
        mOrbitalRates.push_back(o.mAngularSpeed);
    }
    for (const RTSTread& t : parts.mTreads) {
        mTreadRates.push_back(t.mScrollSpeed);
    }
    for (const RTSWheel& w : parts.mWheels) {
        mWheelPeriods.push_back(w.mRadius);
    }
    mOrbitalAngles.assign(mOrbitalRates.size(), 0.0f);
    mTreadOffsets.assign(mTreadRates.size(), 0.0f);
    mTurretAngles.assign(parts.mTurrets.size(), 0.0f);
    mWheelAngles.assign(mWheelPeriods.size(), 0.0f);
}

void ZVAnimation::StopCueSound()
{
    if (mSoundHandle != 0) {
        if (gAnimationServices != nullptr) {
            // A sound that still loops is cut off, as it would not end by itself; one that no
            // longer loops may play out.
            gAnimationServices->Stop(mSoundHandle, !gAnimationServices->GetIsLooping(mSoundHandle));
        }
        mSoundHandle = 0;
        mSoundEntry = -1;
    }
}

void ZVAnimation::Play(uint32_t animation, const float* position, float scale, uint32_t startFrame, bool hold,
                       bool transition)
{
    const RTSUnitDescriptor* d = GetDescriptor();
    if (d == nullptr) {
        return;
    }
    if (animation >= krtsAnimationCount) {
        animation = 0;
    }
    const RTSUnitDescriptor::AnimationTiming& r = d->GetTiming(animation);
    uint32_t s = startFrame;
    // A start frame outside the animation would show a frame of another
    // animation and fire cues past the frame table: start at its first.
    if (s == kFirstFrame || s < r.mFirstFrame || s > r.mLastFrame) {
        s = r.mFirstFrame;
    }
    // Asking again for the animation already playing does not restart it, so callers may repeat
    // the call.
    if (animation == mCurrentAnimation && mStarted != 0) {
        return;
    }
    if (transition && r.mTransitionTime > 0) {
        // A repeated request for the same transition keeps the time already run; resetting it on
        // each call would keep the transition from ever ending.
        bool pendingIntoSame = mPendingAnimation != mCurrentAnimation && mPendingAnimation == animation;
        if (!pendingIntoSame) {
            mElapsed = 0;
        }
        mPendingAnimation = animation;
        mPendingStartFrame = s;
        mPendingHold = hold ? 1 : 0;
        mStarted = 1;
        return;
    }
    // An immediate start also overwrites the pending animation, which cancels a transition under
    // way.
    mElapsed = 0;
    mHolding = hold ? 1 : 0;
    mCurrentAnimation = mPendingAnimation = animation;
    mNextFrame = s == r.mLastFrame ? r.mFirstFrame : s + 1;
    uint32_t previous = mCurrentFrame;
    mCurrentFrame = s;
    StopCueSound();
    // Cues are skipped for a held start and for a frame that was already showing. The mStarted
    // test lets a first Play on frame 0 fire, since mCurrentFrame is 0 from the beginning.
    if (!(previous == s && mStarted != 0) && !hold) {
        FireCues(s, position, scale);
    }
    mStarted = 1;
}

uint32_t ZVAnimation::Update(uint32_t elapsedMs, const float* position, float scale, bool* finished)
{
    if (finished != nullptr) {
        *finished = false;
    }
    const RTSUnitDescriptor* d = GetDescriptor();
    if (d == nullptr) {
        return 0;
    }
    bool done = false;
    uint32_t t = mElapsed + elapsedMs;
    uint32_t steps = 0;
    float blend = 0.0f;
    uint32_t cur = mCurrentFrame;
    uint32_t next = mNextFrame;
    uint8_t hold = mHolding;
    bool fire = false;
    // While holding, mElapsed counts the hold time. A looping animation starts over at its first
    // frame when the pause is up; one that does not loop stays held.
    if (mHolding != 0) {
        const RTSUnitDescriptor::AnimationTiming& r = d->GetTiming(mCurrentAnimation);
        if (t < r.mCyclePause) {
            // the hold goes on
        } else if (r.mLoops != 0) {
            hold = 0;
            cur = r.mFirstFrame;
            t = 0;
            fire = true;
            done = true;
        } else {
            StopCueSound();
        }
        if (hold == 0) {
            uint32_t len = r.mLastFrame - r.mFirstFrame + 1;
            next = r.mFirstFrame + ((cur - r.mFirstFrame + 1) % len);
        }
    } else {
        bool switching = mPendingAnimation != mCurrentAnimation;
        uint32_t a = switching ? mPendingAnimation : mCurrentAnimation;
        const RTSUnitDescriptor::AnimationTiming& r = d->GetTiming(a);
        uint32_t first = r.mFirstFrame;
        // A last frame below the first counts as a one-frame animation, so len is at least 1 and
        // the remainders below never divide by zero.
        uint32_t last = r.mLastFrame >= first ? r.mLastFrame : first;
        uint32_t len = last - first + 1;
        uint32_t period = switching ? r.mTransitionTime : r.mFrameDuration;
        uint32_t remainder = t;
        // The frame arithmetic is unsigned: cur - first would wrap to a huge number for a frame
        // before the range.
        if (cur < first || cur > last) {
            cur = first; // a frame of another animation (a transition's source)
        }
        // A long update passes several frames at once and keeps the rest of the time: 120 ms at 50
        // ms a frame gives 2 steps and 20 ms left. Only the frame landed on fires cues, not those
        // passed over. A period of 0 moves one frame per update.
        if (t >= period) {
            if (period > 0) {
                steps = t / period;
                remainder = t % period;
            } else {
                steps = 1;
                remainder = 0;
            }
            // The transition is over: the new animation begins with its time at 0, and time beyond
            // the transition is dropped. The start frame is checked again, as the descriptor may
            // have been replaced since Play.
            if (switching) {
                mCurrentAnimation = a;
                cur = mPendingStartFrame;
                if (cur < first || cur > last) {
                    cur = first;
                }
                hold = mPendingHold;
                t = remainder = 0;
                fire = mPendingHold == 0;
                switching = false;
            } else if (r.mLoops != 0) {
                uint32_t old = cur;
                // For frames 10 to 14, two steps from 13 give 10 + (3 + 2) % 5 = 10. A result not
                // above cur means the cycle wrapped; equality covers a whole number of cycles.
                // With a cycle pause the animation then holds instead of playing on.
                uint32_t n = first + static_cast<uint32_t>((uint64_t(cur - first) + steps) % len);
                if (n <= cur && r.mCyclePause != 0) {
                    cur = n;
                    t = 0;
                    hold = 1;
                    done = true;
                    StopCueSound();
                } else {
                    cur = n;
                    t = remainder;
                    fire = true;
                    done = (steps >= len || n < old) && old >= first && old <= last;
                }
            } else {
                // The last frame gets its full duration before the end is reported: in frames 10
                // to 14, one step from 13 shows 14, and only the step after that holds it and sets
                // finished. The 64-bit sum cannot overflow.
                if (uint64_t(cur - first) + steps < len) {
                    cur += steps;
                    t = remainder;
                    fire = true;
                } else {
                    cur = last;
                    t = 0;
                    hold = 1;
                    done = true;
                    StopCueSound();
                }
            }
        }
        blend = period > 0 ? static_cast<float>(remainder) / static_cast<float>(period) : 0.0f;
        if (switching) {
            next = mPendingStartFrame;
        } else {
            next = first + ((cur - first + 1) % len);
        }
        // Two neighbouring frames share one blend of double length. In frames 0 to 8, halfway
        // through frame 2 the blend is 0.25 towards frame 4, and halfway through frame 3 it is
        // 0.75 towards frame 5. With an even count the step into the last frame has no partner, so
        // it keeps its full blend.
        if (d->mFramesHalved == 1 && r.mHalvable != 0 && len > 4 && cur != last) {
            if (len % 2 == 1) {
                if (cur + 1 != last) {
                    next = cur + 2;
                }
                blend *= 0.5f;
            } else {
                if (cur + 2 < last) {
                    next = cur + 2;
                }
                if (cur + 1 != last) {
                    blend *= 0.5f;
                }
            }
            if ((cur - first) % 2 == 1) {
                blend += 0.5f;
            }
        }
    }
    mNextFrame = next;
    mCurrentFrame = cur;
    mFrameBlend = blend;
    mHolding = hold;
    mElapsed = t;
    if (fire) {
        FireCues(cur, position, scale);
    }
    // The parts turn during a hold and a transition too.
    UpdateOrbitals(elapsedMs);
    UpdateTreads(elapsedMs);
    UpdateWheels(elapsedMs, scale);
    UpdateTurrets(elapsedMs);
    if (finished != nullptr) {
        *finished = done;
    }
    return steps;
}

// A creator takes over completely and gets the bare entry; the range check and the scaling apply
// only to the services.
void ZVAnimation::CreateEffect(uint32_t entry, const float* position, float scale)
{
    if (mEffectCreator != nullptr) {
        mEffectCreator->CreateCueEffect(mEffectManager, entry);
        return;
    }
    const RTSUnitDescriptor* d = GetDescriptor();
    if (gAnimationServices != nullptr && d != nullptr && entry < d->mEffectAttachments.size()) {
        gAnimationServices->CreateEffect(mEffectManager, *d, entry, position,
                                         d->mEffectAttachments[entry].mScale * scale);
    }
}

void ZVAnimation::FireCues(uint32_t frame, const float* position, float scale)
{
    const RTSUnitDescriptor* d = GetDescriptor();
    if (d == nullptr) {
        return;
    }
    if (const auto* effects = d->GetEffectAttachments(0, frame)) {
        for (uint32_t e : *effects) {
            CreateEffect(e, position, scale);
        }
    }
    if (gAnimationServices == nullptr) {
        return;
    }
    // The first group's effects were all created above; from this group one is drawn, and likewise
    // one sound below. With 3 entries, a draw of 7 picks index 1.
    const auto* randomEffects = d->GetSecondGroupEffectAttachments(0, frame);
    if (randomEffects != nullptr && !randomEffects->empty()) {
        uint32_t k = gAnimationServices->RandomInteger(0, 10000);
        CreateEffect((*randomEffects)[k % randomEffects->size()], position, scale);
    }
    const auto* sounds = d->GetSoundAttachments(0, frame);
    if (sounds == nullptr || sounds->empty()) {
        return;
    }
    uint32_t k = gAnimationServices->RandomInteger(0, 10000);
    uint32_t entry = (*sounds)[k % sounds->size()];
    ZVCueSound s;
    if (!gAnimationServices->GetSound(*d, entry, s)) {
        return;
    }
    float p1 = 0, p2 = 0, p3 = 0;
    if (mEffectCreator != nullptr) {
        mEffectCreator->GetCueSoundParameters(s.mValue, position, &p1, &p2, &p3);
    } else {
        gAnimationServices->ProjectSound(s.mValue, position, &p1, &p2, &p3);
    }
    if (s.mLooping == 1) {
        // A loop cued again while it plays only gets new parameters; restarting it would be heard
        // at each pass over the frame. Another loop replaces it, as one handle is kept.
        if (mSoundHandle != 0 && mSoundEntry == static_cast<int64_t>(entry) &&
            gAnimationServices->GetIsLooping(mSoundHandle)) {
            gAnimationServices->SetParameters(mSoundHandle, p1, p2, p3);
            return;
        }
        StopCueSound();
        uint64_t handle = gAnimationServices->PlayLooping(s, p1, p2, p3);
        if (handle != 0) {
            mSoundHandle = handle;
            mSoundEntry = entry;
        }
        return;
    }
    gAnimationServices->PlayOnce(s, p1, p2, p3);
}

void ZVAnimation::UpdateOrbitals(uint32_t elapsedMs)
{
    float seconds = static_cast<float>(elapsedMs) * 0.001f;
    for (size_t i = 0; i < mOrbitalAngles.size(); ++i) {
        float a = mOrbitalAngles[i] + mOrbitalRates[i] * seconds * mOrbitalModifier;
        // A non-finite result is dropped and the old angle kept, since storing it would spoil
        // every later sum.
        if (std::isfinite(a)) {
            mOrbitalAngles[i] = ZVWrapAngle(a);
        }
    }
}

void ZVAnimation::UpdateTreads(uint32_t elapsedMs)
{
    for (size_t i = 0; i < mTreadOffsets.size(); ++i) {
        float o = mTreadOffsets[i] + mTreadRates[i] * static_cast<float>(elapsedMs) * mTreadModifier * 0.001f;
        if (!std::isfinite(o)) {
            continue;
        }
        // With rate 2 and modifier 1, 100 ms take an offset of 0.9 to 1.1, which becomes 0.1.
        if (o > 1.0f) {
            o -= 1.0f;
        }
        if (o > 1.0f) {
            o = std::fmod(o, 1.0f); // a rate of more than one length a frame
        }
        mTreadOffsets[i] = o;
    }
}

void ZVAnimation::UpdateTurrets(uint32_t elapsedMs)
{
    float seconds = static_cast<float>(elapsedMs) * 0.001f;
    for (float& angle : mTurretAngles) {
        // All turrets turn alike, one full turn a second at modifier 1: 250 ms add a quarter turn.
        float a = angle + seconds * mTurretModifier * kTwoPi;
        if (!std::isfinite(a)) {
            continue;
        }
        if (a > kTwoPi) {
            a -= kTwoPi;
            if (a > kTwoPi) {
                a = std::fmod(a, kTwoPi);
            }
        }
        angle = a;
    }
}

void ZVAnimation::UpdateWheels(uint32_t elapsedMs, float /*scale*/)
{
    float seconds = static_cast<float>(elapsedMs) * 0.001f;
    for (size_t i = 0; i < mWheelAngles.size(); ++i) {
        float period = mWheelPeriods[i];
        if (!(period > 0.0f)) {
            continue; // no period: the wheel does not turn
        }
        // The angle falls by one radian per period at modifier 1. With a period of 0.5, 100 ms
        // take 0.2, so 0.1 becomes -0.1 and wraps to about 6.18.
        float a = mWheelAngles[i] - (seconds / period) * mWheelModifier;
        if (!std::isfinite(a)) {
            continue;
        }
        if (a < 0.0f) {
            a += kTwoPi;
            if (a < 0.0f) {
                a = std::fmod(a, kTwoPi) + kTwoPi;
                // A remainder of zero, or one that rounds away, plus a full turn gives exactly a
                // full turn, which is brought back to 0.
                if (a >= kTwoPi) {
                    a -= kTwoPi;
                }
            }
        }
        mWheelAngles[i] = a;
    }
}
