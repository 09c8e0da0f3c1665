// The sub-group's position queries, its moves to the task and home, its
// passability, and its route search with the search state in the record.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace tactics {
namespace {

using census::kSoldier;
// The last save minor whose sub-group records keep no route search.
constexpr uint32_t kBeforeSearches = 50;

// Checks where a sub-group thinks it is, where it sends its members and how it finds a route
// there. At places soldiers with empty goal queues, and MoveTarget reads back the tile of a
// member's front goal, so a test sees exactly the move its call gave. Route searches are handed
// over with SetPathRequest, turned into a route by OnPathResult, and carried through Save and
// Load. The attack task tests at the end add an influence table, which the sub-group reads through
// the global gInfluenceTable.
class Moves : public Tactics {
protected:
    ZVTestLandSubGroup& At(const std::vector<std::pair<float, float>>& tiles)
    {
        ZVTestLandSubGroup& s = NewSubGroup();
        for (const auto& [x, y] : tiles) s.AddUnit(Add(kSoldier, x, y));
        // Joining can itself give a unit a move, so the queues are emptied; a goal found later
        // then comes from the call under test.
        for (ZVCPAttackSubGroupUnit* m : s.GetMembers()) m->GetUnit()->ClearGoalQueue(0);
        return s;
    }
    static U2DPoint<long> MoveTarget(const ZVComplexUnit& unit)
    {
        const auto* move = dynamic_cast<const ZVUGLocation*>(unit.GetFrontGoal(0));
        // (-1, -1) stands for no move: the front goal is missing or is not a move to a location.
        if (move == nullptr) return U2DPoint<long>(-1, -1);
        GE3DPoint p;
        move->GetTargetPoint(p);
        return U2DPoint<long>(long(p.GetX()), long(p.GetY()));
    }
    static uint32_t ContinentAt(long x, long y)
    {
        const ZVAIContinent* c = gAIContinentManager.GetContinentAt(x, y);
        // An ID of 0 means that no continent lies at the tile, which is why the tests first
        // require it to be something else.
        return c != nullptr ? c->GetContinentID() : 0;
    }
};

TEST_F(Moves, TheCentroidTruncatesTheMeanAndSnapsToTheNearestMemberTile)
{
    // The mean is (1.5, 0.5), cut down to (1, 0). From there the member at (0, 0) is at squared
    // distance 1 and the one at (3, 1) at 5, so the snapped centroid is (0, 0).
    ZVTestLandSubGroup& s = At({{0.0f, 0.0f}, {3.0f, 1.0f}});
    U2DPoint<long> p;
    s.GetMemberCentroid(p, false);
    EXPECT_EQ(p, (U2DPoint<long>(1, 0)));
    s.GetMemberCentroid(p, true);
    EXPECT_EQ(p, (U2DPoint<long>(0, 0)));
    ZVTestLandSubGroup& empty = NewSubGroup();
    empty.GetMemberCentroid(p, true);
    EXPECT_EQ(p, (U2DPoint<long>()));
    // The centre of the members' box rounds half up.
    ZVCPAttackSubGroup::GetCentreOfMembers(p, s.GetMembers());
    // The box has the same middle, (1.5, 0.5), but rounding half up makes it (2, 1).
    EXPECT_EQ(p, (U2DPoint<long>(2, 1)));
}

TEST_F(Moves, DistancesBetweenSubGroupsAndToASubSector)
{
    ZVTestLandSubGroup& a = At({{10.0f, 10.0f}});
    ZVTestLandSubGroup& b = At({{13.0f, 14.0f}});
    // The members are 3 and 4 tiles apart, hence 5 and 25. A sub-group is at distance 0 from
    // itself, and a null one also gives 0.
    EXPECT_FLOAT_EQ(a.GetDistanceTo(&b), 5.0f);
    EXPECT_FLOAT_EQ(a.GetDistanceSquaredTo(&b), 25.0f);
    EXPECT_FLOAT_EQ(a.GetDistanceTo(&a), 0.0f);
    EXPECT_FLOAT_EQ(a.GetDistanceTo(nullptr), 0.0f);
    ZVCPILocation near, far;
    near.mPoint = {15, 13};  // squared distance 34
    far.mPoint = {60, 60};
    EXPECT_TRUE(a.IsOnSameSubSectorAs(near));
    EXPECT_FALSE(a.IsOnSameSubSectorAs(far));
    EXPECT_FALSE(NewSubGroup().IsOnSameSubSectorAs(near));
}

TEST_F(Moves, APatrolWandersOnOnceThereAndItsTimeHasCome)
{
    struct Case {
        int32_t kind;
        long x;  // the task location on row 10
        uint32_t now;
        std::deque<double> script;
        bool valid;
        int unitDraws, integerDraws;
    };
    // The member stands at (10, 10), so x = 12 counts as there and x = 50 does not. Going on costs
    // an integer draw after the unit draw, while ending the patrol costs none. The kind 11 task
    // has no target unit, so it ends, after one integer draw.
    const Case cases[] = {
        {1, 50, 9000, {}, true, 0, 0},      // not there
        {1, 12, 500, {}, true, 0, 0},       // there, before the wander time
        {1, 12, 9000, {0.5}, true, 1, 1},   // a draw at most 0.5 wanders on
        {1, 12, 9000, {0.6}, false, 1, 0},  // else the patrol is over
        {10, 12, 9000, {}, true, 0, 0},     // kind 10: whether the tile exists
        {11, 12, 9000, {}, false, 0, 1},    // kind 11: whether its target lives
    };
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = At({{10.0f, 10.0f}});
        s.mTask.mCode = c.kind;
        s.mTask.mValid = 1;
        s.mTask.mLocation.mPoint = {c.x, 10};
        // The cases at 500 and 9000 lie on either side of this time.
        s.mNextWanderTime = 1000;
        mScript = c.script;
        mUnitDraws = mIntegerDraws = 0;
        EXPECT_EQ(s.IsPatrolTaskValid(c.now), c.valid) << c.kind << " " << c.x << " " << c.now;
        EXPECT_EQ(mUnitDraws, c.unitDraws);
        EXPECT_EQ(mIntegerDraws, c.integerDraws);
    }
}

