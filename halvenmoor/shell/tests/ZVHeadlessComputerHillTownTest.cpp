// A computer player whose town stands on a hill: on the middle Continental
// map of seed 102, two computer players watched by an observer, the first
// player's town centre stands on ground the map analysis marks as a hill.
// The hill may not keep it from building: it places a building of its own
// within ten game minutes, as the other player does. Its placement search
// is made again on its own hill only when the first search refused a site
// for lying there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIHill.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

class HeadlessComputerHillTown : public HeadlessComputerGame {
protected:
    // The player's buildings, finished or not.
    static uint32_t Buildings(const RTSPlayer& player)
    {
        uint32_t n = 0;
        for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit);
                u != nullptr && u->GetClass() != nullptr && u->GetClass()->IsBuilding() && u->mHitPoints > 0)
                ++n;
        return n;
    }

    // The started game, its first player's town on a hill.
    void StartTheHillGame()
    {
        StartOnRandomMap(102, TwoComputersAndAnObserverOnContinental());
        ASSERT_FALSE(HasFatalFailure());
        AdoptStartedGame();
        ASSERT_EQ(gWorld.GetPlayerCount(), 4u);
        mScheduler.RebuildPlayerList(gWorld);
        RunUntil([] { return false; }, 1);
    }
    // The player's citizens whose goal is to gather at a farm.
    static int32_t Farmers(const ZVPlayer& player)
    {
        int32_t n = 0;
        for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            const auto* u = dynamic_cast<ZVComplexUnit*>(unit);
            const ZVUnitGoal* goal = u != nullptr ? u->GetCurrentGoal() : nullptr;
            if (goal == nullptr || goal->GetType() != kzvGoalGather) continue;
            const ZVUnit* r = static_cast<const ZVUGGather*>(goal)->GetResource();
            if (r != nullptr && r->GetClass() != nullptr && r->GetClass()->mClassFlags.Test(53)) ++n;
        }
        return n;
    }
};

} // namespace

TEST_F(HeadlessComputerHillTown, AComputerPlayerWhoseTownStandsOnAHillPlacesABuildingWithinTenMinutes)
{
    HeadlessDescriptors descriptors(mPath);
    StartTheHillGame();
    ASSERT_FALSE(HasFatalFailure());
    RTSPlayer* first = gWorld.GetPlayer(2);
    RTSPlayer* second = gWorld.GetPlayer(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The map is the one asked for: the first town stands on a hill.
    const auto town = FirstBuildingTile(*first);
    ASSERT_GE(town.first, 0);
    ASSERT_NE(gAIContinentManager.GetHillAt(town.first, town.second), nullptr) << town.first << " " << town.second;

    const uint32_t before[2] = {Buildings(*first), Buildings(*second)};
    constexpr uint32_t kTenMinutes = 6000;
    RunUntil([&] { return Buildings(*first) > before[0] && Buildings(*second) > before[1]; }, kTenMinutes);
    EXPECT_GT(Buildings(*first), before[0]) << "the player on the hill";
    EXPECT_GT(Buildings(*second), before[1]) << "the other player";
}

// The barracks' search asks the resource centres in turn. A search in which
// no site was refused for lying on the town's hill (here the centres answer
// without testing a site, as a dock search without a shore does) is made
// once: made again it would only ask the same centres the same questions.
// When a centre's test refused a site of the town's own hill, the search is
// made again and that site is taken; a site of another hill never is.
TEST_F(HeadlessComputerHillTown, ASearchIsMadeAgainOnTheTownsHillOnlyWhenItRefusedASiteThere)
{
    HeadlessDescriptors descriptors(mPath);
    StartTheHillGame();
    ASSERT_FALSE(HasFatalFailure());
    auto* first = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetComputerPlayer(), nullptr);
    ZVCPBuildManager& builds = first->GetComputerPlayer()->GetBuildManager();
    const ZVCPSite start = builds.GetStartingPosition();
    const ZVAIHill* home = gAIContinentManager.GetHillAt(start.mX, start.mY);
    ASSERT_NE(home, nullptr);
    const uint32_t barracks = uint32_t(first->GetCivSpecificUnitClassID(6));
    // A free hill site near the town and a site of another hill of the map.
    const uint16_t group = gAIContinentManager.GetPathAreaGroupAt(start.mX, start.mY, 2);
    ZVCPSite onHome{-1, -1}, onOther{-1, -1};
    const RTSMap* map = gWorld.GetMap();
    ASSERT_NE(map, nullptr);
    for (int32_t r = 3; r < 12 && onHome.mX < 0; ++r)
        for (int32_t dx = -r; dx <= r && onHome.mX < 0; ++dx)
            for (int32_t dy : {-r, r}) {
                const ZVCPSite t{start.mX + dx, start.mY + dy};
                const ZVAIHill* h = gAIContinentManager.GetHillAt(t.mX, t.mY);
                if (h == nullptr || h->mHillID != home->mHillID ||
                    !builds.IsGoodBuildSite(group, barracks, t, 3, true, false, start))
                    continue;
                onHome = t;
                break;
            }
    for (int32_t x = 0; x < int32_t(map->GetWidth()) && onOther.mX < 0; ++x)
        for (int32_t y = 0; y < int32_t(map->GetWidth()); ++y)
            if (const ZVAIHill* h = gAIContinentManager.GetHillAt(x, y); h != nullptr && h->mHillID != home->mHillID) {
                onOther = {x, y};
                break;
            }
    ASSERT_GE(onHome.mX, 0);
    ASSERT_GE(onOther.mX, 0);

    ZVCPBuildManagerPeers& peers = builds.GetPeers();
    const auto kept = peers.mFindResourceCenterSite;
    struct Case {
        const char* what;
        std::vector<ZVCPSite> tried; // the sites each centre tests, strictly
        bool found;
        bool again; // some centre is asked twice
    };
    const Case cases[] = {
        {"no site tested", {}, false, false},
        {"a site of another hill refused", {onOther}, false, false},
        {"a site of the town's hill refused, then taken", {onHome}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> asked;
        peers.mFindResourceCenterSite = [&](int32_t i, uint32_t type, int32_t& x, int32_t& y) {
            asked.push_back(i);
            for (ZVCPSite t : c.tried)
                if (builds.IsGoodBuildSite(group, type, t, 3, true, true, start)) {
                    x = t.mX, y = t.mY;
                    return true;
                }
            return false;
        };
        ZVCPSite site{-1, -1};
        EXPECT_EQ(builds.FindBuildLocation(barracks, site), c.found);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(std::set<int32_t>(asked.begin(), asked.end()).size() < asked.size(), c.again);
        if (c.found) {
            EXPECT_EQ(site, onHome);
        }
        // Outside a search every hill is refused again.
        EXPECT_FALSE(builds.IsGoodBuildSite(group, barracks, onHome, 3, true, true, start));
    }
    peers.mFindResourceCenterSite = kept;
}


// The hill town's food runs short once the forage near it is gone: its
// citizens, trained as the food comes in, would eat the price of its epoch
// advance for the whole hour. While the advance waits for its price the
// citizens' training leaves it in stock, so the player reaches its next
// epoch (some 17 game minutes into the game) with its food gathered that
// slowly.
TEST_F(HeadlessComputerHillTown, TheHillPlayerSavesTheFoodOfItsEpochAdvanceAndReachesTheNextEpoch)
{
    HeadlessDescriptors descriptors(mPath);
    StartTheHillGame();
    ASSERT_FALSE(HasFatalFailure());
    auto* first = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetTechTree(), nullptr);
    const int32_t start = first->GetTechTree()->mCurrentEpoch;
    constexpr uint32_t kTwentyFiveMinutes = 15000;
    RunUntil([&] { return first->GetTechTree()->mCurrentEpoch > start; }, kTwentyFiveMinutes);
    EXPECT_GT(first->GetTechTree()->mCurrentEpoch, start) << "food " << first->GetResource(2);
}

