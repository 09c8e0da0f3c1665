/*
 * Draws terrain water and the light pattern under it by programming rasterizer state and then
 * asking the rasterizer to draw the terrain mesh's water. Each constructor turns a quality number
 * into function pointers, and the virtual methods just forward to them. Preparing writes the stage
 * setup into the textures held by the terrain parameters; drawing later binds a single texture and
 * relies on the stages recorded in it, so preparation has to come first. Validation runs the same
 * preparation on temporary probe textures and asks the device whether it accepts the resulting
 * state.
 */
#include "corvane/graphics/GEWaterTechnique.h"

#include <algorithm>

#include "corvane/graphics/GELight.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/thread/TMTime.h"
#include "corvane/util/UMFastMath.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Records the complete setup of one stage on the texture |on|, while |bound| is the texture used
// in that stage. The two differ for a second layer, which lets one texture carry both stages and
// be the only one handed to the rasterizer.
void SetStage(GETexture* on, GETexture* bound, const unsigned long colour[3], const unsigned long alpha[3],
              unsigned long coordinates, unsigned long stage)
{
    on->SetStageTexture(bound, stage);
    on->SetStageColorMode(colour[0], colour[1], colour[2], stage);
    on->SetStageAlphaMode(alpha[0], alpha[1], alpha[2], stage);
    on->SetStageMinFilterMode(2, stage);
    on->SetStageMagFilterMode(2, stage);
    on->SetStageMipFilterMode(1, stage);
    on->SetStageMipMapBias(0.0f, stage);
    on->SetStageTextureAddressingMode(2, stage);
    on->SetStageTextureCoordIndex(coordinates, stage);
}

// Each triple holds the first three arguments of SetStageColorMode or SetStageAlphaMode, in order.
// One table can serve both: kSelectTexture is a colour mode in PrepareBumped and an alpha mode in
// PrepareTwoLayers.
constexpr unsigned long kModulate[3] = {5, 0, 2};
constexpr unsigned long kSelectTexture[3] = {5, 0, 0};
constexpr unsigned long kSelectCurrent[3] = {5, 0, 1};
constexpr unsigned long kSelectDiffuse[3] = {5, 2, 1};
constexpr unsigned long kBumpMap[3] = {5, 0, 14};
constexpr unsigned long kBlendByCurrentAlpha[3] = {5, 0, 13};

// Multiplies the three colour channels without clamping: red 0.8 with k 0.5 becomes 0.4, and a k
// above 1 may push a channel past 1.
GEColor Scaled(const GEColor& c, float k)
{
    return GEColor(c.GetRed() * k, c.GetGreen() * k, c.GetBlue() * k);
}

// With no viewport in the parameters the rasterizer keeps the one it has. The depth range is
// written into the viewport object itself, so it persists after the draw.
void SetViewport(GETerrainParameters& p, GERasterizer* r, unsigned long s)
{
    if (p.mViewport == nullptr) return;
    p.mViewport->SetDepthRange(0.0f, 1.0f);
    r->SetViewport(*p.mViewport, s);
}

// Removes the lights left by earlier draws first, so that the given light is the only one added
// for this pass. The fog colour is an argument because the water passes the scaled terrain fog and
// the caustics pass black.
void SetLightsAndFog(GETerrainParameters& p, GELight& light, const GEColor& fog, GERasterizer* r, unsigned long s)
{
    r->RemoveAllLights(s);
    r->SetLighting(1, s);
    r->SetAmbientColor(p.mAmbientColor, s);
    r->SetAmbientIntensity(p.mAmbientIntensity, s);
    unsigned long index = 0;
    r->AddLight(light, s, index);
    r->SetFog(1, s);
    r->SetFogColor(fog, s);
    r->SetFogRange(p.mFogStart, p.mFogEnd, s);
    r->SetFogType(1, s);
    r->SetFogValue(1.0f, s);
}

