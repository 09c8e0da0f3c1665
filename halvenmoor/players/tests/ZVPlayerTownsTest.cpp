// A player's towns and herds on a small headless world: founding and joining
// at the edge of the reach, merging the towns a building bridges, the coast
// test, the counters, herding animals, the leader, departures, and the saved
// records of towns and herds (round trip, every cut refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace techtest;

namespace {

using P = ZVAIArea::Point;

// Side of the square world in tiles: SetUp makes 64 * 64 = 4096 of them and Add passes the same
// side to RepairTilePointer, so unit coordinates in these tests run from 0 to 63.
constexpr long kSide = 64;
// The order of these five ids matters. SetUp treats ids up to kWall as buildings and ids from
// kDeer on as animals, so a new building id must sort below kDeer and a new animal id above kWall.
constexpr int32_t kHall = 40;   // a building
constexpr int32_t kWall = 41;   // a building with the wall flag
constexpr int32_t kDeer = 42;   // a herd animal
constexpr int32_t kGoat = 43;   // another herd animal
constexpr int32_t kWolf = 44;   // a hunting herd animal

// The fixture sets up process-wide state (unit classes, herd table, world players, continent
// manager, service hooks) that outlives a single test. Whatever SetUp or a test body puts into
// these globals must be taken out again, or the next test starts from it.
class TownsAndHerds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Halls and walls (40, 41) get 19 in their class record and the three animals get 5. The
        // wall further gets flag 26, and the animals type code 17.
        for (int32_t id : {kHall, kWall, kDeer, kGoat, kWolf}) {
            ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, id <= kWall ? 19 : 5, "c" + std::to_string(id)), mSources);
            ASSERT_NE(c, nullptr);
            // Gives the flag set its 64 bits, all clear, before bit 26 is set for the wall below.
            c->mClassFlags.Resize(64, false);
            c->mMaxHitPoints = 100;
            if (id == kWall) c->mClassFlags.Set(26);
            if (id >= kDeer) c->mTypeCode = 17;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // Drops the reference held since the creation. The registered class stays reachable
            // through ZVGetUnitClass until TearDown releases the classes.
            c->Dereference();
        }
        // Ranges with equal ends make a draw's result fixed: a herd of these types holds exactly
        // three animals. The distance of 19 is compared as a square, 361, in the joining test
        // below.
        ZVHerdAnimalRecord deer;
        deer.mUnitClassId = kDeer;
        deer.mHerdSize = {3, 3};
        deer.mAcceptableDistance = 19;
        deer.mMovementMargin = {2, 2};
        ZVHerdAnimalRecord goat = deer;
        goat.mUnitClassId = kGoat;
        ZVHerdAnimalRecord wolf = deer;
        wolf.mUnitClassId = kWolf;
        wolf.mHunter = 1;
        // Both ends are equal, so the hunt times come out as exact sums: a search at 1000 sets the
        // hunt for 6000, a rest begun at 10000 lasts until 30000.
        wolf.mHuntSearchInterval = {5000, 5000};
        wolf.mHuntRest = {20000, 20000};
        // The position in this list is the herd type: 0 deer, 1 goat, 2 wolf. CountHerdAnimals and
        // the tests that edit the records by index rely on this order.
        ZVHerdAnimalTable::Set({deer, goat, wolf});
        // Replaces the lock-step generator with a scripted one that logs each range asked for. It
        // returns mNextPick when that lies in the range and the low end otherwise: with mNextPick
        // 2, a draw from (0, 2) gives 2 while one from (5000, 5000) still gives 5000.
        gPlayerServices.mRandomBetween = [this](int32_t low, int32_t high) {
            mDraws.emplace_back(low, high);
            return mNextPick >= low && mNextPick <= high ? mNextPick : low;
        };
        // mTiles owns the tiles, and mTilePointers is the plain pointer table that
        // RepairTilePointer takes. Both stay unchanged after SetUp, so the pointers stay good for
        // the whole test.
        for (long i = 0; i < kSide * kSide; ++i) mTiles.push_back(std::make_unique<ZVTile>());
        for (auto& t : mTiles) mTilePointers.push_back(t.get());
        // Water in the corner x, y >= 40.
        for (long x = 40; x < kSide; ++x)
            for (long y = 40; y < kSide; ++y) mField.Water(x, y);
        // Runs after the water has been written into the field, because the coast test depends on
        // the analysis having seen it.
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        // Makes room for the numbers 0 to 2. By the use in these tests player 0 is nature, which
        // owns the herds, and players 1 and 2 own the towns.
        ASSERT_TRUE(gWorld.SetPlayerCount(3));
        for (uint32_t n = 0; n <= 2; ++n) {
            auto* player = new ZVPlayer(UWideString("player"), n); // the world's
            gWorld.SetPlayer(n, player);
            mPlayers.push_back(player);
        }
    }
    void TearDown() override
    {
        // Towns and herds go first, while the players and the continent manager still stand,
        // because clearing them also takes their areas out of the manager. After the next loop the
        // pointers in mPlayers are no longer used.
        for (ZVPlayer* p : mPlayers) {
            p->ClearTowns();
            p->ClearHerds();
        }
        for (uint32_t n = 0; n <= 2; ++n) gWorld.SetPlayer(n, nullptr);
        gWorld.SetPlayerCount(0);
        gAIContinentManager.Clear();
        ZVHerdAnimalTable::Clear();
        // The cost function is static, so one set by a test would otherwise still price the
        // buildings of the next test.
        ZVTown::sBuildingCost = nullptr;
        // Comes last: the units of the players refer to these classes, so the classes must outlast
        // them.
        ZVReleaseUnitClasses();
    }

    // A unit of the class on the tile; the player holds its reference.
    ZVComplexUnit* Add(ZVPlayer& owner, int32_t classId, long x, long y, int32_t hitPoints = 50)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(classId), at, &owner, 1);
        EXPECT_NE(unit, nullptr);
        // The tile position is set separately from the transformation, and the tile pointer is
        // then looked up from it in the fixture's table. Towns and herds measure from this
        // position, so it must be in place before the unit reaches the player.
        unit->SetTilePosition(int32_t(x), int32_t(y));
        unit->RepairTilePointer(uint32_t(kSide), mTilePointers.data());
        // Set before AddUnit, because in a running game AddUnit itself offers the unit to the
        // towns and herds, and a herd refuses an animal without hit points.
        unit->mHitPoints = hitPoints;
        owner.AddUnit(*unit, false);
        // Gives up the creation's reference only after the player has taken its own. The pointer
        // returned is therefore borrowed and lasts as long as the player keeps the unit.
        unit->ReleaseReference();
        return unit;
    }
    // Adds a building and requires that a town took it in. A wall passes here only when the
    // owner's mWallsInTowns is set; a test that expects a refusal calls Add and AssignUnitToTown
    // itself.
    ZVComplexUnit* Building(ZVPlayer& owner, long x, long y, int32_t classId = kHall)
    {
        ZVComplexUnit* unit = Add(owner, classId, x, y);
        EXPECT_TRUE(owner.AssignUnitToTown(*unit));
        return unit;
    }

    Services mServices;
    FixtureSources mSources;
    pathtest::Field mField{kSide};
    std::vector<std::unique_ptr<ZVTile>> mTiles;
    std::vector<RTSTile*> mTilePointers;
    std::vector<ZVPlayer*> mPlayers;
    // Each range asked of the scripted generator, in order, so a test can check which draws were
    // made and also that none were.
    std::vector<std::pair<int32_t, int32_t>> mDraws;
    // The value the scripted generator prefers. At 0 a draw gives its low end, whether or not 0
    // lies in the range, as long as the range does not start below 0.
    int32_t mNextPick = 0;
};

TEST_F(TownsAndHerds, ABuildingJoinsWithinSixteenTilesOfTheHullAndFoundsATownBeyond)
{
    // Distances from the first building at (10, 10): (26, 10) is 16 away, squared 256, and joins.
    // (26, 11) gives 256 + 1 = 257 and founds a second town, as does (27, 10) with 289. The last
    // case puts both buildings on one tile.
    struct Case {
        long x, y;
        size_t towns;
    } const cases[] = {{26, 10, 1}, {10, 26, 1}, {26, 11, 2}, {27, 10, 2}, {10, 10, 1}};
    for (const Case& c : cases) {
        ZVPlayer& owner = *mPlayers[1];
        // Each case starts without towns. The buildings of earlier cases stay with the player but
        // belong to no town, so they do not count in the case that follows.
        owner.ClearTowns();
        // Taking an id here uses it up, which pins the counter without assuming where earlier
        // cases or tests left it.
        const uint32_t last = gWorld.TakeNextTownId();
        Building(owner, 10, 10);
        ASSERT_EQ(owner.mTowns.size(), 1u);
        // The first town takes the id after the last handed out.
        EXPECT_EQ(owner.mTowns[0]->GetTownID(), int32_t(last + 1));
        ZVComplexUnit* second = Add(owner, kHall, c.x, c.y);
        owner.AssignUnitToTown(*second);
        EXPECT_EQ(owner.mTowns.size(), c.towns) << c.x << "," << c.y;
        // The list of towns and the index by id must change together; a difference in size would
        // mean that a town was entered in one of them alone.
        EXPECT_EQ(owner.mTownIndex.size(), c.towns);
        // Every town is registered with the map analysis under its serial.
        for (const auto& town : owner.mTowns) EXPECT_EQ(gAIContinentManager.FindArea(town->GetSerial()), town.get());
    }
}

