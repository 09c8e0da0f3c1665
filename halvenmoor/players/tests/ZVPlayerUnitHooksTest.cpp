// Units joining and leaving a player: population, the unit-limit count,
// heroes and the units that keep the player in the game follow every
// arrival and departure once, and a started game defeats a player only when
// its last such unit is gone.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldStart.h"
#include "corvane/thread/TSReadWriteLock.h"
#include <filesystem>
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace {

// Tests on this fixture drive a single ZVPlayer, number 1, by calling its hooks directly. The
// player is not placed in gWorld and no simulation steps run, so every count can be checked
// straight after the call that changed it. Units come from CombatFixture's Make. Its last argument
// picks the side, counted from 0, so 0 matches player number 1 and 2 matches player number 3.
class UnitHooks : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mPlayer = std::make_unique<ZVPlayer>(UWideString("A"), 1);
    }
    void TearDown() override
    {
        // The player lets go of its units before the fixture's check.
        mPlayer->AddPendingUnits(false, true);
        // Removal is queued during the walk and carried out afterwards, so GetNextInPlayer is not
        // called on a unit that has already been unlinked.
        for (RTSUnit* u = mPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            mPlayer->QueueUnitRemoval(*u, false);
        mPlayer->RemoveQueuedUnits();
        mPlayer.reset();
        CombatFixture::TearDown();
    }
    // A unit of the class that joins the player.
    ZVComplexUnit* Join(ZVUnitClass* c)
    {
        // The number of units the fixture holds serves as the x coordinate, so units that join one
        // after another stand in a row instead of sharing a tile.
        ZVComplexUnit* u = Make(c, float(mUnits.size()), 0.0f, 0);
        mPlayer->AddUnit(*u, false);
        return u;
    }
    std::unique_ptr<ZVPlayer> mPlayer;
};

// The table pairs class kinds with the expected answer. Five of the twelve kinds (2 to 6) keep the
// player in the game, so the running sum in expected must end at 5.
TEST_F(UnitHooks, OnlyLivingUnitsThatCanFightOrBuildKeepThePlayerInTheGame)
{
    struct Case {
        int32_t kind;
        bool keeps;
    };
    const Case cases[] = {{5, true},  {6, true},  {2, true},   {4, true},   {3, true},  {0, false},
                          {1, false}, {9, false}, {11, false}, {12, false}, {20, false}, {27, false}};
    // Each case gets a class id of its own: the twelve cases use 30 to 41, and the dead unit's
    // class takes 42.
    int32_t id = 30;
    int32_t expected = 0;
    for (const Case& c : cases) {
        ZVComplexUnit* u = Join(MakeClass(id++, c.kind));
        EXPECT_EQ(ZVPlayer::KeepsOwnerInGame(*u), c.keeps) << "kind " << c.kind;
        expected += c.keeps ? 1 : 0;
    }
    EXPECT_EQ(mPlayer->CountUnitsKeepingInGame(), expected);
    // A dead unit keeps nobody in the game.
    ZVComplexUnit* dead = Make(MakeClass(id++, 5), 0.0f, 4.0f, 0);
    // The unit is dead before it joins. AddUnit still accepts it, but the count has to stay at 5
    // because it depends on hit points as well as on the class kind.
    dead->mHitPoints = 0;
    mPlayer->AddUnit(*dead, false);
    EXPECT_FALSE(ZVPlayer::KeepsOwnerInGame(*dead));
    EXPECT_EQ(mPlayer->CountUnitsKeepingInGame(), expected);
}

// Three soldiers of population 2 give 6. One death brings that to 4, and removing a living soldier
// brings it to 2. A unit can leave by dying, by removal or by both, and must be subtracted once in
// each case.
TEST_F(UnitHooks, EachUnitDepartsOnceWhetherItDiesOrIsRemoved)
{
    ZVUnitClass* soldier = MakeClass(20, 5);
    soldier->mPopulation = 2;
    // The population is set both on the class and on its Stats entry, so the two agree whichever
    // of them a count reads.
    Stats(soldier).mPopulation = 2;
    ZVComplexUnit* a = Join(soldier);
    ZVComplexUnit* b = Join(soldier);
    Join(soldier);
    EXPECT_EQ(mPlayer->mPopulation, 6);
    EXPECT_EQ(mPlayer->mUnitsAdded, 3);
    EXPECT_EQ(mPlayer->CountUnitsKeepingInGame(), 3);

    // Death lets go at once; the later removal of the body changes nothing.
    a->Die(true, false, false, false, krtsNoUnitID);
    EXPECT_EQ(mPlayer->CountUnitsKeepingInGame(), 2);
    EXPECT_EQ(mPlayer->mPopulation, 4);
    // A second Die on the same unit must change nothing. If it subtracted again, the population
    // would fall from 4 to 2 here.
    a->Die(true, false, false, false, krtsNoUnitID);
    // The body is still in the player's list after the death, so it has to be queued and removed
    // like any other unit. The counts were already reduced by Die and stay at 2 units and
    // population 4.
    mPlayer->QueueUnitRemoval(*a, false);
    mPlayer->RemoveQueuedUnits();
    EXPECT_EQ(mPlayer->CountUnitsKeepingInGame(), 2);
    EXPECT_EQ(mPlayer->mPopulation, 4);
    EXPECT_EQ(mPlayer->mUnitsAdded, 2);

    // A living unit taken off the list departs as it goes.
    mPlayer->QueueUnitRemoval(*b, false);
    mPlayer->RemoveQueuedUnits();
    EXPECT_EQ(mPlayer->CountUnitsKeepingInGame(), 1);
    EXPECT_EQ(mPlayer->mPopulation, 2);
    EXPECT_EQ(mPlayer->mUnitsAdded, 1);

    // The recount agrees with the running counts.
    const int32_t population = mPlayer->mPopulation;
    // The return value is the number of units counted, 1 for the one soldier left, while the
    // population itself is written to mPopulation and stays 2.
    EXPECT_EQ(mPlayer->RecountPopulation(), 1u);
    EXPECT_EQ(mPlayer->mPopulation, population);
    EXPECT_EQ(mPlayer->CountUnitsKeepingInGame(), 1);
}

