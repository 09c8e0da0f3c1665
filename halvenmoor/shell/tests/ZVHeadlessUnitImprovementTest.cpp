// A headless game on the built data: an improvement for one class of unit.
// The player's town centre researches the tower reinforcement (the buy
// button of its panel); once done, the player holds it and aims it,
// through the research order, at one of its finished towers: the towers'
// class takes it in its first upgrade slot, for that player only, gains
// the hit points of the item's effect, the class's units are told (they
// keep their share of hit points, their sight follows), and the status box
// shows it. A wrong target changes nothing, and a game saved with the
// improvement researching, held or aimed goes on as the unbroken one.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/tests/UITestSupport.h"

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDImprovementQueue.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDWorldViews.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVUnitImprovement.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVPlayWiringHUD.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/RTSTile.h"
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

// The towers of the class are told when its slot is filled and when it is
// cleared: each standing tower keeps its share of the maximum, a tower
// still going up keeps its hit points, and the other player's towers are
// not touched.
TEST_F(HeadlessUnitImprovement, TheClassesUnitsOfItsOwnerKeepTheirShareOfHitPoints)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* damaged = Place(mPlayer, kWatchTower, x + 4, y);
    ZVComplexUnit* site = Place(mPlayer, kWatchTower, x + 8, y);
    ASSERT_TRUE(damaged != nullptr && site != nullptr);
    const int32_t before = MaxHitPoints(mPlayer, kWatchTower), after = before + kAddedHitPoints;
    ZVComplexUnit* tower = UnitOf(mTower);
    ZVComplexUnit* enemyTower = UnitOf(mEnemyTower);
    ASSERT_EQ(tower->mHitPoints, before) << "a tower placed outright stands whole";
    damaged->mHitPoints = before / 3;
    site->mConstructionComplete = 0;
    site->mHitPoints = 7;
    enemyTower->mHitPoints = before / 2;
    const int32_t third = before / 3;
    auto share = [](int32_t hp, int32_t from, int32_t to) {
        return int32_t(std::ceil(float(float(hp) / float(from)) * float(to)));
    };

    ResearchTheItem();
    ASSERT_TRUE(mPlayer->HasCountedItem(kReinforcement));
    Aim(mTower);
    ASSERT_EQ(MaxHitPoints(mPlayer, kWatchTower), after);
    struct Row {
        const char* what;
        ZVComplexUnit* unit;
        int32_t hitPoints;
    };
    const Row filled[] = {
        {"the tower aimed at", tower, after},
        {"another tower of the class, damaged", damaged, share(third, before, after)},
        {"a tower still going up", site, 7},
        {"the other player's tower", enemyTower, before / 2},
    };
    for (const Row& r : filled) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.unit->mHitPoints, r.hitPoints);
    }

    // Cleared again: the class's units go back to their share of the old
    // maximum.
    const int32_t damagedNow = damaged->mHitPoints;
    ZVSetImprovementSlot(*mPlayer, *tower, 0, kzvNoImprovement);
    EXPECT_EQ(Slot(mPlayer, kWatchTower, 0), kzvNoImprovement);
    EXPECT_EQ(MaxHitPoints(mPlayer, kWatchTower), before);
    EXPECT_EQ(tower->mHitPoints, before);
    EXPECT_EQ(damaged->mHitPoints, share(damagedNow, after, before));
    EXPECT_EQ(site->mHitPoints, 7);
    EXPECT_EQ(enemyTower->mHitPoints, before / 2);
}

