// Texture files loading through the texture manager from the data search
// path (folders and archives) onto a screen held in memory: formats, levels
// dropped, caching by name, made textures, and reloading after device loss.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEPackColor.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureFile.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "platform/dxt/tests/DDSTestFiles.h"
#include "platform/dxt/tests/ImageOracle.h"

namespace {

// A screen that may lack the block formats.
class BlocklessScreen : public GEStubScreen {
public:
    // Tests switch this between loads to play a different screen without building a new manager.
    bool blocks = true;
    bool GetTextureFormatSupport(unsigned long format) override
    {
        // The test relies on the block formats having consecutive values, with DXT1 lowest and
        // DXT5 highest. Both ends are refused when blocks is false, and formats outside the range
        // are always supported.
        return blocks || format < kgePixelFormatDXT1 || format > kgePixelFormatDXT5;
    }
};

// Colour changes with both x and y, so a shifted, flipped or transposed copy won't compare equal.
// The seed separates pictures of the same size, and with alpha the values start at 128, so they
// are never fully transparent.
GEImage Picture(uint32_t w, uint32_t h, bool alpha, uint32_t seed = 0)
{
    GEImage image(w, h, alpha);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            image.At(x, y) = GEImagePixel(x * 4 + seed, y * 8, (x ^ y) + seed, alpha ? 128 + x : 255);
    return image;
}

// Every test gets its own scratch folder, screen, search path and manager, so no cached texture or
// surface count carries over from another test. Files written to the data folder are found by name
// through the path.
class TextureManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(scratch / "data");
        path = new FSPath();
        path->AddDirectory(FSFileSpec((scratch.Path().string() + "/data/").c_str()), true);
        manager = std::make_unique<GETextureManager>(path);
        // The manager keeps its own reference, so giving up this one leaves the path to live as
        // long as the manager does. Tests can still add archives through the raw pointer.
        path->Dereference();
        manager->SetScreen(&screen);
    }
    void TearDown() override
    {
        // Releases the manager, and with it the path and textures, while the screen and the folder
        // it uses still exist.
        manager.reset();
    }

    // Takes the file's bytes as they are, for tests that need several levels, block data or damage
    // that the normal writer wouldn't produce.
    void WriteVkx(const char* name, const std::vector<uint8_t>& bytes) { imagetest::WriteBytes(scratch / "data" / name, bytes); }
    // Writes a single frame through the real writer. A failed assertion here leaves only this
    // helper, so the test goes on and fails later when the texture doesn't load.
    void WriteVkx(const char* name, const GEImage& image, uint8_t compressed = 0)
    {
        FSFileSpec file((scratch / "data" / name).string().c_str());
        ASSERT_EQ(0, GEWriteTextureFile(file, compressed, {image}, kgeImageTGA));
    }
    // The 32-bit words of a stub surface (rows of width x 4 bytes).
    static std::vector<uint32_t> Words(GESurface* surface)
    {
        // The memory address is read only between Lock and Unlock, and the pixels are copied out
        // so that the result outlives the lock.
        surface->Lock();
        std::vector<uint32_t> words(surface->GetWidth() * surface->GetHeight());
        // Copies the top level in one piece, which works because rows have no padding. On a 16-bit
        // surface this would read past its pixels, so tests ask for 32 bits before comparing.
        std::memcpy(words.data(), surface->GetMemoryAddress(), words.size() * 4);
        surface->Unlock();
        return words;
    }

    imagetest::ScratchFolder scratch;
    BlocklessScreen screen;
    FSPath* path = nullptr;
    // Declared last so that it's destroyed first, before the screen it points to.
    std::unique_ptr<GETextureManager> manager;
};