// Common body of the water draws; |bumped| selects just constant 27 and the texture. The
// parameters are cast unchecked, so they must really be GETerrainParameters. Without a mesh the
// result is 0, but the states have been set by then.
long DrawWater(GETechniqueParameters* parameters, GERasterizer* r, unsigned long s, bool bumped)
{
    auto& p = *static_cast<GETerrainParameters*>(parameters);
    const GEColor fog = Scaled(p.mFogColor, p.mFogColorScale);
    const uint32_t t = TMGetTime();
    SetViewport(p, r, s);
    r->SetBlending(4, 5, s);
    r->SetZBuffer(2, s);
    r->SetZCompare(2, s);
    r->SetAlphaTesting(0, s);
    r->SetShadingColorSource(1, s);
    r->SetCulling(0);
    SetLightsAndFog(p, p.mSunLight, fog, r, s);
    r->SetVertexShader(48, s);
    r->SetPixelShader(0, s);
    // Two scroll offsets that wrap as they reach a whole unit, a downward every 10000 ticks and b
    // upward every 20000. At t = 12500, a is -0.25 and b is 0.625. The remainder is taken on the
    // integer, before the conversion to float, so small steps survive when t is large.
    const float a = -float(t % 10000) * 0.0001f;
    const float b = float(t % 20000) * 0.00005f;
    float c26[4] = {1.0f, 1.0f, a, a};
    float c27Bumped[4] = {1.0f, 1.0f, 0.0f, b};
    float c27Layers[4] = {4.0f, 4.0f, b, b};
    r->SetVertexShaderConstant(26, c26, 1, s);
    r->SetVertexShaderConstant(27, bumped ? c27Bumped : c27Layers, 1, s);
    // One texture is bound even for two layers, since the second was attached to its stage 1
    // during preparation.
    r->SetTexture(bumped ? p.mWaterTexture1 : p.mWaterTexture3, s);
    return p.mTerrainMesh != nullptr ? r->DrawTerrainWater(*p.mTerrainMesh, s) : 0;
}

// Two 256 x 256 probe textures of the given formats, set up, bound and asked
// for; 9 when either cannot be made or the device refuses.
long ValidateTwo(GERasterizer* r, unsigned long s, unsigned long format1, unsigned long format2,
                 void (*prepare)(GETexture*, GETexture*))
{
    if (r == nullptr) return 9;
    GEScreen* screen = r->GetScreen(s);
    GETextureManager* textures = r->GetTextureManager(s);
    if (screen == nullptr || textures == nullptr) return 9;
    GESurface* surfaces[2] = {nullptr, nullptr};
    const unsigned long formats[2] = {format1, format2};
    for (int i = 0; i < 2; ++i) {
        GESurfaceDescription d;
        d.mKind = 1;
        d.mPixelFormat = formats[i];
        d.mFlags = 1;
        d.mWidth = 256;
        d.mHeight = 256;
        d.mMipLevelCount = 1;
        d.mPixelDepth = 16;
        // A failed creation resets its slot to null, so the test and the cleanup below can rely on
        // null meaning no surface.
        if (screen->CreateSurface(d, surfaces[i]) != 0) surfaces[i] = nullptr;
    }
    long result = 9;
    if (surfaces[0] != nullptr && surfaces[1] != nullptr) {
        GETexture* a = textures->MakeTexture(surfaces[0]);
        GETexture* b = textures->MakeTexture(surfaces[1]);
        if (a != nullptr && b != nullptr) {
            // The references are held for as long as the textures are prepared, bound and tested,
            // and are given back before removal.
            a->Reference();
            b->Reference();
            prepare(a, b);
            r->SetTexture(a, s);
            r->SetVertexShader(48, s);
            r->SetPixelShader(0, s);
            r->SetSpecular(0, s);
            // The answer concerns the state set at this moment, so the texture, shaders and
            // specular setting must precede it.
            if (r->CanDoCurrentState(s)) result = 0;
            // Unbinds the probe before its reference is dropped, so the rasterizer is not left
            // with a texture that is about to be removed.
            r->SetTexture(nullptr, s);
            a->Dereference();
            b->Dereference();
        }
        // Checked one by one, because one texture may exist although the other could not be made.
        if (a != nullptr) textures->RemoveTexture(a);
        if (b != nullptr) textures->RemoveTexture(b);
    }
    // The surfaces go last, after the textures made from them; this also releases a lone surface
    // when its partner failed.
    for (GESurface* surface : surfaces)
        if (surface != nullptr) surface->Dereference();
    return result;
}

} // namespace

// Any quality other than 75 or 90 gets the one-layer set, which uses NoOpValidate and so makes no
// probe textures.
GEWaterTechnique::GEWaterTechnique(unsigned long quality) : GETechnique(kWater, quality)
{
    if (quality == 75) {
        mDraw = Quality75Draw;
        mPrepare = Quality75PrepareTextures;
        mValidate = Quality75Validate;
    } else if (quality == 90) {
        mDraw = Quality90Draw;
        mPrepare = Quality90PrepareTextures;
        mValidate = Quality90Validate;
    } else {
        mDraw = Quality100Draw;
        mPrepare = Quality100PrepareTextures;
        mValidate = NoOpValidate;
    }
}

long GEWaterTechnique::Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s) { return mDraw(p, r, s); }
long GEWaterTechnique::PrepareTextures(GETechniqueParameters* p, GERasterizer* r, unsigned long s)
{
    return mPrepare(p, r, s);
}
long GEWaterTechnique::Validate(GERasterizer* r, unsigned long s) { return mValidate(r, s); }