// A scenario's medal fills or empties the class's first slot as a bought
// improvement does, and the class's towers are told alike: a whole tower
// stays whole, a damaged one keeps its share, one still going up keeps its
// hit points; through a listed tower and through the class the object
// stands for.
TEST_F(HeadlessUnitImprovement, AScenariosMedalTellsTheClassesUnitsAsABoughtImprovement)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* damaged = Place(mPlayer, kWatchTower, x + 4, y);
    ZVComplexUnit* site = Place(mPlayer, kWatchTower, x + 8, y);
    ASSERT_TRUE(damaged != nullptr && site != nullptr);
    ZVComplexUnit* tower = UnitOf(mTower);
    const int32_t before = MaxHitPoints(mPlayer, kWatchTower), after = before + kAddedHitPoints;
    auto share = [](int32_t hp, int32_t from, int32_t to) {
        return int32_t(std::ceil(float(float(hp) / float(from)) * float(to)));
    };
    ZVScenarioManager& scenario = *gWorld.GetScenarioManager();
    struct Case {
        const char* what;
        bool listsTheTower;
    };
    for (const Case& c : {Case{"a listed tower", true}, Case{"the class alone", false}}) {
        SCOPED_TRACE(c.what);
        damaged->mHitPoints = before / 3;
        site->mConstructionComplete = 0;
        site->mHitPoints = 7;
        scenario.mObjects.push_back(std::make_unique<ZVSMObject>());
        ZVSMObject& object = *scenario.mObjects.back();
        if (c.listsTheTower) {
            object.SetUnits({mTower});
        } else {
            object.mUnitClass = uint32_t(kWatchTower);
            object.mOwners = mPlayer->IsHuman() ? 3 : 4;
        }
        const uint32_t objectIndex = uint32_t(scenario.mObjects.size() - 1);
        auto medal = [&](bool give) {
            ZVSMEffect* e = scenario.NewEffect(uint32_t(scenario.mEffects.size()));
            e->mFamily = ZVSMEffect::kObject;
            e->mObjectKind = ZVSMEffect::kSetMedal;
            e->mTargetObject = objectIndex;
            e->mCode = uint32_t(kReinforcement);
            e->mGrant = give ? 1 : 0;
            e->Execute(0, scenario);
        };
        medal(true);
        ASSERT_EQ(Slot(mPlayer, kWatchTower, 0), kReinforcement);
        ASSERT_EQ(MaxHitPoints(mPlayer, kWatchTower), after);
        EXPECT_EQ(tower->mHitPoints, after) << "the whole tower stays whole";
        EXPECT_EQ(damaged->mHitPoints, share(before / 3, before, after)) << "the damaged tower keeps its share";
        EXPECT_EQ(site->mHitPoints, 7) << "a tower still going up keeps its hit points";

        const int32_t damagedNow = damaged->mHitPoints;
        medal(false);
        EXPECT_EQ(Slot(mPlayer, kWatchTower, 0), kzvNoImprovement);
        EXPECT_EQ(MaxHitPoints(mPlayer, kWatchTower), before);
        EXPECT_EQ(tower->mHitPoints, before);
        EXPECT_EQ(damaged->mHitPoints, share(damagedNow, after, before));
        EXPECT_EQ(site->mHitPoints, 7);
    }
}

// A slot item that widens the class's sight: the towers' circles on the
// owner's map grow with it, and shrink back when the slot is cleared (what
// the wider circle explored stays explored).
TEST_F(HeadlessUnitImprovement, TheClassesUnitsSightFollowsTheSlot)
{
    ZVSightBuildRings();
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    constexpr int32_t kTallerTowers = 7151; // line of sight + 3 for the watch tower
    auto counts = [] {
        std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint16_t> out;
        RTSMap* map = gWorld.GetMap();
        for (uint32_t y = 0; map != nullptr && y < map->GetWidth(); ++y)
            for (uint32_t x = 0; x < map->GetWidth(); ++x)
                if (RTSTile* tile = map->GetTileAt(x, y); tile != nullptr && tile->GetVisibilityCounts() != nullptr)
                    for (uint32_t slot = 0; slot < map->GetPlayerCount(); ++slot)
                        if (const uint16_t n = tile->GetVisibilityCount(slot); n != 0) out[{x, y, slot}] = n;
        return out;
    };
    // The player's finished towers see their circles, as on entering the
    // running game's map.
    ZVComplexUnit* tower = UnitOf(mTower);
    ASSERT_NE(tower, nullptr);
    tower->RevealAtOwnTile();
    const float sight = mPlayer->GetUnitClassUpgrade(kWatchTower)->mLineOfSight;
    const auto before = counts();
    ASSERT_FALSE(before.empty());

    ZVSetImprovementSlot(*mPlayer, *tower, 0, kTallerTowers);
    ASSERT_EQ(Slot(mPlayer, kWatchTower, 0), kTallerTowers);
    EXPECT_EQ(mPlayer->GetUnitClassUpgrade(kWatchTower)->mLineOfSight, sight + 3.0f);
    const auto wider = counts();
    EXPECT_GT(wider.size(), before.size()) << "the wider circle sees more tiles";
    for (const auto& [tile, n] : before) EXPECT_GE(wider.count(tile) ? wider.at(tile) : 0, n);

    ZVSetImprovementSlot(*mPlayer, *tower, 0, kzvNoImprovement);
    EXPECT_EQ(mPlayer->GetUnitClassUpgrade(kWatchTower)->mLineOfSight, sight);
    // The map's counts as before, but for the tiles only the wider circle
    // saw: explored now (1), no longer in sight.
    const auto after = counts();
    size_t explored = 0;
    for (const auto& [tile, n] : after) {
        const auto was = before.find(tile);
        if (was != before.end()) {
            EXPECT_EQ(n, was->second);
        } else {
            EXPECT_EQ(n, 1u) << "an explored tile out of sight";
            ++explored;
        }
    }
    EXPECT_EQ(after.size() - explored, before.size());
    EXPECT_EQ(after.size(), wider.size()) << "what the wider circle explored stays explored";
}

