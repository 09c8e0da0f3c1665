/*
 * Runs one live instance of an effect class, from its random start values to the numbers needed
 * for drawing. Initialize takes a reference to the class and draws the values; Update then counts
 * delay and age and hands the step to Advance, which moves the instance and lets an emitter spawn
 * children through Emit. PrepareDrawing copies the result for drawing. Update and PrepareDrawing
 * are tied together by mAdvancing: an instance out of view may stop moving until PrepareDrawing is
 * called for it again. The random numbers come from one generator shared by all instances.
 */
#include "halvenmoor/effects/RTSEffectInstance.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/graphics/GEViewport.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstanceManager.h"
#include "halvenmoor/tables/RTSSound.h"

// The seed is fixed, so the values depend on the order of the draws: adding or moving one shifts
// what later draws get, in other instances too.
URandom gEffectRandom(1);

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

// Centres the draw on zero: a generated 0.75 gives -0.25. A range is therefore spread to both
// sides of its base and does not start at it.
float R() { return 0.5f - float(gEffectRandom.Generate()); }

// Base 10 and range 4 with r = -0.25 give 9.
float Draw(const RTSEffectRandomFloat& v, float r) { return v.mBase + v.mRange * r; }
// Works in double so that large u32 values keep their precision and a negative r can take away
// without wrapping. The result may be below zero: base 100, range 400 and r = -0.5 give -100, so
// callers that need a lower limit set it themselves.
float Draw(const RTSEffectRandomInteger& v, float r) { return float(double(v.mBase) + double(v.mRange) * double(r)); }

void Normalize(GEColor& c)
{
    c = GEColor(std::clamp(c.GetRed(), 0.0f, 1.0f), std::clamp(c.GetGreen(), 0.0f, 1.0f),
                std::clamp(c.GetBlue(), 0.0f, 1.0f));
}

// A zero vector stays; otherwise the yaw and pitch that point along it.
void VelocityAngles(const GEVector& velocity, float& yaw, float& pitch)
{
    GEVector v = velocity;
    const float length = std::sqrt(v.GetX() * v.GetX() + v.GetY() * v.GetY() + v.GetZ() * v.GetZ());
    if (length > 0.0f) v = GEVector(v.GetX() / length, v.GetY() / length, v.GetZ() / length);
    // The angles are measured from the offsets taken off here: a velocity along +y gives yaw 0 and
    // pitch -pi/2, and one straight up gives pitch 0. A zero vector gives -pi/2 for both.
    yaw = std::atan2(v.GetY(), v.GetX()) - kPi / 2.0f;
    // The clamp keeps rounding in the division above from pushing the argument past 1, where acos
    // returns NaN.
    pitch = std::acos(std::clamp(-v.GetZ(), -1.0f, 1.0f)) - kPi;
}

bool IsZero(const GEVector& v) { return v.GetX() == 0.0f && v.GetY() == 0.0f && v.GetZ() == 0.0f; }

} // namespace

RTSEffectInstance::RTSEffectInstance(const RTSEffectClock* clock) : mClock(clock) {}

RTSEffectInstance::~RTSEffectInstance() { ReleaseResources(); }

// A constant curve ignores the end value. Otherwise the curve's factor mixes the two: start 2, end
// 6 and a factor of 0.25 give 3.
float RTSEffectInstance::Blend(float start, float end, uint32_t curve, float t)
{
    if (curve == kCurveConstant) return start;
    const float f = RTSEffectCurveFactor(curve, t);
    return (1.0f - f) * start + f * end;
}

bool RTSEffectInstance::IsDetailScaled() const
{
    return mEffect != nullptr && mEffect->mDistanceDetail && mEffect->mEmitter && !mEffect->mEndless;
}

namespace {

// The turn of orientation modes 2 and 3 (false: none).
bool ModeTurn(RTSEffectInstance& instance, uint32_t mode, const GE3DPoint& point, bool velocityMayBeZero,
              GETransformation& turn)
{
    float yaw = 0.0f, pitch = 0.0f;
    if (mode == 2) {
        instance.GetDirectionToUnit(1, point, yaw, pitch);
    } else if (mode == 3) {
        // With a zero velocity OrientTransformation and OrientVector get no turn and copy their
        // input. OrientOffset passes true and still turns, by the angles that VelocityAngles gives
        // for a zero vector.
        if (!velocityMayBeZero && IsZero(instance.mVelocity)) return false;
        VelocityAngles(instance.mVelocity, yaw, pitch);
    } else {
        return false;
    }
    turn.SetFastOrientationYPR(yaw, pitch, 0.0f);
    return true;
}

uint32_t ModeOf(const RTSEffectInstance& instance)
{
    return instance.GetEffect() != nullptr ? instance.GetEffect()->mOrientationMode : 0;
}

} // namespace

