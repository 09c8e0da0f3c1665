/*
 * Checks how a computer player sizes up its enemies and picks places and numbers for an attack.
 * Most tests put units of mEnemy, the player in slot 3, on the map with AddEnemy and then read
 * what an intelligence file makes of them. A file made directly needs an Update before its counts,
 * costs or armies are read, while one asked of ZVCPIntelligence comes filled and is reused for a
 * time. Attack targets can be read without an Update. Random draws and the wonder countdown are
 * answered by hooks shared through global objects, so a test decides each answer itself.
 */
#include <cstring>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/orders/ZVUGGather.h"

using namespace military;
using P = U2DPoint<long>;

// ---- the rectangle's outline ----

TEST(ClosestPointOnRectangle, TakesTheNearerEdgeAtTheNearestCorner)
{
    // The y axis grows upward, so top 10 lies above bottom 0. Each expected point is the input
    // with x and y both held to 0..10: (13, 4) keeps its y and becomes (10, 4), while (-3, 14)
    // moves on both axes and becomes (0, 10).
    const U2DRectangle<long> box(10, 0, 10, 0); // top, left, right, bottom
    struct Case {
        P p, expected;
    } cases[] = {
        {{13, 4}, {10, 4}},   // right of the box: projected onto the right edge
        {{4, -3}, {4, 0}},    // below: onto the bottom edge
        {{-3, 14}, {0, 10}},  // beyond a corner: the corner itself
        {{10, 10}, {10, 10}}, // on a corner
        {{0, 5}, {0, 5}},     // on an edge
    };
    for (const Case& c : cases) {
        const P q = ZVGetClosestPointTo(box, c.p);
        EXPECT_EQ(q, c.expected) << c.p.x << "," << c.p.y;
    }
    // A box of one point answers that point.
    EXPECT_EQ(ZVGetClosestPointTo(U2DRectangle<long>(P(2, 2)), P(5, 6)), P(2, 2));
}

// ---- armies ----

TEST_F(Military, AnArmyTakesUnitsWithinTwelveTilesOfItsRectangleAndOfItsDomain)
{
    ZVCPIArmy army;
    EXPECT_EQ(army.GetKind(), kzvAreaArmy);
    ASSERT_TRUE(army.AcceptsUnit(*AddEnemy(kShip, 0, 0))); // an empty army takes anyone
    army.AddUnit(*AddEnemy(census::kSoldier, 10, 10));
    army.AddUnit(*AddEnemy(census::kSoldier, 14, 13));
    // The rectangle now spans x 10..14 and y 10..13, and the limit is a squared distance of 144
    // from it. (26, 12) is 12 to the right and level with it, so 144 and in; (26, 14) is also 1
    // above it, so 144 + 1 = 145 and out.
    struct Case {
        const char* what;
        int32_t classId, x, y;
        bool joins;
    } cases[] = {
        {"inside the rectangle", census::kSoldier, 12, 11, true},
        {"12 tiles right (144)", census::kSoldier, 26, 12, true},
        {"145 off", census::kSoldier, 26, 14, false},
        {"far off", census::kSoldier, 60, 60, false},
        {"a ship at the army", kShip, 12, 11, false},
        {"a hovercraft is land", kHovercraft, 12, 11, true},
    };
    // An army of land units takes a hovercraft, yet a player file counts the same class as a sea
    // unit. The two rules differ, so one cannot stand in for the other.
    for (const Case& c : cases) EXPECT_EQ(army.AcceptsUnit(*AddEnemy(c.classId, c.x, c.y)), c.joins) << c.what;
    // The offers above changed nothing: AcceptsUnit only answers, and a unit joins through
    // AddUnit.
    EXPECT_EQ(army.GetTileCount(), 2u);
    // A unit costs 10 plus 10 for each point of its class's population. A soldier has 2, which
    // makes 30, and two soldiers make 60.
    EXPECT_EQ(army.mTotalCost, 2 * (10 + 10 * 2));
    EXPECT_EQ(army.GetRectangle(), U2DRectangle<long>(13, 10, 14, 10));

    // The unit added decides the domain: a ship turns the land flag off, and from then on a
    // soldier one tile away is refused while another ship is taken.
    ZVCPIArmy fleet;
    fleet.AddUnit(*AddEnemy(kShip, 40, 40));
    EXPECT_EQ(fleet.mIsLandArmy, 0);
    EXPECT_FALSE(fleet.AcceptsUnit(*AddEnemy(census::kSoldier, 40, 41)));
    EXPECT_TRUE(fleet.AcceptsUnit(*AddEnemy(kShip, 41, 41)));

    EXPECT_EQ(army.Clear(), 0);
    EXPECT_EQ(army.GetTileCount(), 0u);
    EXPECT_EQ(army.mTotalCost, 0);
    // A cleared army has its land flag at 1, so the flag alone does not tell a land army from an
    // empty one; the tile count does.
    EXPECT_EQ(army.mIsLandArmy, 1);
}

