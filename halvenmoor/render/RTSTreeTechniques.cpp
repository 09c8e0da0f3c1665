/*
 * Sets up the rasterizer for trees and draws them. A technique's Draw picks the model and textures
 * for the unit's state, loads the pose into the model, and lets its texture and render-state
 * strategies bracket the rasterizer call; the reflection has no strategies and sets its states
 * itself. The strategies refresh one shared sway vector for the model at hand and send it to the
 * shaders, with a growth vector for growing trees. Because saved states live in the strategy
 * objects, a Prepare call must be followed by its Restore before the next Prepare.
 */
#include "halvenmoor/render/RTSTreeTechniques.h"

#include <algorithm>

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitPassTechniques.h"

namespace {

// Turns the cosine into a sine below: cos(pi/2 - a) = sin(a).
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegree = 0.017453292f;

// One vector for all trees: x and y depend on the time alone, w on the model last passed in, so it
// must be updated before it is sent for another model.
RTSTreeSway sSway;

GEModel* TreeModel(const RTSUnitParameters& p) { return RTSGetStateMedia(p).mModel; }

// Shared test of the Draw methods. A scale or opacity of 0 or less counts as invisible, which also
// keeps a zero scale out of the transforms.
bool Drawable(const RTSUnitParameters& p, const GEModel* model)
{
    return model != nullptr && p.mModelScale > 0.0f && p.mFadeAlpha > 0.0f;
}

void SendSway(GERasterizer& r, unsigned long s) { r.SetVertexShaderConstant(61, sSway.mVector, 1, s); }

// Needed only with the growth shaders; the scale and current frame in the record must be final,
// since the height comes from them.
void SendGrowth(const RTSUnitParameters& p, const GEModel* model, GERasterizer& r, unsigned long s)
{
    float growth[4];
    RTSGetGrowthVector(p, model, growth);
    r.SetVertexShaderConstant(60, growth, 1, s);
}

// Reduces the requested quality to a level the four factories below can switch on.
uint32_t TreeLevel(unsigned long requested) { return RTSUnitTechnique::ChooseFourLevel(requested); }

// Returns a new object that the caller passes on to the technique's constructor. Level 100 has no
// case of its own and is taken by the default, as in the three factories that follow.
RTSPrepareRenderStates* NormalStates(uint32_t level)
{
    switch (level) {
    case 25: return new RTSNormalTreeQuality25PrepareRenderStates();
    case 50: return new RTSNormalTreeQuality50PrepareRenderStates();
    case 75: return new RTSNormalTreeQuality75PrepareRenderStates();
    default: return new RTSNormalTreeQuality100PrepareRenderStates();
    }
}
RTSPrepareTextures* NormalTextures(uint32_t level)
{
    switch (level) {
    case 25: return new RTSNormalTreeQuality25PrepareTextures();
    case 50: return new RTSNormalTreeQuality50PrepareTextures();
    case 75: return new RTSNormalTreeQuality75PrepareTextures();
    default: return new RTSNormalTreeQuality100PrepareTextures();
    }
}
RTSPrepareRenderStates* GrowingStates(uint32_t level)
{
    switch (level) {
    case 25: return new RTSGrowingTreeQuality25PrepareRenderStates();
    case 50: return new RTSGrowingTreeQuality50PrepareRenderStates();
    case 75: return new RTSGrowingTreeQuality75PrepareRenderStates();
    default: return new RTSGrowingTreeQuality100PrepareRenderStates();
    }
}
RTSPrepareTextures* GrowingTextures(uint32_t level)
{
    switch (level) {
    case 25: return new RTSGrowingTreeQuality25PrepareTextures();
    case 50: return new RTSGrowingTreeQuality50PrepareTextures();
    case 75: return new RTSGrowingTreeQuality75PrepareTextures();
    default: return new RTSGrowingTreeQuality100PrepareTextures();
    }
}

} // namespace

RTSTreeSway& RTSGetTreeSway() { return sSway; }

