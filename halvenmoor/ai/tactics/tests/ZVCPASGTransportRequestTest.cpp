// A land sub-group whose way crosses water asks its attack group for sea
// transport: the selection asked, the transport sub-group made and linked,
// the units it cannot carry, and the carriage that follows.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <cstdlib>

#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGTransport.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/orders/ZVUUShoreSpots.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "corvane/util/URandom.h"

namespace tactics {
namespace {

using military::kShip;

class TransportRequest : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        // Two lands, west of x = 28 and east of x = 35, water between.
        for (long y = 0; y < 64; ++y)
            for (long x = 28; x < 36; ++x) mField.Water(x, y);
        Reanalyze();
        // The world's map, whose tiles the unload point must stand on.
        gWorld.SetMap(new FullMap);
        ZVCPRegisterLandSubGroups();
        ZVCPRegisterTransportSubGroups();
        ZVUnitClass* ship = ZVGetUnitClass(kShip);
        ship->mIsTransportKind = 1;
        ship->mGarrisonCapacity = 2;
        mSavedDefine = gPlayerServices.mCivDefine;
        // The player's sea transport is the fixture's ship.
        gPlayerServices.mCivDefine = [](uint32_t define, int32_t, int32_t& set, int32_t& fixed) {
            set = 0;
            fixed = define == 19 ? kShip : 0;
            return define == 19;
        };
        ZVCPAttackCommander& cmd = Commander();
        cmd.GetPeers().mSelectUnits = [this](ZVCPUnitSelectionGroup& selection) {
            // Only the transports' selection is answered.
            const auto& r = selection.mStrategy.mRequirements;
            if (r.empty() || r[0].mUnitKind != 18) return;
            mAsked.push_back(selection.mStrategy);
            selection.mSelectedClassIDs = mChosen;
        };
        cmd.GetPeers().mRequestUnits = [this](const std::vector<uint32_t>& classIDs, const std::vector<uint32_t>&,
                                              uint16_t ocean) {
            mRequestedClasses = classIDs;
            mOcean = ocean;
            return 77u;
        };
    }
    void TearDown() override
    {
        Commander().DiscardAllGroups();
        gPlayerServices.mCivDefine = mSavedDefine;
        ZVUnitClass* ship = ZVGetUnitClass(kShip);
        ship->mIsTransportKind = 0;
        ship->mGarrisonCapacity = 0;
        for (int32_t kind = 0; kind <= kzvcpMaxSubGroupKind; ++kind) ZVCPSetSubGroupMaker(kind, {});
        Tactics::TearDown();
        gWorld.SetMap(nullptr);
    }
    ZVCPAttackCommander& Commander() { return mPlayer->GetCombatManager().GetAttackCommander(); }
    // An attack group of three soldiers on the west land with a task on the
    // east land, its way crossing at (27, 10) to (36, 10).
    ZVCPASGLand& LandGroup()
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < 3; ++i) ids.push_back(Add(census::kSoldier, 10.0f, float(10 + i))->GetID());
        ZVCPAGTask task;
        task.mCode = 2;
        task.mLocation.mPoint = {50, 30};
        // An attack on the enemy, whose place the intelligence knows.
        task.mTargetPlayer = 3;
        AddEnemy(census::kSoldier, 60, 60);
        mGroup = Commander().CreateAttackGroup(task, ZVCPCombatStrategy{}, ids);
        EXPECT_NE(mGroup, nullptr);
        auto* land = dynamic_cast<ZVCPASGLand*>(mGroup->GetSubGroups().at(0));
        EXPECT_NE(land, nullptr);
        land->mCrossingPoint = {27, 10};
        land->mLandingPoint = {36, 10};
        land->mTask.mValid = 1;
        return *land;
    }

    std::function<bool(uint32_t, int32_t, int32_t&, int32_t&)> mSavedDefine;
    std::vector<ZVCPCombatStrategy> mAsked;
    std::vector<uint32_t> mChosen{uint32_t(kShip)};
    std::vector<uint32_t> mRequestedClasses;
    uint16_t mOcean = 0;
    ZVCPAttackGroup* mGroup = nullptr;
};

