// Scenario effects that order units, in a whole game of the sample data: the
// scenario sends villagers it placed to an area, brings a villager it holds
// off the map into another, and then sets the villagers on the enemy's town
// centre. A game saved while the first order is under way and the held
// villager still waits goes on after the load as the unbroken game,
// checksum by checksum, with the same switches on the same units.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kVillager = 2;
constexpr uint32_t kTicks = 1200;

class HeadlessScenarioOrders : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    // Two towns of the sample data, saving into a folder of the test's own,
    // and a stretch of open ground near the first where the test's units go.
    void BeginOnOpenGround(int32_t& x, int32_t& y)
    {
        UseScratchSaves();
        ASSERT_FALSE(HasFatalFailure());
        BeginTwoTowns(8642, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        ASSERT_FALSE(HasFatalFailure());
        Ground(x, y);
    }
    static ZVScenarioManager& Scenario() { return *gWorld.GetScenarioManager(); }
    static uint32_t Object(const std::vector<ZVComplexUnit*>& units)
    {
        ZVScenarioManager& s = Scenario();
        s.mObjects.push_back(std::make_unique<ZVSMObject>());
        std::vector<uint32_t> ids;
        for (const ZVComplexUnit* u : units) ids.push_back(u->GetID());
        s.mObjects.back()->SetUnits(ids);
        return uint32_t(s.mObjects.size() - 1);
    }
    static uint32_t Area(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        ZVScenarioManager& s = Scenario();
        s.mAreas.push_back(std::make_unique<ZVSMArea>());
        s.mAreas.back()->SetRectangle(float(x0), float(y0), float(x1), float(y1));
        s.mAreas.back()->SetAnchor((x0 + x1) / 2, (y0 + y1) / 2);
        return uint32_t(s.mAreas.size() - 1);
    }
    static ZVSMEffect* Effect(uint32_t kind)
    {
        ZVScenarioManager& s = Scenario();
        ZVSMEffect* e = s.NewEffect(uint32_t(s.mEffects.size()));
        e->mFamily = ZVSMEffect::kObject;
        e->mObjectKind = kind;
        return e;
    }
    // The switches of every full unit, by id, as one list.
    static std::vector<uint32_t> Switches()
    {
        std::vector<uint32_t> out;
        for (uint32_t p = 0; p < gWorld.GetPlayerCount(); ++p)
            if (RTSPlayer* player = gWorld.GetPlayer(p))
                for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
                    if (auto* full = dynamic_cast<ZVComplexUnit*>(unit);
                        full != nullptr && (full->mScenarioHidden | full->mPlacedByScenario | full->mScenarioControlled))
                        out.push_back(full->GetID() << 3 | uint32_t(full->mScenarioHidden) << 2 |
                                      uint32_t(full->mPlacedByScenario) << 1 | full->mScenarioControlled);
        return out;
    }
};

} // namespace

