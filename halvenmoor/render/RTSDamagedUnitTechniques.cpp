/*
 * Chooses and carries out the render-state and texture-stage setup for damaged and bump-mapped
 * units. Each technique constructor turns the requested quality into a level, and the factory
 * functions create the pair of strategy objects for that level and style, which goes to
 * RTSUnitTechnique. For a pass, PrepareRenderStates selects shaders, constants and blending, while
 * PrepareTextures fills the stages held by the main texture. The two must agree on style,
 * colorMode and secondPass, because where the pixel shader is 0 the stages alone decide how the
 * textures combine.
 */
#include "halvenmoor/render/RTSDamagedUnitTechniques.h"

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"

namespace {

// Stage arguments and operations.
constexpr unsigned long kCurrent = 0, kDiffuse = 2, kTexture = 5, kOneMinusTexture = 0x40000005;
constexpr unsigned long kSelect1 = 0, kSelect2 = 1, kModulate = 2, kBlendTextureAlpha = 11;

// Selects the second argument, the running result, for both colour and alpha. A stage set up this
// way makes its texture available without changing the result by itself.
constexpr RTSStageSetting kTextureOverCurrent{kTexture, kCurrent, kSelect2, kTexture, kCurrent, kSelect2};
// The player-colour pass's main texture: the diffuse colour, with the
// complement of the texture's alpha.
constexpr RTSStageSetting kPlayerColorBase{kTexture, kDiffuse, kSelect2, kOneMinusTexture, kDiffuse, kModulate};
// Multiplies colour and alpha alike, so the overlay's alpha also scales the alpha that reaches
// later stages.
constexpr RTSStageSetting kModulateBoth{kTexture, kCurrent, kModulate, kTexture, kCurrent, kModulate};
// Blends the texture over the running colour by the texture's own alpha, and passes the running
// alpha on unchanged.
constexpr RTSStageSetting kDecalOver{kTexture, kCurrent, kBlendTextureAlpha, kTexture, kCurrent, kSelect2};
constexpr RTSStageSetting kTextureOnly{kTexture, kCurrent, kSelect1, kTexture, kCurrent, kSelect1};
// Multiplies the colours, but takes the alpha from this stage's texture (the first argument). The
// alpha built up by earlier stages is dropped here.
constexpr RTSStageSetting kModulateColorKeepAlpha{kTexture, kCurrent, kModulate, kTexture, kCurrent, kSelect1};

// Multiplies the running colour by the diffuse colour. The alpha operation is left to the caller:
// kModulate keeps the texture alpha as a factor, kSelect2 uses the diffuse alpha alone.
RTSStageSetting Lighting(unsigned long alphaOp) { return {kCurrent, kDiffuse, kModulate, kCurrent, kDiffuse, alphaOp}; }

bool Smoothed(const RTSUnitParameters& p) { return p.mBlend != 0.0f; }

// Only two levels exist here: requests of 0 to 25 give 25, and 26 or more gives 50, so 100 also
// ends at 50.
uint32_t BumpLevel(unsigned long requested) { return requested > 25 ? 50 : 25; }

template <typename Q25, typename Q50>
RTSPrepareRenderStates* BumpStates(uint32_t level)
{
    if (level == 50) return new Q50();
    return new Q25();
}

// Pairs with MakeBumpTextures: both must be called with the same style and level, or the states
// and stages of one technique would not match. Each call returns a newly allocated object.
RTSPrepareRenderStates* MakeBumpStates(RTSDamageStyle style, uint32_t level)
{
    switch (style) {
    case RTSDamageStyle::kAlpha:
        return BumpStates<RTSDBMUTAlphaQuality25PrepareRenderStates, RTSDBMUTAlphaQuality50PrepareRenderStates>(level);
    case RTSDamageStyle::kDecal:
        return BumpStates<RTSDBMUTDecalQuality25PrepareRenderStates, RTSDBMUTDecalQuality50PrepareRenderStates>(level);
    case RTSDamageStyle::kComplex:
        return BumpStates<RTSDBMUTComplexQuality25PrepareRenderStates, RTSDBMUTComplexQuality50PrepareRenderStates>(
            level);
    // The undamaged style leaves the switch and takes the plain bump-mapped pair below.
    case RTSDamageStyle::kNone: break;
    }
    return BumpStates<RTSBMUTQuality25PrepareRenderStates, RTSBMUTQuality50PrepareRenderStates>(level);
}

RTSPrepareTextures* MakeBumpTextures(RTSDamageStyle style, uint32_t level)
{
    const bool high = level == 50;
    switch (style) {
    case RTSDamageStyle::kAlpha:
        // The cast gives the conditional a common type: the two texture classes are siblings, so
        // neither pointer converts to the other and the expression would not compile without it.
        return high ? static_cast<RTSPrepareTextures*>(new RTSDBMUTAlphaQuality50PrepareTextures())
                    : new RTSDBMUTAlphaQuality25PrepareTextures();
    case RTSDamageStyle::kDecal:
        return high ? static_cast<RTSPrepareTextures*>(new RTSDBMUTDecalQuality50PrepareTextures())
                    : new RTSDBMUTDecalQuality25PrepareTextures();
    case RTSDamageStyle::kComplex:
        return high ? static_cast<RTSPrepareTextures*>(new RTSDBMUTComplexQuality50PrepareTextures())
                    : new RTSDBMUTComplexQuality25PrepareTextures();
    case RTSDamageStyle::kNone: break;
    }
    return high ? static_cast<RTSPrepareTextures*>(new RTSBMUTQuality50PrepareTextures())
                : new RTSBMUTQuality25PrepareTextures();
}

// Maps a level to one of four classes. Whatever is not exactly 25, 50 or 75 gets the 100 class, so
// levels must already be rounded to one of the four: 60 would give 100, not 50.
template <typename Q25, typename Q50, typename Q75, typename Q100>
RTSPrepareRenderStates* FourStates(uint32_t level)
{
    switch (level) {
    case 25: return new Q25();
    case 50: return new Q50();
    case 75: return new Q75();
    default: return new Q100();
    }
}

template <typename Q25, typename Q50, typename Q75, typename Q100>
RTSPrepareTextures* FourTextures(uint32_t level)
{
    switch (level) {
    case 25: return new Q25();
    case 50: return new Q50();
    case 75: return new Q75();
    default: return new Q100();
    }
}

// Only the decal and complex styles are named. The alpha style goes through the default branch,
// and kNone would too, since there is no undamaged variant in this family.
RTSPrepareRenderStates* MakeDamageStates(RTSDamageStyle style, uint32_t level)
{
    switch (style) {
    case RTSDamageStyle::kDecal:
        return FourStates<RTSDUTDecalQuality25PrepareRenderStates, RTSDUTDecalQuality50PrepareRenderStates,
                          RTSDUTDecalQuality75PrepareRenderStates, RTSDUTDecalQuality100PrepareRenderStates>(level);
    case RTSDamageStyle::kComplex:
        return FourStates<RTSDUTComplexQuality25PrepareRenderStates, RTSDUTComplexQuality50PrepareRenderStates,
                          RTSDUTComplexQuality75PrepareRenderStates, RTSDUTComplexQuality100PrepareRenderStates>(
            level);
    default: break;
    }
    return FourStates<RTSDUTAlphaQuality25PrepareRenderStates, RTSDUTAlphaQuality50PrepareRenderStates,
                      RTSDUTAlphaQuality75PrepareRenderStates, RTSDUTAlphaQuality100PrepareRenderStates>(level);
}

// Must keep the same style mapping as MakeDamageStates, including alpha as the default, so that
// both halves of a pair belong together.
RTSPrepareTextures* MakeDamageTextures(RTSDamageStyle style, uint32_t level)
{
    switch (style) {
    case RTSDamageStyle::kDecal:
        return FourTextures<RTSDUTDecalQuality25PrepareTextures, RTSDUTDecalQuality50PrepareTextures,
                            RTSDUTDecalQuality75PrepareTextures, RTSDUTDecalQuality100PrepareTextures>(level);
    case RTSDamageStyle::kComplex:
        return FourTextures<RTSDUTComplexQuality25PrepareTextures, RTSDUTComplexQuality50PrepareTextures,
                            RTSDUTComplexQuality75PrepareTextures, RTSDUTComplexQuality100PrepareTextures>(level);
    default: break;
    }
    return FourTextures<RTSDUTAlphaQuality25PrepareTextures, RTSDUTAlphaQuality50PrepareTextures,
                        RTSDUTAlphaQuality75PrepareTextures, RTSDUTAlphaQuality100PrepareTextures>(level);
}

} // namespace

