/*
 * Applies the rules for one unit's render record to values the caller has gathered: brightness,
 * fades, drawn height, shadow, reflection, moving parts, and where the record is filed. State from
 * an earlier frame comes in only through the saved fade, and apart from filing, results go into
 * the arguments or the return value. Order matters: the combined fade alpha feeds both the shadow
 * mode and the choice of filing, the chosen filing drives ZVFileRecord, and the record's travel
 * must be set before ZVFillRecordParts, which turns wheels and treads by it.
 */
#include "halvenmoor/render/ZVUnitRecordRules.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/ZVRenderObject.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/units/RTSAnimatedParts.h"

float ZVApproach(float current, float target, uint32_t elapsedMs)
{
    const float step = float(elapsedMs) / 1000.0f;
    // Within one step the target itself is returned, so the value neither overshoots nor swings
    // around it. With 100 ms the step is 0.1: 0.5 towards 1 gives 0.6, and 0.95 gives exactly 1.
    // ZVIsReflectedInWater relies on that exact 1.
    if (std::fabs(current - target) <= step) return target;
    return current > target ? current - step : current + step;
}

void ZVSmoothRecordBrightness(RTSUnitParameters& record, float target, bool incremental, const ZVROSavedFade* saved,
                              uint32_t frameTime, uint32_t elapsedMs)
{
    record.mBrightness = target;
    if (!incremental) {
        record.mFirstSeenTime = 0;
        return;
    }
    if (saved != nullptr) {
        record.mFirstSeenTime = saved->mFirstSeenTime;
        record.mBrightness = ZVApproach(saved->mBrightness, target, elapsedMs);
    } else {
        record.mFirstSeenTime = frameTime;
    }
}

float ZVComputeFadeInFactor(uint32_t frameTime, uint32_t firstSeen, bool noFadeClass, bool simple,
                            bool hasCompletionTime, int64_t gameTimeMs, int64_t completionTimeMs)
{
    // Unsigned subtraction keeps the age right when the millisecond clock wraps. A first-seen time
    // later than the frame gives a huge age, which counts as fully faded in.
    const uint32_t age = frameTime - firstSeen;
    if (age > 500 || noFadeClass) return 1.0f;
    if (!simple && hasCompletionTime && gameTimeMs - completionTimeMs <= 1500) return 1.0f;
    return float(age) / 500.0f;
}

void ZVTurnToCamera(GETransformation& transformation, float cameraHeading, bool tilt)
{
    float pitch = 0.0f;
    if (tilt) {
        GEVector forward(0.0f, 0.0f, 0.0f);
        // The climb has to be read before SetOrientationYPR below replaces the orientation it
        // comes from.
        transformation.Apply(GEVector(0.0f, 1.0f, 0.0f), forward);
        const float x = forward.GetX(), y = forward.GetY(), z = forward.GetZ();
        const float length = std::sqrt(x * x + y * y + z * z);
        // A scaled transformation must not take the climb past straight up.
        const float up = length > 0.0f && std::isfinite(length) ? std::clamp(z / length, -1.0f, 1.0f) : 0.0f;
        // This equals arcsin(up): a level direction gives arccos(0) - pi/2 = 0, and straight up
        // gives pi - pi/2 = pi/2.
        pitch = std::acos(-up) - 1.5707964f;
    }
    transformation.SetOrientationYPR(cameraHeading, pitch, 0.0f);
}

float ZVComputeDimmedAlpha(const ZVDimmingFacts& f)
{
    if (!f.mDimmed || f.mRotting || !f.mSeeThrough || f.mEditorView || f.mFogOff) return 1.0f;
    // An unfinished unit counts as opaque here, so it comes out at 1 whatever its opacity.
    float alpha = f.mConstructionComplete ? f.mOpacity : 1.0f;
    if (f.mSeenByLocal) return 1.0f;
    static const float kSpan = 1.0f - 0.4f;
    // Stretches 0.4..1 to 0..1: opacity 0.7 gives 0.5, and 0.4 or less ends at 0 after the clamp.
    alpha = (alpha - 0.4f) / kSpan;
    return std::clamp(alpha, 0.0f, 1.0f);
}

float ZVComputeNearCameraFade(float bottom, float nearDistance, float farDistance, bool& nearFade)
{
    nearFade = false;
    const float span = farDistance - nearDistance;
    // Written as a negation so that a NaN span also returns 1; the depth test below does the same
    // for a NaN depth.
    if (!(span > 0.0f)) return 1.0f;
    float f = (bottom - nearDistance) / span;
    if (!(f < 0.5f)) return 1.0f;
    nearFade = true;
    // Rescaled so the fade meets 1 at the halfway point without a jump. With near 10 and far 110,
    // a bottom at 35 gives 0.25 and then 0.5, while one at 60 does not fade.
    f = f / 0.5f;
    return f < 0.0f ? 0.0f : f;
}

