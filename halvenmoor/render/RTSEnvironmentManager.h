#pragma once
// Finds ".env" files by name, caches every environment it has read, holds
// the two environments of the current map (day and night, or a scenario's
// and the day one) and blends them into the one current environment the
// render layers read.
//
// mCriticalSection guards the cache and the two source environments: it is
// held across GetEnvironment, SetEnvironment (which the game start and the
// graphics thread both call), Update and ClearCache. Lock order: the world
// lock before this one.

#include <map>

#include "corvane/util/UWideString.h"

class FSPath;
class GEModelManager;
class GERasterizer;
class GETextureManager;
class RTSEnvironment;
class TSCriticalSection;

class RTSEnvironmentManager {
public:
    explicit RTSEnvironmentManager(FSPath* dataPath);
    RTSEnvironmentManager(const RTSEnvironmentManager&) = delete;
    RTSEnvironmentManager& operator=(const RTSEnvironmentManager&) = delete;
    // The owner empties the cache first (ClearCache).
    virtual ~RTSEnvironmentManager();

    // The environment of that name, read on first use; null when there is
    // none. No reference is added. A name that is not a plain file name is
    // tried as a full path only by the program's own callers (fullPath).
    RTSEnvironment* GetEnvironment(const UWideString& name, bool fullPath = true);
    // Index 1 or 2. 0 when found, 3 when not (the slot is then empty). Names
    // come from maps and scenarios: only plain file names are searched.
    long SetEnvironment(unsigned long index, const UWideString& name, GERasterizer* rasterizer,
                        GEModelManager* models, GETextureManager* textures, unsigned long screen);
    // Blends the two sources by the blend factor; true when the current
    // environment's media must be loaded again.
    bool Update();
    void ClearCache();

    RTSEnvironment* GetCurrentEnvironment() const { return mEnvironments[0]; }
    RTSEnvironment* GetSourceEnvironment(unsigned long index) const
    {
        return index == 1 || index == 2 ? mEnvironments[index] : nullptr;
    }
    void SetBlendFactor(float factor) { mBlendFactor = factor; }
    float GetBlendFactor() const { return mBlendFactor; }
    size_t GetCacheSize() const { return mCache.size(); }
    TSCriticalSection* GetLock() const { return mCriticalSection; }

private:
    std::map<UWideString, RTSEnvironment*> mCache;
    FSPath* mDataPath;
    RTSEnvironment* mEnvironments[3] = {nullptr, nullptr, nullptr};
    TSCriticalSection* mCriticalSection = nullptr;
    float mBlendFactor = 0.0f;
};
