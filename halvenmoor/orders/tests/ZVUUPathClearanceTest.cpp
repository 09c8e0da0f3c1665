// Waypoints moved clear of obstacles and straightened before a unit takes
// a path.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "halvenmoor/orders/ZVUUPathClearance.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// Runs ZVUUAdjustPathClearance on small hand-built paths and reads the points it changed in place.
// The fixture puts one land unit at (0, 5), and a predicate from Walls takes the place of a map,
// so each test picks its own blocked tiles. Paths are stored backwards: index 0 is the destination
// and the last point is the unit's first step. The last test checks ZVUUNearestOnSegment against a
// table, without the fixture.
class PathClearance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        mClass = ZVCreateUnitClass(MakeClassRecord(70, 5, "walker"), mSources);
        mClass->mMovementDomain = kzvDomainLand;
        mClass->mInnerRadius = 0.4f;
        GETransformation at;
        at.SetPosition(0.0f, 5.0f, 0.0f);
        mUnit = ZVComplexUnit::Create(mClass, at, &mPlayer, 1);
    }
    void TearDown() override
    {
        mUnit->ReleaseReference();
        mClass->Dereference();
    }
    // A path along y = 5 from x = 1 to x = n (the route's first point last).
    static std::vector<GE3DPoint> Row(int32_t n)
    {
        std::vector<GE3DPoint> path;
        // Row(3) gives (3, 5), (2, 5), (1, 5); the unit's own tile at x = 0 is not in it.
        for (int32_t x = n; x >= 1; --x) path.emplace_back(float(x), 5.0f, 0.0f);
        return path;
    }
    ZVTileFreeTest Walls(std::set<std::pair<int32_t, int32_t>> walls)
    {
        // True means free. The set is captured by value because the returned test outlives the
        // parameter.
        return [walls](int32_t x, int32_t y) { return walls.count({x, y}) == 0; };
    }

    FixtureSources mSources;
    ZVPlayer mPlayer{UWideString("p"), 1};
    ZVUnitClass* mClass = nullptr;
    ZVComplexUnit* mUnit = nullptr;
};

} // namespace

TEST_F(PathClearance, ACorridorKeepsTheCentreAndAWallOnOneSidePushesAway)
{
    std::set<std::pair<int32_t, int32_t>> both, north;
    for (int32_t x = 0; x <= 8; ++x) {
        both.insert({x, 6});
        both.insert({x, 4});
        north.insert({x, 6});
    }
    std::vector<GE3DPoint> corridor = Row(6);
    ZVUUAdjustPathClearance(*mUnit, corridor, true, Walls(both));
    for (const GE3DPoint& p : corridor) EXPECT_FLOAT_EQ(p.GetY(), 5.0f);

    std::vector<GE3DPoint> beside = Row(6);
    ZVUUAdjustPathClearance(*mUnit, beside, true, Walls(north));
    // The wall at y = 6 pushes toward lower y by 0.25, from 5 to 4.75.
    for (size_t i = 1; i < beside.size(); ++i) EXPECT_FLOAT_EQ(beside[i].GetY(), 4.75f) << i;
    EXPECT_FLOAT_EQ(beside[0].GetY(), 5.0f) << "the destination never moves";

    // A large unit keeps half the distance.
    mClass->mInnerRadius = 1.2f;
    std::vector<GE3DPoint> large = Row(6);
    ZVUUAdjustPathClearance(*mUnit, large, true, Walls(north));
    // Half of 0.25 is 0.125, so 5 becomes 4.875.
    EXPECT_FLOAT_EQ(large[2].GetY(), 4.875f);
}

