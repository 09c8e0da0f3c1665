// A headless game on the built data: villagers and soldiers ordered into
// their town centre (the order a right-click on it sends) walk there, go in
// and are off the map, held by it; let out, they stand around it again.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

constexpr int32_t kVillagerClass = 2, kSpearmanClass = 20, kArcherClass = 21;

class HeadlessGarrison : public HeadlessSampleGameGivingUnitsBack {
protected:
    void SetUp() override
    {
        HeadlessSampleGameGivingUnitsBack::SetUp();
        if (HasFatalFailure()) return;
        BeginTwoTowns(17, {{40.0f, 44.0f}, {100.0f, 100.0f}});
        if (HasFatalFailure()) return;
        const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
        ASSERT_EQ(centres.size(), 1u);
        mCentre = centres.front();
    }
    ZVMessage* Select(const std::vector<ZVComplexUnit*>& units)
    {
        std::vector<uint32_t> ids;
        for (const ZVComplexUnit* u : units) ids.push_back(u->GetID());
        return new ZVMSelectUnits(ids, uint8_t(mPlayer->GetPlayerNumber()), 0);
    }
    // Units of the classes on a line of tiles west of the town centre, held
    // by the test.
    std::vector<ZVComplexUnit*> PlaceWest(const std::vector<int32_t>& classes, int32_t distance)
    {
        std::vector<ZVComplexUnit*> out;
        for (size_t i = 0; i < classes.size(); ++i) {
            ZVComplexUnit* u = Place(mPlayer, classes[i], mCentre->GetTileX() - distance,
                                     mCentre->GetTileY() - 3 + int32_t(2 * i));
            EXPECT_NE(u, nullptr) << i;
            if (u == nullptr) continue;
            u->Reference();
            out.push_back(u);
        }
        return out;
    }
    static void Release(std::vector<ZVComplexUnit*>& units)
    {
        for (ZVComplexUnit* u : units) u->ReleaseReference();
        units.clear();
    }
    // Tiles between the unit's tile and the town centre's square (0 on it).
    int32_t TilesFromCentre(const ZVComplexUnit& u) const
    {
        const int32_t side = mCentre->GetClass()->mTileSize, x0 = mCentre->GetTileX(), y0 = mCentre->GetTileY();
        const int32_t dx = std::max({x0 - u.GetTileX(), u.GetTileX() - (x0 + side - 1), 0});
        const int32_t dy = std::max({y0 - u.GetTileY(), u.GetTileY() - (y0 + side - 1), 0});
        return std::max(dx, dy);
    }
    void OrderIn(const std::vector<ZVComplexUnit*>& units)
    {
        Send({Select(units), new ZVMLoadTransport(mCentre->GetID())});
    }

    ZVComplexUnit* mCentre = nullptr;
};

} // namespace

TEST_F(HeadlessGarrison, TheSampleTownCentreHoldsAGarrison)
{
    const ZVUnitClass* c = mCentre->GetClass();
    ASSERT_NE(dynamic_cast<const ZVUCFortress*>(c), nullptr);
    EXPECT_TRUE(c->IsBuilding());
    EXPECT_EQ(mCentre->mFreeCapacity, 15);
    EXPECT_EQ(mPlayer->GetCivSpecificUnitClassID(28), kTownCentreClass) << "the town's own building";
}

// Units ordered in from any side go in, into the town's own centre and
// into one placed as a new building (as the random map and the builders
// place them, standing on its first tile): the reach is measured from the
// middle of the footprint.
TEST_F(HeadlessGarrison, UnitsOrderedInFromAnySideGoIn)
{
    ZVComplexUnit* placed = Place(mPlayer, kTownCentreClass, mCentre->GetTileX() + 16, mCentre->GetTileY());
    ASSERT_NE(placed, nullptr);
    for (ZVComplexUnit* holder : {mCentre, placed}) {
        const int32_t side = holder->GetClass()->mTileSize, x0 = holder->GetTileX(), y0 = holder->GetTileY();
        struct Case {
            const char* side;
            int32_t x, y;
        };
        const Case cases[] = {
            {"east", x0 + side + 4, y0 + 1},
            {"south", x0 + 1, y0 + side + 4},
            {"west", x0 - 5, y0 + 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.side) + (holder == mCentre ? " of the town's centre" : " of the placed one"));
            const size_t before = holder->mCargo.size();
            ZVComplexUnit* u = Place(mPlayer, kVillagerClass, c.x, c.y);
            ASSERT_NE(u, nullptr);
            RunUntil([] { return false; }, 2);
            Send({Select({u}), new ZVMLoadTransport(holder->GetID())});
            RunUntil([&] { return holder->mCargo.size() > before; }, 1500);
            EXPECT_EQ(holder->mCargo.size(), before + 1);
            EXPECT_EQ(u->GetTile(), nullptr);
        }
    }
}

// A villager, a spearman and an archer ordered in walk to the town centre,
// go in and are off the map, counted in its room; let out, each stands on
// the ground beside its walls, idle, whole, and the room is free again.
TEST_F(HeadlessGarrison, AGarrisonFillsAndEmpties)
{
    std::vector<ZVComplexUnit*> units = PlaceWest({kVillagerClass, kSpearmanClass, kArcherClass}, 9);
    ASSERT_EQ(units.size(), 3u);
    RunUntil([] { return false; }, 2);
    OrderIn(units);
    for (ZVComplexUnit* u : units) {
        ASSERT_NE(u->GetCurrentGoal(), nullptr);
        EXPECT_EQ(u->GetCurrentGoal()->GetType(), kzvGoalLoadTransport);
    }
    const size_t ticks = RunUntil([&] { return mCentre->mCargo.size() == 3; }, 1500).size();
    EXPECT_GT(ticks, 20u) << "they walked in";
    ASSERT_EQ(mCentre->mCargo.size(), 3u);
    EXPECT_EQ(mCentre->mFreeCapacity, 12);
    for (ZVComplexUnit* u : units) {
        EXPECT_EQ(u->GetTile(), nullptr) << "inside, a unit is off the map";
        EXPECT_EQ(u->mHolder.Get(), mCentre);
        EXPECT_NE(std::find(mCentre->mCargo.begin(), mCentre->mCargo.end(), u), mCentre->mCargo.end());
    }
    // With every unit in, the town centre is back on its watch.
    RunUntil([&] { return mCentre->GetStateCode() == int32_t(kzvStateIdle); }, 50);
    EXPECT_EQ(mCentre->GetStateCode(), int32_t(kzvStateIdle));

    // The town's "let everyone out" order.
    Send({Select({mCentre}), new ZVMImmediateCargoUnload(kzvNoUnit, kzvNoUnit, 1)});
    EXPECT_TRUE(mCentre->mCargo.empty());
    EXPECT_EQ(mCentre->mFreeCapacity, 15);
    RunUntil([] { return false; }, 5);
    for (ZVComplexUnit* u : units) {
        ASSERT_NE(u->GetTile(), nullptr) << "out, the unit is on the map";
        EXPECT_EQ(u->mHolder.Get(), nullptr);
        const int32_t away = TilesFromCentre(*u);
        EXPECT_GE(away, 1) << "not inside the walls";
        EXPECT_LE(away, 3) << "beside them";
        EXPECT_EQ(u->mHitPoints, u->GetMaxHitPoints());
        EXPECT_EQ(u->GetStateCode(), int32_t(kzvStateIdle));
    }
    Release(units);
}

