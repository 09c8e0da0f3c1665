// What the game's own rules answer where a stand-in used to, in a headless
// game on the built data started as the program starts one: the owner's
// build-time factor of a class scales the time its producers take, and
// a producer short of population room tells its local owner.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVProduction.h"

namespace {

constexpr int32_t kVillagerClass = 2;

class HeadlessSeams : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        const float at[2][2] = {{40.0f, 40.0f}, {100.0f, 100.0f}};
        BeginTwoTowns(11, at);
        const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
        ASSERT_FALSE(centres.empty());
        mCentre = centres.front();
        const ZVUnitClass* villager = ZVGetUnitClass(kVillagerClass);
        ASSERT_NE(villager, nullptr);
        ASSERT_NE(mPlayer->GetTechTree(), nullptr);
        mVillagerNode = mPlayer->GetTechTree()->GetNode(villager->mTechNodeId);
        ASSERT_NE(mVillagerNode, nullptr);
    }

    ZVComplexUnit* mCentre = nullptr;
    ZVTechTreeNode* mVillagerNode = nullptr;
};

TEST_F(HeadlessSeams, TheOwnersBuildTimeFactorOfAClassScalesItsProductionTime)
{
    const int32_t before = mCentre->GetProductionTime(*mVillagerNode);
    ASSERT_GT(before, 1);
    ZVUnitClassUpgrade* record = mPlayer->GetUnitClassUpgrade(kVillagerClass);
    ASSERT_NE(record, nullptr);
    // What the half-time upgrade items set in the player's class record.
    record->mFactorC = 0.5f;
    EXPECT_EQ(mCentre->GetProductionTime(*mVillagerNode), int32_t(float(before) * 0.5f + 0.5f));
    record->mFactorC = 1.5f;
    EXPECT_EQ(mCentre->GetProductionTime(*mVillagerNode), int32_t(float(before) * 1.5f + 0.5f));
    // The enemy's villagers are not the player's: their time stays.
    const std::vector<ZVComplexUnit*> enemyCentres = Units(mEnemy, kTownCentreClass);
    ASSERT_FALSE(enemyCentres.empty());
    ZVTechTreeNode* enemyNode = mEnemy->GetTechTree()->GetNode(mVillagerNode->GetID());
    ASSERT_NE(enemyNode, nullptr);
    EXPECT_EQ(enemyCentres.front()->GetProductionTime(*enemyNode), before);
}

TEST_F(HeadlessSeams, AProducerShortOfPopulationRoomTellsItsLocalOwner)
{
    ASSERT_TRUE(mPlayer->IsLocalPlayer());
    const auto noRoomEvents = [this] {
        return std::count_if(mPlayer->mEvents.mEvents.begin(), mPlayer->mEvents.mEvents.end(),
                             [](const ZVPPlayerEvent* e) { return e->mType == kzvEventNoPopulationRoom; });
    };
    const auto before = noRoomEvents();
    mPlayer->mPopulation = mPlayer->GetPopulationLimit(false);
    mCentre->QueueProductionItem(mVillagerNode->GetID(), false, false);
    mCentre->StartNextProductionItem();
    EXPECT_EQ(mCentre->mProductionItemId, kzvNoProduction) << "no room: the villager waits";
    EXPECT_EQ(noRoomEvents(), before + 1);
    // With room it starts and nothing more is said.
    mPlayer->mPopulation = 0;
    mCentre->StartNextProductionItem();
    EXPECT_EQ(mCentre->mProductionItemId, mVillagerNode->GetID());
    EXPECT_EQ(noRoomEvents(), before + 1);
}

} // namespace
