// The texture manager's bookkeeping: keys, references, pinning, footprint,
// and the search-path lookups of loading, reloading and refreshing.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "corvane/graphics/GETextureCache.h"
#include "corvane/util/UReferenceCounter.h"
#include "platform/dxt/tests/ImageOracle.h"
#include "platform/paths/PFPath.h"

namespace {

// Offers what the cache asks of a texture: a reference count and an allocated size. Deletions are
// counted through a pointer, because the count is read after the texture is gone.
struct FakeTexture : UReferenceCounter {
    explicit FakeTexture(unsigned long size, int* deleted) : mSize(size), mDeleted(deleted) {}
    ~FakeTexture() override { ++*mDeleted; }
    unsigned long GetAllocatedSize() const { return mSize; }
    unsigned long mSize;
    int* mDeleted;
    int mLoads = 0;
    int mRecreations = 0;
};

using Cache = GETextureCache<FakeTexture>;

class TextureCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bytes in the files don't matter, since the loaders below never read them; only the
        // names and the fact that the files can be opened count. Two names differ only in case,
        // for the key test.
        for (const char* name : {"grass.vkx", "Grass.vkx", "stone.vkx", "pointer.tga", "broken.vkx"})
            imagetest::WriteBytes(scratch / name, {1, 2, 3});
        path = new FSPath();
        path->AddDirectory(FSFileSpec((scratch.Path().string() + "/").c_str()), true);
        cache = std::make_unique<Cache>(path);
        path->Dereference();  // the cache holds its own reference
        // Stands for reading a texture file: it expects the file to be open already and makes a
        // texture of size 100, or returns null for broken.vkx. It does not touch the cache; Load
        // enters the result under the file's name.
        loadFile = [this](FSFileSpec& file) -> FakeTexture* {
            ++filesLoaded;
            EXPECT_TRUE(file.GetIsOpen());
            if (file.GetFile().EqualsIgnoreCase("broken.vkx")) return nullptr;
            auto* t = new FakeTexture(100, &deleted);
            ++t->mLoads;
            return t;
        };
        // Stands for building a texture from an image. Unlike loadFile it enters the texture
        // itself, through Make, which gives it a generated key.
        loadImage = [this](FSFileSpec&) -> FakeTexture* {
            auto* t = new FakeTexture(40, &deleted);
            cache->Make(t);
            return t;
        };
    }

    imagetest::ScratchFolder scratch;
    // Not owned by the fixture after SetUp: the cache's reference keeps it alive.
    FSPath* path = nullptr;
    std::unique_ptr<Cache> cache;
    int deleted = 0;
    int filesLoaded = 0;
    Cache::LoadFile loadFile;
    Cache::LoadImage loadImage;
};

TEST_F(TextureCache, ATextureIsLoadedOnceAndSharedByReference)
{
    FakeTexture* a = cache->Load("grass", loadFile, loadImage);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(2u, a->GetReferenceCount()) << "the cache's and the caller's";
    FakeTexture* b = cache->Load("grass", loadFile, loadImage);
    EXPECT_EQ(a, b);
    EXPECT_EQ(3u, a->GetReferenceCount());
    EXPECT_EQ(1, filesLoaded) << "each file is read once per key";
    EXPECT_EQ(100ul, cache->GetMemoryFootprint());
    // The key is the name of the file that was found, with its extension, not the name that was
    // asked for.
    EXPECT_EQ("grass.vkx", cache->GetKey(a));
    // The users let go: the last release leaves only the cache's reference,
    // and removing then deletes it.
    a->Dereference();
    EXPECT_EQ(5, cache->Remove(a)) << "still used";
    b->Dereference();
    // Remove answers 5 while anyone but the cache holds a reference. With both callers gone the
    // count is 1, so it returns 0 and the texture is deleted.
    EXPECT_EQ(0, cache->Remove(a));
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(0ul, cache->GetMemoryFootprint());
    // The texture no longer exists here, so the pointer is only an address to look for and must
    // not be followed.
    EXPECT_FALSE(cache->Contains(a));
    EXPECT_EQ(3, cache->Remove(a)) << "no longer cached";
}

TEST_F(TextureCache, KeysAreCaseSensitiveAndMissingNamesLeaveTheCacheAlone)
{
    FakeTexture* lower = cache->Load("grass", loadFile, loadImage);
    FakeTexture* upper = cache->Load("Grass", loadFile, loadImage);
    ASSERT_NE(nullptr, upper);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(nullptr, cache->Load("nothing", loadFile, loadImage));
    EXPECT_EQ(nullptr, cache->Load("broken", loadFile, loadImage)) << "a file that does not load";
    // Neither failed load leaves an entry behind.
    EXPECT_EQ(2ul, cache->GetCount());
    std::vector<std::string> keys;
    cache->ForEach([&](const std::string& key, FakeTexture*) { keys.push_back(key); });
    EXPECT_EQ((std::vector<std::string>{"Grass.vkx", "grass.vkx"}), keys) << "byte order: capitals first";
    lower->Dereference();
    upper->Dereference();
}

