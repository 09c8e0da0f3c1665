// Games on the sample data whose map is analysed again while they run: two
// towns, a computer player thinking through the scheduler with a villager
// and wood for a house, and a herd of nature's deer; and a random map's
// game against a computer player. After the analysis the towns and the
// herd are still in the analysis's area list under their serials, and each
// game goes on tick by tick as the unbroken one; a game saved after it and
// loaded goes on alike too.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr int32_t kHouseClass = 26;
constexpr int32_t kDeerClass = 10;
constexpr int32_t kWood = 3;
// The analysis comes before the computer player asks for its house (the map
// it reads is the start's), the save well after.
constexpr uint32_t kAnalysedAt = 5, kSavedAt = 200, kTicks = 500;

class HeadlessAnalysisAgain : public HeadlessComputerWorld {
protected:
    void Begin()
    {
        const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
        ASSERT_EQ(StartTwoTowns(4242, at), "");
        ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
        ASSERT_NE(cp, nullptr);
        cp->SetResource(kWood, 500);
        ASSERT_NE(Place(cp, kVillagerClass, 47, 57), nullptr);
        for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Place(gWorld.GetPlayer(0), kDeerClass, 30 + i, 30), nullptr) << i;
        mScheduler.RebuildPlayerList(gWorld);
    }
    // The computer player asks for its house (it places it within a few
    // think steps).
    void AskForTheHouse() { mEnemy->GetComputerPlayer()->GetBuildManager().RequestBuilding(kHouseClass, false, false); }
    // Every town and herd of the game with its serial.
    static std::vector<std::pair<const ZVAIArea*, uint32_t>> PlayersAreas()
    {
        std::vector<std::pair<const ZVAIArea*, uint32_t>> out;
        for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i)
            if (const auto* p = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(i))) {
                for (const auto& town : p->mTowns) out.emplace_back(town.get(), town->GetSerial());
                for (const auto& herd : p->mHerds) out.emplace_back(herd.get(), herd->GetSerial());
            }
        return out;
    }
    static void Append(std::vector<uint32_t>& to, const std::vector<uint32_t>& more)
    {
        to.insert(to.end(), more.begin(), more.end());
    }
    static std::string Parting(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        const auto split = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return "they part at tick " + std::to_string(split.first - a.begin());
    }

};

} // namespace

TEST_F(HeadlessAnalysisAgain, AGameWithTownsAnalysedAgainGoesOnAsTheUnbrokenOneAndSoDoesItsLoad)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    ASSERT_NO_FATAL_FAILURE(Begin());
    std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kAnalysedAt);
    AskForTheHouse();
    Append(unbroken, RunUntil([] { return false; }, kTicks - kAnalysedAt));
    ASSERT_EQ(unbroken.size(), kTicks);
    EXPECT_FALSE(Units(mEnemy, kHouseClass).empty()) << "the computer player placed its house";
    End();

    ASSERT_NO_FATAL_FAILURE(Begin());
    std::vector<uint32_t> sums = RunUntil([] { return false; }, kAnalysedAt);
    ASSERT_TRUE(Units(mEnemy, kHouseClass).empty()) << "the map is still the start's";
    const std::vector<std::pair<const ZVAIArea*, uint32_t>> areas = PlayersAreas();
    ASSERT_GE(areas.size(), 3u) << "two towns and a herd";
    ASSERT_NE(gWorld.GetTerrainView(), nullptr);
    gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
    for (const auto& [area, serial] : areas) {
        EXPECT_EQ(area->GetSerial(), serial);
        EXPECT_EQ(gAIContinentManager.FindArea(serial), area) << "kind " << area->GetKind();
    }
    AskForTheHouse();
    Append(sums, RunUntil([] { return false; }, kSavedAt - kAnalysedAt));
    ASSERT_EQ(ZVSaveGame(UWideString("again.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    Append(sums, RunUntil([] { return false; }, kTicks - kSavedAt));
    EXPECT_EQ(sums, unbroken) << Parting(sums, unbroken);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("again.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks - kSavedAt);
    const std::vector<uint32_t> tail(unbroken.begin() + kSavedAt, unbroken.end());
    EXPECT_EQ(loaded, tail) << Parting(loaded, tail);
    End();
    gSaveLoadThreadManager.Stop();
}

namespace {

class HeadlessComputerAnalysisAgain : public HeadlessComputerGame {};

} // namespace

// The computer player knows its town guard's and its army's places by its
// towns' serials: its game goes on as the unbroken one only while the
// towns stay in the area list.
TEST_F(HeadlessComputerAnalysisAgain, ARandomMapGameAgainstAComputerPlayerAnalysedAgainGoesOnAsTheUnbrokenOne)
{
    constexpr uint32_t kRandomMapTicks = 900;
    ASSERT_NO_FATAL_FAILURE(Begin(20, 6));
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kRandomMapTicks);
    End();

    ASSERT_NO_FATAL_FAILURE(Begin(20, 6));
    std::vector<uint32_t> sums = RunUntil([] { return false; }, 1);
    ASSERT_FALSE(mEnemy->mTowns.empty());
    gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
    for (const auto& town : mEnemy->mTowns) EXPECT_EQ(gAIContinentManager.FindArea(town->GetSerial()), town.get());
    const std::vector<uint32_t> rest = RunUntil([] { return false; }, kRandomMapTicks - 1);
    sums.insert(sums.end(), rest.begin(), rest.end());
    EXPECT_EQ(sums, unbroken) << Parting(sums, unbroken);
}
