/*
 * Pins down how a player's statistics are recorded, held back, compacted and saved, and which
 * statistic id a unit's facts give. The fixture feeds the clock and the game state through the
 * global player services, so a test steers recording by assigning its fields. Expected samples are
 * written value first, then time. The save test finds its bytes by offset and so depends on the
 * record layout as well as on the interface.
 */
#include <gtest/gtest.h>

#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"

using namespace techtest;

namespace {

struct StatisticsTest : ::testing::Test {
    Services mServices;
    uint32_t mTime = 0;
    bool mEditor = false, mRunning = false;
    void SetUp() override
    {
        // The hooks capture the fixture and read its fields at the call, so a later change to the
        // time or a flag takes effect without setting a hook again.
        gPlayerServices.mGameTime = [this] { return mTime; };
        gPlayerServices.mScenarioEditorRunning = [this] { return mEditor; };
        gPlayerServices.mGameRunning = [this] { return mRunning; };
        mServices.Saving();
    }
};

TEST_F(StatisticsTest, FreshSeriesHoldOneZeroSample)
{
    ZVPlayerStatistics stats;
    for (uint32_t id = 0; id < kzvStatCount; ++id) {
        EXPECT_EQ(stats.GetStatistic(id), 0u);
        EXPECT_EQ(stats.GetStatisticMaximum(id), 0u);
        EXPECT_EQ(stats.GetSeries(id).mSamples, (std::vector<ZVPStatisticSample>{{0, 0}})) << id;
    }
    EXPECT_EQ(stats.GetStatistic(31), 0u); // out of range reads as 0
    stats.SetStatistic(31, 5);             // and changes nothing
}

TEST_F(StatisticsTest, HistoryMaximumAndDecrease)
{
    ZVPlayerStatistics stats;
    // The values arrive at times 100, 200 and 300. Food keeps no history, so its one sample is
    // overwritten and ends as {2, 300}; mobile units append to the zero sample and end with four.
    for (uint32_t v : {4u, 9u, 2u}) {
        mTime += 100;
        stats.SetStatistic(kzvStatFood, v);
        stats.SetStatistic(kzvStatMobileUnits, v);
        stats.SetStatistic(kzvStatResourceTotal, v);
    }
    EXPECT_EQ(stats.GetSeries(kzvStatFood).mSamples, (std::vector<ZVPStatisticSample>{{2, 300}}));
    EXPECT_EQ(stats.GetSeries(kzvStatMobileUnits).mSamples.size(), 4u);
    EXPECT_EQ(stats.GetStatisticMaximum(kzvStatResourceTotal), 9u);
    EXPECT_EQ(stats.GetStatistic(kzvStatResourceTotal), 2u);
    // The rises are 0 to 4 and 4 to 9; the drop to 2 is not counted.
    EXPECT_EQ(stats.CountStatisticRises(kzvStatMobileUnits), 2u);
    stats.SetStatistic(kzvStatBuildingsLost, 3);
    // Taking 5 from 3 is refused outright, neither clamped to 0 nor wrapped. Taking exactly 3 is
    // allowed, and the maximum stays at 3.
    stats.DecreaseStatistic(kzvStatBuildingsLost, 5);
    EXPECT_EQ(stats.GetStatistic(kzvStatBuildingsLost), 3u);
    stats.DecreaseStatistic(kzvStatBuildingsLost, 3);
    EXPECT_EQ(stats.GetStatistic(kzvStatBuildingsLost), 0u);
    EXPECT_EQ(stats.GetStatisticMaximum(kzvStatBuildingsLost), 3u);
    // Increases wrap at 32 bits: a negative difference added brings a value down.
    stats.IncreaseStatistic(kzvStatFood, uint32_t(-1));
    EXPECT_EQ(stats.GetStatistic(kzvStatFood), 1u);
}

TEST_F(StatisticsTest, RecordingIsHeldBackWhileSavingAndInTheEditor)
{
    ZVPlayerStatistics stats;
    mServices.mSaving = true;
    stats.IncreaseStatistic(kzvStatEpoch, 1);
    stats.IncreaseStatistic(kzvStatUnitsKilled, 1);
    EXPECT_EQ(stats.GetSeries(kzvStatEpoch).mSamples.size(), 1u);
    EXPECT_EQ(stats.GetStatisticMaximum(kzvStatUnitsKilled), 0u);
    mServices.mSaving = false;
    mEditor = true;
    stats.IncreaseStatistic(kzvStatBuildingsDestroyed, 1);
    // The editor holds back ordinary statistics but not the epoch. The result of 1 also shows that
    // the increase made while saving was dropped, not postponed.
    stats.IncreaseStatistic(kzvStatEpoch, 1);
    EXPECT_EQ(stats.GetStatistic(kzvStatBuildingsDestroyed), 0u);
    EXPECT_EQ(stats.GetStatistic(kzvStatEpoch), 1u);
    mRunning = true;
    stats.IncreaseStatistic(kzvStatBuildingsDestroyed, 1);
    EXPECT_EQ(stats.GetStatistic(kzvStatBuildingsDestroyed), 1u);
}

TEST_F(StatisticsTest, EpochSeriesCompactsToItsChanges)
{
    ZVPlayerStatistics stats;
    // The exact repeats go, yet {0, 0} and {5, 0} both stay: sharing a time does not merge samples
    // whose values differ.
    const std::pair<uint32_t, uint32_t> samples[] = {{5, 0}, {5, 0}, {6, 1000}, {6, 1000}, {7, 5000}};
    for (const auto& [value, time] : samples) {
        mTime = time;
        stats.SetStatistic(kzvStatEpoch, value);
    }
    stats.CompactEpochSeries();
    EXPECT_EQ(stats.GetSeries(kzvStatEpoch).mSamples,
              (std::vector<ZVPStatisticSample>{{0, 0}, {5, 0}, {6, 1000}, {7, 5000}}));
    EXPECT_EQ(stats.GetStatisticMaximum(kzvStatEpoch), 7u);
}

TEST_F(StatisticsTest, SavedStatisticsReloadAndDamagedOnesChangeNothing)
{
    ZVPlayerStatistics stats;
    stats.SetPlayerName("Player One");
    stats.mEndTime = 77;
    mTime = 50;
    stats.SetStatistic(kzvStatMobileUnits, 3);
    stats.SetStatistic(kzvStatGold, 12);
    FSMemoryFile file;
    ASSERT_EQ(stats.Save(2, 22, file), 0);
    std::vector<uint8_t> bytes = Bytes(file);
    // The history byte of id 13 cleared: it keeps its history all the same.
    const size_t series13 = stats.mLabel.GetBytesUsedToSave() + 4 + 4 + 13 * 17;
    ASSERT_EQ(bytes[series13 + 4], 1);
    bytes[series13 + 4] = 0;
    ZVPlayerStatistics back;
    MemoryFile in(bytes);
    ASSERT_EQ(back.Load(2, 22, *in), 0);
    EXPECT_EQ(std::string(back.mLabel), "Player One");
    EXPECT_EQ(back.mEndTime, 77u);
    for (uint32_t id = 0; id < kzvStatCount; ++id) {
        EXPECT_EQ(back.GetSeries(id).mSamples, stats.GetSeries(id).mSamples) << id;
        EXPECT_EQ(back.GetStatisticMaximum(id), stats.GetStatisticMaximum(id)) << id;
    }
    EXPECT_TRUE(back.GetSeries(kzvStatMobileUnits).mKeepHistory);

    // Each shorter prefix, the empty one included, must fail and leave the 99 in place, so a load
    // may not change its target before the whole record has been read.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVPlayerStatistics target;
        target.SetStatistic(kzvStatFood, 99);
        MemoryFile part(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        EXPECT_NE(target.Load(2, 22, *part), 0) << cut;
        EXPECT_EQ(target.GetStatistic(kzvStatFood), 99u) << cut;
    }
    // A sample count that the record cannot hold.
    std::vector<uint8_t> huge = bytes;
    // The four count bytes follow the history byte; the count becomes 4294967295, and the refused
    // load leaves the fresh single sample.
    for (int i = 0; i < 4; ++i) huge[series13 + 5 + size_t(i)] = 0xFF;
    ZVPlayerStatistics target;
    MemoryFile hostile(huge);
    EXPECT_NE(target.Load(2, 22, *hostile), 0);
    EXPECT_EQ(target.GetSeries(kzvStatMobileUnits).mSamples.size(), 1u);
}

TEST(UnitStatistic, CategoriesByClass)
{
    struct Case {
        ZVUnitStatisticFacts facts;
        uint32_t id;
    };
    // Rows are best read against {5, 0, true, true, false, false}, which gives 13: code 8 turns
    // that into 15, while code 17 or a false third fact turns it into 0.
    const Case cases[] = {
        {{0, 0, true, true, false, false}, 0},   // ambient
        {{1, 0, true, true, false, false}, 0},   // resource
        {{5, 17, true, true, false, false}, 0},  // type code 17
        {{6, 0, true, true, false, false}, 14},  // citizen
        {{22, 0, true, false, false, false}, 14},
        {{5, 8, true, true, false, false}, 15},
        {{5, 0, true, true, false, false}, 13},
        {{9, 0, true, true, false, false}, 0},   // projectile
        {{5, 0, false, true, false, false}, 0},  // not in the owner's list
        {{2, 0, true, false, true, true}, 13},   // a building whose other form moves
        {{2, 0, true, false, true, false}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVGetUnitStatisticID(c.facts), c.id) << c.facts.mClassKind;
}

} // namespace
