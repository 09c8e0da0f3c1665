// A computer player's improvement aimed at one of its towers in a whole
// game on a random map of the sample data, while it does not hold the item:
// the tower works no queue, so the item is bought in the town centre that
// offers it; once researched, its charge goes to the towers' class (the
// first upgrade slot, the item's hit points) and the class's towers keep
// their share of hit points. A game saved while the item is being made
// goes on as the unbroken one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVUnitImprovement.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace {

constexpr int32_t kWatchTower = 4, kVillager = 2;
// The sample's improvement: offered by the town centre, aimed at the
// towers' unit set, 200 hit points for the class.
constexpr int32_t kReinforcement = 6120, kAddedHitPoints = 200;
// Ticks enough for this seed's town centre to work through the item.
constexpr uint32_t kResearchTicks = 3000;

class HeadlessComputerImprovement : public HeadlessComputerGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    int32_t Slot(size_t slot) const
    {
        const ZVUnitClassUpgrade* upgrade = mEnemy->GetUnitClassUpgrade(kWatchTower);
        return upgrade != nullptr && slot < upgrade->mUpgradeSlots.size() ? upgrade->mUpgradeSlots[slot] : 0;
    }
    int32_t MaxHitPoints(const ZVPlayer* player) const
    {
        const ZVUnitClassUpgrade* upgrade = player->GetUnitClassUpgrade(kWatchTower);
        return upgrade != nullptr ? upgrade->mMaxHitPoints : -1;
    }
    // The computer player's game with two finished towers of its own near
    // its first building (one of them at a third of its hit points), stone
    // enough for the item, and the item's maker found.
    void BeginWithTowers()
    {
        Begin(12, 6);
        ASSERT_FALSE(HasFatalFailure());
        const auto [bx, by] = FirstBuildingTile(*mEnemy);
        ASSERT_GE(bx, 0) << "the computer player has a building";
        ZVComplexUnit* tower = nullptr;
        ZVComplexUnit* damaged = nullptr;
        for (int32_t d = 8; d < 24 && (tower == nullptr || damaged == nullptr); d += 2) {
            if (tower == nullptr) tower = Place(mEnemy, kWatchTower, bx + d, by);
            if (damaged == nullptr) damaged = Place(mEnemy, kWatchTower, bx - d, by);
        }
        ASSERT_TRUE(tower != nullptr && damaged != nullptr) << "two towers stand near the town";
        mTower = tower->GetID();
        mDamaged = damaged->GetID();
        damaged->mHitPoints = MaxHitPoints(mEnemy) / 3;
        // The computer player's citizens would mend the damaged tower: its
        // repair pass waits past these games, so the tower keeps the share
        // of hit points the class's improvement gives it.
        ZVComputerPlayer* computer = mEnemy->GetComputerPlayer();
        ASSERT_NE(computer, nullptr);
        computer->GetCivilizationManager().GetRecord().mNextRepairCheckTime = UINT32_MAX;
        ASSERT_NE(mEnemy->GetTechTree()->GetNode(kReinforcement), nullptr);
        mEnemy->AddResource(4, 5000);
        RunUntil([] { return false; }, 2);
    }
    void Aim(uint32_t unit) { Send({new ZVMResearchTechnology(unit, kReinforcement, 0, 0)}, mEnemy); }

    uint32_t mTower = 0, mDamaged = 0;
};

} // namespace

