/*
 * Draws the sky model centred on the camera and configures the sky texture's stages. The
 * constructor fills three function slots, and the virtual methods only forward to them. Both
 * working functions read the shared terrain parameters and return 0 when a pointer they need is
 * null. Drawing saves depth, alpha-test and clipping values, sets its own, and puts the saved ones
 * back afterwards.
 */
#include "corvane/graphics/GESkyTechnique.h"

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"

// The quality is only stored: each value gets the same three functions. NoOpValidate returns 0, so
// the manager lists this technique for every screen it validates.
GESkyTechnique::GESkyTechnique(unsigned long quality)
    : GETechnique(kSky, quality), mDraw(Quality100Draw), mPrepare(Quality100PrepareTextures), mValidate(NoOpValidate)
{
}

long GESkyTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen)
{
    return mDraw(parameters, rasterizer, screen);
}

long GESkyTechnique::PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer,
                                     unsigned long screen)
{
    return mPrepare(parameters, rasterizer, screen);
}

long GESkyTechnique::Validate(GERasterizer* rasterizer, unsigned long screen)
{
    return mValidate(rasterizer, screen);
}

long GESkyTechnique::Quality100Draw(GETechniqueParameters* parameters, GERasterizer* r, unsigned long s)
{
    // The cast is unchecked, so callers must pass a GETerrainParameters.
    auto* p = static_cast<GETerrainParameters*>(parameters);
    if (p->mTerrainMesh == nullptr || p->mViewport == nullptr) return 0;
    // Once the interface is known to be non-null, each path out releases it with Dereference; a
    // new early return below needs that call too.
    GEMeshInterface* mesh = p->mTerrainMesh->GetInterfaceMap()->GetInterface(r, s);
    if (mesh == nullptr) return 0;
    if (!mesh->GetIsSkyVisible() || p->mSkyModel == nullptr) {
        mesh->Dereference();
        return 0;
    }
    GEViewport& viewport = *p->mViewport;
    // The dome follows the camera without turning with it.
    GETransformation placement;
    placement.SetPosition(viewport.GetCamera().GetPosition());

    const GEViewport& current = r->GetViewport(s);
    float savedMinimum = 0.0f, savedMaximum = 1.0f;
    // The values are copied into locals because current is a reference, and SetViewport below may
    // change what it reads.
    current.GetDepthRange(savedMinimum, savedMaximum);
    const float savedFront = current.GetFrontClippingDistance();
    const float savedRear = current.GetRearClippingDistance();
    const unsigned long savedZBuffer = r->GetZBuffer(s);
    const unsigned long savedZCompare = r->GetZCompare(s);
    const unsigned long savedAlphaTesting = r->GetAlphaTesting(s);

    r->SetAlphaTesting(0, s);
    r->SetFog(0, s);
    r->SetBlending(1, 0, s);
    r->SetCulling(1);
    r->SetZBuffer(2, s);
    r->SetZCompare(2, s);

    GEModel& sky = *p->mSkyModel;
    // A range from 1 to 1 gives every sky pixel the farthest depth, whatever the dome's real size.
    viewport.SetDepthRange(1.0f, 1.0f);
    viewport.SetFrontClippingDistance(0.0001f);
    // The rear plane is sized from the model rather than the scene's view distance: a bounding
    // radius of 10 puts it at 20.0001.
    viewport.SetRearClippingDistance(2.0f * sky.GetBoundingRadius(0) + 0.0001f);
    r->SetViewport(viewport, s);

    sky.SetOpacity(1.0f);
    sky.SetGraphicsScale(1.0f);
    sky.SetGraphicsCurrentFrame(0);
    sky.SetGraphicsNextFrame(0);
    sky.SetFractionalFramePosition(0.0f);
    sky.SetTexture(p->mSkyTexture);
    sky.SetGraphicsPostModelTransform(placement);
    sky.PrepareTransforms();

    r->SetVertexShader(32, s);
    // The result is kept rather than returned at once, because the saved state must go back and
    // the interface be released even when drawing fails.
    const long result = r->Draw(&sky, s, true, nullptr);

    r->SetAlphaTesting(savedAlphaTesting, s);
    r->SetZBuffer(savedZBuffer, s);
    r->SetZCompare(savedZCompare, s);
    viewport.SetDepthRange(savedMinimum, savedMaximum);
    viewport.SetFrontClippingDistance(savedFront);
    viewport.SetRearClippingDistance(savedRear);
    r->SetViewport(viewport, s);
    mesh->Dereference();
    return result;
}

long GESkyTechnique::Quality100PrepareTextures(GETechniqueParameters* parameters, GERasterizer*, unsigned long)
{
    auto* p = static_cast<GETerrainParameters*>(parameters);
    GETexture* t = p->mSkyTexture;
    if (t == nullptr) return 0;
    t->SetStageTexture(t, 0);
    t->SetStageColorMode(5, 2, 2, 0);
    t->SetStageAlphaMode(5, 2, 2, 0);
    t->SetStageMinFilterMode(2, 0);
    t->SetStageMagFilterMode(2, 0);
    t->SetStageMipFilterMode(2, 0);
    t->SetStageMipMapBias(0.0f, 0);
    t->SetStageTextureAddressingMode(0, 0, 0);
    t->SetStageTextureCoordIndex(0, 0);
    t->SetStageColorMode(999, 1);
    return 0;
}
