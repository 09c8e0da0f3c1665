#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUApproach.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// A dry square of grass; the target stands at (mX, mY), the unit five tiles
// west of it.
class Approach : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        mX = mScene->GetOrigin() + 10;
        mY = mScene->GetOrigin() + 10;
        mTarget = mScene->AddUnit(0, 1, float(mX), float(mY), 0.0f);
        mUnit = mScene->AddUnit(0, 0, float(mX - 5), float(mY), 0.0f);
    }
    void TearDown() override { mScene.reset(); }
    void Flood(int32_t x, int32_t y)
    {
        mScene->GetMap().GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x, y,
                                                                                      &mScene->GetMap());
    }

    std::unique_ptr<ZVWalkScene> mScene;
    ZVComplexUnit* mTarget = nullptr;
    ZVComplexUnit* mUnit = nullptr;
    int32_t mX = 0, mY = 0;
};

} // namespace

TEST_F(Approach, EightPointsAroundTheTargetNearestFirst)
{
    const float d = mUnit->GetClass()->GetRadius(); // half of each size, summed
    GE3DPoint out(0, 0, 7.0f);
    ASSERT_TRUE(ZVUUFindApproachPointAround(*mUnit, *mTarget, out));
    EXPECT_FLOAT_EQ(out.GetX(), float(mX) - d);
    EXPECT_FLOAT_EQ(out.GetY(), float(mY));
    EXPECT_EQ(out.GetZ(), 7.0f); // only x and y are written

    // With the west column under water the nearest dry point is north (the
    // first listed of the two equally near).
    for (int32_t y = mY - 1; y <= mY + 1; ++y) Flood(mX - 1, y);
    ASSERT_TRUE(ZVUUFindApproachPointAround(*mUnit, *mTarget, out));
    EXPECT_FLOAT_EQ(out.GetX(), float(mX));
    EXPECT_FLOAT_EQ(out.GetY(), float(mY) + d);

    // Everything around under water: the target's own point and false.
    for (int32_t y = mY - 1; y <= mY + 1; ++y)
        for (int32_t x = mX; x <= mX + 1; ++x)
            if (x != mX || y != mY) Flood(x, y);
    EXPECT_FALSE(ZVUUFindApproachPointAround(*mUnit, *mTarget, out));
    EXPECT_EQ(out.GetX(), mTarget->GetPosition3D().GetX());
    EXPECT_EQ(out.GetY(), mTarget->GetPosition3D().GetY());
}