TEST_F(TownsAndHerds, ABridgingBuildingMergesTheTownsIntoTheOneWithMoreBuildingsOrTheFirstAmongEquals)
{
    struct Case {
        int first, second;
    } const cases[] = {{5, 3}, {3, 5}, {4, 4}};
    for (const Case& c : cases) {
        ZVPlayer& owner = *mPlayers[1];
        owner.ClearTowns();
        // The first town grows leftwards from x = 14 and the second rightwards from x = 40. Their
        // near ends are 26 tiles apart, beyond the reach of 16, so they stay two towns whatever
        // the building counts are.
        for (int i = 0; i < c.first; ++i) Building(owner, 14 - i, 10);
        for (int i = 0; i < c.second; ++i) Building(owner, 40 + i, 10);
        ASSERT_EQ(owner.mTowns.size(), 2u);
        const int32_t firstId = owner.mTowns[0]->GetTownID();
        const int32_t secondId = owner.mTowns[1]->GetTownID();
        // On equal counts the later town gives way, so for {4, 4} this is mTowns[1]. The serial is
        // copied at once, because the merge destroys the town and the pointer must not be followed
        // afterwards.
        const ZVTown* gone = c.second > c.first ? owner.mTowns[0].get() : owner.mTowns[1].get();
        const uint32_t goneSerial = gone->GetSerial();
        // x = 27 is 13 tiles from both near ends, 14 and 40, and so within reach of both towns.
        // That is what triggers the merge.
        Building(owner, 27, 10);
        ASSERT_EQ(owner.mTowns.size(), 1u);
        const ZVTown& kept = *owner.mTowns[0];
        EXPECT_EQ(kept.GetTownID(), c.second > c.first ? secondId : firstId) << c.first << " " << c.second;
        // The counters must be carried over and not restarted: for {5, 3} the kept town has 5 + 3
        // + 1 = 9 buildings, the bridging one included.
        EXPECT_EQ(kept.GetBuildingCount(), uint32_t(c.first + c.second + 1));
        EXPECT_EQ(kept.GetAreaEffectCount(), c.first + c.second + 1);
        EXPECT_EQ(owner.mTownIndex.size(), 1u);
        EXPECT_EQ(owner.GetTownByID(kept.GetTownID()), &kept);
        EXPECT_EQ(gAIContinentManager.FindArea(goneSerial), nullptr);
        // The merged region covers both ends.
        EXPECT_TRUE(kept.ContainsTile(P(10 + 5 - c.first, 10)));
        // For {3, 5} the buildings span x = 12 to 14 and 40 to 44, so 12 and 44 are the outer ends
        // checked here.
        EXPECT_TRUE(kept.ContainsTile(P(40 + c.second - 1, 10)));
    }
}

TEST_F(TownsAndHerds, ATownIsCoastalWithWaterAtSquaredDistanceHundredAndNotAtHundredAndOne)
{
    // Water lies at x, y >= 40: (40, 40) is the nearest water tile.
    struct Case {
        long x, y;
        bool coastal;
    } const cases[] = {{30, 40, true}, {30, 39, false}, {31, 39, true}, {39, 30, false}, {29, 40, false}, {39, 31, true}};
    for (const Case& c : cases) {
        ZVPlayer& owner = *mPlayers[1];
        owner.ClearTowns();
        Building(owner, c.x, c.y);
        EXPECT_EQ(owner.mTowns[0]->IsCoastal(), c.coastal) << c.x << "," << c.y;
    }
}

TEST_F(TownsAndHerds, WallsCountATenthOfTheirCostAndCountersNeverGoBelowZero)
{
    ZVPlayer& owner = *mPlayers[1];
    // The prices show the rounding: a wall counts 25 / 10 = 2 in whole numbers, so a hall and a
    // wall together cost 100 + 2 = 102.
    ZVTown::sBuildingCost = [](const ZVComplexUnit& u) { return u.GetClass()->mId == kWall ? 25u : 100u; };
    // Walls stay out of towns unless the player keeps them in.
    ZVComplexUnit* outside = Add(owner, kWall, 10, 10);
    EXPECT_FALSE(owner.AssignUnitToTown(*outside));
    EXPECT_TRUE(owner.mTowns.empty());
    // The player's setting is read when a wall is assigned. The wall refused above is not taken in
    // afterwards, which is why the wall count below is 1 and not 2.
    owner.mWallsInTowns = 1;
    ZVComplexUnit* hall = Building(owner, 12, 10);
    ZVComplexUnit* wall = Building(owner, 10, 11, kWall);
    ASSERT_EQ(owner.mTowns.size(), 1u);
    ZVTown& town = *owner.mTowns[0];
    EXPECT_EQ(town.GetCost(), 102u);
    EXPECT_EQ(town.GetWallCount(), 1);
    EXPECT_EQ(town.GetMilitaryBuildingCount(), 1);
    // A building already listed is not added twice.
    EXPECT_FALSE(town.AddBuilding(*wall));
    EXPECT_EQ(town.GetAreaEffectCount(), 2);
    town.RemoveBuilding(*wall);
    // The second removal of the same wall must change nothing. If it did, the cost would drop from
    // 100 to 98 and the area effect count from 1 to 0.
    town.RemoveBuilding(*wall);
    EXPECT_EQ(town.GetWallCount(), 0);
    EXPECT_EQ(town.GetCost(), 100u);
    EXPECT_EQ(town.GetAreaEffectCount(), 1);
    // Removing the last building directly on the town leaves the empty town with its owner, so the
    // reference can still be read below. The town itself goes when the building departs through
    // the player.
    town.RemoveBuilding(*hall);
    EXPECT_EQ(town.GetCost(), 0u);
    EXPECT_EQ(town.GetMilitaryBuildingCount(), 0);
    EXPECT_EQ(town.GetAreaEffectCount(), 0);
}

TEST_F(TownsAndHerds, TheFindersAnswerInsideATownAndFromTheNearestOutside)
{
    ZVPlayer& owner = *mPlayers[1];
    // With no towns the finder returns null and leaves the point it was given alone, so a caller
    // must test the result before using the point.
    P nearest(-1, -1);
    EXPECT_EQ(owner.FindTownForPoint(P(5, 5), nearest), nullptr);
    EXPECT_EQ(nearest, P(-1, -1));
    for (long x : {10, 14}) Building(owner, x, 10);
    // The second loop puts another building on (10, 10), and together the four make one town with
    // corners at (10, 10), (14, 10) and (10, 12). The building at (34, 34) is far out of reach and
    // founds the second.
    for (long y : {10, 12}) Building(owner, 10, y);
    Building(owner, 34, 34);
    ASSERT_EQ(owner.mTowns.size(), 2u);
    ZVTown* west = owner.mTowns[0].get();
    ZVTown* east = owner.mTowns[1].get();
    // A point inside the town is its own nearest point. From (20, 10), outside, the answer is the
    // town's closest tile, (14, 10).
    EXPECT_EQ(owner.FindTownForPoint(P(11, 10), nearest), west);
    EXPECT_EQ(nearest, P(11, 10));
    EXPECT_EQ(owner.FindTownForPoint(P(20, 10), nearest), west);
    EXPECT_EQ(nearest, P(14, 10));
    EXPECT_EQ(owner.FindTownForPoint(P(30, 34), nearest), east);
    EXPECT_EQ(nearest, P(34, 34));
    EXPECT_EQ(owner.FindTownContaining(P(34, 34)), east);
    EXPECT_EQ(owner.FindTownContaining(P(20, 20)), nullptr);
    // (30, 30) lies in neither town. The squared distance to (34, 34) is 16 + 16 = 32, against 256
    // + 400 = 656 to (14, 10), so the east town wins.
    EXPECT_EQ(owner.FindNearestTown(P(30, 30), true), east);
    EXPECT_EQ(owner.FindTownIDAtTile(14, 10), west->GetTownID());
    // One tile past the corner at (14, 10) belongs to no town, and 0 is the answer for that.
    EXPECT_EQ(owner.FindTownIDAtTile(15, 10), 0);
}

TEST_F(TownsAndHerds, ALeavingBuildingLeavesItsTownAndTheLastOneTakesTheTownAlong)
{
    ZVPlayer& owner = *mPlayers[1];
    ZVComplexUnit* a = Building(owner, 10, 10);
    ZVComplexUnit* b = Building(owner, 12, 10);
    // Copied while the town exists; it is used at the end to show that the manager has forgotten
    // the area of the vanished town.
    const uint32_t serial = owner.mTowns[0]->GetSerial();
    owner.OnUnitDeparted(*a, 1, 0, krtsNoUnitID);
    ASSERT_EQ(owner.mTowns.size(), 1u);
    EXPECT_EQ(owner.mTowns[0]->GetBuildingCount(), 1u);
    EXPECT_FALSE(owner.mTowns[0]->HasBuilding(a->GetID()));
    // Taken off the map first: it still leaves the town that lists it.
    b->RepairTilePointer(0, nullptr);
    owner.OnUnitDeparted(*b, 1, 0, krtsNoUnitID);
    EXPECT_TRUE(owner.mTowns.empty());
    EXPECT_TRUE(owner.mTownIndex.empty());
    EXPECT_EQ(gAIContinentManager.FindArea(serial), nullptr);
}

TEST_F(TownsAndHerds, AnimalsJoinWithinTheAcceptableDistanceAndFoundHerdsBeyondIt)
{
    // The first deer stands at (10, 10). (29, 10) is 19 away, squared 361, and joins; (29, 11)
    // gives 362 and (30, 10) gives 400, so both found a second herd.
    struct Case {
        long x, y;
        size_t herds;
    } const cases[] = {{29, 10, 1}, {10, 29, 1}, {29, 11, 2}, {30, 10, 2}};
    for (const Case& c : cases) {
        ZVPlayer& nature = *mPlayers[0];
        nature.ClearHerds();
        const uint16_t last = gWorld.TakeNextHerdId();
        ASSERT_TRUE(nature.AddAnimalToHerd(*Add(nature, kDeer, 10, 10)));
        ASSERT_EQ(nature.mHerds.size(), 1u);
        // Herd ids have 16 bits. The cast makes the expected value wrap as the id does, from 65535
        // to 0.
        EXPECT_EQ(nature.mHerds[0]->GetHerdID(), uint16_t(last + 1));
        EXPECT_EQ(nature.mHerds[0]->GetAcceptableDistanceSquared(), 361u);
        EXPECT_TRUE(nature.AddAnimalToHerd(*Add(nature, kDeer, c.x, c.y)));
        EXPECT_EQ(nature.mHerds.size(), c.herds) << c.x << "," << c.y;
    }
}

