// Units getting away: the octant toward a threat, turned away by the
// lock-step generator, the point stepped along an octant, and the unit that
// runs from its attacker to the first free point away from it, or stays
// idle when every way out is walled.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUOctants.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

TEST(Octants, FromOneTileTowardAnother)
{
    const struct {
        int32_t dx, dy, octant;
    } cases[] = {{0, 0, 0},  {5, 0, 0},  {5, 5, 1},   {0, 5, 2},  {-5, 5, 3}, {-5, 0, 4}, {-5, -5, 5},
                 {0, -5, 6}, {5, -5, 7}, {12, 4, 0},  {12, 6, 1}, {4, 12, 2}, {-1, 9, 2}, {-9, -2, 4},
                 {3, -7, 7}, {1, -9, 6}, {-2147483647, 0, 4}};
    for (const auto& c : cases) EXPECT_EQ(ZVUUGetOctant(10, 20, 10 + c.dx, 20 + c.dy), c.octant) << c.dx << ", " << c.dy;
}

TEST(Octants, TurnedAwayByTheGeneratorAndStepped)
{
    for (const bool spread : {false, true}) {
        URandom random(99);
        std::set<int32_t> seen;
        for (int i = 0; i < 400; ++i) {
            URandom copy = random;
            seen.insert(ZVUUTurnOctantAway(0, spread, random));
            copy.Generate();
            copy.Generate();
            EXPECT_EQ(copy.GetKCurrent(), random.GetKCurrent()) << "two draws a turn";
        }
        const std::set<int32_t> expected = spread ? std::set<int32_t>{2, 3, 4, 5, 6} : std::set<int32_t>{3, 4, 5};
        EXPECT_EQ(seen, expected);
    }
    const GE3DPoint p(10.3f, 20.2f, 1.0f);
    const struct {
        int32_t octant, tiles;
        float x, y;
    } steps[] = {{0, 2, 12.3f, 20.2f}, {1, 2, 12.3f, 22.2f}, {4, 1, 9.3f, 20.2f}, {5, 3, 7.3f, 17.2f}, {14, 1, 10.3f, 19.2f}};
    for (const auto& s : steps) {
        const GE3DPoint q = ZVUUStepPointByOctant(p, s.octant, s.tiles);
        EXPECT_FLOAT_EQ(q.GetX(), s.x) << s.octant;
        EXPECT_FLOAT_EQ(q.GetY(), s.y) << s.octant;
        EXPECT_EQ(q.GetZ(), 1.0f);
    }
}

class Flee : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        ZVGetSimulationClock() = ZVSimulationClock();
        mRunner = MakeClass(40, 5, 50, 1.0f);
        Stats(mRunner).mMovementMask = 0xFFFFFFFFu;
        mWall = MakeClass(41, 19, 500, 0.0f);
    }
    void TearDown() override
    {
        CombatFixture::TearDown();
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    ZVUnitClass* mRunner = nullptr;
    ZVUnitClass* mWall = nullptr;
};

// Hit from the east, a unit runs two tiles to a point away from its
// attacker (never toward it) with a move goal and PrepareToMove; the
// attacker is forgotten. Walled in on every side it stays idle.
TEST_F(Flee, AUnitRunsFromItsAttackerOrStaysIdleWhenWalledIn)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        mRandom = URandom(seed);
        ZVComplexUnit* u = Make(mRunner, 0, float(seed % 4), 1);
        ZVComplexUnit* hunter = Make(mRunner, 4, float(seed % 4), 2);
        u->mAttacker.Set(hunter);
        mRunner->RunFromAttacker(*u);
        ASSERT_NE(u->GetCurrentGoal(), nullptr);
        ASSERT_EQ(u->GetCurrentGoal()->GetType(), kzvGoalLocation);
        GE3DPoint to(0, 0, 0);
        u->GetCurrentGoal()->GetTargetPoint(to);
        const float dx = to.GetX() - u->GetPosition3D().GetX(), dy = to.GetY() - u->GetPosition3D().GetY();
        EXPECT_LE(dx, 0.0f) << "not toward the attacker";
        EXPECT_FLOAT_EQ(std::max(std::abs(dx), std::abs(dy)), 2.0f);
        EXPECT_EQ(u->GetStateCode(), 8000u);
        EXPECT_EQ(u->mAttacker.Get(), nullptr);
    }
    ZVComplexUnit* u = Make(mRunner, 0, 8, 1);
    ZVComplexUnit* hunter = Make(mRunner, 4, 8, 2);
    for (int32_t o = 0; o < 8; ++o) {
        const GE3DPoint p = ZVUUStepPointByOctant(GE3DPoint(0.0f, 8.0f, 0.0f), o, 2);
        Make(mWall, p.GetX(), p.GetY(), 0);
    }
    u->mAttacker.Set(hunter);
    mRunner->RunFromAttacker(*u);
    EXPECT_EQ(u->GetStateCode(), 5000u);
    EXPECT_EQ(u->GetCurrentGoal(), nullptr);
}