TEST_F(Approach, AttackersKeepToTheirSideOfAWall)
{
    struct Case {
        const char* what;
        float attackerY;
        ZVTileList expected;
    };
    const ZVTileList tiles{{2, 2}, {2, -2}, {5, 0}, {9, 1}};
    // The wall runs along y = 0 from x 0 to x 10 (world offsets below).
    const Case cases[] = {
        {"south of the wall", -3.0f, {{2, -2}, {5, 0}}},
        {"north of the wall", 3.0f, {{2, 2}, {5, 0}, {9, 1}}},
        {"on the wall line: nothing is dropped", 0.0f, tiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* attacker = mScene->AddUnit(0, 0, float(mX) + 5.0f, float(mY) + c.attackerY, 0.0f);
        ZVTileList list;
        for (const ZVTilePoint& t : tiles) list.emplace_back(mX + t.x, mY + t.y);
        ZVUUKeepTilesOnAttackerSide(*attacker, GE3DPoint(float(mX), float(mY), 0), GE3DPoint(float(mX) + 10.0f, float(mY), 0),
                                    list);
        ZVTileList expected;
        for (const ZVTilePoint& t : c.expected) expected.emplace_back(mX + t.x, mY + t.y);
        EXPECT_EQ(list, expected);
    }
}

TEST_F(Approach, BuildersGoToTheLeastBlockedSideNearestThem)
{
    mTarget->GetClass()->mTileSize = 1;
    GE3DPoint out;
    EXPECT_FALSE(ZVUUFindBuildApproachPoint(nullptr, mTarget, 2, out));
    EXPECT_FALSE(ZVUUFindBuildApproachPoint(mUnit, nullptr, 2, out));

    // Water east of the building: the west side is free and nearest.
    for (int32_t y = mY - 2; y <= mY + 2; ++y) Flood(mX + 1, y);
    ASSERT_TRUE(ZVUUFindBuildApproachPoint(mUnit, mTarget, 2, out));
    EXPECT_EQ(ZVComplexUnit::TileOf(out.GetX()), mX - 1);
    EXPECT_EQ(ZVComplexUnit::TileOf(out.GetY()), mY);

    // Walled in by water on every side: no spot.
    for (int32_t y = mY - 1; y <= mY + 1; ++y)
        for (int32_t x = mX - 1; x <= mX; ++x)
            if (x != mX || y != mY) Flood(x, y);
    EXPECT_FALSE(ZVUUFindBuildApproachPoint(mUnit, mTarget, 2, out));
}

// ---- attack approach and retargeting ----

TEST_F(Approach, NewTargetScreenTakesLivingNearbyNonBuildings)
{
    const ZVFOFindNewTargetNearOldTarget screen(*mTarget, 25.0f);
    struct Case {
        const char* what;
        float dx;
        int32_t hitPoints;
        bool expected;
    };
    const Case cases[] = {
        {"alive and near", 3.0f, 10, true},
        {"just inside", 4.99f, 10, true},
        {"at the radius", 5.0f, 10, false},
        {"no hit points", 1.0f, 0, false},
    };
    for (const Case& c : cases) {
        ZVComplexUnit* u = mScene->AddUnit(0, 1, float(mX) + c.dx, float(mY), 0.0f);
        u->mHitPoints = c.hitPoints;
        EXPECT_EQ(screen.Test(*u), c.expected) << c.what;
    }
}

TEST(LocationScreen, NoContinentNoAreaAcceptsEveryTileUnlessItMustBeKnown)
{
    const ZVAIContinentManager analysis; // nothing analysed: every tile unknown
    const ZVFOLocationScreenEnsureContinentAndPathArea any(analysis, 16, 0, 0, false);
    const ZVFOLocationScreenEnsureContinentAndPathArea known(analysis, 16, 0, 0, true);
    const ZVFOLocationScreenEnsureContinentAndPathArea onContinent(analysis, 16, 3, 0, false);
    const ZVFOLocationScreenEnsureContinentAndPathOverlay inGroup(analysis, 16, 0, 2, false, true);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 15}, std::pair{-1, 4}, std::pair{16, 0}}) {
        EXPECT_TRUE(any.Test(x, y)) << x << "," << y;
        EXPECT_FALSE(known.Test(x, y));
        EXPECT_FALSE(onContinent.Test(x, y));
        EXPECT_FALSE(inGroup.Test(x, y));
    }
}

TEST_F(Approach, AnUnreachableTargetIsSwappedForOneNearby)
{
    auto* goal = new ZVUGAttackUnit(mUnit, mTarget, true);
    mUnit->AssignGoal(goal, false, 0);
    ASSERT_EQ(mUnit->GetCurrentGoal(), goal);
    // Nobody else near the old target: the goal keeps it.
    ZVComplexUnit* far = mScene->AddUnit(0, 1, float(mX) + 6.0f, float(mY), 0.0f);
    ZVUURetargetNearOldTarget(*mUnit, *mTarget);
    EXPECT_EQ(goal->GetTarget(), mTarget);
    EXPECT_TRUE(mUnit->IsRememberedUnreachable(*mTarget, false));
    // A friend of the attacker is never taken; an enemy within 5 tiles is.
    mScene->AddUnit(0, 0, float(mX) + 1.0f, float(mY), 0.0f);
    ZVComplexUnit* near = mScene->AddUnit(0, 1, float(mX) + 2.0f, float(mY) + 1.0f, 0.0f);
    ZVUURetargetNearOldTarget(*mUnit, *mTarget);
    EXPECT_EQ(goal->GetTarget(), near);
    EXPECT_EQ(mUnit->GetStateCode(), 2013);
    EXPECT_NE(goal->GetTarget(), far);
    mUnit->StopAllGoals();
}

