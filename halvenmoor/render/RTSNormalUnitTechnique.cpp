/*
 * Sets up the rasterizer and texture stages for drawing ordinary units. The constructor maps the
 * requested quality to one of four levels and gives the base class a render-state strategy and a
 * texture strategy for it. The render-state strategies share one implementation, while the texture
 * strategies differ in mip filter and anisotropy.
 */
#include "halvenmoor/render/RTSNormalUnitTechnique.h"

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "halvenmoor/render/RTSUnitParameters.h"

namespace {

RTSPrepareRenderStates* MakeStates(uint32_t level)
{
    switch (level) {
    case 25: return new RTSNUTQuality25PrepareRenderStates();
    case 50: return new RTSNUTQuality50PrepareRenderStates();
    case 75: return new RTSNUTQuality75PrepareRenderStates();
    // Level 100, and any value not listed above, gets the top strategy, so the result is never
    // null.
    default: return new RTSNUTQuality100PrepareRenderStates();
    }
}

RTSPrepareTextures* MakeTextures(uint32_t level)
{
    switch (level) {
    case 25: return new RTSNUTQuality25PrepareTextures();
    case 50: return new RTSNUTQuality50PrepareTextures();
    case 75: return new RTSNUTQuality75PrepareTextures();
    default: return new RTSNUTQuality100PrepareTextures();
    }
}

} // namespace

long RTSNUTQuality25PrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                                             uint32_t, uint32_t, uint32_t)
{
    // The cutoff shrinks with the fade: a reference of 0.5 at fade 0.4 becomes 0.2. With a fixed
    // cutoff, a fading unit would drop out abruptly once its alpha fell below it.
    r.SetAlphaTestingRefValue(RTSGetAlphaTestReference(p) * p.mFadeAlpha, s);
    RTSSetUnitBlending(p, r, s);
    r.SetPixelShader(0, s);
    r.SetShadingColorSource(0, s);
    r.SetFogValue(p.mFogValue, s);
    r.SetVertexShader(p.mBlend == 0.0f ? 34 : 38, s);
    r.SetZBuffer(p.mFadeAlpha < 1.0f ? 2 : 3, s);
    return 0;
}

long RTSNUTQuality25PrepareRenderStates::PrepareDepthRenderStates(RTSUnitParameters& p, GERasterizer& r,
                                                                  unsigned long s, uint32_t)
{
    return RTSPrepareSharedDepthStates(p, r, s);
}

long RTSNUTPrepareTextures::PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass, uint32_t)
{
    GETexture* t = p.mTextures[RTSUnitParameters::kMainTexture];
    // Without a main texture the stages keep their earlier settings, and the call still returns 0.
    if (t == nullptr) return 0;
    t->SetStageTexture(t, 0);
    t->SetStageColorMode(5, 2, 2, 0);
    // Colour mode 1 takes precedence; the second-pass setting counts only in the other modes.
    if (colorMode == 1) t->SetStageAlphaMode(5, 2, 2, 0);
    else if (secondPass != 0) t->SetStageAlphaMode(0x40000005, 2, 2, 0);
    else t->SetStageAlphaMode(5, 2, 1, 0);
    t->SetStageMinFilterMode(2, 0);
    t->SetStageMagFilterMode(2, 0);
    t->SetStageMipFilterMode(mMipFilter, 0);
    if (mAnisotropic) t->SetStageMaxAnisotropy(16, 0);
    t->SetStageMipMapBias(0.0f, 0);
    t->SetStageTextureAddressingMode(2, 0);
    t->SetStageTextureCoordIndex(0, 0);
    t->SetStageColorMode(999, 1);
    return 0;
}

// The level is worked out anew for each argument because mStrategyLevel is not initialized until
// the base class has been constructed.
RTSNormalUnitTechnique::RTSNormalUnitTechnique(unsigned long requestedQuality)
    : RTSUnitTechnique(kNormalUnit, requestedQuality, 1, false, MakeStates(ChooseFourLevel(requestedQuality)),
                       MakeTextures(ChooseFourLevel(requestedQuality))),
      mStrategyLevel(ChooseFourLevel(requestedQuality))
{
}