TEST_F(Military, ACarriedUnitCountsByItsContainer)
{
    ZVComplexUnit* ship = AddEnemy(kShip, 30, 30);
    ZVComplexUnit* rider = AddEnemy(census::kSoldier, 30, 30);
    // Once held, the soldier is judged as the ship: domain and cost both come from the container.
    // That is why the fleet accepts it below, although a soldier on its own would be refused as a
    // land unit.
    rider->mHolder.Set(ship);
    ZVCPIArmy fleet;
    fleet.AddUnit(*rider);
    EXPECT_EQ(fleet.mIsLandArmy, 0);
    EXPECT_EQ(fleet.mTotalCost, 10 + 10 * ZVGetUnitClass(kShip)->mPopulation);
    EXPECT_TRUE(fleet.AcceptsUnit(*rider));

    // One whose own tile is off the map adds nothing.
    rider->SetTilePosition(krtsNoTile, krtsNoTile);
    // The ship still stands at (30, 30), but that does not help: the rider's own tile is what is
    // tested, and without one neither a tile nor a cost is added.
    ZVCPIArmy empty;
    empty.AddUnit(*rider);
    EXPECT_EQ(empty.GetTileCount(), 0u);
    EXPECT_EQ(empty.mTotalCost, 0);
    rider->mHolder.Set(nullptr);
}

TEST_F(Military, AUnitBetweenTwoArmiesMergesThemAndTheSurvivorKeepsItsRectangle)
{
    AddEnemy(census::kSoldier, 10, 10);
    AddEnemy(census::kSoldier, 34, 10);
    AddEnemy(census::kSoldier, 22, 10); // 12 tiles from both
    AddEnemy(census::kSoldier, 45, 10); // 11 from the merged-in army's tile, 23 from the survivor
    // The soldiers at 10 and 34 are 24 tiles apart and start two armies; the one at 22 then joins
    // them. The survivor's rectangle covers x 10..22 and does not stretch to 34, so the soldier at
    // 45 is 23 away and starts an army of its own. With a rectangle reaching 34 it would be 11
    // away, and all four would be one army.
    ZVCPIntelligencePlayerFile file(mPlayer.get(), mEnemy.get());
    file.Update(mPlayer.get(), true, true);
    ASSERT_EQ(file.mArmies.size(), 2u);
    const ZVCPIArmy& merged = *file.mArmies[0];
    EXPECT_EQ(merged.GetTileCount(), 3u);
    // Tiles and costs of the absorbed army are carried over, unlike its rectangle.
    EXPECT_EQ(merged.mTotalCost, 3 * 30);
    EXPECT_EQ(file.mArmies[1]->GetTileCount(), 1u);
    // Without armies asked for, an update drops them.
    file.Update(mPlayer.get(), true, false);
    EXPECT_TRUE(file.mArmies.empty());
}

// ---- locations ----

TEST(ComputerPlayerLocation, IsNearHoldsForTheTileAndItsEightNeighbours)
{
    // The loops go two tiles out so that the first ring that is not near is tested too: (6, 6) is
    // near, (7, 5) is not.
    const ZVCPILocation centre(P(5, 5));
    for (long dx = -2; dx <= 2; ++dx)
        for (long dy = -2; dy <= 2; ++dy)
            EXPECT_EQ(centre.IsNear(ZVCPILocation(P(5 + dx, 5 + dy))), std::labs(dx) <= 1 && std::labs(dy) <= 1);
}