// Once the forage near the town is gone the player's food comes from the
// farms planted around its town centre: past minute 15 citizens work farms
// and the food it takes in over the next five minutes is well above what a
// handful of foragers bring. Measured with each player told of the other's
// shrine as it goes up (an enemy's wonder draws an all-out attack): this
// game takes in 4110 (4560 with nobody told); the same set-up on seeds
// 101, 103, 105, 106, 108, 109 and 110, with eight to thirteen farmers,
// 8769, 4140, 8463, 7680, 4920, 5130 and 7290; seed 107, two farmers, 3330.
TEST_F(HeadlessComputerHillTown, TheHillPlayersCitizensWorkFarmsOnceTheForageIsGone)
{
    HeadlessDescriptors descriptors(mPath);
    StartTheHillGame();
    ASSERT_FALSE(HasFatalFailure());
    auto* first = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(first, nullptr);
    const auto farmers = [first] { return Farmers(*first); };
    constexpr uint32_t kFifteenMinutes = 9000, kFiveMinutes = 3000;
    RunUntil([] { return false; }, kFifteenMinutes);
    EXPECT_GT(farmers(), 0);
    // What comes in: the rises of the player's food from tick to tick.
    double income = 0, last = first->GetResource(2);
    int32_t most = 0;
    RunUntil(
        [&] {
            const double now = first->GetResource(2);
            if (now > last) income += now - last;
            last = now;
            most = std::max(most, farmers());
            return false;
        },
        kFiveMinutes);
    EXPECT_GE(most, 6);
    std::printf("food in over five minutes %.0f, farmers at most %d\n", income, most);
    EXPECT_GT(income, 4000.0) << "farmers at most " << most;
}

// Games saved while the computer players' citizens plant, build and work
// their farms (by then each player has made well over a hundred and
// twenty-eight units) go on, each loaded by a fresh simulation, with the
// unbroken game's checksums, food and farmers step by step.
TEST_F(HeadlessComputerHillTown, GamesSavedWhileTheComputerPlayersFarmGoOnAsTheUnbrokenOne)
{
    constexpr uint32_t kSixteenMinutes = 9600, kEnd = 10800;
    const std::vector<uint32_t> saves = {kSixteenMinutes, kSixteenMinutes + 700};
    HeadlessDescriptors descriptors(mPath);
    StartTheHillGame();
    ASSERT_FALSE(HasFatalFailure());
    // Saved to a folder of its own once the map is made from the game's.
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const auto tick = [] {
        std::string line;
        for (uint32_t number : {2u, 3u})
            if (const auto* p = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(number)))
                line += " p" + std::to_string(number) + " food " + std::to_string(p->GetResource(2)) + " farmers " +
                        std::to_string(Farmers(*p));
        return line;
    };
    std::vector<std::string> lines;
    std::vector<uint32_t> sums;
    PlaySavingAt("farms", saves, kEnd, lines, sums, tick);
    ASSERT_FALSE(HasFatalFailure());
    auto* first = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(first, nullptr);
    EXPECT_GT(Farmers(*first), 0) << "citizens work farms";
    End();
    ExpectSavesGoOnAsTheUnbrokenGame("farms", saves, kEnd, lines, sums, tick);
    gSaveLoadThreadManager.Stop();
}
