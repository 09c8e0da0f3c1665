/*
 * Turns a unit's state code and remaining time into its pose, scale and opacity for the frame.
 * RTSPrepareTechniqueParameters copies the state into the parameters, then trees get a fall pose
 * and other units a fade. Times count down in milliseconds, so most formulas run towards their end
 * value as the time reaches 0.
 */
#include "halvenmoor/render/RTSStateAnimation.h"

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPiOver64 = 0.049087387f;
constexpr float kTwoPi = 6.2831855f;

// Uses sin(x) = cos(pi/2 - x), so the fast cosine serves for both.
float FastSin(float x) { return UMFastCosFullFunction(kHalfPi - x); }

float Heading(const RTSUnitParameters& p)
{
    const float* m = p.mTransformation.GetData();
    return UMArcTan2(m[1], m[0]);
}

} // namespace

// Scale and pitch are always written, but yaw and offset only in some states, so the caller must
// initialize both.
void RTSComputeTreeFallPose(const RTSUnitParameters& p, float& scale, float& yaw, float& pitch, float& offset)
{
    scale = 1.0f;
    pitch = 0.0f;
    const float t = float(int32_t(p.mRemainingStateTime));
    switch (p.mStateCode) {
    case krtsTreeStruck: {
        const float x = t * 0.001f;
        // The cube lets the shaking die out: 500 ms before the end x is 0.5, the sine is 1 and the
        // pitch is 0.125 * pi/64, about 0.006 radians.
        pitch = kPiOver64 * x * x * x * (2.0f * FastSin(kPi * x) - 1.0f);
        break;
    }
    case krtsTreeFalling: {
        // f runs from 0 to 1 over 6000 ms. The pitch follows its cube, so the tree tips slowly at
        // first: halfway, it has covered an eighth of the quarter turn. The yaw below follows f
        // itself.
        const float f = 1.0f - t * (1.0f / 6000.0f);
        pitch = kHalfPi * f * f * f;
        float h = Heading(p);
        if (h < 0.0f) h += kTwoPi;
        float d = p.mFallDirection;
        if (h >= d + kPi) d += kTwoPi;
        yaw = (1.0f - f) * h + f * d;
        break;
    }
    case krtsTreeSettling:
        // Rocks about the lying position with a swing that shrinks to nothing: at 2625 ms left the
        // pitch is about 0.043 above pi/2, at 375 ms about 0.006 below it.
        pitch = kHalfPi - FastSin(kPi * t * (1.0f / 750.0f)) * (t * (1.0f / 3000.0f)) * kPiOver64;
        yaw = p.mFallDirection;
        break;
    case krtsTreeLying:
        pitch = kHalfPi;
        yaw = p.mFallDirection;
        break;
    case krtsTreeSinking: {
        pitch = kHalfPi;
        yaw = p.mFallDirection;
        const float k = 1.0f - t * (1.0f / 6000.0f);
        // Sinks by up to one unit, slowly at first: with 3000 ms left, k is 0.5 and the offset
        // -0.125.
        offset = -(k * k * k);
        break;
    }
    default: break;
    }
}

void RTSAnimateTree(RTSUnitParameters& p, bool animate)
{
    float yaw = Heading(p);
    float scale = 1.0f, pitch = 0.0f, offset = 0.0f;
    if (p.mStateCode > 0 && p.mStateCode < 10) RTSComputeTreeFallPose(p, scale, yaw, pitch, offset);
    // Without animation the tree stands upright at its own height but keeps the yaw of its state.
    if (!animate) {
        pitch = 0.0f;
        offset = 0.0f;
    }
    GE3DPoint at = p.mTransformation.GetPosition();
    p.mTransformation.SetPosition(at.GetX(), at.GetY(), at.GetZ() + offset);
    p.mTransformation.SetOrientationYPR(yaw, pitch, 0.0f);
    // Varies tree size by unit ID in eleven steps from 1.0 to 1.25; ID 13 gives 1.05. The scale
    // and the height offset build on the values already in p, so p must be filled afresh before
    // each call.
    p.mModelScale = scale * p.mModelScale * (1.0f + float(p.mUnitID % 11) * 0.025f);
}

void RTSAnimateFade(RTSUnitParameters& p)
{
    if (p.mStateCode != krtsUnitFading) return;
    const int32_t duration = int32_t(p.mStateDuration);
    // A zero duration counts as fully faded and avoids the division below. Otherwise 500 ms left
    // of 2000 gives an alpha of 1 - 1500/2000 = 0.25.
    if (duration == 0) {
        p.mFadeAlpha = 0.0f;
        return;
    }
    const int32_t elapsed = int32_t(uint32_t(duration) - p.mRemainingStateTime);
    p.mFadeAlpha = 1.0f - float(elapsed) / float(duration);
}

void RTSApplyStateAnimation(RTSUnitParameters& p, bool animate)
{
    if (p.mDescriptor != nullptr && p.mDescriptor->mIsTree != 0) RTSAnimateTree(p, animate);
    else RTSAnimateFade(p);
}

void RTSPrepareTechniqueParameters(RTSUnitParameters& p, const RTSTechniqueSource& s, bool animate)
{
    // The state fields must be copied before RTSApplyStateAnimation, which reads them from p.
    p.mStateCode = s.mStateCode;
    p.mRemainingStateTime = uint32_t(s.mRemainingTime);
    p.mStateDuration = uint32_t(s.mDuration);
    p.mFallDirection = s.mFallDirection;
    p.mWallMask = s.mWallMask;
    p.mHighlightStartTime = s.mHighlightStartTime;
    if (s.mGroundHeight < 0.0f) p.mUnderWater = 1;
    RTSApplyStateAnimation(p, animate);
}
