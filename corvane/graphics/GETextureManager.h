#pragma once
// The cache of a screen's textures: every texture is made here and handed
// back here when its last user lets go. This is the part of the manager that
// textures and the rasterizer rely on (made textures, removal, promotion,
// the pinned list, refreshing after a lost device); loading from files
// builds on it.

#include <map>
#include <vector>

#include "corvane/thread/TSCriticalSection.h"
#include "corvane/util/UWideString.h"

class GEScreen;
class GESurface;
class GETexture;

class GETextureManager {
public:
    GETextureManager();
    // Not copied: two managers would share one lock and one cache.
    GETextureManager(const GETextureManager&) = delete;
    GETextureManager& operator=(const GETextureManager&) = delete;
    virtual ~GETextureManager();

    GEScreen* GetScreen() const { return mScreen; }
    void SetScreen(GEScreen* screen) { mScreen = screen; }

    // A new texture over the surface (which must be a texture), cached and
    // registered, stage 0 set to texture x diffuse with linear filters. No
    // reference is added for the caller. Null when the surface is no texture.
    GETexture* MakeTexture(GESurface* surface);
    // 0 removed (and deleted); 3 not cached or pinned (a reference is added);
    // 5 still in use.
    long RemoveTexture(GETexture* texture);
    // 0 when everything went, else 5.
    long RemoveAllTextures();
    // After the device was restored: every cached texture gets a new surface
    // of its description. The result of the last one, 0 for none.
    long RefreshAllTextures();
    void RegisterLoadedTexture(GETexture* texture);
    void UnregisterLoadedTexture(GETexture* texture);
    bool ValidateTextureHasBeenRemovedFromList(GETexture* texture);
    unsigned long GetTextureCount();
    unsigned long GetMemoryFootprint() const { return mFootprint; }

protected:
    // Caches a texture under the key with the cache's reference.
    void CacheTexture(const UWideString& key, GETexture* texture);

private:
    friend class GETexture;
    long PromoteTexture(GETexture* texture);

    std::vector<GETexture*> mPinned;
    std::map<UWideString, GETexture*> mCache;
    TSCriticalSection* mCriticalSection = nullptr;
    GEScreen* mScreen = nullptr;
    unsigned long mFootprint = 0;
    unsigned long mMadeCounter = 0;
};