TEST_F(TextureManagerTest, TextureFilesLoadOnceCachedByNameAndCounted)
{
    const GEImage image = Picture(64, 32, true);
    WriteVkx("grass.vkx", image);
    GETextureDescription full32;
    full32.mBitsPerPixel = 32;
    GETexture* a = manager->LoadTexture("grass", full32);
    ASSERT_NE(nullptr, a);
    // One reference belongs to the caller and one to the manager. A second load of the same name
    // adds only one more, which gives the 3 below.
    EXPECT_EQ(2u, a->GetReferenceCount());
    ASSERT_NE(nullptr, a->GetSurface());
    EXPECT_EQ(kgePixelFormatA8R8G8B8, a->GetSurface()->GetPixelFormat());
    EXPECT_EQ(64u, a->GetWidth());
    EXPECT_EQ(32u, a->GetHeight());
    // The sizes are 64, 32, 16, 8, 4, 2 and 1. The height of 32 plays no part, as the chain
    // follows the width.
    EXPECT_EQ(7u, a->GetMipLevelCount()) << "the full chain below 64 pixels";
    EXPECT_EQ(image.pixels, Words(a->GetSurface()));
    EXPECT_EQ(1u, a->GetFrameCount());
    EXPECT_EQ(a->GetAllocatedSize(), manager->GetMemoryFootprint());

    // This description asks for 16 bits, but the name alone is the key, so the 32-bit texture
    // loaded first is returned. To apply a new description, ReloadTexture is needed.
    GETexture* b = manager->LoadTexture("grass", GETextureDescription());
    EXPECT_EQ(a, b) << "cached by name";
    EXPECT_EQ(3u, a->GetReferenceCount());
    EXPECT_EQ(1u, screen.createdSurfaces) << "read once";
    // A name that can't be found gives null and leaves no entry behind, as the count of 1 shows.
    EXPECT_EQ(nullptr, manager->LoadTexture("Grass2", full32));
    EXPECT_EQ(1u, manager->GetTextureCount());
    b->Dereference();
    // Leaves just the manager's own reference, which doesn't keep a texture alive by itself.
    a->Dereference();
    EXPECT_EQ(0u, manager->GetTextureCount()) << "the last user's release deletes it";
}

TEST_F(TextureManagerTest, SixteenBitTexturesPackThePixels)
{
    const GEImage opaque = Picture(16, 16, false);
    const GEImage alpha = Picture(16, 16, true);
    WriteVkx("opaque.vkx", opaque);
    WriteVkx("alpha.vkx", alpha);
    GETextureDescription description;  // 16 bits by default
    GETexture* o = manager->LoadTexture("opaque", description);
    GETexture* t = manager->LoadTexture("alpha", description);
    ASSERT_NE(nullptr, o);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(kgePixelFormatR5G6B5, o->GetSurface()->GetPixelFormat());
    EXPECT_EQ(kgePixelFormatA1R5G5B5, t->GetSurface()->GetPixelFormat());
    description.mHighResolutionAlpha = true;
    GETexture* h = nullptr;
    // The same picture needs a second file name, because "alpha" is still held and would come back
    // from the cache in its old format.
    WriteVkx("hires.vkx", alpha);
    h = manager->LoadTexture("hires", description);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(kgePixelFormatA4R4G4B4, h->GetSurface()->GetPixelFormat());
    o->GetSurface()->Lock();
    // GetBytesPerRow counts bytes while this pointer steps by two, so the row length is halved
    // before it is used as an index. The pixel checked is x = 3, y = 2.
    const auto* words = reinterpret_cast<const uint16_t*>(o->GetSurface()->GetMemoryAddress());
    const uint32_t p = opaque.At(3, 2);
    EXPECT_EQ(GEPackColor(kgePixelFormatR5G6B5, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 255),
              words[2 * (o->GetSurface()->GetBytesPerRow() / 2) + 3]);
    o->GetSurface()->Unlock();
    for (GETexture* x : {o, t, h}) x->Dereference();
}

TEST_F(TextureManagerTest, TexturesLoadFromAnArchiveOnThePath)
{
    // The packed folder lies beside the data folder and not inside it, so the texture can only be
    // found through the archive.
    std::filesystem::create_directories(scratch / "packed" / "textures");
    const GEImage image = Picture(8, 8, false, 9);
    FSFileSpec source((scratch / "packed" / "textures" / "stone.vkx").string().c_str());
    ASSERT_EQ(0, GEWriteTextureFile(source, 0, {image}, kgeImageTGA));
    auto* archive = new FSArchive(FSFileSpec((scratch / "data.vkd").string().c_str()));
    ASSERT_EQ(0, archive->Create(FSFileSpec((scratch.Path().string() + "/packed/").c_str()), "*.*", 4096, true));
    path->AddArchive(archive, true);
    // The path holds its own reference to the archive after AddArchive, so the test gives up the
    // one it got from new.
    archive->Dereference();
    GETextureDescription full32;
    full32.mBitsPerPixel = 32;
    // The name carries its folder with a backslash and no extension, and still finds stone.vkx
    // inside the archive.
    GETexture* t = manager->LoadTexture("textures\\stone", full32);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(image.pixels, Words(t->GetSurface()));
    t->Dereference();
}