TEST(ComputerPlayerLocation, SavesTwentyLittleEndianBytesAndLoadsThemBack)
{
    // The fields go out as x, y, region id, region kind and player number, four bytes each. -3
    // becomes FD FF FF FF, 700 is 0x02BC and becomes BC 02 00 00, and the id comes out as 04 03 02
    // 01. A change of order or width would make earlier saved data unreadable.
    ZVCPILocation location(P(-3, 700));
    location.mRegionID = 0x01020304;
    location.mRegionKind = kzvAreaTown;
    location.mPlayerNumber = 2;
    FSMemoryFile out;
    ASSERT_EQ(location.Save(out), 0);
    uint32_t length = 0;
    out.GetLength(length);
    // This has to stop the test on failure, because the comparison below reads 20 bytes from the
    // file's data.
    ASSERT_EQ(length, 20u);
    const unsigned char expected[20] = {0xFD, 0xFF, 0xFF, 0xFF, 0xBC, 0x02, 0, 0, 4, 3, 2, 1, 5, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out.GetData(), expected, 20), 0);

    // 19 bytes cut the last field one byte short, and 6 end inside the second. Both must give a
    // non-zero result, so a caller has to look at the result before using the location.
    for (unsigned long size : {20ul, 19ul, 6ul}) {
        char* block = FSMemoryFile::AllocateBlock(size);
        std::memcpy(block, expected, size);
        FSMemoryFile in(block, size, 64, true);
        ZVCPILocation back;
        const long result = back.Load(in);
        if (size == 20) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(back == location);
        } else {
            EXPECT_NE(result, 0) << size;
        }
    }
}

TEST(ComputerPlayerLocation, AFreshPointOffTheAnalysedMapBecomesAPlainPointKeepingItsId)
{
    ZVCPILocation location(P(4000, 4));
    location.mRegionID = 17;
    location.mRegionKind = kzvAreaForest;
    // Only the kind is cleared, so a region id that is not 0 does not prove that the location lies
    // in a region; the kind has to be read first.
    location.RefreshRegion();
    EXPECT_EQ(location.mRegionKind, 0u);
    EXPECT_EQ(location.mRegionID, 17u);
    // No region of that id: the point cannot be moved onto the map.
    EXPECT_FALSE(location.EnsureOnMap());
    EXPECT_EQ(location.mPoint, P(4000, 4));
}

// ---- combat strategy ----

