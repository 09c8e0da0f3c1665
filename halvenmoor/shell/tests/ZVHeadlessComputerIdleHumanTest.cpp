// A computer player against an idle human on a land map and a water map,
// easy and hard, for twenty game minutes: its log at minutes 5, 10 and 20
// (citizens, gatherers by resource, buildings by define, the gathering
// statistics 7 to 10, its epoch) and the bounds the rules and its
// parameters set on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/SavedGameParts.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"

namespace {

// Milliseconds of game time, the unit of mNowMs. Together with the next constant it makes a tick
// 100 ms: 60000 / 600. Limits given to RunUntil are in ticks, clock comparisons in milliseconds,
// so the two must not be mixed.
constexpr uint32_t kMinute = 60000;
constexpr uint32_t kTicksPerMinute = 600;
// Milliseconds too: 8.5 game minutes, compared with the clock reading at which the first epoch
// advance is seen.
constexpr uint32_t kOpening = 510000;

// One line of the log.
struct Entry {
    // Minute 0 marks an entry taken only for the bounds checks, which is neither printed nor kept.
    uint32_t minute = 0;
    uint32_t citizens = 0;
    // Indexed by the resource manager's own numbers, so slots 0 and 1 stay 0. The log line prints
    // 2 to 5; slot 6 is only added into the sum of gatherers.
    std::array<size_t, 7> gatherers{};
    // A define gets a key when its first building is counted or when the entry is printed.
    std::map<uint32_t, uint32_t> buildings; // define: finished buildings
    std::array<uint32_t, 4> statistics{};   // 7 to 10
    int32_t epoch = 0;
};

// Holds one game at a time. Begin starts it and finds its players, Log reads the computer player's
// state without advancing the game, and End must come before the next Begin.
class HeadlessComputerIdleHuman : public HeadlessComputerGame {
protected:
    void Begin(const char* mapType, uint32_t seed, int32_t slider)
    {
        ZVGameOptions options = TwoSides(0);
        options.mMapType = UWideString(mapType);
        options.mStartingResources = 3;
        options.mDifficultySlider = slider;
        // Different teams, so the idle human and the computer player are opponents. These options
        // count from 0, while the world's players below are fetched as 1 and 2.
        options.mPlayerOptions[0].mTeam = 1;
        options.mPlayerOptions[1].mTeam = 2;
        options.mWondersForVictory = 0;
        StartOnRandomMap(seed, options);
        // A fatal assertion leaves only the function it stands in, so a failed start has to be
        // checked here, and again by the test after Begin returns.
        if (HasFatalFailure()) return;
        AdoptStartedGame();
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        // The computer player being measured; the name is from the idle human's side.
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_NE(mEnemy, nullptr);
        ASSERT_NE(mEnemy->GetComputerPlayer(), nullptr);
        mScheduler.RebuildPlayerList(gWorld);
    }
    Entry Log(uint32_t minute, bool print = true)
    {
        ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
        Entry e;
        e.minute = minute;
        // A negative class id becomes 0 before the cast; otherwise it would turn into a huge
        // unsigned number.
        const uint32_t citizen = uint32_t(std::max(0, mEnemy->GetCivSpecificUnitClassID(0)));
        for (RTSUnit* unit = mEnemy->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            auto* u = dynamic_cast<ZVComplexUnit*>(unit);
            // Units without a class or without hit points left count neither as citizens nor as
            // buildings.
            if (u == nullptr || u->GetClass() == nullptr || u->mHitPoints <= 0) continue;
            if (uint32_t(u->GetClass()->mId) == citizen) ++e.citizens;
            // A building still under construction is passed over, so a count of 1 means a finished
            // one.
            if (!u->GetClass()->IsBuilding() || u->mConstructionComplete == 0) continue;
            // Each define is turned into this civilization's own class id before comparing, so the
            // same five numbers serve whichever civilization plays.
            for (uint32_t define : {4u, 6u, 11u, 16u, 28u})
                if (u->GetClass()->mId == mEnemy->GetCivSpecificUnitClassID(define)) ++e.buildings[define];
        }
        const ZVCPResourceManager& r = cp->GetCivilizationManager().GetResourceManager();
        for (int32_t t = 2; t <= 6; ++t) e.gatherers[size_t(t)] = r.GetGatherers(t).size();
        // Statistic 7 goes to slot 0 and statistic 10 to slot 3.
        for (uint32_t s = 7; s <= 10; ++s) e.statistics[s - 7] = mEnemy->mStatistics.GetStatistic(s);
        e.epoch = mEnemy->GetTechTree()->mCurrentEpoch;
        // Printing reads the map with [], which adds a 0 for each of the five defines not yet
        // built. The kept entries are all printed, so at(4) on them finds its key even when no
        // town centre stands.
        if (print)
            std::printf("[%s slider %d] minute %u: citizens %u, gatherers food %zu wood %zu stone %zu gold %zu, "
                    "town centres %u barracks %u docks %u towers %u houses %u, statistics 7-10 %u %u %u %u, "
                    "epoch %d\n",
                    mMapType.c_str(), mSlider, minute, e.citizens, e.gatherers[2], e.gatherers[3], e.gatherers[4],
                    e.gatherers[5], e.buildings[4], e.buildings[6], e.buildings[11], e.buildings[16],
                    e.buildings[28], e.statistics[0], e.statistics[1], e.statistics[2], e.statistics[3], e.epoch);
        return e;
    }
    std::string mMapType;
    int32_t mSlider = 0;
};

} // namespace