// Two guarded counters are tested here. A building that is still under construction adds nothing
// to mUnitsAdded when it joins, and the hero count stops at 0 instead of dropping below it.
TEST_F(UnitHooks, BuildingsCountAgainstTheLimitOnlyOnceCompleteAndHeroesNeverGoNegative)
{
    ZVUnitClass* house = MakeClass(40, 2);
    house->mPopulation = 1;
    house->mPopulationCapacity = 5;
    ZVUnitClass* hero = MakeClass(41, 5);
    // Category 27 is what makes the class count as a hero: joining raises mProductionCountA to 1.
    hero->mCategory = 27;
    ZVComplexUnit* site = Join(house);
    EXPECT_EQ(mPlayer->mUnitsAdded, 0);
    ZVComplexUnit* h = Join(hero);
    EXPECT_EQ(mPlayer->mProductionCountA, 1);
    // The count is forced to 0 while the hero still lives, so an unguarded subtraction in Die
    // would show up as -1.
    mPlayer->mProductionCountA = 0;
    h->Die(true, false, false, false, krtsNoUnitID);
    EXPECT_EQ(mPlayer->mProductionCountA, 0);

    // A complete building gives back the housing it gave when it goes.
    site->mConstructionComplete = 1;
    // These values are set by hand to the state a completed house would have left: 5 housing and
    // one counted unit. Die must then subtract exactly those amounts, 5 - 5 and 1 - 1.
    mPlayer->mPopulationCapacity = 5;
    mPlayer->mUnitsAdded = 1;
    site->Die(true, false, false, false, krtsNoUnitID);
    EXPECT_EQ(mPlayer->mPopulationCapacity, 0u);
    EXPECT_EQ(mPlayer->mUnitsAdded, 0);
    // A full recount must agree with the running count, so the dead hero must not be found again.
    mPlayer->CountHeroes();
    EXPECT_EQ(mPlayer->mProductionCountA, 0);
}

// A player has two separate kinds of selection: the group of its own units in mSelection, and one
// selected object that may belong to somebody else. A foreign unit can become the selected object
// but never enters the group in this sequence.
TEST_F(UnitHooks, TheOrdersActOnThePlayersOwnSelectionAndOnlyLookAtForeignUnits)
{
    ZVUnitClass* soldier = MakeClass(20, 5);
    ZVComplexUnit* mine = Join(soldier);
    ZVComplexUnit* theirs = Make(soldier, 3.0f, 3.0f, 1);
    ZVPlayerOrders& orders = mPlayer->GetOrders();
    // The orders work on the very same group object as the player, not on a copy, so the checks
    // below can read mSelection directly.
    EXPECT_EQ(&orders.GetSelection(), mPlayer->mSelection);

    orders.SelectUnit(theirs);
    EXPECT_EQ(mPlayer->mSelection->GetUnitCount(), 0u);
    EXPECT_EQ(mPlayer->GetSelectedObject(), theirs);
    // Adding an own unit drops the foreign selected object, so the two kinds of selection do not
    // stay side by side after this call.
    orders.AddToSelection(mine);
    EXPECT_EQ(mPlayer->GetSelectedObject(), nullptr);
    ASSERT_EQ(mPlayer->mSelection->GetUnitCount(), 1u);
    EXPECT_EQ(mPlayer->mSelection->GetUnit(0), mine);
    // Adding a foreign unit leaves the group as it was, with one member.
    orders.AddToSelection(theirs);
    EXPECT_EQ(mPlayer->mSelection->GetUnitCount(), 1u);
    orders.SelectUnit(theirs);
    orders.UnselectAll();
    EXPECT_EQ(mPlayer->GetSelectedObject(), nullptr);
    EXPECT_EQ(mPlayer->mSelection->GetUnitCount(), 0u);
}