TEST(ComputerPlayerCombatStrategy, DistributesTheTotalByTheWeightsThatCount)
{
    // Air and sea are rounded down and land takes the rest: 0.33 of 10 is 3.3, so 3 and 3, and
    // land gets 10 - 3 - 3 = 4. Without any weight the total is added to the land count already
    // there, 5 + 7 = 12, so a second call would add it again.
    struct Case {
        const char* what;
        float air, sea, land;
        int32_t total, limit, landBefore;
        int32_t expectAir, expectSea, expectLand;
    } cases[] = {
        {"air and land", 0.2f, 0.0f, 0.8f, 10, 100, 0, 2, 0, 8},
        {"remainder to land", 0.33f, 0.33f, 0.34f, 10, 100, 0, 3, 3, 4},
        {"a share below one unit is ignored", 0.01f, 0.0f, 0.99f, 10, 50, 0, 0, 0, 10},
        {"no weight: all to land, added", 0.0f, 0.0f, 0.0f, 7, 100, 5, 0, 0, 12},
        {"a total of 0", 0.5f, 0.0f, 0.5f, 0, 100, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ZVCPCombatStrategy s;
        s.mAirWeight = c.air;
        s.mSeaWeight = c.sea;
        s.mLandWeight = c.land;
        s.mUnitTotal = c.total;
        s.mLandCount = c.landBefore;
        s.DistributeUnitCounts(c.limit);
        EXPECT_EQ(s.mAirCount, c.expectAir) << c.what;
        EXPECT_EQ(s.mSeaCount, c.expectSea) << c.what;
        EXPECT_EQ(s.mLandCount, c.expectLand) << c.what;
        // The weight stays as it was set, even where its share was too small to count.
        EXPECT_EQ(s.mAirWeight, c.air) << c.what;
    }
}

TEST(ComputerPlayerCombatStrategy, CopiesAndResetsEveryMember)
{
    ZVCPCombatStrategy s;
    s.AddRequirement(ZVCPUnitRequirement(3, 42));
    s.mWordA = 7;
    s.mWordB = 9;
    s.mUnitTotalUpper = 12;
    s.mKindCode = 1;
    // Reset brings this flag back to 1, so it is set to 0 here to make both the copy and the reset
    // visible.
    s.mFlag = 0;
    const auto copy = s.Clone();
    EXPECT_EQ(copy->mRequirements, s.mRequirements);
    EXPECT_EQ(copy->mWordA, 7u);
    EXPECT_EQ(copy->mWordB, 9u);
    EXPECT_EQ(copy->mUnitTotalUpper, 12);
    EXPECT_EQ(copy->mFlag, 0);
    s.Reset();
    EXPECT_TRUE(s.mRequirements.empty());
    EXPECT_EQ(s.mKindCode, 0);
    EXPECT_EQ(s.mFlag, 1);
}

// ---- intelligence ----

TEST_F(Military, AFileCountsTheObservedPlayersUnitsByKindAndDomain)
{
    // The weights of the strength formula are those of the player who observes, not of the one
    // observed.
    mPlayer->GetParameters().mStrengthFormulaCitizens = 0.5f;
    mPlayer->GetParameters().mStrengthFormulaSoldiers = 2.0f;
    AddEnemy(census::kCitizen, 3, 3);
    AddEnemy(census::kCitizen, 4, 3);
    AddEnemy(census::kSoldier, 8, 20);
    AddEnemy(kShip, 30, 1);
    AddEnemy(kHovercraft, 12, 12);    // land and sea: counts as sea
    AddEnemy(kScout, 6, 6);           // military without attack: a type, no domain
    AddEnemy(kTower, 15, 15);         // no military category
    AddEnemy(census::kSoldier, 9, 9)->mHitPoints = 0; // dead: not counted

    ZVCPIntelligence intelligence(mPlayer.get());
    ZVCPIntelligencePlayerFile* file = intelligence.GetPlayerFile(mEnemy.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mCitizenCount, 2);
    EXPECT_EQ(file->mLandUnitCount, 1);
    EXPECT_EQ(file->mSeaUnitCount, 2);
    EXPECT_EQ(file->mAirUnitCount, 0);
    EXPECT_EQ(file->mLandCost, 30);
    EXPECT_EQ(file->mSeaCost, 2 * 10 + 10 * (ZVGetUnitClass(kShip)->mPopulation + ZVGetUnitClass(kHovercraft)->mPopulation));
    EXPECT_EQ(file->mPlayerUnits.size(), 4u); // soldier, ship, hovercraft, scout
    // Two citizens at 0.5 and three fighting units at 2.0 make 7. The three are the soldier, the
    // ship and the hovercraft; the scout has a type entry but adds no strength.
    EXPECT_FLOAT_EQ(file->mStrength, 0.5f * 2 + 2.0f * 3);
    // The rectangle reaches every living unit: top, left, right, bottom.
    EXPECT_EQ(file->mUnitRectangle, U2DRectangle<long>(20, 3, 30, 1));

    // Within 30 s the same figures, however the player changes.
    mTime = 20000;
    AddEnemy(census::kSoldier, 50, 50);
    EXPECT_EQ(intelligence.GetUpdatedPlayerFile(mPlayer.get(), mEnemy.get())->mLandUnitCount, 1);
    // The soldier added at 20000 shows up only now, so figures read through this call can be up to
    // 30 s old. The refresh adds no second file for the player.
    mTime = 30001;
    EXPECT_EQ(intelligence.GetUpdatedPlayerFile(mPlayer.get(), mEnemy.get())->mLandUnitCount, 2);
    EXPECT_EQ(intelligence.GetFileCount(), 1u);
}

TEST_F(Military, UnitTypesRunFromTheRarestFamilyToTheMostCommon)
{
    ZVGetUnitClass(census::kSoldier)->mUnitType = 7;
    ZVGetUnitClass(census::kArcher)->mUnitType = 7;
    ZVGetUnitClass(kShip)->mUnitType = 9;
    // Family 7 has 3 + 1 = 4 units and family 9 has 2, so the ship comes first although the single
    // archer is the rarest class. Inside family 7 the one archer comes before the three soldiers.
    for (int i = 0; i < 3; ++i) AddEnemy(census::kSoldier, 5 + i, 5);
    AddEnemy(census::kArcher, 9, 5);
    AddEnemy(kShip, 20, 20);
    AddEnemy(kShip, 21, 20);
    ZVCPIntelligencePlayerFile file(mPlayer.get(), mEnemy.get());
    file.Update(mPlayer.get(), true, false);
    ASSERT_EQ(file.mPlayerUnits.size(), 3u);
    // In a file's entry mUnitType holds the class id, whereas in ZVUnitClass the member of the
    // same name holds the family set above.
    EXPECT_EQ(file.mPlayerUnits[0].mUnitType, uint32_t(kShip));
    EXPECT_EQ(file.mPlayerUnits[1].mUnitType, uint32_t(census::kArcher));
    EXPECT_EQ(file.mPlayerUnits[2].mUnitType, uint32_t(census::kSoldier));
    EXPECT_EQ(file.GetAIFamilyCount(7), 4);
    EXPECT_EQ(file.GetAIFamilyCount(8), 0);
}

TEST_F(Military, TargetsAreBuildingsOneACellOrElseTheUnitsBeforeTheFirstBuilding)
{
    ZVCPIntelligencePlayerFile file(mPlayer.get(), mEnemy.get());
    std::vector<ZVCPILocation> targets;
    file.GetAttackTargetLocations(targets);
    EXPECT_TRUE(targets.empty());

    AddEnemy(census::kSoldier, 1, 1);
    AddEnemy(census::kSoldier, 20, 20);
    file.GetAttackTargetLocations(targets);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].mPoint, P(1, 1));
    EXPECT_EQ(targets[1].mPoint, P(20, 20));
    EXPECT_EQ(targets[1].mRegionKind, 0u);

    AddEnemy(kTower, 40, 40);
    AddEnemy(kTower, 41, 41); // the same influence cell
    AddEnemy(census::kSoldier, 60, 60);
    targets.clear();
    file.GetAttackTargetLocations(targets);
    // One standing building is enough to drop the soldiers from the list, including the two that
    // were targets a moment ago.
    ASSERT_EQ(targets.size(), 1u);
    // The check allows one tile either way, so the cell's target may lie at either tower.
    EXPECT_TRUE(targets[0].IsNear(ZVCPILocation(P(40, 40))));

    // A fallen building stays listed until it is gone, but it is no place
    // to attack (an attack sent there found nothing and was sent again).
    for (RTSUnit* u = mEnemy->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (auto* unit = dynamic_cast<ZVComplexUnit*>(u); unit != nullptr && unit->GetClass()->IsBuilding())
            unit->mHitPoints = 0;
    targets.clear();
    file.GetAttackTargetLocations(targets);
    // The soldier at (60, 60) was added after the towers and is still listed: only a living
    // building ends the use of units as targets.
    ASSERT_EQ(targets.size(), 3u) << "the living units stand in";
    for (const ZVCPILocation& t : targets) EXPECT_FALSE(t.IsNear(ZVCPILocation(P(40, 40))));
}

