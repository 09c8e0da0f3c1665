/*
 * Draws animated shore waves and then the shore line over a terrain mesh. The constructor picks
 * three functions by quality, and Draw, PrepareTextures and Validate forward to them.
 * PrepareTextures stores the stage settings in the two textures; Draw merely selects those
 * textures, so preparation has to come first. Movement comes from the clock: Phase turns time into
 * a fraction of a cycle, and Draw hands it to the vertex shader in constants 26 and 27.
 */
#include "corvane/graphics/GEShoreWaveTechnique.h"

#include <cmath>

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/thread/TMTime.h"
#include "corvane/util/UMFastMath.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Uses sin(x) = cos(pi/2 - x): an angle of pi/2 becomes cos(0) = 1.
float Sine(float angle)
{
    return UMCosFullFunction(kPi / 2.0f - angle);
}

struct StageSetUp {
    unsigned long colour[3];
    unsigned long alpha[3];
};

// Records the settings in the texture itself, which also becomes its own stage texture. The
// coordinate set follows the stage number, so stage 1 reads set 1. The texture must not be null.
void SetStage(GETexture* texture, const StageSetUp& set, unsigned long addressU, unsigned long addressV,
              unsigned long stage)
{
    texture->SetStageTexture(texture, stage);
    texture->SetStageColorMode(set.colour[0], set.colour[1], set.colour[2], stage);
    texture->SetStageAlphaMode(set.alpha[0], set.alpha[1], set.alpha[2], stage);
    texture->SetStageMinFilterMode(2, stage);
    texture->SetStageMagFilterMode(2, stage);
    texture->SetStageMipFilterMode(1, stage);
    texture->SetStageMipMapBias(0.0f, stage);
    texture->SetStageTextureAddressingMode(addressU, addressV, stage);
    texture->SetStageTextureCoordIndex(stage, stage);
}

// Both reads (coordinate sets 0 and 1) multiplied with the vertex colour.
void SetTwoReads(GETexture* texture, unsigned long addressV)
{
    SetStage(texture, {{5, 2, 2}, {5, 2, 2}}, 2, addressV, 0);
    SetStage(texture, {{5, 0, 2}, {5, 0, 2}}, 2, addressV, 1);
    texture->SetStageColorMode(999, 2);
}

} // namespace

// Quality 25 alone has a drawing path; any other value gets the no-op functions, so the three
// pointers are set in either case.
GEShoreWaveTechnique::GEShoreWaveTechnique(unsigned long quality) : GETechnique(kShoreWave, quality)
{
    if (quality == 25) {
        mDraw = Quality25Draw;
        mPrepare = Quality25PrepareTextures;
        mValidate = Quality25Validate;
    } else {
        mDraw = NoOp;
        mPrepare = NoOp;
        mValidate = NoOpValidate;
    }
}

long GEShoreWaveTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen)
{
    return mDraw(parameters, rasterizer, screen);
}

long GEShoreWaveTechnique::PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer,
                                           unsigned long screen)
{
    return mPrepare(parameters, rasterizer, screen);
}

long GEShoreWaveTechnique::Validate(GERasterizer* rasterizer, unsigned long screen)
{
    return mValidate(rasterizer, screen);
}

// Position in a repeating cycle, from 0 towards 1. Wave period 4000 with factor 0.8 gives a cycle
// of 3200; at time 10000 the remainder is 400 and the result 0.125. A larger factor means a slower
// cycle.
float GEShoreWaveTechnique::Phase(uint32_t wavePeriod, float factor)
{
    const float product = float(wavePeriod) * factor;
    const float rounded = std::nearbyint(product);
    // Written as a negation so that NaN also returns 0. A wave period of 0 ends here too, before
    // it could become a zero divisor.
    if (!(rounded >= 1.0f) || rounded > 4294967295.0f) return 0.0f;
    const uint32_t period = uint32_t(rounded);
    return float(TMGetTime() % period) / float(period);
}