TEST_F(Approach, MeleeAttackersStandWhereTheyReachOrBesideTheTarget)
{
    GE3DPoint out(0, 0, 0);
    ZVUUComputeAttackApproachPoint(*mUnit, *mTarget, out);
    EXPECT_LT(std::hypot(out.GetX() - float(mX), out.GetY() - float(mY)), 1.5f);
    EXPECT_LT(out.GetX(), float(mX)); // the attacker's side
    // Touching the target it stays where it is.
    ZVComplexUnit* close = mScene->AddUnit(0, 0, float(mX) - 0.5f, float(mY), 0.0f);
    ZVUUComputeAttackApproachPoint(*close, *mTarget, out);
    EXPECT_EQ(out.GetX(), close->GetPosition3D().GetX());
    EXPECT_EQ(out.GetY(), close->GetPosition3D().GetY());
}

// ---- fleeing and composite targets ----

TEST_F(Approach, FleeingStepsAwayFromOneEnemyOrThroughTheWidestGap)
{
    const_cast<ZVUnitClassUpgrade*>(mUnit->GetStats())->mLineOfSight = 8.0f;
    ZVComplexUnit* runner = mScene->AddUnit(0, 0, float(mX), float(mY - 6), 0.0f);
    float x = 0, y = 0;
    // The target, 6 tiles north, is the one enemy in sight; the friend is
    // not counted.
    std::vector<ZVComplexUnit*> seen;
    ZVUUCollectEnemiesInSight(*runner, seen);
    EXPECT_EQ(seen, std::vector<ZVComplexUnit*>{mTarget});
    // Dead, it is no longer seen: nothing to flee from.
    mTarget->mHitPoints = 0;
    EXPECT_FALSE(ZVUUFindFleePoint(*runner, x, y));

    // One enemy east: half the sight (4 tiles) west.
    mScene->AddUnit(0, 1, float(mX + 3), float(mY - 6), 0.0f);
    ASSERT_TRUE(ZVUUFindFleePoint(*runner, x, y));
    EXPECT_FLOAT_EQ(x, float(mX - 4));
    EXPECT_FLOAT_EQ(y, float(mY - 6));

    // East and north: out through the gap between them, (r + 1) from
    // their midpoint along its bisector.
    mScene->AddUnit(0, 1, float(mX), float(mY - 3), 0.0f);
    ASSERT_TRUE(ZVUUFindFleePoint(*runner, x, y));
    const float push = std::sqrt(81.0f - 18.0f) * std::sqrt(0.5f);
    EXPECT_NEAR(x, float(mX) + 1.5f + push, 1e-3f);
    EXPECT_NEAR(y, float(mY - 6) + 1.5f + push, 1e-3f);
}

TEST_F(Approach, TheNearestLivingPartOfAChainIsHit)
{
    ZVComplexUnit* middle = mScene->AddUnit(0, 1, float(mX - 2), float(mY), 0.0f);
    ZVComplexUnit* last = mScene->AddUnit(0, 1, float(mX + 4), float(mY), 0.0f);
    mTarget->mLinkedChild.Set(middle);
    middle->mLinkedParent.Set(mTarget);
    middle->mLinkedChild.Set(last);
    last->mLinkedParent.Set(middle);
    EXPECT_EQ(ZVUUChooseTargetPart(*mUnit, *mTarget), middle);
    EXPECT_EQ(ZVUUChooseTargetPart(*mUnit, *last), middle);
    middle->mHitPoints = 0;
    EXPECT_EQ(ZVUUChooseTargetPart(*mUnit, *mTarget), mTarget);
    mTarget->mHitPoints = 0;
    last->mHitPoints = 0;
    EXPECT_EQ(ZVUUChooseTargetPart(*mUnit, *mTarget), nullptr);
    // A looped chain ends.
    last->mLinkedChild.Set(mTarget);
    mTarget->mLinkedParent.Set(last);
    EXPECT_EQ(ZVUUChooseTargetPart(*mUnit, *middle), nullptr);
    for (ZVComplexUnit* u : {mTarget, middle, last}) {
        u->mLinkedChild.Set(nullptr);
        u->mLinkedParent.Set(nullptr);
    }
}