TEST_F(Moves, TheMostCommonContinentTakesTheSmallerIdOnATie)
{
    // The channel parts the map into two continents, one on each side of it; the checks below make
    // sure of that before the IDs are compared.
    Channel(32);
    const uint32_t west = ContinentAt(10, 10), east = ContinentAt(40, 10);
    ASSERT_NE(west, 0u);
    ASSERT_NE(east, 0u);
    ASSERT_NE(west, east);
    ZVTestLandSubGroup& s = At({{10, 10}, {11, 10}, {40, 10}, {41, 10}});
    EXPECT_EQ(s.GetMostCommonContinent(), std::min(west, east));
    // With three members against two the east wins whether its ID is the smaller or the larger.
    s.AddUnit(Add(kSoldier, 42, 10));
    EXPECT_EQ(s.GetMostCommonContinent(), east);
}

TEST_F(Moves, TheTaskLocationIsStagedOnlyFromBeyondTenTiles)
{
    struct Case {
        long x, y;
        bool force;
        bool moves;
    };
    // Squared distances 100 and 101 from the member at (10, 10).
    const Case cases[] = {{20, 10, false, false}, {20, 11, false, true}, {20, 10, true, true}, {10, 10, true, true}};
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = At({{10.0f, 10.0f}});
        s.mTask.mLocation.mPoint = {c.x, c.y};
        // A staging point that no case asks for shows whether the call has written one.
        s.mStagingLocation.mPoint = {3, 3};
        s.MoveToTaskLocation(c.force);
        EXPECT_EQ(s.mStagingLocation.mPoint, c.moves ? s.mTask.mLocation.mPoint : U2DPoint<long>(3, 3)) << c.x << c.y;
        ZVComplexUnit& unit = *s.GetMembers()[0]->GetUnit();
        EXPECT_EQ(MoveTarget(unit), c.moves ? U2DPoint<long>(c.x, c.y) : U2DPoint<long>(-1, -1));
    }
    // Within a tile in x and y nothing moves.
    ZVTestLandSubGroup& s = At({{10.0f, 10.0f}});
    // One tile off in both x and y is still near enough; at (12, 9) the two tiles in x are enough
    // to move.
    s.mTask.mLocation.mPoint = {11, 9};
    s.MoveToTaskLocationIfAway();
    EXPECT_EQ(s.GetMembers()[0]->GetUnit()->GetFrontGoal(0), nullptr);
    s.mTask.mLocation.mPoint = {12, 9};
    s.MoveToTaskLocationIfAway();
    EXPECT_EQ(MoveTarget(*s.GetMembers()[0]->GetUnit()), (U2DPoint<long>(12, 9)));
}

