/*
 * Draws the water surface and then mirrored images of units on it. Render draws two effect layers,
 * then water, shore waves and fog of war; if reflections are on, it marks the water in the stencil
 * and calls RenderReflections. That method sets the state shared by all images and passes each
 * listed record to RenderReflection, which draws it in three passes: mask, colour and clean-up.
 * The stencil values link these steps, so their order matters.
 */
#include "halvenmoor/render/ZVROWater.h"

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GEWaterTechnique.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVGraphicsSetup.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

void DrawEngineTechnique(unsigned long classId, GERasterizer& r, unsigned long s)
{
    // A technique that the lookup does not return is skipped, and the rest of the water is still
    // drawn.
    if (GETechnique* t = ZVGetEngineTechnique(classId)) t->Draw(&gTerrainParameters, &r, s);
}

void FullAmbientLight(GERasterizer& r, unsigned long s)
{
    r.RemoveAllLights(s);
    r.SetLighting(1, s);
    r.SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), s);
    r.SetAmbientIntensity(1.0f, s);
}

// The record mirrored in the plane z = 0.
void Mirror(GETransformation& t)
{
    // A point at height 3 lands at -3 with x and y unchanged. Flipping one axis also reverses the
    // winding of the triangles, which is why the images are drawn with another culling mode.
    float* m = t.GetData();
    m[2] = -m[2];
    m[6] = -m[6];
    m[10] = -m[10];
    m[14] = -m[14];
}

} // namespace

void ZVROWater::Render()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    if (services.mRasterizer == nullptr) return;
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    const bool reflections = r.GetCanStencilBuffer(s) && services.mRenderReflections;

    r.SetBlending(1, 1, s);
    FullAmbientLight(r, s);
    // The effect layers are drawn at a modifier of 1.0, and the brightness setting comes back
    // before the water techniques run.
    r.SetAmbientIntensityModifier(1.0f, s);
    if (services.mDrawEffectLayer) {
        services.mDrawEffectLayer(6, r, s);
        services.mDrawEffectLayer(3, r, s);
    }
    r.SetAmbientIntensityModifier(services.mBrightness, s);

    DrawEngineTechnique(GETechnique::kWater, r, s);
    DrawEngineTechnique(GETechnique::kShoreWave, r, s);
    DrawEngineTechnique(GETechnique::kFogOfWar, r, s);
    if (reflections) {
        // This has to come first: the images are masked against kWaterStencil, and
        // RenderReflections does not write that value itself.
        GEWaterTechnique::DrawStencilOnly(gTerrainParameters, &r, s, kWaterStencil);
        RenderReflections(r, s);
    }
}

void ZVROWater::RenderReflections(GERasterizer& r, unsigned long s)
{
    if (!r.GetCanStencilBuffer(s)) return;
    r.SetStencilBufferState(1, s);
    r.SetStencilBufferValueMask(0x7F, s);
    r.SetStencilBufferValueWriteMask(0x7F, s);
    r.SetStencilBufferCompareState(3, s);
    r.SetStencilBufferOperationFail(0, s);
    r.SetStencilBufferOperationZFail(0, s);
    // The opposite mode to the 1 restored below, to suit the reversed winding of mirrored models.
    r.SetCulling(2);
    r.SetFog(0, s);
    r.SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), s);
    r.SetAmbientIntensity(1.0f, s);
    r.RemoveAllLights(s);
    if (gReflectionList != nullptr)
        gReflectionList->ForEach([&](RTSUnitParameters* p) {
            if (p != nullptr) RenderReflection(*p, r, s);
        });
    r.SetStencilBufferState(0, s);
    // RenderReflection leaves its clean-up depth comparison behind, so the usual one is set again
    // here once the list is done.
    r.SetZCompare(2, s);
    r.SetCulling(1);
    r.SetFog(1, s);
}

bool ZVROWater::RenderReflection(RTSUnitParameters& p, GERasterizer& r, unsigned long s)
{
    // The negated test turns away zero, negative and NaN scales. Every return of false comes
    // before the record or the rasterizer state is changed.
    if (!(p.mModelScale > 0.0f) || p.mDescriptor == nullptr) return false;
    RTSUnitStateMedia media;
    if (RTSUnitTechnique::sMedia == nullptr ||
        !RTSUnitTechnique::sMedia->GetStateMedia(*p.mDescriptor, p.mAnimation, p.mLevelOfDetail, media) ||
        media.mModel == nullptr)
        return false;
    // Nothing to draw the image with: no reflection technique, or no
    // technique of the unit's own.
    RTSUnitTechnique* mirror = RTSGetUnitTechnique(p.mDescriptor->mIsTree != 0 ? RTSUnitTechnique::kTreeReflection
                                                                               : RTSUnitTechnique::kUnitReflection);
    if (mirror == nullptr || p.mTechniques.empty() || p.mTechniques.front() == nullptr) return false;

    // Posed afresh: the cached pose is the upright one.
    GECachedRenderData* cache = p.mCopyNode;
    bool cached = false, prepared = false;
    if (cache != nullptr) {
        cached = cache->mTransformsCached;
        prepared = cache->mTransformsPrepared;
        // With both flags down, the draws below pose the model from the mirrored transformation.
        // The old flags are put back at the end.
        cache->mTransformsCached = false;
        cache->mTransformsPrepared = false;
    }
    const GETransformation transformation = p.mTransformation;
    const float opacity = p.mFadeAlpha;
    Mirror(p.mTransformation);
    // The image fades along with its unit: at a fade of 0.5 it has half of kImageOpacity.
    p.mFadeAlpha = kImageOpacity * opacity;

    // Mask: 37 where the image covers visible water.
    r.SetStencilBufferValueReference(kWaterStencil, s);
    r.SetStencilBufferOperationPass(3, s);
    r.SetZBuffer(3, s);
    r.SetZCompare(5, s);
    r.SetBlending(0, 1, s);
    mirror->Draw(&p, &r, s);

    // Colour: the unit's own techniques, caustics left out.
    r.SetStencilBufferValueReference(kImageStencil, s);
    r.SetStencilBufferOperationPass(0, s);
    r.SetZCompare(2, s);
    RTSUnitTechnique* first = p.mTechniques.front();
    // The flag belongs to the technique, not to this record, so it has to be cleared after the
    // loop or it would carry over to later draws.
    first->SetUseDepthPrepass(true);
    for (RTSUnitTechnique* t : p.mTechniques) {
        if (t == nullptr) continue;
        const unsigned long c = t->GetClass();
        if (c == RTSUnitTechnique::kWaterCausticUnit || c == RTSUnitTechnique::kWaterCausticTree) continue;
        t->Draw(&p, &r, s);
    }
    first->SetUseDepthPrepass(false);

    // Clean-up: the image's stencil back to 0.
    r.SetStencilBufferOperationPass(1, s);
    r.SetZBuffer(2, s);
    r.SetZCompare(7, s);
    r.SetBlending(0, 1, s);
    mirror->Draw(&p, &r, s);

    // The mirrored values were written into the frame's own record, so position and opacity are
    // put back for whoever reads it next.
    p.mTransformation = transformation;
    p.mFadeAlpha = opacity;
    if (cache != nullptr) {
        cache->mTransformsCached = cached;
        cache->mTransformsPrepared = prepared;
    }
    return true;
}