void RTSSetDamageConstants(RTSDamageStyle style, const RTSUnitParameters& p, GERasterizer& r, unsigned long s)
{
    // The comparison is written so that a value that is not a number fails it and counts as
    // damaged. A fraction of 0.34 gives 0, while exactly 0.33f gives 0.5.
    const float w = p.mHitPointFraction > 0.33f ? 0.0f : 0.5f;
    switch (style) {
    case RTSDamageStyle::kAlpha: RTSSetVertexConstant(r, 63, 0.5f, 0.5f, 0.5f, w, s); break;
    case RTSDamageStyle::kDecal: RTSSetVertexConstant(r, 63, 0.5f, 0.5f, 0.0f, w, s); break;
    case RTSDamageStyle::kComplex: {
        // Two registers of four floats in one call: the first four values equal the decal
        // constants, the last four the alpha ones. The array order therefore decides which overlay
        // reads which colour.
        float data[8] = {0.5f, 0.5f, 0.0f, w, 0.5f, 0.5f, 0.5f, w};
        r.SetVertexShaderConstant(63, data, 2, s);
        break;
    }
    case RTSDamageStyle::kNone: break;
    }
}

// ------------------------------------------------------- bump-mapped

long RTSBumpmappedPrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                                           uint32_t colorMode, uint32_t secondPass, uint32_t)
{
    // The cutoff shrinks with the fade, so a fade of 0.5 halves it. With an unscaled cutoff, a
    // unit whose alpha fades would lose pixels to the alpha test long before it became invisible.
    r.SetAlphaTestingRefValue(RTSGetAlphaTestReference(p) * p.mFadeAlpha, s);
    // Both branches make the same two calls, but the undamaged style sets the fog before the
    // blending and the damaged styles after it. Keep each order when merging or moving these
    // calls.
    if (mStyle == RTSDamageStyle::kNone) {
        r.SetFogValue(p.mFogValue, s);
        RTSSetUnitBlending(p, r, s);
    } else {
        RTSSetUnitBlending(p, r, s);
        r.SetFogValue(p.mFogValue, s);
    }
    const bool smoothed = Smoothed(p);
    // A colorMode of 1 means no player colour. Any other value selects the player-colour pixel
    // shaders.
    const bool playerColor = colorMode != 1;
    unsigned long pixel = 0, vertex = 0;
    switch (mStyle) {
    case RTSDamageStyle::kNone:
        // The krtsEngine values are used directly as shader handles, while the krtsPS and krtsVS
        // values must first go through RTSPixelShaderID or RTSVertexShaderID.
        pixel = playerColor ? RTSPixelShaderID(krtsPSBumpmappedPlayerColorAlpha) : krtsEnginePSBumpmappedModel;
        // The second pass needs no bump-map inputs, so it takes the plain model shader. The
        // smoothed variants apply in both passes whenever mBlend is not zero.
        vertex = secondPass == 0 ? (smoothed ? krtsEngineVSSmoothedModelBumpmapped : krtsEngineVSModelBumpmapped)
                                 : (smoothed ? krtsEngineVSSmoothedModel : krtsEngineVSModel);
        break;
    case RTSDamageStyle::kAlpha:
    case RTSDamageStyle::kDecal: {
        const bool alpha = mStyle == RTSDamageStyle::kAlpha;
        pixel = RTSPixelShaderID(alpha ? (playerColor ? krtsPSAlphaDamageBumpmappedPlayerColorAlpha : krtsPSAlphaDamageBumpmapped)
                                       : (playerColor ? krtsPSDecalDamageBumpmappedPlayerColorAlpha : krtsPSDecalDamageBumpmapped));
        vertex = RTSVertexShaderID(secondPass == 0
                                       ? (smoothed ? krtsVSSmoothedSimpleDamageBumpmapped : krtsVSSimpleDamageBumpmapped)
                                       : (smoothed ? krtsVSSmoothedSimpleDamage1Light : krtsVSSimpleDamage1Light));
        break;
    }
    case RTSDamageStyle::kComplex:
        pixel = RTSPixelShaderID(playerColor ? krtsPSComplexDamageBumpmappedPlayerColorAlpha : krtsPSComplexDamageBumpmapped);
        vertex = RTSVertexShaderID(secondPass == 0
                                       ? (smoothed ? krtsVSSmoothedComplexDamageBumpmapped : krtsVSComplexDamageBumpmapped)
                                       : (smoothed ? krtsVSSmoothedComplexDamage1Light : krtsVSComplexDamage1Light));
        break;
    }
    // The second pass runs without a pixel shader, whatever was chosen above. PrepareTextures then
    // has to supply real combining operations in the stages, which it does for a nonzero
    // secondPass.
    r.SetPixelShader(secondPass == 0 ? pixel : 0, s);
    r.SetVertexShader(vertex, s);
    r.SetShadingColorSource(0, s);
    // Comes after the vertex shader has been chosen, as that shader reads these constants. For the
    // undamaged style the call writes nothing.
    RTSSetDamageConstants(mStyle, p, r, s);
    // Any fade below 1, even 0.99, selects mode 2; full opacity selects mode 3.
    r.SetZBuffer(p.mFadeAlpha < 1.0f ? 2 : 3, s);
    return 0;
}