// A camera that follows a villager and turns with it follows it all the way
// to the town centre and lets go of it the moment it goes inside, not at its
// next update.
TEST_F(HeadlessGarrison, TheCameraLetsGoOfAUnitTheMomentItGoesInside)
{
    std::vector<ZVComplexUnit*> units = PlaceWest({kVillagerClass}, 6);
    ASSERT_EQ(units.size(), 1u);
    ZVComplexUnit* villager = units[0];
    RunUntil([] { return false; }, 2);
    ZVCameraControl& camera = gWorld.mCameraControl;
    camera.TrackUnit(villager, true, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(camera.GetTrackedUnit() == villager);
    OrderIn(units);
    size_t followed = 0, lost = 0;
    RunUntil(
        [&] {
            if (villager->mHolder.Get() != nullptr) return true;
            (camera.GetTrackedUnit() == villager ? followed : lost) += 1;
            return false;
        },
        1500);
    ASSERT_EQ(villager->mHolder.Get(), mCentre);
    EXPECT_GT(followed, 5u) << "it walked there";
    EXPECT_EQ(lost, 0u);
    EXPECT_TRUE(camera.GetTrackedUnit() == nullptr);
    EXPECT_FALSE(camera.FollowsUnit());
    Release(units);
}

// One unit let out through the garrison's list comes out beside the walls,
// the others stay in; a unit that is not inside is no order at all.
TEST_F(HeadlessGarrison, OneUnitLetOutStandsBesideTheWalls)
{
    std::vector<ZVComplexUnit*> units = PlaceWest({kVillagerClass, kSpearmanClass}, 6);
    ASSERT_EQ(units.size(), 2u);
    for (ZVComplexUnit* u : units) ASSERT_EQ(mCentre->LoadUnit(u, false, false), 0);
    RunUntil([] { return false; }, 1);
    Send({new ZVMImmediateCargoUnload(mCentre->GetID(), units[1]->GetID(), 0)});
    ASSERT_EQ(mCentre->mCargo.size(), 1u);
    EXPECT_EQ(mCentre->mCargo.front(), units[0]);
    ASSERT_NE(units[1]->GetTile(), nullptr);
    EXPECT_GE(TilesFromCentre(*units[1]), 1);
    EXPECT_LE(TilesFromCentre(*units[1]), 3);
    Send({new ZVMImmediateCargoUnload(mCentre->GetID(), units[1]->GetID(), 0)});
    EXPECT_EQ(mCentre->mCargo.size(), 1u);
    EXPECT_EQ(mCentre->mFreeCapacity, 14);
    Release(units);
}

// A full town centre takes no one more: the unit ordered in goes idle where
// its way ended, on the map, and the garrison is as it was.
TEST_F(HeadlessGarrison, AFullGarrisonRefusesOneMore)
{
    std::vector<ZVComplexUnit*> inside;
    for (int32_t i = 0; i < 15; ++i) {
        ZVComplexUnit* u = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 6 - i / 5, mCentre->GetTileY() + i % 5);
        ASSERT_NE(u, nullptr);
        u->Reference();
        inside.push_back(u);
        ASSERT_EQ(mCentre->LoadUnit(u, false, false), 0) << i;
    }
    EXPECT_EQ(mCentre->mFreeCapacity, 0);
    std::vector<ZVComplexUnit*> late = PlaceWest({kSpearmanClass}, 8);
    ASSERT_EQ(late.size(), 1u);
    RunUntil([] { return false; }, 2);
    OrderIn(late);
    const size_t ticks = RunUntil([&] { return late[0]->GetCurrentGoal() == nullptr; }, 1500).size();
    EXPECT_GT(ticks, 20u) << "it walked to the walls";
    EXPECT_EQ(late[0]->GetCurrentGoal(), nullptr);
    EXPECT_NE(late[0]->GetTile(), nullptr) << "left outside";
    EXPECT_EQ(late[0]->mHolder.Get(), nullptr);
    EXPECT_EQ(mCentre->mCargo.size(), 15u);
    EXPECT_EQ(mCentre->mFreeCapacity, 0);
    Release(late);
    Release(inside);
}

// A garrison tower that falls lets its garrison out beside it, alive; the
// town centre's garrison falls with it.
TEST_F(HeadlessGarrison, AFallenTowerLetsItsGarrisonOutAndAFallenTownCentreDoesNot)
{
    constexpr int32_t kGarrisonTowerClass = 39;
    ZVComplexUnit* tower = Place(mPlayer, kGarrisonTowerClass, mCentre->GetTileX() - 10, mCentre->GetTileY() + 8);
    ASSERT_NE(tower, nullptr);
    tower->Reference();
    std::vector<ZVComplexUnit*> inTower = PlaceWest({kSpearmanClass, kArcherClass}, 7);
    std::vector<ZVComplexUnit*> inCentre = PlaceWest({kVillagerClass}, 5);
    ASSERT_EQ(inTower.size(), 2u);
    ASSERT_EQ(inCentre.size(), 1u);
    RunUntil([] { return false; }, 1);
    for (ZVComplexUnit* u : inTower) ASSERT_EQ(tower->LoadUnit(u, false, false), 0);
    ASSERT_EQ(mCentre->LoadUnit(inCentre[0], false, false), 0);

    tower->Die(true, false, false, false, 0);
    RunUntil([] { return false; }, 2);
    for (ZVComplexUnit* u : inTower) {
        EXPECT_GT(u->mHitPoints, 0);
        ASSERT_NE(u->GetTile(), nullptr) << "out on the map";
        EXPECT_EQ(u->mHolder.Get(), nullptr);
        EXPECT_LE(std::abs(u->GetTileX() - tower->GetTileX()), 2);
        EXPECT_LE(std::abs(u->GetTileY() - tower->GetTileY()), 2);
    }
    EXPECT_TRUE(tower->mCargo.empty());

    mCentre->Die(true, false, false, false, 0);
    RunUntil([] { return false; }, 2);
    EXPECT_LE(inCentre[0]->mHitPoints, 0);
    EXPECT_TRUE(mCentre->mCargo.empty());
    Release(inTower);
    Release(inCentre);
    tower->ReleaseReference();
}