TEST_F(UnitHooks, UnitsOnANewBuildingsFootprintMoveOffItOrStay)
{
    // Scenery stands in for the building: the footprint is what counts.
    ZVUnitClass* hall = MakeClass(110, 0);
    // With tile size 2 the footprint covers the four tiles from (x, y) to (x + 1, y + 1).
    hall->mTileSize = 2;
    ZVUnitClass* soldier = MakeClass(111, 5);
    // Every terrain type is passable and every movement bit is set, so terrain cannot rule out a
    // tile. What decides the destination is the footprint and the distance.
    soldier->mTerrainPassable.fill(1);
    Stats(soldier).mMovementMask = 0xFFFFFFFFu;
    ZVComplexUnit* building = Make(hall, 0.0f, 0.0f, 0);
    const int32_t x = building->GetTileX(), y = building->GetTileY();

    // Without waypoints: the free tile nearest (x + 1, y) around the square.
    ZVComplexUnit* idle = Make(soldier, 0.0f, 1.0f, 0);
    mPlayer->AddUnit(*idle, false);
    // With a waypoint off the footprint (after one on it): there.
    ZVComplexUnit* walking = Make(soldier, 1.0f, 1.0f, 0);
    mPlayer->AddUnit(*walking, false);
    // The first waypoint lies on the footprint tile (x, y) and so cannot be a destination. The
    // second, (x + 5, y + 4), is the first one outside, and the unit is put there. One of the two
    // waypoints remains afterwards.
    walking->mWaypoints.push_back(ZVWaypoint{GE3DPoint(float(x), float(y), 0.0f)});
    walking->mWaypoints.push_back(ZVWaypoint{GE3DPoint(float(x + 5), float(y + 4), 0.0f)});
    ASSERT_EQ(idle->GetTileX(), x);
    ASSERT_EQ(walking->GetTileY(), y + 1);

    // Joining may already have queued state changes. Emptying the list first means that whatever
    // is found in it later came from the displacement.
    mPlayer->mUnitStateChanges.clear();
    mPlayer->DisplaceUnitsFromFootprint(*building);
    // Four tiles are at distance 1 from (x + 1, y). Two of them, (x, y) and (x + 1, y + 1), are on
    // the footprint, which leaves (x + 1, y - 1) and (x + 2, y) as valid results. The test accepts
    // either, since it compares squared distance and not a fixed tile.
    const int32_t ix = idle->GetTileX(), iy = idle->GetTileY();
    EXPECT_FALSE(ix >= x && ix <= x + 1 && iy >= y && iy <= y + 1) << ix << ", " << iy;
    // Nearest to (x + 1, y) among the ring's tiles: the two at distance 1.
    EXPECT_EQ((ix - (x + 1)) * (ix - (x + 1)) + (iy - y) * (iy - y), 1);
    EXPECT_EQ(walking->GetTileX(), x + 5);
    EXPECT_EQ(walking->GetTileY(), y + 4);
    EXPECT_EQ(walking->mWaypoints.size(), 1u);
    EXPECT_FALSE(mPlayer->mUnitStateChanges.empty());
    // The building stands on its own footprint, so it must not count as a unit that can be moved
    // away.
    EXPECT_EQ(ZVPlayer::IsDisplaceableUnit(*building), false);

    // A building of unit set 76 moves nobody.
    hall->mUnitSetBits.Set(76);
    ZVComplexUnit* stays = Make(soldier, 1.0f, 0.0f, 0);
    mPlayer->DisplaceUnitsFromFootprint(*building);
    EXPECT_EQ(stays->GetTileX(), x + 1);
    EXPECT_EQ(stays->GetTileY(), y);
    mPlayer->mUnitStateChanges.clear();
    // The moved units found each other as contacts; they let go here as
    // their removal from the game would.
    for (ZVComplexUnit* u : {idle, walking, stays, building}) u->ReleaseContacts();
}

// Three replacement pairs are passed in one call: an own unit for an own unit, a foreign unit for
// an own unit, and a pair with no old unit. The rest of the test covers deselection, unit notices
// and ClearGameObjects on the same state.
TEST_F(UnitHooks, ReplacedUnitsKeepTheirPlacesInGroupsAndPowerUnits)
{
    ZVUnitClass* soldier = MakeClass(120, 5);
    ZVComplexUnit* oldA = Join(soldier);
    ZVComplexUnit* oldB = Join(soldier);
    ZVComplexUnit* first = Join(soldier);
    ZVComplexUnit* newA = Join(soldier);
    ZVComplexUnit* foreign = Make(soldier, 9.0f, 9.0f, 1);
    mPlayer->mSelection->AddUnit(oldA);
    mPlayer->mSavedGroups[2]->AddUnit(oldB);
    // An entry in mPowerUnits holds a reference to its unit. The test fills the list directly, so
    // it has to take that reference itself before each push, or the list would later release one
    // that was never taken.
    for (ZVComplexUnit* u : {first, oldA}) {
        u->Reference();
        mPlayer->mPowerUnits.push_back(u);
    }
    // Both units of the pair carry flag 15 and the count starts at 0. After the replacement it
    // must be 1, so newA is counted once.
    oldA->mFlags.Set(15);
    newA->mFlags.Set(15);
    mPlayer->mFlagshipCount = 0;
    mPlayer->OnUnitsReplaced({{oldA, newA}, {oldB, foreign}, {nullptr, newA}});
    EXPECT_TRUE(mPlayer->mSelection->ContainsUnit(newA));
    EXPECT_FALSE(mPlayer->mSelection->ContainsUnit(oldA));
    // Another owner's replacement leaves the hot-key group without either.
    EXPECT_FALSE(mPlayer->mSavedGroups[2]->ContainsUnit(oldB));
    EXPECT_FALSE(mPlayer->mSavedGroups[2]->ContainsUnit(foreign));
    // The order matters as well as the content: newA takes the second place that oldA had, and
    // first stays in front. The pair with the null old unit must not add newA a second time.
    EXPECT_EQ(mPlayer->mPowerUnits, (std::vector<RTSUnit*>{first, newA}));
    EXPECT_EQ(mPlayer->mFlagshipCount, 1u);

    // Deselection: a full unit leaves the selection; the selected object
    // goes when it is the one named.
    mPlayer->DeselectUnit(newA);
    EXPECT_FALSE(mPlayer->mSelection->ContainsUnit(newA));
    mPlayer->SetSelectedObject(foreign, false);
    mPlayer->DeselectUnit(foreign);
    EXPECT_EQ(mPlayer->GetSelectedObject(), nullptr);
    // Passing null starts the walk at the front of the player's list.
    EXPECT_EQ(mPlayer->NextComplexUnit(nullptr), dynamic_cast<ZVComplexUnit*>(mPlayer->GetFirstUnit()));
    mPlayer->QueueUnitNotice(first);
    // Exactly one entry also shows that nothing before this call left a state change in the list.
    ASSERT_EQ(mPlayer->mUnitStateChanges.size(), 1u);
    EXPECT_EQ(mPlayer->mUnitStateChanges[0].mKind, int32_t(ZVPUnitStateChange::kNotify));
    mPlayer->ClearGameObjects();
    EXPECT_TRUE(mPlayer->mUnitStateChanges.empty());
    EXPECT_TRUE(mPlayer->mPowerUnits.empty());
}