TEST_F(TownsAndHerds, AHerdTakesItsOwnTypeUpToItsSizeAndRefusesTheDead)
{
    ZVPlayer& nature = *mPlayers[0];
    EXPECT_FALSE(nature.AddAnimalToHerd(*Add(nature, kDeer, 10, 10, 0)));
    EXPECT_TRUE(nature.mHerds.empty());
    // A hall has no record in the herd table, so no herd can be founded for it even though it has
    // hit points.
    EXPECT_FALSE(nature.AddAnimalToHerd(*Add(nature, kHall, 10, 10)));
    for (long x = 10; x < 14; ++x) EXPECT_TRUE(nature.AddAnimalToHerd(*Add(nature, kDeer, x, 10)));
    // Three a herd: the fourth deer founds a second herd; a goat its own.
    ASSERT_EQ(nature.mHerds.size(), 2u);
    EXPECT_EQ(nature.mHerds[0]->GetAnimals().size(), 3u);
    // The goat stands next to the deer, well within distance, yet the type decides and it gets a
    // herd of its own.
    EXPECT_TRUE(nature.AddAnimalToHerd(*Add(nature, kGoat, 11, 11)));
    ASSERT_EQ(nature.mHerds.size(), 3u);
    EXPECT_EQ(nature.CountHerdAnimals(0), 4u);
    EXPECT_EQ(nature.CountHerdAnimals(1), 1u);
    std::vector<ZVHerd*> deerHerds;
    nature.CollectHerdsOfAnimal(deerHerds, kDeer);
    // Herds are collected from the last to the first. The order matters beyond this test, since
    // the index drawn when two herds accept an animal counts the same way.
    EXPECT_EQ(deerHerds, (std::vector<ZVHerd*>{nature.mHerds[1].get(), nature.mHerds[0].get()}));
    // A class without herds adds nothing, and the vector is not emptied first: the two deer herds
    // of the earlier call are still in it.
    nature.CollectHerdsOfAnimal(deerHerds, kHall);
    EXPECT_EQ(deerHerds.size(), 2u);
}

TEST_F(TownsAndHerds, TwoAcceptingHerdsAreChosenBetweenWithOneDrawOfTheSimulationsGenerator)
{
    ZVPlayer& nature = *mPlayers[0];
    nature.AddAnimalToHerd(*Add(nature, kDeer, 10, 10));
    // The two founders are 30 tiles apart, beyond the distance of 19, so each starts its own herd.
    // A deer at x = 25 is then 15 from both.
    nature.AddAnimalToHerd(*Add(nature, kDeer, 40, 10));
    ASSERT_EQ(nature.mHerds.size(), 2u);
    for (int32_t pick : {0, 1}) {
        mDraws.clear();
        mNextPick = pick;
        ZVComplexUnit* deer = Add(nature, kDeer, 25, 10); // within reach of both
        ASSERT_TRUE(nature.AddAnimalToHerd(*deer));
        // The candidates are collected from the last herd: pick 0 is the second.
        const size_t joined = pick == 0 ? 1 : 0;
        EXPECT_TRUE(nature.mHerds[joined]->ContainsAnimal(deer)) << pick;
        ASSERT_FALSE(mDraws.empty());
        // The choice must be the first draw made, over the inclusive range 0 to 1. Later draws may
        // follow, so the log is not required to hold just one entry.
        EXPECT_EQ(mDraws.front(), std::make_pair(0, 1));
        // Takes the deer out again so that each herd is back to one animal, with room for the
        // next, before the other pick is tried.
        nature.RemoveFromHerds(*deer);
    }
}

TEST_F(TownsAndHerds, TheLeaderHasTheMostHitPointsTheFirstAmongEquals)
{
    ZVPlayer& nature = *mPlayers[0];
    ZVComplexUnit* a = Add(nature, kDeer, 10, 10, 40);
    ZVComplexUnit* b = Add(nature, kDeer, 11, 10, 60);
    ZVComplexUnit* c = Add(nature, kDeer, 12, 10, 60);
    for (ZVComplexUnit* u : {a, b, c}) ASSERT_TRUE(nature.AddAnimalToHerd(*u));
    ASSERT_EQ(nature.mHerds.size(), 1u);
    ZVHerd& herd = *nature.mHerds[0];
    // b and c both have 60 hit points and b joined first, so b leads. It also takes over from a,
    // who joined before it with 40.
    EXPECT_EQ(herd.GetLeader(), b);
    // The leader leaves: the rest keep their tiles until the herd empties.
    const uint32_t tiles = herd.GetTileCount();
    nature.RemoveFromHerds(*b);
    // Removing the leader does not choose another at once; code that asks for the leader must
    // allow for null.
    EXPECT_EQ(herd.GetLeader(), nullptr);
    EXPECT_EQ(herd.GetTileCount(), tiles);
    nature.RemoveFromHerds(*a);
    // Copied while c still keeps the herd alive. The departure below destroys the herd, and from
    // then on the reference must not be used.
    const uint32_t serial = herd.GetSerial();
    nature.OnUnitDeparted(*c, 1, 0, krtsNoUnitID);
    EXPECT_TRUE(nature.mHerds.empty());
    EXPECT_EQ(gAIContinentManager.FindArea(serial), nullptr);
}

TEST_F(TownsAndHerds, ANarrowMovementRectangleBecomesTheBoundsGrownByTheMargin)
{
    ZVPlayer& nature = *mPlayers[0];
    mNextPick = 2; // the margin drawn from (0, 2)
    // From the tile (1, 10) with margin 2, y gives 12 and 8, x gives 1 + 2 = 3 on one side and 1 -
    // 2 = -1 on the other, which becomes 0.
    nature.AddAnimalToHerd(*Add(nature, kDeer, 1, 10));
    ASSERT_EQ(nature.mHerds.size(), 1u);
    // Margin 2, clamped at 0 on the left.
    EXPECT_EQ(nature.mHerds[0]->GetMovementRectangle(), U2DRectangle<long>(12, 0, 3, 8));
    // 19 tiles from the first deer, so it just joins. The rectangle was 3 wide until now, which
    // still counts as narrow.
    nature.AddAnimalToHerd(*Add(nature, kDeer, 20, 10));
    // Wider than 4 tiles: it stays as it was.
    const U2DRectangle<long> wide = nature.mHerds[0]->GetMovementRectangle();
    nature.AddAnimalToHerd(*Add(nature, kDeer, 22, 10));
    EXPECT_EQ(nature.mHerds[0]->GetMovementRectangle(), wide);
}

TEST_F(TownsAndHerds, AtTheStartNatureHerdsItsAnimalsAndEveryPlayerPutsItsBuildingsInTowns)
{
    // The deer at 30 is 20 tiles from the one at 10 but 19 from the one at 11. It joins the single
    // herd because a herd's reach grows with its members.
    for (long x : {10, 11, 30}) Add(*mPlayers[0], kDeer, x, 10);
    for (long x : {10, 12}) Add(*mPlayers[1], kHall, x, 20);
    Add(*mPlayers[2], kHall, 30, 30);
    for (ZVPlayer* p : mPlayers) p->AssignTownsAndHerdsAtStart();
    EXPECT_EQ(mPlayers[0]->mHerds.size(), 1u);
    EXPECT_EQ(mPlayers[0]->mHerds[0]->GetAnimals().size(), 3u);
    EXPECT_EQ(mPlayers[1]->mTowns.size(), 1u);
    EXPECT_EQ(mPlayers[1]->mTowns[0]->GetBuildingCount(), 2u);
    EXPECT_EQ(mPlayers[2]->mTowns.size(), 1u);
    // Again: nothing changes.
    const uint32_t before = mPlayers[1]->GetSyncValue(0) + mPlayers[0]->GetSyncValue(0);
    for (ZVPlayer* p : mPlayers) p->AssignTownsAndHerdsAtStart();
    EXPECT_EQ(mPlayers[1]->GetSyncValue(0) + mPlayers[0]->GetSyncValue(0), before);
    // A rebuilt analysis: every area registered again with a fresh serial.
    gAIContinentManager.AnalyzeTerrainOnly(mField);
    for (ZVPlayer* p : mPlayers) {
        p->RegisterHerds();
        p->RegisterTowns();
    }
    EXPECT_EQ(gAIContinentManager.FindArea(mPlayers[1]->mTowns[0]->GetSerial()), mPlayers[1]->mTowns[0].get());
    EXPECT_EQ(gAIContinentManager.FindArea(mPlayers[0]->mHerds[0]->GetSerial()), mPlayers[0]->mHerds[0].get());
    // Registered once more: the herd's old serial no longer names it, and
    // once the herd and the town are gone nothing names them.
    const ZVHerd* herd = mPlayers[0]->mHerds[0].get();
    // Plain pointers to objects owned by the players; they hold until ClearHerds and ClearTowns
    // below. The new herd serial is copied before that for the same reason.
    const ZVTown* town = mPlayers[1]->mTowns[0].get();
    const uint32_t herdSerial = herd->GetSerial(), townSerial = town->GetSerial();
    for (ZVPlayer* p : mPlayers) {
        p->RegisterHerds();
        p->RegisterTowns();
    }
    // Registering again gives a herd a new serial and a town its old one. A serial kept for a herd
    // therefore goes stale at each registration, while one kept for a town does not.
    EXPECT_NE(herd->GetSerial(), herdSerial);
    EXPECT_EQ(gAIContinentManager.FindArea(herdSerial), nullptr);
    EXPECT_EQ(gAIContinentManager.FindArea(herd->GetSerial()), herd);
    EXPECT_EQ(gAIContinentManager.FindArea(townSerial), town);
    const uint32_t newHerdSerial = herd->GetSerial();
    mPlayers[0]->ClearHerds();
    mPlayers[1]->ClearTowns();
    EXPECT_EQ(gAIContinentManager.FindArea(herdSerial), nullptr);
    EXPECT_EQ(gAIContinentManager.FindArea(newHerdSerial), nullptr);
    EXPECT_EQ(gAIContinentManager.FindArea(townSerial), nullptr);
}

