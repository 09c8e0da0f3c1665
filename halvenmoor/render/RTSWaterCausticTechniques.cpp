/*
 * Draws one extra additive layer over a unit or tree that has already been posed for the frame.
 * Both Draw methods first look up the model and the caustic frame and return before touching the
 * rasterizer if either is missing. They then pose the model, set the pass states and shader
 * constants, draw, and put the fog colour back. The unit pass puts the caustic straight on the
 * model, while the tree pass hands it to its texture strategy through the parameters' texture
 * slots. The saved fog lives in the shared strategy object, so each Prepare needs its Restore
 * before the next unit is prepared.
 */
#include "halvenmoor/render/RTSWaterCausticTechniques.h"

#include <cmath>

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

bool Drawable(const RTSUnitParameters& p, const GEModel* model)
{
    // Written as greater-than tests so that a scale or fade that is not a number also counts as
    // nothing to draw.
    return model != nullptr && p.mModelScale > 0.0f && p.mFadeAlpha > 0.0f;
}

void WhitePlayerMaterials(const RTSUnitParameters& p)
{
    // White at full brightness keeps the player colour from tinting the added light; modes other
    // than 1 are left alone.
    if (RTSGetColorMode(p) == 1 && p.mDescriptor != nullptr && RTSUnitTechnique::sMedia != nullptr)
        RTSUnitTechnique::sMedia->ColorPlayerMaterials(*p.mDescriptor, p.mAnimation, p.mLevelOfDetail,
                                                       GEColor(1.0f, 1.0f, 1.0f), 1.0f, false);
}

} // namespace

GETexture* RTSGetCausticFrame(uint32_t time)
{
    const std::vector<GETexture*>& frames = gTerrainParameters.mTextures;
    if (frames.empty()) return nullptr;
    // With 16 frames, time 1000 gives 1000 / 38 = 26 and 26 mod 16 = 10, so frame 10.
    return frames[size_t(uint64_t(time) / 38u % frames.size())];
}

void RTSSetCausticConstants(const RTSUnitParameters& p, GERasterizer& r, unsigned long s)
{
    // The remainder is taken on the integer, before the conversion, so a long-running clock loses
    // no precision. The angle runs from -pi up to just under pi: time 500 gives (0.25 - 0.5) * 2
    // pi = -pi/2, and time 1000 gives 0.
    const float a = (float(p.mFrameTime % 2000) * 0.0005f - 0.5f) * 6.2831855f;
    const GE3DPoint at = p.mTransformation.GetPosition();
    // Floor rounds downwards for negative positions too: x = 12.7 gives -12 and x = -3.2 gives 4.
    RTSSetVertexConstant(r, 65, -std::floor(at.GetX()), -std::floor(at.GetY()), 0.0f, 0.0f, s);
    // The sine comes from the cosine as cos(pi/2 - a); at time 500 that is cos(pi) = -1, so the
    // offset's third component is -0.03.
    const float sine = UMFastCosFullFunction(kHalfPi - a);
    const float cosine = a == 0.0f ? 1.0f : UMFastCosFullFunction(a);
    RTSSetVertexConstant(r, 26, 0.05f, 0.05f, sine * 0.03f, cosine * 0.03f, s);
}

long RTSCausticPrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                                        uint32_t, uint32_t, uint32_t)
{
    // Must come before the fog colour is set below, or Restore would put black back.
    r.GetFogAttributes(mSavedFog, s);
    r.SetAlphaTestingRefValue(0.0f, s);
    r.SetBlending(4, 1, s);
    // The pass adds to what is already on screen, so fog has to fade it to black; a coloured fog
    // would be added on top a second time.
    r.SetFogColor(GEColor(0.0f, 0.0f, 0.0f), s);
    r.SetPixelShader(0, s);
    r.SetShadingColorSource(0, s);
    r.SetZBuffer(2, s);
    r.SetFogValue(p.mFogValue, s);
    // Trees use their one shader whatever the blend; for models any non-zero blend selects the
    // smoothed shader.
    const RTSVertexShaderIndex shader =
        mTree ? krtsVSWaterCausticTree : (p.mBlend == 0.0f ? krtsVSWaterCausticModel : krtsVSWaterCausticSmoothedModel);
    r.SetVertexShader(RTSVertexShaderID(shader), s);
    RTSSetCausticConstants(p, r, s);
    return 0;
}

