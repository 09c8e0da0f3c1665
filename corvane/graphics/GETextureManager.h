#pragma once
// The cache of a screen's textures: every texture is made here and handed
// back here when its last user lets go. This is the part of the manager that
// textures and the rasterizer rely on (made textures, removal, promotion,
// the pinned list, refreshing after a lost device); loading from files
// builds on it.

#include <functional>
#include <map>
#include <vector>

#include "corvane/thread/TSCriticalSection.h"
#include "corvane/util/UWideString.h"

class FSFileSpec;
class FSPath;
class GEScreen;
class GESurface;
class GETexture;
struct GETextureDescription;

class GETextureManager {
public:
    GETextureManager();
    // Textures are looked for on the path (a reference is taken on it).
    explicit GETextureManager(FSPath* path);
    // Not copied: two managers would share one lock and one cache.
    GETextureManager(const GETextureManager&) = delete;
    GETextureManager& operator=(const GETextureManager&) = delete;
    virtual ~GETextureManager();

    GEScreen* GetScreen() const { return mScreen; }
    void SetScreen(GEScreen* screen) { mScreen = screen; }
    FSPath* GetTexturePath() const { return mPath; }
    // Releases the old path and references the new one (null allowed).
    void SetTexturePath(FSPath* path);
    // Records the calling thread as the loading thread when set; no check
    // is made of it.
    void SetAssertOnThreadID(bool assert);

    // The texture cached for name + ".vkx" (a reference added), or one loaded
    // from that file on the path (cached; count 2: the cache's and the
    // caller's), or one made from name + ".tga" (cached under a made key, a
    // new texture each time, the caller's reference added). Null when none
    // can be had. The trailing arguments are not used.
    GETexture* LoadTexture(const UWideString& name, const GETextureDescription& description, bool = false,
                           unsigned long = 0, const UWideString& = UWideString(), const UWideString& = UWideString(),
                           unsigned long = 0);
    // Loads a cached texture again with a new description: 3 when not cached.
    long ReloadTexture(const UWideString& name, const GETextureDescription& description);
    // Every cached texture whose stage-0 mip filter is not 0 gets this one.
    void UpdateMIPFilterMode(unsigned long mode);
    // The report of loaded textures, into the open stream of the file.
    void DumpAllLoadedMedia(FSFileSpec& file);

    // A new texture over the surface (which must be a texture), cached and
    // registered, stage 0 set to texture x diffuse with linear filters. No
    // reference is added for the caller. Null when the surface is no texture.
    GETexture* MakeTexture(GESurface* surface);
    // 0 removed (and deleted); 3 not cached or pinned (a reference is added);
    // 5 still in use.
    long RemoveTexture(GETexture* texture);
    // 0 when everything went, else 5.
    long RemoveAllTextures();
    // After the device was restored: every cached texture found on the path
    // is loaded from its file again; the others get a new, empty surface of
    // their description. The result of the last one, 0 for none.
    long RefreshAllTextures();
    // Each cached texture once, in the cache's order, under the manager's
    // lock (the visit must not add or remove textures).
    void VisitTextures(const std::function<void(GETexture*)>& visit);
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
    FSPath* mPath = nullptr;
    unsigned long mLoadingThread = 0;
    bool mAssertOnThread = false;
};