TEST_F(TextureCache, ImageFilesMakeANewTextureEachTime)
{
    // The .tga file goes to loadImage, whose textures have generated keys. A second load therefore
    // finds nothing under the file's name and makes another texture.
    FakeTexture* first = cache->Load("pointer", loadFile, loadImage);
    FakeTexture* second = cache->Load("pointer", loadFile, loadImage);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    const std::string a = cache->GetKey(first), b = cache->GetKey(second);
    unsigned long n = 0, m = 0;
    // Only the step between the two numbers is checked, as the first depends on how many textures
    // were made before.
    ASSERT_EQ(1, std::sscanf(a.c_str(), "GETextureManager::MakeTexture(%lu)", &n));
    ASSERT_EQ(1, std::sscanf(b.c_str(), "GETextureManager::MakeTexture(%lu)", &m));
    EXPECT_EQ(n + 1, m) << "made keys count up";
    EXPECT_EQ(2u, first->GetReferenceCount());
    // Two separate textures of 40 each.
    EXPECT_EQ(80ul, cache->GetMemoryFootprint());
    first->Dereference();
    second->Dereference();
}

TEST_F(TextureCache, APinnedTextureSurvivesItsUsers)
{
    FakeTexture* t = cache->Load("stone", loadFile, loadImage);
    // Pinning takes no reference: the count is 2 after Load, 1 after the Dereference below, and 2
    // only once Remove has added one.
    cache->Register(t);
    cache->Register(t);
    t->Dereference();
    // A pinned texture gets 3, the same answer as one that is not cached, but it stays in the
    // cache.
    EXPECT_EQ(3, cache->Remove(t));
    EXPECT_EQ(2u, t->GetReferenceCount()) << "removing a pinned texture adds a reference";
    cache->Unregister(t);
    cache->Unregister(t);
    cache->Unregister(t);  // not pinned any more: nothing happens
    EXPECT_TRUE(cache->Contains(t));
    // The pin is gone, but the reference added by Remove still counts as a user. Once that is
    // given back, the next RemoveAll deletes the texture.
    EXPECT_EQ(5, cache->RemoveAll());
    EXPECT_TRUE(cache->Contains(t));
    t->Dereference();
    EXPECT_EQ(0, cache->RemoveAll());
    EXPECT_EQ(1, deleted);
}

TEST_F(TextureCache, RemoveAllKeepsTexturesInUse)
{
    FakeTexture* used = cache->Load("grass", loadFile, loadImage);
    FakeTexture* idle = cache->Load("stone", loadFile, loadImage);
    idle->Dereference();
    // One texture in use does not stop the others from being removed; the 5 only reports that
    // something stayed.
    EXPECT_EQ(5, cache->RemoveAll());
    EXPECT_TRUE(cache->Contains(used));
    EXPECT_FALSE(cache->Contains(idle));
    EXPECT_EQ(100ul, cache->GetMemoryFootprint());
    used->Dereference();
}

TEST_F(TextureCache, ReloadAndRefreshFollowThePath)
{
    FakeTexture* loaded = cache->Load("grass", loadFile, loadImage);
    FakeTexture* made = new FakeTexture(10, &deleted);
    // This texture has a generated key and no file, so Refresh has to recreate it instead of
    // reading it.
    cache->Make(made);
    auto reload = [](FakeTexture* t, FSFileSpec& file) -> long {
        EXPECT_TRUE(file.GetIsOpen());
        ++t->mLoads;
        // The changed size shows that the footprint follows a reload: 150 for grass and 10 for the
        // made texture give 160.
        t->mSize = 150;
        return 0;
    };
    auto recreate = [](FakeTexture* t) -> long {
        ++t->mRecreations;
        return 0;
    };
    // The file exists on the path, but reloading by name applies only to textures already cached.
    EXPECT_EQ(3, cache->ReloadByName("stone", reload)) << "not cached";
    EXPECT_EQ(0, cache->ReloadByName("grass", reload));
    EXPECT_EQ(2, loaded->mLoads);
    EXPECT_EQ(160ul, cache->GetMemoryFootprint());
    // Refresh takes both ways in one pass. Load, ReloadByName and this call make three reads of
    // grass.
    EXPECT_EQ(0, cache->Refresh(reload, recreate));
    EXPECT_EQ(3, loaded->mLoads) << "a file on the path is read again";
    EXPECT_EQ(1, made->mRecreations) << "a made texture is recreated";
    // A texture whose file went away is recreated too.
    std::filesystem::remove(scratch / "grass.vkx");
    std::filesystem::remove(scratch / "Grass.vkx");  // names on disk are found in any case
    // Has to come after the files are removed and before Refresh, so that the lookup notices they
    // are gone.
    PFPath::InvalidateAll();
    EXPECT_EQ(0, cache->Refresh(reload, recreate));
    EXPECT_EQ(1, loaded->mRecreations);
    loaded->Dereference();
}

TEST_F(TextureCache, DumpListsEveryTextureWithItsCount)
{
    FakeTexture* t = cache->Load("grass", loadFile, loadImage);
    char* text = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    cache->Dump(stream);
    // The buffer and its size are only reliable once the stream is flushed or closed, so this must
    // come before the comparison. The buffer comes from malloc and is the caller's to free.
    std::fclose(stream);
    EXPECT_EQ("\n\n*********Texture Manager - Current Loaded Files In Memory*********\n\n"
              "The grass.vkx texture file is loaded in memory with a reference count of 2.\n",
              std::string(text, size));
    std::free(text);
    t->Dereference();
}

} // namespace
