// A headless game on the built data: units ordered aboard a transport ship
// walk to the shore, board, sail with it and come out where it unloads;
// villagers ordered into a town centre are taken into its garrison.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <utility>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

constexpr int32_t kVillagerClass = 2, kTransportClass = 25;

class HeadlessTransport : public HeadlessSampleGame {
protected:
    void Begin(uint32_t seed) { BeginTwoTowns(seed, {{40.0f, 44.0f}, {100.0f, 100.0f}}); }
    ZVMessage* Select(const std::vector<uint32_t>& ids)
    {
        return new ZVMSelectUnits(ids, uint8_t(mPlayer->GetPlayerNumber()), 0);
    }
};

} // namespace

// Deep water over the rectangle, for ships to float in.
void MakePond(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    RTSMap* map = gWorld.GetMap();
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (RTSTile* t = map->GetTileAt(x, y)) t->SetTerrainKind(1, x, y, map);
    // The running game's map analysed again.
    gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
}

// Three villagers ordered aboard a transport ship lying off the shore walk
// to the water's edge and board; ordered to unload at a shore tile within
// its reach, the ship puts them down on land there. Two runs step alike.
TEST_F(HeadlessTransport, AShipTakesThreeVillagersAboardAndPutsThemAshore)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(13);
        MakePond(20, 28, 31, 40);
        ZVComplexUnit* ship = Place(mPlayer, kTransportClass, 30, 34);
        ASSERT_NE(ship, nullptr);
        std::vector<ZVComplexUnit*> riders;
        std::vector<uint32_t> ids;
        for (int i = 0; i < 3; ++i) {
            riders.push_back(Place(mPlayer, kVillagerClass, 37, 32 + 2 * i));
            ASSERT_NE(riders.back(), nullptr);
            ids.push_back(riders.back()->GetID());
        }
        for (ZVComplexUnit* r : riders) r->Reference();
        std::vector<uint32_t> sums = RunUntil([] { return false; }, 2);
        Send({Select(ids), new ZVMLoadTransport(ship->GetID())});
        std::vector<uint32_t> more = RunUntil([&] { return ship->mCargo.size() == 3; }, 1500);
        sums.insert(sums.end(), more.begin(), more.end());
        ASSERT_EQ(ship->mCargo.size(), 3u);
        for (ZVComplexUnit* r : riders) EXPECT_EQ(r->GetTile(), nullptr) << "aboard, a rider is off the map";
        // The ship waited for every listed unit and is idle again.
        more = RunUntil([&] { return ship->GetStateCode() == int32_t(kzvStateIdle); }, 50);
        sums.insert(sums.end(), more.begin(), more.end());
        EXPECT_EQ(ship->GetStateCode(), int32_t(kzvStateIdle));

        Send({Select({ship->GetID()}), new ZVMUnloadTransport(ship->GetID(), 33, 34)});
        ASSERT_NE(ship->GetCurrentGoal(), nullptr) << "the ship has the unload order";
        EXPECT_EQ(ship->GetCurrentGoal()->GetType(), kzvGoalUnloadTransport);
        more = RunUntil([&] { return ship->mCargo.empty(); }, 200);
        sums.insert(sums.end(), more.begin(), more.end());
        EXPECT_TRUE(ship->mCargo.empty());
        for (ZVComplexUnit* r : riders) {
            ASSERT_NE(r->GetTile(), nullptr) << "the rider is back on the map";
            EXPECT_NE(r->GetTile()->GetTerrainKind(), 1u) << "put down on land";
            const float dx = r->GetPosition3D().GetX() - 33.0f, dy = r->GetPosition3D().GetY() - 34.0f;
            EXPECT_LE(dx * dx + dy * dy, 9.0f) << "within the ship's reach of the unload tile";
            EXPECT_EQ(r->mHitPoints, r->GetMaxHitPoints());
        }
        more = RunUntil([] { return false; }, 20);
        sums.insert(sums.end(), more.begin(), more.end());
        for (ZVComplexUnit* r : riders) r->ReleaseReference();
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// Riders that board leave their owner's selection (orders given to the
// selection no longer reach units inside the ship) and the selected object.
TEST_F(HeadlessTransport, BoardedRidersLeaveTheSelection)
{
    Begin(13);
    MakePond(20, 28, 31, 40);
    ZVComplexUnit* ship = Place(mPlayer, kTransportClass, 30, 34);
    ZVComplexUnit* a = Place(mPlayer, kVillagerClass, 34, 33);
    ZVComplexUnit* b = Place(mPlayer, kVillagerClass, 34, 35);
    ASSERT_TRUE(ship != nullptr && a != nullptr && b != nullptr);
    RunUntil([] { return false; }, 2);
    Send({Select({a->GetID(), b->GetID()}), new ZVMLoadTransport(ship->GetID())});
    mPlayer->SetSelectedObject(a, false);
    ZVSelectedGroup& selection = mPlayer->GetOrders().GetSelection();
    EXPECT_TRUE(selection.ContainsUnit(a) && selection.ContainsUnit(b));
    RunUntil([&] { return ship->mCargo.size() == 2; }, 1500);
    ASSERT_EQ(ship->mCargo.size(), 2u);
    EXPECT_FALSE(selection.ContainsUnit(a));
    EXPECT_FALSE(selection.ContainsUnit(b));
    EXPECT_EQ(mPlayer->GetSelectedObject(), nullptr);
}