// The mode picks the frame: 1 uses unit 0, 4 and above use unit 1, 2 and 3 use the turn from
// ModeTurn, and the rest, including an instance without a class, copies the input. OrientVector
// and OrientOffset follow the same order, so a new mode has to be added to all three.
void RTSEffectInstance::OrientTransformation(const GE3DPoint& point, const GETransformation& in, GETransformation& out)
{
    const uint32_t mode = ModeOf(*this);
    GETransformation turn;
    if (mode == 1 || mode >= 4)
        ToWorldTransformation(mode == 1 ? 0 : 1, in, out);
    else if (ModeTurn(*this, mode, point, false, turn))
        in.MultiplyFully(turn, out);
    else
        out = in;
}

void RTSEffectInstance::OrientVector(const GE3DPoint& point, const GEVector& in, GEVector& out)
{
    const uint32_t mode = ModeOf(*this);
    GETransformation turn;
    if (mode == 1 || mode >= 4)
        ToWorldVector(mode == 1 ? 0 : 1, in, out);
    else if (ModeTurn(*this, mode, point, false, turn))
        turn.Apply(in, out);
    else
        out = in;
}

void RTSEffectInstance::OrientOffset(const GE3DPoint& point, const GE3DPoint& in, GE3DPoint& out)
{
    const uint32_t mode = ModeOf(*this);
    GETransformation turn;
    if (mode == 1 || mode >= 4)
        ToWorldDirection(mode == 1 ? 0 : 1, in, out);
    else if (ModeTurn(*this, mode, point, true, turn))
        turn.ApplyWithoutTranslation(in, out);
    else
        out = in;
}

// Projects two points half a size to the left and right of the point in camera space and measures
// the gap on screen. With projected x of -0.1 and 0.1 and a half width of 400 the result is 0.2 *
// 400 = 80.
float RTSEffectInstance::GetProjectedWidth(const GEViewport& viewport, const GE3DPoint& point, float size)
{
    GE3DPoint camera;
    viewport.GetCameraInverse().Apply(point, camera);
    const float half = size * 0.5f;
    auto projectedX = [&](float dx) {
        GE3DPoint p;
        float w = 0.0f;
        viewport.ConvertCameraToProjected(GE3DPoint(camera.GetX() + dx, camera.GetY(), camera.GetZ()), p, w);
        // A zero w would divide by zero, so that side counts as the middle of the screen.
        return w == 0.0f ? 0.0f : p.GetX() / w;
    };
    const float difference = projectedX(half) - projectedX(-half);
    if (difference < 0.0f) return 2.0f * viewport.GetHalfWidth();
    return viewport.GetHalfWidth() * difference;
}

float RTSEffectInstance::GetScreenCoverage(const GEViewport& viewport, const GE3DPoint& point, float size)
{
    const float area = 4.0f * viewport.GetHalfWidth() * viewport.GetHalfHeight();
    // Written as a negated test so that a NaN area is turned away together with zero and negative
    // ones.
    if (!(area > 0.0f)) return 0.0f;
    const float width = GetProjectedWidth(viewport, point, size);
    if (!std::isfinite(width)) return 1.0f;
    // Takes the object as a square and caps it at the full area: a width of 80 on an 800 by 600
    // viewport gives 6400 / 480000, about 0.013.
    return std::min(width * width, area) / area;
}

float RTSEffectInstance::ComputeDetailFactor()
{
    if (!IsDetailScaled()) return 1.0f;
    const GEViewport* viewport = GetViewport();
    if (viewport == nullptr) return 1.0f;
    constexpr float kLeast = 0.0005f, kMost = 0.0125f;
    // Initialize sets mSizeStart for visible classes alone, so an unseen emitter is measured with
    // a fixed size.
    const float size = mEffect->mVisible ? mSizeStart : 0.5f;
    float c = GetScreenCoverage(*viewport, mWorldPosition, size);
    if (!std::isfinite(c)) c = kMost;
    c = std::clamp(c, kLeast, kMost);
    return 0.25f + 0.75f * (c - kLeast) / (kMost - kLeast);
}

GEModel* RTSEffectInstance::GetEffectModel() const { return mEffect != nullptr ? mEffect->mModel : nullptr; }

const GEVector* RTSEffectInstance::GetWind()
{
    static const GEVector kNoWind(0.0f, 0.0f, 0.0f);
    return &kNoWind;
}