TEST_F(Approach, MeleeWorkAndGatherPointsChooseBetweenTheEightPointsAndTheRing)
{
    ZVUnitClass* c = mTarget->GetClass();
    const float savedRadius = c->mInnerRadius;
    const float savedSpeed = mTarget->GetStats()->mMaxVelocity;
    mTarget->GetStats()->mMaxVelocity = 0.0f;
    GE3DPoint around(0, 0, 0), out(0, 0, 0);
    struct Case {
        float radius;
        bool eightPoints;
    };
    // Small targets always get the eight points; large static ones the ring.
    for (const Case& k : {Case{0.5f, true}, Case{1.0f, false}}) {
        c->mInnerRadius = k.radius;
        const bool haveAround = ZVUUFindApproachPointAround(*mUnit, *mTarget, around);
        ASSERT_TRUE(ZVUUFindMeleeApproachPoint(*mUnit, *mTarget, out)) << k.radius;
        if (k.eightPoints) {
            ASSERT_TRUE(haveAround);
            EXPECT_EQ(out.GetX(), around.GetX());
            EXPECT_EQ(out.GetY(), around.GetY());
        } else {
            EXPECT_EQ(ZVComplexUnit::TileOf(out.GetX()), mX - 1) << "the ring tile nearest the attacker";
            EXPECT_EQ(ZVComplexUnit::TileOf(out.GetY()), mY);
        }
    }
    // A worker takes the ring unless the target's class asks for the points.
    ASSERT_TRUE(ZVUUFindWorkApproachPoint(*mUnit, *mTarget, out));
    EXPECT_EQ(ZVComplexUnit::TileOf(out.GetX()), mX - 1);
    ZVUUSetEightPointWorkTest([](const ZVUnitClass&) { return true; });
    ASSERT_TRUE(ZVUUFindApproachPointAround(*mUnit, *mTarget, around));
    ASSERT_TRUE(ZVUUFindWorkApproachPoint(*mUnit, *mTarget, out));
    EXPECT_EQ(out.GetX(), around.GetX());
    ZVUUSetEightPointWorkTest(nullptr);
    // A gatherer at a static target stands on the ring, nearest first; at a
    // moving one it takes the eight points.
    ASSERT_TRUE(ZVUUFindGatherApproachPoint(*mUnit, *mTarget, out));
    EXPECT_EQ(ZVComplexUnit::TileOf(out.GetX()), mX - 1);
    EXPECT_EQ(ZVComplexUnit::TileOf(out.GetY()), mY);
    mTarget->GetStats()->mMaxVelocity = 1.0f;
    ASSERT_TRUE(ZVUUFindGatherApproachPoint(*mUnit, *mTarget, out));
    EXPECT_EQ(out.GetX(), around.GetX());
    c->mInnerRadius = savedRadius;
    mTarget->GetStats()->mMaxVelocity = savedSpeed;
}

// ---- walls and gates ----

namespace {

// Class 1 of the scene as a static wall piece of size 1 (the ring search,
// not the eight points), for player 1; restored afterwards.
class WallApproach : public Approach {
protected:
    void SetUp() override
    {
        Approach::SetUp();
        mWall = mScene->GetClass(1);
        mSavedRadius = mWall->mInnerRadius;
        mSavedKind = mWall->mKind;
        mWall->mInnerRadius = 1.0f;
        mWall->mClassFlags.Set(26);
    }
    void TearDown() override
    {
        mWall->mInnerRadius = mSavedRadius;
        mWall->mKind = mSavedKind;
        mWall->mClassFlags.Clear(26);
        Approach::TearDown();
    }
    // Pieces on the tiles (mX + dx, mY + dy); the first piece is returned.
    std::vector<ZVComplexUnit*> Lay(const std::vector<std::pair<int32_t, int32_t>>& offsets)
    {
        std::vector<ZVComplexUnit*> pieces;
        for (const auto& [dx, dy] : offsets) {
            pieces.push_back(mScene->AddUnit(1, 1, float(mX + dx), float(mY + dy), 0.0f));
            pieces.back()->GetStats()->mMaxVelocity = 0.0f;
        }
        return pieces;
    }
    static std::vector<std::pair<int32_t, int32_t>> Row(int32_t from, int32_t to, int32_t dy)
    {
        std::vector<std::pair<int32_t, int32_t>> row;
        for (int32_t dx = from; dx <= to; ++dx) row.emplace_back(dx, dy);
        return row;
    }
    ZVTileList Run(int32_t dx, int32_t dy)
    {
        ZVTileList run;
        ZVUUCollectWallRun({ZVTilePoint(mX + dx, mY + dy)}, mScene->GetPlayer(1), int32_t(mWall->mId), run);
        for (ZVTilePoint& t : run) t = ZVTilePoint(t.x - mX, t.y - mY);
        return run;
    }

