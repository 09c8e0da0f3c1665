/*
 * Keeps one map from key to texture and hands out counted references to what is in it. A texture
 * enters through CacheTexture, which takes over the reference the texture was created with, so a
 * count of 1 means that only the cache holds it and it may be removed. LoadTexture and MakeTexture
 * fill the map, the two removal methods empty it, and the reload and refresh methods change
 * textures in place so that pointers held by users stay valid. The map and the pinned list are
 * worked on under one critical section, which must allow re-entry by the same thread, since
 * LoadTexture still holds it when it calls MakeTexture and CacheTexture. The footprint is a
 * running sum that must be corrected around each load.
 */
#include "corvane/graphics/GETextureManager.h"

#include <algorithm>
#include <cstdio>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GETextureCache.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/thread/TSScheduler.h"

namespace {
// Holds the critical section for a scope, so that the many early returns below cannot leave it
// entered. It does not own the lock, which must be non-null and outlive the guard.
class Guard {
public:
    explicit Guard(TSCriticalSection* lock) : mLock(lock) { mLock->Enter(); }
    ~Guard() { mLock->Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TSCriticalSection* mLock;
};
} // namespace

GETextureManager::GETextureManager()
{
    const long theResult = TSScheduler::CreateCriticalSection(mCriticalSection);
    ES_VERIFY(theResult == 0);
}

GETextureManager::GETextureManager(FSPath* path) : GETextureManager() { SetTexturePath(path); }

GETextureManager::~GETextureManager()
{
    // The textures go first because removing them still needs the critical section, which is
    // therefore destroyed last. Textures that somebody else references are not released here.
    RemoveAllTextures();
    SetTexturePath(nullptr);
    TSScheduler::DestroyCriticalSection(mCriticalSection);
}

void GETextureManager::SetTexturePath(FSPath* path)
{
    // The new path is referenced before the old one is released, so setting the path already held
    // cannot drop its last reference in between.
    if (path != nullptr) path->Reference();
    if (mPath != nullptr) mPath->Dereference();
    mPath = path;
}

void GETextureManager::SetAssertOnThreadID(bool assert)
{
    mAssertOnThread = assert;
    if (assert) mLoadingThread = TSScheduler::GetCurrentThreadIndex();
}

GETexture* GETextureManager::LoadTexture(const UWideString& name, const GETextureDescription& description, bool,
                                         unsigned long, const UWideString&, const UWideString&, unsigned long)
{
    Guard guard(mCriticalSection);
    UWideString key = name;
    key += ".vkx";
    // A hit returns the texture as it was first loaded; the description passed in is not compared
    // with it. ReloadTexture is the way to apply another one.
    const auto cached = mCache.find(key);
    if (cached != mCache.end()) {
        cached->second->Reference();
        return cached->second;
    }
    if (mPath == nullptr) return nullptr;
    FSFileSpec* file = nullptr;
    if (mPath->FindFile(key, file) == 0 && file != nullptr) {
        // Once the .vkx file has been found, the .tga image is no longer tried: a failure to open
        // or load it gives null.
        if (file->Open(1) != 0) {
            delete file;
            return nullptr;
        }
        GETexture* texture = new GETexture(this);
        GETexture* result = nullptr;
        if (texture->Load(*file, description, mScreen) == 0) {
            CacheTexture(key, texture);
            texture->SetHasChanged();
            // The creation reference now belongs to the cache, so the caller needs one of its own,
            // which brings the count to 2.
            texture->Reference();
            result = texture;
        } else {
            // A texture that failed to load was never cached, so its creation reference is simply
            // dropped. The qualified call runs the base class's Dereference and bypasses any
            // override in GETexture.
            texture->UReferenceCounter::Dereference();
        }
        file->Close();
        delete file;
        return result;
    }
    UWideString image = name;
    image += ".tga";
    if (mPath->FindFile(image, file) != 0 || file == nullptr) return nullptr;
    unsigned long width = 0, height = 0, depth = 0;
    // The surface needs its size before the pixels can be loaded, so only the attributes are read
    // at this point.
    const long attributes = GESurface::GetImageFileAttributes(*file, kgeImageTGA, width, height, depth);
    delete file;
    file = nullptr;
    if (attributes != 0 || mScreen == nullptr) return nullptr;
    GESurfaceDescription d;
    d.mKind = 1;
    // A request for 16 bits gets four alpha bits with high-resolution alpha and one without. Any
    // other depth, 24 for example, ends up as a 32-bit surface.
    d.mPixelFormat = description.mBitsPerPixel == 16
                         ? (description.mHighResolutionAlpha ? kgePixelFormatA4R4G4B4 : kgePixelFormatA1R5G5B5)
                         : kgePixelFormatA8R8G8B8;
    d.mFlags = description.mVolatility;
    d.mWidth = width;
    d.mHeight = height;
    d.mMipLevelCount = 1;
    d.mPixelDepth = description.mBitsPerPixel == 16 ? 16 : 32;
    d.mRenderTarget = description.mRenderTarget;
    // An image of less than 32 bits, such as a 24-bit one, brings no full alpha channel, so the
    // surface is made opaque.
    d.mForceOpaque = depth < 32;
    GESurface* surface = nullptr;
    if (mScreen->CreateSurface(d, surface) != 0 || surface == nullptr) return nullptr;
    GETexture* texture = nullptr;
    // The spec used for the attributes has been deleted, so the image is looked up again to get a
    // fresh one for loading the pixels.
    if (mPath->FindFile(image, file) == 0 && file != nullptr) {
        if (surface->Load(*file, kgeImageTGA) == 0) {
            texture = MakeTexture(surface);
            // MakeTexture leaves only the cache's reference; this one is the caller's.
            if (texture != nullptr) texture->Reference();
        }
        delete file;
    }
    surface->Dereference();
    return texture;
}

long GETextureManager::ReloadTexture(const UWideString& name, const GETextureDescription& description)
{
    Guard guard(mCriticalSection);
    UWideString key = name;
    key += ".vkx";
    const auto cached = mCache.find(key);
    if (cached == mCache.end() || mPath == nullptr) return 3;
    FSFileSpec* file = nullptr;
    long result = mPath->FindFile(key, file);
    if (result != 0) return result;
    result = file->Open(1);
    if (result != 0) {
        delete file;
        return result;
    }
    GETexture* texture = cached->second;
    const unsigned long before = texture->GetAllocatedSize();
    // The old size has to be taken off before Load, which drops the old surface. The sum is
    // unsigned, so it is held at 0 instead of wrapping: 100 less a size of 150 gives 0.
    mFootprint = mFootprint >= before ? mFootprint - before : 0;
    result = texture->Load(*file, description, mScreen);
    // Added back after a failure too, because the texture stays cached and counts with whatever
    // size it has now.
    mFootprint += texture->GetAllocatedSize();
    if (result == 0) texture->SetHasChanged();
    const long closed = file->Close();
    delete file;
    // An error from Load takes precedence over one from Close.
    return result != 0 ? result : closed;
}

void GETextureManager::UpdateMIPFilterMode(unsigned long mode)
{
    Guard guard(mCriticalSection);
    for (auto& entry : mCache)
        if (entry.second->GetStage(0).mMipFilter != 0) entry.second->SetStageMipFilterMode(mode, 0);
}

void GETextureManager::DumpAllLoadedMedia(FSFileSpec& file)
{
    // The spec converts to its stream, so the file must have been opened by the caller; without a
    // stream nothing is written. The counts reported include the cache's own reference.
    std::FILE* stream = file;
    if (stream == nullptr) return;
    Guard guard(mCriticalSection);
    std::fprintf(stream, "\n\n*********Texture Manager - Current Loaded Files In Memory*********\n\n");
    for (const auto& entry : mCache)
        std::fprintf(stream, "The %s texture file is loaded in memory with a reference count of %d.\n",
                     static_cast<const char*>(entry.first), static_cast<int>(entry.second->GetReferenceCount()));
}

void GETextureManager::CacheTexture(const UWideString& key, GETexture* texture)
{
    Guard guard(mCriticalSection);
    // No reference is added, as the creation reference passes to the cache. The key must be new,
    // since the assignment would replace an existing entry without releasing its texture.
    mCache[key] = texture;
    texture->SetIsRegistered(true);
    mFootprint += texture->GetAllocatedSize();
}

GETexture* GETextureManager::MakeTexture(GESurface* surface)
{
    if (surface == nullptr || !surface->GetIsATexture()) return nullptr;
    GETexture* texture = new GETexture(surface, this);
    // The longest key fits: 30 characters before the number, at most 20 digits for a 64-bit value,
    // the bracket and the terminator make 52.
    char key[64];
    // Numbered from 1 for the life of the library, across managers.
    std::snprintf(key, sizeof key, "GETextureManager::MakeTexture(%lu)", GETextureCacheNextMadeNumber());
    texture->SetPlainStageZero();
    CacheTexture(UWideString(key), texture);
    texture->SetHasChanged();
    return texture;
}

long GETextureManager::RemoveTexture(GETexture* texture)
{
    mCriticalSection->Enter();
    auto it = std::find_if(mCache.begin(), mCache.end(), [&](const auto& e) { return e.second == texture; });
    if (it == mCache.end()) {
        mCriticalSection->Leave();
        return 3;
    }
    // A pinned texture stays cached and gains a reference, so a caller that sees 3 cannot tell
    // this case from an uncached texture by the result alone.
    if (std::find(mPinned.begin(), mPinned.end(), texture) != mPinned.end()) {
        texture->Reference();
        mCriticalSection->Leave();
        return 3;
    }
    if (texture->GetReferenceCount() != 1) {
        mCriticalSection->Leave();
        return 5;
    }
    const unsigned long size = texture->GetAllocatedSize();
    mFootprint = mFootprint >= size ? mFootprint - size : 0;
    mCache.erase(it);
    mCriticalSection->Leave();
    // The entry is already gone from the map, so no other thread can find the texture while it is
    // released outside the lock. The base class's Dereference drops the cache's reference, the
    // last one.
    texture->SetIsRegistered(false);
    texture->UReferenceCounter::Dereference();
    return 0;
}

long GETextureManager::RemoveAllTextures()
{
    // Entries are unlinked under the lock and collected here, then released once the lock has been
    // left. Textures with a count above 1 stay cached and turn the result into 5.
    std::vector<GETexture*> gone;
    long result = 0;
    {
        Guard guard(mCriticalSection);
        for (auto it = mCache.begin(); it != mCache.end();) {
            if (it->second->GetReferenceCount() == 1) {
                const unsigned long size = it->second->GetAllocatedSize();
                mFootprint = mFootprint >= size ? mFootprint - size : 0;
                gone.push_back(it->second);
                it = mCache.erase(it);
            } else {
                result = 5;
                ++it;
            }
        }
    }
    for (GETexture* t : gone) {
        t->SetIsRegistered(false);
        t->UReferenceCounter::Dereference();
    }
    return result;
}

long GETextureManager::RefreshAllTextures()
{
    Guard guard(mCriticalSection);
    long result = 0;
    for (auto& entry : mCache) {
        GETexture* texture = entry.second;
        FSFileSpec* file = nullptr;
        if (mPath != nullptr && mPath->FindFile(entry.first, file) == 0 && file != nullptr) {
            // Loaded again with a description rebuilt from the texture's state.
            GESurface* surface = texture->GetSurface();
            // The description must be gathered before Load, which drops the surface these values
            // come from. A texture without a surface falls back to volatility 1 and 16 bits.
            GETextureDescription description;
            description.mVolatility = surface != nullptr ? surface->GetSurfaceVolatility() : 1;
            description.mBitsPerPixel = surface != nullptr ? surface->GetPixelDepth() : 16;
            description.mMipLevelsToDrop = texture->GetMipDropCount();
            description.mHighResolutionAlpha = texture->GetHiResAlpha();
            description.mUseMIPMaps = texture->GetUseMIPMaps();
            description.mRenderTarget = surface != nullptr && surface->GetIs3DRenderable();
            // A V8U8 surface is taken as the sign of an earlier bump conversion, so Load is asked
            // to convert again.
            description.mConvertIntoEMBM = surface != nullptr && surface->GetPixelFormat() == kgePixelFormatV8U8;
            // With full quality off, Load may keep the blocks of a compressed file when the screen
            // supports their format.
            description.mFullQuality = false;
            const unsigned long before = texture->GetAllocatedSize();
            mFootprint = mFootprint >= before ? mFootprint - before : 0;
            result = file->Open(1);
            if (result == 0) {
                result = texture->Load(*file, description, mScreen);
                const long closed = file->Close();
                if (result == 0) result = closed;
            }
            // Balances the subtraction above even if the file could not be opened; the size is
            // then unchanged.
            mFootprint += texture->GetAllocatedSize();
            delete file;
        } else {
            // This covers made textures as well, whose generated keys do not normally name a file.
            result = texture->Recreate(mScreen);
        }
        texture->SetHasChanged();
    }
    return result;
}

void GETextureManager::VisitTextures(const std::function<void(GETexture*)>& visit)
{
    Guard guard(mCriticalSection);
    for (auto& entry : mCache) visit(entry.second);
}

void GETextureManager::RegisterLoadedTexture(GETexture* texture)
{
    Guard guard(mCriticalSection);
    // Neither a reference is taken nor a duplicate rejected, so a texture registered twice needs
    // two calls of UnregisterLoadedTexture before RemoveTexture stops treating it as pinned.
    mPinned.push_back(texture);
}

void GETextureManager::UnregisterLoadedTexture(GETexture* texture)
{
    Guard guard(mCriticalSection);
    auto it = std::find(mPinned.begin(), mPinned.end(), texture);
    if (it != mPinned.end()) mPinned.erase(it);
}

bool GETextureManager::ValidateTextureHasBeenRemovedFromList(GETexture* texture)
{
    Guard guard(mCriticalSection);
    // The pointer is only compared and not followed, so it need not point to a living texture.
    return std::none_of(mCache.begin(), mCache.end(), [&](const auto& e) { return e.second == texture; });
}

unsigned long GETextureManager::GetTextureCount()
{
    Guard guard(mCriticalSection);
    return mCache.size();
}

long GETextureManager::PromoteTexture(GETexture* texture)
{
    // Only the flag on the texture changes; the map, the footprint and the reference count are
    // untouched, and no lock is taken.
    texture->SetIsPromoted(true);
    return 0;
}
