/*
 * Finds, loads and shares unit descriptors through one map guarded by mLock. A request returns the
 * cached descriptor or reads its file and stores the result, adding the caller's reference before
 * the lock is let go. Releases go through ReleaseDescriptor, which has RemoveLocked drop the entry
 * once only the cache would hold it. Constructing a manager also makes it current and routes the
 * media tables' graphic objects through it.
 */
#include "halvenmoor/units/RTSUnitManager.h"

#include <cstring>
#include <memory>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

RTSUnitManager* RTSUnitManager::sCurrent = nullptr;

namespace {

// The media tables' graphic objects load their descriptors from the current
// cache, media and all.
RTSUnitDescriptor* LoadGraphicObject(const std::string& name)
{
    RTSUnitManager* cache = RTSUnitManager::GetCurrent();
    if (cache == nullptr) return nullptr;
    RTSUnitDescriptor* descriptor = cache->GetUnitDescriptor(name.c_str(), false, true);
    if (descriptor != nullptr) descriptor->LoadMedia(nullptr, false);
    return descriptor;
}

// Undoes LoadGraphicObject in reverse: the media goes first because Release may free the
// descriptor.
void ReleaseGraphicObject(RTSUnitDescriptor* descriptor)
{
    descriptor->UnloadMedia(nullptr);
    descriptor->Release();
}

} // namespace

RTSUnitManager::RTSUnitManager(FSPath* path) : mPath(path)
{
    if (mPath != nullptr) mPath->Reference();
    sCurrent = this;
    ZVInstallGraphicObjectLoader({&LoadGraphicObject, &ReleaseGraphicObject});
}

RTSUnitManager::~RTSUnitManager()
{
    RemoveAll();
    if (mPath != nullptr) mPath->Dereference();
    if (sCurrent == this) sCurrent = nullptr;
}

RTSUnitDescriptor* RTSUnitManager::GetUnitDescriptor(const UWideString& name, bool skipVariant,
                                                     bool effectLookupFlag)
{
    UWideString plain("units\\");
    plain += name;
    UWideString variant = plain;
    plain += ".udf";
    variant += "_nb.udf";

    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The name is the whole key, so skipVariant and effectLookupFlag matter only to the request
    // that loads the file; later requests share that descriptor as it is.
    auto it = mDescriptors.find(name);
    if (it != mDescriptors.end()) {
        it->second->Reference();
        return it->second;
    }
    if (mPath == nullptr || !ZVIsSafeDataName(name)) return nullptr;
    FSFileSpec* found = nullptr;
    if (skipVariant || mPath->FindFile(variant, found) != 0) {
        found = nullptr;
        if (mPath->FindFile(plain, found) != 0) found = nullptr;
    }
    if (found == nullptr) return nullptr;
    std::unique_ptr<FSFileSpec> file(found);

    auto* descriptor = new RTSUnitDescriptor();
    ++mFilesRead;
    if (descriptor->Load(*file) != 0) {
        descriptor->Dereference();
        return nullptr;
    }
    descriptor->mEffectLookupFlag = effectLookupFlag ? 1 : 0;
    descriptor->mCache = this;
    // The map takes over the reference from creation, the one RemoveLocked and RemoveAll give up.
    mDescriptors[name] = descriptor;
    mTotalSize += descriptor->GetMemorySize();
    descriptor->Reference(); // the caller's
    return descriptor;
}

// The caller must hold mLock. The search is by pointer, since the key is not passed in, and mCache
// is cleared before the Dereference that gives up the last reference.
long RTSUnitManager::RemoveLocked(RTSUnitDescriptor* descriptor)
{
    for (auto it = mDescriptors.begin(); it != mDescriptors.end(); ++it) {
        if (it->second != descriptor) continue;
        if (descriptor->GetReferenceCount() != 1) return 5;
        mTotalSize -= descriptor->GetMemorySize();
        mDescriptors.erase(it);
        descriptor->mCache = nullptr;
        descriptor->Dereference();
        return 0;
    }
    return 3;
}

long RTSUnitManager::RemoveUnitDescriptor(RTSUnitDescriptor* descriptor)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return RemoveLocked(descriptor);
}

void RTSUnitManager::ReleaseDescriptor(RTSUnitDescriptor* descriptor)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (descriptor->mCache != this) {
        // Emptied from the cache meanwhile: an ordinary reference now.
        descriptor->Dereference();
        return;
    }
    const unsigned long count = descriptor->GetReferenceCount();
    // With two holders the count is 3, so a release leaves 2 and the entry stays. At 2 the last
    // holder is leaving: the count falls to 1, the value RemoveLocked demands, and the descriptor
    // is freed.
    if (count > 2) {
        descriptor->Dereference();
    } else if (count == 2) {
        descriptor->Dereference();
        RemoveLocked(descriptor);
    }
}

void RTSUnitManager::RemoveAll()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (auto& [name, descriptor] : mDescriptors) {
        // Holders that keep a reference keep the descriptor, now uncached.
        descriptor->mCache = nullptr;
        descriptor->Dereference();
    }
    mDescriptors.clear();
    mTotalSize = 0;
}

size_t RTSUnitManager::GetCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mDescriptors.size();
}

uint32_t RTSUnitManager::GetTotalSize() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mTotalSize;
}

uint32_t RTSUnitManager::GetFilesRead() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mFilesRead;
}
