// Goals that need a unit gone from the game, saved in that state, in a
// headless game on the sample data. A game loaded from a save cannot find a
// unit out of the game: a unit's goal that needs one goes with its queue, a
// queued state change loses the order given with it, a moving group its
// goal. The unbroken game drops them alike as the unit leaves, so that the
// loaded game goes on as the unbroken one: the watched unit's state and
// goals, and the checksums, tick by tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/players/ZVPUnitStateChange.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"

namespace {

constexpr int32_t kVillager = 2, kWatchTower = 4, kSpearman = 20, kArcher = 21, kHouse = 26, kHealer = 37,
                  kGarrisonTower = 39;
constexpr uint32_t kAfter = 120;

class HeadlessDepartedGoals : public HeadlessSampleGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }

    // The watched unit on a tick: its state, its goals and the unit its goal
    // names; and how many of its owner's moving groups hold a goal.
    std::string Line(uint32_t id) const
    {
        ZVComplexUnit* u = UnitOf(id);
        if (u == nullptr) return "gone";
        std::ostringstream out;
        const ZVUnitGoal* g = u->GetCurrentGoal();
        const ZVComplexUnit* named = g != nullptr ? ZVGetGoalTargetUnit(g) : nullptr;
        out << "state " << u->GetStateCode() << " goal " << (g != nullptr ? int(g->GetType()) : -1) << " queues";
        for (const auto& queue : u->mGoalQueues) out << " " << queue.GetSize();
        out << " names " << std::hex << (named != nullptr ? named->GetID() : 0xFFFFFFFFu) << std::dec << " tile "
            << u->GetTileX() << "," << u->GetTileY();
        if (auto* owner = dynamic_cast<ZVPlayer*>(u->GetOwner()); owner != nullptr && owner->HasOrders()) {
            const ZVPlayerOrders& orders = owner->GetOrders();
            size_t withGoal = 0;
            for (size_t i = 0; i < orders.GetActiveGroupCount(); ++i)
                if (orders.GetActiveGroup(i)->GetGoal() != nullptr) ++withGoal;
            out << " groups with a goal " << withGoal;
        }
        return out.str();
    }

    // The game as it goes on from the save, against the unbroken game.
    void ExpectTheLoadedGameGoesOnAsTheUnbrokenOne(uint32_t watched)
    {
        const uint32_t atSave = mPhysics->GenerateChecksum(false, 0xFFFFFFFFu);
        ASSERT_EQ(ZVSaveGame(UWideString("departed.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        const auto record = [&](std::vector<std::string>& lines) {
            return RunUntil(
                [&] {
                    lines.push_back(Line(watched));
                    return false;
                },
                kAfter);
        };
        std::vector<std::string> unbrokenLines;
        const std::vector<uint32_t> unbroken = record(unbrokenLines);
        End();

        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString("departed.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        ASSERT_NE(UnitOf(watched), nullptr);
        EXPECT_EQ(mPhysics->GenerateChecksum(false, 0xFFFFFFFFu), atSave) << "the checksum right after the load";
        std::vector<std::string> loadedLines;
        const std::vector<uint32_t> loaded = record(loadedLines);
        const auto split = std::mismatch(loadedLines.begin(), loadedLines.end(), unbrokenLines.begin());
        if (split.first != loadedLines.end())
            ADD_FAILURE() << "at tick " << split.first - loadedLines.begin() << ": loaded " << *split.first
                          << "\nunbroken " << *split.second;
        EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
        End();
    }

    // Takes the unit out of the game, alive (as the editor's delete or a
    // replacement does), in the removal pass of the next step.
    void TakeOut(ZVComplexUnit& unit)
    {
        const uint32_t id = unit.GetID();
        unit.GetOwner()->QueueUnitRemoval(unit, false);
        RunUntil([] { return false; }, 1);
        ASSERT_EQ(UnitOf(id), nullptr) << "the unit is out of the game";
    }
};

struct Case {
    const char* name;
    // Places the units and gives the goal; answers the unit to watch and
    // the unit that leaves (taken out by the case itself when it answers
    // none).
    std::function<void(ZVComplexUnit*&, ZVComplexUnit*&)> give;
    // The steps the goal runs before its unit leaves.
    uint32_t lead = 8;
};

} // namespace

TEST_F(HeadlessDepartedGoals, AGoalNeedingAUnitGoneFromTheGameGoesAsTheLoadedGameDropsIt)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    const Case cases[] = {
        {"a villager repairing a house that leaves (at work on it)",
         [this](ZVComplexUnit*& watched, ZVComplexUnit*& leaving) {
             ZVComplexUnit* house = Place(mPlayer, kHouse, 50, 36);
             watched = Place(mPlayer, kVillager, 48, 36);
             ASSERT_TRUE(house != nullptr && watched != nullptr);
             house->SetHitPoints(house->GetMaxHitPoints() / 2, true);
             watched->AssignGoal(new ZVUGBuildRepair(mPlayer, house, true), false, 0);
             leaving = house;
         },
         18},
        {"a healer walking up to a wounded spearman that leaves",
         [this](ZVComplexUnit*& watched, ZVComplexUnit*& leaving) {
             watched = Place(mPlayer, kHealer, 44, 36);
             ZVComplexUnit* patient = Place(mPlayer, kSpearman, 52, 36);
             ASSERT_TRUE(watched != nullptr && patient != nullptr);
             patient->SetHitPoints(patient->GetMaxHitPoints() / 2, true);
             Send({new ZVMSelectUnits({watched->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
                   new ZVMHealUnit(patient->GetID())},
                  mPlayer);
             leaving = patient;
         }},
        {"a villager walking into a garrison tower that leaves",
         [this](ZVComplexUnit*& watched, ZVComplexUnit*& leaving) {
             ZVComplexUnit* tower = Place(mPlayer, kGarrisonTower, 54, 36);
             watched = Place(mPlayer, kVillager, 44, 36);
             ASSERT_TRUE(tower != nullptr && watched != nullptr);
             // As a computer player sends a citizen into a settlement.
             watched->AssignGoal(new ZVUGLoadGarrison(tower, {watched}, true), false, 0);
             leaving = tower;
         }},
        {"an archer's group sent on a tower that leaves",
         [this](ZVComplexUnit*& watched, ZVComplexUnit*& leaving) {
             ZVComplexUnit* tower = Place(mEnemy, kWatchTower, 56, 40);
             watched = Place(mPlayer, kArcher, 44, 40);
             ASSERT_TRUE(tower != nullptr && watched != nullptr);
             OrderAttack(*watched, *tower);
             leaving = tower;
         }},
        {"an archer given an attack on a tower already out of the game",
         [this](ZVComplexUnit*& watched, ZVComplexUnit*& leaving) {
             ZVComplexUnit* tower = Place(mEnemy, kWatchTower, 56, 40);
             watched = Place(mPlayer, kArcher, 44, 40);
             ASSERT_TRUE(tower != nullptr && watched != nullptr);
             tower->Reference();
             TakeOut(*tower);
             // As a shot or a hunt aimed at it would: the attack names none.
             watched->AssignGoal(new ZVUGAttackUnit(watched, tower, false), false, 0);
             tower->ReleaseReference();
             RunUntil([] { return false; }, 1);
             leaving = nullptr;
         }},
        {"a state change queued with a heal order on a spearman already out of the game",
         [this](ZVComplexUnit*& watched, ZVComplexUnit*& leaving) {
             watched = Place(mPlayer, kHealer, 44, 36);
             ZVComplexUnit* patient = Place(mPlayer, kSpearman, 52, 36);
             ASSERT_TRUE(watched != nullptr && patient != nullptr);
             patient->SetHitPoints(patient->GetMaxHitPoints() / 2, true);
             patient->Reference();
             TakeOut(*patient);
             // Queued in the step after the players' update, as the players'
             // orders queue them; the save comes before the change applies.
             ZVWorldPhysicsServices& services = mSession->GetServices();
             const std::function<void()> before = services.mAfterPlayersUpdate;
             ZVPlayer* player = mPlayer;
             ZVComplexUnit* healer = watched;
             services.mAfterPlayersUpdate = [&, before] {
                 if (before) before();
                 player->AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kSetState, healer,
                                                               int32_t(kzvStateIdle), 0,
                                                               new ZVUGHealUnit(patient, true), 0, 0));
             };
             RunUntil([] { return false; }, 1);
             services.mAfterPlayersUpdate = before;
             patient->ReleaseReference();
             leaving = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
        ASSERT_FALSE(HasFatalFailure());
        RunUntil([] { return false; }, 1);
        ZVComplexUnit* watched = nullptr;
        ZVComplexUnit* leaving = nullptr;
        c.give(watched, leaving);
        ASSERT_FALSE(HasFatalFailure());
        const uint32_t watchedId = watched->GetID();
        if (leaving != nullptr) {
            RunUntil([] { return false; }, c.lead);
            ASSERT_NE(watched->GetCurrentGoal(), nullptr) << "the goal is under way: " << Line(watchedId);
            TakeOut(*leaving);
            ASSERT_FALSE(HasFatalFailure());
        }
        ExpectTheLoadedGameGoesOnAsTheUnbrokenOne(watchedId);
        ASSERT_FALSE(HasFatalFailure());
    }
    gSaveLoadThreadManager.Stop();
}
