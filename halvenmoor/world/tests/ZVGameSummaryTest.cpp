#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

class SummaryWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPlayerServices.mGameTime = [] { return 60000u; };
        for (uint32_t i = 0; i < 4; ++i) {
            auto* player = new ZVPlayer("p", i);
            world.SetPlayer(i, player);
        }
        world.SetPlayerCount(4);
        world.SetRandomSeed(1234);
    }
    void TearDown() override { gPlayerServices.mGameTime = nullptr; }
    ZVPlayer& P(uint32_t i) { return *static_cast<ZVPlayer*>(world.GetPlayer(i)); }
    const ZVPostGamePlayerRecord* RecordOf(uint32_t number) const
    {
        for (const auto& record : world.mGameSummary.mRecords)
            if (record.mPlayerNumber == number) return &record;
        return nullptr;
    }

    struct World : ZVWorld {
        ~World() override { Clear(); }
    } world;
};

TEST_F(SummaryWorld, NatureLeadsAndTotalsOrderTheRest)
{
    P(1).mStatistics.SetStatistic(kzvStatWonders, 2);      // other 1000
    P(2).mStatistics.SetStatistic(kzvStatCitizens, 30);    // other 300
    P(3).mStatistics.SetStatistic(kzvStatCitizens, 30);    // a tie keeps the listing order
    world.ComputeGameSummary();
    const auto& records = world.mGameSummary.mRecords;
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].mPlayerNumber, 0u);
    EXPECT_EQ(records[0].mScores[0], 0x7FFFFFFF);
    EXPECT_EQ(records[1].mPlayerNumber, 1u);
    EXPECT_EQ(records[2].mPlayerNumber, 2u);
    EXPECT_EQ(records[3].mPlayerNumber, 3u);
    // Military starts at 10; other = 10 per citizen.
    EXPECT_EQ(records[2].mScores[3], 10);
    EXPECT_EQ(records[2].mScores[4], 300);
    EXPECT_EQ(records[2].mScores[0], 310);
    EXPECT_EQ(world.mGameSummary.mDuration, 60000u);
}

TEST_F(SummaryWorld, MilitaryScoreDividesBySquaredLosses)
{
    struct Case {
        uint32_t lost;  // A4
        int32_t expected;
    };
    // A3 = 4 killed, A2 = 2 buildings destroyed: 160 / D + 80 / D + 10.
    for (const Case& c : {Case{0, 250}, Case{1, 250}, Case{4, 70}}) {
        SCOPED_TRACE(c.lost);
        P(1).mStatistics.Reset();
        P(1).mStatistics.SetStatistic(kzvStatUnitsKilled, 4);
        P(1).mStatistics.SetStatistic(kzvStatBuildingsDestroyed, 2);
        P(1).mStatistics.SetStatistic(kzvStatUnitsLost, c.lost);
        world.ComputeGameSummary();
        EXPECT_EQ(RecordOf(1)->mScores[3], c.expected);
    }
}

TEST_F(SummaryWorld, EpochScoreOfOneEntryCountsFromTheGameStart)
{
    auto& epochs = P(1).mStatistics.mSeries[kzvStatEpoch].mSamples;
    epochs.assign(1, ZVPStatisticSample{3, 29999});
    world.ComputeGameSummary();
    // 60000 / 30000 × 3 × 100.
    EXPECT_EQ(RecordOf(1)->mScores[2], 600);

    // With a history the second entry is the base.
    epochs = {{1, 0}, {2, 0}, {4, 29999}};
    world.ComputeGameSummary();
    // Entry 1: 60000 × 0; entry 2: 0; entry 3: 2 × 2 × 100.
    EXPECT_EQ(RecordOf(1)->mScores[2], 400);
}

TEST_F(SummaryWorld, ComputerResourcesAreLoweredOnTheRecordOnly)
{
    P(2).mHuman = false;
    P(2).SetResource(2, 1300);
    P(2).SetResource(5, 450);
    world.ComputeGameSummary();
    // 1300 − 400 − 400 = 500 is not above the limit of 500.
    EXPECT_EQ(RecordOf(2)->mResources[0], 500u);
    EXPECT_EQ(RecordOf(2)->mResources[3], 450u);
    // The player itself keeps what it holds: the summary may run on one
    // machine alone.
    EXPECT_EQ(P(2).GetResource(2), 1300);
}

TEST_F(SummaryWorld, RepeatedSummariesAgreeAndDrawNothingFromTheGame)
{
    P(1).mStatistics.SetStatistic(kzvStatTilesRevealed, 1000);
    P(2).mHuman = false;
    P(3).mHuman = false;
    P(3).SetQuitState(1);
    world.ComputeGameSummary();
    const std::vector<ZVPostGamePlayerRecord> first = world.mGameSummary.mRecords;
    world.ComputeGameSummary();
    ASSERT_EQ(world.mGameSummary.mRecords.size(), first.size());
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(world.mGameSummary.mRecords[k].mStatistics.GetStatistic(kzvStatTilesRevealed),
                  first[k].mStatistics.GetStatistic(kzvStatTilesRevealed));
    }
    // A winner's explored tiles lie between 0.75 and 0.9 of the best human's,
    // a player still in the game between 0.6 and 0.9.
    const uint32_t won = RecordOf(3)->mStatistics.GetStatistic(kzvStatTilesRevealed);
    EXPECT_GE(won, 750u);
    EXPECT_LE(won, 900u);
    const uint32_t playing = RecordOf(2)->mStatistics.GetStatistic(kzvStatTilesRevealed);
    EXPECT_GE(playing, 600u);
    EXPECT_LE(playing, 900u);
}

TEST_F(SummaryWorld, DefeatedPlayersAreListedOnlyWhenTheyLeftOrHaveAnOutcome)
{
    P(1).mDefeated = 1;                      // defeated, no outcome: not listed
    P(2).mDefeated = 1;
    P(2).mLeftGame = 1;                      // left the game: listed
    P(3).mDefeated = 1;
    P(3).SetQuitState(2);                    // lost: listed
    P(3).mEliminationTime = 1234;
    world.mLocalPlayer = 1;
    world.ComputeGameSummary();
    EXPECT_EQ(RecordOf(1), nullptr);
    ASSERT_NE(RecordOf(2), nullptr);
    ASSERT_NE(RecordOf(3), nullptr);
    EXPECT_EQ(RecordOf(2)->mEliminationTime, 60000u);  // never eliminated: the game's end
    EXPECT_EQ(RecordOf(3)->mEliminationTime, 1234u);
    // The skipped local player's role goes to the first record.
    EXPECT_EQ(world.mGameSummary.mLocalRecord, 0u);
    EXPECT_EQ(world.mGameSummary.mRecords[0].mLocalPlayer, 1);
}

} // namespace
