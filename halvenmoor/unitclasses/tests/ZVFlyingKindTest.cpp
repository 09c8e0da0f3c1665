// Helicopters and priests: travel heights, the hovering states, the hover
// point beside an attack target, a new helicopter's height, and the naval
// and land priests' rules.
#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

// A minimal attack goal that names its target through GetWorkTarget. It does not own the target,
// and Clone copies the bare pointer, so the unit has to outlive the goal and its copies.
class Strike : public TestGoal {
public:
    explicit Strike(ZVComplexUnit* target) : TestGoal(kzvGoalAttackUnit), mTarget(target) {}
    ZVUnitGoal* Clone() const override { return new Strike(*this); }
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }
    ZVComplexUnit* mTarget;
};

int gJoined = 0;

class FlyingKinds : public EconomyFixture {
protected:
    // Goals end first, while the units they point to still exist. The priest services are global,
    // so without the reset the callbacks set by one test would still be there in the next.
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) u->StopAllGoals();
        ZVGetPriestServices() = ZVPriestServices();
        EconomyFixture::TearDown();
    }
};

TEST_F(FlyingKinds, TravelHeightsKeepTheirBounds)
{
    ZVUnitClass* heli = MakeClass(980, 7);
    ZVUnitClass* priest = MakeClass(981, 26);
    // Equal bounds pin an exact height: a helicopter's cruise height of 15 is above the cap of 12
    // and still gives 15, while the priest with the same 15 has to come out at 12 or less.
    struct Case {
        ZVUnitClass* c;
        float cruise, pointHeight, atLeast, atMost;
    } cases[] = {
        {heli, 3.0f, 0.0f, 3.0f, 12.0f},
        {heli, 15.0f, 0.0f, 15.0f, 15.0f}, // the cruise altitude wins over the cap
        {heli, 2.0f, 40.0f, 12.0f, 12.0f},
        {priest, 15.0f, 0.0f, 0.0f, 12.0f}, // no floor for the priest
        {priest, 2.0f, 40.0f, 12.0f, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.c->GetKindName()) + " " + std::to_string(c.cruise));
        c.c->mCruiseHeight = c.cruise;
        const float h = c.c->GetTravelHeight(nullptr, 22.0f, 21.0f, c.pointHeight, true);
        EXPECT_GE(h, c.atLeast);
        EXPECT_LE(h, c.atMost);
    }
    // Something tall on the way raises a low flight.
    heli->mCruiseHeight = 0.5f;
    // Offsets count from tile 20, so the tower at offset 2 stands on the straight way from the
    // flyer to (24, 20). The cruise height of 0.5 keeps the helicopter's floor from hiding the
    // climb.
    ZVUnitClass* tower = MakeClass(982, 2);
    tower->mOuterRadius = 2.0f;
    ZVComplexUnit* flyer = Make(heli, 0, 0, 1);
    Make(tower, 2, 0, 2);
    const float over = heli->GetTravelHeight(flyer, 24.0f, 20.0f, 0.0f, true);
    const float without = heli->GetTravelHeight(flyer, 24.0f, 20.0f, 0.0f, false);
    EXPECT_GT(over, without);
}

TEST_F(FlyingKinds, HoveringStates)
{
    ZVUnitClass* heli = MakeClass(983, 7);
    ZVUnitClass* priest = MakeClass(984, 26);
    struct Case {
        ZVUnitClass* c;
        int32_t state, action, animation;
    } cases[] = {
        {heli, 10006, 4, 13},
        {heli, 6000, 2, 4},   // a helicopter falls with its death animation
        {priest, 6000, 2, 13}, // the priest keeps hovering
        {priest, 10006, 4, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.c->GetKindName()) + " " + std::to_string(c.state));
        ZVComplexUnit* u = Make(c.c, 0, 0, 1);
        // The waypoint gives state 6000 something to clear, and animation 0 matches no expected
        // value, so both results have to come from entering the state.
        u->AddWaypoint(GE3DPoint(25.0f, 20.0f, 3.0f), true);
        u->mAnimation = 0;
        ZVUnitClass::GoToState(*u, c.state);
        EXPECT_EQ(u->mCurrentPhysicsAction, c.action);
        EXPECT_EQ(u->mAnimation, c.animation);
        if (c.state == 6000) {
            EXPECT_TRUE(u->mWaypoints.empty());
        }
    }
}

