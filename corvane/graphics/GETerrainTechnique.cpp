/*
 * Sets the render state, shaders and texture stages for terrain and draws it at one of three
 * quality levels. The constructor picks a draw, a prepare and a validate function for the level,
 * and the public calls pass on to these. The validate functions try the level's stages and shaders
 * on probe textures and, when the rasterizer accepts them, note a variant number that the prepare
 * functions later hand on. Preparing writes stage settings into the ground textures; drawing sets
 * scene state and shaders and leaves the mesh to the rasterizer.
 */
#include "corvane/graphics/GETerrainTechnique.h"

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GEViewport.h"

// The three pointers are set together, so a level is validated with the stages it will draw with:
// up to 50 takes the 25 set, 60 the 75 set, and above 75 the 100 set.
GETerrainTechnique::GETerrainTechnique(unsigned long quality) : GETechnique(kTerrain, quality)
{
    if (quality <= 50) {
        mDraw = Quality25Draw;
        mPrepare = Quality25PrepareTextures;
        mValidate = Quality25Validate;
    } else if (quality <= 75) {
        mDraw = Quality75Draw;
        mPrepare = Quality75PrepareTextures;
        mValidate = Quality75Validate;
    } else {
        mDraw = Quality100Draw;
        mPrepare = Quality100PrepareTextures;
        mValidate = Quality100Validate;
    }
}

long GETerrainTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen)
{
    return mDraw(this, parameters, rasterizer, screen);
}

long GETerrainTechnique::PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer,
                                         unsigned long screen)
{
    return mPrepare(this, parameters, rasterizer, screen);
}

long GETerrainTechnique::Validate(GERasterizer* rasterizer, unsigned long screen)
{
    return mValidate(this, rasterizer, screen);
}

void GETerrainTechnique::SetUpScene(GETerrainParameters& p, GERasterizer* r, unsigned long s)
{
    // The scale is applied to a local copy and leaves the parameters as they are: a channel of 0.8
    // at scale 0.5 becomes 0.4.
    const GEColor fog(p.mFogColor.GetRed() * p.mFogColorScale, p.mFogColor.GetGreen() * p.mFogColorScale,
                      p.mFogColor.GetBlue() * p.mFogColorScale);
    // Without a viewport the rasterizer keeps the one it has. The depth range is written into the
    // caller's viewport object, and before that is handed over.
    if (p.mViewport != nullptr) {
        p.mViewport->SetDepthRange(0.0f, 1.0f);
        r->SetViewport(*p.mViewport, s);
    }
    r->SetBlending(4, 5, s);
    r->SetZBuffer(3, s);
    r->SetZCompare(2, s);
    r->SetAlphaTesting(0, s);
    r->SetShadingColorSource(1, s);
    r->SetCulling(1);
    // Lights from earlier draws are removed first, so that the sun is the one light here and
    // repeated draws do not add more.
    r->RemoveAllLights(s);
    r->SetLighting(1, s);
    r->SetAmbientColor(p.mAmbientColor, s);
    r->SetAmbientIntensity(p.mAmbientIntensity, s);
    unsigned long light = 0;
    r->AddLight(p.mSunLight, s, light);
    r->SetFog(1, s);
    r->SetFogColor(fog, s);
    r->SetFogRange(p.mFogStart, p.mFogEnd, s);
    r->SetFogType(1, s);
    r->SetFogValue(1.0f, s);
}

long GETerrainTechnique::Quality25Draw(GETerrainTechnique*, GETechniqueParameters* parameters, GERasterizer* r,
                                       unsigned long s)
{
    // The cast is unchecked, so the parameters must be a GETerrainParameters.
    auto& p = *static_cast<GETerrainParameters*>(parameters);
    SetUpScene(p, r, s);
    r->SetVertexShader(47, s);
    r->SetVertexShaderConstant(47, p.mTerrainVertexColor, s);
    r->SetPixelShaderConstant(6, p.mTerrainPixelColor, s);
    r->SetPixelShader(2, s);
    r->SetSpecular(1, s);
    const long result = p.mTerrainMesh != nullptr ? r->DrawTerrain(*p.mTerrainMesh, s) : 0;
    // Specular and the pixel shader go back to 0 for what is drawn next; Quality100Draw, for one,
    // does not set specular itself.
    r->SetSpecular(0, s);
    r->SetPixelShader(0, s);
    return result;
}

long GETerrainTechnique::Quality100Draw(GETerrainTechnique*, GETechniqueParameters* parameters, GERasterizer* r,
                                        unsigned long s)
{
    auto& p = *static_cast<GETerrainParameters*>(parameters);
    SetUpScene(p, r, s);
    r->SetVertexShader(42, s);
    r->SetPixelShader(0, s);
    r->SetVertexShaderConstant(47, p.mTerrainVertexColor, s);
    return p.mTerrainMesh != nullptr ? r->DrawTerrain(*p.mTerrainMesh, s) : 0;
}

long GETerrainTechnique::Quality75Draw(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r,
                                       unsigned long s)
{
    // The 75 and 100 levels draw alike and differ in the texture stages that their prepare
    // functions set.
    return Quality100Draw(t, p, r, s);
}