TEST_F(Moves, AJoiningUnitMovesToTheSubGroupOrItsRetreatAndACarriedOneStays)
{
    ZVTestLandSubGroup& s = At({{10.0f, 10.0f}, {12.0f, 10.0f}, {14.0f, 10.0f}});
    // The position measured as the members joined at time 0 lasts five seconds, so at 6000 it is
    // worked out again with the newcomer.
    mTime = 6000;
    ZVComplexUnit* walker = Add(kSoldier, 30.0f, 30.0f);
    s.AddUnit(walker);
    // The position counts the newcomer: the member nearest the centre (20,
    // 20) of all four.
    EXPECT_EQ(MoveTarget(*walker), (U2DPoint<long>(14, 10)));
    // Retreating, it joins where the sub-group heads.
    s.mMode = 3004;
    s.mStagingLocation.mPoint = {40, 41};
    ZVComplexUnit* late = Add(kSoldier, 30.0f, 31.0f);
    s.AddUnit(late);
    EXPECT_EQ(MoveTarget(*late), (U2DPoint<long>(40, 41)));
    // A carried unit that does not fly is left in its carrier.
    ZVComplexUnit* ship = Add(military::kShip, 20.0f, 20.0f);
    ZVComplexUnit* carried = Add(kSoldier, 20.0f, 20.0f);
    // The holder is set before the unit joins, because joining is when the move would be given.
    carried->mHolder.Set(ship);
    s.AddUnit(carried);
    EXPECT_TRUE(s.ContainsUnit(carried));
    EXPECT_EQ(carried->GetFrontGoal(0), nullptr);
    // The unit leaves the sub-group and its carrier again before the fixture takes both units
    // down.
    s.RemoveUnit(carried);
    carried->mHolder.Set(nullptr);
}

TEST_F(Moves, StagingOffTheMapGoesToTheAssemblyPointAndUnsetToTheTask)
{
    ZVTestLandSubGroup& s = At({{10.0f, 10.0f}, {12.0f, 10.0f}});
    s.mAssemblyPoint.mPoint = {5, 6};
    s.mTask.mLocation.mPoint = {30, 31};
    ZVCPILocation off;
    // Column 500 is off the map, so the assembly point is used. A location never set is a
    // different case and falls back to the task's.
    off.mPoint = {500, 3};
    s.SetStagingLocation(off);
    EXPECT_EQ(s.mStagingLocation.mPoint, (U2DPoint<long>(5, 6)));
    s.SetStagingLocation(ZVCPILocation());
    EXPECT_EQ(s.mStagingLocation.mPoint, (U2DPoint<long>(30, 31)));
    for (ZVCPAttackSubGroupUnit* m : s.GetMembers()) EXPECT_EQ(MoveTarget(*m->GetUnit()), (U2DPoint<long>(30, 31)));
    // A held member is not moved.
    s.SetHold(true);
    // Goals left from the earlier staging are cleared, so an empty queue afterwards proves that
    // the hold kept the members in place.
    for (ZVCPAttackSubGroupUnit* m : s.GetMembers()) m->GetUnit()->ClearGoalQueue(0);
    s.GoToStagingLocation();
    for (ZVCPAttackSubGroupUnit* m : s.GetMembers()) EXPECT_EQ(m->GetUnit()->GetFrontGoal(0), nullptr);
}