// The cast is unchecked: parameters must really be a GETerrainParameters.
long GEShoreWaveTechnique::Quality25Draw(GETechniqueParameters* parameters, GERasterizer* r, unsigned long s)
{
    auto* p = static_cast<GETerrainParameters*>(parameters);
    const GEColor fog(p->mFogColor.GetRed() * p->mFogColorScale, p->mFogColor.GetGreen() * p->mFogColorScale,
                      p->mFogColor.GetBlue() * p->mFogColorScale);
    // The viewport is optional. When present, its depth range is changed in the caller's object,
    // not in a copy.
    if (p->mViewport != nullptr) {
        p->mViewport->SetDepthRange(0.0f, 1.0f);
        r->SetViewport(*p->mViewport, s);
    }
    r->SetBlending(4, 5, s);
    r->SetZBuffer(2, s);
    r->SetZCompare(2, s);
    r->SetAlphaTesting(0, s);
    r->SetShadingColorSource(1, s);
    r->SetCulling(0);

    // Clears lights left by earlier drawing, so the sun added below is the only one.
    r->RemoveAllLights(s);
    r->SetLighting(1, s);
    r->SetAmbientColor(p->mAmbientColor, s);
    r->SetAmbientIntensity(p->mAmbientIntensity, s);
    unsigned long light = 0;
    r->AddLight(p->mSunLight, s, light);

    r->SetFog(1, s);
    r->SetFogColor(fog, s);
    r->SetFogRange(p->mFogStart, p->mFogEnd, s);
    r->SetFogType(1, s);
    r->SetFogValue(1.0f, s);
    r->SetVertexShader(51, s);
    r->SetPixelShader(0, s);

    const uint32_t period = p->mWavePeriod;
    {
        // One phase repeats after 0.8 of the period and the rest after the whole period, so the
        // pattern as a whole repeats after 4 periods (5 * 0.8 = 4).
        const float a = Phase(period, 0.8f);
        const float b = Phase(period, 1.0f);
        const float c = Phase(period, 1.0f);
        const float d = Phase(period, 1.0f);
        float r26[4] = {0.0f, 0.0f, a, c};
        float r27[4] = {0.0f, 0.0f, b, d};
        r->SetVertexShaderConstant(26, r26, 1, s);
        r->SetVertexShaderConstant(27, r27, 1, s);
        r->SetTexture(p->mShoreWaveTexture, s);
        // The waves must be drawn before the constants are overwritten for the shore line. This
        // draw's result is not passed on.
        if (p->mTerrainMesh != nullptr) r->DrawTerrainShoreWaves(*p->mTerrainMesh, s);
    }
    const float a = Phase(period, 3.0f);
    const float b = Phase(period, 3.0f);
    const float c = Phase(period, 0.7f);
    const float d = Phase(period, 0.5f);
    // 0.5 + 0.5 * sine maps -1..1 to 0..1: c = 0.25 gives 1 and c = 0.75 gives 0. The next line
    // uses 1 - d, which runs its cycle backwards, so d = 0.25 gives 0.
    float r26[4] = {0.0f, 0.5f + 0.5f * Sine(2.0f * kPi * c), a, 0.0f};
    float r27[4] = {0.0f, 0.5f + 0.5f * Sine(2.0f * kPi * (1.0f - d)), b, 0.0f};
    r->SetVertexShaderConstant(26, r26, 1, s);
    r->SetVertexShaderConstant(27, r27, 1, s);
    r->SetTexture(p->mShoreLineTexture, s);
    // Without a mesh nothing is drawn, yet the render states above have been set and the call
    // reports success.
    if (p->mTerrainMesh == nullptr) return 0;
    return r->DrawTerrainShoreLine(*p->mTerrainMesh, s);
}

long GEShoreWaveTechnique::Quality25PrepareTextures(GETechniqueParameters* parameters, GERasterizer*, unsigned long)
{
    auto* p = static_cast<GETerrainParameters*>(parameters);
    return Quality25PrepareTexture(p->mShoreWaveTexture, p->mShoreLineTexture);
}

// Either texture may be null and is then skipped; the result is 0 in any case.
long GEShoreWaveTechnique::Quality25PrepareTexture(GETexture* wave, GETexture* line)
{
    if (wave != nullptr) SetTwoReads(wave, 2); // wraps both ways
    if (line != nullptr) SetTwoReads(line, 0); // clamped across the shore
    return 0;
}

long GEShoreWaveTechnique::Quality25Validate(GERasterizer* r, unsigned long s)
{
    // Failure is the starting value, so leaving the lambda early, as when no second texture can be
    // made, reports 9.
    long result = 9;
    // The line texture is the probe's own; the wave texture is a second one
    // made from the same surface.
    const bool made = WithProbeTexture(r, s, [&](GETexture& a) {
        GETextureManager* textures = r->GetTextureManager(s);
        GETexture* b = textures->MakeTexture(a.GetSurface());
        if (b == nullptr) return;
        b->Reference();
        // Here b plays the wave and the probe's texture the line. Two textures are needed because
        // each holds its own stage settings and the addressing differs.
        Quality25PrepareTexture(b, &a);
        r->SetVertexShader(51, s);
        r->SetPixelShader(0, s);
        r->SetTexture(&a, s);
        bool can = r->CanDoCurrentState(s);
        // Both set-ups must pass; the wave is tried only if the line was accepted.
        if (can) {
            r->SetTexture(b, s);
            can = r->CanDoCurrentState(s);
        }
        result = can ? 0 : 9;
        // Deselect the texture before giving up the reference and removing it, so the rasterizer
        // is not left with b selected.
        r->SetTexture(nullptr, s);
        b->Dereference();
        textures->RemoveTexture(b);
    });
    return made ? result : 9;
}