TEST_F(Military, ARandomEnemyIsOnlyDrawnWhenThereIsOne)
{
    int draws = 0;
    ZVGetComputerPlayerServices().mRandomBetween = [&draws](int32_t low, int32_t) {
        ++draws;
        return low;
    };
    // Stance 0 makes no enemy and stance 2 does. Without a candidate the answer is null and the
    // random sequence is not moved on, so callers have to handle null.
    mPlayer->SetDiplomaticStance(3, 0);
    EXPECT_EQ(ZVCPIntelligence::PickRandomEnemyPlayer(*mPlayer), nullptr);
    EXPECT_EQ(draws, 0);
    mPlayer->SetDiplomaticStance(3, 2);
    EXPECT_EQ(ZVCPIntelligence::PickRandomEnemyPlayer(*mPlayer), mEnemy.get());
    EXPECT_EQ(draws, 1);
}

// An observer watches the game with nothing to fight: a random enemy is
// never the observer, even when the stance toward it is hostile, and with
// the observer alone there is no enemy and no draw.
TEST_F(Military, AnObserverIsNeverTheRandomEnemy)
{
    int draws = 0;
    ZVGetComputerPlayerServices().mRandomBetween = [&draws](int32_t, int32_t high) {
        ++draws;
        return high;
    };
    auto* watcher = new ZVPlayer(UWideString("watcher"), 1);
    watcher->SetIsObserver(true);
    gWorld.SetPlayer(1, watcher);
    mPlayer->SetDiplomaticStance(1, 2);
    mPlayer->SetDiplomaticStance(3, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ZVCPIntelligence::PickRandomEnemyPlayer(*mPlayer), mEnemy.get());
    // Each pick costs one draw, even when there is only one candidate to choose from.
    EXPECT_EQ(draws, 3);
    mPlayer->SetDiplomaticStance(3, 0);
    EXPECT_EQ(ZVCPIntelligence::PickRandomEnemyPlayer(*mPlayer), nullptr);
    EXPECT_EQ(draws, 3);
    // The same player that takes part is an enemy like any other.
    watcher->SetIsObserver(false);
    EXPECT_EQ(ZVCPIntelligence::PickRandomEnemyPlayer(*mPlayer), watcher);
    gWorld.SetPlayer(1, nullptr);
}

