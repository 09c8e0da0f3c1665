/*
 * Checks how environments are found by name, cached, refused and blended, using real files in a
 * temporary folder. Each test gets a new folder with Day and Night inside the data path and Odd
 * outside it, and a new manager. Tests either ask for an environment directly, or put names in
 * slots 1 and 2 and let Update form the current environment from them. The files differ in
 * animation period, fog colour and water texture name, so these values tell which file was used.
 */
#include "halvenmoor/render/RTSEnvironmentManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/render/RTSEnvironment.h"

namespace fs = std::filesystem;

namespace {

class EnvironmentManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "environments-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X's, so it needs the string's own
        // writable buffer.
        mRoot = mkdtemp(pattern.data());
        FSInitialize(UWideString(mRoot.c_str()));
        Write("data/environments/Day.env", 60, GEColor(1.0f, 0.0f, 0.0f), "DayWater");
        Write("data/environments/Night.env", 90, GEColor(0.0f, 0.0f, 1.0f), "NightWater");
        Write("elsewhere/Odd.env", 30, GEColor(0.0f, 1.0f, 0.0f), "OddWater");
        mPath = new FSPath;
        mPath->AddDirectory(Spec("data/"), true);
        mManager = new RTSEnvironmentManager(mPath);
    }
    void TearDown() override
    {
        // The cache is emptied before the manager goes, and the path is released after the manager
        // that searches it.
        mManager->ClearCache();
        delete mManager;
        mPath->Dereference();
        std::error_code ignored;
        // The error code form doesn't throw, so a failed removal can't fail the test.
        fs::remove_all(mRoot, ignored);
    }

    FSFileSpec Spec(const std::string& relative) const
    {
        return FSFileSpec(UWideString((mRoot + "/" + relative).c_str()));
    }
    // Saves an otherwise default environment. A failed ASSERT only leaves this helper: the test is
    // marked as failed, but its next lines still run.
    void Write(const std::string& relative, uint32_t period, const GEColor& fog, const char* water)
    {
        fs::create_directories(fs::path(mRoot + "/" + relative).parent_path());
        RTSEnvironment e;
        e.mAnimationPeriod = period;
        e.mFogColor = fog;
        e.mTextures[2].mWantedName = UWideString(water);
        FSFileSpec file = Spec(relative);
        ASSERT_EQ(file.Create(), 0);
        ASSERT_EQ(e.Save(file), 0);
        file.Close();
    }
    // Sets a slot by plain name. The tests expect 0 on success and 3 for a name that is refused or
    // empty.
    long Set(unsigned long index, const char* name)
    {
        return mManager->SetEnvironment(index, UWideString(name), nullptr, nullptr, nullptr, 0);
    }

    std::string mRoot;
    FSPath* mPath = nullptr;
    RTSEnvironmentManager* mManager = nullptr;
};

TEST_F(EnvironmentManagerTest, EnvironmentsAreReadOnceAndCached)
{
    RTSEnvironment* day = mManager->GetEnvironment(UWideString("Day"));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->mAnimationPeriod, 60u);
    EXPECT_EQ(mManager->GetEnvironment(UWideString("Day")), day);
    // The empty name yields null although the default is stored under it, so the default can't be
    // fetched this way.
    EXPECT_EQ(mManager->GetEnvironment(UWideString("")), nullptr);
    EXPECT_EQ(mManager->GetCacheSize(), 2u) << "the default under the empty name and Day";
}

TEST_F(EnvironmentManagerTest, AMissingFileIsNotCachedAndIsSearchedAgain)
{
    EXPECT_EQ(mManager->GetEnvironment(UWideString("Dawn")), nullptr);
    // The one entry is the default. Had the failure been cached, the file written next would not
    // be found.
    EXPECT_EQ(mManager->GetCacheSize(), 1u);
    Write("data/environments/Dawn.env", 75, GEColor(1, 1, 1), "DawnWater");
    RTSEnvironment* dawn = mManager->GetEnvironment(UWideString("Dawn"));
    ASSERT_NE(dawn, nullptr);
    EXPECT_EQ(dawn->mAnimationPeriod, 75u);
}