TEST_F(HeadlessComputerImprovement, AnItemAimedAtATowerIsBoughtWhereItIsMadeAndGoesToTheTowersClass)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    const int32_t before = MaxHitPoints(mEnemy), humanBefore = MaxHitPoints(mPlayer);
    ASSERT_GT(before, 0);
    ZVComplexUnit* tower = UnitOf(mTower);
    ASSERT_FALSE(mEnemy->HasCountedItem(kReinforcement));
    const ZVComplexUnit* maker = ZVFindImprovementMaker(*mEnemy, *tower, kReinforcement);
    ASSERT_NE(maker, nullptr) << "a building of the computer player makes the item";
    ASSERT_NE(maker, tower) << "a tower works no queue";
    const int32_t third = UnitOf(mDamaged)->mHitPoints;

    Aim(mTower);
    EXPECT_TRUE(maker->IsInProductionQueue(kReinforcement) || maker->mProductionItemId == kReinforcement)
        << "the item is bought where it is made";
    ASSERT_EQ(mEnemy->GetImprovementAims().size(), 1u);
    EXPECT_EQ(mEnemy->GetImprovementAims().front().mUnitID, mTower);
    EXPECT_EQ(Slot(0), kzvEmptyTechSlot) << "nothing goes to the class before the research";

    RunUntil([this] { return Slot(0) == kReinforcement; }, kResearchTicks);
    ASSERT_EQ(Slot(0), kReinforcement) << "the research ends with the towers' slot filled";
    EXPECT_EQ(MaxHitPoints(mEnemy), before + kAddedHitPoints);
    EXPECT_EQ(tower->mHitPoints, before + kAddedHitPoints) << "the whole tower stays whole";
    const int32_t share = int32_t(std::ceil(float(float(third) / float(before)) * float(before + kAddedHitPoints)));
    EXPECT_EQ(UnitOf(mDamaged)->mHitPoints, share) << "the damaged tower keeps its share";
    EXPECT_FALSE(mEnemy->HasCountedItem(kReinforcement)) << "the charge is spent on the aim";
    EXPECT_TRUE(mEnemy->GetImprovementAims().empty());
    EXPECT_EQ(MaxHitPoints(mPlayer), humanBefore) << "the other player's towers are not changed";
}

// Without the hold, the computer player's repair pass (every 31 s) sends a
// citizen to the tower at a third of its hit points, who mends it whole.
TEST_F(HeadlessComputerImprovement, ItsCitizensMendTheDamagedTowerAtTheRepairPass)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    mEnemy->GetComputerPlayer()->GetCivilizationManager().GetRecord().mNextRepairCheckTime = 0;
    const int32_t whole = MaxHitPoints(mEnemy);
    ASSERT_LT(UnitOf(mDamaged)->mHitPoints, whole);
    RunUntil([this, whole] { return UnitOf(mDamaged)->mHitPoints >= whole; }, 1200);
    EXPECT_EQ(UnitOf(mDamaged)->mHitPoints, whole);
}