long GEWaterTechnique::Quality75Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s)
{
    return DrawWater(p, r, s, true);
}
// Same drawing as quality 100: the second layer comes entirely from the stages that
// PrepareTwoLayers recorded in mWaterTexture3.
long GEWaterTechnique::Quality90Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s)
{
    return Quality100Draw(p, r, s);
}
long GEWaterTechnique::Quality100Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s)
{
    return DrawWater(p, r, s, false);
}

// Stage 0 takes the bump texture with an identity matrix (1, 0, 0, 1), scale 1 and offset 0, so
// its values pass on unchanged; stage 1 takes the colour texture with coordinate set 1. Both are
// recorded on |bump|.
void GEWaterTechnique::PrepareBumped(GETexture* bump, GETexture* colour)
{
    SetStage(bump, bump, kBumpMap, kSelectDiffuse, 0, 0);
    bump->SetStageEMBM00(1.0f, 0);
    bump->SetStageEMBM01(0.0f, 0);
    bump->SetStageEMBM10(0.0f, 0);
    bump->SetStageEMBM11(1.0f, 0);
    bump->SetStageEMBMScale(1.0f, 0);
    bump->SetStageEMBMOffset(0.0f, 0);
    SetStage(bump, colour, kSelectTexture, kSelectDiffuse, 1, 1);
    // Goes to the first stage past those in use: 2 after two layers, 1 in PrepareOneLayer. Adding
    // a layer means moving it.
    bump->SetStageColorMode(999, 2);
}

// Stage 0 selects the first texture's alpha, and stage 1 blends by that current alpha, so the
// first texture's alpha channel controls how the two layers mix.
void GEWaterTechnique::PrepareTwoLayers(GETexture* first, GETexture* second)
{
    SetStage(first, first, kModulate, kSelectTexture, 0, 0);
    SetStage(first, second, kBlendByCurrentAlpha, kSelectDiffuse, 1, 1);
    first->SetStageColorMode(999, 2);
}

void GEWaterTechnique::PrepareOneLayer(GETexture* texture)
{
    SetStage(texture, texture, kModulate, kSelectCurrent, 0, 0);
    texture->SetStageColorMode(999, 1);
}

// The texture that carries the stages may be null; then nothing is prepared and the result is
// still 0. The other two qualities do the same.
long GEWaterTechnique::Quality75PrepareTextures(GETechniqueParameters* parameters, GERasterizer*, unsigned long)
{
    auto& p = *static_cast<GETerrainParameters*>(parameters);
    if (p.mWaterTexture1 != nullptr) PrepareBumped(p.mWaterTexture1, p.mWaterTexture2);
    return 0;
}

long GEWaterTechnique::Quality90PrepareTextures(GETechniqueParameters* parameters, GERasterizer*, unsigned long)
{
    auto& p = *static_cast<GETerrainParameters*>(parameters);
    if (p.mWaterTexture3 != nullptr) PrepareTwoLayers(p.mWaterTexture3, p.mWaterTexture4);
    return 0;
}

long GEWaterTechnique::Quality100PrepareTextures(GETechniqueParameters* parameters, GERasterizer*, unsigned long)
{
    auto& p = *static_cast<GETerrainParameters*>(parameters);
    if (p.mWaterTexture3 != nullptr) PrepareOneLayer(p.mWaterTexture3);
    return 0;
}

// The formats follow the parameter order of PrepareBumped: 11 for the bump texture, 3 for the
// colour texture.
long GEWaterTechnique::Quality75Validate(GERasterizer* r, unsigned long s)
{
    return ValidateTwo(r, s, 11, 3, PrepareBumped);
}

long GEWaterTechnique::Quality90Validate(GERasterizer* r, unsigned long s)
{
    return ValidateTwo(r, s, 2, 2, PrepareTwoLayers);
}