    ZVUnitClass* mWall = nullptr;
    float mSavedRadius = 0.0f;
    int32_t mSavedKind = 0;
};

} // namespace

TEST_F(WallApproach, AWallRunIsFollowedFromAPieceAlongItsNeighbours)
{
    // A row of five from x 3 to 7 on y 4, and a column of three from (0, 0)
    // up to (0, 2) with a stub east of its middle.
    Lay(Row(3, 7, 4));
    Lay({{0, 0}, {0, 1}, {0, 2}, {1, 1}});
    mScene->AddUnit(1, 0, float(mX + 8), float(mY + 4), 0.0f); // another owner's piece ends the row
    struct Case {
        const char* what;
        int32_t dx, dy;
        ZVTileList expected;
    };
    const Case cases[] = {
        {"from the middle: both ways", 5, 4, {{3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}}},
        {"from an end: one way", 3, 4, {{3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}}},
        {"from the other end", 7, 4, {{7, 4}, {6, 4}, {5, 4}, {4, 4}, {3, 4}}},
        {"three neighbours: the piece alone", 0, 1, {{0, 1}}},
        {"no piece, no neighbours: nothing", 12, 12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.dx, c.dy), c.expected);
    }
    // Between two points: the pieces on the line, in order.
    ZVTileList line;
    ZVUUCollectWallRun({ZVTilePoint(mX + 2, mY + 4), ZVTilePoint(mX + 6, mY + 4)}, mScene->GetPlayer(1),
                       int32_t(mWall->mId), line);
    EXPECT_EQ(line, (ZVTileList{{mX + 3, mY + 4}, {mX + 4, mY + 4}, {mX + 5, mY + 4}, {mX + 6, mY + 4}}));
}

// A wall along y = mY + 3, the attacker south of it (mY): with the tiles on
// its own side and the wall's line under water it finds no place rather
// than one beyond the wall, except beside a run of three pieces or fewer, which does not filter;
// a gate's parts filter however few they are.
TEST_F(WallApproach, AMeleeAttackerKeepsToItsSideOfAWallOrGate)
{
    struct Case {
        const char* what;
        int32_t from, to;
        bool gate, flooded, found, farSide;
    };
    const Case cases[] = {
        {"a long wall, own side free: a place on its side", -3, 3, false, false, true, false},
        {"a long wall, own side under water: none beyond it", -3, 3, false, true, false, false},
        {"a run of three: beyond it", -1, 1, false, true, true, true},
        {"a gate of three parts, own side under water: none", -1, 1, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const int32_t wallY = mY + 3;
        const std::vector<ZVComplexUnit*> pieces = Lay(Row(c.from, c.to, 3));
        if (c.gate) {
            mWall->mClassFlags.Clear(26);
            mWall->mKind = 25;
            for (size_t i = 0; i + 1 < pieces.size(); ++i) {
                pieces[i]->mLinkedChild.Set(pieces[i + 1]);
                pieces[i + 1]->mLinkedParent.Set(pieces[i]);
            }
        }
        if (c.flooded)
            for (int32_t x = mX - 5; x <= mX + 5; ++x) {
                Flood(x, wallY - 1);
                Flood(x, wallY);
            }
        ZVComplexUnit& target = *pieces[pieces.size() / 2];
        GE3DPoint out(0, 0, 0);
        const bool found = ZVUUFindMeleeApproachPoint(*mUnit, target, out);
        EXPECT_EQ(found, c.found) << out.GetX() - float(mX) << ", " << out.GetY() - float(mY);
        if (found) {
            EXPECT_EQ(ZVComplexUnit::TileOf(out.GetY()) > wallY, c.farSide) << out.GetY();
        }
        // The attack goal's approach point is the same place, or, with
        // none, is left where it was.
        const GE3DPoint before(-1.0f, -1.0f, 0.0f);
        GE3DPoint approach = before;
        ZVUUComputeAttackApproachPoint(*mUnit, target, approach);
        EXPECT_EQ(approach.GetX(), found ? out.GetX() : before.GetX());
        EXPECT_EQ(approach.GetY(), found ? out.GetY() : before.GetY());
        for (ZVComplexUnit* p : pieces) {
            p->mLinkedChild.Set(nullptr);
            p->mLinkedParent.Set(nullptr);
        }
    }
}