// The aim the player keeps is part of the saved game: a game saved while
// the item is being made goes on, loaded, as the unbroken one, and its
// research fills the towers' slot.
TEST_F(HeadlessComputerImprovement, AGameSavedWhileTheAimedItemIsMadeGoesOnAsTheUnbrokenGame)
{
    // The random map is made from the game's folder; the game is saved to
    // and loaded from a scratch folder.
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const auto root = [&](bool scratch) {
        FSInitialize(UWideString(scratch ? folder.Path().c_str() : GameFolder().c_str()));
    };
    constexpr uint32_t kSavedAt = 3, kTicks = kSavedAt + kResearchTicks;

    ASSERT_NO_FATAL_FAILURE(BeginWithTowers());
    Aim(mTower);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    ASSERT_EQ(Slot(0), kReinforcement) << "the unbroken game's research fills the slot";
    End();

    root(false);
    ASSERT_NO_FATAL_FAILURE(BeginWithTowers());
    Aim(mTower);
    std::vector<uint32_t> sums = RunUntil([] { return false; }, kSavedAt);
    ASSERT_EQ(mEnemy->GetImprovementAims().size(), 1u) << "the aim waits at the save";
    root(true);
    ASSERT_EQ(ZVSaveGame(UWideString("aimed.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> rest = RunUntil([] { return false; }, kTicks - kSavedAt);
    sums.insert(sums.end(), rest.begin(), rest.end());
    EXPECT_EQ(sums, unbroken) << Parting(sums, unbroken);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("aimed.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(mEnemy, nullptr);
    ASSERT_EQ(mEnemy->GetImprovementAims().size(), 1u) << "the loaded player keeps the aim";
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks - kSavedAt);
    const std::vector<uint32_t> tail(unbroken.begin() + kSavedAt, unbroken.end());
    EXPECT_EQ(loaded, tail) << Parting(loaded, tail);
    EXPECT_EQ(Slot(0), kReinforcement) << "the loaded game's research fills the slot";
    End();
    gSaveLoadThreadManager.Stop();
}

// Only a computer player buys what it aims, and only for a unit of its
// own that may take it: a human's aim without the item (at its own tower or
// at the computer player's), a computer player's aim at the human's tower
// and at its own citizen (not a tower) queue nothing, take no one's stone
// and keep no aim.
TEST_F(HeadlessComputerImprovement, AnAimAtAUnitTheSenderMayNotBuyForChangesNothing)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* humanTower = nullptr;
    const auto [hx, hy] = FirstBuildingTile(*mPlayer);
    ASSERT_GE(hx, 0);
    for (int32_t d = 8; d < 24 && humanTower == nullptr; d += 2) humanTower = Place(mPlayer, kWatchTower, hx + d, hy);
    ASSERT_NE(humanTower, nullptr);
    mPlayer->AddResource(4, 5000);
    const auto [ex, ey] = FirstBuildingTile(*mEnemy);
    ZVComplexUnit* citizen = nullptr;
    for (int32_t d = 5; d < 24 && citizen == nullptr; d += 2) citizen = Place(mEnemy, kVillager, ex, ey + d);
    ASSERT_NE(citizen, nullptr);
    struct Case {
        const char* what;
        ZVPlayer* sender;
        uint32_t target;
    };
    const Case cases[] = {
        {"a human's aim at its own tower", mPlayer, humanTower->GetID()},
        {"a human's aim at the computer player's tower", mPlayer, mTower},
        {"a computer player's aim at the human's tower", mEnemy, humanTower->GetID()},
        {"a computer player's aim at its citizen", mEnemy, citizen->GetID()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t stone = mPlayer->GetResource(4), enemyStone = mEnemy->GetResource(4);
        Send({new ZVMResearchTechnology(c.target, kReinforcement, 0, 0)}, c.sender);
        EXPECT_EQ(mPlayer->GetResource(4), stone) << "nothing is paid";
        EXPECT_EQ(mEnemy->GetResource(4), enemyStone) << "nothing is paid";
        EXPECT_TRUE(mPlayer->GetImprovementAims().empty());
        EXPECT_TRUE(mEnemy->GetImprovementAims().empty());
        for (const ZVPlayer* p : {mPlayer, mEnemy}) {
            for (RTSUnit* unit = p->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
                const auto* u = dynamic_cast<ZVComplexUnit*>(unit);
                if (u == nullptr) continue;
                EXPECT_FALSE(u->IsInProductionQueue(kReinforcement) || u->mProductionItemId == kReinforcement)
                    << "unit " << u->GetID();
            }
        }
    }
}

// An aim whose purchase is cancelled is dropped with it: the item bought
// again, without an aim, is held once researched, and the towers' class is
// not changed by the old aim.
TEST_F(HeadlessComputerImprovement, AnAimWhosePurchaseIsCancelledDoesNotTakeALaterPurchase)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* maker = ZVFindImprovementMaker(*mEnemy, *UnitOf(mTower), kReinforcement);
    ASSERT_NE(maker, nullptr);
    Aim(mTower);
    ASSERT_EQ(mEnemy->GetImprovementAims().size(), 1u);
    const uint32_t makerId = maker->GetID();

    maker->CancelQueuedItemsOfTechnology(kReinforcement, true, true);
    if (maker->mProductionItemId == kReinforcement) maker->CancelCurrentProductionItem();
    ASSERT_FALSE(maker->IsInProductionQueue(kReinforcement) || maker->mProductionItemId == kReinforcement);
    RunUntil([] { return false; }, 2);
    EXPECT_TRUE(mEnemy->GetImprovementAims().empty()) << "the cancelled purchase takes its aim along";

    maker = UnitOf(makerId);
    ASSERT_NE(maker, nullptr);
    maker->QueueProductionItem(kReinforcement, false, true);
    ASSERT_TRUE(maker->IsInProductionQueue(kReinforcement) || maker->mProductionItemId == kReinforcement);
    RunUntil([this] { return mEnemy->HasCountedItem(kReinforcement); }, kResearchTicks);
    EXPECT_TRUE(mEnemy->HasCountedItem(kReinforcement)) << "the plain purchase's charge is held";
    EXPECT_EQ(Slot(0), kzvEmptyTechSlot) << "no stale aim took the charge";
}

// The aim waits for its own purchase: a charge of the item that comes from
// elsewhere while the purchase is made (a grant, a theft, a scenario's
// gift) stays held, and the charge the purchase's research brings goes to
// the towers' class.
TEST_F(HeadlessComputerImprovement, AnAimTakesItsOwnPurchasesChargeAndNoOther)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    const ZVComplexUnit* maker = ZVFindImprovementMaker(*mEnemy, *UnitOf(mTower), kReinforcement);
    ASSERT_NE(maker, nullptr);
    Aim(mTower);
    ASSERT_EQ(mEnemy->GetImprovementAims().size(), 1u);
    EXPECT_EQ(mEnemy->GetImprovementAims().front().mMakerID, maker->GetID()) << "the aim names its maker";

    mEnemy->AddCountedItem(kReinforcement);
    EXPECT_EQ(Slot(0), kzvEmptyTechSlot) << "a charge from elsewhere does not go to the aim";
    EXPECT_TRUE(mEnemy->HasCountedItem(kReinforcement)) << "it is held";
    EXPECT_EQ(mEnemy->GetImprovementAims().size(), 1u) << "the aim waits for its purchase";

    RunUntil([this] { return Slot(0) == kReinforcement; }, kResearchTicks);
    EXPECT_EQ(Slot(0), kReinforcement) << "the purchase's research fills the towers' slot";
    EXPECT_TRUE(mEnemy->GetImprovementAims().empty());
    EXPECT_TRUE(mEnemy->HasCountedItem(kReinforcement)) << "the other charge is still held";
}

// A cancelled purchase takes its aim along at once: the same building
// buying the item again in the same step, without an aim, makes a charge
// that is held, not one for the old aim.
TEST_F(HeadlessComputerImprovement, AnAimGoesWithItsPurchaseEvenWhenTheItemIsBoughtAgainAtOnce)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* maker = ZVFindImprovementMaker(*mEnemy, *UnitOf(mTower), kReinforcement);
    ASSERT_NE(maker, nullptr);
    Aim(mTower);
    ASSERT_EQ(mEnemy->GetImprovementAims().size(), 1u);

    maker->CancelQueuedItemsOfTechnology(kReinforcement, true, true);
    if (maker->mProductionItemId == kReinforcement) maker->CancelCurrentProductionItem();
    EXPECT_TRUE(mEnemy->GetImprovementAims().empty()) << "the aim goes with the cancel, not a step later";
    maker->QueueProductionItem(kReinforcement, false, true);
    ASSERT_TRUE(maker->IsInProductionQueue(kReinforcement) || maker->mProductionItemId == kReinforcement);

    RunUntil([this] { return mEnemy->HasCountedItem(kReinforcement); }, kResearchTicks);
    EXPECT_TRUE(mEnemy->HasCountedItem(kReinforcement)) << "the plain purchase's charge is held";
    EXPECT_EQ(Slot(0), kzvEmptyTechSlot) << "no stale aim took the charge";
}