// A town is known by the same serial after the analysis is rebuilt (as a
// loaded game rebuilds it, registering every player's herds and then its
// towns, the last first): what holds a town's serial, a computer player's
// location in it for one, finds the same town in the loaded game as in the
// unbroken one.
TEST_F(TownsAndHerds, ATownKeepsItsSerialWhenTheAnalysisIsRebuilt)
{
    ZVPlayer& first = *mPlayers[1];
    ZVPlayer& second = *mPlayers[2];
    first.ClearTowns();
    second.ClearTowns();
    // The areas are created alternately: a town of the first player, a herd, a town of the second
    // player, another town of the first. Registration later goes player by player, so serials
    // handed out afresh in that order would not match the old ones.
    Building(first, 10, 10);
    Add(*mPlayers[0], kDeer, 40, 40);
    mPlayers[0]->AssignTownsAndHerdsAtStart();
    Building(second, 30, 30);
    // 17 tiles from the building at (10, 10), one more than the reach, so the first player has two
    // towns and the order among them is tested too.
    Building(first, 27, 10);
    ASSERT_EQ(first.mTowns.size(), 2u);
    std::vector<uint32_t> before;
    for (ZVPlayer* p : {&first, &second})
        for (const auto& town : p->mTowns) before.push_back(town->GetSerial());
    gAIContinentManager.AnalyzeTerrainOnly(mField);
    for (ZVPlayer* p : mPlayers) {
        p->RegisterHerds();
        p->RegisterTowns();
    }
    std::vector<uint32_t> after;
    for (ZVPlayer* p : {&first, &second})
        for (const auto& town : p->mTowns) {
            after.push_back(town->GetSerial());
            EXPECT_EQ(gAIContinentManager.FindArea(town->GetSerial()), town.get());
        }
    EXPECT_EQ(after, before);
}

TEST_F(TownsAndHerds, UnitsArrivingInARunningGameJoinTownsAndHerdsAndNotBefore)
{
    ZVPlayer& owner = *mPlayers[1];
    Add(owner, kHall, 10, 10);
    Add(owner, kDeer, 20, 20);
    EXPECT_TRUE(owner.mTowns.empty());
    EXPECT_TRUE(owner.mHerds.empty());
    // With the flag set, AddUnit inside Add puts the unit into a town or herd without a further
    // call. The hall and the deer added before it are not picked up later: the new town and herd
    // list just the units that arrived after.
    gWorld.mGameRunning = 1;
    ZVComplexUnit* hall = Add(owner, kHall, 12, 10);
    ZVComplexUnit* deer = Add(owner, kDeer, 20, 21);
    gWorld.mGameRunning = 0;
    ASSERT_EQ(owner.mTowns.size(), 1u);
    EXPECT_EQ(owner.mTowns[0]->GetBuildings(), std::vector<uint32_t>{hall->GetID()});
    ASSERT_EQ(owner.mHerds.size(), 1u);
    EXPECT_EQ(owner.mHerds[0]->GetAnimals(), std::vector<ZVComplexUnit*>{deer});
    // The sync value and the dump carry them.
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    owner.DumpOutOfSync(out, 0);
    // The stream must be closed before text and size are read, since they are brought up to date
    // when it is flushed or closed. The buffer comes from malloc and is released with free.
    std::fclose(out);
    const std::string dump(text, size);
    std::free(text);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  Town ID:"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP: Herd - Animal 0 has ID of"), std::string::npos);
    const uint32_t withBoth = owner.GetSyncValue(0);
    const uint32_t herdSum = owner.mHerds[0]->GetChecksum();
    owner.ClearHerds();
    // Herds enter the sync value as a plain sum of their checksums, so clearing them lowers it by
    // exactly herdSum, in unsigned arithmetic.
    EXPECT_EQ(owner.GetSyncValue(0), withBoth - herdSum);
}

// ---- housing, the units laid and the power units' stamps ----

TEST_F(TownsAndHerds, AHousedUnitNeedsRoomForItsWholePopulationCost)
{
    ZVPlayer& owner = *mPlayers[1];
    // Cost 4 with room for 3 is refused as a whole and takes no room. An exact fit leaves 0, and a
    // unit that costs nothing enters even when no room is left.
    struct Case {
        int32_t room, cost;
        long result;
        int32_t left;
        size_t held;
    } const cases[] = {{3, 4, kzvNoHousingRoom, 3, 0}, {3, 3, 0, 0, 1}, {0, 0, 0, 0, 1}, {5, 2, 0, 3, 1}};
    for (const Case& c : cases) {
        // mUnitsC holds a reference for each entry, so it has to be released before the list is
        // cleared. The player's own unit list still keeps the units.
        for (RTSUnit* held : owner.mUnitsC) held->ReleaseReference();
        owner.mUnitsC.clear();
        // The population cost belongs to the class, so it changes for all deer at once, not just
        // for the unit added next.
        ZVGetUnitClass(kDeer)->mPopulation = c.cost;
        owner.mValues.mHousedPopulation = c.room;
        ZVComplexUnit* unit = Add(owner, kDeer, 10, 10);
        EXPECT_EQ(owner.AddToSharedGarrison(*unit), c.result) << c.room << " " << c.cost;
        EXPECT_EQ(owner.mValues.mHousedPopulation, c.left);
        EXPECT_EQ(owner.mUnitsC.size(), c.held);
    }
    for (RTSUnit* held : owner.mUnitsC) held->ReleaseReference();
    owner.mUnitsC.clear();
}

TEST_F(TownsAndHerds, AHousedUnitGivesItsRoomBackAndLaidUnitsAreKnown)
{
    ZVPlayer& owner = *mPlayers[1];
    ZVGetUnitClass(kDeer)->mPopulation = 2;
    owner.mValues.mHousedPopulation = 5;
    ZVComplexUnit* deer = Add(owner, kDeer, 10, 10);
    ZVComplexUnit* other = Add(owner, kDeer, 11, 10);
    ASSERT_EQ(owner.AddToSharedGarrison(*deer), 0);
    EXPECT_EQ(owner.mValues.mHousedPopulation, 3);
    // A unit that is not housed is refused before any room is returned; otherwise the room would
    // rise from 3 to 5 while deer still occupies its share.
    EXPECT_FALSE(owner.RemoveFromSharedGarrison(*other));
    EXPECT_EQ(owner.mValues.mHousedPopulation, 3);
    EXPECT_TRUE(owner.RemoveFromSharedGarrison(*deer));
    EXPECT_EQ(owner.mValues.mHousedPopulation, 5);
    EXPECT_TRUE(owner.mUnitsC.empty());
    EXPECT_FALSE(owner.RemoveFromSharedGarrison(*deer));

    EXPECT_FALSE(owner.IsInUnitsB(deer));
    EXPECT_FALSE(owner.IsInUnitsB(nullptr));
    // The test enters the unit in mUnitsB by hand, so it takes the list's reference itself and
    // gives it back before clearing the list.
    deer->Reference();
    owner.mUnitsB.push_back(deer);
    EXPECT_TRUE(owner.IsInUnitsB(deer));
    EXPECT_FALSE(owner.IsInUnitsB(other));
    deer->ReleaseReference();
    owner.mUnitsB.clear();
}

TEST_F(TownsAndHerds, TheHousingIsCountedAfreshFromFinishedBuildings)
{
    ZVPlayer& owner = *mPlayers[1];
    ZVGetUnitClass(kHall)->mPopulationCapacity = 5;
    ZVGetUnitClass(kWall)->mPopulationCapacity = 0;
    ZVGetUnitClass(kDeer)->mPopulationCapacity = 4; // no building: houses nobody
    ZVComplexUnit* finished = Add(owner, kHall, 10, 10);
    ZVComplexUnit* second = Add(owner, kHall, 14, 10);
    ZVComplexUnit* unfinished = Add(owner, kHall, 18, 10);
    Add(owner, kWall, 22, 10)->mConstructionComplete = 1;
    Add(owner, kDeer, 26, 10)->mConstructionComplete = 1;
    finished->mConstructionComplete = second->mConstructionComplete = 1;
    unfinished->mConstructionComplete = 0;
    // A wrong starting value: the count must replace it, not add to it. The two finished halls
    // give 5 + 5 = 10; the unfinished hall, the wall with capacity 0 and the deer add nothing.
    owner.mPopulationCapacity = 999;
    owner.RecomputePopulationCapacity();
    EXPECT_EQ(owner.mPopulationCapacity, 10u);
    // With ability flag 52 set, the same two halls count 20 instead of 10.
    owner.mAbilityFlags.Set(52);
    owner.RecomputePopulationCapacity();
    EXPECT_EQ(owner.mPopulationCapacity, 20u);
}

TEST_F(TownsAndHerds, AUnitBackOnTheMapLosesItsNewestOffMapRecord)
{
    ZVPlayer& owner = *mPlayers[1];
    ZVComplexUnit* deer = Add(owner, kDeer, 10, 10);
    ZVComplexUnit* goat = Add(owner, kGoat, 12, 10);
    owner.AddOffMapRecord(deer);
    owner.AddOffMapRecord(goat);
    owner.AddOffMapRecord(deer);
    // The reasons 1 and 3 only mark the older and the newer record of the deer, so the test can
    // tell which of them was removed.
    owner.mUnitsOffMap[0]->mReason = 1;
    owner.mUnitsOffMap[2]->mReason = 3;
    owner.RemoveUnitsOffMapRecord(deer);
    ASSERT_EQ(owner.mUnitsOffMap.size(), 2u);
    EXPECT_EQ(owner.mUnitsOffMap[0]->mReason, 1u); // the older one stays
    EXPECT_EQ(owner.mUnitsOffMap[1]->GetUnit(), goat);
    // A null unit must match no record. The next call then takes the deer's older record, and the
    // one after it finds none and leaves the goat's alone.
    owner.RemoveUnitsOffMapRecord(nullptr);
    owner.RemoveUnitsOffMapRecord(deer);
    owner.RemoveUnitsOffMapRecord(deer); // none left: nothing
    ASSERT_EQ(owner.mUnitsOffMap.size(), 1u);
    EXPECT_EQ(owner.mUnitsOffMap[0]->GetUnit(), goat);
}