// Leaves the instance empty and may run more than once: Initialize calls it before reuse, and
// Destroy and the destructor call it at the end. After the first run the pointers are null and
// there is nothing left to release.
void RTSEffectInstance::ReleaseResources()
{
    delete mVertexArray;
    mVertexArray = nullptr;
    mPrimitiveCount = mVertexCount = 0;
    mDecalOutline.clear();
    DropPackage();
    if (mEffect == nullptr) return;
    // Needs mEffect, so it stands before the pointer is cleared. A sound that does not loop is not
    // stopped here.
    if (mEffect->mLoopingSound && mSoundHandle != kNoSound) StopSound();
    RTSEffect* effect = mEffect;
    // Cleared before Release, so code reached from that call does not find the class through this
    // instance.
    mEffect = nullptr;
    effect->Release();
}

// Gives up the resources before the reference. The object may be gone after Dereference, so
// nothing may follow it.
void RTSEffectInstance::Destroy()
{
    ReleaseResources();
    Dereference();
}

// While others hold the instance this drops one reference and leaves its resources alone; the last
// holder goes through Destroy. Null is ignored.
void RTSEffectInstance::ReleaseInstance(RTSEffectInstance* instance)
{
    if (instance == nullptr) return;
    if (instance->GetReferenceCount() > 1)
        instance->Dereference();
    else
        instance->Destroy();
}

void RTSEffectInstance::SetPackage(RTSEffectInstancePackage* package)
{
    // Setting the same package again must stop here: dropping it first could release the last
    // reference before the new one is taken.
    if (package == mPackage) return;
    DropPackage();
    mPackage = package;
    if (package != nullptr) package->Reference();
}

void RTSEffectInstance::DropPackage()
{
    RTSEffectInstancePackage* package = mPackage;
    mPackage = nullptr;
    RTSEffectInstancePackage::ReleasePackage(package);
}