TEST_F(Military, APlayerPutInAnothersPlaceGetsAFileOfItsOwn)
{
    AddEnemy(census::kSoldier, 5, 5);
    ZVCPIntelligence intelligence(mPlayer.get());
    ASSERT_EQ(intelligence.GetPlayerFile(mEnemy.get())->mLandUnitCount, 1);
    // Another player object in slot 3, without units: the old file is not read.
    ZVPlayer replacement(UWideString("new"), 3);
    // Both player objects carry number 3, so the slot number alone cannot tell whose file it is;
    // the player object is compared as well. The new file takes the old one's place, which keeps
    // the count at 1.
    ZVCPIntelligencePlayerFile* file = intelligence.GetPlayerFile(&replacement);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mObservedPlayer, &replacement);
    EXPECT_EQ(file->mLandUnitCount, 0);
    EXPECT_EQ(intelligence.GetFileCount(), 1u);
}

TEST_F(Military, TheWonderCountdownLeftIsAShareOfItsLength)
{
    struct Case {
        const char* what;
        bool running;
        uint32_t left;
        int32_t length;
        int32_t percent;
    } cases[] = {{"just started", true, 600, 600, 100}, {"half way", true, 300, 600, 50}, {"run out", true, 0, 600, 0},
                 {"no length", true, 300, 0, 0},        {"none runs", false, 300, 600, 0}};
    ZVCPIntelligencePeers& peers = ZVGetIntelligencePeers();
    for (const Case& c : cases) {
        // The hook fills in the time left even when it answers false, so the last case shows that
        // 300 left of 600 still gives 0 when no countdown runs. It answers true only for slot 3,
        // the observed player.
        peers.mWonderCountdownLeft = [&c](uint32_t player, uint32_t& left) {
            left = c.left;
            return c.running && player == 3;
        };
        peers.mWonderCountdownLength = [&c] { return c.length; };
        ZVCPIntelligencePlayerFile file(mPlayer.get(), mEnemy.get());
        file.Update(mPlayer.get(), true, false);
        // 300 of 600 gives 50, and a length of 0 gives 0 instead of a division by zero.
        EXPECT_EQ(file.mWonderCountdownPercent, c.percent) << c.what;
    }
    // The hooks hold a reference to the loop's case, which is gone by now, so they are replaced
    // before anything can call them again.
    peers = ZVCPIntelligencePeers{};
}

TEST_F(Military, EachResourceUnitTheCitizensGatherCountsOnce)
{
    constexpr int32_t kTree = 64;
    ZVTableRecord record = MakeClassRecord(kTree, 1, "tree");
    ZVUnitClass* tree = ZVCreateUnitClass(record, mSources);
    ASSERT_NE(tree, nullptr);
    tree->mMaxHitPoints = 100;
    tree->mResourceType = 3;
    ASSERT_TRUE(ZVRegisterUnitClass(tree));
    // The test gives up its own reference once the class is registered; from here on the class is
    // reached by its id.
    tree->Dereference();
    ZVComplexUnit* wood = AddEnemy(kTree, 20, 20);
    ZVComplexUnit* otherWood = AddEnemy(kTree, 24, 20);
    for (int i = 0; i < 3; ++i)
        AddEnemy(census::kCitizen, 18 + i, 18)->AssignGoal(new ZVUGGather(wood, nullptr, true, false), false, 0);
    AddEnemy(census::kCitizen, 25, 18)->AssignGoal(new ZVUGGather(otherWood, nullptr, true, false), false, 0);
    ZVCPIntelligencePlayerFile file(mPlayer.get(), mEnemy.get());
    file.Update(mPlayer.get(), true, false);
    EXPECT_EQ(file.mCitizenCount, 4);
    // Three citizens share one tree and the fourth works on another, so the count is 2 trees, not
    // 4 gatherers. The index is the resource type of the tree's class, here 3.
    EXPECT_EQ(file.mGatheredResourceCounts[3], 2);
    EXPECT_EQ(file.mGatheredResourceCounts[2], 0);
}
