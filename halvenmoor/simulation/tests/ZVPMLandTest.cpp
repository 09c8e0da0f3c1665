/*
 * Runs the land movement model on a small walk scene and checks speed choice, path following,
 * refused steps, pushes between units and motion under forces. Tests place units through the
 * fixture, set speeds, goals or waypoints by hand, call one step of the model and read the result
 * back from the unit's fields. The simulation clock, the state handler and the combat services are
 * shared by the whole process, so whatever a test changes there has to be put back by SetUp,
 * TearDown or the test itself. Positions are offsets from a tile centre, with tile edges at 0.5.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/simulation/ZVPMLand.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;

// A goal with a chosen type, target unit and attack flag.
class PairGoal : public ZVUnitGoal {
public:
    PairGoal(uint8_t type, ZVComplexUnit* target) : ZVUnitGoal(type, true), mTarget(target) {}
    ZVUnitGoal* Clone() const override { return new PairGoal(*this); }
    // Never equal to another goal, so assigning one can't be taken for a repeat of the goal
    // already held.
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal*) const override { return false; }
    void GetTargetPoint(GE3DPoint& point) const override { point = GE3DPoint(0, 0, 0); }
    void ReplaceUnit(ZVComplexUnit*, ZVComplexUnit*, bool) override {}
    bool CanStart(ZVComplexUnit*) override { return true; }
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }
    ZVComplexUnit* mTarget;
};

// The state handler captures nothing, so it reports the state codes here; SetUp empties the list
// before each scene.
std::vector<int32_t> gStates;

class LandModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some tests lengthen the step to 250 ms, and the clock outlives the fixture, so each
        // scene starts from a default clock.
        ZVGetSimulationClock() = ZVSimulationClock();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{32, 0, false});
        // The cast is unchecked and relies on class 0 of the scene using the land model.
        mModel = static_cast<ZVPMLand*>(mScene->GetClass(0)->mMovementModel);
        gStates.clear();
        ZVComplexUnit::SetStateHandler([](ZVComplexUnit& u) { gStates.push_back(u.GetStateCode()); });
        mX = float(mScene->GetOrigin() + 10);
        mY = float(mScene->GetOrigin() + 10);
    }
    void TearDown() override
    {
        // The order matters: the handler goes first so that releasing units reports nothing, then
        // the extra units leave their tiles and are released while their classes still exist, then
        // the classes, and last the scene whose map and players they used.
        ZVComplexUnit::SetStateHandler(nullptr);
        for (ZVComplexUnit* u : mExtra) {
            if (u->GetClass() != nullptr) u->GetClass()->RemoveFromTile(*u);
            u->ReleaseUnitReferences();
            u->ReleaseReference();
        }
        for (ZVUnitClass* c : mExtraClasses) c->Dereference();
        mExtra.clear();
        mExtraClasses.clear();
        mScene.reset();
    }
    // Offsets count from the anchor tile's centre. The scene keeps track of this unit, so it
    // doesn't go into mExtra.
    ZVComplexUnit* Unit(float dx, float dy, float yaw = 0.0f, uint32_t player = 0, uint32_t cls = 0)
    {
        return mScene->AddUnit(cls, player, mX + dx, mY + dy, yaw);
    }
    // A unit of a class of the given kind (building 2, citizen 6, gate 25).
    ZVComplexUnit* Other(int32_t kind, float dx, float dy)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(500 + kind, kind, "Other"), mSources);
        c->mMaxHitPoints = 50;
        c->mInnerRadius = 1.0f;
        c->mMovementDomain = kzvDomainLand;
        mExtraClasses.push_back(c);
        GETransformation t;
        t.SetPosition(mX + dx, mY + dy, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, mScene->GetPlayer(1), 1);
        u->mHitPoints = 50;
        c->AddToTile(*u);
        // Contacts are looked up once the unit stands on its tile. Units already placed nearby get
        // it in their lists as well, which PassThroughRules depends on.
        u->FindContacts();
        mExtra.push_back(u);
        return u;
    }
    // Turns a tile into deep water, which closes it to land units. The offsets are whole tiles
    // from the anchor.
    void Block(int32_t dx, int32_t dy)
    {
        const int32_t x = int32_t(mX) + dx, y = int32_t(mY) + dy;
        mScene->GetMap().GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x, y,
                                                                                      &mScene->GetMap());
    }

    FixtureSources mSources;
    std::unique_ptr<ZVWalkScene> mScene;
    // Borrowed from a class of the scene, so it is valid only until TearDown; SetUp fetches it
    // again for every new scene.
    ZVPMLand* mModel = nullptr;
    std::vector<ZVComplexUnit*> mExtra;
    std::vector<ZVUnitClass*> mExtraClasses;
    float mX = 0, mY = 0;
};

} // namespace

TEST_F(LandModel, FaceTargetWithoutAGoalFallsBackToIdleAndDoesNotMove)
{
    ZVComplexUnit* u = Unit(0.0f, 0.0f);
    // The speed is set so that an update which moved or braked the unit would show in the checks
    // below.
    u->SetVelocity(1.0f);
    u->mCurrentPhysicsAction = kzvPhysicsFaceTarget;
    mModel->Update(*u);
    EXPECT_EQ(gStates, std::vector<int32_t>{int32_t(kzvStateIdle)});
    EXPECT_EQ(u->mLocation.GetY(), mY);
    EXPECT_EQ(u->mVelocity, 1.0f);
}

TEST_F(LandModel, SpeedChoiceBrakesForSharpTurnsAndNearTheEnd)
{
    ZVComplexUnit* u = Unit(0.0f, 0.0f);
    ZVSimulationClock& clock = ZVGetSimulationClock();
    struct Case {
        float speed, yawVelocity, distance, turn;
        uint32_t decision;
    };
    // The second and third rows differ only in speed, 1 against 0, so it is the motion that turns
    // a quarter turn into braking.
    const Case cases[] = {
        {1.0f, 0.0f, 10.0f, 0.5f, kzvAccelerate},     // gentle turn
        {1.0f, 2.0f, 10.0f, kPi / 2, kzvDecelerate},  // sharp turn while moving: slow down first
        {0.0f, 2.0f, 10.0f, kPi / 2, kzvAccelerate},  // from rest it may move off
        {2.0f, 0.0f, 0.2f, 0.0f, kzvDecelerate},      // within the stopping distance
    };
    for (const Case& c : cases) {
        u->SetVelocity(c.speed);
        u->mAngularVelocity = GEOrientation(c.yawVelocity, 0.0f, 0.0f);
        float slope = 0.0f;
        uint32_t first = 0;
        EXPECT_EQ(mModel->ChooseSpeedChange(*u, c.distance, c.turn, slope, first), c.decision)
            << c.speed << " " << c.turn << " " << c.distance;
        // On level ground the slope factor is 1, which leaves the speed unreduced.
        EXPECT_EQ(slope, 1.0f);
    }
    // A unit stops exactly on its last waypoint.
    u->SetVelocity(2.0f);
    u->mAngularVelocity = GEOrientation(0.0f, 0.0f, 0.0f);
    u->AddWaypoint(GE3DPoint(mX, mY + 0.05f, 0.0f), true);
    // The result is cut to the remaining distance 0.05 although the unit's speed is 2, so it can't
    // run past its last waypoint.
    EXPECT_EQ(mModel->ComputeForwardSpeed(*u, 0.05f, 0.0f), 0.05f);
    (void)clock;
}

TEST_F(LandModel, ASlopeSensitiveUnitClimbsAThirtyDegreeSlopeAtHalfSpeed)
{
    // Heights rise by 0.5 a tile northwards: sin 30 degrees over the model's
    // 1.3 sampling length.
    GETerrainMesh* mesh = mScene->GetMap().GetTerrainMesh();
    for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
        for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
            if (mesh->GetIsValidPoint(x, y)) mesh->SetZ(x, y, 0.5f * float(y));
    // Added after the heights are changed, so it is placed on the finished slope.
    ZVComplexUnit* rider = Unit(0.0f, 0.0f, 0.0f, 0, 1);  // slope sensitivity 0.5
    rider->mLocation.SetOrientationYPR(0.0f, 0.0f, 0.0f);  // level, facing uphill
    const float top = rider->GetMaxVelocity();
    ASSERT_GT(top, 0.0f);
    // Sampling 0.65 ahead and behind gives a rise of 0.65 over a length of 1.3; the ratio 0.5 is
    // the sine of 30 degrees.
    EXPECT_NEAR(mScene->GetMap().GetTerrainRollAt(rider->mLocation, 0.65f), kPi / 6, 0.01f);
    rider->SetVelocity(top);
    float slope = 0.0f;
    uint32_t first = 0;
    // The rider is at top speed, twice what the slope allows, so it must brake.
    EXPECT_EQ(mModel->ChooseSpeedChange(*rider, 20.0f, 0.0f, slope, first), kzvDecelerate);
    EXPECT_NEAR(slope, 0.5f, 0.01f);
    // Turn and distance alone would have let it accelerate; only the slope changed the decision.
    EXPECT_EQ(first, kzvAccelerate);
    EXPECT_NEAR(mModel->ComputeForwardSpeed(*rider, 20.0f, 0.0f), top * 0.5f, 0.01f * top);
    // Downhill does not slow it.
    rider->mLocation.SetOrientationYPR(kPi, 0.0f, 0.0f);
    EXPECT_EQ(mModel->ChooseSpeedChange(*rider, 20.0f, 0.0f, slope, first), kzvAccelerate);
}

// KeepOnGround takes the wanted point in p and corrects it in place. In the second case the step
// from 0.4 to 0.7 crosses the edge at 0.5 into the closed east tile, so x returns to 0.4 while y
// still gets its 0.2. The slide along y is tried before the one along x.
TEST_F(LandModel, RefusedStepsSlideAlongYThenXOrStay)
{
    const float ms = ZVGetSimulationClock().mStepMilliseconds;
    struct Case {
        const char* name;
        float ux, uy, mx, my;
        std::vector<std::pair<int32_t, int32_t>> blocked;
        bool admitted;
        // Where p must end, as offsets from the anchor. In the refused diagonal it is back at the
        // start, yet the attempt still costs one tick; a diagonal past a single closed side goes
        // through unchanged and costs none.
        float endX, endY;
        float slides;  // tick lengths added to the count
    };
    const std::vector<Case> cases = {
        {"open", 0.4f, 0.0f, 0.3f, 0.2f, {}, true, 0.7f, 0.2f, 0},
        {"east closed: slides north", 0.4f, 0.0f, 0.3f, 0.2f, {{1, 0}}, true, 0.4f, 0.2f, 1},
        {"north closed: slides east", 0.0f, 0.4f, 0.2f, 0.3f, {{0, 1}}, true, 0.2f, 0.4f, 1},
        {"diagonal between closed sides", 0.4f, 0.4f, 0.3f, 0.3f, {{1, 0}, {0, 1}}, false, 0.4f, 0.4f, 1},
        {"diagonal with one side open", 0.4f, 0.4f, 0.3f, 0.3f, {{1, 0}}, true, 0.7f, 0.7f, 0},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, since a tile closed by Block would stay closed for the next
        // one. This also replaces mModel, mX and mY.
        TearDown();
        SetUp();
        for (const auto& [bx, by] : c.blocked) Block(bx, by);
        ZVComplexUnit* u = Unit(c.ux, c.uy);
        u->mCollisionResolutionCount = 0.0f;
        GE3DPoint p(mX + c.ux + c.mx, mY + c.uy + c.my, 0.0f);
        EXPECT_EQ(mModel->KeepOnGround(*u, GEVector(c.mx, c.my, 0.0f), p, 0.0f), c.admitted) << c.name;
        EXPECT_NEAR(p.GetX(), mX + c.endX, 1e-4f) << c.name;
        EXPECT_NEAR(p.GetY(), mY + c.endY, 1e-4f) << c.name;
        EXPECT_EQ(u->mCollisionResolutionCount, c.slides * ms) << c.name;
        EXPECT_EQ(u->mCollisionState, kzvCollisionNone) << c.name;
    }
}

TEST_F(LandModel, AUnitOnTheWaypointsTileThatRefusesPassageBlocksWithoutSliding)
{
    ZVComplexUnit* building = Other(2, 1.0f, 0.0f);
    ZVComplexUnit* u = Unit(0.4f, 0.0f);
    u->AddWaypoint(GE3DPoint(mX + 1.0f, mY, 0.0f), true);
    GE3DPoint p(mX + 0.7f, mY + 0.1f, 0.0f);
    // The building stands on the very tile the waypoint names, so going round it is no use. A
    // slide would have left y at 0.1 and added a tick; here the point goes back to the start, the
    // count stays 0 and the building is remembered as the blocker.
    EXPECT_FALSE(mModel->KeepOnGround(*u, GEVector(0.3f, 0.1f, 0.0f), p, 0.0f));
    EXPECT_EQ(u->mCollisionState, kzvCollisionBlocked);
    EXPECT_EQ(u->GetBlockingUnit(), building);
    EXPECT_NEAR(p.GetX(), mX + 0.4f, 1e-5f);
    EXPECT_NEAR(p.GetY(), mY, 1e-5f);
    EXPECT_EQ(u->mCollisionResolutionCount, 0.0f);
}

TEST_F(LandModel, FollowingThePathTurnsAccelaratesAndReportsArrival)
{
    ZVComplexUnit* u = Unit(0.0f, 0.0f, 0.0f);
    u->AddWaypoint(GE3DPoint(mX + 3.0f, mY, 0.0f), true);
    u->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    int steps = 0;
    // Arrival is reported through mReachedWaypoint; the step bound only keeps a unit that never
    // arrives from looping for ever.
    while (u->mReachedWaypoint == 0 && steps < 400) {
        mModel->Update(*u);
        ++steps;
    }
    EXPECT_LT(steps, 400);
    EXPECT_NEAR(u->mLocation.GetX(), mX + 3.0f, 0.05f);
    // The tolerance is wide in y because the unit starts facing north and drifts that way while it
    // turns east.
    EXPECT_NEAR(u->mLocation.GetY(), mY, 0.5f);
    // Heading east is yaw -pi/2.
    EXPECT_NEAR(ZVPMWrapAngle(u->mOrientation.GetYaw()), -kPi / 2, 0.1f);
    EXPECT_EQ(u->GetTileX(), int32_t(mX) + 3);
    // The model never pops waypoints itself.
    EXPECT_EQ(u->mWaypoints.size(), 1u);
}

TEST_F(LandModel, TurnToFacingBrakesFirstAndThenTurnsToTheMoveGoalsYaw)
{
    ZVComplexUnit* u = Unit(0.0f, 0.0f, 0.0f);
    // The 1.0 among the arguments is the yaw the unit has to end with.
    u->AssignGoal(new ZVUGLocation(mX, mY, 0.0f, true, true, true, 1.0f, false, 0, false, false, false), false, 0);
    u->SetVelocity(0.5f);
    u->mCurrentPhysicsAction = kzvPhysicsTurnToFacing;
    mModel->Update(*u);
    EXPECT_LT(u->mVelocity, 0.5f);
    // The yaw is compared exactly: while any speed is left the update only brakes, and turning
    // waits until the unit stands.
    EXPECT_EQ(u->mOrientation.GetYaw(), 0.0f);
    for (int i = 0; i < 300; ++i) mModel->Update(*u);
    EXPECT_EQ(u->mVelocity, 0.0f);
    EXPECT_NEAR(u->mOrientation.GetYaw(), 1.0f, 1e-4f);
}

TEST_F(LandModel, PushesBetweenPairs)
{
    // Two units on one spot push as if each axis were 0.1 apart.
    ZVComplexUnit* a = Unit(0.0f, 0.0f);
    ZVComplexUnit* b = Unit(0.0f, 0.0f);
    // Without this contact the two units would not be neighbours on the map, and the push would
    // say little about real play.
    ASSERT_EQ(a->GetContacts().size(), 1u);
    EXPECT_FALSE(mModel->ResolveCollision(*a, *b));
    EXPECT_LT(b->mCollisionPush[0], 0.0f);
    EXPECT_LT(b->mCollisionPush[1], 0.0f);
    EXPECT_EQ(b->mCollisionPush[0], b->mCollisionPush[1]);
    const float full = b->mCollisionPush[0];

    // An attacker bumping its own target pushes it a quarter as hard.
    b->mCollisionPush[0] = b->mCollisionPush[1] = 0.0f;
    a->AssignGoal(new PairGoal(kzvGoalAttackUnit, b), false, 0);
    mModel->ResolveCollision(*a, *b);
    EXPECT_FLOAT_EQ(b->mCollisionPush[0], full * 0.25f);
}

TEST_F(LandModel, ABuildingIsNeverPushedButPushesBack)
{
    ZVComplexUnit* soldier = Unit(0.2f, 0.0f);
    soldier->mInnerCollisionRadius = 3.0f;
    ZVComplexUnit* building = Other(2, 0.0f, 0.0f);
    EXPECT_FALSE(mModel->ResolveCollision(*soldier, *building));
    // The building gets this fixed tiny value on both axes instead of a push that depends on the
    // overlap.
    EXPECT_EQ(building->mCollisionPush[0], 0.001f);
    EXPECT_EQ(building->mCollisionPush[1], 0.001f);
    // The soldier backs off from the standing building (radii capped at 1).
    EXPECT_GT(soldier->mCollisionPush[0], 0.0f);
}

// ResolveCollisions walks the contact list and skips the units that may be walked through: a
// citizen at its gathering and a gate in its open state 15000. An idle citizen and a gate in state
// 15001 are pushed.
TEST_F(LandModel, PassThroughRules)
{
    ZVComplexUnit* a = Unit(0.0f, 0.0f);
    a->SetVelocity(1.0f);
    struct Case {
        const char* name;
        int32_t kind;
        int32_t state;
        bool gathering;
        bool pushed;
    };
    const Case cases[] = {
        {"gathering citizen", 6, 0, true, false},
        {"idle citizen", 6, 0, false, true},
        {"closed gate", 25, 15001, false, true},
        {"open gate", 25, 15000, false, false},
    };
    for (const Case& c : cases) {
        ZVComplexUnit* b = Other(c.kind, 0.1f, 0.1f);
        b->mStateCode = uint32_t(c.state);
        if (c.gathering) b->AssignGoal(new PairGoal(kzvGoalGather, a), false, 0);
        // The unit must really be a contact, otherwise the cases that expect no push would pass
        // without the rule being reached.
        ASSERT_NE(std::find(a->GetContacts().begin(), a->GetContacts().end(), b), a->GetContacts().end());
        b->mCollisionPush[0] = b->mCollisionPush[1] = 0.0f;
        // Resolving a collision can leave a push on either side, so all contacts start from zero
        // along with the new unit.
        for (ZVComplexUnit* other : a->GetContacts()) other->mCollisionPush[0] = other->mCollisionPush[1] = 0.0f;
        mModel->ResolveCollisions(*a);
        const bool pushed = b->mCollisionPush[0] != 0.0f || b->mCollisionPush[1] != 0.0f;
        EXPECT_EQ(pushed, c.pushed) << c.name;
        // Takes the unit out of the contact lists and off its tile, so the next case meets only
        // its own unit. It stays in mExtra and is released in TearDown.
        b->ReleaseContacts();
        b->GetClass()->RemoveFromTile(*b);
        b->mHitPoints = 0;
    }
}

TEST_F(LandModel, AStandingUnitOnTheLastWaypointMakesTheMoverStopAsArrived)
{
    ZVComplexUnit* a = Unit(0.0f, 0.0f);
    // This unit stands 0.1 short of the waypoint at 0.4 and so occupies the spot the mover is
    // heading for.
    ZVComplexUnit* b = Unit(0.3f, 0.0f);
    a->AddWaypoint(GE3DPoint(mX + 0.4f, mY, 0.0f), true);
    a->SetVelocity(1.0f);
    mModel->ResolveCollision(*a, *b);
    EXPECT_EQ(a->mVelocity, 0.0f);
    EXPECT_EQ(a->mCollisionState, kzvCollisionDestinationOccupied);
    // The mover is still 0.4 away, too far to count by distance; the occupied destination is what
    // makes it arrived.
    EXPECT_TRUE(ZVPMLand::HasReachedWaypoint(*a, 0.4f));
}

// The unit starts at 0.45, only 0.05 from the tile's east edge, so the large push carries it into
// the next tile. When that tile is closed the move is dropped whole, with no slide. The push is
// cleared in every case, but a tick is counted only when the unit moves.
TEST_F(LandModel, PushMovesOnlyWhenLargeEnoughAndIntoAnOpenTile)
{
    const float ms = ZVGetSimulationClock().mStepMilliseconds;
    struct Case {
        const char* name;
        float px, py;
        bool blockEast;
        bool moves;
    };
    const Case cases[] = {
        {"small push", 0.01f, 0.005f, false, false},
        {"push east", 4.0f, 0.0f, false, true},
        {"push into a closed tile", 4.0f, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (c.blockEast) Block(1, 0);
        ZVComplexUnit* u = Unit(0.45f, 0.0f);
        u->mCollisionPush[0] = c.px;
        u->mCollisionPush[1] = c.py;
        mModel->TurnAfterCollision(*u);
        EXPECT_EQ(u->mLocation.GetX() != mX + 0.45f, c.moves) << c.name;
        EXPECT_EQ(u->mCollisionPush[0], 0.0f) << c.name;
        EXPECT_EQ(u->mCollisionResolutionCount, c.moves ? ms : 0.0f) << c.name;
    }
}

TEST_F(LandModel, AStandingUnitWithoutPushOrAttackResetsItsPushCount)
{
    ZVComplexUnit* a = Unit(0.0f, 0.0f);
    // Far enough away to press on nobody, so the first unit has neither a push nor an attack to
    // keep its count alive.
    Unit(3.0f, 0.0f);
    a->mCollisionResolutionCount = 250.0f;
    mModel->CheckCollisions(*a);
    EXPECT_EQ(a->mCollisionResolutionCount, 0.0f);
}

// The courses cross 3 ahead of each unit. The first has 8 left to its waypoint and the second 5,
// so the first gives way and drops to a quarter of its speed, from 1 to 0.25, while the second
// keeps its own.
TEST_F(LandModel, OfTwoEqualLargeUnitsCrossingTheOneWithTheLongerWaySlows)
{
    // a heads north, b heads west across a's course just ahead.
    ZVComplexUnit* a = Unit(0.0f, 0.0f, 0.0f);
    ZVComplexUnit* b = Unit(3.0f, 3.0f, kPi / 2);
    for (ZVComplexUnit* u : {a, b}) {
        // The same large radius for both, so neither gives way because of its size and the
        // remaining distance decides.
        u->mInnerCollisionRadius = 10.0f;
        u->SetVelocity(1.0f);
    }
    a->AddWaypoint(GE3DPoint(mX, mY + 8.0f, 0.0f), true);
    b->AddWaypoint(GE3DPoint(mX - 2.0f, mY + 3.0f, 0.0f), true);
    EXPECT_FALSE(mModel->ResolveMovingCollision(*a, *b));
    EXPECT_EQ(a->mVelocity, 0.25f);
    EXPECT_EQ(b->mVelocity, 1.0f);
    // b is sent along its own course.
    EXPECT_NE(b->mCollisionPush[0], 0.0f);
}

TEST_F(LandModel, AThrownUnitStaysBetweenTheGroundAndFiveAndDrownsInWater)
{
    ZVComplexUnit* u = Unit(0.0f, 0.0f);
    GE3DPoint ground(mX, mY, 0.0f);
    mScene->GetMap().SnapPointToTerrain(ground);
    const float g = ground.GetZ();
    // The rows below use height 0 as a point under the surface, which holds only while the ground
    // lies above 0.
    ASSERT_GT(g, 0.0f);
    struct Case {
        const char* name;
        float z;
        bool water, amphibious;
        // True when the point was left alone. A contact is counted only when the ground stops the
        // unit, not when the ceiling of 5 does; water drains all hit points on that contact unless
        // the class is amphibious, and flying above it does no harm.
        bool untouched;
        float endZ;
        uint32_t contacts;
        int32_t hitPoints;
    };
    const Case cases[] = {
        {"in the air", g + 1.5f, false, false, true, g + 1.5f, 0, 60},
        {"too high", 6.5f, false, false, false, 5.0f, 0, 60},
        {"below the ground", g - 0.5f, false, false, false, g, 1, 60},
        {"into water", 0.0f, true, false, false, g, 1, 0},
        {"an amphibian into water", 0.0f, true, true, false, g, 1, 60},
        {"above water", 0.5f + g, true, false, true, 0.5f + g, 0, 60},
    };
    for (const Case& c : cases) {
        // One unit serves all rows, so whatever a row can change is set anew; the amphibious flag
        // sits on the class and would otherwise reach the next row.
        u->mHitPoints = 60;
        u->mClampToTerrainCount = 0;
        u->GetClass()->mAmphibious = c.amphibious ? 1 : 0;
        if (c.water) Block(2, 0);
        GE3DPoint p(mX + (c.water ? 2.0f : 0.0f), mY, c.z);
        EXPECT_EQ(mModel->ClampForcedPosition(p, *u), c.untouched) << c.name;
        EXPECT_EQ(p.GetZ(), c.endZ) << c.name;
        EXPECT_EQ(u->mHitPoints, c.hitPoints) << c.name;
        EXPECT_EQ(u->mClampToTerrainCount, c.contacts) << c.name;
    }
}

// The limits are strict: a dead body settles above 10 contacts and a living unit above 10000, so
// 10 and 11 lie on either side of the first limit.
TEST_F(LandModel, AForcedBodySettlesAfterItsContactsRunOut)
{
    struct Case {
        const char* name;
        int32_t hitPoints;
        uint32_t contacts;
        bool settles;
    };
    const Case cases[] = {
        {"dead, 10 contacts", 0, 10, false},
        {"dead, 11 contacts", 0, 11, true},
        {"alive, 11 contacts", 60, 11, false},
        {"alive, 10001 contacts", 60, 10001, true},
    };
    for (const Case& c : cases) {
        ZVComplexUnit* u = Unit(0.0f, 0.0f);
        u->mForceObjects.Add(kzvForceGravity);
        u->mFlags.Set(12);
        u->mHitPoints = c.hitPoints;
        u->mClampToTerrainCount = c.contacts;
        // Still moving: only the contact count can settle it.
        u->mForcePositionVelocity = GEVector(2.0f, 0.0f, 1.0f);
        // Raised by 1 and moving upwards, the unit doesn't touch the ground in this step, so no
        // new contact pushes a count of 10 over the limit.
        GETransformation up = u->mLocation;
        up.SetZ(u->mLocation.GetZ() + 1.0f);
        u->mLocation = up;
        mModel->ApplyForces(*u);
        if (c.settles && c.hitPoints <= 0) {
            // A body is eased down first; it settles once it lies still.
            for (int i = 0; i < 200 && !u->mForceObjects.IsEmpty(); ++i) mModel->ApplyForces(*u);
        }
        EXPECT_EQ(u->mForceObjects.IsEmpty(), c.settles) << c.name;
        // Flag 12 goes together with the list of forces: both are kept while the unit is in forced
        // motion and both are dropped when it settles.
        EXPECT_EQ(u->mFlags.Test(12), !c.settles) << c.name;
        if (c.settles) {
            GE3DPoint ground = u->mLocation.GetPosition();
            mScene->GetMap().SnapPointToTerrain(ground);
            EXPECT_NEAR(u->mLocation.GetZ(), ground.GetZ(), 1e-5f) << c.name;
        }
        EXPECT_LE(u->mLocation.GetZ(), 5.0f) << c.name;
    }
}

#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/units/ZVCombatServices.h"

namespace {

// Event numbers in the order in which they were created, filled by the handler that the impact
// test installs.
std::vector<uint32_t> gEvents;

// A body thrown down hard shortens its step until it sinks no deeper than
// 0.15 into the ground; a living unit takes the whole step (the ground
// holds it up). Gravity alone acts, so the sideways speed stays 4.
TEST_F(LandModel, AFallingBodyShortensItsStepToTouchTheGroundShallowly)
{
    ZVGetSimulationClock().mStepMilliseconds = 250.0f;
    // The full step is half the tick in seconds: 250 ms gives 0.125.
    const float h = 250.0f * 0.0005f;
    for (int32_t hitPoints : {60, 0}) {
        ZVComplexUnit* u = Unit(0.0f, 0.0f);
        GE3DPoint ground(mX, mY, 0.0f);
        mScene->GetMap().SnapPointToTerrain(ground);
        u->mForceObjects.Add(kzvForceGravity);
        u->mHitPoints = hitPoints;
        u->mClampToTerrainCount = 0;
        u->mForcePositionVelocity = GEVector(4.0f, 0.0f, -20.0f);
        GETransformation up = u->mLocation;
        // From 0.3 above the ground a full step would sink by about 2.65, so a dead body can't
        // take it. On level ground a depth of 0.15 is reached after about 0.022 seconds, a
        // sideways move of about 0.09 instead of 0.5.
        const float z0 = ground.GetZ() + 0.3f;
        up.SetZ(z0);
        u->mLocation = up;
        mModel->ApplyForces(*u);
        const float dx = u->mLocation.GetX() - mX;
        if (hitPoints > 0) {
            EXPECT_NEAR(dx, 4.0f * h, 1e-5f);
            continue;
        }
        ASSERT_GT(dx, 0.0f);
        EXPECT_LT(dx, 4.0f * h);
        // Sideways speed is constant, so the step the model really used can be worked back from
        // the distance covered.
        const float step = dx / 4.0f;
        GE3DPoint under(u->mLocation.GetX(), mY, 0.0f);
        mScene->GetMap().SnapPointToTerrain(under);
        // Gravity changes the speed first and the new speed moves the body, so the drop is the
        // step times the already increased speed.
        const float reached = z0 + step * (-20.0f - step * 9.81f);
        EXPECT_GE(reached, under.GetZ() - 0.15f - 1e-4f) << "step " << step;
        EXPECT_EQ(u->mClampToTerrainCount, 1u);
    }
}

// The first touch of the ground plays the impact's effects once: on land
// event 4, in water the splash, event 5.
TEST_F(LandModel, TheFirstTouchOfTheGroundPlaysTheImpactOnce)
{
    ZVGetSimulationClock().mStepMilliseconds = 250.0f;
    // Replaces the shared event service with one that only records the number and creates nothing;
    // it is cleared again at the end so that later tests don't reach this handler.
    ZVGetCombatServices().mCreateEvent = [](ZVUnit&, const ZVEventCall& call) {
        gEvents.push_back(call.mEvent);
        return std::vector<uint32_t>{};
    };
    for (bool water : {false, true}) {
        gEvents.clear();
        if (water) Block(4, 0);
        ZVComplexUnit* u = Unit(water ? 4.0f : 0.0f, 0.0f);
        // Lets the unit survive the water, so both passes run on a living unit and differ only in
        // terrain. The flag belongs to the scene's class and is reset after each pass.
        u->GetClass()->mAmphibious = 1;
        u->mForceObjects.Add(kzvForceGravity);
        u->mHitPoints = 60;
        u->mClampToTerrainCount = 0;
        GETransformation up = u->mLocation;
        GE3DPoint ground = u->mLocation.GetPosition();
        mScene->GetMap().SnapPointToTerrain(ground);
        up.SetZ(ground.GetZ() + 0.3f);
        u->mLocation = up;
        // Sliding a little, so it never lies still enough to settle.
        for (int i = 0; i < 3; ++i) {
            // The speed is set again before each call because the ground changes it. Falling at 5
            // for 0.125 seconds covers more than the 0.3 of height, so the first call already
            // touches, and three calls give three contacts but a single event.
            u->mForcePositionVelocity = GEVector(0.2f, 0.0f, -5.0f);
            mModel->ApplyForces(*u);
        }
        EXPECT_EQ(u->mClampToTerrainCount, 3u) << water;
        EXPECT_EQ(gEvents, (std::vector<uint32_t>{water ? 5u : 4u})) << water;
        u->GetClass()->mAmphibious = 0;
    }
    ZVGetCombatServices().mCreateEvent = nullptr;
}

// The forced motion's trial step, and the contacts of a unit lying on,
// above and tilted into the ground.
TEST_F(LandModel, TrialStepsAndTerrainContacts)
{
    // At rest in rotation and moving only along x, so each change in z below comes from the
    // accelerations passed in.
    const ZVPhysicsModel::ForcedState from{GE3DPoint(1.0f, 2.0f, 3.0f), GEQuaternion(), GEVector(1.0f, 0.0f, 0.0f),
                                           GEVector(0.0f, 0.0f, 0.0f)};
    const ZVPhysicsModel::ForcedState to =
        ZVPhysicsModel::IntegrateForces(from, GEVector(0.0f, 0.0f, -10.0f), GEVector(0.0f, 0.0f, 2.0f), 0.5f);
    EXPECT_FLOAT_EQ(to.mVelocity.GetZ(), -5.0f);
    EXPECT_FLOAT_EQ(to.mPosition.GetX(), 1.5f);
    // The new velocity moves the position: 3 plus 0.5 times -5 gives 0.5. With the old velocity
    // the height would have stayed 3.
    EXPECT_FLOAT_EQ(to.mPosition.GetZ(), 0.5f);
    EXPECT_FLOAT_EQ(to.mSpin.GetZ(), 1.0f);
    const GEQuaternion& q = to.mRotation;
    // The rotation must come back at unit length, or repeated steps would distort the orientation.
    EXPECT_NEAR(q.GetX() * q.GetX() + q.GetY() * q.GetY() + q.GetZ() * q.GetZ() + q.GetW() * q.GetW(), 1.0f, 1e-5f);
    EXPECT_NE(q.GetZ(), 0.0f);

    ZVComplexUnit* u = Unit(0.0f, 0.0f);
    u->mInnerCollisionRadius = 0.5f;
    GE3DPoint ground(mX, mY, 0.0f);
    mScene->GetMap().SnapPointToTerrain(ground);
    const float g = ground.GetZ();
    const GEQuaternion level;
    // Tilted about its y axis: one edge point goes down by r sin(angle).
    const GEQuaternion tilted(GEOrientation(0.0f, 0.6f, 0.0f));
    struct Case {
        const char* name;
        float z;
        const GEQuaternion* rotation;
        size_t contacts;
        // Depth counts as positive below the ground, and -10 is the answer for an empty list. In
        // the tilted row the edge drops by 0.5 times sin 0.6, about 0.28, and less the height of
        // 0.1 leaves 0.18.
        float deepest;
    };
    const Case cases[] = {
        {"above the ground", g + 0.2f, &level, 0, -10.0f},
        {"sunk in", g - 0.1f, &level, 5, 0.1f},
        {"tilted just above", g + 0.1f, &tilted, 1, 0.5f * std::sin(0.6f) - 0.1f},
    };
    for (const Case& c : cases) {
        const std::vector<float> contacts = mModel->FindTerrainContacts(*u, GE3DPoint(mX, mY, c.z), *c.rotation);
        EXPECT_EQ(contacts.size(), c.contacts) << c.name;
        EXPECT_NEAR(ZVPhysicsModel::GetDeepestContact(contacts), c.deepest, 0.02f) << c.name;
    }
}

} // namespace
