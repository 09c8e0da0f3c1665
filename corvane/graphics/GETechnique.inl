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
    if (rasterizer == nullptr) {
        return 9;
    }
    GEScreen* device = rasterizer->GetScreen(screen);
    GETextureManager* textures = rasterizer->GetTextureManager(screen);
    if (device == nullptr || textures == nullptr) {
        return 9;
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
        return 9;
    }
    GETexture* texture = textures->MakeTexture(surface);
    if (texture == nullptr) {
        surface->Dereference();
        return 9;
    }
    texture->Reference();
    configure(*texture);
    rasterizer->SetTexture(texture, screen);
    const bool can = rasterizer->CanDoCurrentState(screen);
    rasterizer->SetTexture(nullptr, screen);
    texture->Dereference();
    textures->RemoveTexture(texture);
    surface->Dereference();
    return can ? 0 : 9;
}