void RTSEffectInstance::Initialize(uint32_t id, RTSEffect* effect, const GE3DPoint& position,
                                   const GEVector& velocity, float scale, float timeScale)
{
    // Gives back what an earlier use of the instance still holds, before the members are
    // overwritten.
    ReleaseResources();
    mID = id;
    mSoundHandle = kNoSound;
    mEffect = effect;
    // Matched by the Release in ReleaseResources.
    effect->AddReference();
    const RTSEffect& c = *effect;
    // The negated test also catches NaN, which becomes the smallest scale.
    if (!(scale >= 0.0001f)) scale = 0.0001f;
    // These four draws serve all the properties below, so properties with the same draw vary
    // together: the start delay, shake radius and gravity all follow r0. Taking a further draw
    // here would also shift the generator for later instances.
    const float r0 = R(), r1 = R(), r2 = R(), r3 = R();
    mOffsetAngle = 0.0f;
    mDelayLeft = Draw(c.mStartDelay, r0);
    mWindFactor = Draw(c.mWindPush, r1);
    // The stored number is turned round -1: a draw of -1.5 gives 0.5, while 0 gives -1, which the
    // lower limit further down raises to 0.
    mBounceFactor = -1.0f - Draw(c.mBounce, r2);
    mShakeStrength = Draw(c.mShakeAmplitude, r3);
    float shakeRadius = Draw(c.mShakeRadius, r0);
    mDragFactor = Draw(c.mDrag, r1);
    mGroundFactor = Draw(c.mGroundHeight, r2);
    mDuration = Draw(c.mLifetime, r3);
    // Shortens the life when more instances of the class exist than the threshold, where 0
    // switches this off. With a threshold of 50 and 200 instances the factor is 1 - (1 - 0.25) *
    // 0.88 = 0.34, and it approaches 0.12 as the count grows.
    if (c.mCrowdThreshold != 0 && c.mCrowdThreshold < c.mInstanceCount) {
        const float factor = 1.0f - (1.0f - float(c.mCrowdThreshold) / float(c.mInstanceCount)) * 0.88f;
        mDuration *= std::clamp(factor, 0.0f, 1.0f);
    }
    mFallAcceleration = Draw(c.mGravity, r0);
    mAge = 0.0f;
    mLocalPosition = mWorldPosition = position;
    mVelocity = velocity;
    mOffsetXStart = c.mOffsetX.mStart + c.mOffsetX.mStartRange * r1;
    mOffsetXEnd = c.mOffsetX.mEnd + c.mOffsetX.mEndRange * r2;
    mOffsetYStart = c.mOffsetY.mStart + c.mOffsetY.mStartRange * r3;
    mOffsetYEnd = c.mOffsetY.mEnd + c.mOffsetY.mEndRange * r0;
    mOffsetZStart = c.mOffsetZ.mStart + c.mOffsetZ.mStartRange * r1;
    mOffsetZEnd = c.mOffsetZ.mEnd + c.mOffsetZ.mEndRange * r2;
    mScale = scale;
    mTimeScale = timeScale;
    mGeometryBuilt = mGroundLayer = mFinishQueued = mFrozen = 0;
    mCreationTime = mLastUpdateTime = mClock != nullptr ? mClock->mCurrentTime : 0;
    mLastUpdateStamp = mClock != nullptr ? mClock->mUpdateStamp : 0;
    // Endless instances get the largest time as a mark that PrepareDrawing tests for. With update
    // kind 1 the end is a clock time with the fraction cut off: a duration of 2500.7 created at
    // 10000 expires at 12500. The duration may still be negative here, hence the lower limit of 0.
    if (c.mEndless)
        mExpiryTime = 0xFFFFFFFFu;
    else if (c.mUpdateKind == 1)
        mExpiryTime = uint32_t(std::max(0.0f, mDuration)) + mCreationTime;
    else
        mExpiryTime = 0;
    mOffsetSpinStart = c.mOffsetSpin.mStart + c.mOffsetSpin.mStartRange * r3;
    mOffsetSpinEnd = c.mOffsetSpin.mEnd + c.mOffsetSpin.mEndRange * r0;
    mSpinStart = c.mSpin.mStart + c.mSpin.mStartRange * r1;
    mSpinEnd = c.mSpin.mEnd + c.mSpin.mEndRange * r2;
    mFrame = mFrameClock = 0;
    mFrameBlend = 0.0f;
    mShakeRadiusSquared = shakeRadius * shakeRadius;
    // The spread is a share of a full turn: with mSpread 1 and a draw of 0.25 the angle moves by a
    // quarter turn.
    mAngles = GEOrientation(c.mOrientation.GetYaw() + c.mSpread * r3 * kTwoPi,
                            c.mOrientation.GetPitch() + c.mSpread * r0 * kTwoPi,
                            c.mOrientation.GetRoll() + c.mSpread * r1 * kTwoPi);
    // The roll lives on in mSpinAngle, which Advance changes and PrepareDrawing writes back into
    // mAngles.
    mSpinAngle = mAngles.GetRoll();
    mTransformation.MakeIdentity();
    mWindFactor *= scale;
    mShakeStrength *= scale;
    mShakeRadiusSquared *= scale;
    mFallAcceleration *= scale;
    mOffsetXStart *= scale;
    mOffsetXEnd *= scale;
    mOffsetYStart *= scale;
    mOffsetYEnd *= scale;
    mOffsetZStart *= scale;
    mOffsetZEnd *= scale;
    mVelocity = GEVector(velocity.GetX() * scale, velocity.GetY() * scale, velocity.GetZ() * scale);
    mWindFactor = std::max(mWindFactor, 0.0f);
    mBounceFactor = std::max(mBounceFactor, 0.0f);
    mShakeStrength = std::max(mShakeStrength, 0.0f);
    mDragFactor = std::max(mDragFactor, 0.0f);
    // Keeps the division by this value in PrepareDrawing from hitting zero.
    mShakeRadiusSquared = std::max(mShakeRadiusSquared, 0.0001f);
    // The life fraction divides by the duration, so it must not be zero or negative.
    mDuration = std::max(mDuration, 1.0f);
    if (c.mVisible) {
        mOpacityStart = std::clamp(c.mOpacity.mStart + c.mOpacity.mStartRange * r2, 0.0f, 1.0f);
        mOpacityEnd = std::clamp(c.mOpacity.mEnd + c.mOpacity.mEndRange * r3, 0.0f, 1.0f);
        mSizeStart = std::max(c.mSize.mStart + c.mSize.mStartRange * r0, 0.0001f);
        mSizeEnd = std::max(c.mSize.mEnd + c.mSize.mEndRange * r1, 0.0001f);
        // The owner colours start from white, which stays if GetPlayerColor writes nothing. An
        // unknown source leaves the colour as it was.
        auto fromSource = [&](uint32_t source, const GEColor& fileColor, GEColor& out) {
            float rgb[3] = {1.0f, 1.0f, 1.0f};
            switch (source) {
            case kColorFromFile: out = fileColor; break;
            case kColorPrimaryOwner:
            case kColorSecondaryOwner:
                GetPlayerColor(source - 1, rgb);
                out = GEColor(rgb[0], rgb[1], rgb[2]);
                break;
            default: break;
            }
        };
        fromSource(c.mStartColorSource, c.mStartColor, mStartColor);
        mStartColor = GEColor(mStartColor.GetRed() + c.mStartVariation * r2,
                              mStartColor.GetGreen() + c.mStartVariation * r3,
                              mStartColor.GetBlue() + c.mStartVariation * r0);
        Normalize(mStartColor);
        // With a constant curve the end colour starts from the start colour, its variation and
        // clamping included. The end variation is still added to it afterwards.
        if (c.mColorCurve == kCurveConstant)
            mEndColor = mStartColor;
        else
            fromSource(c.mEndColorSource, c.mEndColor, mEndColor);
        mEndColor = GEColor(mEndColor.GetRed() + c.mEndVariation * r1, mEndColor.GetGreen() + c.mEndVariation * r2,
                            mEndColor.GetBlue() + c.mEndVariation * r3);
        Normalize(mEndColor);
        // Copied before the scaling below, so a constant size ends up with the same scale at both
        // ends.
        if (c.mSize.mCurve == kCurveConstant) mSizeEnd = mSizeStart;
        if (c.mOpacity.mCurve == kCurveConstant) mOpacityEnd = mOpacityStart;
        mSizeStart *= scale;
        mSizeEnd *= scale;
    }
    if (c.mEmitter) mEmitCountdown = std::max(Draw(c.mFirstEmitDelay, r0), 0.0f);
    // Reads mSizeStart and mWorldPosition, so it has to come after both are set.
    mDetailFactor = ComputeDetailFactor();
    // Without this flag the Update below would freeze the instance and not place it. The zero step
    // takes no time but works out the first position, and an emitter with no start delay and no
    // first wait emits at once.
    mAdvancing = 1;
    Update(0.0f);
    if (c.mPlaySound && c.mSound != nullptr && c.mSound->GetSampleID() != RTSSound::kNoSample) PlaySound(0);
    mPersistent = 1;
}