// The human's panel over the selected town centre: the improvement is
// bought on the grid with the research button any technology has; its aim
// is among the commands only while the player holds the item. The buy
// click's order researches it, and the aim's order then fills the slot.
TEST_F(HeadlessUnitImprovement, AHumansTownCentreBuysTheImprovementAndAimsItOnceHeld)
{
    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(mPlayer->IsHuman());
    ZVComplexUnit* centre = UnitOf(mCentre);
    const std::unique_ptr<ZVSelectedGroup, void (*)(ZVSelectedGroup*)> held(
        new ZVSelectedGroup(mPlayer), [](ZVSelectedGroup* g) {
            g->RemoveAllUnits();
            g->Dereference();
        });
    held->AddUnitOrdered(centre, false);
    ZVSelectedGroup* selection = held.get();
    const ZVHUDWorldSources sources{[this] { return static_cast<RTSPlayer*>(mPlayer); },
                                    [selection] { return selection; }};
    std::vector<ZVMessage*> sent;
    ZVGetHUDServices().sendMessage = [&sent](ZVMessage* m) { sent.push_back(m); };
    ZVInstallHUDWorldViews(sources);
    ZVInstallCommandEvents();

    uitest::Display display;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIForm form{432, 1, &manager, 11, false};
    std::vector<std::unique_ptr<UIControl>> controls;
    for (unsigned long i = 0; i < kzvCommandSlots; ++i)
        controls.push_back(std::make_unique<ZVUIFMGActionButton>(
            kzvFirstCommandSlot + i, GERectangle(0.0f, 0.0f, 40.0f, 40.0f), &form, kzvFirstCommandSlot + i, nullptr));
    for (unsigned long i = 0; i < kzvGridButtons; ++i)
        controls.push_back(std::make_unique<ZVUIFMGResearchButton>(
            kzvFirstGridButton + i, GERectangle(0.0f, 0.0f, 40.0f, 40.0f), &form, kzvFirstGridButton + i, nullptr));
    for (auto& c : controls) form.AddControl(c.get(), 0);
    auto grid = [&form](unsigned long i) {
        return dynamic_cast<ZVUIFMGResearchButton*>(form.GetControl(kzvFirstGridButton + i));
    };
    // The grid button and the command slot that show the improvement.
    auto buyButton = [&]() -> ZVUIFMGResearchButton* {
        for (unsigned long i = 0; i < kzvGridButtons; ++i)
            if (grid(i)->GetDisplayMode() != 0 && grid(i)->GetTechnology() == kReinforcement) return grid(i);
        return nullptr;
    };
    auto aimShown = [&form] {
        for (unsigned long i = 0; i < kzvCommandSlots; ++i)
            if (auto* b = dynamic_cast<ZVUIFMGActionButton*>(form.GetControl(kzvFirstCommandSlot + i));
                b != nullptr && b->GetDisplayMode() != 0 && b->GetTechnologyID() == kReinforcement)
                return true;
        return false;
    };

    {
        ZVUIFMGMainGroup group(&form, sources);
        group.Initialize();
        group.Update();
        ASSERT_EQ(group.GetShownUnitID(), mCentre);
        ZVUIFMGResearchButton* buy = buyButton();
        ASSERT_NE(buy, nullptr) << "the town centre offers the improvement on its grid";
        EXPECT_EQ(buy, grid(4)) << "at its grid position";
        EXPECT_FALSE(aimShown()) << "nothing to aim before the item is held";

        // The buy click sends the research order for the town centre.
        UIEvent* click = buy->GetTriggerEvent(1008);
        ASSERT_NE(click, nullptr);
        click->ProcessEvent(&form, buy);
        ASSERT_EQ(sent.size(), 1u);
        auto* research = dynamic_cast<ZVMResearchTechnology*>(sent[0]);
        ASSERT_NE(research, nullptr);
        EXPECT_EQ(research->mUnitID, mCentre);
        EXPECT_EQ(research->mItemID, uint32_t(kReinforcement));
        EXPECT_EQ(research->mTarget, kzvNoUnit);
        const int32_t stone = mPlayer->GetResource(4);
        Send({Select({mCentre}), sent[0]});
        sent.clear();
        EXPECT_EQ(mPlayer->GetResource(4), stone - 100) << "the research is paid";
        EXPECT_TRUE(centre->mProductionItemId == kReinforcement || centre->IsInProductionQueue(kReinforcement));
        group.RequestRebuild();
        group.Update();
        ASSERT_EQ(buyButton(), grid(4));
        EXPECT_EQ(grid(4)->GetQueueCount(), 1u) << "the queue shows on the button";

        RunUntil([this] { return mPlayer->HasCountedItem(kReinforcement); }, 2000);
        ASSERT_TRUE(mPlayer->HasCountedItem(kReinforcement));
        group.RequestRebuild();
        group.Update();
        EXPECT_TRUE(aimShown()) << "a held item is aimed from the commands";

        // The aim's order (as the improvement mode sends it) spends it.
        Aim(mTower);
        EXPECT_EQ(Slot(mPlayer, kWatchTower, 0), kReinforcement);
        EXPECT_FALSE(mPlayer->HasCountedItem(kReinforcement));
        group.RequestRebuild();
        group.Update();
        EXPECT_FALSE(aimShown());
        EXPECT_NE(buyButton(), nullptr) << "another can be bought";
        group.Release();
    }
    for (ZVMessage* m : sent) m->Dereference();
    form.RemoveAllHotKeys();
    for (auto& c : controls) form.RemoveControl(c.get(), 0);
    ZVResetHUDServices();
    ZVTechnologyClickEventMaker() = nullptr;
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
    const uint32_t heldAt =
        1 + uint32_t(RunUntil([] { return PlayerOf(1)->HasCountedItem(kReinforcement); }, 2000).size());
    ASSERT_TRUE(mPlayer->HasCountedItem(kReinforcement));
    ASSERT_GT(heldAt, 4u);
    End();

    BeginWithTowers();
    ASSERT_FALSE(HasFatalFailure());
    // The aim waits a while after the item is held; one save falls between.
    const uint32_t aimAt = heldAt + 10;
    const uint32_t ticks = aimAt + 20;
    const std::vector<uint32_t> saveTicks = {heldAt / 2, heldAt + 5, aimAt + 5};
    UnitOf(mTower)->mHitPoints = before / 2;
    auto state = [this]() {
        const ZVPlayer* p = PlayerOf(1);
        const ZVComplexUnit* tower = UnitOf(mTower);
        return std::to_string(Slot(p, kWatchTower, 0)) + " " + std::to_string(MaxHitPoints(p, kWatchTower)) + " " +
               (p->HasCountedItem(kReinforcement) ? "held" : "-") + " " +
               std::to_string(tower != nullptr ? tower->mHitPoints : -1);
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
    EXPECT_EQ(unbroken.at(heldAt + 5).substr(unbroken.at(heldAt + 5).find(' ')), " " + std::to_string(before) +
                                                                                  " held " +
                                                                                  std::to_string(before / 2))
        << "the save between buying and aiming";
    const int32_t half = int32_t(std::ceil(float(float(before / 2) / float(before)) * float(before + kAddedHitPoints)));
    EXPECT_EQ(unbroken.back(), std::to_string(kReinforcement) + " " + std::to_string(before + kAddedHitPoints) +
                                   " - " + std::to_string(half));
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
