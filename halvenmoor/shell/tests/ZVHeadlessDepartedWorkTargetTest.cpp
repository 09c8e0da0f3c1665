// A unit whose work target (the site it gathers at, the building it built
// last) has left the game, saved in that state, in a headless game on the
// sample data. A loaded game cannot find the target and the unit works at
// none; the unbroken game holds it by its count alone and must read it as
// none too: the unit's orders, the site's gatherer count and the checksums,
// tick by tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"

namespace {

constexpr int32_t kVillager = 2, kHouse = 26, kGoldMine = 16, kDeer = 10;
constexpr int32_t kBuildWall = 6114;
constexpr int32_t kWood = 3, kStone = 4;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kAfter = 120;

class HeadlessDepartedWorkTarget : public HeadlessSavableSampleGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    // The first town's player of the game now running (a loaded game has
    // its own).
    static ZVPlayer* Human() { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1)); }
    // The unit given the orders by the first town's player of the game now
    // running.
    void Order(uint32_t id, ZVMessage* order)
    {
        ZVPlayer* human = Human();
        ASSERT_NE(human, nullptr);
        Send({new ZVMSelectUnits({id}, uint8_t(human->GetPlayerNumber()), 0), order}, human);
    }
    // The unit taken out of the game at once (as the end of its remains
    // does), run until it is gone.
    void TakeOut(ZVComplexUnit& unit)
    {
        const uint32_t id = unit.GetID();
        unit.Die(true, false, false, false, 0);
        if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner())) owner->QueueUnitRemoval(unit, false);
        RunUntil([&] { return UnitOf(id) == nullptr; }, 20);
        ASSERT_EQ(UnitOf(id), nullptr) << "the unit is out of the game";
    }
    // The unit on a tick: its state, goal, queues, builder queue, the work
    // target it reads and where it stands.
    static std::string Line(uint32_t id)
    {
        ZVComplexUnit* u = UnitOf(id);
        if (u == nullptr) return "gone";
        std::ostringstream out;
        const ZVUnitGoal* g = u->GetCurrentGoal();
        const ZVComplexUnit* site = ZVWorkTarget(*u);
        out << "state " << u->GetStateCode() << " goal " << (g != nullptr ? int(g->GetType()) : -1) << " queue "
            << u->mGoalQueues.at(0).GetSize() << " builds " << u->mBuilderQueue.size() << " at " << std::hex
            << (site != nullptr ? site->GetID() : kNone) << std::dec << " tile " << u->GetTileX() << ","
            << u->GetTileY();
        return out.str();
    }

    // A villager given the goal `make` makes: it goes at the step's end, and
    // the game saved then goes on alike.
    void ExpectAGoalNamingNoUnitToGo(ZVUnitGoal* (*make)(ZVComplexUnit& villager))
    {
        StartSaving();
        ASSERT_FALSE(HasFatalFailure());
        ZVComplexUnit* villager = Place(mPlayer, kVillager, 46, 40);
        ASSERT_NE(villager, nullptr);
        const uint32_t villagerId = villager->GetID();
        RunUntil([] { return false; }, 1);
        villager->AssignGoal(make(*villager), false, 0);
        RunUntil([] { return false; }, 1);
        EXPECT_EQ(villager->GetCurrentGoal(), nullptr) << "the goal has gone: " << Line(villagerId);
        ExpectSaveGoesOnAlike("none.zvs", 40, [&](uint32_t) { return Line(villagerId); });
    }

};

} // namespace

// A villager that built a house names it as its work target; the house is
// destroyed and goes, and the game is saved. The player then sends the
// villager off and, on its way, has it build a wall: a builder working at
// nothing starts the wall at once, one still at finished work goes on with
// what it does. The unbroken game must not take the finished house gone
// from the game for work in hand.
TEST_F(HeadlessDepartedWorkTarget, AWallBuilderWhoseLastBuildingLeftTheGameStartsTheWallAsInTheLoadedGame)
{
    StartSaving();
    ASSERT_FALSE(HasFatalFailure());
    mPlayer->SetResource(kWood, 1000);
    mPlayer->SetResource(kStone, 1000);
    ZVComplexUnit* villager = Place(mPlayer, kVillager, 46, 40);
    ZVComplexUnit* house = Place(mPlayer, kHouse, 50, 40);
    ASSERT_TRUE(villager != nullptr && house != nullptr);
    const uint32_t villagerId = villager->GetID();
    RunUntil([] { return false; }, 1);
    villager->mWorkTarget.Set(house); // as building the house left it
    TakeOut(*house);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(villager->mWorkTarget.Get(), house) << "the record still holds it";
    EXPECT_EQ(ZVWorkTarget(*villager), nullptr) << "a work target out of the game is none";

    ExpectSaveGoesOnAlike("wall.zvs", kAfter, [&](uint32_t t) {
        if (t == 1 && UnitOf(villagerId) != nullptr) Order(villagerId, new ZVMPathTo(40.0f, 36.0f, 0, 0, 0, 1));
        if (t == 6 && UnitOf(villagerId) != nullptr)
            Order(villagerId, new ZVMBuildWall(44.0f, 46.0f, 44.0f, 50.0f, uint32_t(kBuildWall),
                                               Human()->GetPlayerNumber()));
        return Line(villagerId);
    });
}