// Reference counts show who holds the foreign unit: the selected object and the local selected
// object each hold it separately, and setting the same object twice must not hold it twice.
TEST_F(UnitHooks, TheSelectedObjectsAreHeldOnceAndMarkTheirOwnersAsLookedAt)
{
    ZVUnitClass* soldier = MakeClass(130, 5);
    ZVComplexUnit* mine = Join(soldier);
    ZVComplexUnit* theirs = Make(soldier, 4.0f, 4.0f, 2);
    // mVisibleOwners is a bit mask indexed by player number. It starts with the player's own bit,
    // 1 << 1 = 2, and selecting a unit of player 3 adds 1 << 3 = 8, which gives 10.
    EXPECT_EQ(mPlayer->mVisibleOwners, 1u << 1);
    mPlayer->mSelection->AddUnit(mine);
    // A null object with the clear flag keeps the group; a unit empties it.
    mPlayer->SetSelectedObject(nullptr, true);
    EXPECT_EQ(mPlayer->mSelection->GetUnitCount(), 1u);
    mPlayer->SetSelectedObject(theirs, false);
    EXPECT_EQ(mPlayer->mSelection->GetUnitCount(), 1u);
    EXPECT_EQ(mPlayer->mVisibleOwners, (1u << 1) | (1u << 3));
    // This baseline is taken while the selected object already holds one reference, which is why
    // the count ends one below it.
    const auto references = theirs->GetReferenceCount();
    mPlayer->SetSelectedObject(theirs, true);
    EXPECT_EQ(theirs->GetReferenceCount(), references);
    EXPECT_EQ(mPlayer->mSelection->GetUnitCount(), 0u);
    mPlayer->SetLocalSelectedObject(theirs);
    mPlayer->SetResearchDisplayUnit(mine);
    // The local selected object adds its own reference, giving the baseline + 1. UnselectAll then
    // releases the selected object's reference but leaves the local one, and ClearGameObjects
    // releases that too, so the last check is the baseline - 1.
    EXPECT_EQ(theirs->GetReferenceCount(), references + 1);
    mPlayer->UnselectAll();
    EXPECT_EQ(mPlayer->GetSelectedObject(), nullptr);
    EXPECT_EQ(mPlayer->GetLocalSelectedObject(), theirs);
    mPlayer->ClearGameObjects();
    EXPECT_EQ(mPlayer->GetLocalSelectedObject(), nullptr);
    EXPECT_EQ(mPlayer->GetResearchDisplayUnit(), nullptr);
    EXPECT_EQ(theirs->GetReferenceCount(), references - 1);
}

TEST_F(UnitHooks, LosingASpecialPowerUnitEndsWhatItGaveTheOwnerAndItsAllies)
{
    // Nature and three players in the world: 1 and 2 allied, 3 apart.
    ASSERT_TRUE(gWorld.SetPlayerCount(4));
    // The hooks reach allies through gWorld, so the players here are placed in the global world,
    // each in the slot that matches its number.
    std::array<ZVPlayer*, 4> players{};
    for (uint32_t n = 0; n < 4; ++n) {
        players[n] = new ZVPlayer(UWideString("p"), n);
        gWorld.SetPlayer(n, players[n]);
    }
    // Stance 0 means allied. Stances are stored per direction, so the alliance has to be set on
    // both players.
    players[1]->SetDiplomaticStance(2, 0);
    players[2]->SetDiplomaticStance(1, 0);
    ZVUnitClass* beacon = MakeClass(140, 2);
    // Ability 20 is tied to the revealed map and ability 21 to the granted technologies, so each
    // of the two deaths below ends one of these effects.
    SetAbility(*beacon, 20, 1.0f);
    ZVUnitClass* shrine = MakeClass(141, 2);
    SetAbility(*shrine, 21, 1.0f);
    auto powerUnit = [&](ZVUnitClass* c) {
        ZVComplexUnit* u = Make(c, float(mUnits.size()), 6.0f, 0);
        players[1]->AddUnit(*u, false);
        // The reference belongs to the mPowerUnits entry, which the test adds by hand. Die takes
        // the entry out of the list again.
        u->Reference();
        players[1]->mPowerUnits.push_back(u);
        return u;
    };
    ZVComplexUnit* a = powerUnit(beacon);
    ZVComplexUnit* b = powerUnit(shrine);
    // All four players start with the map revealed, so a cleared flag can come from nothing but
    // the death: players 1 and 2 lose it, while player 3, who is not allied, keeps it.
    for (ZVPlayer* p : players) p->SetRevealMap(true);
    a->Die(true, false, false, false, krtsNoUnitID);
    EXPECT_FALSE(players[1]->GetRevealMap());
    EXPECT_FALSE(players[2]->GetRevealMap());
    EXPECT_TRUE(players[3]->GetRevealMap());

    // There is one technology still pending and a grant time set. Losing the shrine must empty
    // both lists and reset the time from 4000 to -1, or a grant would still be waiting for a power
    // the player no longer has.
    players[1]->mGrantTechnologies = {5, 6};
    players[1]->mPendingGrants = {5};
    players[1]->mNextGrantTime = 4000;
    b->Die(true, false, false, false, krtsNoUnitID);
    EXPECT_TRUE(players[1]->mGrantTechnologies.empty());
    EXPECT_TRUE(players[1]->mPendingGrants.empty());
    EXPECT_EQ(players[1]->mNextGrantTime, -1);
    EXPECT_TRUE(players[1]->mPowerUnits.empty());

    // The dead units are still in player 1's list and must be removed from it before the world
    // lets go of the players.
    for (ZVComplexUnit* u : {a, b}) players[1]->QueueUnitRemoval(*u, false);
    players[1]->RemoveQueuedUnits();
    // gWorld is global, so the slots and the player count are reset for the tests that follow.
    for (uint32_t n = 0; n < 4; ++n) gWorld.SetPlayer(n, nullptr);
    gWorld.SetPlayerCount(0);
}