long RTSBumpmappedPrepareRenderStates::PrepareDepthRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                                                uint32_t)
{
    return RTSPrepareSharedDepthStates(p, r, s);
}

// Fills the stages in one of two layouts. The first pass lines up textures for the pixel shader;
// the second combines them in the stages. The colour mode is ignored, so every nonzero secondPass
// is treated as the player-colour pass.
long RTSBumpmappedPrepareTextures::PrepareTextures(RTSUnitParameters& p, uint32_t, uint32_t secondPass, uint32_t)
{
    GETexture* main = p.mTextures[RTSUnitParameters::kMainTexture];
    // The stages are stored on the main texture, so without one there is nothing to write to. The
    // return value is the same 0 as after a full setup.
    if (main == nullptr) return 0;
    GETexture* second = p.mTextures[RTSUnitParameters::kSecondTexture];
    GETexture& t = *main;
    if (secondPass == 0) {
        RTSSetStage(t, 0, p.mTextures[RTSUnitParameters::kBumpTexture], kTextureOverCurrent, mMipFilter, 0);
        RTSSetStage(t, 1, main, kTextureOverCurrent, mMipFilter, 1);
        // Counts the stages in use so that the one after the last is switched off: the undamaged
        // style disables stage 2, alpha and decal stage 3, complex stage 4. Otherwise settings
        // left on this texture by a longer layout could stay active.
        unsigned long next = 2;
        if (mStyle != RTSDamageStyle::kNone) RTSSetStage(t, next++, second, kTextureOverCurrent, mMipFilter, 2);
        // The complex style binds the same damage texture a second time, giving the pixel shader
        // one stage for each of its two overlays.
        if (mStyle == RTSDamageStyle::kComplex) RTSSetStage(t, next++, second, kTextureOverCurrent, mMipFilter, 3);
        RTSDisableStage(t, next);
        return 0;
    }
    RTSSetStage(t, 0, main, kPlayerColorBase, mMipFilter, 0);
    switch (mStyle) {
    case RTSDamageStyle::kNone: RTSDisableStage(t, 1); break;
    case RTSDamageStyle::kAlpha:
        RTSSetStage(t, 1, second, kModulateBoth, mMipFilter, 1);
        RTSDisableStage(t, 2);
        break;
    case RTSDamageStyle::kDecal:
        RTSSetStage(t, 1, second, kDecalOver, mMipFilter, 1);
        RTSDisableStage(t, 2);
        break;
    case RTSDamageStyle::kComplex:
        // The decal is blended in before the multiplication, so the alpha damage darkens the decal
        // as well. Swapping the two stages would leave the decal untouched by it.
        RTSSetStage(t, 1, second, kDecalOver, mMipFilter, 1);
        RTSSetStage(t, 2, second, kModulateBoth, mMipFilter, 2);
        RTSDisableStage(t, 3);
        break;
    }
    return 0;
}