// Squared distances from (10, 10): 100 for far, which is already out, 9 + 16 = 25 for both first
// and tie, and 2 for near. On a tie the earlier entry of the list wins.
TEST_F(TownsAndHerds, TheNearestUnitLaidIsFoundWithinASquaredDistanceBelowHundred)
{
    ZVPlayer& owner = *mPlayers[1];
    ZVComplexUnit* far = Add(owner, kWall, 20, 10);   // 100: too far
    ZVComplexUnit* first = Add(owner, kWall, 13, 14); // 25
    ZVComplexUnit* tie = Add(owner, kWall, 14, 13);   // 25, later
    ZVComplexUnit* near = Add(owner, kWall, 11, 11);  // 2
    ZVComplexUnit* at = Add(owner, kHall, 10, 10);
    for (ZVComplexUnit* u : {far, first, tie}) {
        u->Reference();
        owner.mUnitsB.push_back(u);
    }
    // near already belongs to the player here, yet it is not found until it stands in mUnitsB: the
    // search goes through that list, not through the player's units.
    EXPECT_EQ(owner.FindNearbyUnitB(*at), first);
    near->Reference();
    owner.mUnitsB.push_back(near);
    EXPECT_EQ(owner.FindNearbyUnitB(*at), near);
    EXPECT_EQ(owner.FindNearbyUnitB(*Add(owner, kHall, 40, 40)), nullptr);
    for (RTSUnit* u : owner.mUnitsB) u->ReleaseReference();
    owner.mUnitsB.clear();
}

TEST_F(TownsAndHerds, PowerUnitStampsMoveTogether)
{
    ZVPlayer& owner = *mPlayers[1];
    uint32_t now = 5000;
    // The clock reads the local variable by reference, so each AddPowerUnit stamps the value that
    // now has at that moment: 5000, then 7000.
    gPlayerServices.mGameTime = [&now] { return now; };
    ZVComplexUnit* a = Add(owner, kHall, 10, 10);
    owner.AddPowerUnit(a, false);
    now = 7000;
    ZVComplexUnit* b = Add(owner, kHall, 12, 10);
    owner.AddPowerUnit(b, false);
    EXPECT_EQ(owner.GetPowerUnitTime(0), 5000u);
    EXPECT_EQ(owner.GetPowerUnitTime(1), 7000u);
    // An index past the last power unit gives 0 and is not an error.
    EXPECT_EQ(owner.GetPowerUnitTime(2), 0u);
    // The shift is signed and applies to each stamp, which keeps the 2000 between them: 5000
    // becomes 3500 and 7000 becomes 5500.
    owner.ShiftPowerUnitTimes(-1500);
    EXPECT_EQ(owner.GetPowerUnitTime(0), 3500u);
    EXPECT_EQ(owner.GetPowerUnitTime(1), 5500u);
}

// ---- the saved records ----

std::vector<uint8_t> SaveRecord(const std::function<long(ZVArchive&)>& save)
{
    std::vector<uint8_t> bytes;
    // The writer fills the vector it was given, so the bytes are there once save returns. Callers
    // compare two results of this function to show that a loaded object saves to the same record.
    ZVArchive a = ZVArchive::Writer(bytes);
    EXPECT_EQ(save(a), 0);
    return bytes;
}

std::string Dump(const std::function<void(std::FILE*)>& dump)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    // The caller's function writes to a memory stream and the text comes back as a string, so two
    // dumps can be compared as a whole.
    dump(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST_F(TownsAndHerds, AHerdRoundTripsWithItsMembersLeaderAndChecksumAndEveryCutIsRefused)
{
    ZVPlayer& nature = *mPlayers[0];
    // Hit points of 50, 51 and 52 give the herd one clear leader, and it is not the first member,
    // so the round trip shows that the leader is carried over properly.
    for (long x : {10, 11, 12}) nature.AddAnimalToHerd(*Add(nature, kDeer, x, 10, int32_t(40 + x)));
    ASSERT_EQ(nature.mHerds.size(), 1u);
    ZVHerd& herd = *nature.mHerds[0];
    const std::vector<uint8_t> bytes = SaveRecord([&](ZVArchive& a) { return herd.Save(2, 30, a); });

    ZVHerd loaded;
    ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(2, 30, in), 0);
    // The reader must end exactly at the end of the record. Stopping short would go unnoticed
    // here, but would misplace whatever follows in a larger archive.
    EXPECT_EQ(in.GetPosition(), bytes.size());
    // Load comes first and RepairPointers second: the members are compared after the repair, and
    // must then be the very units that still stand in the world, not copies.
    ASSERT_EQ(loaded.RepairPointers(2, 30), 0);
    EXPECT_EQ(loaded.GetAnimals(), herd.GetAnimals());
    EXPECT_EQ(loaded.GetLeader(), herd.GetLeader());
    EXPECT_EQ(loaded.GetPlayer(), &nature);
    EXPECT_EQ(loaded.GetChecksum(), herd.GetChecksum());
    EXPECT_EQ(Dump([&](std::FILE* f) { loaded.DumpOutOfSynch(f); }), Dump([&](std::FILE* f) { herd.DumpOutOfSynch(f); }));
    EXPECT_EQ(SaveRecord([&](ZVArchive& a) { return loaded.Save(2, 30, a); }), bytes);

    // Tries each length from 0 to one byte short of the whole. A cut record must give an error and
    // leave no animals behind.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVHerd partial;
        ZVArchive shortIn = ZVArchive::Reader(bytes.data(), cut);
        EXPECT_NE(partial.Load(2, 30, shortIn), 0) << cut;
        EXPECT_TRUE(partial.GetAnimals().empty());
    }
    // A player number past the table is refused.
    std::vector<uint8_t> bad = bytes;
    // The record keeps its full length, so the refusal can come only from the player number 17,
    // not from missing bytes.
    bad[4] = 17;
    ZVHerd refused;
    ZVArchive badIn = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(refused.Load(2, 30, badIn), 0);
}

// A loaded herd is the saved one: its movement region and its leader come
// back as they were saved, and the repair draws nothing from the lock-step
// generator (a draw there would part the loaded game from the unbroken one).
TEST_F(TownsAndHerds, ALoadedHerdKeepsItsRegionAndLeaderAndDrawsNothing)
{
    ZVPlayer& nature = *mPlayers[0];
    std::vector<ZVComplexUnit*> deer;
    for (long x : {10, 11, 12}) deer.push_back(Add(nature, kDeer, x, 10, int32_t(40 + x)));
    for (ZVComplexUnit* u : deer) nature.AddAnimalToHerd(*u);
    ASSERT_EQ(nature.mHerds.size(), 1u);
    ZVHerd& herd = *nature.mHerds[0];
    ZVComplexUnit* leader = herd.GetLeader();
    ASSERT_NE(leader, nullptr);
    // Another grows healthier than the leader after the herd was formed.
    ZVComplexUnit* other = leader == deer[0] ? deer[1] : deer[0];
    other->mHitPoints = leader->mHitPoints + 20;
    const U2DRectangle<long> region = herd.GetMovementRectangle();
    const std::vector<uint8_t> bytes = SaveRecord([&](ZVArchive& a) { return herd.Save(2, 30, a); });

    mNextPick = 2; // a draw would widen the region
    // The log is emptied after the herds were formed, so any entry found below comes from loading
    // or repairing.
    mDraws.clear();
    ZVHerd loaded;
    ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(2, 30, in), 0);
    ASSERT_EQ(loaded.RepairPointers(2, 30), 0);
    EXPECT_TRUE(mDraws.empty());
    EXPECT_EQ(loaded.GetLeader(), leader);
    EXPECT_EQ(loaded.GetMovementRectangle().left, region.left);
    EXPECT_EQ(loaded.GetMovementRectangle().right, region.right);
    EXPECT_EQ(loaded.GetMovementRectangle().bottom, region.bottom);
    EXPECT_EQ(loaded.GetMovementRectangle().top, region.top);
    EXPECT_EQ(loaded.GetChecksum(), herd.GetChecksum());
    EXPECT_EQ(SaveRecord([&](ZVArchive& a) { return loaded.Save(2, 30, a); }), bytes);
}

TEST_F(TownsAndHerds, ALoadedHerdKeepsOnlyTheLivingAnimalsOfItsOwner)
{
    ZVPlayer& nature = *mPlayers[0];
    ZVComplexUnit* a = Add(nature, kDeer, 10, 10);
    ZVComplexUnit* b = Add(nature, kDeer, 11, 10);
    for (ZVComplexUnit* u : {a, b}) nature.AddAnimalToHerd(*u);
    const std::vector<uint8_t> bytes = SaveRecord([&](ZVArchive& z) { return nature.mHerds[0]->Save(2, 30, z); });
    // b dies between saving and loading, so the record still names it. The repair has to drop it,
    // and the single living animal left is the leader.
    b->mHitPoints = 0;
    ZVHerd loaded;
    ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(2, 30, in), 0);
    loaded.RepairPointers(2, 30);
    EXPECT_EQ(loaded.GetAnimals(), std::vector<ZVComplexUnit*>{a});
    EXPECT_EQ(loaded.GetLeader(), a);
}

TEST_F(TownsAndHerds, ATownRoundTripsWithItsBuildingsCountersAndRegion)
{
    ZVPlayer& owner = *mPlayers[1];
    ZVTown::sBuildingCost = [](const ZVComplexUnit&) { return 30u; };
    for (long x : {10, 12, 14}) Building(owner, x, 10);
    // Stands off the line of the other three, so the town's region has an extent in both
    // directions and its tile count and bounds are worth comparing.
    Building(owner, 12, 13);
    ASSERT_EQ(owner.mTowns.size(), 1u);
    ZVTown& town = *owner.mTowns[0];
    const std::vector<uint8_t> bytes = SaveRecord([&](ZVArchive& a) { return town.Save(2, 30, a); });
    // An empty town without a player serves as the target of the load. RepairPointers gets the
    // owner afterwards, since a town's repair is told its player while a herd's finds it itself.
    ZVTown loaded(nullptr, 0);
    ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(2, 30, in), 0);
    loaded.RepairPointers(&owner);
    EXPECT_EQ(loaded.GetChecksum(), town.GetChecksum());
    EXPECT_EQ(loaded.GetBuildings(), town.GetBuildings());
    EXPECT_EQ(loaded.GetTileCount(), town.GetTileCount());
    EXPECT_EQ(loaded.GetBounds(), town.GetBounds());
    EXPECT_EQ(Dump([&](std::FILE* f) { loaded.DumpOutOfSynch(f); }), Dump([&](std::FILE* f) { town.DumpOutOfSynch(f); }));
    EXPECT_EQ(SaveRecord([&](ZVArchive& a) { return loaded.Save(2, 30, a); }), bytes);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVTown partial(nullptr, 0);
        ZVArchive shortIn = ZVArchive::Reader(bytes.data(), cut);
        EXPECT_NE(partial.Load(2, 30, shortIn), 0) << cut;
    }
}

} // namespace