TEST_F(HeadlessScenarioOrders, ASaveWhileTheScenarioOrdersUnitsGoesOnAsTheUnbrokenGame)
{
    int32_t x = 0, y = 0;
    BeginOnOpenGround(x, y);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<ZVComplexUnit*> walkers;
    for (int32_t i = 0; i < 3; ++i) {
        ZVComplexUnit* u = Place(mPlayer, kVillager, x + 2 * i, y);
        ASSERT_NE(u, nullptr);
        u->mPlacedByScenario = 1;
        walkers.push_back(u);
    }
    ZVComplexUnit* held = Place(mPlayer, kVillager, x, y + 2);
    ASSERT_NE(held, nullptr);
    held->TakeOffMap(false);
    held->SetHidden(true);
    const std::vector<ZVComplexUnit*> centres = Units(mEnemy, kTownCentreClass);
    ASSERT_FALSE(centres.empty());

    ZVScenarioManager& s = Scenario();
    const uint32_t condition = uint32_t(s.mConditions.size());
    ZVSMCondition* soon = s.NewCondition(condition);
    soon->mKind = ZVSMCondition::kGame;
    soon->mTestTime = 1;
    soon->mEarliestSecond = 1;
    soon->mLatestSecond = 100000;
    ZVSMEffect* go = Effect(ZVSMEffect::kObjectToArea);
    go->mTargetObject = Object(walkers);
    go->mTargetArea = Area(x + 6, y + 6, x + 9, y + 9);
    go->mDestination = 2;
    ZVSMEffect* bring = Effect(ZVSMEffect::kObjectToArea);
    bring->mTargetObject = Object({held});
    bring->mTargetArea = Area(x - 4, y - 4, x - 2, y - 2);
    bring->mDestination = 2;
    ZVSMEffect* attack = Effect(ZVSMEffect::kObjectToObject);
    attack->mTargetObject = go->mTargetObject;
    attack->mSecondObject = Object({centres.front()});
    attack->mDestination = 2;
    ZVSMTrigger* t = s.NewTrigger(0);
    t->SetCondition(0, 0, condition);
    t->SetEffect(0, 500, s.GetEffectIndex(go));
    t->SetEffect(1, 6000, s.GetEffectIndex(bring));
    t->SetEffect(2, 9000, s.GetEffectIndex(attack));

    // Saved with the walkers under way and the villager still held.
    const ZVComplexUnit* first = walkers.front();
    RunUntil([&] { return first->mScenarioControlled != 0 && first->GetCurrentGoal() != nullptr; }, kTicks);
    ASSERT_EQ(first->mScenarioControlled, 1);
    ASSERT_EQ(held->mScenarioHidden, 1);
    RunUntil([] { return false; }, 20);
    const uint32_t heldId = held->GetID();
    ASSERT_EQ(ZVSaveGame(UWideString("orders.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> atSave = Switches();
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    const std::vector<uint32_t> atEnd = Switches();
    // The held villager came onto the map in its area.
    const auto* brought = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(heldId));
    ASSERT_NE(brought, nullptr);
    EXPECT_EQ(brought->mScenarioHidden, 0);
    EXPECT_NE(brought->GetTileX(), -10000);
    EXPECT_NE(atEnd, atSave);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("orders.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(Switches(), atSave);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(Switches(), atEnd);
    End();
}

// The work orders of one object on another: two villagers the scenario
// placed repair their own damaged town centre and a third attaches to a
// fourth, which carries it from then on. A game saved while they work and
// the fourth walks away goes on after the load as the unbroken game, the
// repair kept and the third still carried; it comes out where the fourth
// has gone.
TEST_F(HeadlessScenarioOrders, ASaveWhileTheScenarioSetsVillagersToRepairAndAttachGoesOnAsTheUnbrokenGame)
{
    int32_t x = 0, y = 0;
    BeginOnOpenGround(x, y);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<ZVComplexUnit*> villagers;
    for (int32_t i = 0; i < 4; ++i) {
        ZVComplexUnit* u = Place(mPlayer, kVillager, x + 2 * i, y + (i == 3 ? 8 : 0));
        ASSERT_NE(u, nullptr);
        u->mPlacedByScenario = 1;
        villagers.push_back(u);
    }
    ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).front();
    centre->mHitPoints = centre->GetMaxHitPoints() / 2;
    const int32_t damaged = centre->mHitPoints;

    ZVScenarioManager& s = Scenario();
    const uint32_t condition = uint32_t(s.mConditions.size());
    ZVSMCondition* soon = s.NewCondition(condition);
    soon->mKind = ZVSMCondition::kGame;
    soon->mTestTime = 1;
    soon->mEarliestSecond = 1;
    soon->mLatestSecond = 100000;
    ZVSMEffect* repair = Effect(ZVSMEffect::kObjectToObject);
    repair->mTargetObject = Object({villagers[0], villagers[1]});
    repair->mSecondObject = Object({centre});
    repair->mDestination = 4;
    ZVSMEffect* attach = Effect(ZVSMEffect::kObjectToObject);
    attach->mTargetObject = Object({villagers[2]});
    attach->mSecondObject = Object({villagers[3]});
    attach->mDestination = 7;
    ZVSMTrigger* t = s.NewTrigger(0);
    t->SetCondition(0, 0, condition);
    t->SetEffect(0, 500, s.GetEffectIndex(repair));
    t->SetEffect(1, 500, s.GetEffectIndex(attach));

    const ZVComplexUnit* carried = villagers[2];
    ZVComplexUnit* carrier = villagers[3];
    RunUntil([&] { return carried->mHolder.Get() != nullptr; }, kTicks);
    ASSERT_EQ(carried->mHolder.Get(), carrier);
    ASSERT_EQ(carried->GetTileX(), -10000);
    // The carrier walks off with it.
    const int32_t toX = carrier->GetTileX() + 6, toY = carrier->GetTileY();
    carrier->AssignGoal(new ZVUGLocation(float(toX), float(toY), 0.0f, false, true, false, 0.0f, false, 0, false, false,
                                         false),
                        false, 0);
    carrier->SetState(kzvStatePrepareToMove);
    carrier->RunStateHandler();
    RunUntil([] { return false; }, 40);
    ASSERT_EQ(ZVSaveGame(UWideString("work.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const uint32_t carriedId = carried->GetID(), carrierId = carrier->GetID(), centreId = centre->GetID();
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    // The town centre was repaired.
    EXPECT_GT(centre->mHitPoints, damaged);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("work.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const auto* loadedCarried = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(carriedId));
    auto* loadedCarrier = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(carrierId));
    ASSERT_NE(loadedCarried, nullptr);
    ASSERT_NE(loadedCarrier, nullptr);
    EXPECT_EQ(loadedCarried->mHolder.Get(), loadedCarrier);
    EXPECT_EQ(loadedCarrier->mCargo, std::vector<ZVComplexUnit*>{const_cast<ZVComplexUnit*>(loadedCarried)});
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    const auto* loadedCentre = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centreId));
    ASSERT_NE(loadedCentre, nullptr);
    EXPECT_GT(loadedCentre->mHitPoints, damaged);
    // Still carried, it comes out beside the carrier where that has gone.
    ASSERT_EQ(loadedCarried->mHolder.Get(), loadedCarrier);
    EXPECT_NEAR(float(loadedCarrier->GetTileX()), float(toX), 1.0f);
    EXPECT_EQ(loadedCarrier->UnloadAll(loadedCarrier->GetTileX(), loadedCarrier->GetTileY()), 1u);
    EXPECT_EQ(loadedCarried->mHolder.Get(), nullptr);
    ASSERT_NE(loadedCarried->GetTileX(), -10000);
    EXPECT_LE(std::abs(loadedCarried->GetTileX() - loadedCarrier->GetTileX()), 3);
    EXPECT_LE(std::abs(loadedCarried->GetTileY() - loadedCarrier->GetTileY()), 3);
    End();
}

namespace {

// The boarding orders of a scenario.
class HeadlessScenarioBoarding : public HeadlessScenarioOrders {};

} // namespace

// A villager the scenario placed boards its own town centre (the sample's
// garrison). A game saved while it walks there goes on after the load as
// the unbroken game, and the villager is inside in both.
TEST_F(HeadlessScenarioBoarding, ASaveWhileAVillagerBoardsTheTownCentreGoesOnAsTheUnbrokenGame)
{
    int32_t x = 0, y = 0;
    BeginOnOpenGround(x, y);
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* boarder = Place(mPlayer, kVillager, x, y);
    ASSERT_NE(boarder, nullptr);
    boarder->mPlacedByScenario = 1;
    ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).front();

    ZVScenarioManager& s = Scenario();
    const uint32_t condition = uint32_t(s.mConditions.size());
    ZVSMCondition* soon = s.NewCondition(condition);
    soon->mKind = ZVSMCondition::kGame;
    soon->mTestTime = 1;
    soon->mEarliestSecond = 1;
    soon->mLatestSecond = 100000;
    ZVSMEffect* board = Effect(ZVSMEffect::kObjectToObject);
    board->mTargetObject = Object({boarder});
    board->mSecondObject = Object({centre});
    board->mDestination = 3;
    ZVSMTrigger* t = s.NewTrigger(0);
    t->SetCondition(0, 0, condition);
    t->SetEffect(0, 500, s.GetEffectIndex(board));

    RunUntil([&] { return boarder->GetCurrentGoal() != nullptr; }, kTicks);
    ASSERT_NE(boarder->GetCurrentGoal(), nullptr);
    RunUntil([] { return false; }, 20);
    ASSERT_EQ(boarder->mHolder.Get(), nullptr) << "still on its way";
    ASSERT_EQ(ZVSaveGame(UWideString("board.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const uint32_t boarderId = boarder->GetID(), centreId = centre->GetID();
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(boarder->mHolder.Get(), centre);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("board.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    const auto* inside = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(boarderId));
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(inside->mHolder.Get(), nullptr);
    EXPECT_EQ(inside->mHolder.Get()->GetID(), centreId);
    End();
}