// The level is computed three times because the base class is constructed before mStrategyLevel,
// which therefore cannot be read in the base initializer. All three calls get the same argument,
// so the strategies and the stored level agree.
RTSBumpmappedTechniqueBase::RTSBumpmappedTechniqueBase(unsigned long classId, RTSDamageStyle style,
                                                       unsigned long requestedQuality)
    : RTSUnitTechnique(classId, requestedQuality, 1, true, MakeBumpStates(style, BumpLevel(requestedQuality)),
                       MakeBumpTextures(style, BumpLevel(requestedQuality))),
      mStyle(style), mStrategyLevel(BumpLevel(requestedQuality))
{
}

// ------------------------------------------------- damaged, no bump map

long RTSDamagedPrepareRenderStates::PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                                        uint32_t, uint32_t, uint32_t)
{
    r.SetAlphaTestingRefValue(RTSGetAlphaTestReference(p) * p.mFadeAlpha, s);
    RTSSetUnitBlending(p, r, s);
    // No pixel shader in any pass: colorMode and secondPass are ignored here, and the differences
    // between passes come only from the texture stages.
    r.SetPixelShader(0, s);
    r.SetShadingColorSource(0, s);
    r.SetFogValue(p.mFogValue, s);
    const bool smoothed = Smoothed(p);
    // The complex style needs its own vertex shader because it reads two damage registers. Alpha
    // and decal share one and differ only in the constants set below.
    if (mStyle == RTSDamageStyle::kComplex)
        r.SetVertexShader(RTSVertexShaderID(smoothed ? krtsVSSmoothedComplexDamage1Light : krtsVSComplexDamage1Light), s);
    else r.SetVertexShader(RTSVertexShaderID(smoothed ? krtsVSSmoothedSimpleDamage1Light : krtsVSSimpleDamage1Light), s);
    RTSSetDamageConstants(mStyle, p, r, s);
    r.SetZBuffer(p.mFadeAlpha < 1.0f ? 2 : 3, s);
    return 0;
}