// A hunting herd finds the nearest herd of another, non-hunting type on its
// continent, stalks it, attacks when its hunt time comes and rests once the
// prey is dead; the hunters of its own kind are never prey.
TEST_F(TownsAndHerds, HuntersStalkThenAttackAndRestWhenThePreyIsDead)
{
    ZVPlayer& nature = *mPlayers[0];
    for (long x : {10, 11}) nature.AddAnimalToHerd(*Add(nature, kWolf, x, 10));
    // 25 tiles from the nearest wolf of the first pack, beyond the distance of 19, so it founds
    // the second herd.
    nature.AddAnimalToHerd(*Add(nature, kWolf, 10, 35)); // a second pack: never prey
    ZVComplexUnit* deer = Add(nature, kDeer, 20, 12);
    nature.AddAnimalToHerd(*deer);
    ASSERT_EQ(nature.mHerds.size(), 3u);
    ZVHerd& pack = *nature.mHerds[0];
    ASSERT_EQ(pack.GetAnimals().size(), 2u);

    // States: 2 stalks, 3 attacks, 0 rests. The hunt time is drawn when the prey is found, 1000 +
    // 5000 = 6000, and stays through the attack. Once the prey is dead at 10000 the rest sets it
    // to 10000 + 20000 = 30000.
    struct Step {
        uint32_t now;
        int32_t hitPoints; // the deer's before the thought
        int32_t state;     // the pack's after it
        uint32_t nextThink, nextHunt;
    } const steps[] = {
        {1000, 50, 2, 2000, 6000},   // found: stalking, the next hunt drawn
        {3000, 50, 2, 5000, 6000},   // still waiting for the hunt time
        {7000, 50, 3, 9000, 6000},   // the hunt time: attack
        {9000, 50, 3, 10000, 6000},  // the prey lives: the attack goes on
        {10000, 0, 0, 11000, 30000}, // dead: rest
    };
    for (const Step& step : steps) {
        // Set before each thought, because the pack looks at the prey's hit points while it
        // thinks: 0 in the last step ends the attack in that same call.
        deer->mHitPoints = step.hitPoints;
        pack.Think(step.now);
        EXPECT_EQ(pack.GetState(), step.state) << step.now;
        EXPECT_EQ(pack.GetNextThinkTime(), step.nextThink) << step.now;
        EXPECT_EQ(pack.GetNextHuntTime(), step.nextHunt) << step.now;
        if (step.state == 2) {
            EXPECT_EQ(pack.GetStalkingUnit(), deer);
            EXPECT_EQ(pack.GetLastLocation(), P(20, 12));
            for (ZVComplexUnit* wolf : pack.GetAnimals()) {
                ASSERT_NE(wolf->GetFrontGoal(0), nullptr);
                EXPECT_EQ(wolf->GetFrontGoal(0)->GetType(), kzvGoalLocation);
            }
        }
        if (step.state == 3)
            for (ZVComplexUnit* wolf : pack.GetAnimals()) {
                ASSERT_NE(wolf->GetFrontGoal(0), nullptr);
                EXPECT_EQ(wolf->GetFrontGoal(0)->GetType(), kzvGoalAttackUnit);
            }
    }
    EXPECT_EQ(pack.GetStalkingUnit(), deer); // held until the next search
    // The members may still hold attack goals aimed at the deer, so these are stopped before
    // TearDown takes herds and units apart.
    for (ZVComplexUnit* wolf : pack.GetAnimals()) wolf->StopAllGoals();
}

// The young grow by the record's step when their time comes; one fully grown
// leaves its mother's list, and the herd's count of babies follows.
TEST_F(TownsAndHerds, TheYoungGrowInStepsAndAGrownOneLeavesItsMother)
{
    ZVPlayer& nature = *mPlayers[0];
    ZVComplexUnit* mother = Add(nature, kGoat, 10, 10);
    ZVComplexUnit* calf = Add(nature, kGoat, 11, 10);
    calf->SetGrowthRate(0.8f);
    // The mother's list holds a reference to each young one, and the link runs both ways: mYoung
    // on the mother and mMother on the calf. Both are set before the animals join, so that the
    // herd counts the calf as a baby.
    calf->Reference();
    mother->mYoung.push_back(calf);
    calf->mMother.Set(mother);
    nature.AddAnimalToHerd(*mother);
    nature.AddAnimalToHerd(*calf);
    ASSERT_EQ(nature.mHerds.size(), 1u);
    ZVHerd& herd = *nature.mHerds[0];
    EXPECT_EQ(herd.GetBabyCount(), 1u);
    EXPECT_EQ(calf->mHerd, &herd);
    calf->mNextGrowthTime = 5000;
    herd.Think(1000); // not yet
    EXPECT_FLOAT_EQ(calf->mGrowthRate, 0.8f);
    // Growth is due when the time is reached, not passed: at exactly 5000 the rate goes from 0.8
    // to 0.9.
    herd.Think(5000);
    EXPECT_FLOAT_EQ(calf->mGrowthRate, 0.9f);
    EXPECT_EQ(calf->mMother.Get(), mother);
    // Makes the next step due at once, whatever growth interval the record gives. 0.9 then becomes
    // 1.0, which is fully grown.
    calf->mNextGrowthTime = 0;
    herd.Think(6000);
    EXPECT_FLOAT_EQ(calf->mGrowthRate, 1.0f);
    EXPECT_EQ(calf->mMother.Get(), nullptr);
    EXPECT_TRUE(mother->mYoung.empty());
    EXPECT_EQ(herd.GetBabyCount(), 0u);
    nature.RemoveFromHerds(*calf);
    EXPECT_EQ(calf->mHerd, nullptr);
}

// A goal is refused (and left to the caller) for a unit that is missing,
// without hit points, dying or off the map.
TEST_F(TownsAndHerds, AHerdGoalIsRefusedForUnitsThatCannotTakeIt)
{
    ZVPlayer& nature = *mPlayers[0];
    ZVComplexUnit* deer = Add(nature, kDeer, 10, 10);
    struct Case {
        const char* name;
        std::function<void(ZVComplexUnit&)> make;
        bool taken;
    } const cases[] = {
        {"well", [](ZVComplexUnit&) {}, true},
        {"no hit points", [](ZVComplexUnit& u) { u.mHitPoints = 0; }, false},
        {"dying", [](ZVComplexUnit& u) { u.mFlags.Set(28); }, false},
        {"off the map", [](ZVComplexUnit& u) { u.SetTilePosition(krtsNoTile, krtsNoTile); }, false},
    };
    for (const Case& c : cases) {
        // One deer serves all cases, so the damage of the previous case (hit points, flag 28,
        // position) is undone before the next is applied.
        deer->mHitPoints = 50;
        deer->mFlags.Assign(28, false);
        deer->SetTilePosition(10, 10);
        c.make(*deer);
        auto* goal = new ZVUGLocation(12.5f, 10.5f, 0.0f, true, true, false, 0.0f, false, 0, false, false, false);
        const bool taken = ZVHerd::GiveGoal(deer, goal, false, 8000);
        EXPECT_EQ(taken, c.taken) << c.name;
        // A goal that was taken belongs to the unit and must not be deleted here; a refused one
        // still belongs to the caller and would leak.
        if (!taken) delete goal;
        EXPECT_EQ(deer->GetFrontGoal(0) != nullptr, c.taken) << c.name;
        // Clears the goal of an accepted case. Otherwise the check for a front goal would find it
        // again in the next case, where none is expected.
        deer->StopAllGoals();
    }
    auto* goal = new ZVUGLocation(12.5f, 10.5f, 0.0f, true, true, false, 0.0f, false, 0, false, false, false);
    EXPECT_FALSE(ZVHerd::GiveGoal(nullptr, goal, false, 8000));
    delete goal;
}

// An animal that leaves the map starts its herd leaving: every member still
// on the map heads for a point beyond the edge band, and once none stands on
// the map the herd is done (its owner then lets the animals go).
TEST_F(TownsAndHerds, ALeavingHerdHeadsOffTheMapAndEndsWhenNoMemberIsOnIt)
{
    URandom random(7);
    ZVGetUnitServices().mRandom = &random;
    ZVPlayer& nature = *mPlayers[0];
    ZVComplexUnit* first = Add(nature, kGoat, 3, 3);
    ZVComplexUnit* second = Add(nature, kGoat, 4, 3);
    // Flag 1 marks the goat as leaving the map. It is set before the goat joins, and the joining
    // itself turns the herd's state to leaving, before any thought.
    second->mFlags.Set(1);
    nature.AddAnimalToHerd(*first);
    nature.AddAnimalToHerd(*second);
    ASSERT_EQ(nature.mHerds.size(), 1u);
    ZVHerd& herd = *nature.mHerds[0];
    EXPECT_EQ(herd.GetState(), kzvHerdStateStartLeaving);

    herd.Think(1000);
    EXPECT_EQ(herd.GetState(), kzvHerdStateStartLeaving);
    for (ZVComplexUnit* goat : {first, second}) {
        const ZVUnitGoal* goal = goat->GetFrontGoal(0);
        ASSERT_NE(goal, nullptr);
        GE3DPoint to;
        goal->GetTargetPoint(to);
        // Beyond the map means a coordinate below 0 or at 64 and above; one axis is enough.
        const bool beyond = to.GetX() < 0.0f || to.GetY() < 0.0f || to.GetX() >= float(kSide) || to.GetY() >= float(kSide);
        EXPECT_TRUE(beyond) << to.GetX() << "," << to.GetY();
    }
    // One gone: the other is already on its way and gets no new goal.
    first->SetPosition2D(-3.0f, 3.0f, false);
    // Compared by address: the same goal object after the next thought shows that the goat was
    // left on its way.
    const ZVUnitGoal* before = second->GetFrontGoal(0);
    herd.Think(2000);
    EXPECT_EQ(second->GetFrontGoal(0), before);
    EXPECT_EQ(herd.GetState(), kzvHerdStateStartLeaving);
    second->SetPosition2D(float(kSide) + 2.0f, 3.0f, false);
    // Both goats now stand outside, at x = -3 and x = 66, so the thought finds no member on the
    // map and moves the state on.
    herd.Think(3000);
    EXPECT_EQ(herd.GetState(), kzvHerdStateLeavingMap);
    for (ZVComplexUnit* goat : {first, second}) goat->StopAllGoals();
    // The generator is local to this test, so the service must not keep its address.
    ZVGetUnitServices().mRandom = nullptr;
}

