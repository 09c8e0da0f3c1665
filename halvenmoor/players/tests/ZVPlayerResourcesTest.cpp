#include <gtest/gtest.h>

#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"

using namespace techtest;

namespace {

class Purse : public ZVPlayerResources {
public:
    bool HasAbilityFlag(uint32_t bit) const override { return bit == kzvAbilityPooledMetals && mPooled; }
    ZVPlayerStatistics* GetResourceStatistics() override { return &mStats; }
    void Stock(std::array<int32_t, 7> stock) { mResources = stock; }
    bool mPooled = false;
    ZVPlayerStatistics mStats;
};

// Prices: 1005 food 50; 1006 food 100 wood 100 stone 100 gold 50 iron 40;
// 1007 the same with a statistic price (any resource, statistic 5, 2);
// 1008 food 100 wood 100 with a statistic price in gold (statistic 5, 2).
struct ResourcesTest : ::testing::Test {
    Services mServices;
    ZVTechTree mTemplate;
    std::unique_ptr<PlayerTree> mPlayer;
    Purse mPurse;
    void SetUp() override
    {
        auto epochs = Epochs();
        ZVTechRecord cheap = Tech(1005);
        cheap.SetInt(140, 50);
        ZVTechRecord dear = Tech(1006);
        const std::pair<size_t, int32_t> prices[] = {{140, 100}, {124, 100}, {128, 100}, {132, 50}, {136, 40}};
        for (const auto& [offset, value] : prices) dear.SetInt(offset, value);
        ZVTechRecord any = dear;
        any.SetInt(104, 1007);
        any.SetInt(184, 1);
        any.SetInt(188, 5);
        any.SetInt(192, 2);
        ZVTechRecord gold = Tech(1008);
        gold.SetInt(140, 100);
        gold.SetInt(124, 100);
        gold.SetInt(132, 100);
        gold.SetInt(184, 5);
        gold.SetInt(188, 5);
        gold.SetInt(192, 2);
        epochs[0].mNodes = {cheap, dear, any, gold};
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);
        mPlayer = std::make_unique<PlayerTree>(mTemplate);
    }
    const ZVTechTreeNode* Node(int32_t id) { return mPlayer->mTree.GetNode(id); }
};

TEST_F(ResourcesTest, AffordabilityCountsAndNamesTheShortResource)
{
    mPurse.Stock({0, 0, 100, 0, 0, 0, 0});
    int32_t missing = -1;
    EXPECT_TRUE(mPurse.CanAfford(Node(1005), 0, 1.0f, 2, &missing));
    EXPECT_EQ(missing, 0);
    EXPECT_FALSE(mPurse.CanAfford(Node(1005), 0, 1.0f, 3, &missing));
    EXPECT_EQ(missing, 2);
    mPurse.Stock({0, 0, 100, 0, 100, 50, 40});
    EXPECT_FALSE(mPurse.CanAfford(Node(1006), 0, 1.0f, 1, &missing));
    EXPECT_EQ(missing, 3);
    mPurse.Stock({0, 0, 100, 0, 0, 50, 40});
    EXPECT_FALSE(mPurse.CanAfford(Node(1006), 0, 1.0f, 1, &missing));
    EXPECT_EQ(missing, 1);
}