TEST_F(UnitHooks, ACompletedBuildingHousesCountsAndClearsItsGroundAndGivesItBackWhenItGoes)
{
    ZVUnitClass* house = MakeClass(150, 2);
    house->mTileSize = 2;
    house->mPopulation = 1;
    house->mPopulationCapacity = 5;
    ZVUnitClass* soldier = MakeClass(151, 5);
    soldier->mTerrainPassable.fill(1);
    Stats(soldier).mMovementMask = 0xFFFFFFFFu;
    ZVComplexUnit* site = Make(house, 0.0f, 0.0f, 0);
    mPlayer->AddUnit(*site, false);
    ZVComplexUnit* standing = Make(soldier, 1.0f, 1.0f, 0);
    mPlayer->AddUnit(*standing, false);
    // An unfinished building does not count yet; the soldier takes no
    // population here.
    EXPECT_EQ(mPlayer->mUnitsAdded, 0);
    // The completion hook runs twice on the same house. Without ability 52 it adds 5 housing, with
    // it 2 x 5 = 10. The capacity is set back to 0 in each pass, but mUnitsAdded is not, so it
    // reaches 2.
    for (bool ability : {false, true}) {
        SCOPED_TRACE(ability);
        mPlayer->mAbilityFlags.Assign(52, ability);
        mPlayer->mPopulationCapacity = 0;
        mPlayer->OnPowerBuildingCompleted(*site);
        EXPECT_EQ(mPlayer->mPopulationCapacity, ability ? 10u : 5u);
    }
    // Each completion counted it once.
    EXPECT_EQ(mPlayer->mUnitsAdded, 2);
    // The soldier was placed inside the 2 x 2 footprint, so the completion hook must have moved it
    // outside these four tiles.
    const int32_t x = site->GetTileX(), y = site->GetTileY();
    EXPECT_FALSE(standing->GetTileX() >= x && standing->GetTileX() <= x + 1 && standing->GetTileY() >= y &&
                 standing->GetTileY() <= y + 1);
    // Its departure takes the housing (twice with ability 52) back.
    site->Die(true, false, false, false, krtsNoUnitID);
    // Ability 52 is still on from the last pass and the capacity is 10, so the departure must take
    // back 10. Taking back 5 would leave 5 behind.
    EXPECT_EQ(mPlayer->mPopulationCapacity, 0u);
    mPlayer->mUnitStateChanges.clear();
    for (ZVComplexUnit* u : {site, standing}) u->ReleaseContacts();
}

TEST_F(UnitHooks, HeroesAreCountedOnlyOutsideASaveOrLoadAndAnIdleUnitLeavesItsMovingGroup)
{
    ZVUnitClass* hero = MakeClass(160, 5);
    hero->mCategory = 27;
    // While this flag is set, a joining hero is not counted. The flag lives in the global world,
    // so it has to be cleared again before the next join.
    gWorld.mSaveLoadInProgress = 1;
    Join(hero);
    EXPECT_EQ(mPlayer->mProductionCountA, 0);
    gWorld.mSaveLoadInProgress = 0;
    ZVComplexUnit* walker = Join(hero);
    EXPECT_EQ(mPlayer->mProductionCountA, 1);
    // The recount goes through the player's list, so it also finds the hero that joined while the
    // flag was set: 2 instead of 1.
    mPlayer->CountHeroes();
    EXPECT_EQ(mPlayer->mProductionCountA, 2);

    // The group is reference counted. The test's own reference keeps it alive after its last unit
    // has left, so GetUnitCount can still be read before Dereference.
    auto* group = new ZVActiveGroup(mPlayer.get());
    group->AddUnit(walker);
    ASSERT_EQ(walker->GetActiveGroup(), group);
    mPlayer->OnUnitGoalsFinished(*walker);
    EXPECT_EQ(group->GetUnitCount(), 0u);
    group->Dereference();
}

