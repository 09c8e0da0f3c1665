#include "corvane/graphics/GETextureManager.h"

#include <algorithm>
#include <cstdio>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/thread/TSScheduler.h"

namespace {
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

GETextureManager::~GETextureManager()
{
    RemoveAllTextures();
    TSScheduler::DestroyCriticalSection(mCriticalSection);
}

void GETextureManager::CacheTexture(const UWideString& key, GETexture* texture)
{
    Guard guard(mCriticalSection);
    mCache[key] = texture;
    texture->SetIsRegistered(true);
    mFootprint += texture->GetAllocatedSize();
}

GETexture* GETextureManager::MakeTexture(GESurface* surface)
{
    if (surface == nullptr || !surface->GetIsATexture()) return nullptr;
    GETexture* texture = new GETexture(surface, this);
    char key[64];
    unsigned long counter = 0;
    {
        Guard guard(mCriticalSection);
        counter = mMadeCounter++;
    }
    std::snprintf(key, sizeof key, "GETextureManager::MakeTexture(%lu)", counter);
    texture->SetStageAlphaMode(2, 0);
    texture->SetStageColorMode(2, 0);
    texture->SetStageMinFilterMode(2, 0);
    texture->SetStageMagFilterMode(2, 0);
    texture->SetStageMipFilterMode(1, 0);
    texture->SetStageMipMapBias(0.0f, 0);
    texture->SetStageTextureAddressingMode(0, 0, 0);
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
    texture->SetIsRegistered(false);
    texture->UReferenceCounter::Dereference();
    return 0;
}

long GETextureManager::RemoveAllTextures()
{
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
        result = entry.second->Recreate(mScreen);
        entry.second->SetHasChanged();
    }
    return result;
}

void GETextureManager::RegisterLoadedTexture(GETexture* texture)
{
    Guard guard(mCriticalSection);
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
    return std::none_of(mCache.begin(), mCache.end(), [&](const auto& e) { return e.second == texture; });
}

unsigned long GETextureManager::GetTextureCount()
{
    Guard guard(mCriticalSection);
    return mCache.size();
}

long GETextureManager::PromoteTexture(GETexture* texture)
{
    texture->SetIsPromoted(true);
    return 0;
}
