/*
 * Checks how sound definitions are read, written, counted and cached. The definition tests build
 * the file bytes in memory and pass them to RTSSound::Load, so a single field can be broken at a
 * known offset. The cache tests write the same bytes to real files in a temporary directory and
 * fetch them by name through RTSSoundManager. Definitions are reference counted in both halves,
 * and a cached one leaves the cache when its last reference is released.
 */
#include "halvenmoor/tables/RTSSound.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"

namespace fs = std::filesystem;

namespace {

// A ".sdf" stream built byte by byte.
std::string SoundFile(uint32_t version, const std::string& sample, bool extraByte)
{
    std::string b;
    // Writes the low byte first whatever the host's byte order: 3 becomes 03 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
    };
    // Copies the bits of the float into an integer, so the value goes out in the same byte order
    // as the other fields without a pointer cast.
    auto f32 = [&](float f) {
        uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        u32(v);
    };
    u32(0x52545353u);
    u32(version);
    // The sample name is stored as a length and its characters, with no terminating zero.
    u32(uint32_t(sample.size()));
    b += sample;
    f32(0.75f);
    u32(3);  // instances
    u32(49); // category
    u32(7);  // spare
    b.push_back(1); // looping
    if (extraByte) b.push_back(1);
    return b;
}

long LoadBytes(RTSSound& sound, const std::string& bytes)
{
    // The block is one byte larger than the data, which also keeps the allocation above zero for
    // an empty string. The file is told the true length, so the spare byte is not part of its
    // content.
    char* block = FSMemoryFile::AllocateBlock(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    FSMemoryFile file(block, bytes.size(), 1000, true);
    return sound.Load(file);
}

// Releases the sound even when a failed ASSERT leaves the test early. It must not be copied, since
// both copies would release the same reference.
struct Held {
    Held() : sound(new RTSSound()) {}
    ~Held() { sound->Release(); }
    RTSSound* sound;
};

TEST(SoundDefinitionTest, BothVersionsReadTheirFields)
{
    // Version 0 ends at the looping byte and leaves the extra flag at 0, while version 1 needs one
    // byte more. Without that byte the load fails with 18, and the unknown version 2 fails with 9.
    struct Case {
        uint32_t version;
        bool extraByte;
        long result;
        uint8_t extraFlag;
    } cases[] = {{0, false, 0, 0}, {1, true, 0, 1}, {1, false, 18, 0}, {2, true, 9, 0}};
    for (const Case& c : cases) {
        Held h;
        const std::string bytes = SoundFile(c.version, "birds.wav", c.extraByte);
        EXPECT_EQ(LoadBytes(*h.sound, bytes), c.result) << c.version << " " << c.extraByte;
        if (c.result != 0) continue;
        // 8 bytes of magic and version, 4 of name length, 9 for "birds.wav", then four 4-byte
        // fields and the looping byte make 17: 38 bytes in all, or 39 with the extra byte.
        EXPECT_EQ(bytes.size(), 8u + 4u + 9u + 17u + (c.extraByte ? 1u : 0u));
        EXPECT_STREQ(static_cast<const char*>(h.sound->mSampleName), "birds.wav");
        EXPECT_EQ(h.sound->mVolume, 0.75f);
        EXPECT_EQ(h.sound->mMaxInstances, 3u);
        EXPECT_EQ(h.sound->mCategory, 49u);
        EXPECT_EQ(h.sound->mLooping, 1);
        EXPECT_EQ(h.sound->mExtraPlayFlag, c.extraFlag);
        // The 9 is the length of the sample name. The size is 35 for both versions although their
        // files differ by a byte.
        EXPECT_EQ(h.sound->GetMemorySize(), 9u + 26u);
    }
}

TEST(SoundDefinitionTest, BrokenFilesAreRefused)
{
    std::string reversed = SoundFile(1, "x", true);
    std::swap(reversed[0], reversed[3]);
    std::string nan = SoundFile(1, "x", true);
    const uint32_t quiet = 0x7FC00000u;
    // The volume follows the magic and version (8 bytes), the name length (4) and the one-letter
    // name (1), so it starts at offset 13. The pattern written there is a quiet NaN.
    std::memcpy(&nan[8 + 4 + 1], &quiet, 4);
    // Cutting at 6 bytes leaves the whole magic but only half of the version.
    for (const std::string& bytes : {reversed, nan, SoundFile(1, "x", true).substr(0, 6)}) {
        Held h;
        EXPECT_NE(LoadBytes(*h.sound, bytes), 0);
    }
}

TEST(SoundDefinitionTest, WhatTheKitWritesReadsBack)
{
    Held h;
    h.sound->mSampleName = "fire_loop.wav";
    h.sound->mMaxInstances = 4;
    h.sound->mExtraPlayFlag = 1;
    FSMemoryFile file;
    ASSERT_EQ(h.sound->Save(file), 0);
    uint32_t length = 0;
    file.GetLength(length);
    Held back;
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    ASSERT_EQ(LoadBytes(*back.sound, std::string(file.GetData(), length)), 0);
    EXPECT_STREQ(static_cast<const char*>(back.sound->mSampleName), "fire_loop.wav");
    EXPECT_EQ(back.sound->mMaxInstances, 4u);
    EXPECT_EQ(back.sound->mExtraPlayFlag, 1);
}

TEST(SoundDefinitionTest, SamplesAreCountedAndNeedAnEngine)
{
    Held h;
    EXPECT_EQ(h.sound->LoadSample(nullptr), 3); // no engine: the first call fails
    EXPECT_EQ(h.sound->LoadSample(nullptr), 0); // later ones only count
    // The failed first call was counted too, so it needs its own UnloadSample.
    EXPECT_EQ(h.sound->GetSampleCount(), 2);
    h.sound->UnloadSample(nullptr);
    EXPECT_EQ(h.sound->GetSampleCount(), 1);
    h.sound->UnloadSample(nullptr);
    h.sound->UnloadSample(nullptr); // a count of 0 stays 0
    EXPECT_EQ(h.sound->GetSampleCount(), 0);
    EXPECT_EQ(h.sound->GetSampleID(), RTSSound::kNoSample);
}

class SoundCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sounds-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why the pattern is a writable
        // string and not a constant.
        mRoot = mkdtemp(pattern.data());
        FSInitialize(UWideString(mRoot.c_str()));
        fs::create_directories(mRoot + "/data/sounds");
        Write("birds", SoundFile(1, "birds.wav", true));
        // This is a second file beside "birds" only on a file system that tells upper and lower
        // case apart.
        Write("Birds", SoundFile(0, "birds_low.wav", false));
        Write("future", SoundFile(2, "x.wav", true));
        mPath = new FSPath;
        mPath->AddDirectory(FSFileSpec(UWideString((mRoot + "/data/").c_str())), true);
        mCache = new RTSSoundManager(mPath);
    }
    // The manager was built on mPath, so it goes before the path is released. The error_code
    // overload keeps a failed clean-up from throwing.
    void TearDown() override
    {
        delete mCache;
        mPath->Dereference();
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        FILE* out = std::fopen((mRoot + "/data/sounds/" + name + ".sdf").c_str(), "wb");
        // A failed ASSERT leaves only this helper; SetUp carries on with the next file.
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }

    std::string mRoot;
    FSPath* mPath = nullptr;
    RTSSoundManager* mCache = nullptr;
};