// Every way a holder leaves play lets its units out beside it or kills them,
// as its fall would: none stays off the map alive with no holder.
TEST_F(HeadlessGarrison, AHolderLeavingPlayLeavesNoUnitOffTheMap)
{
    constexpr int32_t kGarrisonTowerClass = 39;
    enum class Path { Deleted, NoHitPoints, LethalHit, Converted, Removed };
    struct Case {
        const char* name;
        int32_t holderClass;
        Path path;
        bool cargoLives;
    };
    const Case cases[] = {
        {"a tower deleted by its owner", kGarrisonTowerClass, Path::Deleted, true},
        {"a tower set to no hit points", kGarrisonTowerClass, Path::NoHitPoints, true},
        {"a tower's lethal hit", kGarrisonTowerClass, Path::LethalHit, true},
        {"a tower converted", kGarrisonTowerClass, Path::Converted, true},
        {"a tower taken out of the world", kGarrisonTowerClass, Path::Removed, false},
        {"a town centre deleted by its owner", kTownCentreClass, Path::Deleted, false},
        {"a town centre set to no hit points", kTownCentreClass, Path::NoHitPoints, false},
        {"a town centre's lethal hit", kTownCentreClass, Path::LethalHit, false},
        {"a town centre converted", kTownCentreClass, Path::Converted, true},
    };
    int32_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t x = mCentre->GetTileX() - 12 + 7 * (row % 3), y = mCentre->GetTileY() + 8 + 7 * (row / 3);
        ++row;
        ZVComplexUnit* holder = Place(mPlayer, c.holderClass, x, y);
        ASSERT_NE(holder, nullptr);
        holder->Reference();
        std::vector<ZVComplexUnit*> held;
        for (int32_t i = 0; i < 2; ++i) {
            ZVComplexUnit* u = Place(mPlayer, i == 0 ? kSpearmanClass : kVillagerClass, x - 2, y + 2 * i);
            ASSERT_NE(u, nullptr);
            u->Reference();
            held.push_back(u);
        }
        RunUntil([] { return false; }, 1);
        for (ZVComplexUnit* u : held) ASSERT_EQ(holder->LoadUnit(u, false, false), 0);
        ASSERT_EQ(holder->mCargo.size(), 2u);

        switch (c.path) {
        case Path::Deleted: Send({Select({holder}), new ZVMKillUnit(0)}); break;
        case Path::NoHitPoints: holder->SetHitPoints(0, true); break;
        case Path::LethalHit: holder->TakeDamage(nullptr, 100000, 0, false, false); break;
        case Path::Converted:
            ASSERT_NE(ZVUUConvertUnit(holder, mEnemy->GetPlayerNumber(), true, 1, 0), nullptr);
            break;
        case Path::Removed: mPlayer->QueueUnitRemoval(*holder, false); break;
        }
        RunUntil([] { return false; }, 2);

        EXPECT_TRUE(holder->mCargo.empty());
        for (ZVComplexUnit* u : held) {
            EXPECT_EQ(u->mHolder.Get(), nullptr);
            EXPECT_EQ(u->mHitPoints > 0, c.cargoLives);
            EXPECT_EQ(u->GetOwner(), mPlayer);
            if (u->mHitPoints <= 0) continue;
            ASSERT_NE(u->GetTile(), nullptr) << "out on the map";
            EXPECT_LE(std::abs(u->GetTileX() - x), 3);
            EXPECT_LE(std::abs(u->GetTileY() - y), 3);
        }
        Release(held);
        holder->ReleaseReference();
    }
}

// Saved with two units inside and one on its way in, the game loads with
// the same garrison held off the map and the walker still going in; the
// garrison then comes out as before.
TEST_F(HeadlessGarrison, AGarrisonIsSavedAndLoaded)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    std::vector<ZVComplexUnit*> units = PlaceWest({kVillagerClass, kSpearmanClass, kArcherClass}, 12);
    ASSERT_EQ(units.size(), 3u);
    for (size_t i = 0; i < 2; ++i) ASSERT_EQ(mCentre->LoadUnit(units[i], false, false), 0);
    RunUntil([] { return false; }, 2);
    OrderIn({units[2]});
    RunUntil([] { return false; }, 5);
    ASSERT_NE(units[2]->GetTile(), nullptr) << "still on its way";
    std::vector<uint32_t> held;
    for (ZVComplexUnit* u : mCentre->mCargo) held.push_back(u->GetID());
    const uint32_t walker = units[2]->GetID(), centre = mCentre->GetID();
    Release(units);
    ASSERT_EQ(ZVSaveGame(UWideString("garrison.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("garrison.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    mCentre = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centre));
    ASSERT_NE(mCentre, nullptr);
    std::vector<uint32_t> loaded;
    for (ZVComplexUnit* u : mCentre->mCargo) {
        loaded.push_back(u->GetID());
        EXPECT_EQ(u->GetTile(), nullptr);
        EXPECT_EQ(u->mHolder.Get(), mCentre);
    }
    EXPECT_EQ(loaded, held);
    EXPECT_EQ(mCentre->mFreeCapacity, 13);
    auto* in = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(walker));
    ASSERT_NE(in, nullptr);
    ASSERT_NE(in->GetCurrentGoal(), nullptr);
    EXPECT_EQ(in->GetCurrentGoal()->GetType(), kzvGoalLoadTransport);
    RunUntil([&] { return mCentre->mCargo.size() == 3; }, 1500);
    EXPECT_EQ(mCentre->mCargo.size(), 3u) << "the walker went in after the load";
    EXPECT_EQ(mCentre->mFreeCapacity, 12);
    Send({Select({mCentre}), new ZVMImmediateCargoUnload(kzvNoUnit, kzvNoUnit, 1)});
    EXPECT_TRUE(mCentre->mCargo.empty());
    End();
    gSaveLoadThreadManager.Stop();
}

// Rung with room for three, the town bell calls in the three nearest free
// villagers within its reach; one farther within reach and one out of it
// stay at what they do. Silenced, everyone inside comes out beside the
// walls again.
TEST_F(HeadlessGarrison, TheTownBellCallsTheNearestVillagersInAndLetsThemOut)
{
    std::vector<ZVComplexUnit*> soldiers;
    for (int32_t i = 0; i < 12; ++i) {
        ZVComplexUnit* s = Place(mPlayer, kSpearmanClass, mCentre->GetTileX() + 8, mCentre->GetTileY() - 6 + i);
        ASSERT_NE(s, nullptr);
        s->Reference();
        soldiers.push_back(s);
        ASSERT_EQ(mCentre->LoadUnit(s, false, false), 0);
    }
    ASSERT_EQ(mCentre->mFreeCapacity, 3);
    // Tiles west of the town centre's tile: 3, 4, 5 and 6 near, 20 far.
    std::vector<ZVComplexUnit*> villagers;
    for (int32_t d : {4, 3, 6, 5, 20}) {
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - d, mCentre->GetTileY());
        ASSERT_NE(v, nullptr);
        v->Reference();
        villagers.push_back(v);
    }
    RunUntil([] { return false; }, 2);
    mCentre->RingTownBell(true);
    EXPECT_EQ(mCentre->mTownBellRung, 1);
    const auto called = [](const ZVComplexUnit* v) {
        return v->GetCurrentGoal() != nullptr && v->GetCurrentGoal()->GetType() == kzvGoalLoadTransport;
    };
    const std::vector<bool> expected{true, true, false, true, false};
    for (size_t i = 0; i < villagers.size(); ++i) EXPECT_EQ(called(villagers[i]), expected[i]) << i;
    RunUntil([&] { return mCentre->mCargo.size() == 15; }, 1500);
    ASSERT_EQ(mCentre->mCargo.size(), 15u);
    for (size_t i = 0; i < villagers.size(); ++i)
        EXPECT_EQ(villagers[i]->mHolder.Get() == mCentre, expected[i]) << i;
    // Rung again while full, it calls no one more.
    mCentre->RingTownBell(true);
    EXPECT_FALSE(called(villagers[2]));

    mCentre->RingTownBell(false);
    EXPECT_EQ(mCentre->mTownBellRung, 0);
    EXPECT_TRUE(mCentre->mCargo.empty());
    EXPECT_EQ(mCentre->mFreeCapacity, 15);
    RunUntil([] { return false; }, 2);
    for (ZVComplexUnit* u : villagers) {
        ASSERT_NE(u->GetTile(), nullptr);
        EXPECT_GE(TilesFromCentre(*u), 1);
    }
    for (ZVComplexUnit* u : soldiers) EXPECT_NE(u->GetTile(), nullptr);
    Release(villagers);
    Release(soldiers);
}

// The town centre's two bell commands, as its panel's buttons send them:
// the research order of the command's technology for the selected centre.
constexpr int32_t kRingTownBell = 6186, kSilenceTownBell = 6187;