uint32_t RTSEffectInstance::Update(float elapsed)
{
    if (mEffect == nullptr) return kFinished;
    const float dt = elapsed * mTimeScale;
    // Time left over when the delay runs out is not added to the age: a delay of 30 and a step of
    // 50 end the delay, and the age starts from 0 at the next call. A delay drawn below zero
    // counts as none.
    if (mDelayLeft > 0.0f) {
        mDelayLeft -= dt;
        return kRunning;
    }
    mAge += dt;
    // An age equal to the duration still runs, with a life fraction of exactly 1. Endless
    // instances go on and their fraction grows past 1.
    if (mAge > mDuration && !mEffect->mEndless) return kFinished;
    // The age above goes on counting while the motion stands still. mFrozen makes PrepareDrawing
    // refuse once, and that call sets mAdvancing again, so the next Update moves the instance.
    if (!mAdvancing) {
        mFrozen = 1;
        return kRunning;
    }
    return Advance(dt);
}

uint32_t RTSEffectInstance::Advance(float dt)
{
    const RTSEffect& c = *mEffect;
    const float t = mAge / mDuration;
    // Steps are in milliseconds; speeds and accelerations are per second.
    const float s = dt * 0.001f;
    uint32_t result = kRunning;
    bool inView = true;
    bool impact = false;

    // Model frames; a class without a model or frames has nothing to play.
    if (c.mDrawModel && c.mAnimateModel) {
        const GEModel* model = GetEffectModel();
        const uint32_t frames = model != nullptr ? uint32_t(model->GetFrameCount()) : 0;
        if (frames != 0) {
            // A frame time of 0 gives a cycle of 1, which holds the model at frame 0. With 8
            // frames of 100 the cycle is 800, and a clock of 250 gives 2.5: frame 2, blended
            // halfway to the next.
            const uint32_t cycle = c.mFrameTime == 0 ? 1 : frames * c.mFrameTime;
            mFrameClock += uint32_t(std::floor(std::fabs(dt) + 0.5f));
            if (mFrameClock >= cycle) mFrameClock -= cycle;
            // One subtraction is enough for a normal step. After a very long one the clock is held
            // at the end of the cycle: 2000 becomes 1200 and then 799, which shows the last frame.
            if (mFrameClock >= cycle) mFrameClock = cycle - 1;
            const float p = float(mFrameClock) / float(cycle) * float(frames);
            mFrame = uint32_t(std::floor(p));
            mFrameBlend = c.mInterpolateFrames ? p - float(mFrame) : 0.0f;
        }
    }
    // A finished result does not cut the step short, and nothing below sets it back, so the last
    // step still moves and emits.
    if (c.mEndWithUnit && IsUnitDestroyed(0)) result = kFinished;
    if (c.mEndWhenHealed && IsUnitHealed(0)) result = kFinished;

    // Fixed geometry skips the whole motion block: its position stays as it was, and it counts as
    // in view and without impact.
    if (c.mGeometryKind == 0 || c.mMovingGeometry) {
        if (!c.mAttached) {
            GEVector a(0.0f, 0.0f, -mFallAcceleration);
            if (mWindFactor != 0.0f) {
                const GEVector* wind = GetWind();
                a += GEVector(wind->GetX() * mWindFactor, wind->GetY() * mWindFactor, wind->GetZ() * mWindFactor);
            }
            if (mDragFactor != 0.0f)
                a += GEVector(-mDragFactor * mVelocity.GetX(), -mDragFactor * mVelocity.GetY(),
                              -mDragFactor * mVelocity.GetZ());
            // The velocity is changed first and the position then uses the new value, so swapping
            // the two steps would alter the paths.
            if (!IsZero(a)) mVelocity += GEVector(a.GetX() * s, a.GetY() * s, a.GetZ() * s);
            if (!IsZero(mVelocity))
                mLocalPosition = GE3DPoint(mLocalPosition.GetX() + mVelocity.GetX() * s,
                                           mLocalPosition.GetY() + mVelocity.GetY() * s,
                                           mLocalPosition.GetZ() + mVelocity.GetZ() * s);
        } else {
            // Passes the current position in, so it stays in force if the call leaves it
            // unwritten. An attached instance ignores velocity, wind and drag.
            GE3DPoint at = mLocalPosition;
            GetUnitAttachmentPoint(0, at);
            mLocalPosition = at;
        }
        if (mSpinStart != 0.0f || mSpinEnd != 0.0f) {
            const float rate = Blend(mSpinStart, mSpinEnd, c.mSpin.mCurve, t);
            // With absolute spin the curve gives the angle itself, times 0.75; otherwise it is a
            // rate added up over time.
            mSpinAngle = c.mAbsoluteSpin ? 0.75f * rate : mSpinAngle + rate * s;
        }
        GE3DPoint o(Blend(mOffsetXStart, mOffsetXEnd, c.mOffsetX.mCurve, t),
                    Blend(mOffsetYStart, mOffsetYEnd, c.mOffsetY.mCurve, t),
                    Blend(mOffsetZStart, mOffsetZEnd, c.mOffsetZ.mCurve, t));
        if (mOffsetSpinStart != 0.0f || mOffsetSpinEnd != 0.0f) {
            const float rate = Blend(mOffsetSpinStart, mOffsetSpinEnd, c.mOffsetSpin.mCurve, t);
            mOffsetAngle += rate * s;
            GETransformation turn;
            turn.SetFastOrientationYPR(c.mOrientation.GetYaw(), c.mOrientation.GetPitch() + kPi / 2.0f,
                                       c.mOrientation.GetRoll() + mOffsetAngle);
            GE3DPoint turned;
            // The reordered axes here and the quarter turn added to the pitch above belong
            // together and have to change as a pair.
            turn.ApplyWithoutTranslation(GE3DPoint(o.GetX(), o.GetZ(), -o.GetY()), turned);
            o = turned;
        }
        {
            GE3DPoint turned;
            OrientOffset(mLocalPosition, o, turned);
            o = turned;
        }
        // The offset is added to a copy, so it does not build up in mLocalPosition from step to
        // step.
        mWorldPosition = GE3DPoint(mLocalPosition.GetX() + o.GetX(), mLocalPosition.GetY() + o.GetY(),
                                   mLocalPosition.GetZ() + o.GetZ());
        if (!c.mAttached) {
            const float size = Blend(mSizeStart, mSizeEnd, c.mSize.mCurve, t);
            // Snapping comes before the collision tests, which then see the corrected position.
            if (c.mFollowGround) SnapToGround(mWorldPosition, size * mGroundFactor);
            if (c.mHitsGround) {
                impact = CollideWithTerrain(mWorldPosition, size * mGroundFactor);
                if (impact && c.mEndOnGround) result = kFinished;
            }
            if (c.mHitsUnit) {
                impact = CollideWithUnit(1, mWorldPosition);
                if (impact && c.mEndOnUnit) result = kFinished;
            }
        }
        inView = IsInViewArea();
    }
    UpdatePlacement();
    if (c.mEmitter) Emit(dt, t, inView, impact);
    // Takes effect at the next Update, which stops moving an instance out of view unless its class
    // keeps it going.
    mAdvancing = inView || c.mAlwaysInView;
    mFrozen = 0;
    return result;
}