TEST_F(PathClearance, ADiagonalPastABlockedCornerStaysOnItsTileCentre)
{
    // From (0, 5) to (1, 6) with (1, 5) blocked, then on to (4, 6).
    std::vector<GE3DPoint> path = {{4, 6, 0}, {3, 6, 0}, {2, 6, 0}, {1, 6, 0}};
    ZVUUAdjustPathClearance(*mUnit, path, true, Walls({{1, 5}}));
    // Point 3 is the first step, (1, 6). It has a wall on one side only, which moved points in the
    // test above, yet here it must stay.
    EXPECT_FLOAT_EQ(path[3].GetX(), 1.0f);
    EXPECT_FLOAT_EQ(path[3].GetY(), 6.0f);
    // Straightened points stay inside their own tiles.
    for (const GE3DPoint& p : path) {
        // floor(v + 0.5) is the nearest tile centre: 2.3 gives 2, an offset of 0.3. The limit of
        // 0.45 stops short of the tile border at 0.5, and 1e-6 absorbs float rounding.
        EXPECT_LE(std::fabs(p.GetX() - std::floor(p.GetX() + 0.5f)), 0.45f + 1e-6f);
        EXPECT_LE(std::fabs(p.GetY() - std::floor(p.GetY() + 0.5f)), 0.45f + 1e-6f);
    }
}

TEST_F(PathClearance, OpenGroundStraightensTowardTheDestination)
{
    // A staircase path in the open becomes nearer the straight line from
    // the unit to the destination.
    std::vector<GE3DPoint> path = {{6, 8, 0}, {5, 8, 0}, {4, 7, 0}, {3, 7, 0}, {2, 6, 0}, {1, 6, 0}};
    const std::vector<GE3DPoint> before = path;
    ZVUUAdjustPathClearance(*mUnit, path, true, Walls({}));
    // The line from (0, 5) to (6, 8) rises 0.5 per tile. At x = 3 it stands at 6.5, so (3, 7) is
    // 0.5 off; the whole staircase starts 1.5 off.
    const auto offLine = [](const GE3DPoint& p) { return std::fabs(p.GetY() - (5.0f + 0.5f * p.GetX())); };
    float was = 0.0f, now = 0.0f;
    for (size_t i = 1; i < path.size(); ++i) {
        was += offLine(before[i]);
        now += offLine(path[i]);
    }
    EXPECT_LT(now, was);
}

TEST_F(PathClearance, OnlyHumanPlayersLongPathsAreAdjusted)
{
    std::set<std::pair<int32_t, int32_t>> north;
    for (int32_t x = 0; x <= 8; ++x) north.insert({x, 6});
    std::vector<GE3DPoint> one = {{3, 5, 0}};
    ZVUUAdjustPathClearance(*mUnit, one, true, Walls(north));
    EXPECT_FLOAT_EQ(one[0].GetY(), 5.0f);
    std::vector<GE3DPoint> off = Row(4);
    ZVUUAdjustPathClearance(*mUnit, off, false, Walls(north));
    EXPECT_FLOAT_EQ(off[2].GetY(), 5.0f);
    std::vector<GE3DPoint> two = Row(2);
    ZVUUAdjustPathClearance(*mUnit, two, true, Walls(north));
    EXPECT_FLOAT_EQ(two[1].GetY(), 4.75f) << "two points are enough";
    // The unit was created with a pointer to mPlayer, so its owner stops being human here while
    // the flag passed below is still true.
    mPlayer.SetHuman(false);
    std::vector<GE3DPoint> computer = Row(4);
    ZVUUAdjustPathClearance(*mUnit, computer, true, Walls(north));
    EXPECT_FLOAT_EQ(computer[2].GetY(), 5.0f);
}

TEST(SegmentNearest, CasesOfTheRule)
{
    // a and b are the segment's ends, p the point asked about, x and y the expected answer. With a
    // = b the segment has no length to divide by, and the answer is that single point.
    const struct {
        float ax, ay, bx, by, px, py, x, y;
    } cases[] = {
        {0, 0, 4, 0, 2, 3, 2, 0},   // foot of the perpendicular
        {0, 0, 4, 0, 6, 1, 4, 0},   // beyond b: clamped
        {0, 0, 4, 0, -1, 2, 0, 0},  // behind a: a is nearer
        {0, 0, 1, 0, -5, 0, 0, 0},  // behind a, far
        {1, 1, 1, 1, 3, 3, 1, 1},   // a = b
        {0, 0, 4, 0, 4, 0, 4, 0},   // p on b
    };
    for (const auto& c : cases) {
        float x = 0, y = 0;
        ZVUUNearestOnSegment(c.ax, c.ay, c.bx, c.by, c.px, c.py, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.px << "," << c.py;
        EXPECT_FLOAT_EQ(y, c.y) << c.px << "," << c.py;
    }
}