TEST_F(TextureManagerTest, ImageFilesBecomeMadeTexturesEachTime)
{
    FSFileSpec tga((scratch / "data" / "pointer.tga").string().c_str());
    ASSERT_EQ(0, GEImageFile::Save(tga, kgeImageTGA, Picture(4, 4, true)));
    GETexture* first = manager->LoadTexture("pointer", GETextureDescription());
    GETexture* second = manager->LoadTexture("pointer", GETextureDescription());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Unlike texture files, plain images aren't shared by name: each load makes a new texture, so
    // both have to be released separately.
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, first->GetReferenceCount());
    EXPECT_EQ(2u, manager->GetTextureCount());
    char* text = nullptr;
    size_t size = 0;
    // The stream allocates and grows its own buffer. The text and size variables are reliable only
    // after a flush or close, so the dump is read after fclose and the buffer is then released
    // with free.
    std::FILE* stream = open_memstream(&text, &size);
    // The report goes to the file's C stream; give it one in memory.
    struct StreamFile : FSFileSpec {
        explicit StreamFile(std::FILE* s) { mStream = s; }
        // Clears the borrowed stream so that the base class isn't left holding one that the test
        // has already closed.
        ~StreamFile() override { mStream = nullptr; }
    } file(stream);
    manager->DumpAllLoadedMedia(file);
    std::fclose(stream);
    const std::string dump(text, size);
    std::free(text);
    unsigned long n = 0, m = 0;
    const size_t at = dump.find("GETextureManager::MakeTexture(");
    ASSERT_NE(std::string::npos, at) << dump;
    ASSERT_EQ(1, std::sscanf(dump.c_str() + at, "GETextureManager::MakeTexture(%lu)", &n));
    // Searching starts one past the first match, otherwise the same entry would be found again.
    const size_t next = dump.find("GETextureManager::MakeTexture(", at + 1);
    ASSERT_NE(std::string::npos, next);
    ASSERT_EQ(1, std::sscanf(dump.c_str() + next, "GETextureManager::MakeTexture(%lu)", &m));
    // The numbers themselves aren't fixed and the entries may be listed in either order. The
    // smaller is taken from the larger because these are unsigned values, where the reverse would
    // wrap round.
    EXPECT_EQ(1u, m > n ? m - n : n - m) << "consecutive numbers";
    EXPECT_NE(std::string::npos, dump.find("with a reference count of 2.\n"));
    first->Dereference();
    second->Dereference();
}

// The default description asks for the full chain of levels; it applies to
// texture files only. A plain image file becomes a made texture of one
// level, whatever the description says.
TEST_F(TextureManagerTest, TheDefaultDescriptionBuildsLevelsForTextureFilesOnly)
{
    EXPECT_TRUE(GETextureDescription().mUseMIPMaps);
    WriteVkx("chain.vkx", Picture(64, 64, false));
    FSFileSpec tga((scratch / "data" / "plain.tga").string().c_str());
    ASSERT_EQ(0, GEImageFile::Save(tga, kgeImageTGA, Picture(64, 64, false)));
    GETexture* chain = manager->LoadTexture("chain", GETextureDescription());
    GETexture* plain = manager->LoadTexture("plain", GETextureDescription());
    ASSERT_NE(nullptr, chain);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(7u, chain->GetMipLevelCount());
    ASSERT_NE(nullptr, plain->GetSurface());
    EXPECT_EQ(64u, plain->GetWidth());
    EXPECT_EQ(1u, plain->GetSurface()->GetSurfaceDescription().mMipLevelCount);
    chain->Dereference();
    plain->Dereference();
}