float ZVComputeConstructionHeight(float z, float hitPointFraction, float modelHeight, const ZVROSavedFade* saved,
                                  uint32_t elapsedMs)
{
    // For example, z 5, a quarter of the hit points and height 8 give 5 - 0.75 * 8 = -1.
    const float target = z - (1.0f - hitPointFraction) * modelHeight;
    // A flat model has nothing to rise by (and nothing to divide by).
    if (!(modelHeight > 0.0f) || saved == nullptr || saved->mHeightValid == 0) return target;
    const float reached = saved->mHeightReached;
    // Only a rise is smoothed; a target at or below the reached height is taken at once. The step
    // shrinks with the remaining gap: 100 ms with a gap of 4 on a height of 8 rises 0.003 * 0.5 *
    // 100 = 0.15.
    if (reached < saved->mUnadjustedHeight && reached < target)
        return reached + float(elapsedMs) * 0.00003f * ((target - reached) / modelHeight) * 100.0f;
    return target;
}

void ZVApplyRotting(uint32_t decayMode, int32_t remainingMs, int32_t durationMs, float& z, float& fadeAlpha)
{
    if (durationMs == 0) return;
    const float t = float(remainingMs) / float(durationMs);
    float u = 1.0f - t;
    if (decayMode == 1) {
        // The eighth power holds the change back: about 0.004 at half time, 0.43 at nine tenths.
        // The test covers a remaining time longer than the duration.
        z -= u < 0.0f ? 0.0f : std::pow(u, 8.0f);
    } else if (decayMode == 2) {
        if (u < 0.0f) u = 0.0f;
        float factor = std::clamp(1.0f - std::pow(u, 8.0f), 0.0f, 1.0f);
        if (factor < 0.0001f) factor = 0.0f;
        // Multiplied in, so fades already applied to the alpha are kept.
        fadeAlpha *= factor;
    }
}

bool ZVIsFlyingKind(int32_t kind)
{
    switch (kind) {
    case 3: case 7: case 17: case 26: case 28:
        return true;
    default:
        return false;
    }
}

bool ZVIsWaterBorneKind(int32_t kind)
{
    switch (kind) {
    case 4: case 10: case 14: case 18: case 20: case 21: case 22: case 27:
        return true;
    default:
        return false;
    }
}

uint32_t ZVChooseShadowMode(const ZVShadowModeFacts& f)
{
    uint32_t mode = std::min<uint32_t>(f.mShadowQuality, 3);
    if (mode > 1 && !f.mCanStencil) mode = 1;
    if (mode == 0) return 0;
    if (mode >= 2) {
        // Cases that rule out a volume fall back to the ground shadow. Quality 2 gives volumes
        // only to buildings without class flag 26; quality 3 gives them to other units as well.
        if (f.mSimple || !f.mShadowVolume || f.mFamilyCode == 18 || ZVIsWaterBorneKind(f.mClassKind) ||
            f.mFadeAlpha < 0.01f || f.mMovieMode)
            mode = 1;
        else if (mode == 2 && (!f.mBuilding || f.mClassFlag26))
            mode = 1;
    }
    // Must follow the fallbacks above, so that a unit demoted to mode 1 without a shadow model, or
    // with shadow scale 0, ends with no shadow.
    if (mode == 1 && (!f.mHasShadowModel || f.mShadowScale == 0.0f)) mode = 0;
    if (f.mClassKind == 25 && f.mClassId != 507 && f.mAnimation == 11) mode = 0;
    return mode;
}

bool ZVIsReflectedInWater(const ZVReflectionFacts& f)
{
    if (!f.mRenderReflections || !f.mDescriptorReflects || !f.mClassReflects) return false;
    if (f.mBrightness != 1.0f || f.mWaterLevel == 0.0f) return false;
    // At zoom 0.85 or more both the active grid and the reflecting cell are needed; below that
    // neither is consulted.
    if (f.mCameraZoom >= 0.85f && (!f.mGridActive || !f.mCellReflects)) return false;
    if (f.mClassKind == 0 && f.mZ < -1.0f) return false;
    return true;
}

bool ZVStandsReflected(uint32_t terrainKind, bool modelReflects, bool destroyedCounts, float hitPointFraction)
{
    if (terrainKind != 1 && terrainKind != 10) return false;
    return modelReflects || (destroyedCounts && hitPointFraction == 0.0f);
}

ZVRecordFiling ZVChooseRecordFiling(float fadeAlpha, float seeThroughOpacity, bool mainPass, bool reflected,
                                    uint32_t shadowMode)
{
    ZVRecordFiling out;
    if (fadeAlpha < 1.0f || seeThroughOpacity < 1.0f) {
        // Outside the main pass a translucent record gets no bucket and goes only into the
        // see-through list.
        if (mainPass) out.mBucket = kzvBucketSeeThrough;
        out.mSeeThroughList = true;
    } else {
        out.mBucket = mainPass ? kzvBucketOpaque : kzvBucketSeparate;
    }
    out.mReflectionList = reflected;
    if (shadowMode == 1) out.mShadowBucket = kzvBucketGroundShadow;
    else if (shadowMode == 2 || shadowMode == 3) out.mShadowBucket = kzvBucketShadowVolume;
    return out;
}

