#pragma once
// Template half of GETechnique.h.

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"

template <typename Configure>
long GETechnique::Probe(GERasterizer* rasterizer, unsigned long screen, Configure&& configure)
{
    bool can = false;
    const bool made = WithProbeTexture(rasterizer, screen, [&](GETexture& texture) {
        configure(texture);
        rasterizer->SetTexture(&texture, screen);
        can = rasterizer->CanDoCurrentState(screen);
        rasterizer->SetTexture(nullptr, screen);
    });
    return made && can ? 0 : 9;
}

template <typename Use>
bool GETechnique::WithProbeTexture(GERasterizer* rasterizer, unsigned long screen, Use&& use)
{
    if (rasterizer == nullptr) {
        return false;
    }
    GEScreen* device = rasterizer->GetScreen(screen);
    GETextureManager* textures = rasterizer->GetTextureManager(screen);
    if (device == nullptr || textures == nullptr) {
        return false;
    }
    GESurfaceDescription description;
    description.mKind = 1;
    description.mPixelFormat = 3; // 1-bit alpha, 5-bit red, green, blue
    description.mFlags = 1;
    description.mWidth = 256;
    description.mHeight = 256;
    description.mMipLevelCount = 1;
    description.mPixelDepth = 16;
    description.mRenderTarget = false;
    description.mForceOpaque = false;
    GESurface* surface = nullptr;
    if (device->CreateSurface(description, surface) != 0 || surface == nullptr) {
        return false;
    }
    GETexture* texture = textures->MakeTexture(surface);
    if (texture == nullptr) {
        surface->Dereference();
        return false;
    }
    texture->Reference();
    use(*texture);
    texture->Dereference();
    textures->RemoveTexture(texture);
    surface->Dereference();
    return true;
}