TEST_F(SoundCacheTest, NamesDifferingInCaseAreTwoDefinitions)
{
    RTSSound* lower = mCache->GetSound(UWideString("birds"));
    RTSSound* upper = mCache->GetSound(UWideString("Birds"));
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(mCache->GetFilesRead(), 2u);
    // A repeated request returns the cached object without reading the file, but it adds a
    // reference. That is why lower is released twice below and upper once.
    EXPECT_EQ(mCache->GetSound(UWideString("birds")), lower);
    EXPECT_EQ(mCache->GetFilesRead(), 2u);
    UWideString name;
    EXPECT_TRUE(mCache->GetSoundName(upper, name));
    EXPECT_STREQ(static_cast<const char*>(name), "Birds");
    lower->Release();
    lower->Release();
    upper->Release();
    EXPECT_EQ(mCache->GetCount(), 0u);
}

TEST_F(SoundCacheTest, AHeldDefinitionStaysAndUnreadableOnesCacheNothing)
{
    RTSSound* birds = mCache->GetSound(UWideString("birds"));
    ASSERT_NE(birds, nullptr);
    birds->AddReference(); // an effect class holds it too
    // Removal is refused with 5 while references are out, and the definition stays cached until
    // both of them are released.
    EXPECT_EQ(mCache->RemoveSound(birds), 5);
    birds->Release();
    EXPECT_EQ(mCache->GetCount(), 1u);
    birds->Release();
    EXPECT_EQ(mCache->GetCount(), 0u);
    // The first name has a file of unknown version and the second has none. The third would lead
    // back to the existing birds file if its parts were followed. As birds has left the cache by
    // now, an entry made by mistake would show in the count.
    for (const char* name : {"future", "missing", "..\\sounds\\birds"}) EXPECT_EQ(mCache->GetSound(UWideString(name)), nullptr) << name;
    EXPECT_EQ(mCache->GetCount(), 0u);
    EXPECT_EQ(mCache->GetTotalSize(), 0u);
}

} // namespace