// An attacked animal forgets its attacker after its retaliation, whichever
// way the draw goes; it attacks back only where the damage table answers for
// the pair (this fixture's table answers for none). Parental vengeance keeps
// the attacker.
TEST_F(TownsAndHerds, RetaliationForgetsTheAttackerAndVengeanceKeepsIt)
{
    ZVPlayer& nature = *mPlayers[0];
    ZVComplexUnit* wolf = Add(nature, kWolf, 10, 10);
    ZVComplexUnit* deer = Add(nature, kDeer, 30, 30);
    ZVComplexUnit* hunter = Add(*mPlayers[1], kHall, 12, 10);
    nature.AddAnimalToHerd(*wolf);
    nature.AddAnimalToHerd(*deer);
    ASSERT_EQ(nature.mHerds.size(), 2u);
    // A seed whose first draw is at least 0.75 (the hunter stands its
    // ground) and one whose first draw is below (it flees).
    uint32_t stand = 1, flee = 1;
    while (URandom(stand).Generate() < 0.75) ++stand;
    while (URandom(flee).Generate() >= 0.75) ++flee;
    // Runs each animal with both seeds, four cases in all. Retaliation clears the attacker, so it
    // is set anew in every round, and each round starts a fresh generator so that its first draw
    // is the one the search above tested.
    for (ZVComplexUnit* animal : {wolf, deer})
        for (uint32_t seed : {stand, flee}) {
            URandom random(seed);
            ZVGetUnitServices().mRandom = &random;
            animal->mAttacker.Set(hunter);
            ASSERT_NE(animal->mHerd, nullptr);
            animal->mHerd->AnimalRetaliation(*animal);
            EXPECT_EQ(animal->mAttacker.Get(), nullptr) << seed;
            const ZVUnitGoal* goal = animal->GetFrontGoal(0);
            // Having no goal is allowed, and so is any other goal such as one for fleeing; just an
            // attack goal would be wrong for a pair the damage table does not answer for.
            EXPECT_TRUE(goal == nullptr || goal->GetType() != kzvGoalAttackUnit) << seed;
            animal->StopAllGoals();
        }
    deer->mAttacker.Set(hunter);
    deer->mHerd->AnimalParentalVengeance(*deer, true);
    EXPECT_EQ(deer->mAttacker.Get(), hunter);
    EXPECT_EQ(deer->GetFrontGoal(0), nullptr);
    deer->mAttacker.Set(nullptr);
    ZVGetUnitServices().mRandom = nullptr;
}

// A young one within reach of two herds joins the one its mother is in,
// without a draw, whichever of the two that is.
TEST_F(TownsAndHerds, AYoungOneWithinReachOfTwoHerdsJoinsItsMothersWithoutADraw)
{
    ZVPlayer& nature = *mPlayers[0];
    // 30 tiles apart, so the mothers found separate herds, and a young one at x = 25 is 15 tiles
    // from each.
    ZVComplexUnit* mothers[2] = {Add(nature, kDeer, 10, 10), Add(nature, kDeer, 40, 10)};
    for (ZVComplexUnit* m : mothers) nature.AddAnimalToHerd(*m);
    ASSERT_EQ(nature.mHerds.size(), 2u);
    for (size_t h : {0u, 1u}) {
        SCOPED_TRACE(h);
        ZVComplexUnit* mother = mothers[h];
        ZVComplexUnit* young = Add(nature, kDeer, 25, 10); // within reach of both
        young->SetGrowthRate(0.5f);
        // The family link has to be complete before the young one is offered to the herds, because
        // the choice looks at its mother.
        young->Reference();
        mother->mYoung.push_back(young);
        young->mMother.Set(mother);
        mDraws.clear();
        ASSERT_TRUE(nature.AddAnimalToHerd(*young));
        EXPECT_TRUE(nature.mHerds[h]->ContainsAnimal(young));
        // Looks for the range (0, 1) alone, the one used to choose between two herds. Joining may
        // draw other things, such as a margin, and those do not count here.
        EXPECT_EQ(std::count(mDraws.begin(), mDraws.end(), std::make_pair(0, 1)), 0) << "no draw between the herds";
        EXPECT_EQ(nature.mHerds[h]->GetBabyCount(), 1u);
        nature.RemoveFromHerds(*young);
        mother->ReleaseFamily();
    }
}

// With the owner's animals of the type at the population limit, the birth
// waits one reproduction interval; below it (or without a limit) an adult
// without young bears one that starts at the newborn growth with its mother.
TEST_F(TownsAndHerds, BirthsWaitAtThePopulationLimitAndOtherwiseGiveTheMotherAYoungOne)
{
    // The owner has two goats. A limit of 2 is reached and puts the birth off, a limit of 3 leaves
    // room for one, and -1 means no limit.
    struct Case {
        int32_t limit;
        bool born;
    } const cases[] = {{2, false}, {3, true}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        ZVPlayer& nature = *mPlayers[0];
        nature.ClearHerds();
        std::vector<ZVHerdAnimalRecord> records{*ZVHerdAnimalTable::Get(0), *ZVHerdAnimalTable::Get(1),
                                                *ZVHerdAnimalTable::Get(2)};
        records[1].mReproduces = 1;
        records[1].mPopulationLimit = c.limit;
        records[1].mReproductionInterval = {7000, 7000};
        records[1].mNewbornGrowth = 0.25f;
        // The new table must be in place before the goats are added, since founding the herd draws
        // its first reproduction time from the record: here 7000.
        ZVHerdAnimalTable::Set(records);
        ZVComplexUnit* first = Add(nature, kGoat, 10, 10);
        ZVComplexUnit* second = Add(nature, kGoat, 11, 10);
        nature.AddAnimalToHerd(*first);
        nature.AddAnimalToHerd(*second);
        ASSERT_EQ(nature.mHerds.size(), 1u);
        ZVHerd& herd = *nature.mHerds[0];
        ASSERT_EQ(herd.GetNextReproductionTime(), 7000u);
        herd.Think(8000);
        // The time moves on by one interval whether or not a young one was born: 8000 + 7000 =
        // 15000 in all three cases.
        EXPECT_EQ(herd.GetNextReproductionTime(), 15000u);
        const size_t young = first->mYoung.size() + second->mYoung.size();
        EXPECT_EQ(young, c.born ? 1u : 0u);
        if (young == 1) {
            // The last member without young is the mother.
            ASSERT_EQ(second->mYoung.size(), 1u);
            ZVComplexUnit* baby = second->mYoung.front();
            EXPECT_EQ(baby->mMother.Get(), second);
            EXPECT_FLOAT_EQ(baby->mGrowthRate, 0.25f);
            // The newborn stands on its mother's column, x = 11, not on that of the other goat at
            // x = 10.
            EXPECT_EQ(baby->GetTileX(), 11);
        }
        for (ZVComplexUnit* u : {first, second}) u->ReleaseFamily();
    }
}

