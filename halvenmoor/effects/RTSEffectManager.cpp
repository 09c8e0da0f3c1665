/*
 * Loads effect classes from data files on demand and keeps them in one map for later requests.
 * Loading, lookup and removal share a recursive lock, so the child nodes created during a load can
 * take it again on the same thread. A root enters the map only after its file has loaded, but its
 * children enter it as they are created, so a failed load has to take them out again.
 */
#include "halvenmoor/effects/RTSEffectManager.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/units/RTSUnitManager.h"

RTSEffectManager* gEffectClassManager = nullptr;

namespace {

UWideString LowerCased(const UWideString& name)
{
    // Bytes pass through unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::string key = static_cast<const char*>(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return UWideString(key.c_str());
}

} // namespace

RTSEffectManager::RTSEffectManager(FSPath* path) : mPath(path)
{
    if (mPath != nullptr) mPath->Reference();
    gEffectClassManager = this;
}

RTSEffectManager::~RTSEffectManager()
{
    RemoveAllEffects();
    if (mPath != nullptr) mPath->Dereference();
    // A manager constructed later has already replaced the global pointer, which then must stay.
    if (gEffectClassManager == this) gEffectClassManager = nullptr;
}

RTSEffect* RTSEffectManager::GetEffect(const UWideString& name, uint32_t)
{
    UWideString path("effects\\");
    path += name;
    path += ".edf";
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const UWideString key = LowerCased(name);
    auto it = mRecords.find(key);
    if (it != mRecords.end()) {
        it->second->Reference();
        return it->second;
    }
    if (mPath == nullptr || !ZVIsSafeDataName(name)) return nullptr;
    FSFileSpec* found = nullptr;
    if (mPath->FindFile(path, found) != 0 || found == nullptr) return nullptr;
    std::unique_ptr<FSFileSpec> file(found);
    ++mFilesRead;
    auto* effect = new RTSEffect();
    if (effect->Load(*file, this) != 0) {
        std::fprintf(stderr, "effect class \"%s\" refused: \"%s\" is damaged\n", static_cast<const char*>(name),
                     static_cast<const char*>(path));
        // A plain delete would not do: children read before the failure are already in the map.
        DiscardTree(effect);
        return nullptr;
    }
    effect->mCache = this;
    // The reference the class was created with becomes the map's, so only the caller's has to be
    // added.
    mRecords[key] = effect;
    mTotalSize += effect->GetMemorySize();
    effect->Reference(); // the caller's
    return effect;
}

RTSEffect* RTSEffectManager::CreateEffect()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto* effect = new RTSEffect();
    char key[16];
    std::snprintf(key, sizeof key, "%u", mNextKey++);
    effect->mCache = this;
    mRecords[UWideString(key)] = effect;
    return effect;
}

void RTSEffectManager::DiscardTree(RTSEffect* node)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    while (!node->mChildren.empty()) {
        RTSEffect* child = node->mChildren.back();
        node->RemoveChild(uint32_t(node->mChildren.size() - 1));
        DiscardTree(child);
    }
    // The search goes by pointer because a node doesn't know its key. The root of a failed load
    // was never filed, so for it the loop finds nothing.
    for (auto it = mRecords.begin(); it != mRecords.end(); ++it) {
        if (it->second != node) continue;
        mRecords.erase(it);
        break;
    }
    node->mCache = nullptr;
    node->Dereference();
}

long RTSEffectManager::GetEffectName(const RTSEffect* effect, UWideString& name) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& [key, cached] : mRecords) {
        if (cached != effect) continue;
        name = key;
        return 0;
    }
    return 3;
}

uint32_t RTSEffectManager::CountedSize(const RTSEffect& effect) const
{
    return effect.mParent == nullptr ? effect.GetMemorySize() : 0;
}

long RTSEffectManager::RemoveEffect(RTSEffect* effect)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return RemoveLocked(effect);
}

void RTSEffectManager::RemoveAllEffects()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Unlinking needs a pass of its own: while the map still holds its references, no child can be
    // freed before its parent lets go of it.
    for (auto& [key, effect] : mRecords) effect->RemoveAllChildren();
    for (auto& [key, effect] : mRecords) {
        effect->mCache = nullptr;
        effect->Dereference();
    }
    mRecords.clear();
    mTotalSize = 0;
}


void RTSEffectManager::ReleaseEffect(RTSEffect* effect) { ReleaseCached(effect); }