// Rung from its panel, the bell calls the villagers near the town centre
// in, not one beyond its reach nor a soldier; silenced, it lets them out
// beside the walls. The order runs through the message layer, as every
// command does.
TEST_F(HeadlessGarrison, TheTownBellCommandCallsTheVillagersNearInAndTheSecondLetsThemOut)
{
    for (int32_t command : {kRingTownBell, kSilenceTownBell})
        EXPECT_TRUE(ZVSelectedGroup::OffersAbility(*mCentre, command)) << command << ": on the town centre's panel";
    std::vector<ZVComplexUnit*> near = PlaceWest({kVillagerClass, kVillagerClass, kVillagerClass}, 5);
    std::vector<ZVComplexUnit*> others = PlaceWest({kSpearmanClass}, 3);
    ZVComplexUnit* far = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 24, mCentre->GetTileY());
    ASSERT_TRUE(near.size() == 3u && others.size() == 1u && far != nullptr);
    far->Reference();
    others.push_back(far);
    RunUntil([] { return false; }, 2);

    Send({Select({mCentre}), new ZVMResearchTechnology(mCentre->GetID(), uint32_t(kRingTownBell), 0)});
    EXPECT_EQ(mCentre->mTownBellRung, 1);
    EXPECT_EQ(mCentre->mModes.mModeOn, 1);
    RunUntil([&] { return mCentre->mCargo.size() == near.size(); }, 1500);
    ASSERT_EQ(mCentre->mCargo.size(), near.size());
    for (ZVComplexUnit* u : near) {
        EXPECT_EQ(u->mHolder.Get(), mCentre);
        EXPECT_EQ(u->GetTile(), nullptr) << "inside, off the map";
    }
    for (ZVComplexUnit* u : others) {
        EXPECT_EQ(u->mHolder.Get(), nullptr);
        EXPECT_NE(u->GetTile(), nullptr);
        const ZVUnitGoal* g = u->GetCurrentGoal();
        EXPECT_TRUE(g == nullptr || g->GetType() != kzvGoalLoadTransport) << "not called in";
    }

    Send({Select({mCentre}), new ZVMResearchTechnology(mCentre->GetID(), uint32_t(kSilenceTownBell), 0)});
    EXPECT_EQ(mCentre->mTownBellRung, 0);
    EXPECT_EQ(mCentre->mModes.mModeOn, 0);
    EXPECT_TRUE(mCentre->mCargo.empty());
    EXPECT_EQ(mCentre->mFreeCapacity, 15);
    RunUntil([] { return false; }, 2);
    for (ZVComplexUnit* u : near) {
        ASSERT_NE(u->GetTile(), nullptr) << "out on the map";
        EXPECT_EQ(u->mHolder.Get(), nullptr);
        EXPECT_GE(TilesFromCentre(*u), 1);
        EXPECT_LE(TilesFromCentre(*u), 3);
    }
    Release(near);
    Release(others);
}

// A building still being built keeps the bell's mode but calls no one.
TEST_F(HeadlessGarrison, AnUnfinishedTownCentreRingsNoBell)
{
    ZVComplexUnit* site = Place(mPlayer, kTownCentreClass, mCentre->GetTileX() + 16, mCentre->GetTileY());
    ASSERT_NE(site, nullptr);
    site->mConstructionComplete = 0;
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, site->GetTileX() - 3, site->GetTileY());
    ASSERT_NE(villager, nullptr);
    RunUntil([] { return false; }, 2);
    Send({Select({site}), new ZVMResearchTechnology(site->GetID(), uint32_t(kRingTownBell), 0)});
    EXPECT_EQ(site->mModes.mModeOn, 1);
    EXPECT_EQ(site->mTownBellRung, 0);
    const ZVUnitGoal* g = villager->GetCurrentGoal();
    EXPECT_TRUE(g == nullptr || g->GetType() != kzvGoalLoadTransport);
}