void RTSUpdateTreeSway(uint32_t time, const GEModel* model)
{
    // Trees drawn with the same frame time share one turn of x and y, so the cosines are worked
    // out once per time value.
    if (time != sSway.mTime) {
        // The angle moves in whole degrees, one per 10 ms, from -180 to 179. Time 900 gives 90 -
        // 180 = -90 degrees, so x is about 0 and y about -1. The cast to signed comes before the
        // subtraction; unsigned arithmetic would wrap for the first half of the turn.
        const float angle = float(int32_t((time / 10) % 360) - 180) * kDegree;
        sSway.mVector[0] = angle == 0.0f ? 1.0f : UMFastCosFullFunction(angle);
        sSway.mVector[1] = UMFastCosFullFunction(kHalfPi - angle);
        sSway.mTime = time;
    }
    // Outside the time check because trees of different width follow each other within one frame.
    // A width of 4 gives 0.5 / 4 = 0.125.
    const float width = model != nullptr ? model->GetModelWidth() : 0.0f;
    sSway.mVector[3] = width != 0.0f ? 0.5f / width : 0.0f;
}

void RTSGetGrowthVector(const RTSUnitParameters& p, const GEModel* model, float out[4])
{
    // Growth stays 0 in any state but 2.
    float g = 0.0f;
    if (p.mStateCode == 2) {
        const int32_t duration = int32_t(p.mStateDuration);
        // With 600 ms left of 1000, g is 1 - 0.6 = 0.4. A state of no length counts as fully
        // grown, which avoids dividing by zero. g is not clamped, so it lies in 0 to 1 only while
        // the remaining time lies between 0 and the duration.
        g = duration == 0 ? 1.0f : 1.0f - float(int32_t(p.mRemainingStateTime)) / float(duration);
    }
    float h = 0.0f;
    if (model != nullptr && model->GetFrameCount() > 0) {
        // A frame number beyond the model's frames falls back to frame 0, so the bounding box
        // lookup stays in range.
        const unsigned long frame = p.mCurrentFrame < model->GetFrameCount() ? p.mCurrentFrame : 0;
        h = model->GetBoundingBox(frame).GetTopRightBack().GetZ() * p.mModelScale;
    }
    out[0] = g;
    // For g = 0.4 this is 0.86, and the last component is 0.74 - 0.4 = 0.34. This one reaches its
    // limit at g of about 0.47; the last one rises until about 0.54 and then shrinks to 0 at g =
    // 1.
    out[1] = std::min(g * 2.15f, 1.0f);
    out[2] = h != 0.0f ? 1.0f / h : 0.0f;
    out[3] = std::min(g * 1.85f, 1.0f) - g;
}

// ------------------------------------------------------------- states

void RTSTreePrepareRenderStates::SaveAndSetCulling(const RTSUnitParameters& p, GERasterizer& r)
{
    // There is one slot for the old mode. A second call before the restore would save the tree's
    // own mode and lose the caller's.
    mSavedCulling = r.GetCulling();
    r.SetCulling(p.mStateCode < 4 ? 1 : 0);
}

long RTSTreePrepareRenderStates::RestoreRenderStates(RTSUnitParameters&, GERasterizer& r, unsigned long)
{
    r.SetCulling(mSavedCulling);
    return 0;
}

// Colour pass for standing and growing trees. The two constructor flags choose among four vertex
// shaders; the other states are the same for all levels.
long RTSTreeLevelPrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                                          uint32_t, uint32_t, uint32_t)
{
    const GEModel* model = TreeModel(p);
    RTSUpdateTreeSway(p.mFrameTime, model);
    // The alpha test reference shrinks with the opacity that Draw gives the model, so the cut-out
    // threshold keeps its proportion: at half opacity it is half as high.
    r.SetAlphaTestingRefValue(RTSGetAlphaTestReference(p) * p.mFadeAlpha, s);
    RTSSetUnitBlending(p, r, s);
    SaveAndSetCulling(p, r);
    r.SetPixelShader(0, s);
    r.SetShadingColorSource(0, s);
    r.SetFogValue(p.mFogValue, s);
    // An opaque tree uses the same depth mode, 3, as the depth pass; a fading one changes to 2.
    r.SetZBuffer(p.mFadeAlpha < 1.0f ? 2 : 3, s);
    RTSVertexShaderIndex shader = mGrowing ? (mTop ? krtsVSTreeGrowth : krtsVSTreeGrowth1Light)
                                           : (mTop ? krtsVSTree : krtsVSTree1Light);
    r.SetVertexShader(RTSVertexShaderID(shader), s);
    if (mGrowing) SendGrowth(p, model, r, s);
    SendSway(r, s);
    return 0;
}

