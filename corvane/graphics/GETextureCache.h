#pragma once
// The bookkeeping of a texture manager: textures cached by key (each holding
// one reference for the cache), the pinned list of textures that must stay
// loaded, the memory footprint, and the search-path lookups of loading,
// reloading and refreshing. The device work (making a texture from a file,
// recreating one after a device loss) is the manager's, handed in as
// functions, so the rules here do not depend on a device.
//
// Keys: a texture loaded from a file is cached under the requested name with
// ".vkx" appended; a texture made from a surface under
// "GETextureManager::MakeTexture(n)", n counting from 1 for the life of the
// library. Keys are ordered byte by byte, case-sensitively.
//
// Results: 0 success; 3 not cached (or pinned, for Remove); 5 still in use.
//
// Every operation except SetPath runs under the cache's critical section. A
// texture whose release ends in Remove must not be released by code holding
// that section's owner's other locks in the wrong order; the section itself
// is recursive, so a release from inside an operation is safe.
//
// Texture needs Reference(), Dereference(), GetReferenceCount() and
// GetAllocatedSize().

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/UWideString.h"

// The counter of made-texture keys, shared by every manager of the library.
unsigned long GETextureCacheNextMadeNumber();

template <typename Texture>
class GETextureCache {
public:
    // Makes a texture from a texture file opened for reading (its reference
    // is the cache's); null on failure, having deleted any half-made texture.
    using LoadFile = std::function<Texture*(FSFileSpec& file)>;
    // Makes a texture from the ".tga" file found for a name (closed), caching
    // it with Make; null on failure.
    using LoadImage = std::function<Texture*(FSFileSpec& file)>;
    // Loads a cached texture again from its file (opened for reading).
    using Reload = std::function<long(Texture* texture, FSFileSpec& file)>;
    // Recreates a texture whose file is not on the path.
    using Recreate = std::function<long(Texture* texture)>;

    explicit GETextureCache(FSPath* path) : mPath(path)
    {
        if (mPath != nullptr) mPath->Reference();
        ES_VERIFY(TSScheduler::CreateCriticalSection(this->mCriticalSection) == keseOK);
    }
    GETextureCache(const GETextureCache&) = delete;
    GETextureCache& operator=(const GETextureCache&) = delete;
    ~GETextureCache()
    {
        RemoveAll();
        if (mPath != nullptr) mPath->Dereference();
        TSScheduler::DestroyCriticalSection(mCriticalSection);
    }

    FSPath* GetPath() const { return mPath; }
    void SetPath(FSPath* path)
    {
        if (path != nullptr) path->Reference();
        if (mPath != nullptr) mPath->Dereference();
        mPath = path;
    }
    TSCriticalSection* GetCriticalSection() const { return mCriticalSection; }

    unsigned long GetMemoryFootprint() const
    {
        Hold hold(mCriticalSection);
        return mFootprint;
    }

    // The cached texture for a name (a reference added for the caller), or
    // one loaded from "name.vkx" (cached; the caller gets a second
    // reference), or one made from "name.tga" (cached under a made key; the
    // caller gets a reference of its own). Null when none can be had.
    Texture* Load(const UWideString& name, const LoadFile& loadFile, const LoadImage& loadImage)
    {
        Hold hold(mCriticalSection);
        const std::string key = Key(name, ".vkx");
        const auto it = mCache.find(key);
        if (it != mCache.end()) {
            it->second->Reference();
            return it->second;
        }
        if (mPath == nullptr) return nullptr;
        FSFileSpec* file = nullptr;
        if (mPath->FindFile(UWideString(key.c_str()), file) == 0 && file != nullptr) {
            if (file->Open(1) != 0) {
                delete file;
                return nullptr;
            }
            Texture* texture = loadFile ? loadFile(*file) : nullptr;
            if (texture != nullptr) {
                mCache.emplace(key, texture);
                mFootprint += texture->GetAllocatedSize();
                texture->Reference();
            }
            file->Close();
            delete file;
            return texture;
        }
        const std::string image = Key(name, ".tga");
        if (mPath->FindFile(UWideString(image.c_str()), file) != 0 || file == nullptr) return nullptr;
        Texture* texture = loadImage ? loadImage(*file) : nullptr;
        if (texture != nullptr) texture->Reference();
        delete file;
        return texture;
    }

    // Caches a texture made at run time under the next made key; the caller
    // shares the cache's reference. Returns the key.
    std::string Make(Texture* texture)
    {
        Hold hold(mCriticalSection);
        char key[64];
        std::snprintf(key, sizeof key, "GETextureManager::MakeTexture(%lu)", GETextureCacheNextMadeNumber());
        mCache.emplace(key, texture);
        mFootprint += texture->GetAllocatedSize();
        return key;
    }

    // 0 removed (and deleted); 3 not cached, or pinned (then a reference is
    // added and it stays); 5 still in use.
    long Remove(Texture* texture)
    {
        Hold hold(mCriticalSection);
        const auto it = FindEntry(texture);
        if (it == mCache.end()) return 3;
        if (std::find(mPinned.begin(), mPinned.end(), texture) != mPinned.end()) {
            ESDebugOut("!****** DUMPING REF/DEREF LOCATIONS FOR TEXTURE \"%s\" ******\n", it->first.c_str());
            ESDebugOut("!****** FINISHED DUMP ******\n");
            texture->Reference();
            return 3;
        }
        if (texture->GetReferenceCount() != 1) return 5;
        mFootprint -= std::min(mFootprint, texture->GetAllocatedSize());
        mCache.erase(it);
        texture->Dereference();
        return 0;
    }