TEST_F(TextureManagerTest, TexturesComeBackAfterDeviceLoss)
{
    const GEImage image = Picture(16, 8, true, 3);
    WriteVkx("wall.vkx", image);
    GETextureDescription full32;
    full32.mBitsPerPixel = 32;
    GETexture* loaded = manager->LoadTexture("wall", full32);
    ASSERT_NE(nullptr, loaded);
    // This texture has no file behind it, so a refresh can only give it a new surface, while the
    // loaded one gets its pixels from disk again.
    GETexture* made = manager->MakeTexture(new GEStubSurface(&screen, 4, 4, 0, true));
    ASSERT_NE(nullptr, made);
    made->GetSurface()->Dereference();  // the texture holds its own reference
    // Held here, the old surface cannot be freed and its address reused by
    // the new one.
    GESurface* before = loaded->GetSurface();
    before->Reference();
    // Taken after both surfaces exist, so the difference later counts just those made by the
    // refresh.
    const unsigned long created = screen.createdSurfaces;
    EXPECT_EQ(0, manager->RefreshAllTextures());
    EXPECT_EQ(created + 2, screen.createdSurfaces) << "one reloaded, one recreated";
    EXPECT_NE(before, loaded->GetSurface()) << "the texture holds a new surface";
    before->Dereference();
    EXPECT_EQ(image.pixels, Words(loaded->GetSurface())) << "the file's pixels are back";
    EXPECT_EQ(kgePixelFormatA8R8G8B8, loaded->GetSurface()->GetPixelFormat());
    // Reloading replaces the surface inside the existing texture, so the pointer the test holds
    // stays valid. The default 16 bits and an image with alpha lead to A1R5G5B5.
    EXPECT_EQ(0, manager->ReloadTexture("wall", GETextureDescription()));
    EXPECT_EQ(kgePixelFormatA1R5G5B5, loaded->GetSurface()->GetPixelFormat()) << "the new description";
    // A name the manager doesn't hold gives an error code and isn't loaded as a new texture.
    EXPECT_EQ(3, manager->ReloadTexture("nothing", GETextureDescription()));
    loaded->Dereference();
    EXPECT_EQ(0, manager->RemoveAllTextures());
}

TEST_F(TextureManagerTest, BlockTexturesKeepTheirFormatWhereTheScreenTakesIt)
{
    // A 512 x 512 DXT5 file (code 9, compressed).
    std::vector<uint8_t> file(kgeTextureHeaderBytes);
    GETextureFileHeader header;
    header.mCompressed = 1;
    header.mWidth = header.mHeight = 512;
    header.Encode(file.data());
    file.push_back(9);
    // DXT5 uses 16 bytes for each 4 x 4 block, so 128 x 128 blocks take 262144 bytes, the same
    // number as 512 x 512.
    std::vector<uint8_t> dds = imagetest::MakeBlockDDSHeader("DXT5", 512, 512, 512 * 512);
    dds.resize(dds.size() + 512 * 512, 0);
    file.insert(file.end(), dds.begin(), dds.end());
    WriteVkx("blocks.vkx", file);

    struct Case {
        bool screenBlocks, fullQuality;
        unsigned long format, size;
    };
    // Kept blocks cannot be made smaller: a file storing one level keeps its
    // size rather than show a level it does not have.
    for (const Case& c : {Case{true, false, kgePixelFormatDXT5, 512}, Case{false, false, kgePixelFormatA4R4G4B4, 256},
                          Case{false, true, kgePixelFormatA8R8G8B8, 512}}) {
        // Changing the screen affects the next load only because the texture from the previous
        // round was released at its end; otherwise "blocks" would come from the cache.
        screen.blocks = c.screenBlocks;
        GETextureDescription description;
        description.mFullQuality = c.fullQuality;
        GETexture* t = manager->LoadTexture("blocks", description);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(c.format, t->GetSurface()->GetPixelFormat());
        EXPECT_EQ(c.size, t->GetWidth());
        // This tells what the file's header says and not how the surface is stored, so it's also
        // true where the blocks were decoded to A4R4G4B4 or A8R8G8B8.
        EXPECT_TRUE(t->GetIsCompressed());
        EXPECT_EQ(c.size == 256 ? 1u : 0u, t->GetNumMipLevelsToDrop());
        t->Dereference();
    }
}

