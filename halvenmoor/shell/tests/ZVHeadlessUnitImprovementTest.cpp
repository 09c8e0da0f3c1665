// A headless game on the built data: an improvement for one class of unit.
// The player's town centre researches the tower reinforcement; once done,
// the player holds it and aims it, through the research order, at one of
// its finished towers: the towers' class takes it in its first upgrade
// slot, for that player only, gains the hit points of the item's effect,
// and the status box shows it. A wrong target changes nothing, and a game
// saved with the improvement researching or held goes on as the unbroken
// one.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <filesystem>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDImprovementQueue.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVUnitImprovement.h"
#include "halvenmoor/shell/ZVPlayWiringHUD.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

constexpr int32_t kWatchTower = 4, kVillagerClass = 2;
// The sample's improvement: its target is the towers' unit set, its
// effect 200 hit points.
constexpr int32_t kReinforcement = 6120, kTowers = 108, kAddedHitPoints = 200;

class HeadlessUnitImprovement : public HeadlessSampleGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    static ZVPlayer* PlayerOf(uint32_t number) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number)); }
    static int32_t Slot(const ZVPlayer* player, int32_t classId, size_t slot)
    {
        const ZVUnitClassUpgrade* upgrade = player->GetUnitClassUpgrade(classId);
        return upgrade != nullptr && slot < upgrade->mUpgradeSlots.size() ? upgrade->mUpgradeSlots[slot] : 0;
    }
    static int32_t MaxHitPoints(const ZVPlayer* player, int32_t classId)
    {
        const ZVUnitClassUpgrade* upgrade = player->GetUnitClassUpgrade(classId);
        return upgrade != nullptr ? upgrade->mMaxHitPoints : -1;
    }
    // The game of two towns, a finished tower of each side and the player's
    // town centre; the player can pay for the item.
    void BeginWithTowers()
    {
        ZVComplexUnit* centre = nullptr;
        BeginTwoTownsApart(&centre);
        ASSERT_FALSE(HasFatalFailure());
        mCentre = centre->GetID();
        int32_t x = 0, y = 0;
        Ground(x, y);
        ZVComplexUnit* tower = Place(mPlayer, kWatchTower, x, y);
        ZVComplexUnit* enemyTower = Place(mEnemy, kWatchTower, 96, 96);
        ASSERT_TRUE(tower != nullptr && enemyTower != nullptr);
        mTower = tower->GetID();
        mEnemyTower = enemyTower->GetID();
        ASSERT_NE(mPlayer->mTechTree->GetNode(kReinforcement), nullptr) << "the sample has the improvement";
        mPlayer->AddResource(4, 1000);
    }
    // The item researched in the player's town centre (its production
    // queue), until the player holds it; the ticks it took.
    uint32_t ResearchTheItem()
    {
        Send({Select({mCentre}), new ZVMResearchTechnology(mCentre, kReinforcement, 0)});
        const std::vector<uint32_t> ticks =
            RunUntil([this] { return PlayerOf(1)->HasCountedItem(kReinforcement); }, 2000);
        return uint32_t(ticks.size()) + 1;
    }
    ZVMessage* Select(const std::vector<uint32_t>& ids) const
    {
        return new ZVMSelectUnits(ids, uint8_t(mPlayer->GetPlayerNumber()), 0);
    }
    // The improvement aimed at the unit, in the first slot.
    void Aim(uint32_t unit, const ZVPlayer* from = nullptr)
    {
        Send({new ZVMResearchTechnology(unit, kReinforcement, 0, 0)}, from);
    }

    uint32_t mCentre = 0, mTower = 0, mEnemyTower = 0;
};

} // namespace

TEST_F(HeadlessUnitImprovement, TheImprovementAimedAtATowerGoesToItsClassForItsOwnerOnly)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    const int32_t before = MaxHitPoints(mPlayer, kWatchTower);
    const int32_t enemyBefore = MaxHitPoints(mEnemy, kWatchTower);
    ASSERT_GT(before, 0);
    EXPECT_EQ(ZVImprovementUnitSet(mPlayer->mTechTree.get(), kReinforcement), kTowers);
    ASSERT_TRUE(ZVIsUnitInUnitSet(kWatchTower, kTowers));

    // Bought in the town centre: the player holds it once the research is
    // done; the class is not changed yet.
    EXPECT_FALSE(mPlayer->HasCountedItem(kReinforcement));
    ResearchTheItem();
    ASSERT_TRUE(mPlayer->HasCountedItem(kReinforcement)) << "the research completes";
    EXPECT_EQ(Slot(mPlayer, kWatchTower, 0), kzvNoImprovement);
    EXPECT_EQ(MaxHitPoints(mPlayer, kWatchTower), before);

    Aim(mTower);
    EXPECT_EQ(Slot(mPlayer, kWatchTower, 0), kReinforcement);
    EXPECT_EQ(Slot(mPlayer, kWatchTower, 1), kzvNoImprovement);
    EXPECT_EQ(MaxHitPoints(mPlayer, kWatchTower), before + kAddedHitPoints) << "the item's effect on the class";
    EXPECT_FALSE(mPlayer->HasCountedItem(kReinforcement)) << "its one use is spent";
    EXPECT_EQ(Slot(mEnemy, kWatchTower, 0), kzvNoImprovement) << "the other player's towers are not changed";
    EXPECT_EQ(MaxHitPoints(mEnemy, kWatchTower), enemyBefore);

    // The status box of the tower shows the improvement its class holds.
    ZVHUDStatusSubject shown;
    ZVDescribeImprovementQueue(*UnitOf(mTower), mPlayer, shown);
    EXPECT_TRUE(shown.mQueuesImprovements);
    EXPECT_EQ(shown.mQueuedImprovement, kReinforcement);
    EXPECT_TRUE(shown.mQueuedImprovementKnown);

    // The slot cleared again takes the effect off.
    mPlayer->SetClassMedal(kWatchTower, 0, kzvNoImprovement, UnitOf(mTower));
    EXPECT_EQ(MaxHitPoints(mPlayer, kWatchTower), before);
}