// Emits at most once per call, when the wait is over or when an impact forces it, and then sets
// the next wait. The wait is set again even when the instance is out of view and no children are
// made.
void RTSEffectInstance::Emit(float dt, float t, bool inView, bool impact)
{
    const RTSEffect& c = *mEffect;
    if (c.mUpdateKind == 2) dt = std::min(dt, 1000.0f);
    mEmitCountdown -= dt;
    if (mEmitCountdown > 0.0f && !(c.mEmitOnImpact && impact)) return;
    ++mEmissionEvents;
    const float r = R();
    int64_t count = 0;
    if (c.mEmitCount.mCurve == kCurveConstant) {
        // The fraction is cut off: 5 with a range of 4 and r = -0.3 gives 3.8 and so 3. A count of
        // zero or less makes no children.
        count = int64_t(std::trunc(double(c.mEmitCount.mStart) + double(r) * double(c.mEmitCount.mStartRange)));
    } else {
        const double f = RTSEffectCurveFactor(c.mEmitCount.mCurve, t);
        // Base and range are cut to whole numbers separately before the draw: from 2 to 5 at a
        // factor of 0.5 the base is 3, not 3.5.
        const double base = std::trunc((1.0 - f) * c.mEmitCount.mStart + f * c.mEmitCount.mEnd);
        const double range = std::trunc((1.0 - f) * c.mEmitCount.mStartRange + f * c.mEmitCount.mEndRange);
        count = int64_t(std::trunc(base + double(r) * range));
    }
    float distance = 1.0f;
    if (inView || c.mEmitUnseen) {
        if (c.mDistanceScaledEmission) {
            if (!GetDistanceToUnit(1, mWorldPosition, distance)) distance = 1.0f;
            // Lifts small distances and meets the unchanged values at 1: 0.5 becomes 0.8 and 0
            // becomes 0.6, so the speed does not fall to nothing close by.
            if (distance < 1.0f) distance = (distance + 1.5f) * 0.4f;
        }
        if (count > 0) {
            // Each repeat makes one of every child class, so a count of 10 at a detail factor of
            // 0.625 gives 6 rounds, and with 3 child classes 18 children. At least one round is
            // left however small the factor is.
            const int64_t repeats = std::max<int64_t>(1, int64_t(std::nearbyint(double(count) * mDetailFactor)));
            for (int64_t n = 0; n < repeats; ++n) {
                for (uint32_t i = 0; i < c.mChildren.size(); ++i) {
                    float speed = 0.0f;
                    const RTSEffectAnimatedFloat& e = c.mEmitSpeed;
                    if (e.mCurve == kCurveConstant) {
                        speed = e.mStart + R() * e.mStartRange;
                    } else {
                        const float f = RTSEffectCurveFactor(e.mCurve, t);
                        speed = ((1.0f - f) * e.mStart + f * e.mEnd) + R() * ((1.0f - f) * e.mStartRange + f * e.mEndRange);
                    }
                    if (c.mDistanceScaledEmission) speed *= distance;
                    // The velocity starts along +z and is turned by the random spread, then by the
                    // class orientation, then by the orientation mode. Turns do not commute, so
                    // the order has to stay.
                    GEVector v(0.0f, 0.0f, speed);
                    if (c.mSpread != 0.0f) {
                        const float yaw = R() * c.mSpread * kTwoPi;
                        const float pitch = R() * c.mSpread * kTwoPi;
                        const float roll = R() * c.mSpread * kTwoPi;
                        GETransformation turn;
                        turn.SetFastOrientationYPR(yaw, pitch, roll);
                        GEVector turned;
                        turn.Apply(v, turned);
                        v = turned;
                    }
                    if (!c.mNoOrientation) {
                        GETransformation turn;
                        turn.SetFastOrientationYPR(c.mOrientation.GetYaw(), c.mOrientation.GetPitch(),
                                                   c.mOrientation.GetRoll());
                        GEVector turned;
                        turn.Apply(v, turned);
                        v = turned;
                    }
                    {
                        GEVector turned;
                        OrientVector(mWorldPosition, v, turned);
                        v = turned;
                    }
                    EmitChild(i, 1.0f, v);
                }
            }
        }
    }
    const RTSEffectAnimatedInteger& interval = c.mEmitInterval;
    if (interval.mCurve == kCurveConstant) {
        // Added to the countdown and not assigned, so the overshoot shortens the next wait: -30
        // and an interval of 200 give 170. After an early impact the rest of the old wait is added
        // on top.
        mEmitCountdown += float(double(interval.mStart) + double(R()) * double(interval.mStartRange));
    } else {
        const float f = RTSEffectCurveFactor(interval.mCurve, t);
        mEmitCountdown += (1.0f - f) * float(interval.mStart) + f * float(interval.mEnd);
        mEmitCountdown += R() * ((1.0f - f) * float(interval.mStartRange) + f * float(interval.mEndRange));
    }
    if (c.mDistanceScaledEmission && distance != 0.0f) mEmitCountdown /= distance;
    // Less detail means longer waits: a factor of 1 leaves the wait alone, and 0.25 stretches it
    // by 0.75 * 1.5 + 1 = 2.125.
    mEmitCountdown *= (1.0f - mDetailFactor) * 1.5f + 1.0f;
    // Missed emissions are not made up for: a countdown of -500 with an interval of 200 would
    // leave -300 and becomes 0, which gives one emission at the next call.
    mEmitCountdown = std::max(mEmitCountdown, 0.0f);
}

