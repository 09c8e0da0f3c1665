// The civilisation power record: prices, the budget, deferred powers and
// the saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/players/ZVCustomCivilization.h"
#include "halvenmoor/players/ZVPlayer.h"

namespace {

// What the service callbacks below record and obey. They are shared by all tests of the fixture,
// so SetUp resets them each time.
std::vector<std::pair<uint16_t, uint32_t>> sApplied;
bool sAllow = true;
uint16_t sFailing = 0;

class CustomCivilizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sApplied.clear();
        sAllow = true;
        sFailing = 0;
        ZVCivilizationServices& s = ZVGetCivilizationServices();
        s.getCostValue = [](uint16_t id, float& cost) {
            // The cost stays unwritten on false; the price table expects a base cost of 0 for such
            // a power.
            if (ZVCustomCivilization::GetGroup(id) == 9) return false;  // no such group
            cost = ZVCustomCivilization::GetEntry(id) == 3 ? -0.125f : 0.5f;
            return true;
        };
        s.getCostStep = [](uint32_t group) { return group * 10; };
        s.applyPower = [](uint16_t id, uint32_t player) {
            // Noted before the result is decided, so a power that fails is listed in sApplied too.
            sApplied.push_back({id, player});
            return id != sFailing;
        };
        s.allowCustomCivilizations = [] { return sAllow; };
        s.getPlayer = nullptr;
    }
    // The services are global; a default set takes the callbacks out again.
    void TearDown() override { ZVGetCivilizationServices() = ZVCivilizationServices(); }
};

// The group sits above the low seven bits, which hold the entry: Power(2, 5) is 256 + 5 = 261. An
// entry must stay below 128, or it would run into the group.
uint16_t Power(uint32_t group, uint32_t entry) { return uint16_t(group << 7 | entry); }

TEST_F(CustomCivilizationTest, PricesGrowWithThePowersOfTheGroupAlreadyBought)
{
    ZVCustomCivilization record;
    record.mBoughtPowers = {Power(2, 1), Power(2, 5), Power(3, 1)};
    // The price is the base plus one step for each power of the group already bought: 50 + 2 × 20
    // = 90 for group 2, and 13 + 1 × 30 = 43 for group 3.
    struct Case {
        uint16_t id;
        uint32_t base, step, count, cost;
    } const cases[] = {
        {Power(2, 7), 50, 20, 2, 90},
        {Power(3, 3), 13, 30, 1, 43},  // |-0.125 × 100| + 0.5, rounded down
        {Power(4, 1), 50, 40, 0, 50},
        {Power(9, 1), 0, 90, 0, 0},    // no such group
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record.GetBaseCost(c.id), c.base) << c.id;
        EXPECT_EQ(record.GetCostStep(c.id), c.step) << c.id;
        EXPECT_EQ(record.CountInGroup(c.id, nullptr), c.count) << c.id;
        uint32_t cost = 0;
        // Only the price matters here, so the answer is ignored; the record was given no points.
        record.CanBuyPower(c.id, &cost, nullptr);
        EXPECT_EQ(cost, c.cost) << c.id;
    }
    ZVCustomCivilization other;
    // Given another record, the count is taken from that one, which is empty, and not from the two
    // powers of group 2 held here.
    EXPECT_EQ(record.CountInGroup(Power(2, 7), &other), 0u);
}

TEST_F(CustomCivilizationTest, TheBudgetLimitsPurchasesOnlyWhenCustomCivilisationsAreOn)
{
    ZVCustomCivilization record;
    record.SetPoints(60);
    EXPECT_TRUE(record.BuyPower(Power(1, 1), 4, true));  // 50
    EXPECT_EQ(record.mPointsLeft, 10u);
    EXPECT_EQ(record.mTotalPoints, 60u);
    EXPECT_EQ(record.mUntouched, 0);
    // The second power of group 1 costs 50 plus a step of 10. The refusal must leave both the
    // bought list and sApplied as they were.
    EXPECT_FALSE(record.BuyPower(Power(1, 2), 4, true));  // 60 > 10
    EXPECT_EQ(record.mBoughtPowers.size(), 1u);
    EXPECT_EQ(sApplied.size(), 1u);

    sAllow = false;
    // The same purchase at 60 goes through with custom civilisations off, although only 10 points
    // are left; the remainder stops at 0.
    EXPECT_TRUE(record.BuyPower(Power(1, 2), 4, true));
    EXPECT_EQ(record.mPointsLeft, 0u);  // never below nothing
    // Without payment the power is applied and not recorded.
    EXPECT_TRUE(record.BuyPower(Power(5, 5), 2, false));
    EXPECT_EQ(record.mBoughtPowers.size(), 2u);
    EXPECT_EQ(sApplied.back(), (std::pair<uint16_t, uint32_t>{Power(5, 5), 2}));

    sAllow = true;
    ZVCustomCivilization poor;
    EXPECT_FALSE(poor.BuyPowers({Power(1, 1), Power(1, 2)}, 3, true));
    // The three entries are the earlier successes, so the refused list applied nothing, not even
    // its first power.
    EXPECT_TRUE(sApplied.size() == 3u);
}