// Danger without a threat in sight leaves the unit idle; an enemy whose
// goal targets it is a threat it flees from.
TEST_F(Flee, FleeingNeedsAThreat)
{
    ZVComplexUnit* u = Make(mRunner, 0, 0, 1);
    Stats(mRunner).mLineOfSight = 4.0f;
    mRunner->FleeDanger(*u);
    EXPECT_EQ(u->GetStateCode(), 5000u);
    ZVComplexUnit* hunter = Make(mRunner, 2, 0, 2);
    EXPECT_EQ(ZVUUFindNearestThreat(*u), nullptr) << "an enemy that does not target it";
    hunter->AssignGoal(new ZVUGLocation(u->GetPosition3D(), true, false, false, 0, false, 0, false, false, false), false, 0);
    EXPECT_EQ(ZVUUFindNearestThreat(*u), nullptr) << "a move is no threat";
    ZVComplexUnit* far = Make(mRunner, 3, 1, 2);
    far->AssignGoal(new ZVUGAttackUnit(far, u, true), false, 0);
    hunter->ClearGoalQueue(0);
    hunter->AssignGoal(new ZVUGAttackUnit(hunter, u, true), false, 0);
    EXPECT_EQ(ZVUUFindNearestThreat(*u), hunter) << "the nearer of two attackers";
    mRunner->FleeDanger(*u);
    EXPECT_EQ(u->GetStateCode(), 8000u);
    ASSERT_NE(u->GetCurrentGoal(), nullptr);
    EXPECT_EQ(u->GetCurrentGoal()->GetType(), kzvGoalLocation);
}

// A computer player's unit goes the way between its armed enemies: away
// from one, into the widest gap between several; a human player's unit,
// or one with no armed enemy in sight, stays.
TEST_F(Flee, AComputerPlayersUnitMovesIntoTheWidestGap)
{
    Stats(mRunner).mLineOfSight = 2.0f;
    ZVComplexUnit* u = Make(mRunner, 0, 0, 1);
    GE3DPoint to(0, 0, 0);
    EXPECT_FALSE(ZVUUFindSafeLocation(*u, to));
    ZVUnitClass* unarmed = MakeClass(42, 5, 50, 0.0f);
    Make(unarmed, -1.5f, 0, 2);
    EXPECT_FALSE(ZVUUFindSafeLocation(*u, to)) << "an unarmed enemy is no threat";
    Make(mRunner, 1.5f, 0, 2);
    ASSERT_TRUE(ZVUUFindSafeLocation(*u, to));
    EXPECT_NEAR(to.GetX() - u->GetPosition3D().GetX(), -2.0f, 1e-4f);
    EXPECT_NEAR(to.GetY() - u->GetPosition3D().GetY(), 0.0f, 1e-4f);
    Make(mRunner, 0, -1.5f, 2);
    ASSERT_TRUE(ZVUUFindSafeLocation(*u, to));
    const float h = 2.0f / std::sqrt(2.0f);
    EXPECT_NEAR(to.GetX() - u->GetPosition3D().GetX(), -h, 1e-4f) << "north-west, between south and east";
    EXPECT_NEAR(to.GetY() - u->GetPosition3D().GetY(), h, 1e-4f);

    mRunner->MoveToSafeLocation(*u);
    EXPECT_EQ(u->GetCurrentGoal(), nullptr) << "without the computer-player test nobody moves";
    ZVGetCombatServices().mIsComputerPlayer = [](const RTSPlayer* p) { return p != nullptr && p->GetPlayerNumber() == 2; };
    mRunner->MoveToSafeLocation(*u);
    ASSERT_NE(u->GetCurrentGoal(), nullptr);
    EXPECT_EQ(u->GetCurrentGoal()->GetType(), kzvGoalLocation);
    EXPECT_EQ(u->GetStateCode(), 8000u);
}

} // namespace