// Rung, the game is saved with the villagers inside and one still on its
// way; loaded, it goes on as the unbroken game, through the silencing and
// the walk back out: every villager is where and as it was on every tick,
// and the checksums agree.
TEST_F(HeadlessGarrison, ABellRungGameSavedWithTheVillagersInsideGoesOnAsTheUnbrokenOne)
{
    constexpr uint32_t kBeforeSilence = 6, kAfterSilence = 60;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    std::vector<ZVComplexUnit*> units = PlaceWest({kVillagerClass, kVillagerClass}, 4);
    std::vector<ZVComplexUnit*> walker = PlaceWest({kVillagerClass}, 7);
    ASSERT_TRUE(units.size() == 2u && walker.size() == 1u);
    std::vector<uint32_t> ids;
    for (const ZVComplexUnit* u : units) ids.push_back(u->GetID());
    ids.push_back(walker[0]->GetID());
    const uint32_t centre = mCentre->GetID();
    RunUntil([] { return false; }, 2);
    Send({Select({mCentre}), new ZVMResearchTechnology(centre, uint32_t(kRingTownBell), 0)});
    RunUntil([&] { return mCentre->mCargo.size() == 2; }, 1500);
    ASSERT_EQ(mCentre->mCargo.size(), 2u) << "the near ones are in";
    ASSERT_EQ(walker[0]->mHolder.Get(), nullptr) << "one still on its way";
    Release(units);
    Release(walker);
    ASSERT_EQ(ZVSaveGame(UWideString("bell.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);

    // Each villager on a tick: its tile, its holder, its state and goal.
    const auto line = [&]() {
        std::ostringstream out;
        for (uint32_t id : ids) {
            const auto* u = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
            if (u == nullptr) {
                out << "gone; ";
                continue;
            }
            const ZVUnitGoal* g = u->GetCurrentGoal();
            out << u->GetTileX() << "," << u->GetTileY() << " in " << (u->mHolder.Get() != nullptr) << " state "
                << u->GetStateCode() << " goal " << (g != nullptr ? int(g->GetType()) : -1) << "; ";
        }
        return out.str();
    };
    const auto play = [&](std::vector<std::string>& lines, std::vector<uint32_t>& sums) {
        for (uint32_t t = 0; t < kBeforeSilence; ++t) {
            const std::vector<uint32_t> s = RunUntil([] { return false; }, 1);
            sums.insert(sums.end(), s.begin(), s.end());
            lines.push_back(line());
        }
        auto* building = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centre));
        ASSERT_NE(building, nullptr);
        Send({Select({building}), new ZVMResearchTechnology(centre, uint32_t(kSilenceTownBell), 0)});
        lines.push_back(line());
        for (uint32_t t = 0; t < kAfterSilence; ++t) {
            const std::vector<uint32_t> s = RunUntil([] { return false; }, 1);
            sums.insert(sums.end(), s.begin(), s.end());
            lines.push_back(line());
        }
    };
    std::vector<std::string> unbrokenLines, loadedLines;
    std::vector<uint32_t> unbrokenSums, loadedSums;
    play(unbrokenLines, unbrokenSums);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(mCentre->mCargo.empty());
    EXPECT_NE(unbrokenLines.back().find(" in 0"), std::string::npos);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("bell.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    mCentre = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centre));
    ASSERT_NE(mCentre, nullptr);
    EXPECT_EQ(mCentre->mTownBellRung, 1);
    EXPECT_EQ(mCentre->mCargo.size(), 2u);
    play(loadedLines, loadedSums);
    ASSERT_FALSE(HasFatalFailure());
    const auto split = std::mismatch(loadedLines.begin(), loadedLines.end(), unbrokenLines.begin());
    if (split.first != loadedLines.end())
        ADD_FAILURE() << "at line " << (split.first - loadedLines.begin()) << ":\nloaded   " << *split.first
                      << "\nunbroken " << *split.second;
    EXPECT_EQ(loadedSums, unbrokenSums);
    EXPECT_TRUE(mCentre->mCargo.empty());
    End();
    gSaveLoadThreadManager.Stop();
}

// A villager picking berries, ordered into the town centre and let out
// again, goes back to the bush it left.
TEST_F(HeadlessGarrison, AVillagerLetOutGoesBackToItsWork)
{
    constexpr int32_t kBerryClass = 15;
    const int32_t x0 = mCentre->GetTileX() - 3, y0 = mCentre->GetTileY() - 2;
    ZVComplexUnit* bush = Place(gWorld.GetPlayer(0), kBerryClass, x0 - 6, y0 - 3);
    std::vector<ZVComplexUnit*> units = PlaceWest({kVillagerClass}, 3);
    ASSERT_TRUE(bush != nullptr && units.size() == 1u);
    ZVComplexUnit* villager = units[0];
    bush->mResourceAmount = 100;
    RunUntil([] { return false; }, 2);
    Send({Select({villager}), new ZVMGatherResource(bush->GetID(), 0)});
    RunUntil([&] { return villager->mResourceAmount > 0; }, 600);
    ASSERT_GT(villager->mResourceAmount, 0) << "it went to work";
    OrderIn({villager});
    EXPECT_EQ(villager->mLastWorkTarget.Get(), bush) << "the work it left";
    RunUntil([&] { return villager->mHolder.Get() == mCentre; }, 1500);
    ASSERT_EQ(villager->mHolder.Get(), mCentre);
    Send({Select({mCentre}), new ZVMImmediateCargoUnload(kzvNoUnit, kzvNoUnit, 1)});
    ASSERT_NE(villager->GetTile(), nullptr);
    ASSERT_NE(villager->GetCurrentGoal(), nullptr) << "state " << villager->GetStateCode();
    EXPECT_EQ(villager->GetCurrentGoal()->GetType(), kzvGoalGather);
    EXPECT_EQ(villager->GetCurrentGoal()->GetWorkTarget(), bush);
    Release(units);
}

// A villager in the town centre whose last work site has left the game
// (the bush it picked from taken out with food still on it), saved in that
// state, let out and then ordered back to work: a loaded game cannot find
// the bush, so the unbroken game must not send it back there either. Both
// games go on alike, tick by tick.
TEST_F(HeadlessGarrison, AVillagerWhoseWorkSiteLeftTheGameGoesOnAsTheLoadedGame)
{
    constexpr int32_t kBerryClass = 15;
    constexpr uint32_t kAfter = 80;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const int32_t x0 = mCentre->GetTileX() - 3, y0 = mCentre->GetTileY() - 2;
    ZVComplexUnit* bush = Place(gWorld.GetPlayer(0), kBerryClass, x0 - 6, y0 - 3);
    std::vector<ZVComplexUnit*> units = PlaceWest({kVillagerClass}, 3);
    ASSERT_TRUE(bush != nullptr && units.size() == 1u);
    ZVComplexUnit* villager = units[0];
    const uint32_t villagerId = villager->GetID(), centre = mCentre->GetID();
    bush->mResourceAmount = 100;
    RunUntil([] { return false; }, 2);
    Send({Select({villager}), new ZVMGatherResource(bush->GetID(), 0)});
    RunUntil([&] { return villager->mResourceAmount > 0; }, 600);
    ASSERT_GT(villager->mResourceAmount, 0) << "it went to work";
    OrderIn({villager});
    RunUntil([&] { return villager->mHolder.Get() == mCentre; }, 1500);
    ASSERT_EQ(villager->mHolder.Get(), mCentre);
    ASSERT_EQ(villager->mLastWorkTarget.Get(), bush) << "the work it left";
    bush->GetOwner()->QueueUnitRemoval(*bush, false);
    RunUntil([] { return false; }, 1);
    ASSERT_FALSE(bush->GetIsValid()) << "the bush is out of the game";
    ASSERT_EQ(villager->mLastWorkTarget.Get(), bush) << "the record still holds it";
    EXPECT_EQ(ZVLastWorkSite(*villager), nullptr) << "a work site out of the game is none";
    Release(units);
    ASSERT_EQ(ZVSaveGame(UWideString("site.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);

    // The villager on a tick: its tile, its holder, its state and its goal.
    const auto line = [&]() {
        const auto* u = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(villagerId));
        if (u == nullptr) return std::string("gone");
        std::ostringstream out;
        const ZVUnitGoal* g = u->GetCurrentGoal();
        out << u->GetTileX() << "," << u->GetTileY() << " in " << (u->mHolder.Get() != nullptr) << " state "
            << u->GetStateCode() << " goal " << (g != nullptr ? int(g->GetType()) : -1);
        return out.str();
    };
    const auto play = [&](std::vector<std::string>& lines, std::vector<uint32_t>& sums) {
        auto* building = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centre));
        ASSERT_NE(building, nullptr);
        Send({Select({building}), new ZVMImmediateCargoUnload(kzvNoUnit, kzvNoUnit, 1)});
        lines.push_back(line());
        for (uint32_t t = 0; t < kAfter; ++t) {
            if (t == 4) {
                auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(villagerId));
                ASSERT_NE(u, nullptr);
                Send({Select({u}), new ZVMReturnToWork()});
                lines.push_back(line());
            }
            const std::vector<uint32_t> s = RunUntil([] { return false; }, 1);
            sums.insert(sums.end(), s.begin(), s.end());
            lines.push_back(line());
        }
    };
    std::vector<std::string> unbrokenLines, loadedLines;
    std::vector<uint32_t> unbrokenSums, loadedSums;
    play(unbrokenLines, unbrokenSums);
    ASSERT_FALSE(HasFatalFailure());
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("site.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    mCentre = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centre));
    ASSERT_TRUE(mPlayer != nullptr && mCentre != nullptr);
    const auto* loaded = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(villagerId));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mLastWorkTarget.Get(), nullptr) << "the loaded game cannot find the bush";
    play(loadedLines, loadedSums);
    ASSERT_FALSE(HasFatalFailure());
    const auto split = std::mismatch(loadedLines.begin(), loadedLines.end(), unbrokenLines.begin());
    if (split.first != loadedLines.end())
        ADD_FAILURE() << "at line " << (split.first - loadedLines.begin()) << ":\nloaded   " << *split.first
                      << "\nunbroken " << *split.second;
    EXPECT_EQ(loadedSums, unbrokenSums) << Parting(loadedSums, unbrokenSums);
    End();
    gSaveLoadThreadManager.Stop();
}

// ---- the shared garrison of linked fortresses ----

namespace {

// The town centre's class made a fortress of a shared garrison for the
// test (the sample data has none), a second one placed beside the first,
// and the owner's shared room set.
class HeadlessSharedGarrison : public HeadlessGarrison {
protected:
    void SetUp() override
    {
        HeadlessGarrison::SetUp();
        if (HasFatalFailure()) return;
        mClass = const_cast<ZVUnitClass*>(mCentre->GetClass());
        mClass->mClassFlags.Set(37);
        mWasGarrisonBuilding = mClass->IsInUnitSet(223);
        mClass->mUnitSetBits.Set(223);
        ASSERT_TRUE(mClass->IsInUnitSet(223)) << "a garrison building";
        mPlayer->mValues.mHousedPopulation = kRoom;
        mSecond = Place(mPlayer, kTownCentreClass, mCentre->GetTileX() + 16, mCentre->GetTileY());
        ASSERT_NE(mSecond, nullptr);
        mSecond->Reference();
        RunUntil([] { return false; }, 1);
    }
    void TearDown() override
    {
        if (mSecond != nullptr) mSecond->ReleaseReference();
        if (mClass != nullptr) {
            mClass->mClassFlags.Clear(37);
            if (!mWasGarrisonBuilding) mClass->mUnitSetBits.Clear(223);
        }
        HeadlessGarrison::TearDown();
    }
    static int32_t PopulationOf(const ZVComplexUnit& u) { return u.GetStats()->mPopulation; }
    bool Listed(const ZVComplexUnit* u) const
    {
        const std::vector<RTSUnit*>& list = mPlayer->GetSharedGarrison();
        return std::find(list.begin(), list.end(), u) != list.end();
    }
    // Units west of the second fortress, loaded into it.
    std::vector<ZVComplexUnit*> LoadIntoSecond(const std::vector<int32_t>& classes)
    {
        std::vector<ZVComplexUnit*> out;
        for (size_t i = 0; i < classes.size(); ++i) {
            ZVComplexUnit* u = Place(mPlayer, classes[i], mSecond->GetTileX() - 3, mSecond->GetTileY() + int32_t(2 * i));
            EXPECT_NE(u, nullptr);
            if (u == nullptr) continue;
            u->Reference();
            out.push_back(u);
        }
        RunUntil([] { return false; }, 1);
        for (ZVComplexUnit* u : out) EXPECT_EQ(mSecond->LoadUnit(u, false, false), 0);
        return out;
    }
    const ZVPPlayerEvent* LocatedEvent(int32_t textId) const
    {
        const UWideString text = ZVPlayerText(textId);
        for (const ZVPPlayerEvent* e : mPlayer->mEvents.mLocatedEvents)
            if (e->mType == 2 && e->mText == text) return e;
        return nullptr;
    }