// Uses vertex shader 48 like the visible water, so both passes process the mesh the same way. The
// blending pair is what keeps the colours, as the mesh is still drawn normally.
long GEWaterTechnique::DrawStencilOnly(GETerrainParameters& p, GERasterizer* r, unsigned long s,
                                       unsigned long reference)
{
    SetViewport(p, r, s);
    r->SetBlending(0, 1, s);
    r->SetZBuffer(3, s);
    r->SetZCompare(2, s);
    r->SetAlphaTesting(0, s);
    r->SetShadingColorSource(1, s);
    r->SetCulling(0);
    r->SetStencilBufferState(1, s);
    // Both masks cover the low seven bits, leaving bit 7 to other uses: reference 5 over a stored
    // 0x80 gives 0x85.
    r->SetStencilBufferValueMask(0x7F, s);
    r->SetStencilBufferValueWriteMask(0x7F, s);
    r->SetStencilBufferValueReference(reference, s);
    r->SetStencilBufferCompareState(7, s);
    r->SetStencilBufferOperationFail(0, s);
    r->SetStencilBufferOperationZFail(0, s);
    r->SetStencilBufferOperationPass(2, s);
    r->RemoveAllLights(s);
    r->SetVertexShader(48, s);
    r->SetPixelShader(0, s);
    float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    r->SetVertexShaderConstant(26, zero, 1, s);
    r->SetVertexShaderConstant(27, zero, 1, s);
    r->SetTexture(nullptr, s);
    const long result = p.mTerrainMesh != nullptr ? r->DrawTerrainWater(*p.mTerrainMesh, s) : 0;
    // The stencil state stays enabled after this pass; resetting the pass operation stops later
    // draws from writing the reference. The draw result is kept aside so that this runs first.
    r->SetStencilBufferOperationPass(0, s);
    return result;
}

// Only quality 35 has real functions; other values get NoOp for drawing and preparing, and
// validation is NoOpValidate for every quality.
GEWaterCausticTechnique::GEWaterCausticTechnique(unsigned long quality) : GETechnique(kWaterCaustic, quality)
{
    if (quality == 35) {
        mDraw = Quality35Draw;
        mPrepare = Quality35PrepareTextures;
    } else {
        mDraw = NoOp;
        mPrepare = NoOp;
    }
    mValidate = NoOpValidate;
}

long GEWaterCausticTechnique::Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s)
{
    return mDraw(p, r, s);
}
long GEWaterCausticTechnique::PrepareTextures(GETechniqueParameters* p, GERasterizer* r, unsigned long s)
{
    return mPrepare(p, r, s);
}
long GEWaterCausticTechnique::Validate(GERasterizer* r, unsigned long s) { return mValidate(r, s); }

long GEWaterCausticTechnique::Quality35Draw(GETechniqueParameters* parameters, GERasterizer* r, unsigned long s)
{
    auto& p = *static_cast<GETerrainParameters*>(parameters);
    // Without frames, or with an empty frame, there is nothing to draw: an
    // untextured additive pass would brighten the whole sea floor.
    if (p.mTextures.empty()) return 0;
    // An index past the end stays on the last frame: with 32 frames, index 40 draws frame 31. The
    // empty check above must come first, since size() - 1 would wrap around.
    const size_t frame = std::min<size_t>(p.mFrameIndex, p.mTextures.size() - 1);
    GETexture* texture = p.mTextures[frame];
    if (texture == nullptr) return 0;

    // Works on a copy, so turning the light to point along negative z leaves the shared sun light
    // as it was.
    GELight light(p.mSunLight);
    light.SetDirection(GEVector(0.0f, 0.0f, -1.0f));
    const GEColor black(0.0f, 0.0f, 0.0f);
    const uint32_t t = TMGetTime();
    // Maps each 2000 ticks onto one turn from -pi up to pi: t = 500 gives -pi/2 and t = 1000 gives
    // 0.
    const float phase = (float(t % 2000) * 0.0005f - 0.5f) * 2.0f * kPi;

    SetViewport(p, r, s);
    r->SetZBuffer(2, s);
    r->SetZCompare(2, s);
    r->SetAlphaTesting(0, s);
    r->SetShadingColorSource(1, s);
    r->SetCulling(1);
    // Black fog makes the added light fade out with distance; a coloured fog would itself be added
    // to the ground.
    SetLightsAndFog(p, light, black, r, s);
    r->SetBlending(4, 1, s);
    r->SetVertexShader(45, s);
    r->SetPixelShader(0, s);
    const float cosine = phase == 0.0f ? 1.0f : UMCosFullFunction(phase);
    // cos(pi/2 - phase) is the sine of the phase, so the last two values travel round a circle of
    // radius 0.03. At t = 500 they are about -0.03 and 0.
    float c26[4] = {0.05f, 0.05f, 0.03f * UMCosFullFunction(kPi / 2.0f - phase), 0.03f * cosine};
    r->SetVertexShaderConstant(26, c26, 1, s);
    r->SetTexture(texture, s);
    return p.mTerrainMesh != nullptr ? r->DrawTerrainWaterCaustic(*p.mTerrainMesh, s) : 0;
}

long GEWaterCausticTechnique::Quality35PrepareTextures(GETechniqueParameters* parameters, GERasterizer*,
                                                       unsigned long)
{
    auto& p = *static_cast<GETerrainParameters*>(parameters);
    // Every frame is prepared, because the draw picks one by index later and does no stage setup
    // itself.
    for (GETexture* texture : p.mTextures)
        if (texture != nullptr) GEWaterTechnique::PrepareOneLayer(texture);
    return 0;
}