TEST_F(Moves, GatheringAtThePositionMakesItTheAssemblyPoint)
{
    ZVTestLandSubGroup& s = At({{10.0f, 10.0f}, {14.0f, 10.0f}, {12.0f, 10.0f}});
    mTime = 5000;  // the position the members joined at has expired
    EXPECT_TRUE(s.GatherAtPosition());
    // The members stand on 10, 14 and 12, so the middle tile belongs to the last one added; order
    // in the list does not matter.
    EXPECT_EQ(s.mAssemblyPoint.mPoint, (U2DPoint<long>(12, 10)));
    for (ZVCPAttackSubGroupUnit* m : s.GetMembers()) EXPECT_EQ(MoveTarget(*m->GetUnit()), (U2DPoint<long>(12, 10)));
    EXPECT_FALSE(NewSubGroup().GatherAtPosition());
    // Without a town the assembly point stays and becomes the task's.
    s.mAssemblyPoint.mPoint = {};
    s.GatherAtAssemblyPoint();
    EXPECT_EQ(s.mTask.mLocation.mPoint, (U2DPoint<long>()));
}

TEST_F(Moves, WithoutATownTheRetreatDropsTheTaskAndHeadsForTheContinentCentre)
{
    ZVTestLandSubGroup& s = At({{10.0f, 10.0f}});
    s.mTask.mValid = 1;
    s.mTask.mLocation.mPoint = {40, 40};
    s.RetreatToNearestTown();
    // Dropping the task clears its valid flag but leaves its location as it was.
    EXPECT_EQ(s.mTask.mValid, 0);
    EXPECT_EQ(s.mTask.mLocation.mPoint, (U2DPoint<long>(40, 40)));
    // The expected centre is looked up for the continent the lone member stands on.
    const U2DPoint<long> centre = gAIContinentManager.GetContinentCentre(uint16_t(ContinentAt(10, 10)));
    EXPECT_EQ(s.mStagingLocation.mPoint, centre);
    // Entering the retreat mode does the same and forgets the targets.
    s.mTask.mValid = 1;
    s.mPrimaryTargets.push_back({7, 0, 0});
    s.SetMode(3004, 0);
    EXPECT_EQ(s.mTask.mValid, 0);
    EXPECT_TRUE(s.mPrimaryTargets.empty());
}

TEST_F(Moves, ThePassabilityIsWhatEveryMemberMayCross)
{
    ZVTestLandSubGroup& s = At({{10.0f, 10.0f}});
    s.UpdatePassability();
    // The soldier's table is kept as the yardstick for the members added next.
    const std::array<uint8_t, 17> land = s.mPassability;
    EXPECT_EQ(s.mPassabilityPlayer, mPlayer->GetPlayerNumber());
    ZVUnitClass& air = *ZVGetUnitClass(military::kScout);
    const uint8_t domain = air.mMovementDomain;
    // The scout flies only while it joins; its own domain is put back before the ship is added.
    air.mMovementDomain = kzvDomainAir;
    s.AddUnit(Add(military::kScout, 11.0f, 10.0f));
    EXPECT_EQ(s.mPassability, land);  // a flier takes nothing away
    air.mMovementDomain = domain;
    // No call to UpdatePassability follows, so it is the joining that works the table out again.
    s.AddUnit(Add(military::kShip, 12.0f, 10.0f));
    for (size_t k = 0; k < 17; ++k) {
        ZVPathTerrainRules ship;
        ZVGetUnitClass(military::kShip)->GetPathTerrainRules(nullptr, ship);
        // An entry stays set only where the soldier and the ship may both cross; one refusal
        // clears it.
        EXPECT_EQ(s.mPassability[k], land[k] != 0 && ship.mFlags[k] != 0) << k;
    }
}

// A finished search of the waypoints, as the path manager leaves one.
ZVAutoPathRequest* Finished(const std::vector<U2DPoint<long>>& waypoints)
{
    // The tests hand the request to SetPathRequest and do not delete it; from then on the
    // sub-group holds it.
    auto* request = new ZVAutoPathRequest();
    request->mRoute = waypoints;
    request->mDone = true;
    return request;
}