TEST_F(TextureManagerTest, StoredLevelsAreDroppedOnRequest)
{
    // 256 x 256 with four stored levels; five asked: three dropped.
    std::vector<uint8_t> file(kgeTextureHeaderBytes);
    GETextureFileHeader header;
    header.mLevels = 4;
    // Only one frame's images are written below, so the file loads only if the loader stops after
    // the first frame.
    header.mFrames = 3;
    header.mWidth = header.mHeight = 256;
    header.Encode(file.data());
    for (uint32_t level = 0; level < 4; ++level) {
        std::vector<uint8_t> tga;
        // The levels are 256, 128, 64 and 32 wide with seeds 0, 50, 100 and 150. They aren't
        // scaled copies of each other, so the pixels reveal which stored level was used.
        GEImageFile::EncodeTGA(Picture(256 >> level, 256 >> level, false, level * 50), tga);
        file.push_back(kgeImageTGA);
        file.insert(file.end(), tga.begin(), tga.end());
    }
    WriteVkx("levels.vkx", file);
    GETextureDescription description;
    description.mBitsPerPixel = 32;
    description.mMipLevelsToDrop = 5;
    GETexture* t = manager->LoadTexture("levels", description);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(32u, t->GetWidth());
    // The fourth stored level is the new top and the smaller ones are generated from it: 32, 16,
    // 8, 4, 2 and 1.
    EXPECT_EQ(6u, t->GetMipLevelCount());
    EXPECT_EQ(1u, t->GetFrameCount()) << "one frame whatever the header says";
    EXPECT_EQ(Picture(32, 32, false, 150).pixels, Words(t->GetSurface())) << "the fourth stored level on top";
    t->Dereference();

    // The request to drop two is kept for a file with a single stored level, where it has no
    // effect: the chain from 256 down to 1 has all nine levels.
    description.mMipLevelsToDrop = 2;
    description.mBitsPerPixel = 16;
    WriteVkx("single.vkx", Picture(256, 256, false));
    GETexture* single = manager->LoadTexture("single", description);
    ASSERT_NE(nullptr, single);
    EXPECT_EQ(256u, single->GetWidth()) << "one stored level: nothing dropped";
    EXPECT_EQ(9u, single->GetMipLevelCount());
    single->Dereference();
}

TEST_F(TextureManagerTest, DamagedFilesGiveNoTexture)
{
    // Nine bytes are fewer than the 14 of the header, so the load fails before any size is known.
    WriteVkx("short.vkx", std::vector<uint8_t>(9, 0));
    std::vector<uint8_t> lying(kgeTextureHeaderBytes);
    GETextureFileHeader header;
    header.mWidth = header.mHeight = 4;
    header.Encode(lying.data());
    std::vector<uint8_t> tga;
    GEImageFile::EncodeTGA(Picture(64, 64, false), tga);  // larger than the header says
    lying.push_back(kgeImageTGA);
    lying.insert(lying.end(), tga.begin(), tga.end());
    WriteVkx("lying.vkx", lying);
    EXPECT_EQ(nullptr, manager->LoadTexture("short", GETextureDescription()));
    EXPECT_EQ(nullptr, manager->LoadTexture("lying", GETextureDescription()));
    EXPECT_EQ(0u, manager->GetTextureCount());
    // The order matters: the image is checked against the header first, so a surface sized 4 x 4
    // is never created for 64 x 64 pixels.
    EXPECT_EQ(0u, screen.createdSurfaces) << "refused before any surface is made";
}

TEST_F(TextureManagerTest, SavedTexturesLoadBack)
{
    const GEImage image = Picture(8, 4, true, 11);
    WriteVkx("source.vkx", image);
    GETextureDescription full32;
    full32.mBitsPerPixel = 32;
    GETexture* t = manager->LoadTexture("source", full32);
    ASSERT_NE(nullptr, t);
    FSFileSpec out((scratch / "data" / "copy.vkx").string().c_str());
    // Saving takes the pixels from the texture's surface. With 32 bits nothing is lost, so the
    // copy must match the original picture exactly; a 16-bit texture couldn't promise that.
    ASSERT_EQ(0, t->Save(out, kgeImageTGA, 0));
    GETexture* copy = manager->LoadTexture("copy", full32);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(image.pixels, Words(copy->GetSurface()));
    ASSERT_EQ(0, t->Save(out, kgeImageJPG2, 0));
    // The file is examined directly because loading "copy" again would return the cached texture
    // and not what was just written.
    EXPECT_EQ(0, imagetest::ReadBytes(scratch / "data" / "copy.vkx")[0]) << "JPG2 files are never compressed";
    // The file must be closed for Save to write it. An open one gives an error code, and the
    // texture remains usable and is released as usual.
    ASSERT_EQ(0, out.Open(1));
    EXPECT_EQ(9, t->Save(out, kgeImageTGA, 0)) << "a file open for reading";
    out.Close();
    t->Dereference();
    copy->Dereference();
}

} // namespace