TEST_F(HeadlessComputerIdleHuman, ItGathersTrainsBuildsAndAdvancesWithinItsBoundsOnLandAndWater)
{
    HeadlessDescriptors descriptors(mPath);
    struct Case {
        const char* map;
        int32_t slider;
    };
    for (const Case c : {Case{"Continental", 2}, Case{"Continental", 9}, Case{"Islands", 2}, Case{"Islands", 9}}) {
        SCOPED_TRACE(testing::Message() << c.map << " slider " << c.slider);
        mMapType = c.map;
        mSlider = c.slider;
        Begin(c.map, 7, c.slider);
        ASSERT_FALSE(HasFatalFailure());
        const int32_t startEpoch = mEnemy->GetTechTree()->mCurrentEpoch;
        std::vector<Entry> log;
        // 0 means no advance seen yet. The clock is first read after 100 ticks, so a real reading
        // cannot be 0.
        uint32_t advanced = 0;
        for (uint32_t minute = 1; minute <= 20; ++minute) {
            // Six steps of 100 ticks, ten game seconds each. An advance is therefore noted up to
            // ten seconds late: one made at 512000 ms is recorded as 520000.
            for (uint32_t part = 0; part < 6; ++part) {
                RunUntil([] { return false; }, kTicksPerMinute / 6);
                const uint32_t now = ZVGetSimulationClock().mNowMs;
                if (advanced == 0 && mEnemy->GetTechTree()->mCurrentEpoch > startEpoch) advanced = now;
            }
            if (minute == 5 || minute == 10 || minute == 20) log.push_back(Log(minute));
            // Never more citizens than the population allows nor than the
            // census's citizen target (its share of the population limit).
            const Entry now = Log(0, false);
            // Checked at each of the twenty minutes, not just at the three that are logged.
            EXPECT_LE(int32_t(now.citizens), mEnemy->GetPopulationLimit(true)) << "minute " << minute;
            EXPECT_LE(int32_t(now.citizens), mEnemy->GetComputerPlayer()->GetUnitManager().GetDesiredCitizenCount())
                << "minute " << minute;
        }
        // The checks below index log[0], log[1] and log[2], for minutes 5, 10 and 20.
        ASSERT_EQ(log.size(), 3u);
        const bool water = std::string(c.map) != "Continental";
        for (size_t i = 0; i < log.size(); ++i) {
            const Entry& e = log[i];
            SCOPED_TRACE(testing::Message() << "minute " << e.minute);
            size_t gathering = 0;
            for (size_t t = 2; t <= 6; ++t) gathering += e.gatherers[t];
            EXPECT_GT(gathering, 0u) << "its citizens gather";
            // Exactly one: a lost town centre fails here, and so does a second finished one.
            EXPECT_EQ(e.buildings.at(4), 1u) << "its town centre stands";
            // The statistics of what it gathered only grow.
            for (size_t s = 0; i > 0 && s < 4; ++s) EXPECT_GE(e.statistics[s], log[i - 1].statistics[s]) << 7 + s;
        }
        // It trains citizens, has its house, barracks and tower by minute
        // 10, and a dock there only on the water map (a land map of this
        // type asks for none).
        EXPECT_GT(log[1].citizens, log[0].citizens);
        EXPECT_GT(log[2].citizens, log[1].citizens);
        for (uint32_t define : {6u, 16u, 28u}) EXPECT_GE(log[1].buildings[define], 1u) << "define " << define;
        // Tests both directions: a missing dock fails on Islands, and a dock fails on Continental.
        EXPECT_EQ(log[1].buildings[11] >= 1, water);
        // No advance before the opening is over; one by minute 20.
        ASSERT_NE(advanced, 0u) << "no epoch reached in 20 minutes";
        EXPECT_GT(advanced, kOpening);
        // Read from the minute 20 entry, so the higher epoch must still hold at the end.
        EXPECT_GT(log[2].epoch, startEpoch);
        End();
    }
}