// Depth pass for a fading tree. It sends the same sway and growth as the colour pass, and the
// frame time is the same, so both passes work from equal values. It uses the unlit shaders at each
// level and sets no fog.
long RTSTreeLevelPrepareRenderStates::PrepareDepthRenderStates(RTSUnitParameters& p, GERasterizer& r,
                                                               unsigned long s, uint32_t)
{
    const GEModel* model = TreeModel(p);
    RTSUpdateTreeSway(p.mFrameTime, model);
    r.SetAlphaTestingRefValue(RTSGetAlphaTestReference(p) * p.mFadeAlpha, s);
    r.SetBlending(0, 1, s);
    SaveAndSetCulling(p, r);
    r.SetPixelShader(0, s);
    r.SetShadingColorSource(0, s);
    r.SetVertexShader(RTSVertexShaderID(mGrowing ? krtsVSTreeGrowth : krtsVSTree), s);
    if (mGrowing) SendGrowth(p, model, r, s);
    SendSway(r, s);
    r.SetZBuffer(3, s);
    return 0;
}

long RTSTreePrepareTextures::PrepareTextures(RTSUnitParameters& p, uint32_t, uint32_t, uint32_t)
{
    GETexture* main = p.mTextures[RTSUnitParameters::kMainTexture];
    // Without a main texture the stages are left as they were.
    if (main == nullptr) return 0;
    // The mip filter is the one thing in which the quality levels differ here.
    RTSSetStage(*main, 0, main, {5, 2, 2, 5, 2, 2}, mMipFilter, 0);
    RTSDisableStage(*main, 1);
    return 0;
}

// States for the flames. They use no growth vector, and add the burn texture's scroll in constant
// 62.
long RTSBurningTreeQuality75PrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r,
                                                                     unsigned long s, uint32_t, uint32_t, uint32_t)
{
    RTSUpdateTreeSway(p.mFrameTime, TreeModel(p));
    float scroll[4];
    RTSGetBurnScroll(p, scroll);
    r.SetAlphaTestingRefValue(RTSGetAlphaTestReference(p) * p.mFadeAlpha, s);
    RTSSetUnitBlending(p, r, s);
    SaveAndSetCulling(p, r);
    r.SetPixelShader(0, s);
    r.SetShadingColorSource(0, s);
    // Mode 2 whatever the opacity, unlike the plain tree's states.
    r.SetZBuffer(2, s);
    r.SetFogValue(p.mFogValue, s);
    r.SetVertexShader(RTSVertexShaderID(krtsVSBurningTree), s);
    SendSway(r, s);
    r.SetVertexShaderConstant(62, scroll, 1, s);
    // Stays in force until RestoreRenderStates below switches the extra models on again, so the
    // two calls must be paired.
    RTSShowExtraModels(p, false);
    return 0;
}

long RTSBurningTreeQuality75PrepareRenderStates::RestoreRenderStates(RTSUnitParameters& p, GERasterizer& r,
                                                                     unsigned long s)
{
    RTSTreePrepareRenderStates::RestoreRenderStates(p, r, s);
    RTSShowExtraModels(p, true);
    return 0;
}

long RTSBurningTreeQuality75PrepareTextures::PrepareTextures(RTSUnitParameters& p, uint32_t colorMode,
                                                             uint32_t secondPass, uint32_t passIndex)
{
    // Borrows the burning unit's strategy for this one call; nothing is kept in it between draws.
    RTSBurningUnitQuality75PrepareTextures burning;
    return burning.PrepareTextures(p, colorMode, secondPass, passIndex);
}