// The argument says whether pauses are limited. Four counted pauses use up the limit, an unlimited
// game ignores the count, and an observer is refused even there.
TEST_F(UnitHooks, WithLimitedPausesTheFifthPauseIsRefused)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(mPlayer->MayPause(true)) << i;
        mPlayer->CountPause();
    }
    EXPECT_FALSE(mPlayer->MayPause(true));
    EXPECT_TRUE(mPlayer->MayPause(false));
    mPlayer->SetIsObserver(true);
    EXPECT_FALSE(mPlayer->MayPause(false));
}

// A started headless game: the players count their units themselves.
class KeptInGame : public CombatFixture {
protected:
    // StartGame reads colours and civilisations from global tables, so small ones are built here
    // before the session is created. The simulation clock is global too and is replaced by a fresh
    // one so that no time is carried over from an earlier test.
    void SetUp() override
    {
        CombatFixture::SetUp();
        ZVGetSimulationClock() = ZVSimulationClock();
        std::vector<ZVTableRecord> colours;
        // Seventeen records cover the colour indices 0 to 16, and 16 is the index Begin gives to
        // every player entry.
        for (int i = 0; i < 17; ++i) {
            ZVTableRecord r(ZVFindTableInfo(10)->mLayout);
            r.SetFloat(108, float(i) / 20.0f);
            colours.push_back(r);
        }
        ZVGetTable(10)->Assign(colours);
        std::vector<ZVTableRecord> civilisations;
        for (int32_t c = 0; c <= 3; ++c) {
            ZVTableRecord r(ZVFindTableInfo(39)->mLayout);
            r.SetInt(4, c);
            r.SetInt(212, 5);
            r.SetInt(216, 9);
            // The offsets from 220 to 296 in steps of 4 are 20 integer fields, all set to -1.
            for (uint32_t o = 220; o <= 296; o += 4) r.SetInt(o, -1);
            civilisations.push_back(r);
        }
        ZVGetTable(39)->Assign(civilisations);
        mSession = std::make_unique<ZVGameSession>(gWorld, mSequence);
        // Kind 5 keeps its owner in the game. The units have 60 hit points, so the 1000 damage
        // used in the tests kills with one blow.
        mKind = MakeClass(20, 5, 60, 6.0f);
    }
    void TearDown() override
    {
        // The order matters: units and players go first, then the session drops its pointer to the
        // physics before that is destroyed. The session goes last because the physics was built on
        // its services.
        ClearWorld();
        mSession->AttachSimulation(nullptr);
        mPhysics.reset();
        mSession.reset();
        gGameState.Clear();
        ZVGetSimulationClock() = ZVSimulationClock();
        CombatFixture::TearDown();
    }
    static void ClearWorld()
    {
        // The world is cleared under its write lock, so nothing that reads it under the lock can
        // see it half empty.
        gWorld.GetLock()->WriteLock();
        gWorld.Clear();
        gWorld.GetLock()->WriteUnlock();
    }
    // Anna (human) and a second player, six soldiers each, far apart (or
    // close enough to fight).
    void Begin(bool close = false)
    {
        ClearWorld();
        // A fixed seed makes every run repeat the same random numbers, which the checksum
        // comparison depends on.
        gWorld.SetRandomSeed(7);
        ZVGameOptions options;
        // Every slot first gets the same default type and colour, and the first two are then
        // overwritten. Slots count from 0 but world players from 1, so slot 0 is P(1) and slot 1
        // is P(2).
        for (ZVPlayerOptions& entry : options.mPlayerOptions) {
            entry.mPlayerType = 3;
            entry.mColor = 16;
        }
        options.mGameKind = 3;
        options.mStartingEpoch = 7;
        options.mEndingEpoch = 9;
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[1].mPlayerType = 0;
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        for (uint32_t side = 1; side <= 2; ++side) {
            RTSPlayer* owner = gGameState.GetPlayer(side);
            for (int i = 0; i < 6; ++i) {
                GETransformation t;
                const float x = kOrigin + float(i);
                // Far apart, the rows are at -8 and 8, 16 tiles from each other. Close together,
                // they are at 0 and 3, so the gap is 3.
                const float y = kOrigin + (side == 1 ? (close ? 0.0f : -8.0f) : (close ? 3.0f : 8.0f));
                t.SetPosition(x, y, 0.0f);
                ZVComplexUnit* u = ZVComplexUnit::Create(mKind, t, owner, ZVComplexUnit::GetGoalQueueCountFor(mKind));
                u->mPosition = GE3DPoint(x, y, 0.0f);
                if (u->GetTile() != nullptr) mKind->AddToTile(*u);
                // The units join as pending ones. By the time Begin returns, they are in the
                // player's own list, six for each side.
                owner->AppendPendingUnit(*u);
            }
        }
        mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
        // The session has to know the new physics before the game is handed over. After that the
        // tests look players up in gWorld instead of gGameState.
        mSession->AttachSimulation(mPhysics.get());
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        // Each unit is given the chance to pick a target right away, so the fight does not wait
        // for a later step to begin.
        if (close)
            for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
                if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) full->GetClass()->AcquireTarget(*full, nullptr);
    }
    // The checksum after each of n steps.
    std::vector<uint32_t> Steps(uint32_t n)
    {
        std::vector<uint32_t> sums;
        for (uint32_t step = 0; step < n; ++step) {
            // One tick is queued and run to its end in this thread before the checksum is taken. A
            // sum per step, instead of one at the end, lets a comparison show the first step at
            // which two runs differ.
            mPhysics->QueueMessageLocked(new NEMPhysicsTick(1, 0, 10, false, false));
            mPhysics->RunReleasedSteps();
            sums.push_back(mPhysics->GenerateChecksum(false, 0xFFFFFFFFu));
        }
        return sums;
    }
    std::vector<int32_t> Counts() const
    {
        // The order is units of player 1, units of player 2, population of player 1, population of
        // player 2.
        return {P(1).CountUnitsKeepingInGame(), P(2).CountUnitsKeepingInGame(), P(1).mPopulation, P(2).mPopulation};
    }
    // The result of the cast is dereferenced without a check, so the index must name a slot that
    // holds a ZVPlayer.
    static ZVPlayer& P(uint32_t index) { return *dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(index)); }

    std::unique_ptr<ZVGameSession> mSession;
    ZVSelectionSequence mSequence;
    std::unique_ptr<ZVPhysics> mPhysics;
    ZVUnitClass* mKind = nullptr;
};