long RTSCausticPrepareRenderStates::RestoreRenderStates(RTSUnitParameters&, GERasterizer& r, unsigned long s)
{
    // Only the colour goes back. Blending, depth, shaders and the fog value stay as Prepare set
    // them.
    r.SetFogColor(mSavedFog.mColor, s);
    return 0;
}

long RTSWCTTQuality35PrepareTextures::PrepareTextures(RTSUnitParameters& p, uint32_t, uint32_t, uint32_t)
{
    GETexture* main = p.mTextures[RTSUnitParameters::kMainTexture];
    // The main texture is also the object the stages are set through, so without it no stage is
    // changed.
    if (main == nullptr) return 0;
    RTSSetStage(*main, 0, main, {5, 2, 1, 5, 2, 2}, 1, 0);
    RTSSetStage(*main, 1, p.mTextures[RTSUnitParameters::kSecondTexture], {5, 0, 2, 5, 0, 1}, 1, 0);
    RTSDisableStage(*main, 2);
    return 0;
}

// No texture strategy is given, because Draw never asks for one.
RTSWaterCausticUnitTechnique::RTSWaterCausticUnitTechnique(unsigned long q)
    : RTSUnitTechnique(kWaterCausticUnit, q, 1, false, new RTSWCUTQuality35PrepareRenderStates(), nullptr)
{
}

long RTSWaterCausticUnitTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long s)
{
    auto* pp = dynamic_cast<RTSUnitParameters*>(parameters);
    if (pp == nullptr || rasterizer == nullptr) return 0;
    RTSUnitParameters& p = *pp;
    GEModel* model = RTSGetStateMedia(p).mModel;
    if (!Drawable(p, model)) return 0;
    GETexture* caustic = RTSGetCausticFrame(p.mFrameTime);
    if (caustic == nullptr) return 0;
    RTSPoseUnitModel(p, *model, p.mFadeAlpha);
    // Follows the posing, since without cached transforms they are worked out from the pose.
    RTSPrepareModelTransforms(*model, p.mCopyNode);
    model->SetTexture(caustic);
    mRenderStates->PrepareRenderStates(p, *rasterizer, s, RTSGetColorMode(p), 0, mPassIndex);
    WhitePlayerMaterials(p);
    rasterizer->Draw(model, s, false, p.mCopyNode);
    // Drawn before the restore so that wall and gate pieces get the same caustic states.
    RTSDrawWallPiecesAfter(p, model, *rasterizer, s);
    mRenderStates->RestoreRenderStates(p, *rasterizer, s);
    return 0;
}

RTSWaterCausticTreeTechnique::RTSWaterCausticTreeTechnique(unsigned long q)
    : RTSTreeTechnique(kWaterCausticTree, q, 1, false, new RTSWCTTQuality35PrepareRenderStates(),
                       new RTSWCTTQuality35PrepareTextures(), 35)
{
}

long RTSWaterCausticTreeTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long s)
{
    auto* pp = dynamic_cast<RTSUnitParameters*>(parameters);
    if (pp == nullptr || rasterizer == nullptr) return 0;
    RTSUnitParameters& p = *pp;
    const RTSUnitStateMedia media = RTSGetStateMedia(p);
    GEModel* model = media.mModel;
    if (!Drawable(p, model)) return 0;
    GETexture* caustic = RTSGetCausticFrame(p.mFrameTime);
    if (caustic == nullptr) return 0;
    model->SetOpacity(p.mFadeAlpha);
    // Both slots must be filled before PrepareTextures reads them, and they keep these textures
    // after the draw.
    p.mTextures[RTSUnitParameters::kMainTexture] = media.mMainTexture;
    p.mTextures[RTSUnitParameters::kSecondTexture] = caustic;
    model->SetGraphicsCurrentFrame(p.mCurrentFrame);
    model->SetGraphicsNextFrame(p.mNextFrame);
    model->SetFractionalFramePosition(0.0f);
    model->SetGraphicsScale(p.mModelScale);
    model->SetGraphicsPostModelTransform(p.mTransformation);
    RTSPrepareModelTransforms(*model, p.mCopyNode);
    model->SetTexture(media.mMainTexture);
    mRenderStates->PrepareRenderStates(p, *rasterizer, s, RTSGetColorMode(p), 0, mPassIndex);
    mTextures->PrepareTextures(p, 1, 0, mPassIndex);
    WhitePlayerMaterials(p);
    rasterizer->Draw(model, s, false, nullptr);
    mRenderStates->RestoreRenderStates(p, *rasterizer, s);
    return 0;
}