TEST_F(Moves, APathResultBecomesTheRouteWithoutItsFirstPointOnTheMembersContinent)
{
    // A route point is the centre of the sub-sector a waypoint lies in, with that sub-sector's
    // kind, or the waypoint's own tile with kind 0 where there is none.
    const auto point = [](long x, long y) {
        const ZVAIPathSubSector* sub = gAIContinentManager.GetPathSubSectorAt(x, y);
        return sub != nullptr ? ZVCPASGRoutePoint{int32_t(sub->mCentre.x), int32_t(sub->mCentre.y), sub->mKind}
                              : ZVCPASGRoutePoint{int32_t(x), int32_t(y), 0};
    };
    struct Case {
        std::vector<U2DPoint<long>> waypoints;
        std::vector<ZVCPASGRoutePoint> route;
    };
    // Three waypoints lose the first, which lies where the members already are. With only two both
    // stay, and an empty result leaves an empty route.
    const Case cases[] = {
        {{{5, 5}, {30, 30}, {60, 60}}, {point(30, 30), point(60, 60)}},
        {{{5, 5}, {60, 60}}, {point(5, 5), point(60, 60)}},
        // A waypoint on no sub-sector keeps its own tile.
        {{{5, 5}, {40, 40}, {500, 7}}, {point(40, 40), {500, 7, 0}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = At({{5.0f, 5.0f}});
        s.mTask.mLocation.mPoint = {61, 61};
        s.SetPathRequest(Finished(c.waypoints));
        s.OnPathResult();
        // The request is used up by the call. The staging point becomes the first point of the
        // route, or the task's location when there is no route.
        EXPECT_EQ(s.GetPathRequest(), nullptr);
        EXPECT_EQ(std::vector<ZVCPASGRoutePoint>(s.mRoute.begin(), s.mRoute.end()), c.route);
        EXPECT_EQ(s.mStagingLocation.mPoint, c.route.empty() ? U2DPoint<long>(61, 61)
                                                             : U2DPoint<long>(c.route[0].mX, c.route[0].mY));
    }
    // A first waypoint on another continent stays.
    Channel(32);
    ZVTestLandSubGroup& s = At({{5.0f, 5.0f}});
    // The member is west of the channel and the waypoints are east of it, so the first one is not
    // ground already covered and all three remain.
    s.SetPathRequest(Finished({{40, 5}, {45, 5}, {50, 5}}));
    s.OnPathResult();
    EXPECT_EQ(s.mRoute.size(), 3u);
}

TEST_F(Moves, ARouteSearchCountsAndIsCancelledWhenReplacedOrDisbanded)
{
    ZVTestLandSubGroup& s = At({{5.0f, 5.0f}});
    int orders = 0;
    // The counter goes up once for each search asked for, also when it replaces one that is still
    // held.
    s.mCountOrder = [&] { ++orders; };
    s.UpdatePassability();
    s.CreatePathRequest({5, 5}, {60, 60});
    EXPECT_EQ(orders, 1);
    ASSERT_NE(s.GetPathRequest(), nullptr);
    EXPECT_EQ(s.GetPathRequest()->mDestination, (U2DPoint<long>(60, 60)));
    // The destination read back is that of the second search, so the first has been given up.
    s.CreatePathRequest({5, 5}, {50, 60});
    EXPECT_EQ(orders, 2);
    EXPECT_EQ(s.GetPathRequest()->mDestination, (U2DPoint<long>(50, 60)));
    s.Disband();
    EXPECT_EQ(s.GetPathRequest(), nullptr);
}

TEST_F(Moves, TheRouteSearchOutlastsASaveRunningOrFinished)
{
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish);
        ZVTestLandSubGroup& s = At({{5.0f, 5.0f}});
        s.UpdatePassability();
        ZVAutoPathRequest* request = Finished({{5, 5}, {20, 20}, {60, 60}});
        // The flag makes the same request either a running search or a finished one; the two are
        // restored in different ways.
        request->mDone = finish;
        request->mStart = {5, 5};
        request->mDestination = {60, 60};
        s.SetPathRequest(request);
        const std::vector<uint8_t> bytes = Save(s, kzvSaveVersionMinor);
        long result = -1;
        ZVTestLandSubGroup* loaded = Load(bytes, bytes.size(), result, kzvcpSubGroupLand, kzvSaveVersionMinor);
        ASSERT_NE(loaded, nullptr);
        // Pointers are repaired before the loaded sub-group is compared or saved again.
        loaded->RepairPointers();
        EXPECT_EQ(Checksum(*loaded), Checksum(s));
        // The bytes match for a running search too, although the loaded sub-group holds no request
        // yet. It must therefore remember the start and destination it still has to ask for.
        EXPECT_EQ(Save(*loaded, kzvSaveVersionMinor), bytes);
        if (finish) {
            ASSERT_NE(loaded->GetPathRequest(), nullptr);
            EXPECT_TRUE(loaded->GetPathRequest()->mDone);
            EXPECT_EQ(loaded->GetPathRequest()->mRoute, request->mRoute);
        } else {
            // Asked again at the first update.
            EXPECT_EQ(loaded->GetPathRequest(), nullptr);
            // The first update asks for the search again, from the saved start to the saved
            // destination.
            loaded->UpdateMembers(0);
            ASSERT_NE(loaded->GetPathRequest(), nullptr);
            EXPECT_EQ(loaded->GetPathRequest()->mStart, (U2DPoint<long>(5, 5)));
            EXPECT_EQ(loaded->GetPathRequest()->mDestination, (U2DPoint<long>(60, 60)));
        }
        // A record of 2.50, the last version without searches, keeps none
        // and loads without.
        const std::vector<uint8_t> older = Save(s, kBeforeSearches);
        ZVTestLandSubGroup* old = Load(older, older.size(), result, kzvcpSubGroupLand, kBeforeSearches);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->GetPathRequest(), nullptr);
        // An update makes no difference here: the older record says nothing of a search, so there
        // is none to repeat.
        old->UpdateMembers(0);
        EXPECT_EQ(old->GetPathRequest(), nullptr);
    }
}