// Quit state 0 means still playing, 1 won and 2 defeated. The steps in between matter, because the
// game itself must reach these states from the unit counts.
TEST_F(KeptInGame, NobodyIsDefeatedWhileTheyHaveUnitsAndTheLastDeathDefeats)
{
    Begin();
    ASSERT_EQ(gWorld.GetPlayer(2)->GetUnitCount(), 6u);
    EXPECT_EQ(P(1).CountUnitsKeepingInGame(), 6);
    EXPECT_EQ(P(2).CountUnitsKeepingInGame(), 6);
    Steps(20);
    for (uint32_t p = 1; p <= 2; ++p) {
        EXPECT_FALSE(P(p).IsDefeated()) << p;
        EXPECT_EQ(P(p).GetQuitState(), 0) << p;
    }

    // Five of player 2's units fall: one is left, and that is enough.
    std::vector<ZVComplexUnit*> second;
    // The units are collected before any is hurt, because deaths may change the list that is being
    // walked.
    for (RTSUnit* u = gWorld.GetPlayer(2)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        second.push_back(dynamic_cast<ZVComplexUnit*>(u));
    ASSERT_EQ(second.size(), 6u);
    // The bound i + 1 < size stops one short: with six units, numbers 0 to 4 die and number 5
    // stays alive.
    for (size_t i = 0; i + 1 < second.size(); ++i) second[i]->TakeDamage(nullptr, 1000, 0, true, false);
    Steps(20);
    EXPECT_EQ(P(2).CountUnitsKeepingInGame(), 1);
    EXPECT_FALSE(P(2).IsDefeated());
    EXPECT_EQ(P(2).GetQuitState(), 0);

    second.back()->TakeDamage(nullptr, 1000, 0, true, false);
    Steps(2);
    EXPECT_EQ(P(2).CountUnitsKeepingInGame(), 0);
    EXPECT_TRUE(P(2).IsDefeated());
    EXPECT_EQ(P(2).GetQuitState(), 2);
    // The one player left wins.
    EXPECT_EQ(P(1).CountUnitsKeepingInGame(), 6);
    EXPECT_EQ(P(1).GetQuitState(), 1);
}

// A player that notes the units it hears have gone idle.
class IdleWatcher : public ZVPlayer {
public:
    IdleWatcher() : ZVPlayer(UWideString("Watcher"), 5) {}
    // The override records the unit, so a test can see both that the report arrived and how often.
    void OnUnitIdle(ZVComplexUnit& unit) override { mIdle.push_back(&unit); }
    std::vector<ZVComplexUnit*> mIdle;
};

TEST_F(KeptInGame, AnEnemyAtWarWithALivingDetectorSeesThroughCamouflage)
{
    Begin();
    // The running game asks the players.
    ASSERT_EQ(ZVGetCombatServices().mSeenByDetector, &ZVPlayer::IsSeenByDetector);
    auto* hidden = dynamic_cast<ZVComplexUnit*>(gWorld.GetPlayer(1)->GetFirstUnit());
    ASSERT_NE(hidden, nullptr);
    std::vector<ZVComplexUnit*> enemies;
    for (RTSUnit* u = gWorld.GetPlayer(2)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        enemies.push_back(dynamic_cast<ZVComplexUnit*>(u));
    const uint32_t hiddenOwner = P(1).GetPlayerNumber();
    // Player 1 is set at peace with player 2 for the whole test. Both sides use the same class, so
    // without this player 1's soldiers would be detectors at war and would see player 2's units.
    P(1).SetDiplomaticStance(P(2).GetPlayerNumber(), 0);

    struct Case {
        bool mDetectors;     // the soldiers' class is in the detector set
        int32_t mStance;     // player 2 towards player 1
        int32_t mLivingHeld; // how many of player 2's units still live
        bool mSeen;
    };
    const Case cases[] = {
        {false, 1, 6, false}, // nobody detects
        {true, 1, 6, true},   // an enemy at war with detectors
        {true, 1, 1, true},   // one living detector is enough
        {true, 1, 0, false},  // dead detectors see nothing
        {true, 0, 6, false},  // an ally's detectors leave the camouflage
        {true, 2, 6, false},  // only war (stance 1) counts
    };
    for (const Case& k : cases) {
        // Unit set 286 is the set of detectors. The bit sits on the class, so it turns all twelve
        // soldiers into detectors or none.
        mKind->mUnitSetBits.Assign(286, k.mDetectors);
        P(2).SetDiplomaticStance(hiddenOwner, k.mStance);
        // Hit points are written directly and no step runs, so no unit goes through its death and
        // the next case can revive it. With mLivingHeld at 1, enemy 0 gets 60 and the other five
        // get 0.
        for (size_t i = 0; i < enemies.size(); ++i) enemies[i]->mHitPoints = int32_t(i) < k.mLivingHeld ? 60 : 0;
        // The count ignores diplomacy: in the allied case it is still 6, although the hidden unit
        // is not seen. The stance is weighed separately in IsSeenByDetector.
        EXPECT_EQ(P(2).CountDetectors(), k.mDetectors ? k.mLivingHeld : 0);
        EXPECT_EQ(ZVPlayer::IsSeenByDetector(*hidden), k.mSeen) << k.mDetectors << k.mStance << k.mLivingHeld;
        // Player 2's own detectors never give its units away, nor do the
        // detectors of player 1, which is at peace with it.
        EXPECT_FALSE(ZVPlayer::IsSeenByDetector(*enemies.front()));
        // The camouflage holds exactly while nobody detects it.
        mKind->RefreshCamouflageState(*hidden);
        EXPECT_EQ(hidden->mCamouflaged, k.mSeen ? 0 : 1) << k.mDetectors << k.mStance << k.mLivingHeld;
    }
    for (ZVComplexUnit* u : enemies) u->mHitPoints = 60;
    mKind->mUnitSetBits.Assign(286, false);
}

TEST_F(KeptInGame, AUnitThatGoesIdleIsReportedToItsOwner)
{
    Begin();
    ASSERT_NE(ZVGetCombatServices().mUnitIdle, nullptr);
    IdleWatcher watcher;
    auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetPlayer(1)->GetFirstUnit());
    ASSERT_NE(unit, nullptr);
    // The report goes to the owner passed in, not to the unit's real owner: the watcher is not in
    // the world and the unit belongs to player 1.
    ZVGetCombatServices().mUnitIdle(&watcher, *unit);
    ASSERT_EQ(watcher.mIdle.size(), 1u);
    EXPECT_EQ(watcher.mIdle.front(), unit);
    // An owner that is no game player hears nothing, and nothing breaks.
    ZVGetCombatServices().mUnitIdle(nullptr, *unit);
    EXPECT_EQ(watcher.mIdle.size(), 1u);
    // Bonus units gather at the owner's class of define 4.
    ASSERT_NE(ZVGetOneShotInterface().mBonusAnchorClass, nullptr);
    EXPECT_EQ(ZVGetOneShotInterface().mBonusAnchorClass(P(1)), P(1).GetCivSpecificUnitClassID(4));
}

} // namespace