long RTSHighlightedTreeQuality100PrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r,
                                                                          unsigned long s, uint32_t colorMode,
                                                                          uint32_t secondPass, uint32_t passIndex)
{
    const float f = RTSGetHighlightFade(p);
    // The normal tree states must come first: they set a vertex shader and blending of their own,
    // which the lines below replace.
    RTSNormalTreeQuality100PrepareRenderStates::PrepareRenderStates(p, r, s, colorMode, secondPass, passIndex);
    r.SetVertexShader(RTSVertexShaderID(krtsVSTreeAmbient), s);
    // Taken before the scaling, since the player colour belongs to the unit's record and is used
    // beyond this draw. With f = 0.5 a red of 0.8 is drawn as 0.4. Saved copies are needed because
    // a colour scaled by 0 could not be scaled back.
    mSavedAmbientIntensity = r.GetAmbientIntensity();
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

long RTSHighlightedTreeQuality100PrepareRenderStates::RestoreRenderStates(RTSUnitParameters& p, GERasterizer& r,
                                                                          unsigned long s)
{
    p.mPlayerColor.SetRed(mSavedPlayerColor[0]);
    p.mPlayerColor.SetGreen(mSavedPlayerColor[1]);
    p.mPlayerColor.SetBlue(mSavedPlayerColor[2]);
    r.SetAmbientIntensity(mSavedAmbientIntensity, s);
    return RTSTreePrepareRenderStates::RestoreRenderStates(p, r, s);
}

// --------------------------------------------------------- techniques

RTSTreeTechnique::RTSTreeTechnique(unsigned long classId, unsigned long quality, uint32_t passCount,
                                   bool secondPassStates, RTSPrepareRenderStates* states, RTSPrepareTextures* textures,
                                   uint32_t level)
    : RTSUnitTechnique(classId, quality, passCount, secondPassStates, states, textures), mStrategyLevel(level)
{
}

// Draws one tree in a fixed order: model and textures first, then the optional depth pass, then
// the colour pass. It returns 0 whether or not something was drawn.
long RTSTreeTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long s)
{
    auto* pp = dynamic_cast<RTSUnitParameters*>(parameters);
    if (pp == nullptr || rasterizer == nullptr || mRenderStates == nullptr || mTextures == nullptr) return 0;
    RTSUnitParameters& p = *pp;
    const RTSUnitStateMedia media = RTSGetStateMedia(p);
    GEModel* model = media.mModel;
    // A tree that is not to be seen draws nothing at all, so that it never
    // shows with another tree's opacity.
    if (!Drawable(p, model)) return 0;
    GERasterizer& r = *rasterizer;
    GECachedRenderData* cache = p.mCopyNode;
    model->SetOpacity(p.mFadeAlpha);
    // Must be in the record before PrepareTextures runs, because the strategy reads the texture
    // from there and not from the model.
    p.mTextures[RTSUnitParameters::kMainTexture] = media.mMainTexture;
    model->SetGraphicsCurrentFrame(p.mCurrentFrame);
    model->SetGraphicsNextFrame(p.mNextFrame);
    // A fraction of 0 holds the tree on its current frame, the same frame the growth vector takes
    // its height from.
    model->SetFractionalFramePosition(0.0f);
    // If the cache already holds prepared transforms, scale and position need not be set again;
    // PrepareTransforms is still called with the cache.
    if (!(cache != nullptr && cache->mTransformsPrepared)) {
        model->SetGraphicsScale(p.mModelScale);
        model->SetGraphicsPostModelTransform(p.mTransformation);
    }
    model->PrepareTransforms(cache);
    model->SetTexture(media.mMainTexture);
    mTextures->PrepareTextures(p, 1, 0, mPassIndex);
    // Runs for fading trees only, when the technique has the prepass switched on. It has a restore
    // of its own because the colour pass below saves the culling mode again into the same slot.
    if (mUseDepthPrepass != 0 && p.mFadeAlpha != 1.0f) {
        mRenderStates->PrepareDepthRenderStates(p, r, s, 1);
        r.Draw(model, s, false, cache);
        mRenderStates->RestoreRenderStates(p, r, s);
    }
    mRenderStates->PrepareRenderStates(p, r, s, 1, 0, mPassIndex);
    // Set on top of the strategy's states, and therefore undone before they are restored.
    PrepareUnitSpecular(p, r, s);
    r.Draw(model, s, false, cache);
    RestoreUnitSpecular(p, r, s);
    mRenderStates->RestoreRenderStates(p, r, s);
    return 0;
}

// The base class gets the requested quality unchanged, while both strategies and the stored
// strategy level come from the same reduced level, so they match.
RTSNormalTreeTechnique::RTSNormalTreeTechnique(unsigned long q)
    : RTSTreeTechnique(kNormalTree, q, 1, false, NormalStates(TreeLevel(q)), NormalTextures(TreeLevel(q)), TreeLevel(q))
{
}

RTSGrowingTreeTechnique::RTSGrowingTreeTechnique(unsigned long q)
    : RTSTreeTechnique(kGrowingTree, q, 1, false, GrowingStates(TreeLevel(q)), GrowingTextures(TreeLevel(q)),
                       TreeLevel(q))
{
}

// Uses the level 75 strategies whatever quality is requested.
RTSBurningTreeTechnique::RTSBurningTreeTechnique(unsigned long q)
    : RTSTreeTechnique(kBurningTree, q, 1, false, new RTSBurningTreeQuality75PrepareRenderStates(),
                       new RTSBurningTreeQuality75PrepareTextures(), 75)
{
}