// Herds of deer that breed and grow and a wolf pack that hunts them, run for
// two minutes of game time on the simulation's generator for three seeds:
// the tick of every state change (0 -> 2 -> 3 -> 0 for the pack), of every
// birth and growth step (a newborn at half size grows a quarter four seconds
// after its birth and every ten seconds after), and of every birth that waits
// at the population limit of three deer. The prey dies three seconds into an
// attack and leaves its herd. Each seed gives its own table, the same on
// every run.
namespace {

// Runs one seed and returns its events as text lines. Each tick kills the prey if its time has
// come, counts the animals, updates the herds, offers newborns to them, and then compares each
// herd and animal with what the maps hold from the tick before; a difference becomes a line.
std::vector<std::string> HerdTable(const std::function<ZVComplexUnit*(long, long, int32_t)>& add, ZVPlayer& nature,
                                   uint32_t seed)
{
    URandomIntegers generator(seed);
    // Replaces the scripted draws of SetUp with the seeded generator. The unit services share the
    // same one, so both kinds of draw advance a single sequence, and its order decides the table.
    gPlayerServices.mRandomBetween = [&generator](int32_t low, int32_t high) {
        return int32_t(generator.Generate(long(low), long(high)));
    };
    ZVGetUnitServices().mRandom = &generator;
    nature.ClearHerds();
    std::vector<ZVComplexUnit*> deer;
    // The deer join first and so form herd 0; the wolves after them form herd 1. The numbers in
    // the lines of the table depend on this order.
    for (long x = 20; x <= 23; ++x) deer.push_back(add(x, 12, 50));
    for (ZVComplexUnit* d : deer) nature.AddAnimalToHerd(*d);
    for (long x : {8, 9, 10}) nature.AddAnimalToHerd(*add(x, 10, 50));
    std::vector<std::string> table;
    std::map<const ZVHerd*, int32_t> states;
    std::map<const ZVHerd*, uint32_t> births;
    std::map<const ZVComplexUnit*, float> growth;
    uint32_t deathAt = 0;
    ZVComplexUnit* prey = nullptr;
    uint32_t now = 0;
    gPlayerServices.mGameTime = [&now] { return now; };
    for (; now <= 120000; now += 100) {
        // The death comes before the update, so the pack notices it in the same tick: "12000 prey
        // dies" is followed by "12000 herd 1 3 -> 0".
        if (prey != nullptr && now >= deathAt) {
            prey->mHitPoints = 0;
            nature.RemoveFromHerds(*prey);
            table.push_back(std::to_string(now) + " prey dies");
            prey = nullptr;
        }
        // Counted before the update, because that is the number the birth rule meets; a birth or
        // death seen afterwards would falsify the check against the limit below.
        std::map<int32_t, uint32_t> counts;
        for (const auto& herd : nature.GetHerds())
            counts[herd->GetHerdType()] = nature.CountHerdAnimals(herd->GetHerdType());
        nature.UpdateHerds(now);
        // A newborn is offered to the herds as the running world offers
        // every new unit of the owner (this world runs no unit queue).
        std::vector<ZVComplexUnit*> newborn;
        for (const auto& herd : nature.GetHerds())
            for (ZVComplexUnit* m : herd->GetAnimals())
                for (ZVComplexUnit* y : m->mYoung)
                    if (y->mHerd == nullptr) newborn.push_back(y);
        // Newborns are gathered first and added afterwards, because adding one changes the lists
        // of animals, and possibly of herds, that the loops above walk through.
        for (ZVComplexUnit* y : newborn) nature.AddAnimalToHerd(*y);
        for (size_t i = 0; i < nature.GetHerds().size(); ++i) {
            const ZVHerd* herd = nature.GetHerds()[i].get();
            // A herd seen for the first time counts as having been at 0, so the pack that starts
            // stalking in the very first tick is reported as "0 -> 2".
            const int32_t before = states.count(herd) ? states[herd] : 0;
            if (herd->GetState() != before)
                table.push_back(std::to_string(now) + " herd " + std::to_string(i) + " " + std::to_string(before) +
                                " -> " + std::to_string(herd->GetState()));
            states[herd] = herd->GetState();
            // A birth that came due while the owner's animals of the type
            // were at the population limit waits another interval.
            const uint32_t due = births.count(herd) ? births[herd] : herd->GetNextReproductionTime();
            const int32_t limit = herd->GetAnimalRecord() != nullptr ? herd->GetAnimalRecord()->mPopulationLimit : -1;
            const uint32_t count = counts[herd->GetHerdType()];
            // A reproduction time that moved shows that a birth came due. If the herd type was at
            // its limit, with 3 animals and a limit of 3 for example, that birth was put off. A
            // herd seen for the first time has no older time, so it reports nothing.
            if (herd->GetNextReproductionTime() != due && limit >= 0 && count >= uint32_t(limit))
                table.push_back(std::to_string(now) + " herd " + std::to_string(i) + " waits at the limit of " +
                                std::to_string(count));
            births[herd] = herd->GetNextReproductionTime();
            // Reacts just to the tick in which the attack begins and to one prey at a time: an
            // attack begun at 9000 sets the death for 9000 + 3000 = 12000.
            if (herd->GetState() == 3 && before != 3 && herd->GetStalkingUnit() != nullptr && prey == nullptr) {
                prey = herd->GetStalkingUnit();
                deathAt = now + 3000;
            }
            std::vector<ZVComplexUnit*> family;
            for (ZVComplexUnit* m : herd->GetAnimals()) {
                // A young one can appear twice, as a member and in its mother's list. The first
                // visit stores its growth, so the second finds no difference and writes no line.
                family.push_back(m);
                family.insert(family.end(), m->mYoung.begin(), m->mYoung.end());
            }
            for (ZVComplexUnit* m : family) {
                const auto seen = growth.find(m);
                if (seen == growth.end()) {
                    // The animals placed at the start are also new to the map at time 0, but they
                    // were not born there, so they are entered without a line.
                    if (now > 0) table.push_back(std::to_string(now) + " born in herd " + std::to_string(i));
                } else if (seen->second != m->mGrowthRate) {
                    char step[64];
                    std::snprintf(step, sizeof step, " grows to %.2f", double(m->mGrowthRate));
                    table.push_back(std::to_string(now) + step);
                }
                growth[m] = m->mGrowthRate;
            }
        }
    }
    // Goals are stopped and families released while the herds still list their members; after
    // ClearHerds these loops would find nobody.
    for (const auto& herd : nature.GetHerds())
        for (ZVComplexUnit* m : herd->GetAnimals()) m->StopAllGoals();
    for (const auto& herd : nature.GetHerds())
        for (ZVComplexUnit* m : herd->GetAnimals()) m->ReleaseFamily();
    nature.ClearHerds();
    // The generator and the clock variable end with this function, and the services would
    // otherwise keep pointing at them.
    ZVGetUnitServices().mRandom = nullptr;
    gPlayerServices.mRandomBetween = nullptr;
    gPlayerServices.mGameTime = nullptr;
    return table;
}

} // namespace

TEST_F(TownsAndHerds, ThreeSeedsGiveTheirOwnHerdTablesOnEveryRun)
{
    std::vector<ZVHerdAnimalRecord> records{*ZVHerdAnimalTable::Get(0), *ZVHerdAnimalTable::Get(1),
                                            *ZVHerdAnimalTable::Get(2)};
    records[0].mReproduces = 1;
    // At least 4, so that the four deer of the start fit into one herd whatever size is drawn;
    // with 3, the fourth would found another and shift the herd numbers.
    records[0].mHerdSize = {4, 6};
    records[0].mReproductionInterval = {15000, 40000};
    // Below the four deer of the start, so births wait until the wolves have made room. With seed
    // 1 one dies at 12000, leaving 3, and the birth due at 30000 still waits; another dies at
    // 38000, and at 60000 a deer is born.
    records[0].mPopulationLimit = 3;
    records[0].mNewbornGrowth = 0.5f;
    // From 0.5, two steps of 0.25 make a deer fully grown. With seed 1, the one born at 60000
    // reaches 0.75 at 64000 and 1.00 at 74000.
    records[0].mGrowthStep = 0.25f;
    records[0].mGrowthInterval = 10000;
    records[0].mWanderInterval = {5000, 20000};
    records[2].mHuntSearchInterval = {3000, 9000};
    records[2].mHuntRest = {15000, 30000};
    ZVHerdAnimalTable::Set(records);
    ZVPlayer& nature = *mPlayers[0];
    int32_t next = 0;
    // The first four calls of a run make deer and the rest wolves, matching the order in which
    // HerdTable asks for them. The counter must therefore be set back to 0 before each run.
    auto add = [&](long x, long y, int32_t hp) { return Add(nature, (next++ < 4) ? kDeer : kWolf, x, y, hp); };
    std::vector<std::vector<std::string>> tables;
    for (uint32_t seed : {1u, 2u, 3u}) {
        next = 0;
        tables.push_back(HerdTable(add, nature, seed));
        next = 0;
        // The same seed is run twice in the same world, so anything carried over from the first
        // run that affects the herds would show up as a difference here.
        EXPECT_EQ(HerdTable(add, nature, seed), tables.back()) << seed;
    }
    // The tables, seed by seed.
    const std::vector<std::vector<std::string>> golden = {
        {
            "0 herd 1 0 -> 2", "9000 herd 1 2 -> 3", "12000 prey dies", "12000 herd 1 3 -> 0",
            "28000 herd 1 0 -> 2", "30000 herd 0 waits at the limit of 3", "35000 herd 1 2 -> 3", "38000 prey dies",
            "38000 herd 1 3 -> 0", "60000 born in herd 0", "63000 herd 1 0 -> 2", "64000 grows to 0.75",
            "72000 herd 1 2 -> 3", "74000 grows to 1.00", "75000 prey dies", "75000 herd 1 3 -> 0",
            "77000 born in herd 0", "81000 grows to 0.75", "91000 grows to 1.00", "101000 herd 1 0 -> 2",
            "108000 herd 1 2 -> 3", "111000 prey dies", "111000 herd 1 3 -> 0", "116000 born in herd 0",
            "120000 grows to 0.75",
        },
        {
            "0 herd 1 0 -> 2", "9000 herd 1 2 -> 3", "12000 prey dies", "12000 herd 1 3 -> 0",
            "31000 herd 1 0 -> 2", "38000 herd 0 waits at the limit of 3", "40000 herd 1 2 -> 3", "43000 prey dies",
            "43000 herd 1 3 -> 0", "58000 born in herd 0", "62000 grows to 0.75", "62000 herd 1 0 -> 2",
            "71000 herd 1 2 -> 3", "72000 grows to 1.00", "74000 prey dies", "74000 herd 1 3 -> 0",
            "77000 born in herd 0", "81000 grows to 0.75", "91000 grows to 1.00", "103000 herd 1 0 -> 2",
            "110000 herd 1 2 -> 3", "113000 prey dies", "113000 born in herd 0", "113000 herd 1 3 -> 0",
            "117000 grows to 0.75",
        },
        {
            "0 herd 1 0 -> 2", "7000 herd 1 2 -> 3", "10000 prey dies", "10000 herd 1 3 -> 0",
            "21000 herd 0 waits at the limit of 3", "26000 herd 1 0 -> 2", "31000 herd 1 2 -> 3", "34000 prey dies",
            "34000 herd 1 3 -> 0", "54000 herd 1 0 -> 2", "57000 born in herd 0", "59000 herd 1 2 -> 3",
            "61000 grows to 0.75", "62000 prey dies", "62000 herd 1 3 -> 0", "71000 grows to 1.00",
            "80000 herd 1 0 -> 2", "85000 herd 1 2 -> 3", "88000 prey dies", "88000 born in herd 0",
            "88000 herd 1 3 -> 0", "92000 grows to 0.75", "102000 grows to 1.00", "118000 herd 1 0 -> 2",
        },
    };
    // Checked first, because the loop indexes golden by the position in tables. The tables depend
    // on each draw in sequence: one draw more, less or in another place shifts what comes after
    // it.
    ASSERT_EQ(tables.size(), golden.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(tables[i], golden[i]) << "seed " << i + 1;
    }
    // Different seeds must differ, which would not hold if the herds took their times from
    // something other than the generator.
    EXPECT_NE(tables[0], tables[1]);
    EXPECT_NE(tables[1], tables[2]);
}