namespace {

// A fight, a conversion and a death, saved half way: the loaded game goes on
// with the unbroken run's checksums and unit counts.
TEST_F(KeptInGame, ASavedGameWithAConversionAndDeathsGoesOnAsTheUnbrokenRun)
{
    ScratchFolder folder;
    // Saves go below the file system's root, so it is set to the scratch folder and the saved
    // games folder is created there before anything is written.
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    // Loading has to find the class of each saved unit again, so the soldiers' class is registered
    // before the game starts.
    ASSERT_TRUE(ZVRegisterUnitClass(mKind));
    // A sight of 6 reaches across the gap of 3 between the two rows, so the sides can see each
    // other from the start.
    Stats(mKind).mLineOfSight = 6.0f;
    Stats(mKind).mReloadTime = 1000;

    Begin(true);
    Steps(5);
    // Player 1 takes one of player 2's soldiers; another falls.
    ZVComplexUnit* taken = dynamic_cast<ZVComplexUnit*>(gWorld.GetPlayer(2)->GetFirstUnit());
    // Each side starts with six. The conversion makes it 7 to 5 and the death 7 to 4, and both
    // must have been worked through by the steps before the save.
    ASSERT_NE(ZVUUConvertUnit(taken, 1, true, 0, 0), nullptr);
    dynamic_cast<ZVComplexUnit*>(gWorld.GetPlayer(2)->GetLastUnit())->TakeDamage(nullptr, 1000, 0, true, false);
    Steps(10);
    EXPECT_EQ(P(1).CountUnitsKeepingInGame(), 7);
    EXPECT_EQ(P(2).CountUnitsKeepingInGame(), 4);
    ASSERT_EQ(ZVSaveGame(UWideString("midgame.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // The same game simply plays on after the save. Its counts and its next 20 checksums are the
    // reference for the loaded game.
    const std::vector<int32_t> countsAtSave = Counts();
    const std::vector<uint32_t> unbroken = Steps(20);
    const std::vector<int32_t> countsAfter = Counts();
    // Everything of the first run is cleared and the old physics detached before the assignment
    // below destroys it, so the loaded game cannot lean on state left in memory.
    ClearWorld();
    mSession->AttachSimulation(nullptr);

    mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
    mSession->AttachSimulation(mPhysics.get());
    ASSERT_EQ(ZVLoadGame(UWideString("midgame.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(Counts(), countsAtSave);
    // All 20 checksums must match one by one. The counts were compared before this call, since
    // running the steps changes the game.
    EXPECT_EQ(Steps(20), unbroken);
    EXPECT_EQ(Counts(), countsAfter);

    // Units must be gone before their classes are released, so the world is cleared first.
    // TearDown clears and detaches once more, which finds nothing left to do.
    ClearWorld();
    mSession->AttachSimulation(nullptr);
    mPhysics.reset();
    gSaveLoadThreadManager.Stop();
    ZVReleaseUnitClasses();
    FSInitialize(UWideString());
}

} // namespace
