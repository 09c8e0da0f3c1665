/*
 * Gives four special looks their shader constants, render states and texture stages on top of the
 * shared unit drawing. The cloaked and highlighted looks only supply state objects and go through
 * RTSUnitTechnique::Draw, while the burning and reflected looks have a Draw of their own that
 * poses the model, sets the states, draws, and adds the wall pieces. Where a Prepare step changes
 * the unit's record or hides models, its Restore step must follow before anything else draws,
 * since other techniques use the same record and models.
 */
#include "halvenmoor/render/RTSUnitPassTechniques.h"

#include <cmath>

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegree = 0.017453292f;

RTSCloakShimmer sShimmer;

// Both Draw methods below return on a false result before they have changed any state, so no
// Restore call is owed. A scale or opacity that is not a number fails the comparisons too.
bool Drawable(const RTSUnitParameters& p, const GEModel* model)
{
    return model != nullptr && p.mModelScale > 0.0f && p.mFadeAlpha > 0.0f;
}

} // namespace

// ------------------------------------------------------------ cloaked

RTSCloakShimmer& RTSGetCloakShimmer() { return sShimmer; }

void RTSUpdateCloakShimmer(uint32_t time)
{
    if (time == sShimmer.mTime) return;
    // One degree per 5 ms, so a full turn takes 1800 ms. The range is -180 to 179 degrees: time
    // 1350 gives 270 - 180 = 90 degrees. The cast to a signed type comes before the subtraction,
    // or the first half turn would wrap.
    const float angle = float(int32_t((time / 5) % 360) - 180) * kDegree;
    // cos(pi/2 - angle) is the sine, so yaw follows pi times the sine and pitch pi times the
    // cosine of the same angle. At 90 degrees yaw is about pi and pitch about 0.
    const float yaw = UMFastCosFullFunction(kHalfPi - angle) * kPi;
    const float pitch = (angle == 0.0f ? 1.0f : UMFastCosFullFunction(angle)) * kPi;
    GETransformation orientation;
    orientation.SetOrientationYPR(yaw, pitch, 0.0f);
    orientation.Apply(GEVector(0.0f, 1.0f, 0.0f), sShimmer.mVector);
    sShimmer.mTime = time;
}

long RTSCUTQuality100PrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                                              uint32_t colorMode, uint32_t secondPass,
                                                              uint32_t passIndex)
{
    // The inherited states come first, so that the alpha reference, vertex shader and constants
    // set below have the last word.
    RTSNUTQuality25PrepareRenderStates::PrepareRenderStates(p, r, s, colorMode, secondPass, passIndex);
    r.SetAlphaTestingRefValue(0.01f, s);
    RTSUpdateCloakShimmer(p.mFrameTime);
    r.SetVertexShader(RTSVertexShaderID(p.mBlend == 0.0f ? krtsVSCloakedModel : krtsVSCloakedSmoothedModel), s);
    // Constant 66 carries the see-through opacity and its complement: 0.25 is passed as (0.25,
    // 0.75, 0, 0).
    RTSSetVertexConstant(r, 66, p.mSeeThroughOpacity, 1.0f - p.mSeeThroughOpacity, 0.0f, 0.0f, s);
    GEVector direction;
    // The shared direction is turned into a local copy, so the next unit starts from the same
    // vector. Normalizing takes out any length the transformation adds.
    p.mTransformation.Apply(sShimmer.mVector, direction);
    direction.Normalize();
    RTSSetVertexConstant(r, 67, direction.GetX(), direction.GetY(), direction.GetZ(), 0.0f, s);
    return 0;
}

RTSCloakedUnitTechnique::RTSCloakedUnitTechnique(unsigned long requestedQuality)
    : RTSUnitTechnique(kCloakedUnit, requestedQuality, 2, true, new RTSCUTQuality100PrepareRenderStates(),
                       new RTSCUTQuality100PrepareTextures())
{
}

// -------------------------------------------------------- highlighted

