// A game saved at any step goes on as the unbroken game: a headless game on
// the built data in which villagers walk where they are sent, a town centre
// trains villagers and two bands of soldiers meet and fight, saved at three
// steps spread over it (after the first searches, after a villager is
// trained, during the fight). Each save, loaded, gives the unbroken game's
// checksums at every following step, and the loaded simulation's generator
// stands where the saved one stood.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

constexpr int32_t kVillagerClass = 2, kSpearmanClass = 20, kArcherClass = 21;
constexpr int32_t kTrainVillager = 6101;
constexpr uint32_t kTicks = 1800;
constexpr uint32_t kSaves[] = {240, 900, 1500};

class HeadlessLateSaves : public HeadlessSampleGameGivingUnitsBack {
protected:
    // The game: the two towns on the second map size, villagers of the
    // player sent off in two groups, the town centre training two more, and
    // a band of each side's soldiers on open ground, marched at each other.
    void Begin()
    {
        BeginTwoTowns(97531, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
        if (::testing::Test::HasFatalFailure()) return;
        int32_t x = 0, y = 0;
        Ground(x, y);
        if (::testing::Test::HasFatalFailure()) return;
        std::vector<uint32_t> villagers, ours, theirs;
        for (int32_t i = 0; i < 6; ++i)
            if (ZVComplexUnit* u = Place(mPlayer, kVillagerClass, x + i, y)) villagers.push_back(u->GetID());
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t kind = i % 2 == 0 ? kSpearmanClass : kArcherClass;
            if (ZVComplexUnit* u = Place(mPlayer, kind, x + i, y - 6)) ours.push_back(u->GetID());
            if (ZVComplexUnit* u = Place(mEnemy, kind, x + i, y - 20)) theirs.push_back(u->GetID());
        }
        ASSERT_EQ(villagers.size(), 6u);
        ASSERT_EQ(ours.size(), 5u);
        ASSERT_EQ(theirs.size(), 5u);
        const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
        ASSERT_FALSE(centres.empty());
        centres[0]->QueueProductionItem(kTrainVillager, false, true);
        centres[0]->QueueProductionItem(kTrainVillager, false, true);
        const uint8_t owner = uint8_t(mPlayer->GetPlayerNumber());
        Send({new ZVMSelectUnits({villagers.begin(), villagers.begin() + 3}, owner, 0),
              new ZVMPathTo(float(x - 8), float(y + 6), 0, 0, 0, 1)});
        Send({new ZVMSelectUnits({villagers.begin() + 3, villagers.end()}, owner, 0),
              new ZVMPathTo(float(x + 10), float(y + 3), 0, 0, 0, 0)});
        Send({new ZVMSelectUnits(ours, owner, 0), new ZVMPathTo(float(x + 2), float(y - 14), 0, 0, 0, 1)});
        Send({new ZVMSelectUnits(theirs, uint8_t(mEnemy->GetPlayerNumber()), 0),
              new ZVMPathTo(float(x + 2), float(y - 10), 0, 0, 0, 1)},
             mEnemy);
    }
    uint32_t Seed() const { return uint32_t(mPhysics->GetRandomNumberGenerator().GetSeed()); }
};

} // namespace

TEST_F(HeadlessLateSaves, ASaveAtAnyOfThreeStepsGoesOnAsTheUnbrokenGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    // The unbroken game, saved on its way.
    Begin();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<uint32_t> sums;
    std::vector<uint32_t> seeds;
    const size_t villagersAtStart = uint32_t(Units(mPlayer, kVillagerClass).size());
    for (const uint32_t at : kSaves) {
        const std::vector<uint32_t> more = RunUntil([] { return false; }, at - uint32_t(sums.size()));
        sums.insert(sums.end(), more.begin(), more.end());
        seeds.push_back(Seed());
        const std::string name = "late-" + std::to_string(at) + ".zvs";
        ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        if (at == kSaves[1]) {
            EXPECT_GT(Units(mPlayer, kVillagerClass).size(), villagersAtStart) << "a villager trained";
        }
    }
    const std::vector<uint32_t> rest = RunUntil([] { return false; }, kTicks - uint32_t(sums.size()));
    sums.insert(sums.end(), rest.begin(), rest.end());
    End();
    ASSERT_EQ(sums.size(), kTicks);

    for (size_t i = 0; i < std::size(kSaves); ++i) {
        const uint32_t at = kSaves[i];
        SCOPED_TRACE("the save at step " + std::to_string(at));
        AttachFreshSimulation();
        const std::string name = "late-" + std::to_string(at) + ".zvs";
        ASSERT_EQ(ZVLoadGame(UWideString(name.c_str()), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        EXPECT_EQ(Seed(), seeds[i]) << "the generator after the load";
        const std::vector<uint32_t> resumed = RunUntil([] { return false; }, kTicks - at);
        const std::vector<uint32_t> unbroken(sums.begin() + at, sums.end());
        EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
        End();
    }
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}
