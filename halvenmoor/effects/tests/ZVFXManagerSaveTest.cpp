/*
 * Writes a small effect class to a temporary data folder, runs it in one ZVFXManager, saves that
 * manager to memory and loads the bytes into another. Loading takes two steps: Load reads the
 * bytes, then ResolveEffectInstancesAfterLoad matches the instances with their classes through the
 * cache. The fixture supplies the folder, the search path and the cache, and the tests change the
 * bytes, the cache or single instances between the two managers. A test that takes a class from
 * the cache releases it itself.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/effects/ZVEffectManagers.h"

namespace fs = std::filesystem;

namespace {

// A data folder with "fire": an endless emitter of two kinds of flames.
class EffectSaveTest : public ::testing::Test {
protected:
    // The tree is built in memory, written as fire.edf and released, so the tests get it through
    // mCache and not from these objects.
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string that
        // ends in them.
        std::string pattern = (fs::temp_directory_path() / "fxsave-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        FSInitialize(UWideString(mRoot.c_str()));
        fs::create_directories(mRoot + "/data/effects");
        RTSEffect* fire = new RTSEffect();
        fire->mEmitter = 1;
        fire->mEndless = 1;
        fire->mEmitInterval = {100, 100, 0, 0, kCurveConstant};
        for (int i = 0; i < 2; ++i) {
            auto* flame = new RTSEffect();
            flame->mLifetime = {i == 0 ? 250u : 450u, 0};
            flame->SetParent(fire);
            fire->AddChild(flame);
            // Gives up the creator's reference. The tree keeps the flame from here on, and fire is
            // saved with it below.
            flame->Dereference();
        }
        FSMemoryFile bytes;
        ASSERT_EQ(fire->Save(bytes), 0);
        fire->Release();
        uint32_t length = 0;
        bytes.GetLength(length);
        FILE* out = std::fopen((mRoot + "/data/effects/fire.edf").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.GetData(), 1, length, out);
        std::fclose(out);
        mPath = new FSPath;
        mPath->AddDirectory(FSFileSpec(UWideString((mRoot + "/data/").c_str())), true);
        mCache = new RTSEffectManager(mPath);
    }
    // Goes in reverse order: the cache was built on mPath, so it is deleted before the path's
    // reference is dropped. The error_code form of remove_all reports a failed removal in its
    // argument instead of throwing.
    void TearDown() override
    {
        delete mCache;
        mPath->Dereference();
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    // Call this before CreateEffect: without a visible area the manager makes no instances. The
    // tests place their effects at x 3 or 4 and y 3, inside the area from 0 to 20.
    static void InView(ZVFXManager& manager)
    {
        ZVFXManager::Settings settings;
        settings.mGraphicsQuality = 50;
        manager.SetSettings(settings);
        manager.SetVisibleArea(0, 0, 20, 20);
    }
    // The string is built with an explicit length, so zero bytes inside the save are kept and two
    // saves can be compared with ==.
    std::string Saved(ZVFXManager& manager)
    {
        FSMemoryFile file;
        EXPECT_EQ(manager.Save(file), 0);
        uint32_t length = 0;
        file.GetLength(length);
        return std::string(file.GetData(), length);
    }
    // Returns Load's result unchecked, because callers expect 0 for a good save and something else
    // for a damaged one. The spare byte keeps the allocation above zero for empty input, while the
    // file is told only the real size.
    long LoadInto(ZVFXManager& manager, const std::string& bytes, uint32_t major = 2, uint32_t minor = 0)
    {
        char* block = FSMemoryFile::AllocateBlock(bytes.size() + 1);
        std::memcpy(block, bytes.data(), bytes.size());
        FSMemoryFile file(block, bytes.size(), 1000, true);
        return manager.Load(major, minor, file);
    }

    std::string mRoot;
    FSPath* mPath = nullptr;
    RTSEffectManager* mCache = nullptr;
};

TEST_F(EffectSaveTest, SavingAndLoadingKeepTheIdCounterTheCountsAndTheClasses)
{
    ZVFXManager before;
    InView(before);
    RTSEffect* fire = mCache->GetEffect(UWideString("fire"));
    ASSERT_NE(fire, nullptr);
    before.CreateEffect(fire, GE3DPoint(3.0f, 3.0f, 0.0f), 1.0f, 1.0f);
    const uint32_t id = before.CreateEffect(fire, GE3DPoint(4.0f, 3.0f, 0.0f), 1.0f, 1.0f);
    for (uint32_t t = 100; t <= 500; t += 100) before.UpdateEffectInstances(100.0f, t);
    const std::string bytes = Saved(before);

    ZVFXManager after;
    ASSERT_EQ(LoadInto(after, bytes), 0);
    ASSERT_EQ(after.ResolveEffectInstancesAfterLoad(mCache), 0);
    // If the counter were not restored, effects created after a load could get ids that loaded
    // ones already hold.
    EXPECT_EQ(after.GetNextEffectID(), before.GetNextEffectID());
    EXPECT_EQ(after.GetInstanceCount(), before.GetInstanceCount());
    EXPECT_EQ(after.GetPackageCount(), before.GetPackageCount());
    RTSEffectInstancePackage* a = before.FindEffectInstance(id, true);
    RTSEffectInstancePackage* b = after.FindEffectInstance(id, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->mEffectInstances.size(), b->mEffectInstances.size());
    // The flames found their own nodes of the tree again.
    size_t flames = 0;
    // Adds 1 for each instance whose class is not the root. Comparing pointers works because both
    // managers take their classes from the same mCache.
    for (RTSEffectInstance* i : b->mEffectInstances) flames += i->GetEffect() != fire;
    EXPECT_GT(flames, 0u);
    // Saving again must give the same bytes, which also covers saved values that the checks above
    // do not name.
    EXPECT_EQ(Saved(after), bytes);
    fire->Release();
}

TEST_F(EffectSaveTest, InstancesThatAreNotPersistentAreNotWritten)
{
    ZVFXManager manager;
    InView(manager);
    RTSEffect* fire = mCache->GetEffect(UWideString("fire"));
    ASSERT_NE(fire, nullptr);
    const uint32_t id = manager.CreateEffect(fire, GE3DPoint(3.0f, 3.0f, 0.0f), 1.0f, 1.0f);
    manager.UpdateEffectInstances(100.0f, 100);
    RTSEffectInstancePackage* package = manager.FindEffectInstance(id, true);
    ASSERT_NE(package, nullptr);
    const size_t all = package->mEffectInstances.size();
    // With two or more, all - 1 is at least 1, so a load that brought back nothing could not pass
    // the count below.
    ASSERT_GE(all, 2u);
    package->mEffectInstances[0]->mPersistent = 0;
    ZVFXManager after;
    ASSERT_EQ(LoadInto(after, Saved(manager)), 0);
    after.ResolveEffectInstancesAfterLoad(mCache);
    EXPECT_EQ(after.GetInstanceCount(), uint32_t(all - 1));
    fire->Release();
}

// A refused save must leave the new manager as it was: nothing pending, and the next id still 1
// although the damage lies further on in the file.
TEST_F(EffectSaveTest, DamagedSavesAreRefusedAndLeaveNothingQueued)
{
    ZVFXManager manager;
    InView(manager);
    RTSEffect* fire = mCache->GetEffect(UWideString("fire"));
    ASSERT_NE(fire, nullptr);
    manager.CreateEffect(fire, GE3DPoint(3.0f, 3.0f, 0.0f), 1.0f, 1.0f);
    manager.UpdateEffectInstances(100.0f, 100);
    const std::string good = Saved(manager);
    std::string huge = good;
    const uint32_t many = 0x10000000u;
    std::memcpy(&huge[4], &many, 4); // the every-tick package count
    std::string badName = good;
    const uint32_t longName = 200;
    // Both patched offsets, 4 and 16 + 72 = 88, depend on the saved layout. A field added in front
    // of them would make these cases damage something else.
    std::memcpy(&badName[16 + 72], &longName, 4); // the first instance's name length
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"a count beyond the file", huge}, {"cut short", good.substr(0, good.size() - 9)},
                 {"a name too long", badName}};
    for (const Case& c : cases) {
        ZVFXManager after;
        EXPECT_NE(LoadInto(after, c.bytes), 0) << c.what;
        EXPECT_EQ(after.GetPendingCount(), 0u) << c.what;
        EXPECT_EQ(after.GetNextEffectID(), 1u) << c.what;
    }
    fire->Release();
}

// A missing class is not a load error: both steps return 0 and the instance is dropped instead of
// staying pending.
TEST_F(EffectSaveTest, AnInstanceWhoseClassIsGoneIsDropped)
{
    ZVFXManager manager;
    InView(manager);
    RTSEffect* fire = mCache->GetEffect(UWideString("fire"));
    ASSERT_NE(fire, nullptr);
    manager.CreateEffect(fire, GE3DPoint(3.0f, 3.0f, 0.0f), 1.0f, 1.0f);
    const std::string bytes = Saved(manager);
    fs::remove(mRoot + "/data/effects/fire.edf");
    fire->Release();
    manager.RemoveAllEffectInstances();
    // The file is already deleted, so emptying the cache leaves no copy of the class in memory or
    // on disk for the resolve step to find.
    mCache->RemoveAllEffects();
    ZVFXManager after;
    ASSERT_EQ(LoadInto(after, bytes), 0);
    EXPECT_EQ(after.ResolveEffectInstancesAfterLoad(mCache), 0);
    EXPECT_EQ(after.GetInstanceCount(), 0u);
    EXPECT_EQ(after.GetPendingCount(), 0u);
}

} // namespace