// Draws the flames with a procedure of its own: one pass, without the depth pass or the specular
// step. The strategies are not tested for null because the constructor supplies both.
long RTSBurningTreeTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long s)
{
    auto* pp = dynamic_cast<RTSUnitParameters*>(parameters);
    if (pp == nullptr || rasterizer == nullptr) return 0;
    RTSUnitParameters& p = *pp;
    const RTSUnitStateMedia media = RTSGetStateMedia(p);
    GEModel* model = media.mModel;
    // A state without a burn texture has no flames to draw.
    if (!Drawable(p, model) || media.mBurnTexture == nullptr) return 0;
    GECachedRenderData* cache = p.mCopyNode;
    model->SetOpacity(p.mFadeAlpha);
    p.mTextures[RTSUnitParameters::kMainTexture] = media.mMainTexture;
    p.mTextures[RTSUnitParameters::kBurnTexture] = media.mBurnTexture;
    model->SetGraphicsCurrentFrame(p.mCurrentFrame);
    model->SetGraphicsNextFrame(p.mNextFrame);
    model->SetFractionalFramePosition(0.0f);
    // Set on each draw without asking the cache first; the shared helper below then prepares the
    // transforms.
    model->SetGraphicsScale(p.mModelScale);
    model->SetGraphicsPostModelTransform(p.mTransformation);
    RTSPrepareModelTransforms(*model, cache);
    model->SetTexture(media.mMainTexture);
    mTextures->PrepareTextures(p, 1, 0, mPassIndex);
    mRenderStates->PrepareRenderStates(p, *rasterizer, s, 1, 0, mPassIndex);
    rasterizer->Draw(model, s, false, cache);
    mRenderStates->RestoreRenderStates(p, *rasterizer, s);
    return 0;
}

// The flash uses the inherited Draw; what differs is the render states, fixed at level 100.
RTSHighlightedTreeTechnique::RTSHighlightedTreeTechnique(unsigned long q)
    : RTSTreeTechnique(kHighlightedTree, q, 1, false, new RTSHighlightedTreeQuality100PrepareRenderStates(),
                       new RTSHighlightedTreeQuality100PrepareTextures(), 100)
{
}

// Passes no strategies. The inherited Draw would return at once on that, so this class must keep
// its own.
RTSTreeReflectionTechnique::RTSTreeReflectionTechnique(unsigned long q)
    : RTSTreeTechnique(kTreeReflection, q, 1, false, nullptr, nullptr, 100)
{
}

long RTSTreeReflectionTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long s)
{
    auto* pp = dynamic_cast<RTSUnitParameters*>(parameters);
    if (pp == nullptr || rasterizer == nullptr) return 0;
    RTSUnitParameters& p = *pp;
    GEModel* model = TreeModel(p);
    if (!Drawable(p, model)) return 0;
    GERasterizer& r = *rasterizer;
    RTSUpdateTreeSway(p.mFrameTime, model);
    GECachedRenderData* cache = p.mCopyNode;
    model->SetGraphicsCurrentFrame(p.mCurrentFrame);
    model->SetGraphicsNextFrame(p.mNextFrame);
    // Blends towards the next frame, where the other tree techniques hold the current one.
    model->SetFractionalFramePosition(p.mBlend);
    // The mirror image is drawn at full opacity even while the tree fades; it disappears only when
    // the fade reaches 0 and the test above stops it.
    model->SetOpacity(1.0f);
    if (!(cache != nullptr && cache->mTransformsPrepared)) {
        model->SetGraphicsScale(p.mModelScale);
        model->SetGraphicsPostModelTransform(p.mTransformation);
    }
    model->PrepareTransforms(cache);
    model->SetTexture(nullptr);
    // A local variable does the saving here, since there is no strategy object to hold the old
    // mode. No return may come between this line and the restore at the end.
    const unsigned long culling = r.GetCulling();
    r.SetCulling(p.mStateCode < 4 ? 1 : 0);
    r.SetPixelShader(0, s);
    // The growth constant is sent only along with the shader that reads it.
    if (p.mStateCode == 2) {
        r.SetVertexShader(RTSVertexShaderID(krtsVSTreeGrowth), s);
        SendGrowth(p, model, r, s);
    } else {
        r.SetVertexShader(RTSVertexShaderID(krtsVSTree), s);
    }
    SendSway(r, s);
    r.Draw(model, s, false, cache);
    r.SetCulling(culling);
    return 0;
}