template <typename Visit>
long GETerrainTechnique::VisitTexturePairs(GETerrainParameters& p, GERasterizer* r, unsigned long s, Visit&& visit)
{
    if (p.mTerrainMesh == nullptr) return 0;
    // The interface is given back with Dereference once the pairs are visited, so visit must not
    // leave by an exception, or the reference stays held.
    GEMeshInterface* mesh = p.mTerrainMesh->GetInterfaceMap()->GetInterface(r, s);
    if (mesh == nullptr) return 0;
    for (const auto& pair : mesh->GetTerrainTextures()) visit(pair.first, pair.second);
    mesh->Dereference();
    return 0;
}

long GETerrainTechnique::Quality25PrepareTextures(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r,
                                                  unsigned long s)
{
    return VisitTexturePairs(*static_cast<GETerrainParameters*>(p), r, s,
                             [&](GETexture* a, GETexture* b) { Quality25PrepareTexture(a, b, t->mVariant); });
}

long GETerrainTechnique::Quality75PrepareTextures(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r,
                                                  unsigned long s)
{
    return VisitTexturePairs(*static_cast<GETerrainParameters*>(p), r, s,
                             [&](GETexture* a, GETexture*) { Quality75PrepareTexture(a, t->mVariant); });
}

long GETerrainTechnique::Quality100PrepareTextures(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r,
                                                   unsigned long s)
{
    return VisitTexturePairs(*static_cast<GETerrainParameters*>(p), r, s,
                             [&](GETexture* a, GETexture*) { Quality100PrepareTexture(a, t->mVariant); });
}

namespace {

void SetStage(GETexture* on, GETexture* bound, unsigned long colourOp, unsigned long alphaOp, unsigned long mip,
              unsigned long stage)
{
    // The settings are stored on one texture, while the stage may bind another. Each stage reads
    // the texture coordinates of its own number.
    on->SetStageTexture(bound, stage);
    on->SetStageColorMode(5, 0, colourOp, stage);
    on->SetStageAlphaMode(5, 0, alphaOp, stage);
    on->SetStageMinFilterMode(2, stage);
    on->SetStageMagFilterMode(2, stage);
    on->SetStageMipFilterMode(mip, stage);
    on->SetStageMipMapBias(0.0f, stage);
    on->SetStageTextureAddressingMode(0, stage);
    on->SetStageTextureCoordIndex(stage, stage);
}

} // namespace

void GETerrainTechnique::Quality25PrepareTexture(GETexture* ground, GETexture* second, unsigned long)
{
    if (ground == nullptr) return;
    // Stage 0 binds the second texture and stage 1 the ground itself, but both are stored on
    // ground, which is why Quality25Validate sets just the first of its two probes.
    SetStage(ground, second, 1, 1, 2, 0);
    SetStage(ground, ground, 1, 1, 2, 1);
    ground->SetStageColorMode(999, 2);
}

void GETerrainTechnique::Quality75PrepareTexture(GETexture* ground, unsigned long)
{
    if (ground == nullptr) return;
    SetStage(ground, ground, 2, 0, 3, 0);
    ground->SetStageMaxAnisotropy(8, 0);
    ground->SetStageColorMode(999, 1);
}

void GETerrainTechnique::Quality100PrepareTexture(GETexture* ground, unsigned long)
{
    if (ground == nullptr) return;
    SetStage(ground, ground, 2, 0, 1, 0);
    ground->SetStageColorMode(999, 1);
}

long GETerrainTechnique::Quality25Validate(GETerrainTechnique* t, GERasterizer* r, unsigned long s)
{
    if (r == nullptr || !r->GetCanDoPixelShaders(s)) return 9;
    // Starts as the failure result, so 9 stands if a callback does not run or the state is
    // refused. The probes are nested because both must exist during the test.
    long result = 9;
    WithProbeTexture(r, s, [&](GETexture& a) {
        WithProbeTexture(r, s, [&](GETexture& b) {
            Quality25PrepareTexture(&a, &b, 0);
            r->SetTexture(&a, s);
            r->SetVertexShader(47, s);
            r->SetPixelShader(2, s);
            r->SetSpecular(1, s);
            if (r->CanDoCurrentState(s)) {
                t->mVariant = 0;
                result = 0;
            }
            // Unbound before control returns to WithProbeTexture, so the rasterizer is not left
            // with a probe as its current texture.
            r->SetTexture(nullptr, s);
        });
    });
    return result;
}

// Shared by the 75 and 100 levels: prepare supplies the stages, and the shaders are the ones
// Quality100Draw sets. mVariant is written on success alone, so a refused level leaves it as it
// was.
long GETerrainTechnique::SingleTextureValidate(GETerrainTechnique* t, GERasterizer* r, unsigned long s,
                                               void (*prepare)(GETexture*, unsigned long))
{
    long result = 9;
    WithProbeTexture(r, s, [&](GETexture& texture) {
        prepare(&texture, 1);
        r->SetTexture(&texture, s);
        r->SetVertexShader(42, s);
        r->SetPixelShader(0, s);
        r->SetSpecular(0, s);
        if (r->CanDoCurrentState(s)) {
            t->mVariant = 1;
            result = 0;
        }
        r->SetTexture(nullptr, s);
    });
    return result;
}

long GETerrainTechnique::Quality75Validate(GETerrainTechnique* t, GERasterizer* r, unsigned long s)
{
    return SingleTextureValidate(t, r, s, Quality75PrepareTexture);
}

long GETerrainTechnique::Quality100Validate(GETerrainTechnique* t, GERasterizer* r, unsigned long s)
{
    return SingleTextureValidate(t, r, s, Quality100PrepareTexture);
}
