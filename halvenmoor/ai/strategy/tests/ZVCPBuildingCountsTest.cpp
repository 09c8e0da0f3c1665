/*
 * Checks how a computer player tallies the demand its units create for each building type, and how
 * that demand becomes a number of buildings. The rounding is tested as a static function, while
 * the other tests work on the fixture player's own tally. That tally is changed directly, through
 * units being added, by a full recount and by a trip through an archive.
 */
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPBuildingCounts.h"
#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/units/ZVArchive.h"

using namespace census;

namespace {

class BuildingCounts : public Census {
protected:
    ZVCPBuildingCounts& Counts() { return mPlayer->GetBuildingCounts(); }
};

} // namespace

TEST_F(BuildingCounts, TheWantedNumberRoundsUpIsCappedAndNeedsARatio)
{
    struct Case {
        int32_t demand, ratio, maximum, wanted;
    };
    const Case cases[] = {
        {0, 5, 0, 0},   {1, 5, 0, 1},  {5, 5, 0, 1},  {6, 5, 0, 2}, {23, 5, 3, 3}, // capped
        {23, 5, 0, 5},  {-1, 5, 0, 1}, // a remainder of -1 adds one
        {10, 0, 0, 0},  {10, -2, 0, 0}, // no ratio, none
    };
    // For example, 6 / 5 leaves a remainder and gives 2, while 23 / 5 rounds up to 5 and a maximum
    // of 3 cuts it to 3. A maximum of 0 means no cap.
    for (const Case& c : cases)
        EXPECT_EQ(ZVCPBuildingCounts::WantedCount(c.demand, c.ratio, c.maximum), c.wanted)
            << c.demand << " / " << c.ratio << " max " << c.maximum;
}

TEST_F(BuildingCounts, CitizensAskForEconomyBuildingsAndBuildingsForTrapsButNoClassWithoutANode)
{
    const auto demands = [this] { return Counts().GetDemands(); };
    // This must be a copy taken before any update, or the comparisons below would set the tally
    // against itself.
    const auto before = demands();
    EXPECT_FALSE(Counts().UpdateBuildingDemand(kFishing, 1)) << "no node, no change";
    EXPECT_EQ(demands(), before);

    ASSERT_TRUE(Counts().UpdateBuildingDemand(kCitizen, 1));
    for (uint32_t type : {21u, 20u, 10u, 16u, 37u, 38u}) EXPECT_EQ(Counts().GetDemand(type), 1) << type;
    for (uint32_t type : {6u, 33u, 32u}) EXPECT_EQ(Counts().GetDemand(type), 0) << type;

    ASSERT_TRUE(Counts().UpdateBuildingDemand(kHouse, 1));
    EXPECT_EQ(Counts().GetDemand(33), 1);
    EXPECT_EQ(Counts().GetDemand(32), 1);
    EXPECT_EQ(Counts().GetDemand(21), 1) << "a building asks for no farms";
    Counts().UpdateBuildingDemand(kHouse, -1);
    Counts().UpdateBuildingDemand(kCitizen, -1);
    EXPECT_EQ(demands(), before);
}

TEST_F(BuildingCounts, TheCountsFollowThePlayersUnits)
{
    // No demand is updated by hand here: adding a unit has to reach the tally by itself.
    Add(kCitizen);
    Add(kCitizen);
    Add(kHouse);
    EXPECT_EQ(Counts().GetDemand(21), 2);
    EXPECT_EQ(Counts().GetDemand(33), 1);
    const auto live = Counts().GetDemands();
    // The recount must replace the running totals; adding to them would turn the 2 for type 21
    // into 4.
    Counts().Recount();
    EXPECT_EQ(Counts().GetDemands(), live) << "a loaded game counts its units alike";
}

TEST_F(BuildingCounts, TheCountsAreSavedAndABadRecordIsRefused)
{
    Add(kCitizen);
    std::vector<uint8_t> bytes;
    ZVArchive writer = ZVArchive::Writer(bytes);
    Counts().VisitRecord(writer);
    ASSERT_EQ(writer.Result(), 0);
    ZVCPBuildingCounts loaded(*mPlayer);
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded.VisitRecord(reader);
    ASSERT_EQ(reader.Result(), 0);
    EXPECT_EQ(loaded.GetDemands(), Counts().GetDemands());
    // Every shorter length is tried, from 0 bytes to one short of the whole, with a fresh object
    // and reader each time.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVCPBuildingCounts partial(*mPlayer);
        ZVArchive r = ZVArchive::Reader(bytes.data(), cut);
        partial.VisitRecord(r);
        EXPECT_EQ(r.Result(), 9) << cut;
    }
    // The record is still whole, so these two bytes are all that differs from the one that loaded
    // with result 0.
    bytes[4] = 0xFF; // a type no define can be
    bytes[5] = 0xFF;
    ZVCPBuildingCounts odd(*mPlayer);
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    odd.VisitRecord(r);
    EXPECT_EQ(r.Result(), 9);
}