TEST_F(ResourcesTest, StockChangesFollowInTheStatistics)
{
    mPurse.SetResource(2, 40);
    mPurse.SetResource(5, 10);
    mPurse.AddResource(2, -15);
    EXPECT_EQ(mPurse.mStats.GetStatistic(kzvStatFood), 25u);
    EXPECT_EQ(mPurse.mStats.GetStatistic(kzvStatGold), 10u);
    EXPECT_EQ(mPurse.mStats.GetStatistic(kzvStatResourceTotal), 35u);
    EXPECT_EQ(mPurse.mStats.GetStatisticMaximum(kzvStatResourceTotal), 50u);
    const size_t samples = mPurse.mStats.GetSeries(kzvStatResourceTotal).mSamples.size();
    mPurse.SetResource(2, 25); // no change, still recorded
    EXPECT_EQ(mPurse.mStats.GetSeries(kzvStatResourceTotal).mSamples.size(), samples + 1);
    mPurse.DeductResource(2, 5); // deductions are not recorded
    EXPECT_EQ(mPurse.mStats.GetStatistic(kzvStatFood), 25u);
    // Resource numbers out of range do nothing.
    mPurse.SetResource(7, 5);
    mPurse.AddResource(-1, 5);
    EXPECT_EQ(mPurse.GetResource(7), 0);
    mPurse.SetStartingResource(3, 200);
    EXPECT_EQ(mPurse.mStartingResources[3], 200);
    EXPECT_EQ(mPurse.GetResource(3), 200);
}

TEST_F(ResourcesTest, ImprovementPricesPoolTheMetals)
{
    // Prices 50 gold and 40 iron (scale 1) against 30 and 80: iron pays 60, gold 30.
    mPurse.Stock({0, 0, 500, 500, 500, 30, 80});
    mPurse.PayForImprovement(Node(1006), 1.0f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{0, 0, 400, 400, 400, 0, 20}));
    // Metals short together: untouched, the rest still paid.
    mPurse.Stock({0, 0, 500, 500, 500, 30, 20});
    mPurse.PayForImprovement(Node(1006), 1.0f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{0, 0, 400, 400, 400, 30, 20}));
    // Scaled by the improvement's factor and level.
    mPurse.Stock({0, 0, 500, 500, 500, 500, 500});
    mPurse.PayForImprovement(Node(1006), 1.5f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{0, 0, 350, 350, 350, 425, 440}));
    mPurse.AddImprovementCost(Node(1006), 1.5f, 1.0f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{0, 0, 500, 500, 500, 500, 500}));
}

TEST_F(ResourcesTest, TechnologyPayments)
{
    // Everything covered: each price deducted.
    mPurse.Stock({0, 0, 100, 100, 100, 50, 40});
    mPurse.PayForTechnology(Node(1006), 0, 1.0f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{}));
    // Iron short without the pooling ability: nothing at all.
    mPurse.Stock({0, 0, 100, 100, 100, 60, 30});
    mPurse.PayForTechnology(Node(1006), 0, 1.0f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{0, 0, 100, 100, 100, 60, 30}));
    // With it the metals pool: gold (the larger) pays 90 - 30.
    mPurse.mPooled = true;
    mPurse.PayForTechnology(Node(1006), 0, 1.0f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{0, 0, 0, 0, 0, 0, 0}));
    mPurse.mPooled = false;
    // A statistic price with any resource: the first that covers its price.
    mPurse.mStats.SetStatistic(5, 3);
    mPurse.Stock({0, 0, 1000, 0, 0, 0, 0});
    mPurse.PayForTechnology(Node(1007), 0, 1.0f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{0, 0, 900, 0, 0, 0, 0}));
    EXPECT_EQ(mPurse.mStats.GetStatistic(5), 1u);
    // A statistic price in gold: only gold and the statistic are charged.
    mPurse.mStats.SetStatistic(5, 2);
    mPurse.Stock({0, 0, 500, 500, 0, 500, 0});
    mPurse.PayForTechnology(Node(1008), 0, 1.0f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{0, 0, 500, 500, 0, 400, 0}));
    EXPECT_EQ(mPurse.mStats.GetStatistic(5), 0u);
    // Too little of the statistic: the plain price.
    mPurse.PayForTechnology(Node(1008), 0, 1.0f);
    EXPECT_EQ(mPurse.mResources, (std::array<int32_t, 7>{0, 0, 400, 400, 0, 300, 0}));
    EXPECT_FALSE(mPurse.CanPayStatisticPrice(Node(1008), 0, 1, nullptr));
    EXPECT_FALSE(mPurse.CanPayStatisticPrice(Node(1005), 0, 1, nullptr));
}

} // namespace