long RTSHUTQuality100PrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                                              uint32_t colorMode, uint32_t secondPass,
                                                              uint32_t passIndex)
{
    const float f = RTSGetHighlightFade(p);
    RTSNUTQuality100PrepareRenderStates::PrepareRenderStates(p, r, s, colorMode, secondPass, passIndex);
    r.SetVertexShader(p.mBlend == 0.0f ? krtsEngineVSModelAmbient : krtsEngineVSSmoothedModelAmbient, s);
    mSavedAmbientIntensity = r.GetAmbientIntensity();
    // Saved before the scaling below. RTSUnitTechnique::Draw hands p.mPlayerColor to the media
    // source after this call, so dimming the record is what dims the player-coloured materials: at
    // a fade of 0.75 a red of 0.8 becomes 0.6.
    mSavedPlayerColor[0] = p.mPlayerColor.GetRed();
    mSavedPlayerColor[1] = p.mPlayerColor.GetGreen();
    mSavedPlayerColor[2] = p.mPlayerColor.GetBlue();
    r.SetBlending(4, 1, s);
    r.SetAmbientIntensity(f, s);
    p.mPlayerColor.SetRed(mSavedPlayerColor[0] * f);
    p.mPlayerColor.SetGreen(mSavedPlayerColor[1] * f);
    p.mPlayerColor.SetBlue(mSavedPlayerColor[2] * f);
    return 0;
}

long RTSHUTQuality100PrepareRenderStates::RestoreRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s)
{
    p.mPlayerColor.SetRed(mSavedPlayerColor[0]);
    p.mPlayerColor.SetGreen(mSavedPlayerColor[1]);
    p.mPlayerColor.SetBlue(mSavedPlayerColor[2]);
    r.SetAmbientIntensity(mSavedAmbientIntensity, s);
    return 0;
}

// The false matters: if PrepareRenderStates ran a second time in colour mode 2, the already dimmed
// colour and ambient intensity would be saved over the real ones, and RestoreRenderStates would
// put back the dimmed values.
RTSHighlightedUnitTechnique::RTSHighlightedUnitTechnique(unsigned long requestedQuality)
    : RTSUnitTechnique(kHighlightedUnit, requestedQuality, 1, false, new RTSHUTQuality100PrepareRenderStates(),
                       new RTSHUTQuality100PrepareTextures())
{
}

// ------------------------------------------------------------ burning

void RTSGetBurnScroll(const RTSUnitParameters& p, float out[4])
{
    const RTSUnitDescriptor* d = p.mDescriptor;
    const float period = d != nullptr ? float(d->mBurnScrollPeriod) : 0.0f;
    float divisor = p.mBurnDivisor;
    if (!(divisor > 0.0f) || !std::isfinite(divisor)) divisor = 1.0f;
    const double whole = std::floor(double(period) / double(divisor));
    // Bounded at both ends: an n of 0 would divide by zero in the phase, and a tiny divisor can
    // give a value too large for 32 bits. Without a descriptor the period is 0, so n is 1 and the
    // phase stays 0.
    const uint32_t n = whole >= 1.0 ? (whole < 4294967295.0 ? uint32_t(whole) : 4294967295u) : 1u;
    out[0] = d != nullptr ? d->mBurnTextureScale : 0.0f;
    out[1] = 1.0f;
    out[2] = 1.0f;
    // With a period of 1000 and a divisor of 2, n is 500; at time 1250 the remainder is 250 and
    // the phase -0.5.
    out[3] = -(1.0f / float(n)) * float(p.mFrameTime % n);
}

long RTSBurningUnitQuality75PrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r,
                                                                     unsigned long s, uint32_t, uint32_t, uint32_t)
{
    float scroll[4];
    RTSGetBurnScroll(p, scroll);
    r.SetAlphaTestingRefValue(RTSGetAlphaTestReference(p) * p.mFadeAlpha, s);
    RTSSetUnitBlending(p, r, s);
    r.SetPixelShader(0, s);
    r.SetShadingColorSource(0, s);
    r.SetZBuffer(2, s);
    r.SetVertexShader(RTSVertexShaderID(p.mBlend == 0.0f ? krtsVSBurningModel : krtsVSBurningSmoothedModel), s);
    r.SetVertexShaderConstant(62, scroll, 1, s);
    // The extra models stay hidden until RestoreRenderStates shows them again, so no exit may come
    // between the two calls.
    RTSShowExtraModels(p, false);
    return 0;
}

