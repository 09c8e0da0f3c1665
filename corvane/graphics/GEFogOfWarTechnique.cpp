/*
 * Draws the terrain a second time with a fog texture, through functions chosen once by quality.
 * Validate has to come first: it finds a stage set-up the screen can run and keeps it in mVariant,
 * which starts at kNoVariant. PrepareTextures then writes that set-up into the fog texture, and
 * Draw sets the render states and issues the mesh. Validate and PrepareTextures share
 * Quality80PrepareTexture, so the stages tested are the stages later used.
 */
#include "corvane/graphics/GEFogOfWarTechnique.h"

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/thread/TMTime.h"

GEFogOfWarTechnique::GEFogOfWarTechnique(unsigned long quality) : GETechnique(kFogOfWar, quality)
{
    // Any quality up to 80 gets the overlay, so 40 acts as 80 does. NoOpDraw serves mPrepare too
    // because both pointers have the same signature.
    if (quality <= 80) {
        mDraw = Quality80Draw;
        mPrepare = Quality80PrepareTextures;
        mValidate = Quality80Validate;
    } else {
        mDraw = NoOpDraw;
        mPrepare = NoOpDraw;
        mValidate = NoOpValidate;
    }
}

long GEFogOfWarTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen)
{
    return mDraw(this, parameters, rasterizer, screen);
}

long GEFogOfWarTechnique::PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer,
                                          unsigned long screen)
{
    return mPrepare(this, parameters, rasterizer, screen);
}

long GEFogOfWarTechnique::Validate(GERasterizer* rasterizer, unsigned long screen)
{
    return mValidate(this, rasterizer, screen);
}

long GEFogOfWarTechnique::Quality80Draw(GEFogOfWarTechnique* t, GETechniqueParameters* parameters, GERasterizer* r,
                                        unsigned long s)
{
    auto* p = static_cast<GETerrainParameters*>(parameters);
    // The cast above is unchecked: parameters must point to a GETerrainParameters. With no usable
    // variant or no fog texture the method returns before any render state is touched.
    if (t->mVariant >= kNoVariant || p->mFogOfWarTexture == nullptr) return 0;
    if (p->mViewport != nullptr) {
        p->mViewport->SetDepthRange(0.0f, 1.0f);
        r->SetViewport(*p->mViewport, s);
    }
    r->SetZBuffer(2, s);
    r->SetZCompare(2, s);
    r->SetAlphaTesting(0, s);
    r->SetSpecular(0, s);
    r->SetStencilBufferState(0, s);
    r->SetShadingColorSource(1, s);
    r->SetCulling(1);
    r->SetFog(1, s);
    r->SetFogColor(GEColor(1.0f, 1.0f, 1.0f), s);
    r->SetFogRange(p->mFogStart, p->mFogEnd, s);
    r->SetFogType(1, s);
    r->SetFogValue(1.0f, s);
    if (r->GetModulateBlendMode(s) == 1) {
        r->SetBlending(8, 0, s);
    } else {
        r->SetBlending(0, 2, s);
    }
    // The same shader pair that Quality80Validate tests with; a change here has to be made there
    // too, or the test no longer covers what is drawn.
    r->SetVertexShader(44, s);
    r->SetPixelShader(0, s);
    // A period of 0 would divide by zero: the phase then stays 0.
    const uint32_t period = p->mFogOfWarPeriod;
    // The remainder is taken on the integer, before the conversion, since a float holds only 24
    // significant bits and a large clock value would lose its small steps. Time 12345, period 1000
    // and rate 0.001 give 345 * 0.001 = 0.345.
    const float phase = period == 0 ? 0.0f : float(TMGetTime() % period) * p->mFogOfWarRate;
    float constant[4] = {1.0f, 1.0f, 0.0f, phase};
    r->SetVertexShaderConstant(26, constant, 1, s);
    r->SetTexture(p->mFogOfWarTexture, s);
    if (p->mTerrainMesh == nullptr) return 0;
    return r->DrawTerrainFogOfWar(*p->mTerrainMesh, s);
}

long GEFogOfWarTechnique::Quality80PrepareTextures(GEFogOfWarTechnique* t, GETechniqueParameters* parameters,
                                                   GERasterizer*, unsigned long)
{
    auto* p = static_cast<GETerrainParameters*>(parameters);
    if (p->mFogOfWarTexture != nullptr) Quality80PrepareTexture(p->mFogOfWarTexture, t->mVariant);
    return 0;
}

namespace {

struct StageSetUp {
    bool bound;
    unsigned long colour[3];
    unsigned long alpha[3];
};

// An unbound stage gets a null texture but still takes its modes, filters and coordinate index;
// stage n reads coordinate set n.
void SetStage(GETexture* texture, const StageSetUp& set, unsigned long stage)
{
    texture->SetStageTexture(set.bound ? texture : nullptr, stage);
    texture->SetStageColorMode(set.colour[0], set.colour[1], set.colour[2], stage);
    texture->SetStageAlphaMode(set.alpha[0], set.alpha[1], set.alpha[2], stage);
    texture->SetStageMinFilterMode(2, stage);
    texture->SetStageMagFilterMode(2, stage);
    texture->SetStageMipFilterMode(1, stage);
    texture->SetStageMipMapBias(0.0f, stage);
    texture->SetStageTextureAddressingMode(2, stage);
    texture->SetStageTextureCoordIndex(stage, stage);
}

} // namespace

void GEFogOfWarTechnique::Quality80PrepareTexture(GETexture* texture, unsigned long variant)
{
    // kNoVariant matches neither branch and leaves the texture as it is.
    if (variant == kThreeStages) {
        // Two reads of the fog, multiplied, plus the vertex colour.
        SetStage(texture, {true, {5, 0, 0}, {5, 0, 0}}, 0);
        SetStage(texture, {true, {5, 0, 2}, {5, 0, 0}}, 1);
        SetStage(texture, {false, {2, 0, 5}, {2, 0, 0}}, 2);
        texture->SetStageColorMode(999, 3);
    } else if (variant == kOneStage) {
        SetStage(texture, {true, {5, 0, 5}, {5, 0, 1}}, 0);
        texture->SetStageColorMode(999, 1);
    }
}

long GEFogOfWarTechnique::Quality80Validate(GEFogOfWarTechnique* t, GERasterizer* r, unsigned long s)
{
    unsigned long found = kNoVariant;
    const bool made = WithProbeTexture(r, s, [&](GETexture& texture) {
        // Three stages are tried first, and the first set-up that passes ends the loop. If both
        // fail, found stays kNoVariant and Quality80Draw returns at once.
        for (unsigned long m = kThreeStages; m <= kOneStage && found == kNoVariant; ++m) {
            Quality80PrepareTexture(&texture, m);
            r->SetTexture(&texture, s);
            r->SetVertexShader(44, s);
            r->SetPixelShader(0, s);
            if (r->CanDoCurrentState(s)) found = m;
            // Unbinds the probe after each try, passed or not, so it is not left set on the
            // rasterizer.
            r->SetTexture(nullptr, s);
        }
    });
    // Without a probe texture the variant stays as it was.
    if (made) t->mVariant = found;
    return 0;
}
