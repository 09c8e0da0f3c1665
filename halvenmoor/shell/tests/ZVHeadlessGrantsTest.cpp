// Items that grant units, in a headless game on the built data started as
// the program starts one: starting one at a producer chooses its bonus
// units (as many lists as the item grants, each within its worth), the
// lists are kept in a saved game, and cancelling the item takes back what
// its start granted.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"

#include <algorithm>
#include <memory>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kGrantItem = 6365; // of the sixth epoch
constexpr int32_t kNoItem = 100000;
constexpr int32_t kVillager = 2;

class HeadlessGrants : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTownsApart(&mCentre);
        ASSERT_NE(mCentre, nullptr);
        ASSERT_TRUE(mCentre->GetClass()->IsProductionBuilding());
        mItemCount = gPlayerServices.mRules.mItemCount;
    }
    void TearDown() override
    {
        gPlayerServices.mRules.mItemCount = mItemCount;
        HeadlessSampleGame::TearDown();
    }
    // The player's tree gains a grant item worth the value, of the count.
    ZVTechTreeNode& AddGrantItem(int32_t worth, int32_t count)
    {
        auto data = std::make_shared<ZVTechTreeNodeData>();
        data->mID = kGrantItem;
        data->mItemValue = worth;
        data->mCountFactor = count;
        ZVTechTree* tree = mPlayer->GetTechTree();
        auto node = std::make_unique<ZVTechTreeNode>();
        node->mData = data;
        node->mTree = tree;
        node->mAvailable = 1;
        ZVTechTreeNode& added = *node;
        tree->GetEpoch(kGrantItem / 1000 - 1).mNodes[kGrantItem] = std::move(node);
        return added;
    }
    // What the owner's item of a class costs in all resources.
    int32_t ClassCost(int32_t classId) const
    {
        const ZVUnitClass* c = ZVGetUnitClass(classId);
        const ZVTechTreeNode* node = c != nullptr ? mPlayer->GetTechTree()->GetNode(c->mTechNodeId) : nullptr;
        return node != nullptr ? node->GetTotalCost(classId) : -1;
    }
    ZVComplexUnit* mCentre = nullptr;
    int32_t mItemCount = 1;
};

TEST_F(HeadlessGrants, StartingAGrantItemChoosesItsBonusUnitsAndCancellingItTakesThemBack)
{
    struct Case {
        int32_t worth, count, itemCount;
        size_t lists; // that the start grants
    };
    const Case cases[] = {
        {900, 0, 1, 1}, // no count of its own: the game's item count
        {900, 2, 1, 2},
        {900, 3, 2, 6},
        {0, 1, 1, 1}, // worth nothing: an empty list still waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "worth " << c.worth << ", count " << c.count << " x " << c.itemCount);
        gPlayerServices.mRules.mItemCount = c.itemCount;
        AddGrantItem(c.worth, c.count);
        // A list granted earlier stays when this item is cancelled.
        mPlayer->mPreloadGroups.clear();
        mPlayer->QueueBonusUnitClasses({kVillager});

        mCentre->SetProductionItem(kGrantItem);
        ASSERT_EQ(mPlayer->GetBonusUnitListCount(), 1 + c.lists);
        EXPECT_EQ(mPlayer->mPreloadGroups.front(), std::vector<int32_t>{kVillager}) << "the earlier list stays first";
        bool anyChosen = false;
        for (size_t k = 1; k <= c.lists; ++k) {
            int64_t total = 0;
            for (const int32_t id : mPlayer->mPreloadGroups[k]) {
                const int32_t cost = ClassCost(id);
                EXPECT_GT(cost, 0) << id;
                total += cost;
            }
            EXPECT_LT(total, std::max(c.worth, 1)) << "list " << k << " keeps within the item's worth";
            anyChosen = anyChosen || !mPlayer->mPreloadGroups[k].empty();
        }
        EXPECT_EQ(anyChosen, c.worth > 0) << "the player's own units are chosen";

        mCentre->CancelCurrentProductionItem();
        EXPECT_EQ(mCentre->mProductionItemId, kNoItem);
        ASSERT_EQ(mPlayer->GetBonusUnitListCount(), 1u) << "the cancel takes back what the start granted";
        EXPECT_EQ(mPlayer->mPreloadGroups.front(), std::vector<int32_t>{kVillager});
    }
}

TEST_F(HeadlessGrants, TheBonusUnitsAGrantChoseAreStillDueAfterTheGameIsLoaded)
{
    UseScratchSaves();
    AddGrantItem(900, 2);
    mPlayer->mPreloadGroups.clear();
    mCentre->SetProductionItem(kGrantItem);
    const std::vector<std::vector<int32_t>> granted = mPlayer->mPreloadGroups;
    ASSERT_EQ(granted.size(), 2u);
    ASSERT_FALSE(granted.front().empty());
    const uint32_t number = mPlayer->GetPlayerNumber();

    ASSERT_EQ(ZVSaveGame(UWideString("grants.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("grants.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    auto* loaded = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mPreloadGroups, granted);
    std::vector<int32_t> next;
    ASSERT_TRUE(loaded->GetNextBonusUnitClasses(next));
    EXPECT_EQ(next, granted.front()) << "the oldest list is the next one spawned";
    End();
}

} // namespace