long RTSBurningUnitQuality75PrepareRenderStates::RestoreRenderStates(RTSUnitParameters& p, GERasterizer&,
                                                                     unsigned long)
{
    RTSShowExtraModels(p, true);
    return 0;
}

long RTSBurningUnitQuality75PrepareTextures::PrepareTextures(RTSUnitParameters& p, uint32_t, uint32_t, uint32_t)
{
    GETexture* main = p.mTextures[RTSUnitParameters::kMainTexture];
    // Both stages are set through the main texture, even stage 1 with the burn texture, so without
    // it nothing can be set.
    if (main == nullptr) return 0;
    RTSSetStage(*main, 0, main, {5, 2, 1, 5, 2, 2}, 1, 0);
    RTSSetStage(*main, 1, p.mTextures[RTSUnitParameters::kBurnTexture], {5, 0, 2, 5, 0, 1}, 1, 0);
    RTSDisableStage(*main, 2);
    return 0;
}

RTSBurningUnitTechnique::RTSBurningUnitTechnique(unsigned long requestedQuality)
    : RTSUnitTechnique(kBurningUnit, requestedQuality, 2, true, new RTSBurningUnitQuality75PrepareRenderStates(),
                       new RTSBurningUnitQuality75PrepareTextures())
{
}

// Takes a shorter path than the base Draw: no model override, no specular step and one pass
// whatever the colour mode. Both helper objects are used without a null test because the
// constructor supplies them.
long RTSBurningUnitTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long s)
{
    auto* pp = dynamic_cast<RTSUnitParameters*>(parameters);
    if (pp == nullptr || rasterizer == nullptr) return 0;
    RTSUnitParameters& p = *pp;
    const RTSUnitStateMedia media = RTSGetStateMedia(p);
    GEModel* model = media.mModel;
    if (!Drawable(p, model)) return 0;
    // PrepareTextures reads these slots, so they are filled before it runs.
    p.mTextures[RTSUnitParameters::kBurnTexture] = media.mBurnTexture;
    p.mTextures[RTSUnitParameters::kMainTexture] = media.mMainTexture;
    RTSPoseUnitModel(p, *model, p.mFadeAlpha);
    RTSPrepareModelTransforms(*model, p.mCopyNode);
    model->SetTexture(media.mMainTexture);
    const uint32_t colorMode = RTSGetColorMode(p);
    mTextures->PrepareTextures(p, colorMode, 0, mPassIndex);
    mRenderStates->PrepareRenderStates(p, *rasterizer, s, colorMode, 0, mPassIndex);
    rasterizer->Draw(model, s, false, nullptr);
    RTSDrawWallPiecesAfter(p, model, *rasterizer, s);
    mRenderStates->RestoreRenderStates(p, *rasterizer, s);
    return 0;
}

// --------------------------------------------------------- reflection

RTSUnitReflectionTechnique::RTSUnitReflectionTechnique(unsigned long requestedQuality)
    : RTSUnitTechnique(kUnitReflection, requestedQuality, 1, false, nullptr, nullptr)
{
}

// The constructor passes no state or texture objects, and with those the base Draw would return
// before drawing, hence this override.
long RTSUnitReflectionTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long s)
{
    auto* pp = dynamic_cast<RTSUnitParameters*>(parameters);
    if (pp == nullptr || rasterizer == nullptr) return 0;
    RTSUnitParameters& p = *pp;
    GEModel* model = RTSGetStateMedia(p).mModel;
    if (!Drawable(p, model)) return 0;
    // Opaque whatever the unit's opacity.
    RTSPoseUnitModel(p, *model, 1.0f);
    model->PrepareTransforms();
    model->SetTexture(nullptr);
    rasterizer->SetPixelShader(0, s);
    rasterizer->SetVertexShader(p.mBlend == 0.0f ? krtsEngineVSModel : krtsEngineVSSmoothedModel, s);
    rasterizer->Draw(model, s, false, nullptr);
    RTSDrawWallPiecesAfter(p, model, *rasterizer, s);
    return 0;
}