// A ship takes only active units aboard: of two villagers ordered aboard,
// the one made inactive stays on land, also in the game saved and loaded
// again; a game saved as before units kept the byte loads it active, and
// there it boards.
TEST_F(HeadlessTransport, AShipTakesOnlyActiveUnitsAboard)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    Begin(13);
    MakePond(20, 28, 31, 40);
    ZVComplexUnit* ship = Place(mPlayer, kTransportClass, 30, 34);
    ZVComplexUnit* a = Place(mPlayer, kVillagerClass, 34, 33);
    ZVComplexUnit* b = Place(mPlayer, kVillagerClass, 34, 35);
    ASSERT_TRUE(ship != nullptr && a != nullptr && b != nullptr);
    EXPECT_EQ(b->mIsActive, 1) << "a placed unit is active";
    b->mIsActive = 0;
    RunUntil([] { return false; }, 2);
    Send({Select({a->GetID(), b->GetID()}), new ZVMLoadTransport(ship->GetID())});
    RunUntil([&] { return ship->mCargo.size() == 2; }, 600);
    ASSERT_EQ(ship->mCargo.size(), 1u);
    EXPECT_EQ(a->GetTile(), nullptr) << "aboard";
    EXPECT_NE(b->GetTile(), nullptr) << "the inactive villager stays on land";
    const uint32_t shipId = ship->GetID(), left = b->GetID();
    const uint32_t owner = mPlayer->GetPlayerNumber();
    RunUntil([] { return false; }, 5);
    ASSERT_EQ(ZVSaveGame(UWideString("inactive.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    {
        const ZVOlderSaveFormat older(63);
        ASSERT_EQ(ZVSaveGame(UWideString("older.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    End();
    for (const auto& [name, active] : {std::pair{"inactive.zvs", false}, std::pair{"older.zvs", true}}) {
        SCOPED_TRACE(name);
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        auto* loadedShip = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(shipId));
        auto* villager = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(left));
        ASSERT_TRUE(loadedShip != nullptr && villager != nullptr);
        EXPECT_EQ(villager->mIsActive, active ? 1 : 0);
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(owner));
        ASSERT_NE(mPlayer, nullptr);
        Send({Select({left}), new ZVMLoadTransport(shipId)});
        RunUntil([&] { return loadedShip->mCargo.size() == 2; }, 1500);
        EXPECT_EQ(loadedShip->mCargo.size(), active ? 2u : 1u);
        End();
    }
    gSaveLoadThreadManager.Stop();
}

// Allied owners are not hostile to each other for the units' own tests
// (gates, making room); other owners are.
TEST_F(HeadlessTransport, UnitsReadTheOwnersStancesForHostility)
{
    Begin(13);
    ASSERT_NE(mEnemy, nullptr);
    EXPECT_FALSE(ZVComplexUnit::IsOwnerHostile(mPlayer, mPlayer));
    EXPECT_TRUE(ZVComplexUnit::IsOwnerHostile(mPlayer, mEnemy));
    mPlayer->SetStance(mEnemy, 0, 0);
    EXPECT_FALSE(ZVComplexUnit::IsOwnerHostile(mPlayer, mEnemy));
    EXPECT_TRUE(ZVComplexUnit::IsOwnerHostile(mEnemy, mPlayer)) << "the other's stance is its own";
}

// Units the ship can never reach give up: a villager ordered aboard a ship
// that sinks before it arrives goes idle and stays on land.
TEST_F(HeadlessTransport, AUnitOrderedAboardASunkShipGoesIdle)
{
    Begin(13);
    MakePond(20, 28, 31, 40);
    ZVComplexUnit* ship = Place(mPlayer, kTransportClass, 26, 34);
    ZVComplexUnit* rider = Place(mPlayer, kVillagerClass, 44, 34);
    ASSERT_TRUE(ship != nullptr && rider != nullptr);
    rider->Reference();
    RunUntil([] { return false; }, 2);
    Send({Select({rider->GetID()}), new ZVMLoadTransport(ship->GetID())});
    RunUntil([] { return false; }, 5);
    ASSERT_NE(rider->GetCurrentGoal(), nullptr);
    EXPECT_EQ(rider->GetCurrentGoal()->GetType(), kzvGoalLoadTransport);
    ship->SetHitPoints(0, true);
    RunUntil([&] { return rider->GetStateCode() == int32_t(kzvStateIdle) && rider->GetCurrentGoal() == nullptr; }, 600);
    EXPECT_EQ(rider->GetStateCode(), int32_t(kzvStateIdle));
    EXPECT_EQ(rider->GetCurrentGoal(), nullptr);
    EXPECT_NE(rider->GetTile(), nullptr);
    rider->ReleaseReference();
}

// A loaded ship sails across the pond and puts its riders down on the far
// shore; empty, it sails on to a point of open water. Two runs step alike.
TEST_F(HeadlessTransport, AShipSailsAcrossThePondAndUnloadsOnTheFarShore)
{
    constexpr int32_t kSpearmanClass = 20;
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(13);
        MakePond(20, 28, 31, 40);
        ZVComplexUnit* ship = Place(mPlayer, kTransportClass, 30, 34);
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, 33, 33);
        ZVComplexUnit* spearman = Place(mPlayer, kSpearmanClass, 33, 35);
        ASSERT_TRUE(ship != nullptr && villager != nullptr && spearman != nullptr);
        const std::vector<ZVComplexUnit*> riders{villager, spearman};
        for (ZVComplexUnit* r : riders) r->Reference();
        std::vector<uint32_t> sums = RunUntil([] { return false; }, 2);
        Send({Select({villager->GetID(), spearman->GetID()}), new ZVMLoadTransport(ship->GetID())});
        std::vector<uint32_t> more = RunUntil([&] { return ship->mCargo.size() == 2; }, 1500);
        sums.insert(sums.end(), more.begin(), more.end());
        ASSERT_EQ(ship->mCargo.size(), 2u) << "a soldier boards as a villager does";

        // Taken across the pond first, it unloads within its reach.
        Send({Select({ship->GetID()}), new ZVMPathTo(21.0f, 34.0f, 0, 0, 0, 0)});
        more = RunUntil([&] { return ship->GetPosition3D().GetX() < 22.0f && ship->GetStateCode() == int32_t(kzvStateIdle); }, 2000);
        sums.insert(sums.end(), more.begin(), more.end());
        ASSERT_LT(ship->GetPosition3D().GetX(), 22.0f) << "the ship crossed the pond";
        Send({Select({ship->GetID()}), new ZVMUnloadTransport(ship->GetID(), 19, 34)});
        ASSERT_NE(ship->GetCurrentGoal(), nullptr);
        more = RunUntil([&] { return ship->mCargo.empty(); }, 3000);
        sums.insert(sums.end(), more.begin(), more.end());
        ASSERT_TRUE(ship->mCargo.empty()) << "ship state " << ship->GetStateCode() << " at "
                                          << ship->GetPosition3D().GetX() << "," << ship->GetPosition3D().GetY();
        EXPECT_EQ(ship->GetTile()->GetTerrainKind(), 1u) << "and stays afloat";
        for (ZVComplexUnit* r : riders) {
            ASSERT_NE(r->GetTile(), nullptr);
            EXPECT_NE(r->GetTile()->GetTerrainKind(), 1u);
            EXPECT_LT(r->GetPosition3D().GetX(), 20.0f) << "put down on the far shore";
        }

        // Empty now, the ship sails to open water as it is told.
        Send({Select({ship->GetID()}), new ZVMPathTo(26.0f, 30.0f, 0, 0, 0, 0)});
        more = RunUntil([&] {
            const float dx = ship->GetPosition3D().GetX() - 26.0f, dy = ship->GetPosition3D().GetY() - 30.0f;
            return dx * dx + dy * dy < 1.0f && ship->GetStateCode() == int32_t(kzvStateIdle);
        }, 2000);
        sums.insert(sums.end(), more.begin(), more.end());
        const float dx = ship->GetPosition3D().GetX() - 26.0f, dy = ship->GetPosition3D().GetY() - 30.0f;
        EXPECT_LT(dx * dx + dy * dy, 1.0f);
        for (ZVComplexUnit* r : riders) r->ReleaseReference();
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// A loaded ship told to unload on the far shore finds its landing there by
// itself: it sails across to the water by the target, stays afloat and puts
// its rider ashore beside it. Two runs step alike.
TEST_F(HeadlessTransport, AShipSentToUnloadOnTheFarShoreFindsItsLanding)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(13);
        MakePond(20, 28, 31, 40);
        ZVComplexUnit* ship = Place(mPlayer, kTransportClass, 30, 34);
        ZVComplexUnit* rider = Place(mPlayer, kVillagerClass, 33, 34);
        ASSERT_TRUE(ship != nullptr && rider != nullptr);
        rider->Reference();
        std::vector<uint32_t> sums = RunUntil([] { return false; }, 2);
        Send({Select({rider->GetID()}), new ZVMLoadTransport(ship->GetID())});
        std::vector<uint32_t> more = RunUntil([&] { return ship->mCargo.size() == 1; }, 1500);
        sums.insert(sums.end(), more.begin(), more.end());
        ASSERT_EQ(ship->mCargo.size(), 1u);
        RunUntil([&] { return ship->GetStateCode() == int32_t(kzvStateIdle); }, 50);

        Send({Select({ship->GetID()}), new ZVMUnloadTransport(ship->GetID(), 17, 34)});
        ASSERT_NE(ship->GetCurrentGoal(), nullptr);
        more = RunUntil([&] { return ship->mCargo.empty(); }, 3000);
        sums.insert(sums.end(), more.begin(), more.end());
        ASSERT_TRUE(ship->mCargo.empty()) << "ship state " << ship->GetStateCode() << " at "
                                          << ship->GetPosition3D().GetX() << "," << ship->GetPosition3D().GetY();
        EXPECT_LT(ship->GetPosition3D().GetX(), 23.0f) << "the ship crossed to the far shore";
        EXPECT_EQ(ship->GetTile()->GetTerrainKind(), 1u) << "and stays afloat";
        ASSERT_NE(rider->GetTile(), nullptr);
        EXPECT_NE(rider->GetTile()->GetTerrainKind(), 1u);
        EXPECT_LT(rider->GetPosition3D().GetX(), 20.0f) << "put down on the far shore";
        const float dx = rider->GetPosition3D().GetX() - 17.0f, dy = rider->GetPosition3D().GetY() - 34.0f;
        EXPECT_LE(dx * dx + dy * dy, 16.0f) << "within the ship's working range of the target";
        more = RunUntil([] { return false; }, 20);
        sums.insert(sums.end(), more.begin(), more.end());
        rider->ReleaseReference();
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// Every ship of the sample sails where it is sent: the war galley, the
// fishing boat and the transport ship, each across the pond.
TEST_F(HeadlessTransport, EveryShipSailsWhereItIsSent)
{
    struct Case {
        const char* name;
        int32_t classId;
    };
    for (const Case& c : {Case{"war galley", 24}, Case{"fishing boat", 19}, Case{"transport ship", kTransportClass}}) {
        SCOPED_TRACE(c.name);
        Begin(13);
        MakePond(20, 28, 31, 40);
        ZVComplexUnit* ship = Place(mPlayer, c.classId, 30, 34);
        ASSERT_NE(ship, nullptr);
        RunUntil([] { return false; }, 2);
        Send({Select({ship->GetID()}), new ZVMPathTo(23.0f, 30.0f, 0, 0, 0, 0)});
        const auto near = [&] {
            const float dx = ship->GetPosition3D().GetX() - 23.0f, dy = ship->GetPosition3D().GetY() - 30.0f;
            return dx * dx + dy * dy;
        };
        RunUntil([&] { return near() < 1.0f && ship->GetStateCode() == int32_t(kzvStateIdle); }, 2000);
        EXPECT_LT(near(), 1.0f) << "state " << ship->GetStateCode();
        EXPECT_EQ(ship->GetTile()->GetTerrainKind(), 1u);
        End();
    }
}

// An unload order at a shore the ship cannot come within reach of ends
// where the ship's way ends: the ship stands idle again, its riders still
// aboard or put down, and takes the next order.
TEST_F(HeadlessTransport, AnUnloadOrderOutOfReachEndsWhereTheWayEnds)
{
    Begin(13);
    MakePond(20, 28, 31, 40);
    ZVComplexUnit* ship = Place(mPlayer, kTransportClass, 30, 34);
    ZVComplexUnit* rider = Place(mPlayer, kVillagerClass, 33, 34);
    ASSERT_TRUE(ship != nullptr && rider != nullptr);
    RunUntil([] { return false; }, 2);
    Send({Select({rider->GetID()}), new ZVMLoadTransport(ship->GetID())});
    RunUntil([&] { return ship->mCargo.size() == 1; }, 1500);
    ASSERT_EQ(ship->mCargo.size(), 1u);
    Send({Select({ship->GetID()}), new ZVMUnloadTransport(ship->GetID(), 12, 34)});
    RunUntil([&] { return ship->GetStateCode() == int32_t(kzvStateIdle); }, 2000);
    EXPECT_EQ(ship->GetStateCode(), int32_t(kzvStateIdle));
    EXPECT_EQ(ship->GetCurrentGoal(), nullptr);
    EXPECT_EQ(ship->GetTile()->GetTerrainKind(), 1u);
    Send({Select({ship->GetID()}), new ZVMPathTo(26.0f, 38.0f, 0, 0, 0, 0)});
    RunUntil([&] { return ship->GetStateCode() == int32_t(kzvStateIdle); }, 2000);
    const float dx = ship->GetPosition3D().GetX() - 26.0f, dy = ship->GetPosition3D().GetY() - 38.0f;
    EXPECT_LT(dx * dx + dy * dy, 1.0f) << "the next order is carried out";
}

// A fishing boat ordered to a shoal fishes it and brings each full net (15)
// to the dock, going out again until told otherwise: the food comes in by
// whole loads and nothing is lost on the way. Two runs step alike.
TEST_F(HeadlessTransport, AFishingBoatBringsItsCatchToTheDock)
{
    constexpr int32_t kDockClass = 28, kBoatClass = 19, kShoalClass = 13, kFood = 2, kLoad = 15;
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(13);
        MakePond(20, 28, 31, 40);
        ZVComplexUnit* dock = Place(mPlayer, kDockClass, 31, 34);
        ZVComplexUnit* boat = Place(mPlayer, kBoatClass, 28, 34);
        ZVComplexUnit* shoal = Place(gWorld.GetPlayer(0), kShoalClass, 23, 31);
        ASSERT_TRUE(dock != nullptr && boat != nullptr && shoal != nullptr);
        shoal->mResourceAmount = 100;
        mPlayer->SetResource(kFood, 0);
        std::vector<uint32_t> sums = RunUntil([] { return false; }, 2);
        Send({Select({boat->GetID()}), new ZVMGatherResource(shoal->GetID(), 0)});
        std::vector<uint32_t> more = RunUntil([&] { return mPlayer->GetResource(kFood) >= 3 * kLoad; }, 4000);
        sums.insert(sums.end(), more.begin(), more.end());
        EXPECT_EQ(mPlayer->GetResource(kFood), 3 * kLoad) << "boat state " << boat->GetStateCode();
        EXPECT_EQ(shoal->mResourceAmount + mPlayer->GetResource(kFood) + boat->mResourceAmount, 100);
        EXPECT_EQ(boat->GetTile()->GetTerrainKind(), 1u);
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// Twelve selected units, nine soldiers on land and three war galleys on a
// lake beside them, ordered to a point on the shore facing a quarter turn
// (west) go as two groups, land and sea, each member given its place by its
// group. The galleys' places, laid out on the shore, move onto the water
// nearest them; everyone ends within half a tile of its place, on its own
// ground, facing the order's heading. A hot-key group
// made of the twelve comes back from a saved game with the same ids in
// their order. Both groups are disbanded once everyone has arrived.
TEST_F(HeadlessTransport, TwelveUnitsMovedFacingAQuarterTurnEndOnTheirPlacesInTwoGroups)
{
    constexpr int32_t kSoldierClass = 20, kGalleyClass = 24;
    constexpr float kQuarterTurn = 1.5707964f;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    Begin(29);
    MakePond(8, 20, 29, 52);
    std::vector<ZVComplexUnit*> units;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 9; ++i) units.push_back(Place(mPlayer, kSoldierClass, 36 + 2 * (i % 3), 30 + 2 * (i / 3)));
    for (int i = 0; i < 3; ++i) units.push_back(Place(mPlayer, kGalleyClass, 24, 26 + 4 * i));
    for (ZVComplexUnit* u : units) {
        ASSERT_NE(u, nullptr);
        u->Reference();
        ids.push_back(u->GetID());
    }
    RunUntil([] { return false; }, 2);
    Send({Select(ids), new ZVMSavedGroupCreate(3), new ZVMPathTo(31.0f, 40.0f, 0, 1, kQuarterTurn, 1)});
    ZVPlayerOrders* orders = mSession->GetExecution().GetPlayerOrders(mPlayer->GetPlayerNumber());
    ASSERT_NE(orders, nullptr);
    ASSERT_EQ(orders->GetActiveGroupCount(), 2u);
    std::vector<GE3DPoint> places;
    for (size_t i = 0; i < units.size(); ++i) {
        auto* move = dynamic_cast<ZVUGLocation*>(units[i]->GetCurrentGoal());
        ASSERT_NE(move, nullptr) << i;
        EXPECT_EQ(move->mYaw, kQuarterTurn);
        places.push_back(move->mPoint);
        // The soldiers make one group, the galleys the other.
        EXPECT_EQ(units[i]->GetActiveGroup(), units[i < 9 ? 0 : 9]->GetActiveGroup()) << i;
    }
    EXPECT_NE(units[0]->GetActiveGroup(), units[9]->GetActiveGroup());
    auto resting = [&] {
        return std::all_of(units.begin(), units.end(), [](const ZVComplexUnit* u) { return u->GetCurrentGoal() == nullptr; });
    };
    ASSERT_LT(RunUntil(resting, 3000).size(), 3000u) << "everyone arrives";
    // Each member leaves its group as its orders run out; the emptied
    // groups are disbanded by the player's next update.
    RunUntil([] { return false; }, 2);
    EXPECT_EQ(orders->GetActiveGroupCount(), 0u);
    for (const ZVComplexUnit* u : units) EXPECT_EQ(u->GetActiveGroup(), nullptr);
    for (size_t i = 0; i < units.size(); ++i) {
        const ZVComplexUnit* u = units[i];
        const float d = std::hypot(u->mPosition.GetX() - places[i].GetX(), u->mPosition.GetY() - places[i].GetY());
        EXPECT_LT(d, 0.5f) << i;
        EXPECT_EQ(u->GetTile()->GetTerrainKind(), i < 9 ? 0u : 1u) << i;
        GE3DPoint forward;
        u->mLocation.ApplyWithoutTranslation(GE3DPoint(0.0f, 1.0f, 0.0f), forward);
        EXPECT_NEAR(std::atan2(-forward.GetX(), forward.GetY()), kQuarterTurn, 0.2f) << i;
    }
    for (ZVComplexUnit* u : units) u->ReleaseReference();

    ASSERT_NE(mPlayer->mSavedGroups[3], nullptr);
    auto hotKeyIds = [](const ZVPlayer* player) {
        std::vector<uint32_t> out;
        const ZVSavedGroup* group = player->mSavedGroups[3];
        for (size_t i = 0; group != nullptr && i < group->GetUnitCount(); ++i) out.push_back(group->GetUnit(i)->GetID());
        return out;
    };
    const std::vector<uint32_t> hotKey = hotKeyIds(mPlayer);
    EXPECT_EQ(hotKey.size(), 12u);
    ASSERT_EQ(ZVSaveGame(UWideString("twelve.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("twelve.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    EXPECT_EQ(hotKeyIds(mPlayer), hotKey);
    End();
    gSaveLoadThreadManager.Stop();
}

// The flagship order on three transports made ships that may each become a
// flagship of their own class: the soundest selected ship (the earlier of
// two alike) becomes the player's one flagship; while it floats the order
// makes no second one, and once it is gone the order makes another.
TEST_F(HeadlessTransport, TheFlagshipOrderTakesTheSoundestSelectedShipOnce)
{
    Begin(17);
    MakePond(20, 28, 31, 40);
    ZVUnitClass* transport = ZVGetUnitClass(kTransportClass);
    ASSERT_NE(transport, nullptr);
    uint32_t set = 0;
    while (set < transport->mUnitSetBits.GetBitCount() && !transport->mUnitSetBits.Test(set)) ++set;
    ASSERT_LT(set, transport->mUnitSetBits.GetBitCount()) << "the class belongs to some unit set";
    {
        // The class is itself again before the world is cleared (its
        // alternative class is also what a dying unit of it leaves).
        struct Restore {
            ZVUnitClass& c;
            decltype(ZVUnitClass::mSpecialAbility) block;
            ZVUnitClass* alternative;
            ~Restore()
            {
                c.mSpecialAbility = block;
                if (c.mAlternativeClass != nullptr) c.mAlternativeClass->Dereference();
                c.mAlternativeClass = alternative;
            }
        } restore{*transport, transport->mSpecialAbility, transport->mAlternativeClass};
        std::array<uint8_t, kzvSpecialAbilitySize> block{};
        const int32_t kind = 26, named = int32_t(set);
        std::memcpy(block.data() + 104, &kind, 4);
        std::memcpy(block.data() + 132, &named, 4);
        transport->mSpecialAbility = block;
        transport->Reference();
        transport->mAlternativeClass = transport;

        std::vector<ZVComplexUnit*> ships;
        for (int32_t i = 0; i < 3; ++i) {
            ships.push_back(Place(mPlayer, kTransportClass, 22 + 3 * i, 34));
            ASSERT_NE(ships.back(), nullptr);
        }
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, 37, 32);
        ASSERT_NE(villager, nullptr);
        const int32_t full = ships[0]->GetMaxHitPoints();
        ships[0]->SetHitPoints(full / 2, true);
        ships[1]->SetHitPoints(full - 1, true);
        ships[2]->SetHitPoints(full - 1, true);
        const std::vector<uint32_t> ids = {villager->GetID(), ships[0]->GetID(), ships[1]->GetID(),
                                           ships[2]->GetID()};
        RunUntil([] { return false; }, 2);
        const auto flagships = [this] {
            std::vector<ZVComplexUnit*> out;
            for (ZVComplexUnit* u : Units(mPlayer, kTransportClass))
                if (u->mFlags.Test(15) && !u->GetIsQueuedForRemoval()) out.push_back(u);
            return out;
        };

        // Of the two soundest, the one the selection lists first.
        Send({Select(ids)});
        const ZVSelectedGroup& selection = mPlayer->GetOrders().GetSelection();
        ASSERT_EQ(selection.GetUnitCount(), 4u);
        ZVComplexUnit* first = nullptr;
        for (size_t i = 0; i < selection.GetUnitCount() && first == nullptr; ++i)
            if (selection.GetUnit(i) == ships[1] || selection.GetUnit(i) == ships[2]) first = selection.GetUnit(i);
        ZVComplexUnit* second = first == ships[1] ? ships[2] : ships[1];
        const int32_t firstX = first->GetTileX(), secondX = second->GetTileX();
        const uint32_t firstId = first->GetID(), secondId = second->GetID();
        Send({new ZVMDesignateFlagShip()});
        RunUntil([] { return false; }, 2);
        std::vector<ZVComplexUnit*> marked = flagships();
        ASSERT_EQ(marked.size(), 1u);
        EXPECT_EQ(mPlayer->mFlagshipCount, 1u);
        EXPECT_EQ(marked[0]->mHitPoints, full - 1);
        EXPECT_EQ(marked[0]->GetTileX(), firstX);
        EXPECT_EQ(gWorld.GetUnit(firstId), nullptr) << "the ship made way for the flagship";
        EXPECT_NE(gWorld.GetUnit(secondId), nullptr);

        // No second flagship while the first floats.
        Send({Select({ids[1], secondId}), new ZVMDesignateFlagShip()});
        RunUntil([] { return false; }, 2);
        EXPECT_EQ(flagships().size(), 1u);
        EXPECT_EQ(mPlayer->mFlagshipCount, 1u);

        // Gone, it makes room for another.
        mPlayer->QueueUnitRemoval(*marked[0], false);
        RunUntil([] { return false; }, 2);
        EXPECT_EQ(mPlayer->mFlagshipCount, 0u);
        Send({Select({ids[1], secondId}), new ZVMDesignateFlagShip()});
        RunUntil([] { return false; }, 2);
        marked = flagships();
        ASSERT_EQ(marked.size(), 1u);
        EXPECT_EQ(marked[0]->GetTileX(), secondX);
        EXPECT_EQ(mPlayer->mFlagshipCount, 1u);
    }
    End();
}

namespace {

constexpr int32_t kSpearmanClass = 20;

// Squared distance from a unit to a tile's middle.
float DistanceSquared(const ZVComplexUnit& u, int32_t x, int32_t y)
{
    const float dx = u.GetPosition3D().GetX() - float(x), dy = u.GetPosition3D().GetY() - float(y);
    return dx * dx + dy * dy;
}

// Two spearmen by the pond's east shore board the ship lying off it; the
// ship is then ordered to unload at a tile inland of the west shore. The
// per-tick checksums of everything so far; the ship's unload goal is left
// in `unload`.
class HeadlessLanding : public HeadlessTransport {
protected:
    static constexpr int32_t kTargetX = 17, kTargetY = 46;

    std::vector<uint32_t> BoardAndSendAcross(ZVUGUnloadTransport*& unload)
    {
        unload = nullptr;
        Begin(13);
        MakePond(20, 28, 31, 40);
        mShip = Place(mPlayer, kTransportClass, 30, 34);
        EXPECT_NE(mShip, nullptr);
        if (mShip == nullptr) return {};
        mRiders.clear();
        std::vector<uint32_t> ids;
        for (int32_t y : {33, 35}) {
            ZVComplexUnit* r = Place(mPlayer, kSpearmanClass, 33, y);
            EXPECT_NE(r, nullptr);
            if (r == nullptr) return {};
            mRiders.push_back(r);
            ids.push_back(r->GetID());
        }
        std::vector<uint32_t> sums = RunUntil([] { return false; }, 2);
        Send({Select(ids), new ZVMLoadTransport(mShip->GetID())});
        std::vector<uint32_t> more = RunUntil([&] { return mShip->mCargo.size() == 2; }, 1500);
        sums.insert(sums.end(), more.begin(), more.end());
        EXPECT_EQ(mShip->mCargo.size(), 2u) << "both boarded";
        more = RunUntil([&] { return mShip->GetStateCode() == int32_t(kzvStateIdle); }, 50);
        sums.insert(sums.end(), more.begin(), more.end());
        Send({Select({mShip->GetID()}), new ZVMUnloadTransport(mShip->GetID(), kTargetX, kTargetY)});
        unload = dynamic_cast<ZVUGUnloadTransport*>(mShip->GetCurrentGoal());
        EXPECT_NE(unload, nullptr) << "the ship has the unload order";
        return sums;
    }
    bool Landed() const
    {
        return mShip->mCargo.empty() &&
               std::all_of(mRiders.begin(), mRiders.end(), [](const ZVComplexUnit* r) { return r->GetTile() != nullptr; });
    }
    bool Arrived() const
    {
        return Landed() && std::all_of(mRiders.begin(), mRiders.end(), [](const ZVComplexUnit* r) {
                   return r->GetCurrentGoal() == nullptr && DistanceSquared(*r, kTargetX, kTargetY) <= 4.0f;
               });
    }

    ZVComplexUnit* mShip = nullptr;
    std::vector<ZVComplexUnit*> mRiders;
};

} // namespace

// The ship sails to its landing by the west shore and puts its spearmen
// down there, short of the target; they walk on to the target the order
// named and stop there. Two runs step alike.
TEST_F(HeadlessLanding, SoldiersPutAshoreWalkOnToTheTarget)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ZVUGUnloadTransport* unload = nullptr;
        std::vector<uint32_t> sums = BoardAndSendAcross(unload);
        ASSERT_NE(unload, nullptr);
        const ZVUGUnloadTransport::Tile landing = unload->GetUnloadTile();
        const int32_t dx = landing.x - kTargetX, dy = landing.y - kTargetY;
        EXPECT_GT(dx * dx + dy * dy, 9) << "the landing lies on the shore, short of the target";
        EXPECT_EQ(unload->GetPassengerTarget().x, kTargetX) << "the passengers are to go on to the target";
        EXPECT_EQ(unload->GetPassengerTarget().y, kTargetY);
        for (ZVComplexUnit* r : mRiders) r->Reference();
        std::vector<uint32_t> more = RunUntil([&] { return Landed(); }, 3000);
        sums.insert(sums.end(), more.begin(), more.end());
        ASSERT_TRUE(Landed());
        for (ZVComplexUnit* r : mRiders) {
            EXPECT_GT(DistanceSquared(*r, kTargetX, kTargetY), 4.0f) << "put down on the shore, away from the target";
            ASSERT_NE(r->GetCurrentGoal(), nullptr) << "and told to walk on";
            EXPECT_EQ(r->GetCurrentGoal()->GetType(), kzvGoalLocation);
        }
        more = RunUntil([&] { return Arrived(); }, 1500);
        sums.insert(sums.end(), more.begin(), more.end());
        for (ZVComplexUnit* r : mRiders) {
            EXPECT_LE(DistanceSquared(*r, kTargetX, kTargetY), 4.0f) << "at the target";
            EXPECT_EQ(r->GetCurrentGoal(), nullptr);
            EXPECT_NE(r->GetTile()->GetTerrainKind(), 1u);
        }
        EXPECT_EQ(mShip->GetTile()->GetTerrainKind(), 1u) << "the ship stays afloat";
        for (ZVComplexUnit* r : mRiders) r->ReleaseReference();
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// Saved while the ship carries the spearmen across, and again while the
// landed spearmen are on their way to the target, the game loaded by a
// fresh simulation goes on tick by tick as the unbroken one: the same
// checksums, and the spearmen arrive.
TEST_F(HeadlessLanding, ASaveBetweenTheLandingAndTheArrivalGoesOnAsTheUnbrokenGame)
{
    constexpr uint32_t kTicks = 200;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const auto save = [](const char* name) {
        ASSERT_EQ(ZVSaveGame(UWideString(name), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    };
    ZVUGUnloadTransport* unload = nullptr;
    BoardAndSendAcross(unload);
    ASSERT_NE(unload, nullptr);
    RunUntil([] { return false; }, 20);
    ASSERT_FALSE(mShip->mCargo.empty()) << "still under way";
    save("voyage.zvs");
    std::vector<uint32_t> fromVoyage = RunUntil([&] { return Landed(); }, 3000);
    ASSERT_TRUE(Landed());
    std::vector<uint32_t> more = RunUntil([] { return false; }, 3);
    fromVoyage.insert(fromVoyage.end(), more.begin(), more.end());
    std::vector<uint32_t> ids;
    for (const ZVComplexUnit* r : mRiders) {
        ASSERT_NE(r->GetCurrentGoal(), nullptr) << "on the way";
        ids.push_back(r->GetID());
    }
    save("landed.zvs");
    const std::vector<uint32_t> fromLanding = RunUntil([] { return false; }, kTicks);
    fromVoyage.insert(fromVoyage.end(), fromLanding.begin(), fromLanding.end());
    for (ZVComplexUnit* r : mRiders) EXPECT_LE(DistanceSquared(*r, kTargetX, kTargetY), 4.0f) << "arrived unbroken";
    End();

    struct Case {
        const char* name;
        const std::vector<uint32_t>& unbroken;
    };
    for (const Case& c : {Case{"voyage.zvs", fromVoyage}, Case{"landed.zvs", fromLanding}}) {
        SCOPED_TRACE(c.name);
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(c.name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        const std::vector<uint32_t> loaded = RunUntil([] { return false; }, uint32_t(c.unbroken.size()));
        EXPECT_EQ(loaded, c.unbroken) << Parting(loaded, c.unbroken);
        for (uint32_t id : ids) {
            auto* r = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            ASSERT_NE(r, nullptr);
            EXPECT_LE(DistanceSquared(*r, kTargetX, kTargetY), 4.0f) << "arrived after the load";
            EXPECT_EQ(r->GetCurrentGoal(), nullptr);
        }
        End();
    }
    gSaveLoadThreadManager.Stop();
}

// A ship lying out on the pond, ordered to take a villager on the east
// shore aboard, sails to the landing by the villager's shore while the
// villager walks to the land tile beside it; they meet there, not where the
// ship lay.
TEST_F(HeadlessTransport, ToLoadTheShipAndItsPassengerMeetAtTheLandingByThePassengersShore)
{
    Begin(13);
    MakePond(20, 28, 31, 40);
    ZVComplexUnit* ship = Place(mPlayer, kTransportClass, 23, 34);
    ZVComplexUnit* rider = Place(mPlayer, kVillagerClass, 38, 34);
    ASSERT_TRUE(ship != nullptr && rider != nullptr);
    rider->Reference();
    RunUntil([] { return false; }, 2);
    Send({Select({rider->GetID()}), new ZVMLoadTransport(ship->GetID())});
    const auto* goal = dynamic_cast<const ZVUGLoadContainer*>(ship->GetCurrentGoal());
    ASSERT_NE(goal, nullptr);
    const ZVUGLoadContainer::Tile shipMeets = goal->GetContainerRendezvous();
    const ZVUGLoadContainer::Tile riderMeets = goal->GetLoadableUnitRendezvous();
    const RTSTile* water = gWorld.GetMap()->GetTileAt(shipMeets.x, shipMeets.y);
    const RTSTile* land = gWorld.GetMap()->GetTileAt(riderMeets.x, riderMeets.y);
    ASSERT_TRUE(water != nullptr && land != nullptr);
    EXPECT_EQ(water->GetTerrainKind(), 1u) << "the ship meets on the water";
    EXPECT_NE(land->GetTerrainKind(), 1u) << "the rider on the land";
    EXPECT_EQ(shipMeets.x, 31) << "by the east shore";
    EXPECT_LE(std::abs(riderMeets.x - shipMeets.x) + std::abs(riderMeets.y - shipMeets.y), 2) << "beside the ship";
    RunUntil([&] { return ship->mCargo.size() == 1; }, 1500);
    ASSERT_EQ(ship->mCargo.size(), 1u) << "the rider boarded";
    EXPECT_GT(ship->GetPosition3D().GetX(), 28.0f) << "the ship came across to its passenger";
    rider->ReleaseReference();
}