    static constexpr int32_t kRoom = 10;
    ZVUnitClass* mClass = nullptr;
    bool mWasGarrisonBuilding = false;
    ZVComplexUnit* mSecond = nullptr;
};

} // namespace

// Going in, a unit joins the owner's shared garrison and takes its
// population from the shared room; coming out or dying inside gives it
// back. A unit whose room the shared garrison lacks stays out, whatever
// room the fortress itself has.
TEST_F(HeadlessSharedGarrison, AUnitGoingInJoinsTheSharedGarrisonAndLeavingGivesTheRoomBack)
{
    std::vector<ZVComplexUnit*> units = LoadIntoSecond({kSpearmanClass, kArcherClass});
    ASSERT_EQ(units.size(), 2u);
    const int32_t taken = PopulationOf(*units[0]) + PopulationOf(*units[1]);
    ASSERT_GT(taken, 0);
    EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), kRoom - taken);
    EXPECT_TRUE(Listed(units[0]) && Listed(units[1]));

    ASSERT_TRUE(mSecond->UnloadCargoUnitByPointer(units[0]));
    EXPECT_FALSE(Listed(units[0]));
    EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), kRoom - PopulationOf(*units[1]));
    units[1]->Die(true, false, false, false, 0);
    RunUntil([] { return false; }, 2);
    EXPECT_FALSE(Listed(units[1])) << "a unit dying inside leaves the list";
    EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), kRoom);

    mPlayer->mValues.mHousedPopulation = 0;
    EXPECT_GT(mSecond->mFreeCapacity, 0);
    EXPECT_EQ(mSecond->LoadUnit(units[0], false, false), 7) << "the shared room is asked";
    EXPECT_EQ(units[0]->mHolder.Get(), nullptr);
    EXPECT_FALSE(Listed(units[0]));
    Release(units);
}

// A held unit's stay timer runs down with the ticks; at 0 the unit comes
// out beside the walls and leaves the shared garrison.
TEST_F(HeadlessSharedGarrison, TheStayTimerLetsTheUnitOutAtZero)
{
    std::vector<ZVComplexUnit*> units = LoadIntoSecond({kSpearmanClass});
    ASSERT_EQ(units.size(), 1u);
    ZVComplexUnit* u = units[0];
    u->mCargoEjectTimer = 500;
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(u->mHolder.Get(), mSecond) << "still inside";
    EXPECT_GT(u->mCargoEjectTimer, 0);
    EXPECT_LT(u->mCargoEjectTimer, 500);
    RunUntil([&] { return u->mHolder.Get() == nullptr; }, 100);
    EXPECT_EQ(u->mHolder.Get(), nullptr);
    ASSERT_NE(u->GetTile(), nullptr);
    EXPECT_EQ(u->mCargoEjectTimer, -1);
    EXPECT_FALSE(Listed(u));
    EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), kRoom);
    Release(units);
}

// A falling fortress hands its units to the owner's other garrison building
// when it has room; when it has none they come out alive beside the fallen
// walls. Either way the shared garrison keeps count.
TEST_F(HeadlessSharedGarrison, AFallingFortressMovesItsUnitsOnOrLetsThemOut)
{
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "the town centre has room" : "the town centre is full");
        ZVComplexUnit* fortress =
            Place(mPlayer, kTownCentreClass, mCentre->GetTileX() - 14, mCentre->GetTileY() + (room ? 8 : 16));
        ASSERT_NE(fortress, nullptr);
        fortress->Reference();
        std::swap(fortress, mSecond);
        std::vector<ZVComplexUnit*> units = LoadIntoSecond({kSpearmanClass, kArcherClass});
        std::swap(fortress, mSecond);
        ASSERT_EQ(units.size(), 2u);
        const int32_t free = mCentre->mFreeCapacity;
        // The other one placed is full in both cases: only the town's own
        // centre may take them.
        mSecond->mFreeCapacity = 0;
        if (!room) mCentre->mFreeCapacity = 0;

        fortress->Die(true, false, false, false, 0);
        RunUntil([] { return false; }, 2);
        EXPECT_TRUE(fortress->mCargo.empty());
        for (ZVComplexUnit* u : units) {
            EXPECT_GT(u->mHitPoints, 0);
            EXPECT_EQ(u->GetOwner(), mPlayer);
            if (room) {
                EXPECT_EQ(u->mHolder.Get(), mCentre);
                EXPECT_EQ(u->GetTile(), nullptr);
                EXPECT_TRUE(Listed(u));
            } else {
                EXPECT_EQ(u->mHolder.Get(), nullptr);
                ASSERT_NE(u->GetTile(), nullptr) << "out on the map";
                EXPECT_LE(std::abs(u->GetTileX() - fortress->GetTileX()), 6);
                EXPECT_LE(std::abs(u->GetTileY() - fortress->GetTileY()), 6);
                EXPECT_FALSE(Listed(u));
            }
        }
        if (room) {
            EXPECT_EQ(mCentre->mFreeCapacity, free - mCentre->GetCargoSizeIn(*units[0]) - mCentre->GetCargoSizeIn(*units[1]));
            for (ZVComplexUnit* u : units) ASSERT_TRUE(mCentre->UnloadCargoUnitByPointer(u));
        }
        mCentre->mFreeCapacity = free;
        mSecond->mFreeCapacity = 15;
        EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), kRoom);
        Release(units);
        fortress->ReleaseReference();
    }
}