TEST_F(Moves, ADamagedSearchStateIsRefused)
{
    ZVTestLandSubGroup& s = At({{5.0f, 5.0f}});
    s.SetPathRequest(Finished({{5, 5}, {20, 20}, {60, 60}}));
    const std::vector<uint8_t> bytes = Save(s, kzvSaveVersionMinor);
    const uint32_t points = uint32_t(s.GetPathRequest()->mRoute.size());
    // The state word sits before the route (count and 8 bytes a point),
    // the casters' four timers, the gathering's deadline and the measured
    // position with its expiry.
    const size_t state = bytes.size() - 12 - 4 - 4 * 4 - 4 - 8 * points - 4;
    struct Case {
        uint32_t value;
        size_t at;
    };
    // The first case writes a state of 3. The other two overstate the count, which follows the
    // state word: a huge one, and 4 where 3 points were written, so that the reader takes 8 bytes
    // of the timers for a point and runs short at the end.
    const Case cases[] = {{3, state}, {0xFFFFFFFFu, state + 4}, {points + 1, state + 4}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = bytes;
        // The offset need not be aligned for a 32-bit value, so the bytes are copied in.
        std::memcpy(bad.data() + c.at, &c.value, 4);
        long result = 0;
        EXPECT_EQ(Load(bad, bad.size(), result, kzvcpSubGroupLand, kzvSaveVersionMinor), nullptr) << c.value;
        EXPECT_EQ(result, 9);
    }
    // A running or finished search in a record of a version without them.
    long result = 0;
    EXPECT_EQ(Load(bytes, bytes.size(), result, kzvcpSubGroupLand, kBeforeSearches), nullptr);
    EXPECT_EQ(result, 9);
    // Each length from the start of the state word to one byte short of the whole record is tried,
    // and every one must be refused with 9.
    for (size_t cut = state; cut < bytes.size(); ++cut) {
        EXPECT_EQ(Load(bytes, cut, result, kzvcpSubGroupLand, kzvSaveVersionMinor), nullptr) << cut;
        EXPECT_EQ(result, 9);
    }
}

