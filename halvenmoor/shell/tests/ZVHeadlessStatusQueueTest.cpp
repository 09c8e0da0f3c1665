// A headless game on the built data: what the status box learns of a
// selected unit's improvement queue. A finished building of the local
// player shows the queue, with the improvement its owner's copy of the
// class holds; other units, another player's and an unfinished or fallen
// building show none.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <vector>

#include "halvenmoor/hud/ZVHUDImprovementQueue.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace {

constexpr int32_t kVillagerClass = 2;
// A technology of the sample tree (the villager's) and one it lacks.
constexpr int32_t kKnownTechnology = 6101, kUnknownTechnology = 99999;

class HeadlessStatusQueue : public HeadlessSampleGame {
protected:
    ZVHUDStatusSubject Describe(const ZVComplexUnit& unit) const
    {
        ZVHUDStatusSubject out;
        ZVDescribeImprovementQueue(unit, mPlayer, out);
        return out;
    }
    ZVComplexUnit* Centre(ZVPlayer* owner) const
    {
        const std::vector<ZVComplexUnit*> centres = Units(owner, kTownCentreClass);
        return centres.empty() ? nullptr : centres.front();
    }
};

} // namespace

TEST_F(HeadlessStatusQueue, TheLocalPlayersBuildingShowsTheImprovementItsClassHolds)
{
    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* centre = Centre(mPlayer);
    ASSERT_NE(centre, nullptr);
    ASSERT_NE(mPlayer->mTechTree->GetNode(kKnownTechnology), nullptr);
    ASSERT_EQ(mPlayer->mTechTree->GetNode(kUnknownTechnology), nullptr);
    ZVUnitClassUpgrade* upgrade = mPlayer->GetUnitClassUpgrade(kTownCentreClass);
    ASSERT_NE(upgrade, nullptr);

    ZVHUDStatusSubject s = Describe(*centre);
    EXPECT_TRUE(s.mQueuesImprovements);
    EXPECT_EQ(s.mQueuedImprovement, kzvNoImprovement) << "nothing held yet";
    EXPECT_FALSE(s.mQueuedImprovementKnown);

    struct Case {
        int32_t slot; // what the class's first slot holds
        int32_t shown;
        bool known;
    };
    const Case cases[] = {
        {kKnownTechnology, kKnownTechnology, true},
        {-kKnownTechnology, kKnownTechnology, true}, // read from a saved game, not applied yet
        {kUnknownTechnology, kUnknownTechnology, false},
        {kzvNoImprovement, kzvNoImprovement, false},
    };
    for (const Case& c : cases) {
        upgrade->mUpgradeSlots.at(0) = c.slot;
        s = Describe(*centre);
        EXPECT_TRUE(s.mQueuesImprovements) << c.slot;
        EXPECT_EQ(s.mQueuedImprovement, c.shown) << c.slot;
        EXPECT_EQ(s.mQueuedImprovementKnown, c.known) << c.slot;
    }
    // Only the first slot is the box's.
    upgrade->mUpgradeSlots.at(1) = kKnownTechnology;
    EXPECT_EQ(Describe(*centre).mQueuedImprovement, kzvNoImprovement);

    // The game's own way in: a medal given to the class.
    mPlayer->SetClassMedal(kTownCentreClass, 0, kKnownTechnology, centre);
    s = Describe(*centre);
    EXPECT_EQ(s.mQueuedImprovement, kKnownTechnology);
    EXPECT_TRUE(s.mQueuedImprovementKnown);
}

TEST_F(HeadlessStatusQueue, OtherUnitsAndOtherPlayersShowNoQueue)
{
    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* centre = Centre(mPlayer);
    ZVComplexUnit* enemyCentre = Centre(mEnemy);
    ASSERT_TRUE(centre != nullptr && enemyCentre != nullptr);
    mEnemy->GetUnitClassUpgrade(kTownCentreClass)->mUpgradeSlots.at(0) = kKnownTechnology;
    EXPECT_FALSE(Describe(*enemyCentre).mQueuesImprovements) << "another player's building";
    EXPECT_EQ(Describe(*enemyCentre).mQueuedImprovement, kzvNoImprovement);

    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x, y);
    ASSERT_NE(villager, nullptr);
    mPlayer->GetUnitClassUpgrade(kVillagerClass)->mUpgradeSlots.at(0) = kKnownTechnology;
    EXPECT_FALSE(Describe(*villager).mQueuesImprovements) << "not a building";

    mPlayer->GetUnitClassUpgrade(kTownCentreClass)->mUpgradeSlots.at(0) = kKnownTechnology;
    centre->mConstructionComplete = 0;
    EXPECT_FALSE(Describe(*centre).mQueuesImprovements) << "still going up";
    centre->mConstructionComplete = 1;
    const auto hitPoints = centre->mHitPoints;
    centre->mHitPoints = 0;
    EXPECT_FALSE(Describe(*centre).mQueuesImprovements) << "fallen";
    centre->mHitPoints = hitPoints;
    EXPECT_TRUE(Describe(*centre).mQueuesImprovements);
    EXPECT_EQ(Describe(*centre).mQueuedImprovement, kKnownTechnology);
}