// A unit of the shared garrison let out at a fortress (the cargo bar's
// immediate unload) walks through the garrison: held in another garrison
// building it moves to that fortress, its room is given back at once, and
// it comes out beside the fortress's walls when its re-entry delay (100 ms
// for each tile of the map's width) has run down. Asked again on its way,
// nothing changes; a unit in no garrison building is refused.
TEST_F(HeadlessSharedGarrison, AUnitLetOutAtAFortressWalksThroughTheGarrisonAndComesOutThere)
{
    std::vector<ZVComplexUnit*> units = LoadIntoSecond({kSpearmanClass, kArcherClass});
    ASSERT_EQ(units.size(), 2u);
    ZVComplexUnit* walker = units[0];
    ZVComplexUnit* stayer = units[1];
    const uint32_t delay = mPlayer->GetReentryDelay();
    ASSERT_GT(delay, 0u);
    Send({new ZVMImmediateCargoUnload(mCentre->GetID(), walker->GetID(), 0)});
    EXPECT_EQ(walker->mHolder.Get(), mCentre) << "handed to the fortress it leaves by";
    EXPECT_LE(walker->mCargoEjectTimer, int32_t(delay));
    EXPECT_GE(walker->mCargoEjectTimer, int32_t(delay) - 100) << "the delay, less the order's tick";
    EXPECT_FALSE(Listed(walker));
    EXPECT_TRUE(Listed(stayer));
    EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), kRoom - PopulationOf(*stayer));

    // On its way: a second order changes nothing.
    walker->mCargoEjectTimer = 300;
    Send({new ZVMImmediateCargoUnload(mCentre->GetID(), walker->GetID(), 0)});
    EXPECT_LE(walker->mCargoEjectTimer, 300);
    EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), kRoom - PopulationOf(*stayer));
    RunUntil([&] { return walker->mHolder.Get() == nullptr; }, 100);
    ASSERT_EQ(walker->mHolder.Get(), nullptr);
    ASSERT_NE(walker->GetTile(), nullptr);
    EXPECT_LE(std::abs(walker->GetTileX() - mCentre->GetTileX()), 6);
    EXPECT_LE(std::abs(walker->GetTileY() - mCentre->GetTileY()), 6);
    EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), kRoom - PopulationOf(*stayer));

    // Let out at another player's fortress: refused, the unit stays where
    // it is housed.
    ZVComplexUnit* foreign = Place(mEnemy, kTownCentreClass, mCentre->GetTileX(), mCentre->GetTileY() + 16);
    ASSERT_NE(foreign, nullptr);
    Send({new ZVMImmediateCargoUnload(foreign->GetID(), stayer->GetID(), 0)});
    EXPECT_FALSE(mPlayer->ReleaseFromFortress(*foreign, *stayer));
    EXPECT_EQ(stayer->mHolder.Get(), mSecond) << "not handed to a foreign fortress";
    EXPECT_EQ(stayer->mCargoEjectTimer, -1);
    EXPECT_TRUE(Listed(stayer));

    // Let out at the building that holds it: it stays until its delay ends.
    Send({new ZVMImmediateCargoUnload(mSecond->GetID(), stayer->GetID(), 0)});
    EXPECT_EQ(stayer->mHolder.Get(), mSecond);
    EXPECT_LE(stayer->mCargoEjectTimer, int32_t(delay));
    EXPECT_GE(stayer->mCargoEjectTimer, int32_t(delay) - 100) << "the delay, less the order's tick";
    EXPECT_FALSE(Listed(stayer));
    EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), kRoom);

    // A unit out on the map is in no garrison building: refused.
    mPlayer->mEvents.Clear();
    EXPECT_FALSE(mPlayer->ReleaseFromFortress(*mCentre, *walker));
    EXPECT_EQ(walker->mHolder.Get(), nullptr);
    EXPECT_EQ(walker->mCargoEjectTimer, -1);
    while (!mSecond->mCargo.empty()) ASSERT_TRUE(mSecond->UnloadCargoUnitByPointer(mSecond->mCargo.back()));
    Release(units);
}

// Unloading all from a fortress of the shared garrison offers each unit to
// the owner's other garrison buildings; when one finds no room it stays, and
// the owner is told at the fortress's tile.
TEST_F(HeadlessSharedGarrison, UnloadingAllHandsTheUnitsToTheOtherGarrisonBuildings)
{
    std::vector<ZVComplexUnit*> units = LoadIntoSecond({kSpearmanClass, kArcherClass});
    ASSERT_EQ(units.size(), 2u);
    const int32_t free = mCentre->mFreeCapacity;
    mCentre->mFreeCapacity = mCentre->GetCargoSizeIn(*units[0]); // room for the first only
    mSecond->UnloadAll(mSecond->GetTileX(), mSecond->GetTileY());
    EXPECT_EQ(units[0]->mHolder.Get(), mCentre);
    EXPECT_EQ(units[1]->mHolder.Get(), mSecond) << "no room for it";
    EXPECT_TRUE(Listed(units[0]) && Listed(units[1]));
    const ZVPPlayerEvent* told = LocatedEvent(31801);
    EXPECT_NE(told, nullptr);
    if (told != nullptr) {
        EXPECT_EQ(told->mTile1, (ZVTilePosition{mSecond->GetTileX(), mSecond->GetTileY()}));
    }

    mPlayer->mEvents.Clear();
    mCentre->mFreeCapacity = free;
    mSecond->UnloadAll(mSecond->GetTileX(), mSecond->GetTileY());
    EXPECT_TRUE(mSecond->mCargo.empty());
    EXPECT_EQ(units[1]->mHolder.Get(), mCentre);
    EXPECT_EQ(LocatedEvent(31801), nullptr) << "all were placed";
    Send({Select({mCentre}), new ZVMImmediateCargoUnload(kzvNoUnit, kzvNoUnit, 1)});
    Release(units);
}