// The attack task's validity and its leg's end read where the target
// player holds influence.
class AttackTask : public Moves {
protected:
    void SetUp() override
    {
        Moves::SetUp();
        // The global points at this fixture's own table, so it is set after the base is ready and
        // cleared in TearDown before the table goes away with the fixture.
        gInfluenceTable = &mInfluence;
    }
    void TearDown() override
    {
        gInfluenceTable = nullptr;
        Moves::TearDown();
    }
    ZVInfluenceTable mInfluence{64, 4};
};

TEST_F(AttackTask, TheTaskHoldsWhileTheEnemyIsThereOrNotYetReached)
{
    struct Case {
        uint32_t targetPlayer;
        long x, y;              // the task location
        long influenceX, influenceY;  // a tile of the target player's influence (-1: none)
        bool targets;
        bool valid;
    };
    // Targets keep a reached task valid, with or without influence in the cell, but they do not
    // help once the task's tile is off the map.
    const Case cases[] = {
        {0, 40, 40, -1, -1, false, true},   // not reached
        {0, 12, 10, -1, -1, false, false},  // reached, nothing to fight
        {0, 12, 10, -1, -1, true, true},    // reached, targets left
        {0, 500, 500, -1, -1, false, false}, // the task's tile is gone
        {3, 12, 10, 12, 10, false, false},  // reached the enemy's cell: none left
        {3, 12, 10, 12, 10, true, true},
        {3, 500, 500, 12, 10, true, false},
    };
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = At({{10.0f, 10.0f}});
        if (c.influenceX >= 0) mInfluence.Add(c.targetPlayer, 5, c.influenceX, c.influenceY);
        s.mTask.mCode = kzvcpTaskAttackLocation;
        s.mTask.mValid = 1;
        s.mTask.mTargetPlayer = c.targetPlayer;
        s.mTask.mLocation.mPoint = {c.x, c.y};
        if (c.targets) s.mPrimaryTargets.push_back({1, 0, 0});
        EXPECT_EQ(s.IsAttackTaskValid(0), c.valid) << c.targetPlayer << " " << c.x << " " << c.targets;
        // Condition 3011 is the exact opposite of the task's validity, so both are checked on the
        // same situation.
        EXPECT_EQ(s.TestCondition(3011, 0), !c.valid);
        // One table serves all the cases, so the 5 added above is taken out again.
        if (c.influenceX >= 0) mInfluence.Add(c.targetPlayer, -5, c.influenceX, c.influenceY);
    }
}

TEST_F(AttackTask, TheLegEndsAtTheTaskWhereTheTargetPlayerHoldsTheCell)
{
    struct Case {
        long influenceX;  // the influence's tile on row 10 (-1: none)
        bool route;
        bool search;
        bool done;
    };
    // The task cell is the one of tile (12, 10); tile 30 lies two cells on.
    const Case cases[] = {{12, false, false, true}, {-1, false, false, false}, {30, false, false, false},
                          {12, true, false, false}, {12, false, true, false}};
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = At({{10.0f, 10.0f}});
        if (c.influenceX >= 0) mInfluence.Add(3, 5, c.influenceX, 10);
        s.mTask.mCode = kzvcpTaskAttackLocation;
        s.mTask.mValid = 1;
        s.mTask.mTargetPlayer = 3;
        s.mTask.mLocation.mPoint = {12, 10};
        if (c.route) s.mRoute.push_back({20, 20, 0});
        if (c.search) s.SetPathRequest(new ZVAutoPathRequest());
        EXPECT_EQ(s.IsAttackLegDone(0), c.done) << c.influenceX << c.route << c.search;
        // The leg's end turns the sub-group to the attack.
        EXPECT_EQ(s.AdvanceTask(0), c.done);
        if (c.influenceX >= 0) mInfluence.Add(3, -5, c.influenceX, 10);
    }
}

} // namespace
} // namespace tactics
