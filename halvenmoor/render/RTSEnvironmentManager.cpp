/*
 * Keeps environments read from files in a cache by name and mixes two of them into a third.
 * SetEnvironment puts cached environments into slots 1 and 2, and Update blends them into slot 0,
 * which the manager creates itself. The cache and each filled slot hold references of their own.
 * SetEnvironment calls GetEnvironment with the critical section already held, so the section must
 * let the same thread enter twice.
 */
#include "halvenmoor/render/RTSEnvironmentManager.h"

#include <memory>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

RTSEnvironmentManager::RTSEnvironmentManager(FSPath* dataPath) : mDataPath(dataPath)
{
    mEnvironments[0] = new RTSEnvironment();
    mCache[UWideString()] = new RTSEnvironment();
    if (TSScheduler::CreateCriticalSection(mCriticalSection) != keseOK)
        ESVerify("RTS Engine/Graphics/RTSEnvironmentManager", 47,
                 "TSScheduler::CreateCriticalSection(this->mCriticalSection) == keseOK");
}

RTSEnvironmentManager::~RTSEnvironmentManager()
{
    for (RTSEnvironment*& e : mEnvironments) {
        if (e == nullptr) continue;
        e->UnloadMedia();
        e->Dereference();
        e = nullptr;
    }
    TSScheduler::DestroyCriticalSection(mCriticalSection);
}

RTSEnvironment* RTSEnvironmentManager::GetEnvironment(const UWideString& name, bool fullPath)
{
    TSSectionHold hold(mCriticalSection);
    if (name.GetLength() == 0) return nullptr;
    auto cached = mCache.find(name);
    // The caller gets the cache's pointer without an added reference, so keeping it beyond
    // ClearCache takes a Reference call.
    if (cached != mCache.end()) return cached->second;

    FSFileSpec* found = nullptr;
    if (mDataPath != nullptr) mDataPath->FindFile(UWideString("environments\\") + name + ".env", found);
    std::unique_ptr<FSFileSpec> file(found);
    if (file == nullptr && fullPath) {
        auto direct = std::make_unique<FSFileSpec>(name);
        if (direct->GetVolume().GetLength() != 0 && direct->GetDirectory().GetLength() != 0 &&
            direct->GetFile().GetLength() != 0)
            file = std::move(direct);
    }
    if (file == nullptr) return nullptr;

    auto* environment = new RTSEnvironment();
    // A failed load is not cached, so the next request for this name tries the file again.
    if (environment->Load(*file) != 0) {
        environment->Dereference();
        return nullptr;
    }
    mCache[name] = environment;
    return environment;
}

long RTSEnvironmentManager::SetEnvironment(unsigned long index, const UWideString& name, GERasterizer* rasterizer,
                                           GEModelManager* models, GETextureManager* textures, unsigned long screen)
{
    if (index != 1 && index != 2) return 3;
    TSSectionHold hold(mCriticalSection);
    RTSEnvironment* next = ZVIsPlainFileName(name) ? GetEnvironment(name, false) : nullptr;
    RTSEnvironment*& slot = mEnvironments[index];
    // Setting the same environment again leaves its media alone. When both are null the name was
    // not found and the slot was already empty.
    if (next == slot) return next != nullptr ? 0 : 3;
    if (slot != nullptr) {
        // The cache can keep the old environment alive after the Dereference below, so its media
        // are dropped explicitly.
        slot->UnloadMedia();
        slot->Dereference();
    }
    slot = next;
    if (next != nullptr) {
        next->LoadMedia(rasterizer, models, textures, screen);
        next->Reference();
    }
    return next != nullptr ? 0 : 3;
}

bool RTSEnvironmentManager::Update()
{
    TSSectionHold hold(mCriticalSection);
    RTSEnvironment* current = mEnvironments[0];
    bool reload = false;
    if (mEnvironments[1] != nullptr || mEnvironments[2] != nullptr) {
        // With only one source set, it serves as both a and b, and the blend stays at its values
        // whatever the factor.
        const RTSEnvironment* a = mEnvironments[1] != nullptr ? mEnvironments[1] : mEnvironments[2];
        const RTSEnvironment* b = mEnvironments[2] != nullptr ? mEnvironments[2] : mEnvironments[1];
        reload = current->Blend(*a, *b, mBlendFactor);
    }
    current->ComputeLightDirections();
    return reload;
}

// Environments in slots 1 and 2 survive through the slot's own reference; a later request by name
// reads the file again.
void RTSEnvironmentManager::ClearCache()
{
    TSSectionHold hold(mCriticalSection);
    for (auto& entry : mCache) entry.second->Dereference();
    mCache.clear();
}