// Saved at minute 7 and loaded on a fresh simulation, the game repeats the
// unbroken one's checksums to minute 12, and saved again at once gives the
// same file, part for part.
TEST_F(HeadlessComputerIdleHuman, SavedAtMinuteSevenItGoesOnToMinuteTwelveAsTheUnbrokenGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);
    ZVSightBuildRings();
    const std::string path = folder.Path() + "/data/Saved Games/";
    constexpr uint32_t kSaveAt = 7 * kTicksPerMinute, kUntil = 12 * kTicksPerMinute;

    mMapType = "Continental";
    mSlider = 9;
    Begin("Continental", 7, 9);
    ASSERT_FALSE(HasFatalFailure());
    RunUntil([] { return false; }, kSaveAt);
    ASSERT_EQ(ZVSaveGame(UWideString("minute7.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // Read into memory now, because the save after loading uses the same name and overwrites this
    // file.
    const std::vector<uint8_t> first = ReadWholeFile(path + "minute7.zvs");
    // The remaining 3000 ticks (7200 - 4200), with the checksums kept for comparison with the
    // loaded game.
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kUntil - kSaveAt);
    const uint32_t ended = ZVGetSimulationClock().mNowMs;
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("minute7.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // Looked up again, since the earlier pointer belonged to the game that End closed.
    mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(mEnemy, nullptr);
    ASSERT_NE(mEnemy->GetComputerPlayer(), nullptr);
    // Saved before a single tick runs, so both files describe the same moment. After a tick their
    // parts could differ for good reason.
    ASSERT_EQ(ZVSaveGame(UWideString("minute7.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint8_t> second = ReadWholeFile(path + "minute7.zvs");
    const std::vector<uint32_t> resumed = RunUntil([] { return false; }, kUntil - kSaveAt);
    EXPECT_EQ(ZVGetSimulationClock().mNowMs, ended);
    // 720000 ms, which also confirms that the clock starts at 0 and that 7200 ticks advance it by
    // 100 ms each.
    EXPECT_EQ(ended, 12 * kMinute);
    EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
    End();

    const SavedGameParts x = TakeApart(first), y = TakeApart(second);
    // Both files must come apart without error first, or the list of differences would mean
    // nothing.
    ASSERT_EQ(x.mError, "");
    ASSERT_EQ(y.mError, "");
    EXPECT_EQ(first.size(), second.size());
    // Each differing part is reported as a failure of its own, so one run shows them all.
    for (const std::string& difference : Differences(x, y)) ADD_FAILURE() << difference;
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}