// A villager mines a gold mine; the mine goes from the game under it, and
// the game is saved; then the villager is sent to another mine. The loaded
// villager works at nothing and the saved gatherer count of the first mine
// stays as saved; the unbroken villager, letting go of that mine for the
// other, must leave its count as the loaded game does.
TEST_F(HeadlessDepartedWorkTarget, AGathererWhoseSiteLeftTheGameLeavesItsCountAsInTheLoadedGame)
{
    StartSaving();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* villager = Place(mPlayer, kVillager, 46, 40);
    ZVComplexUnit* mine = Place(gWorld.GetPlayer(0), kGoldMine, 50, 40);
    ZVComplexUnit* other = Place(gWorld.GetPlayer(0), kGoldMine, 50, 34);
    ASSERT_TRUE(villager != nullptr && mine != nullptr && other != nullptr);
    const uint32_t villagerId = villager->GetID(), mineId = mine->GetID(), otherId = other->GetID();
    mine->mResourceAmount = other->mResourceAmount = 800;
    RunUntil([] { return false; }, 1);
    Order(villagerId, new ZVMGatherResource(mineId, 0));
    RunUntil([&] { return villager->mWorkTarget.Get() == mine; }, 200);
    ASSERT_EQ(villager->mWorkTarget.Get(), mine) << "the villager mines the gold: " << Line(villagerId);
    ZVComplexUnit* held = mine;
    held->Reference();
    gWorld.GetPlayer(0)->QueueUnitRemoval(*mine, false);
    RunUntil([&] { return UnitOf(mineId) == nullptr; }, 20);
    ASSERT_EQ(UnitOf(mineId), nullptr) << "the mine is out of the game";
    const bool stillNamed = villager->mWorkTarget.Get() == held;
    held->ReleaseReference();
    ASSERT_TRUE(stillNamed) << "the record still holds it: " << Line(villagerId);

    const auto count = [mineId] {
        const auto& counts = gWorld.GetGatherCounts();
        const auto found = counts.find(mineId);
        return found != counts.end() ? found->second : -1;
    };
    ExpectSaveGoesOnAlike("site.zvs", kAfter, [&](uint32_t t) {
        if (t == 2 && UnitOf(villagerId) != nullptr) Order(villagerId, new ZVMGatherResource(otherId, 0));
        return Line(villagerId) + " count " + std::to_string(count());
    });
}

// A build or repair goal that names no building, and a garrison goal that
// names no container, given to a villager: a loaded game drops each (with
// its queue), so the unbroken game lets go of it at the step's end too. The
// game saved a step later goes on alike.
TEST_F(HeadlessDepartedWorkTarget, ABuildGoalNamingNoBuildingGoesAsTheLoadedGameDropsIt)
{
    ExpectAGoalNamingNoUnitToGo(
        [](ZVComplexUnit& v) -> ZVUnitGoal* { return new ZVUGBuildRepair(v.GetOwner(), nullptr, true); });
}

TEST_F(HeadlessDepartedWorkTarget, AGarrisonGoalNamingNoContainerGoesAsTheLoadedGameDropsIt)
{
    ExpectAGoalNamingNoUnitToGo(
        [](ZVComplexUnit& v) -> ZVUnitGoal* { return new ZVUGLoadGarrison(nullptr, {&v}, true); });
}

// The computer player's economy lists the deer it may hunt; one dies and
// its remains go, and the game is saved. A loaded game cannot find the deer
// and lists it no more; the unbroken game must let go of it as it leaves:
// the animals listed and the checksums (which sum the list), tick by tick.
TEST_F(HeadlessDepartedWorkTarget, AHuntableAnimalGoneFromTheGameLeavesTheComputerPlayersListAsInTheLoadedGame)
{
    StartSaving();
    ASSERT_FALSE(HasFatalFailure());
    auto* computer = dynamic_cast<ZVComputerPlayer*>(mEnemy);
    ASSERT_NE(computer, nullptr) << "the second town is a computer player's";
    RTSPlayer* nature = gWorld.GetPlayer(0);
    ZVComplexUnit* deer = Place(nature, kDeer, 30, 56);
    ZVComplexUnit* other = Place(nature, kDeer, 34, 58);
    ASSERT_TRUE(deer != nullptr && other != nullptr);
    const uint32_t deerId = deer->GetID();
    computer->GetCivilizationManager().GetResourceManager().RebuildResourceLists();
    const auto listed = [] {
        auto* cp = dynamic_cast<ZVComputerPlayer*>(gWorld.GetPlayer(2));
        if (cp == nullptr) return std::string("no computer player");
        std::ostringstream out;
        out << "animals";
        for (const ZVComplexUnit* a : cp->GetCivilizationManager().GetResourceManager().GetAnimals())
            out << " " << std::hex << a->GetID() << (a->GetIsValid() ? "" : " (gone)") << std::dec;
        return out.str();
    };
    ASSERT_NE(listed().find([&] {
        std::ostringstream id;
        id << std::hex << deerId;
        return id.str();
    }()), std::string::npos) << "the computer player may hunt the deer: " << listed();
    RunUntil([] { return false; }, 1);
    TakeOut(*deer);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(listed().find("gone"), std::string::npos) << "no animal out of the game is listed: " << listed();

    ExpectSaveGoesOnAlike("animals.zvs", kAfter, [&](uint32_t) { return listed(); });
}