// A game saved before the aims named their makers: at the load each aim
// takes the building making its item, and its research fills the towers'
// slot as in the game saved now.
TEST_F(HeadlessComputerImprovement, AnOlderSavesAimTakesTheBuildingMakingItsItem)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ASSERT_NO_FATAL_FAILURE(BeginWithTowers());
    const ZVComplexUnit* maker = ZVFindImprovementMaker(*mEnemy, *UnitOf(mTower), kReinforcement);
    ASSERT_NE(maker, nullptr);
    const uint32_t makerId = maker->GetID();
    Aim(mTower);
    RunUntil([] { return false; }, 3);
    ASSERT_EQ(mEnemy->GetImprovementAims().size(), 1u);
    FSInitialize(UWideString(folder.Path().c_str()));
    {
        const ZVOlderSaveFormat older(61);
        ASSERT_EQ(ZVSaveGame(UWideString("older aimed.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("older aimed.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(mEnemy, nullptr);
    ASSERT_EQ(mEnemy->GetImprovementAims().size(), 1u) << "the loaded player keeps the aim";
    EXPECT_EQ(mEnemy->GetImprovementAims().front().mMakerID, makerId) << "the aim's maker is the building making it";
    RunUntil([this] { return Slot(0) == kReinforcement; }, kResearchTicks);
    EXPECT_EQ(Slot(0), kReinforcement) << "the loaded game's research fills the slot";
    End();
    gSaveLoadThreadManager.Stop();
}