TEST_F(TransportRequest, ALandGroupCrossingWaterGetsLinkedSeaTransportsForItsCargo)
{
    ZVCPASGLand& land = LandGroup();
    ASSERT_TRUE(land.RequestTransport(land.mCrossingPoint));
    EXPECT_EQ(land.mBoardingLocation.mPoint, (U2DPoint<long>(27, 10)));
    // Cargo 3 at a capacity of 2: two ships asked for, by naval-transport
    // class requirement.
    ASSERT_EQ(mAsked.size(), 1u);
    EXPECT_EQ(mAsked[0].mUnitTotal, 2);
    EXPECT_EQ(mAsked[0].mUnitTotalUpper, 2);
    EXPECT_EQ(mAsked[0].mFlag, 0);
    ASSERT_EQ(mAsked[0].mRequirements.size(), 1u);
    EXPECT_EQ(mAsked[0].mRequirements[0].mUnitKind, 18);
    EXPECT_EQ(mAsked[0].mRequirements[0].mRequirementKind, 3);
    // One ship chosen carries 2 of 3: one more of it is asked, on the
    // water between the two lands.
    EXPECT_EQ(mRequestedClasses, (std::vector<uint32_t>{uint32_t(kShip), uint32_t(kShip)}));
    const ZVAIContinent* water = gAIContinentManager.GetContinent(mOcean);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->GetContinentKind(), kzvContinentWater);
    ASSERT_EQ(mGroup->GetSubGroups().size(), 2u);
    auto* ships = dynamic_cast<ZVCPASGSeaTransport*>(mGroup->GetSubGroups()[1]);
    ASSERT_NE(ships, nullptr);
    EXPECT_EQ(ships->GetCarriedSubGroup(), &land);
    EXPECT_EQ(land.mTransport, ships);
    EXPECT_EQ(ships->GetUnitRequestID(), 77u);
    EXPECT_TRUE(land.mTask.mValid);
    // Asked again, the group finds the transport that carries it.
    mAsked.clear();
    ASSERT_TRUE(land.RequestTransport(land.mCrossingPoint));
    EXPECT_TRUE(mAsked.empty());
    EXPECT_EQ(mGroup->GetSubGroups().size(), 2u);
}

TEST_F(TransportRequest, WithoutATransportClassChosenTheTaskIsGivenUp)
{
    mChosen.clear();
    ZVCPASGLand& land = LandGroup();
    EXPECT_FALSE(land.RequestTransport(land.mCrossingPoint));
    EXPECT_FALSE(land.mTask.mValid);
    EXPECT_EQ(land.mTransport, nullptr);
    EXPECT_EQ(mGroup->GetSubGroups().size(), 1u);
}