void ZVFileRecord(RTSUnitParameters& record, const ZVRecordFiling& filing, GETexture* modelTexture,
                  GETexture* shadowTexture, float depth, uint32_t presentedFrames)
{
    // Buckets and lists are handed the record's address, not a copy.
    if (filing.mBucket >= 0) ZVAddToTechniqueBucket(uint32_t(filing.mBucket), modelTexture, &record, depth, presentedFrames);
    if (filing.mSeeThroughList && gSeeThroughList != nullptr) gSeeThroughList->Insert(&record, depth);
    if (filing.mReflectionList && gReflectionList != nullptr) gReflectionList->Insert(&record, depth);
    if (filing.mShadowBucket == int32_t(kzvBucketGroundShadow))
        ZVAddToTechniqueBucket(kzvBucketGroundShadow, shadowTexture, &record, depth, presentedFrames);
    else if (filing.mShadowBucket == int32_t(kzvBucketShadowVolume))
        ZVAddToTechniqueBucket(kzvBucketShadowVolume, nullptr, &record, depth, presentedFrames);
}

double ZVAdvanceTravel(const ZVROSavedFade* saved, float x, float y, float forwardX, float forwardY)
{
    if (saved == nullptr) return 0.0;
    const double dx = double(x) - double(saved->mPlaceX), dy = double(y) - double(saved->mPlaceY);
    const double step = std::sqrt(dx * dx + dy * dy);
    // A jump adds nothing, so wheels and treads do not spin when a unit is placed elsewhere.
    if (!std::isfinite(step) || step > double(kzvLongestPartStep)) return saved->mTravel;
    // The dot product counts only movement along the facing: a sideways step adds 0. The facing is
    // expected to have length 1, since its length scales the distance.
    const double along = dx * double(forwardX) + dy * double(forwardY);
    const double travel = saved->mTravel + (std::isfinite(along) ? along : 0.0);
    return std::isfinite(travel) ? travel : 0.0;
}

namespace {

constexpr double kTwoPi = 6.283185307179586;

// An angle in [-pi, pi); 0 when it is not finite.
float WrappedAngle(double a)
{
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a + kTwoPi / 2.0, kTwoPi);
    // fmod keeps the sign of its dividend, so a negative remainder needs one more turn. An angle
    // of 3.5 comes out as about -2.783.
    if (a < 0.0) a += kTwoPi;
    const float out = float(a - kTwoPi / 2.0);
    // Rounding to float can lift a value just under pi onto pi, which belongs to the other end of
    // the range.
    return out < float(kTwoPi / 2.0) ? out : -float(kTwoPi / 2.0);
}

// The fraction in [0, 1); 0 when it is not finite.
float Fraction(double v)
{
    if (!std::isfinite(v)) return 0.0f;
    const double f = v - std::floor(v);
    const float out = float(f);
    // A tiny negative input such as -1e-12 has a fraction that rounds to 1.0f; it becomes 0 to
    // keep the range half open.
    return out < 1.0f ? out : 0.0f;
}

} // namespace

void ZVFillRecordParts(RTSUnitParameters& record, const RTSModelParts& parts, const std::vector<float>& turretYaws,
                       uint32_t timeMs, float drawnScale)
{
    // A reused record still holds its former parts. Models and values are pushed in pairs, so the
    // same index in both lists means the same part.
    for (RTSUnitPartList& list : record.mParts) {
        list.mValues.clear();
        list.mModels.clear();
    }
    const double seconds = double(timeMs) * 0.001;
    // A scale that is not finite becomes 0, which leaves wheels and treads at 0 through the size
    // tests below.
    const double scale = std::isfinite(drawnScale) ? double(drawnScale) : 0.0;
    RTSUnitPartList& turrets = record.mParts[0];
    for (size_t i = 0; i < parts.mTurrets.size(); ++i) {
        turrets.mModels.push_back(parts.mTurrets[i].mModel);
        turrets.mValues.push_back(i < turretYaws.size() ? WrappedAngle(double(turretYaws[i])) : 0.0f);
    }
    RTSUnitPartList& orbitals = record.mParts[1];
    for (const RTSOrbital& o : parts.mOrbitals) {
        orbitals.mModels.push_back(o.mModel);
        orbitals.mValues.push_back(WrappedAngle(double(o.mAngularSpeed) * seconds));
    }
    RTSUnitPartList& wheels = record.mParts[2];
    for (const RTSWheel& w : parts.mWheels) {
        const double radius = double(w.mRadius) * scale;
        wheels.mModels.push_back(w.mModel);
        // At radius 0.5, a travel of 2 gives -4 radians, wrapped to about 2.283.
        wheels.mValues.push_back(radius > 0.0 ? WrappedAngle(-record.mTravel / radius) : 0.0f);
    }
    RTSUnitPartList& treads = record.mParts[3];
    for (const RTSTread& t : parts.mTreads) {
        const double length = double(t.mLength) * scale;
        treads.mModels.push_back(t.mModel);
        // A travel of 3 at scroll speed 1 over length 2 gives 1.5, so offset 0.5; backward travel
        // also lands in [0, 1).
        treads.mValues.push_back(length > 0.0 ? Fraction(record.mTravel * double(t.mScrollSpeed) / length) : 0.0f);
    }
}