// The running game's answer to the improvement mode: which unit under the
// mouse an improvement of a unit set may go to.
TEST_F(HeadlessUnitImprovement, TheRunningGamesTargetingTakesTheUnitsAnImprovementMayGoTo)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(gWorld.GetPlayer(gWorld.mLocalPlayer), mPlayer) << "the first town is the local player's";
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x + 3, y);
    ASSERT_NE(villager, nullptr);
    ZVComplexUnit* tower = UnitOf(mTower);
    ZVUnitClassUpgrade* towers = mPlayer->GetUnitClassUpgrade(kWatchTower);
    const int32_t hitPoints = tower->mHitPoints;
    constexpr int32_t kWalls = 9, kAny = 0;

    struct Case {
        const char* what;
        ZVComplexUnit* unit;
        int32_t unitSet;
        int32_t firstSlot; // the class's first slot while asked
        bool finished, standing;
        bool accepted;
    };
    const Case cases[] = {
        {"a finished tower, for the towers", tower, kTowers, kzvNoImprovement, true, true, true},
        {"a finished tower, for any class", tower, kAny, kzvNoImprovement, true, true, true},
        {"a tower, for the walls", tower, kWalls, kzvNoImprovement, true, true, false},
        {"a villager, for the towers", villager, kTowers, kzvNoImprovement, true, true, false},
        {"a villager, for any class", villager, kAny, kzvNoImprovement, true, true, true},
        {"the enemy's tower", UnitOf(mEnemyTower), kTowers, kzvNoImprovement, true, true, false},
        {"a tower still going up", tower, kTowers, kzvNoImprovement, false, true, false},
        {"a fallen tower", tower, kTowers, kzvNoImprovement, true, false, false},
        {"a tower whose class holds an improvement", tower, kTowers, kReinforcement, true, true, false},
        {"a free slot read from a saved game", tower, kTowers, -kzvNoImprovement, true, true, true},
    };
    const ZVTargetingScene& scene = ZVPlayTargetingScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        towers->mUpgradeSlots.at(0) = c.firstSlot;
        tower->mConstructionComplete = c.finished ? 1 : 0;
        tower->mHitPoints = c.standing ? hitPoints : 0;
        EXPECT_EQ(scene.IsImprovementTarget(ZVWorldClickScene::Describe(*c.unit), c.unitSet), c.accepted);
    }
    tower->mConstructionComplete = 1;
    tower->mHitPoints = hitPoints;
    towers->mUpgradeSlots.at(0) = kzvNoImprovement;

    // The unit set an item aims at: its research event's first effect's.
    EXPECT_EQ(ZVImprovementUnitSet(mPlayer->mTechTree.get(), kReinforcement), kTowers);
    EXPECT_EQ(ZVImprovementUnitSet(mPlayer->mTechTree.get(), 6150), kAny) << "an effect on one class names no set";
    EXPECT_EQ(ZVImprovementUnitSet(mPlayer->mTechTree.get(), 99999), kAny) << "no such item";
    EXPECT_EQ(ZVImprovementUnitSet(nullptr, kReinforcement), kAny);
}