TEST_F(TransportRequest, AGroupWithNobodyThatWalksGetsNoTransport)
{
    LandGroup();
    ZVCPASGLand ships(mPlayer.get(), mGroup);
    ZVCPAttackGroup* other = mGroup;
    ASSERT_NE(other, nullptr);
    ships.AddUnit(Add(kShip, 30.0f, 20.0f));
    int32_t c = 0, s = 0, a = 0;
    EXPECT_EQ(ships.SumCargoByRole(c, s, a), 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(other->CreateTransportSubGroup(&ships), nullptr);
    EXPECT_TRUE(mAsked.empty());
    ships.Disband();
}

TEST_F(TransportRequest, TheShipsCarryTheGroupOverAndItUnloadsOnTheFarLand)
{
    ZVCPASGLand& land = LandGroup();
    ASSERT_TRUE(land.RequestTransport(land.mCrossingPoint));
    auto* ships = dynamic_cast<ZVCPASGSeaTransport*>(mGroup->GetSubGroups()[1]);
    ASSERT_NE(ships, nullptr);
    // The personnel delivers two ships at the west shore.
    ships->AddUnit(Add(kShip, 27.0f, 12.0f));
    ships->AddUnit(Add(kShip, 27.0f, 14.0f));
    ships->mNextScanTime = land.mNextScanTime = 1000000;
    ships->SetMode(8000, 1000);
    EXPECT_EQ(land.mTransportState, 1);
    // Aboard, the ships carry and the group hands its landing point.
    std::vector<ZVComplexUnit*> hulls;
    for (const ZVCPAttackSubGroupUnit* m : ships->GetMembers()) hulls.push_back(m->GetUnit());
    size_t i = 0;
    for (const ZVCPAttackSubGroupUnit* m : land.GetMembers())
        ASSERT_EQ(hulls[i++ / 2]->LoadUnit(m->GetUnit(), true, false), 0);
    EXPECT_EQ(land.CountUnitsAboard(), 3);
    ships->SetShortDelay(2000);
    EXPECT_EQ(ships->mMode, 8001);
    EXPECT_EQ(land.mMode, 2006);
    EXPECT_EQ(land.mUnloadLocation.mPoint, (U2DPoint<long>(36, 10)));
    // Across, the ships put the units down on the east land: the link
    // goes and the group stands on the far continent.
    for (ZVComplexUnit* hull : hulls) hull->SetTilePosition(35, hull->GetTileY());
    int32_t y = 10;
    for (const ZVCPAttackSubGroupUnit* m : land.GetMembers()) {
        ZVComplexUnit* u = m->GetUnit();
        u->mHolder.Get()->UnloadDeadCargoUnit(u);
        u->SetTilePosition(36, y++);
    }
    ships->SetShortDelay(4000);
    EXPECT_EQ(ships->mMode, 8002);
    EXPECT_EQ(land.mTransport, nullptr);
    for (const ZVCPAttackSubGroupUnit* m : land.GetMembers())
        EXPECT_EQ(gAIContinentManager.GetRegionIDAt(m->GetUnit()->GetTileX(), m->GetUnit()->GetTileY()),
                  gAIContinentManager.GetRegionIDAt(50, 30));
}


// The group on the west land, its two ships delivered, the crossing landing
// at (36, 10) on the east land.
class Landing : public TransportRequest {
protected:
    ZVCPASGLand& Linked()
    {
        // The water of the world's map.
        RTSMap* map = gWorld.GetMap();
        for (long y = 0; y < 64; ++y)
            for (long x = 28; x < 36; ++x) map->GetTileAt(U2DPoint<long>(x, y))->SetTerrainKind(1, int32_t(x), int32_t(y), map);
        ZVCPASGLand& land = LandGroup();
        EXPECT_TRUE(land.RequestTransport(land.mCrossingPoint));
        mShips = dynamic_cast<ZVCPASGSeaTransport*>(mGroup->GetSubGroups()[1]);
        EXPECT_NE(mShips, nullptr);
        mShips->AddUnit(Add(kShip, 27.0f, 12.0f));
        mShips->AddUnit(Add(kShip, 27.0f, 14.0f));
        return land;
    }
    ZVCPASGSeaTransport* mShips = nullptr;
};

TEST_F(Landing, TheShipsLandOnTheNearestBorderTileOfTheFarLandThatTakesAnUnload)
{
    struct Case {
        const char* name;
        std::vector<U2DPoint<long>> bad;
        uint32_t age;
    };
    const std::vector<Case> cases{
        {"free landing", {}, 0},
        {"landing known as bad", {{36, 10}}, 0},
        // An expired entry still counts until it is asked about.
        {"landing bad long ago", {{36, 10}}, 60000},
        {"landing and both neighbours bad", {{36, 10}, {36, 9}, {36, 11}}, 0},
    };
    ZVCPASGLand& land = Linked();
    const uint16_t east = gAIContinentManager.GetRegionIDAt(50, 30);
    for (const Case& c : cases) {
        land.ClearBadUnloadPoints();
        land.mUnloadLocation.Clear();
        mTime = 1000;
        for (const U2DPoint<long>& p : c.bad) land.AddBadUnloadPoint(p);
        mTime += c.age;
        const int draws = mUnitDraws;
        EXPECT_TRUE(land.ChooseUnloadPoint()) << c.name;
        // No point chosen yet: the landing is searched without a draw.
        EXPECT_EQ(mUnitDraws, draws) << c.name;
        const U2DPoint<long> p = land.mUnloadLocation.mPoint;
        EXPECT_EQ(gAIContinentManager.GetRegionIDAt(p.x, p.y), east) << c.name;
        EXPECT_EQ(land.mUnloadLocation.mRegionID, east) << c.name;
        EXPECT_EQ(land.mUnloadLocation.mRegionKind, kzvAreaContinent) << c.name;
        EXPECT_EQ(p.x, 36) << c.name;
        for (const U2DPoint<long>& b : c.bad) EXPECT_NE(p, b) << c.name;
        // The nearest tile left: one step past every bad one.
        EXPECT_EQ(std::abs(p.y - 10), long(c.bad.size() > 1 ? 2 : c.bad.size())) << c.name;
        EXPECT_TRUE(land.mTask.mValid) << c.name;
    }
}

TEST_F(Landing, ABuildingOnTheLandingKeepsTheShipsOffIt)
{
    ZVCPASGLand& land = Linked();
    ZVGetUnitGrid().Reset(64, 64, 8);
    ZVGetUnitGrid().AddUnit(*AddEnemy(military::kTower, 36, 10));
    EXPECT_FALSE(land.IsValidUnloadTile(U2DPoint<long>(36, 10)));
    EXPECT_TRUE(land.IsValidUnloadTile(U2DPoint<long>(36, 14)));
    ASSERT_TRUE(land.ChooseUnloadPoint());
    EXPECT_NE(land.mUnloadLocation.mPoint, (U2DPoint<long>(36, 10)));
    EXPECT_EQ(land.mUnloadLocation.mPoint.x, 36);
    ZVGetUnitGrid().Clear();
}

TEST_F(Landing, AChosenPointIsKeptAndOnlyALandinglessGroupDraws)
{
    struct Case {
        U2DPoint<long> landing;
        int draws;
    };
    // With a landing point the damaged share is asked before any draw.
    for (const Case& c : {Case{{36, 10}, 0}, Case{{0, 0}, 1}}) {
        ZVCPASGLand& land = Linked();
        land.mLandingPoint = c.landing;
        land.mUnloadLocation.Clear();
        land.mUnloadLocation.mPoint = {40, 20};
        const int draws = mUnitDraws;
        // No ship stands idle with cargo: the point stays.
        EXPECT_FALSE(land.ChooseUnloadPoint());
        EXPECT_EQ(land.mUnloadLocation.mPoint, (U2DPoint<long>(40, 20)));
        EXPECT_EQ(mUnitDraws - draws, c.draws);
        Commander().DiscardAllGroups();
    }
}

TEST_F(Landing, WithoutATileToLandOnTheTaskIsDroppedAndTheGroupSentToLand)
{
    ZVCPASGLand& land = Linked();
    // No map: no tile takes an unload.
    gWorld.SetMap(nullptr);
    land.ChooseUnloadPoint();
    EXPECT_FALSE(land.mTask.mValid);
    EXPECT_EQ(land.mUnloadLocation.mPoint, land.mTask.mLocation.mPoint);
}


// The division of the group's three soldiers (cargo 1 each) over the two
// ships of room 2: who is left over, by the rules of the pass.
TEST_F(Landing, TheShipsTakeTheLastSoldiersByTheirRoomOneRegionEach)
{
    struct Case {
        const char* name;
        bool firstShipDead;
        bool bothShipsDead;
        bool middleSoldierEast;
        size_t soldierAboard;  // 3: none
        std::vector<size_t> left;  // soldiers by member index
    };
    const std::vector<Case> cases{
        {"room for all", false, false, false, 3, {}},
        // The last ship takes the last two; the first, without hit points,
        // nobody.
        {"first ship dead", true, false, false, 3, {0}},
        // Without a live ship nobody is counted out for lack of room.
        {"no live ship", true, true, false, 3, {}},
        // The last ship stops at the soldier on the other land; the first
        // takes him and stops at the first soldier, back on the west land.
        {"one region each", false, false, true, 3, {0}},
        // The first soldier aboard the last ship takes one of its room:
        // it takes the third, and the second is left with the first ship
        // dead.
        {"one aboard", true, false, false, 0, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVCPASGLand& land = Linked();
        std::vector<ZVComplexUnit*> soldiers, ships;
        for (const ZVCPAttackSubGroupUnit* m : land.GetMembers()) soldiers.push_back(m->GetUnit());
        for (const ZVCPAttackSubGroupUnit* m : mShips->GetMembers()) ships.push_back(m->GetUnit());
        ASSERT_EQ(soldiers.size(), 3u);
        ASSERT_EQ(ships.size(), 2u);
        if (c.firstShipDead) ships[0]->mHitPoints = 0;
        if (c.bothShipsDead) ships[1]->mHitPoints = 0;
        if (c.middleSoldierEast) soldiers[1]->SetTilePosition(40, 11);
        if (c.soldierAboard < 3) {
            ASSERT_EQ(ships[1]->LoadUnit(soldiers[c.soldierAboard], true, false), 0);
        }
        std::vector<ZVComplexUnit*> out, expected;
        for (size_t i : c.left) expected.push_back(soldiers[i]);
        land.CollectUnitsThatDoNotFit(out);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(land.DoRemainingUnitsFit(), expected.empty());
        if (c.soldierAboard < 3) ships[1]->UnloadDeadCargoUnit(soldiers[c.soldierAboard]);
        for (ZVComplexUnit* ship : ships) ship->mHitPoints = ship->GetMaxHitPoints();
        Commander().DiscardAllGroups();
    }
}

TEST_F(Landing, LoadingIsPlannedOnlyWhenASoldierAndHisShipCanSetOffAtOnce)
{
    struct Case {
        const char* name;
        bool shipsMoving;
        bool soldiersMoving;
        bool shipsDead;
        bool plans;
    };
    const std::vector<Case> cases{
        {"all standing", false, false, false, true},
        {"ships under way", true, false, false, false},
        {"soldiers under way", false, true, false, false},
        {"ships without hit points", false, false, true, false},
    };
    const auto moving = [](ZVComplexUnit* u) {
        ZVWaypoint w;
        w.mPoint = GE3DPoint(20.0f, 20.0f, 0.0f);
        u->mWaypoints.push_back(w);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVCPASGLand& land = Linked();
        for (const ZVCPAttackSubGroupUnit* m : mShips->GetMembers()) {
            if (c.shipsMoving) moving(m->GetUnit());
            if (c.shipsDead) m->GetUnit()->mHitPoints = 0;
        }
        if (c.soldiersMoving)
            for (const ZVCPAttackSubGroupUnit* m : land.GetMembers()) moving(m->GetUnit());
        EXPECT_EQ(land.PlanLoading(), c.plans);
        EXPECT_EQ(land.TestCondition(4009, 1000), c.plans);
        for (const ZVCPAttackSubGroupUnit* m : mShips->GetMembers()) m->GetUnit()->mHitPoints = 1;
        Commander().DiscardAllGroups();
    }
}

TEST_F(Landing, SoldiersBoardingAreNotPlannedAgainAndNoneIsRefusedByAnyShip)
{
    ZVCPASGLand& land = Linked();
    // The fixture's ship takes everyone its room allows: nobody is refused.
    std::vector<ZVComplexUnit*> out{nullptr};
    EXPECT_FALSE(land.CollectUnitsRejectedByTransport(out));
    EXPECT_TRUE(out.empty());
    mShips->mNextScanTime = land.mNextScanTime = 1000000;
    mShips->SetMode(8000, 1000);
    ASSERT_EQ(land.mTransportState, 1);
    for (const ZVCPAttackSubGroupUnit* m : land.GetMembers()) {
        ZVComplexUnit* u = m->GetUnit();
        ASSERT_NE(u->GetCurrentGoal(), nullptr);
        EXPECT_EQ(u->GetCurrentGoal()->GetType(), kzvGoalLoadTransport);
        u->ClearWaypoints();
    }
    EXPECT_FALSE(land.PlanLoading()) << "every soldier is boarding already";
    // A lone soldier is never refused, and without a live ship nobody is.
    ZVCPASGLand alone(mPlayer.get(), mGroup);
    alone.AddUnit(Add(census::kSoldier, 12.0f, 12.0f));
    alone.SetTransport(mShips);
    EXPECT_FALSE(alone.CollectUnitsRejectedByTransport(out));
    alone.ReleaseTransport();
    alone.Disband();
}

TEST_F(Landing, NearAShipOnLandTheUnloadPointIsARandomFreeTileOfThatLand)
{
    ZVCPASGLand& land = Linked();
    // The ships stand on the west land (a transport carried ashore).
    for (const ZVCPAttackSubGroupUnit* m : mShips->GetMembers()) m->GetUnit()->SetTilePosition(20, 20);
    // The lowest draws: ten tiles down and to the left of the ships.
    ASSERT_TRUE(land.ChooseUnloadPointNearTransport());
    EXPECT_EQ(land.mUnloadLocation.mPoint, (U2DPoint<long>(10, 10)));
    EXPECT_EQ(mShips->mMode, 8003);
    // The highest fall in the water beside the land: no tile there.
    mTakeHigh = true;
    land.mUnloadLocation.Clear();
    EXPECT_FALSE(land.ChooseUnloadPointNearTransport());
    EXPECT_EQ(land.mUnloadLocation.mPoint, U2DPoint<long>());
    // Ships afloat land as ships do: on the east land's border.
    mTakeHigh = false;
    for (const ZVCPAttackSubGroupUnit* m : mShips->GetMembers()) m->GetUnit()->SetTilePosition(30, 10);
    EXPECT_TRUE(land.ChooseUnloadPointNearTransport());
    EXPECT_EQ(land.mUnloadLocation.mPoint.x, 36);
}


// The group on the west land with an air transport; its task on the east
// land, whose player the attack group targets.
class AirDrop : public TransportRequest {
protected:
    void SetUp() override
    {
        TransportRequest::SetUp();
        if (HasFatalFailure()) return;
        mSavedRandom = ZVGetSimulationClock().mRandom;
        ZVGetSimulationClock().mRandom = &mRandom;
        // The tower stands in for a farm-like class.
        ZVGetUnitClass(military::kTower)->mClassFlags.Set(53);
    }
    void TearDown() override
    {
        ZVGetUnitClass(military::kTower)->mClassFlags.Clear(53);
        ZVGetSimulationClock().mRandom = mSavedRandom;
        TransportRequest::TearDown();
    }
    ZVCPASGLand& WithAircraft()
    {
        // The water of the world's map.
        RTSMap* map = gWorld.GetMap();
        for (long y = 0; y < 64; ++y)
            for (long x = 28; x < 36; ++x) map->GetTileAt(U2DPoint<long>(x, y))->SetTerrainKind(1, int32_t(x), int32_t(y), map);
        ZVCPASGLand& land = LandGroup();
        mAircraft = new ZVCPASGAirTransport(mPlayer.get(), nullptr);
        land.SetTransport(mAircraft);
        return land;
    }
    URandom mRandom{7};
    URandom* mSavedRandom = nullptr;
    ZVCPASGAirTransport* mAircraft = nullptr;
};

TEST_F(AirDrop, AircraftDropAtTheTargetPlayersFarmOrARandomPointOnlyWhileItIsTargeted)
{
    struct Case {
        const char* name;
        // The task's target player (3 is the one the attack group targets).
        uint32_t targetPlayer;
        // The shuffle's draw takes the high end (the order stays).
        bool takeHigh;
        std::deque<double> draws;
        bool farm;
        // 'f' the farm's tile, 'r' a random tile of the far land, 'b' its
        // border tile nearest to the group.
        char expected;
        int unitDraws;
    };
    const std::vector<Case> cases{
        // The shuffle swaps the two: the farm method is tried first.
        {"farm first, drawn in", 3, false, {0.2}, true, 'f', 1},
        {"farm first, drawn out, then a random point", 3, false, {0.3, 0.1}, true, 'r', 2},
        {"farm first without a farm, then a random point", 3, false, {0.1, 0.2}, false, 'r', 2},
        // Kept in order: the random point is tried first.
        {"random point first", 3, true, {0.0}, true, 'r', 1},
        {"random point drawn out, then the farm", 3, true, {0.9, 0.0}, true, 'f', 2},
        {"both drawn out", 3, false, {0.21, 0.21}, true, 'b', 2},
        // Nobody targeted by an attack: no record, no method drawn.
        {"another player", 2, false, {0.0, 0.0}, true, 'b', 0},
        {"no target player", 0, false, {0.0, 0.0}, true, 'b', 0},
    };
    const uint16_t east = gAIContinentManager.GetRegionIDAt(50, 30);
    for (const Case& c : cases) {
        ZVCPASGLand& land = WithAircraft();
        ZVComplexUnit* farm = c.farm ? AddEnemy(military::kTower, 44, 20) : nullptr;
        // A soldier of the player listed after the farm is passed over.
        ZVComplexUnit* soldier = AddEnemy(census::kSoldier, 46, 22);
        land.mTask.mTargetPlayer = c.targetPlayer;
        land.mUnloadLocation.Clear();
        mTakeHigh = c.takeHigh;
        mScript = c.draws;
        const int unitDraws = mUnitDraws, integerDraws = mIntegerDraws;
        EXPECT_TRUE(land.ChooseUnloadPoint()) << c.name;
        // The shuffle of the two methods draws once, record or not.
        EXPECT_EQ(mIntegerDraws - integerDraws, 1) << c.name;
        EXPECT_EQ(mUnitDraws - unitDraws, c.unitDraws) << c.name;
        const U2DPoint<long> p = land.mUnloadLocation.mPoint;
        EXPECT_EQ(gAIContinentManager.GetRegionIDAt(p.x, p.y), east) << c.name;
        EXPECT_EQ(land.mUnloadLocation.mRegionID, east) << c.name;
        EXPECT_EQ(land.mUnloadLocation.mRegionKind, kzvAreaContinent) << c.name;
        const bool atFarm = farm != nullptr && p == U2DPoint<long>(farm->GetTileX(), farm->GetTileY());
        EXPECT_EQ(atFarm, c.expected == 'f') << c.name;
        // The far land's border tile nearest to the group at (10, 11).
        EXPECT_EQ(p == U2DPoint<long>(36, 11), c.expected == 'b') << c.name;
        EXPECT_TRUE(land.mTask.mValid) << c.name;
        Commander().DiscardAllGroups();
        Discard(mAircraft);
        mAircraft = nullptr;
        for (ZVComplexUnit* u : {farm, soldier})
            if (u != nullptr) mEnemy->QueueUnitRemoval(*u, false);
        mEnemy->RemoveQueuedUnits();
    }
}

TEST_F(Landing, ShipsHeadingHomeAnchorBesideADockOfThePlayer)
{
    ZVCPASGLand& land = Linked();
    (void)land;
    // The player's dock is the fixture's tower, on the west shore; every
    // tile counts as one water group for the spot's search.
    const auto savedDefine = gPlayerServices.mCivDefine;
    gPlayerServices.mCivDefine = [](uint32_t define, int32_t, int32_t& set, int32_t& fixed) {
        set = 0;
        fixed = define == 19 ? kShip : define == 11 ? military::kTower : 0;
        return define == 19 || define == 11;
    };
    const auto savedGroup = ZVGetShoreServices().mPathAreaGroup;
    ZVGetShoreServices().mPathAreaGroup = [](int32_t, int32_t) -> uint16_t { return 1; };
    ZVComplexUnit* dock = Add(military::kTower, 27.0f, 40.0f);
    mShips->mAssemblyPoint.mPoint = {12, 13};
    const int draws = mUnitDraws;
    mShips->SetMode(8002, 1000);
    // One dock: one seed drawn, and home is beside it.
    EXPECT_EQ(mUnitDraws - draws, 1);
    const U2DPoint<long> home = mShips->mTask.mLocation.mPoint;
    EXPECT_EQ(mShips->mTask.mCode, kzvcpTaskHold);
    EXPECT_EQ(home, mShips->mAssemblyPoint.mPoint);
    EXPECT_LE(std::abs(home.x - dock->GetTileX()), 6);
    EXPECT_LE(std::abs(home.y - dock->GetTileY()), 6);
    ZVGetShoreServices().mPathAreaGroup = savedGroup;
    gPlayerServices.mCivDefine = savedDefine;
}

} // namespace
} // namespace tactics