TEST_F(FlyingKinds, AnAttackingHelicopterHoversAtNineTenthsOfItsRange)
{
    ZVUnitClass* heli = MakeClass(985, 7);
    heli->mRange = 5.0f;
    Stats(heli).mRangeFactor = 1.0f;
    ZVUnitClass* target = MakeClass(986, 5);
    ZVComplexUnit* u = Make(heli, 0, 0, 1, 4.0f);
    ZVComplexUnit* t = Make(target, 10, 0, 2);
    u->AssignGoal(new Strike(t), false, 0);
    EXPECT_FALSE(ZVUCHelicopter::GetHelicopterConditionTest(8000)(u, nullptr));
    ZVUnitClass::GoToState(*u, 8000);
    ASSERT_EQ(u->mWaypoints.size(), 1u);
    const GE3DPoint& w = u->mWaypoints.front().mPoint;
    const float dx = w.GetX() - t->mLocation.GetX(), dy = w.GetY() - t->mLocation.GetY(), dz = w.GetZ() - t->mLocation.GetZ();
    // 0.9 * range 5 * factor 1 = 4.5, measured in three dimensions, so a height difference uses up
    // part of it.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 4.5f, 1e-4f);
    EXPECT_LT(w.GetX(), t->mLocation.GetX()) << "on the helicopter's side";
    EXPECT_EQ(u->mCurrentPhysicsAction, 6);
    // No update has run since the first check: entering the state is enough to turn the answer.
    EXPECT_TRUE(ZVUCHelicopter::GetHelicopterConditionTest(8000)(u, nullptr));
}

TEST_F(FlyingKinds, ANewHelicopterStartsAtItsTravelHeight)
{
    ZVUnitClass* heli = MakeClass(987, 7);
    heli->mCruiseHeight = 4.0f;
    ZVComplexUnit* u = Make(heli, 0, 0, 1, 0.0f);
    heli->InitializeNewUnit(*u);
    EXPECT_GE(u->mLocation.GetZ(), 4.0f);
    // Compared exactly, because both must hold the same height, which may lie above the cruise
    // height of 4.
    EXPECT_EQ(u->mCruiseAltitude, u->mLocation.GetZ());
    // Crashed: below the ground it has finished dying.
    const auto finished = ZVUCHelicopter::GetHelicopterConditionTest(6000);
    EXPECT_FALSE(finished(u, nullptr));
    GETransformation t = u->mLocation;
    t.SetPosition(u->mLocation.GetX(), u->mLocation.GetY(), -5.0f);
    u->mLocation = t;
    EXPECT_TRUE(finished(u, nullptr));
}

TEST_F(FlyingKinds, NavalPriestsSinkWholeAndKeepShortPaths)
{
    ZVUnitClass* ship = MakeClass(988, 4);
    ZVUnitClass* priest = MakeClass(989, 14);
    for (ZVUnitClass* c : {ship, priest}) c->mOuterRadius = 1.0f;
    ZVComplexUnit* s = Make(ship, 0, 0, 1);
    ZVComplexUnit* p = Make(priest, 2, 0, 1);
    const auto shipDone = ZVUCNaval::GetNavalConditionTest(6000);
    const auto priestDone = ZVUCNavalPriest::GetNavalPriestConditionTest(6000);
    // Both hulls have radius 1 and go to the same height of -1, so the different answers come from
    // the classes' own conditions.
    for (ZVComplexUnit* u : {s, p}) {
        GETransformation t = u->mLocation;
        t.SetPosition(u->mLocation.GetX(), u->mLocation.GetY(), -1.0f);
        u->mLocation = t;
    }
    EXPECT_TRUE(shipDone(s, nullptr)) << "a quarter under is enough for a ship";
    EXPECT_FALSE(priestDone(p, nullptr)) << "the priest's hull still shows";
    GETransformation t = p->mLocation;
    t.SetPosition(p->mLocation.GetX(), p->mLocation.GetY(), -2.5f);
    p->mLocation = t;
    EXPECT_TRUE(priestDone(p, nullptr));
    // Five points on one spot: even coincident points must survive the thinning.
    std::vector<GE3DPoint> path(5, GE3DPoint(0, 0, 0));
    ZVUCSubmergedNaval::ThinPathByRadius(0.2f, path);
    EXPECT_EQ(path.size(), 5u);
}

TEST_F(FlyingKinds, LandPriestsJoinContagionsOnlyOutsideTheEditor)
{
    ZVUnitClass* c = MakeClass(990, 13);
    c->mConversionRate = 0.5f;
    gJoined = 0;
    ZVPriestServices& ps = ZVGetPriestServices();
    ps.mConvertsAtOnce = [](const RTSPlayer*) { return true; };
    ps.mJoinConversionContagions = [](ZVComplexUnit&) { ++gJoined; };
    ZVComplexUnit* u = Make(c, 0, 0, 1);
    // The same priest is set up three times and only the first may count. The second differs by
    // editor mode, the third by a rate of 0, so editor mode is switched off again in between.
    c->InitializeNewUnit(*u);
    EXPECT_EQ(gJoined, 1);
    ZVGetEconomyServices().mEditorMode = true;
    c->InitializeNewUnit(*u);
    ZVGetEconomyServices().mEditorMode = false;
    EXPECT_EQ(gJoined, 1) << "never in the editor";
    c->mConversionRate = 0.0f;
    c->InitializeNewUnit(*u);
    EXPECT_EQ(gJoined, 1) << "a priest that does not convert";
    // The cast checks nothing at run time; it relies on kind 13 being built as a ZVUCLandPriest.
    EXPECT_EQ(static_cast<ZVUCLandPriest*>(c)->GetPriestValue(), c->mOccupancy);
}

} // namespace
