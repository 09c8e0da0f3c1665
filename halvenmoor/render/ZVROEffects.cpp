/*
 * Draws the effect layers through callbacks held in the shared unit layer services. CopyData lets
 * one callback collect the effects, and Render sets the common state, calls another once per layer
 * and then resets the stencil and ambient state. Both callbacks are optional, and without a
 * rasterizer nothing is drawn.
 */
#include "halvenmoor/render/ZVROEffects.h"

#include "corvane/graphics/GERasterizer.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"

void ZVROEffects::CopyData()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    if (services.mCollectEffects) services.mCollectEffects();
}

void ZVROEffects::Render()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer* r = services.mRasterizer;
    if (r == nullptr) return;
    const unsigned long s = services.mScreen;
    const bool stencil = r->GetCanStencilBuffer(s);

    r->SetBlending(1, 1, s);
    if (services.mEnvironment != nullptr) services.mEnvironment->ApplyFullAmbientLight(*r, s);
    r->SetAmbientIntensityModifier(1.0f, s);
    if (stencil) {
        r->SetStencilBufferState(1, s);
        // Both masks and the reference use only the top stencil bit, so the lower seven bits play
        // no part in the comparison.
        r->SetStencilBufferValueMask(0x80, s);
        r->SetStencilBufferValueWriteMask(0x80, s);
        r->SetStencilBufferValueReference(0x80, s);
        r->SetStencilBufferCompareState(4, s);
        r->SetStencilBufferOperationFail(0, s);
        r->SetStencilBufferOperationZFail(0, s);
        r->SetStencilBufferOperationPass(0, s);
    }
    for (uint32_t layer : kLayerOrder) {
        // The compare state lasts until changed: layers 1 and 2 use the 4 set above, layer 7
        // switches to 7, and layer 4 switches back. A layer inserted between 7 and 4 would inherit
        // layer 7's state.
        if (stencil && layer == 7) r->SetStencilBufferCompareState(7, s);
        if (stencil && layer == 4) r->SetStencilBufferCompareState(4, s);
        if (services.mDrawEffectLayer) services.mDrawEffectLayer(layer, *r, s);
    }
    r->SetStencilBufferState(0, s);
    r->SetStencilBufferCompareState(7, s);
    // Puts the services' brightness back in place of the full intensity set for the effects.
    r->SetAmbientIntensityModifier(services.mBrightness, s);
}