// Saved with units in two fortresses of the shared garrison, the game
// loads with the same shared list and room.
TEST_F(HeadlessSharedGarrison, TheSharedGarrisonIsSavedAndLoaded)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    std::vector<ZVComplexUnit*> units = LoadIntoSecond({kSpearmanClass, kArcherClass});
    std::vector<ZVComplexUnit*> inCentre = PlaceWest({kVillagerClass}, 6);
    ASSERT_EQ(units.size(), 2u);
    ASSERT_EQ(inCentre.size(), 1u);
    ASSERT_EQ(mCentre->LoadUnit(inCentre[0], false, false), 0);
    std::vector<uint32_t> listed;
    for (const RTSUnit* u : mPlayer->GetSharedGarrison()) listed.push_back(u->GetID());
    ASSERT_EQ(listed.size(), 3u);
    const int32_t room = mPlayer->GetSharedGarrisonRoom();
    Release(units);
    Release(inCentre);
    ASSERT_EQ(ZVSaveGame(UWideString("shared.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mSecond->ReleaseReference();
    mSecond = nullptr;
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("shared.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    std::vector<uint32_t> loaded;
    for (const RTSUnit* u : mPlayer->GetSharedGarrison()) loaded.push_back(u->GetID());
    EXPECT_EQ(loaded, listed);
    EXPECT_EQ(mPlayer->GetSharedGarrisonRoom(), room);
    for (const RTSUnit* u : mPlayer->GetSharedGarrison())
        EXPECT_NE(dynamic_cast<const ZVComplexUnit*>(u)->mHolder.Get(), nullptr);
    End();
    gSaveLoadThreadManager.Stop();
}

// ---- garrison upgrades ----

namespace {

constexpr int32_t kGarrisonTowerClass = 39, kWatchTowerClass = 4, kTallerTowersNode = 7151;
constexpr size_t kTowerSightEvent = 105, kUpgradeEffect = 1999, kUpgradeEpochsEntry = 96;
constexpr int32_t kUpgradeEpochs = 2, kPickedUpLoadableUnits = 12003;

// The garrison tower given the node of a technology whose research event
// names the watch tower, first, as the class upgraded to (no building of
// the sample data upgrades), spearmen that may garrison, and the world
// table's wait set to two epochs.
class HeadlessGarrisonUpgrade : public HeadlessGarrison {
protected:
    void SetUp() override
    {
        HeadlessGarrison::SetUp();
        if (HasFatalFailure()) return;
        for (size_t i = 0; i < gTechTables.GetEventCount(); ++i) {
            ZVEvent e;
            gTechTables.GetEvent(i, e);
            mEvents.push_back(e);
        }
        for (size_t i = 0; i < gTechTables.GetEffectCount(); ++i) {
            ZVEffectRecord r;
            gTechTables.GetEffect(i, r);
            mEffects.push_back(r);
        }
        ASSERT_TRUE(mEvents.size() > kTowerSightEvent && mEffects.size() > kUpgradeEffect);
        std::vector<ZVEvent> events = mEvents;
        std::vector<ZVEffectRecord> effects = mEffects;
        effects[kUpgradeEffect] = ZVEffectRecord();
        effects[kUpgradeEffect].SetInt(ZVEffectField::kClass, kGarrisonTowerClass);
        effects[kUpgradeEffect].SetInt(ZVEffectField::kSecondClass, kWatchTowerClass);
        events[kTowerSightEvent].mEffects.insert(events[kTowerSightEvent].mEffects.begin(), kUpgradeEffect);
        gTechTables.SetEffectTables(events, effects);
        mChanged = true;
        mClass = const_cast<ZVUnitClass*>(ZVGetUnitClass(kGarrisonTowerClass));
        ASSERT_NE(mClass, nullptr);
        mNode = mClass->mTechNodeId;
        mClass->mTechNodeId = kTallerTowersNode;
        // Spearmen may garrison (no sample class does).
        mSpearman = const_cast<ZVUnitClass*>(ZVGetUnitClass(kSpearmanClass));
        ASSERT_NE(mSpearman, nullptr);
        mSpearmanGarrisons = mSpearman->mCanBoardCategory1Buildings;
        mSpearman->mCanBoardCategory1Buildings = 1;
        mWorldInteger = gPlayerServices.mWorldInteger;
        gPlayerServices.mWorldInteger = [](size_t entry, int which) {
            if (entry == kUpgradeEpochsEntry && which == 0) return kUpgradeEpochs;
            return which == 0 ? ZVWorldTable::GetInteger(entry) : ZVWorldTable::GetIntegerUpperBound(entry);
        };
        mTower = Place(mPlayer, kGarrisonTowerClass, mCentre->GetTileX() - 10, mCentre->GetTileY() + 8);
        ASSERT_NE(mTower, nullptr);
        mTower->Reference();
    }
    void TearDown() override
    {
        if (mTower != nullptr) mTower->ReleaseReference();
        if (mClass != nullptr) mClass->mTechNodeId = mNode;
        if (mSpearman != nullptr) mSpearman->mCanBoardCategory1Buildings = mSpearmanGarrisons;
        if (mChanged) gTechTables.SetEffectTables(mEvents, mEffects);
        if (mChanged) gPlayerServices.mWorldInteger = mWorldInteger;
        HeadlessGarrison::TearDown();
    }
    ZVUGLoadGarrison* OrderIn(const std::vector<ZVComplexUnit*>& units)
    {
        Send({Select(units), new ZVMLoadGarrison(mTower->GetID())});
        return dynamic_cast<ZVUGLoadGarrison*>(mTower->GetCurrentGoal());
    }

    std::vector<ZVEvent> mEvents;
    std::vector<ZVEffectRecord> mEffects;
    bool mChanged = false;
    ZVUnitClass* mClass = nullptr;
    int32_t mNode = 0;
    ZVUnitClass* mSpearman = nullptr;
    uint8_t mSpearmanGarrisons = 0;
    std::function<int32_t(size_t, int)> mWorldInteger;
    ZVComplexUnit* mTower = nullptr;
};

} // namespace

// The session's rules read the tables: the tower's garrison names the
// watch tower as its upgrade only once its owner's tree is two epochs past
// its start (before, the order is refused); full, the tower turns into a
// watch tower at its place.
TEST_F(HeadlessGarrisonUpgrade, AFullGarrisonTurnsTheBuildingIntoItsUpgradeAfterItsEpochs)
{
    ZVTechTree& tree = *mPlayer->GetTechTree();
    const ZVTechTreeNode* upgrade = tree.GetNode(ZVGetUnitClass(kWatchTowerClass)->mTechNodeId);
    ASSERT_TRUE(upgrade != nullptr && upgrade->IsAvailable()) << "the upgrade may be built";
    ASSERT_NE(tree.mStartEpoch, tree.mEndEpoch);
    std::vector<ZVComplexUnit*> units;
    for (int32_t i = 0; i < 2; ++i) {
        ZVComplexUnit* u = Place(mPlayer, kSpearmanClass, mTower->GetTileX() - 3, mTower->GetTileY() + 2 * i);
        ASSERT_NE(u, nullptr);
        u->Reference();
        units.push_back(u);
    }
    RunUntil([] { return false; }, 2);
    const int32_t start = tree.mCurrentEpoch;
    tree.mCurrentEpoch = tree.mStartEpoch + kUpgradeEpochs - 1;
    EXPECT_EQ(OrderIn(units), nullptr) << "one epoch short: no garrison";
    tree.mCurrentEpoch = tree.mStartEpoch + kUpgradeEpochs;
    ZVUGLoadGarrison* goal = OrderIn(units);
    tree.mCurrentEpoch = start;
    ASSERT_NE(goal, nullptr);
    EXPECT_TRUE(goal->IsGarrisonValid());
    EXPECT_EQ(goal->GetGarrisonUpgrade(), uint32_t(kWatchTowerClass));
    EXPECT_EQ(goal->GetGarrisonCost(), uint32_t(mClass->mGarrisonCapacity));

    // Full, the tower is replaced by a watch tower of the same owner where
    // it stood.
    const size_t watchTowers = Units(mPlayer, kWatchTowerClass).size();
    const int32_t x = mTower->GetTileX(), y = mTower->GetTileY();
    EXPECT_EQ(mTower->GetStateCode(), kPickedUpLoadableUnits) << "waiting for its garrison";
    ASSERT_TRUE(mTower->AddGarrisonPoints(mClass->mGarrisonCapacity - 1, 0));
    RunUntil([] { return false; }, 3);
    EXPECT_EQ(Units(mPlayer, kWatchTowerClass).size(), watchTowers) << "one point short: no upgrade";
    ASSERT_TRUE(mTower->AddGarrisonPoints(1, 0));
    RunUntil([] { return false; }, 2);
    const std::vector<ZVComplexUnit*> after = Units(mPlayer, kWatchTowerClass);
    ASSERT_EQ(after.size(), watchTowers + 1);
    const bool atItsPlace = std::any_of(after.begin(), after.end(), [&](const ZVComplexUnit* u) {
        return u->GetTileX() == x && u->GetTileY() == y;
    });
    EXPECT_TRUE(atItsPlace);
    EXPECT_TRUE(mTower->mHitPoints <= 0 || mTower->GetTile() == nullptr) << "the tower is gone";
    Release(units);
}

// Without the tables' upgrade (the node's event names no class first), a
// tower's garrison is not valid at all: the building has a node, so it is
// neither in the always-upgrading set nor valid without an upgrade.
TEST_F(HeadlessGarrisonUpgrade, ANodeWhoseEventNamesNoUpgradeGivesNoGarrison)
{
    gTechTables.SetEffectTables(mEvents, mEffects);
    ZVTechTree& tree = *mPlayer->GetTechTree();
    ZVComplexUnit* u = Place(mPlayer, kSpearmanClass, mTower->GetTileX() - 3, mTower->GetTileY());
    ASSERT_NE(u, nullptr);
    RunUntil([] { return false; }, 2);
    const int32_t start = tree.mCurrentEpoch;
    tree.mCurrentEpoch = tree.mStartEpoch + kUpgradeEpochs;
    EXPECT_EQ(OrderIn({u}), nullptr);
    tree.mCurrentEpoch = start;
}