TEST_F(EnvironmentManagerTest, AFullPathTheProgramChoosesReadsAFileOutsideTheFolder)
{
    FSFileSpec odd = Spec("elsewhere/Odd.env");
    const UWideString full = odd.GetVolume() + odd.GetDirectory() + odd.GetFile();
    // GetEnvironment accepts a full path, while SetEnvironment refuses the same one in the next
    // test.
    RTSEnvironment* e = mManager->GetEnvironment(full);
    ASSERT_NE(e, nullptr) << static_cast<const char*>(full);
    EXPECT_EQ(e->mAnimationPeriod, 30u);
}

TEST_F(EnvironmentManagerTest, NamesFromMapsMustBePlainFileNames)
{
    FSFileSpec odd = Spec("elsewhere/Odd.env");
    const UWideString full = odd.GetVolume() + odd.GetDirectory() + odd.GetFile();
    EXPECT_EQ(mManager->SetEnvironment(1, full, nullptr, nullptr, nullptr, 0), 3);
    for (const char* name : {"..\\elsewhere\\Odd", "sub/Day", "C:Day", ".."}) {
        // A valid name is set first in every round, so a null slot afterwards shows that the
        // refusal cleared it.
        ASSERT_EQ(Set(1, "Day"), 0);
        EXPECT_EQ(Set(1, name), 3) << name;
        EXPECT_EQ(mManager->GetSourceEnvironment(1), nullptr) << name << ": the slot is cleared";
    }
}

TEST_F(EnvironmentManagerTest, SettingTheSameNameTwiceKeepsOneReference)
{
    EXPECT_EQ(Set(1, "Day"), 0);
    RTSEnvironment* day = mManager->GetSourceEnvironment(1);
    ASSERT_NE(day, nullptr);
    // One reference is the cache's and one the slot's. Setting the name again must not add a
    // third, and clearing the slot leaves the cache's.
    EXPECT_EQ(day->GetReferenceCount(), 2u);
    EXPECT_EQ(Set(1, "Day"), 0);
    EXPECT_EQ(day->GetReferenceCount(), 2u);
    EXPECT_EQ(Set(1, ""), 3);
    EXPECT_EQ(mManager->GetSourceEnvironment(1), nullptr);
    EXPECT_EQ(day->GetReferenceCount(), 1u);
}

TEST_F(EnvironmentManagerTest, OneSourceIsTheCurrentEnvironmentForEveryBlendFactor)
{
    EXPECT_FALSE(mManager->Update()) << "no sources: nothing blended";
    ASSERT_EQ(Set(1, "Night"), 0);
    // With only slot 1 filled the factor must have no effect, even at 1.0, where slot 2 would
    // otherwise count fully.
    for (float factor : {0.0f, 0.3f, 0.5f, 1.0f}) {
        mManager->SetBlendFactor(factor);
        mManager->Update();
        const RTSEnvironment* current = mManager->GetCurrentEnvironment();
        EXPECT_EQ(current->mAnimationPeriod, 90u) << factor;
        EXPECT_FLOAT_EQ(current->mFogColor.GetBlue(), 1.0f) << factor;
        EXPECT_STREQ(current->mTextures[2].mWantedName, "NightWater");
    }
    ASSERT_EQ(Set(2, "Day"), 0);
    mManager->SetBlendFactor(1.0f);
    mManager->Update();
    // With both slots filled, factor 1.0 gives slot 2 alone: period 60, not 90.
    EXPECT_EQ(mManager->GetCurrentEnvironment()->mAnimationPeriod, 60u);
    EXPECT_STREQ(mManager->GetCurrentEnvironment()->mTextures[2].mWantedName, "DayWater");
}

TEST_F(EnvironmentManagerTest, TwoThreadsSettingAndUpdatingStayConsistent)
{
    std::atomic<bool> done{false};
    std::thread updater([&] {
        while (!done.load()) {
            mManager->SetBlendFactor(0.25f);
            mManager->Update();
        }
    });
    std::thread setter([&] {
        // Slot 2 is cleared in two rounds out of three, so updates meet both one and two sources.
        // The last round, i = 299, puts Night in slot 1, so that slot must be filled at the end.
        for (int i = 0; i < 300; ++i) {
            Set(1, i % 2 == 0 ? "Day" : "Night");
            Set(2, i % 3 == 0 ? "Night" : "");
        }
    });
    setter.join();
    // Set only after the setter has finished, so the updater keeps running through all 300 rounds.
    done.store(true);
    updater.join();
    EXPECT_NE(mManager->GetSourceEnvironment(1), nullptr);
}

} // namespace