// Each wrong aim, with the item held: nothing of either player changes and
// the item stays held.
TEST_F(HeadlessUnitImprovement, AWrongTargetIsRefusedAndChangesNothing)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x + 3, y);
    ZVComplexUnit* site = Place(mPlayer, kWatchTower, x + 6, y);
    ASSERT_TRUE(villager != nullptr && site != nullptr);
    site->mConstructionComplete = 0;
    const uint32_t villagerId = villager->GetID(), siteId = site->GetID();
    const int32_t before = MaxHitPoints(mPlayer, kWatchTower), enemyBefore = MaxHitPoints(mEnemy, kWatchTower);
    const int32_t villagerBefore = MaxHitPoints(mPlayer, kVillagerClass);

    struct Case {
        const char* what;
        uint32_t unit;
        bool fromEnemy;
        bool held; // the sender holds the item
        bool slotTaken;
    };
    const Case cases[] = {
        {"the enemy's tower", mEnemyTower, false, true, false},
        {"the player's tower aimed by the enemy", mTower, true, true, false},
        {"a tower still going up", siteId, false, true, false},
        {"a unit of a class outside the target", villagerId, false, true, false},
        {"without the item", mTower, false, false, false},
        {"a class whose first slot is taken", mTower, false, true, true},
        {"a unit that is no more", 0x7FFFFFF0u, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVPlayer* sender = c.fromEnemy ? mEnemy : mPlayer;
        while (sender->HasCountedItem(kReinforcement)) sender->DecrementCountedItem(kReinforcement);
        if (c.held) sender->AddCountedItem(kReinforcement);
        ZVUnitClassUpgrade* towers = mPlayer->GetUnitClassUpgrade(kWatchTower);
        towers->mUpgradeSlots.at(0) = c.slotTaken ? 6101 : kzvNoImprovement;
        Aim(c.unit, sender);
        EXPECT_EQ(Slot(mPlayer, kWatchTower, 0), c.slotTaken ? 6101 : kzvNoImprovement);
        EXPECT_EQ(Slot(mPlayer, kWatchTower, 1), kzvNoImprovement);
        EXPECT_EQ(Slot(mPlayer, kVillagerClass, 0), kzvNoImprovement);
        EXPECT_EQ(Slot(mEnemy, kWatchTower, 0), kzvNoImprovement);
        EXPECT_EQ(MaxHitPoints(mPlayer, kWatchTower), before);
        EXPECT_EQ(MaxHitPoints(mPlayer, kVillagerClass), villagerBefore);
        EXPECT_EQ(MaxHitPoints(mEnemy, kWatchTower), enemyBefore);
        EXPECT_EQ(sender->HasCountedItem(kReinforcement), c.held) << "the item is not spent";
    }
}

// The game saved while the town centre researches the item and again once
// the tower's class holds it; each save, loaded, goes on as the unbroken
// game: the same aim at the same tick, the same class, the same checksums.
TEST_F(HeadlessUnitImprovement, ASavedGameWithTheImprovementGoesOnAsTheUnbrokenOne)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());

    // How long the research takes, in a rehearsal, fixes the tick of the aim.
    const int32_t before = MaxHitPoints(mPlayer, kWatchTower);
    Send({Select({mCentre}), new ZVMResearchTechnology(mCentre, kReinforcement, 0)});
    const uint32_t aimAt = 1 + uint32_t(RunUntil([] { return PlayerOf(1)->HasCountedItem(kReinforcement); }, 2000).size());
    ASSERT_TRUE(mPlayer->HasCountedItem(kReinforcement));
    ASSERT_GT(aimAt, 4u);
    End();

    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t ticks = aimAt + 20;
    const std::vector<uint32_t> saveTicks = {aimAt / 2, aimAt + 5};
    auto state = [this]() {
        const ZVPlayer* p = PlayerOf(1);
        return std::to_string(Slot(p, kWatchTower, 0)) + " " + std::to_string(MaxHitPoints(p, kWatchTower)) + " " +
               (p->HasCountedItem(kReinforcement) ? "held" : "-");
    };
    // Tick 0 starts the research; tick aimAt aims the item.
    auto step = [this, aimAt](uint32_t t) {
        if (t == 0) {
            Send({Select({mCentre}), new ZVMResearchTechnology(mCentre, kReinforcement, 0)}, PlayerOf(1));
            return mPhysics->GenerateChecksum(false, 0xFFFFFFFFu);
        }
        if (t == aimAt) {
            Aim(mTower, PlayerOf(1));
            return mPhysics->GenerateChecksum(false, 0xFFFFFFFFu);
        }
        return RunUntil([] { return false; }, 1).front();
    };
    std::vector<std::string> unbroken;
    std::vector<uint32_t> unbrokenSums;
    size_t next = 0;
    for (uint32_t t = 0; t < ticks; ++t) {
        if (next < saveTicks.size() && saveTicks[next] == t) {
            const std::string name = "improve-" + std::to_string(t) + ".zvs";
            ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
                << static_cast<const char*>(gLoadSaveErrorMessage);
            ++next;
        }
        unbrokenSums.push_back(step(t));
        unbroken.push_back(state());
    }
    EXPECT_EQ(unbroken.back(), std::to_string(kReinforcement) + " " + std::to_string(before + kAddedHitPoints) + " -");
    End();

    for (uint32_t at : saveTicks) {
        SCOPED_TRACE("saved at tick " + std::to_string(at));
        AttachFreshSimulation();
        const std::string name = "improve-" + std::to_string(at) + ".zvs";
        ASSERT_EQ(ZVLoadGame(UWideString(name.c_str()), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        ASSERT_NE(PlayerOf(1), nullptr);
        for (uint32_t t = at; t < ticks; ++t) {
            const uint32_t sum = step(t);
            ASSERT_EQ(state(), unbroken[t]) << "tick " << t;
            EXPECT_EQ(sum, unbrokenSums[t]) << "tick " << t;
        }
        End();
    }
    gSaveLoadThreadManager.Stop();
}