long RTSDamagedPrepareRenderStates::PrepareDepthRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s,
                                                             uint32_t)
{
    return RTSPrepareSharedDepthStates(p, r, s);
}

// Handles three cases: a single pass (colorMode 1), the base pass of a player-coloured unit, and
// its player-colour pass. With colorMode 1 the single-pass layout is used whatever secondPass
// says.
long RTSDamagedPrepareTextures::PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass, uint32_t)
{
    // The stages live on the main texture: nothing to set without one.
    GETexture* main = p.mTextures[RTSUnitParameters::kMainTexture];
    if (main == nullptr) return 0;
    GETexture* second = p.mTextures[RTSUnitParameters::kSecondTexture];
    GETexture& t = *main;
    const bool complex = mStyle == RTSDamageStyle::kComplex;
    // For the complex style this is only the first overlay, the decal. Its multiplied overlay gets
    // a stage of its own later.
    const RTSStageSetting& overlay = mStyle == RTSDamageStyle::kAlpha ? kModulateBoth : kDecalOver;
    if (colorMode != 1 && secondPass != 0) {
        RTSSetStage(t, 0, main, kPlayerColorBase, mMipFilter, 0);
        RTSSetStage(t, 1, second, overlay, mMipFilter, 1);
        if (complex) RTSSetStage(t, 2, second, kModulateBoth, mMipFilter, 2);
        // Stages 0 and 1 are always used here and stage 2 only by the complex style, so the first
        // unused one is 3 or 2.
        RTSDisableStage(t, complex ? 3 : 2);
        return 0;
    }
    const bool single = colorMode == 1;
    RTSSetStage(t, 0, main, kTextureOnly, mMipFilter, 0);
    unsigned long lightingAlpha = kModulate;
    if (mStyle == RTSDamageStyle::kAlpha) {
        // In the base pass of two, the alpha comes from the damage texture instead of the main
        // texture, whose alpha the player-colour pass uses as its mask. In a single pass both
        // alphas are multiplied.
        RTSSetStage(t, 1, second, single ? kModulateBoth : kModulateColorKeepAlpha, mMipFilter, 1);
    } else {
        RTSSetStage(t, 1, second, kDecalOver, mMipFilter, 1);
        // The decal stage passes the main texture's alpha on. In the base pass of two that alpha
        // must not affect the result, so lighting takes the diffuse alpha alone. The complex style
        // needs no such change: its extra stage already replaces the alpha.
        if (mStyle == RTSDamageStyle::kDecal && !single) lightingAlpha = kSelect2;
    }
    unsigned long next = 2;
    if (complex) RTSSetStage(t, next++, second, single ? kModulateBoth : kModulateColorKeepAlpha, mMipFilter, 2);
    // Lighting comes last and uses no texture, so the damage is lit along with the unit. It sits
    // in stage 2 for alpha and decal, with stage 3 disabled, and in stage 3 for complex, with
    // stage 4 disabled.
    RTSSetStage(t, next, nullptr, Lighting(lightingAlpha), mMipFilter, next);
    RTSDisableStage(t, next + 1);
    return 0;
}

// As in the bump-mapped base, the level is derived anew for each use because the base class is
// built before the members. Passing different values to the two factories would pair states and
// textures of different levels.
RTSDamagedTechniqueBase::RTSDamagedTechniqueBase(unsigned long classId, RTSDamageStyle style,
                                                 unsigned long requestedQuality)
    : RTSUnitTechnique(classId, requestedQuality, 1, false,
                       MakeDamageStates(style, ChooseFourLevel(requestedQuality)),
                       MakeDamageTextures(style, ChooseFourLevel(requestedQuality))),
      mStyle(style), mStrategyLevel(ChooseFourLevel(requestedQuality))
{
}