// Returns 0 with the counts set when there is something to draw, and 9 with nothing to draw. Both
// paths set mAdvancing, so asking for a drawing is what restarts an instance that stopped out of
// view.
long RTSEffectInstance::PrepareDrawing(uint32_t& primitives, uint32_t& vertices)
{
    primitives = vertices = 0;
    if (mEffect == nullptr || mFrozen || mDelayLeft > 0.0f || !mEffect->mVisible) {
        mAdvancing = 1;
        return 9;
    }
    const RTSEffect& c = *mEffect;
    mDrawPosition = mWorldPosition;
    mDrawFrame = mFrame;
    mDrawFrameBlend = mFrameBlend;
    const uint32_t now = mClock != nullptr ? mClock->mCurrentTime : 0;
    // Update kind 1 follows the clock and not the age: a duration of 2500, an expiry at 3500 and a
    // time of 2000 give (2500 - 1500) / 2500 = 0.4. The difference is taken in 64 bits, so a time
    // past the expiry gives a negative number and does not wrap.
    if (c.mUpdateKind == 1 && mExpiryTime != 0xFFFFFFFFu)
        mLifeFraction = (mDuration - float(int64_t(mExpiryTime) - int64_t(now))) / mDuration;
    else if (c.mUpdateKind == 1)
        mLifeFraction = float(now - mCreationTime) / mDuration;
    else
        mLifeFraction = mAge / mDuration;
    mAngles.SetRoll(mSpinAngle);
    if (mShakeStrength != 0.0f) {
        const float d2 = GetSortDistance(8);
        if (d2 < mShakeRadiusSquared) {
            const float t = mLifeFraction;
            // The cosine equals sin(3 pi t), one and a half swings that start and end at zero. The
            // swing fades with age and with distance from the source: at t = 1/6 it peaks, with
            // 5/6 of the strength left by age.
            AddCameraShake((1.0f - t) * (1.0f - d2 / mShakeRadiusSquared) * std::cos(kPi / 2.0f - 3.0f * kPi * t) *
                           mShakeStrength);
        }
    }
    // Billboard mode 2 leaves mTransformation as it was.
    if (c.mBillboardMode != 2) {
        const uint32_t mode = c.mOrientationMode;
        if (mode == 1 || mode >= 4) {
            GetUnitTransformation(mode == 1 ? 0 : 1, mTransformation);
        } else if (mode == 2) {
            float yaw = 0.0f, pitch = 0.0f;
            GetDirectionToUnit(1, mDrawPosition, yaw, pitch);
            mTransformation.SetFastOrientationYPR(yaw, pitch, 0.0f);
        } else if (mode == 3) {
            // A resting instance gets no turn here, since VelocityAngles would give -pi/2 for both
            // angles.
            if (IsZero(mVelocity)) {
                mTransformation.MakeIdentity();
            } else {
                float yaw = 0.0f, pitch = 0.0f;
                VelocityAngles(mVelocity, yaw, pitch);
                mTransformation.SetFastOrientationYPR(yaw, pitch, 0.0f);
            }
        }
    }
    mAdvancing = 1;
    // Without special geometry the instance counts as two primitives with six vertices, and no
    // geometry is built for it.
    if (c.mGeometryKind == 0) {
        primitives = 2;
        vertices = 6;
        return 0;
    }
    // Moving geometry is updated at each call that gets this far. Fixed geometry is built while
    // mGeometryBuilt is clear, as Initialize leaves it.
    if (c.mMovingGeometry)
        UpdateGeometry();
    else if (!mGeometryBuilt)
        BuildGeometry();
    primitives = mPrimitiveCount;
    vertices = mVertexCount;
    return primitives != 0 && vertices != 0 ? 0 : 9;
}

// The first matching test wins, so the order is part of the result: placement comes before
// geometry, geometry before the model, and the height decides last. An instance without a class
// gets 4, the same as a plain one at or above zero height.
uint32_t RTSEffectInstance::GetDrawLayer() const
{
    if (mEffect == nullptr) return 4;
    const RTSEffect& c = *mEffect;
    if (c.mPlacement != 0) return 5;
    if (c.mGeometryKind != 0) {
        if (mGroundLayer) return 2;
        return c.mGeometryKind == 2 || c.mGeometryKind == 4 ? 1 : 0;
    }
    const bool above = mWorldPosition.GetZ() >= 0.0f;
    if (c.mDrawModel && c.mModel != nullptr) return above ? 7 : 6;
    return above ? 4 : 3;
}