    // Removes every texture only the cache holds; 5 when any stays.
    long RemoveAll()
    {
        Hold hold(mCriticalSection);
        long result = 0;
        for (auto it = mCache.begin(); it != mCache.end();) {
            Texture* texture = it->second;
            if (texture->GetReferenceCount() == 1) {
                mFootprint -= std::min(mFootprint, texture->GetAllocatedSize());
                it = mCache.erase(it);
                texture->Dereference();
            } else {
                result = 5;
                ++it;
            }
        }
        return result;
    }

    // Loads the texture cached for a name again: 3 when not cached, else the
    // first failure of finding, opening, loading and closing.
    long ReloadByName(const UWideString& name, const Reload& reload)
    {
        Hold hold(mCriticalSection);
        const std::string key = Key(name, ".vkx");
        const auto it = mCache.find(key);
        if (it == mCache.end()) return 3;
        if (mPath == nullptr) return 3;
        FSFileSpec* file = nullptr;
        long result = mPath->FindFile(UWideString(key.c_str()), file);
        if (result != 0) return result;
        result = file->Open(1);
        if (result != 0) {
            delete file;
            return result;
        }
        Texture* texture = it->second;
        mFootprint -= std::min(mFootprint, texture->GetAllocatedSize());
        result = reload(texture, *file);
        mFootprint += texture->GetAllocatedSize();
        const long closed = file->Close();
        delete file;
        return result != 0 ? result : closed;
    }

    // After a device loss: every cached texture whose key is found on the path
    // is loaded from it again; the others are recreated empty. The result is
    // that of the last texture (0 for an empty cache).
    long Refresh(const Reload& reload, const Recreate& recreate)
    {
        Hold hold(mCriticalSection);
        long result = 0;
        for (auto& [key, texture] : mCache) {
            FSFileSpec* file = nullptr;
            if (mPath != nullptr && mPath->FindFile(UWideString(key.c_str()), file) == 0 && file != nullptr) {
                mFootprint -= std::min(mFootprint, texture->GetAllocatedSize());
                result = file->Open(1);
                if (result == 0) {
                    result = reload(texture, *file);
                    const long closed = file->Close();
                    if (result == 0) result = closed;
                }
                mFootprint += texture->GetAllocatedSize();
                delete file;
            } else {
                mFootprint -= std::min(mFootprint, texture->GetAllocatedSize());
                result = recreate(texture);
                mFootprint += texture->GetAllocatedSize();
            }
        }
        return result;
    }

    void ForEach(const std::function<void(const std::string& key, Texture* texture)>& visit)
    {
        Hold hold(mCriticalSection);
        for (auto& [key, texture] : mCache) visit(key, texture);
    }

    bool Contains(const Texture* texture) const
    {
        Hold hold(mCriticalSection);
        for (const auto& entry : mCache)
            if (entry.second == texture) return true;
        return false;
    }

    // The key of a cached texture ("" when not cached).
    std::string GetKey(const Texture* texture) const
    {
        Hold hold(mCriticalSection);
        for (const auto& entry : mCache)
            if (entry.second == texture) return entry.first;
        return std::string();
    }

    unsigned long GetCount() const
    {
        Hold hold(mCriticalSection);
        return static_cast<unsigned long>(mCache.size());
    }

    void Register(Texture* texture)
    {
        Hold hold(mCriticalSection);
        mPinned.push_back(texture);
    }
    void Unregister(Texture* texture)
    {
        Hold hold(mCriticalSection);
        const auto it = std::find(mPinned.begin(), mPinned.end(), texture);
        if (it != mPinned.end()) mPinned.erase(it);
    }

    // The report of loaded textures, into a C stream.
    void Dump(std::FILE* stream)
    {
        if (stream == nullptr) return;
        Hold hold(mCriticalSection);
        std::fprintf(stream, "\n\n*********Texture Manager - Current Loaded Files In Memory*********\n\n");
        for (const auto& [key, texture] : mCache)
            std::fprintf(stream, "The %s texture file is loaded in memory with a reference count of %d.\n", key.c_str(),
                         static_cast<int>(texture->GetReferenceCount()));
    }

private:
    struct Hold {
        explicit Hold(TSCriticalSection* s) : section(s) { section->Enter(); }
        ~Hold() { section->Leave(); }
        TSCriticalSection* section;
    };

    static std::string Key(const UWideString& name, const char* extension)
    {
        return std::string(static_cast<const char*>(name), name.GetTCHARLength()) + extension;
    }

    typename std::map<std::string, Texture*>::iterator FindEntry(const Texture* texture)
    {
        for (auto it = mCache.begin(); it != mCache.end(); ++it)
            if (it->second == texture) return it;
        return mCache.end();
    }

    std::list<Texture*> mPinned;
    // std::string orders its bytes as unsigned characters: byte-wise and
    // case-sensitive, as the keys are to be ordered.
    std::map<std::string, Texture*> mCache;
    TSCriticalSection* mCriticalSection = nullptr;
    FSPath* mPath = nullptr;
    unsigned long mFootprint = 0;
};