TEST_F(CustomCivilizationTest, LatePowersWaitForTheWorldAndComeBackOnReset)
{
    ZVPlayer player(UWideString("P"), 3);
    ZVCustomCivilization record;
    record.mBoughtPowers = {Power(1, 1), Power(2, 21), Power(3, 2)};
    EXPECT_EQ(record.ApplyBoughtPowers(player), 0);
    EXPECT_EQ(sApplied.size(), 2u);
    // Only the power with entry 21 is held back; the other two were applied at once.
    EXPECT_EQ(record.mDeferredPowers, (std::vector<uint16_t>{Power(2, 21)}));
    sApplied.clear();
    EXPECT_EQ(record.ApplyDeferredPowers(player), 0);
    EXPECT_EQ(sApplied, (std::vector<std::pair<uint16_t, uint32_t>>{{Power(2, 21), 3}}));
    EXPECT_TRUE(record.mDeferredPowers.empty());
    sApplied.clear();
    // The deferred list is empty by now, yet the late power is applied again, and the two early
    // ones are not.
    record.ReapplyLatePowers(3);
    EXPECT_EQ(sApplied, (std::vector<std::pair<uint16_t, uint32_t>>{{Power(2, 21), 3}}));

    // A power that cannot be applied stops the walk with 13.
    sFailing = Power(1, 1);
    ZVCustomCivilization failing;
    failing.mBoughtPowers = {Power(1, 1), Power(3, 2)};
    sApplied.clear();
    EXPECT_EQ(failing.ApplyBoughtPowers(player), 13);
    // The one entry is the failed attempt itself; the second power was never tried.
    EXPECT_EQ(sApplied.size(), 1u);
}

TEST_F(CustomCivilizationTest, SavedFormRoundTripsAndDamageIsRefused)
{
    ZVCustomCivilization record;
    // 0xFFFF is the largest id, with all group and entry bits set, and has to survive the round
    // trip.
    record.mBoughtPowers = {Power(1, 1), 0xFFFF};
    record.mDeferredPowers = {Power(1, 21)};
    record.SetPoints(300);
    record.mPointsLeft = 120;
    record.mKept = 0;
    record.SetName(UWideString("Osterland"));
    record.mPremadeTechnology = 55;
    FSMemoryFile file;
    ASSERT_EQ(record.Save(file), 0);
    uint32_t length = 0;
    file.GetLength(length);
    // 37 bytes for this record. Neither the deferred power nor mPremadeTechnology adds to them,
    // which is why the loaded record has none of the first and kNoTechnology for the second.
    EXPECT_EQ(length, 4u + 8u + 8u + 2u + 4u + 9u + 2u);

    // Saving leaves the position at the end, so the file is rewound before loading.
    file.SetPosition(0, 0, false);
    ZVCustomCivilization loaded;
    ASSERT_EQ(loaded.Load(2, 22, file), 0);
    EXPECT_EQ(loaded.mBoughtPowers, record.mBoughtPowers);
    EXPECT_TRUE(loaded.mDeferredPowers.empty());  // not saved
    EXPECT_EQ(loaded.mPointsLeft, 120u);
    EXPECT_EQ(loaded.mTotalPoints, 300u);
    EXPECT_EQ(loaded.mKept, 0);
    EXPECT_EQ(loaded.mUntouched, 0);
    EXPECT_EQ(loaded.mName, UWideString("Osterland"));
    EXPECT_EQ(loaded.mPremadeTechnology, ZVCustomCivilization::kNoTechnology);

    // Every cut fails; a huge count fails before anything is read.
    for (uint32_t cut = 0; cut < length; ++cut) {
        char* block = FSMemoryFile::AllocateBlock(cut == 0 ? 1 : cut);
        std::memcpy(block, file.GetData(), cut);
        // Holds only the first cut bytes, from none up to one short of the full 37.
        FSMemoryFile part(block, cut, 1000, true);
        ZVCustomCivilization target;
        EXPECT_NE(target.Load(2, 22, part), 0) << cut;
    }
    char* block = FSMemoryFile::AllocateBlock(8);
    // The first four bytes claim 4294967295 powers with only four bytes behind them. The load must
    // refuse the count itself and leave the list empty.
    const unsigned char huge[8] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    std::memcpy(block, huge, 8);
    FSMemoryFile damaged(block, 8, 1000, true);
    ZVCustomCivilization target;
    EXPECT_EQ(target.Load(2, 22, damaged), 10);
    EXPECT_TRUE(target.mBoughtPowers.empty());
}

} // namespace
