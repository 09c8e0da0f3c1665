// Walls and high ground between two tiles, and an attacker's line of fire.

#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

class LineOfFire : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mWall = MakeClass(30, 2);
        mWall->mClassFlags.Set(26);
        mGate = MakeClass(31, 25);
        mGate->mClassFlags.Set(26);
        mSoldier = MakeClass(32, 5);
    }
    // Tiles are counted from the fixture's origin.
    static int32_t T(int32_t v) { return v + int32_t(kOrigin); }
    // A unit standing on the ground of its tile.
    ZVComplexUnit* Put(ZVUnitClass* c, int32_t x, int32_t y, uint32_t p)
    {
        return Make(c, float(x), float(y), p, mMap->GetTileAt(T(x), T(y))->GetElevation());
    }
    ZVComplexUnit* Wall(int32_t x, int32_t y) { return Put(mWall, x, y, 2); }
    // The target search reads the world's unit grid, as in a game: the
    // fixture's units are entered in the map's grid.
    void EnterGrid(std::initializer_list<ZVComplexUnit*> units)
    {
        ZVUnitGrid& grid = ZVGetUnitGrid();
        if (grid.GetRows() == 0) grid.Reset(int32_t(mMap->GetWidth()), int32_t(mMap->GetWidth()), 8);
        for (ZVComplexUnit* u : units) grid.AddUnit(*u);
    }
    void Raise(int32_t x, int32_t y, float height) { mMap->GetTileAt(T(x), T(y))->SetElevation(height); }
    bool Between(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ZVUnit*& wall, int32_t& x, int32_t& y)
    {
        const bool blocked = ZVUUFindWallBetweenTiles(T(x0), T(y0), T(x1), T(y1), wall, x, y);
        x -= int32_t(kOrigin);
        y -= int32_t(kOrigin);
        return blocked;
    }
    ZVUnitClass* mWall = nullptr;
    ZVUnitClass* mGate = nullptr;
    ZVUnitClass* mSoldier = nullptr;
};

TEST_F(LineOfFire, WallsBetweenTilesBlockStraightAndCornerToCornerLines)
{
    ZVUnit* wall = nullptr;
    int32_t x = 0, y = 0;
    EXPECT_FALSE(Between(0, 0, 6, 0, wall, x, y));
    EXPECT_EQ(wall, nullptr);

    ZVComplexUnit* straight = Wall(3, 0);
    EXPECT_TRUE(Between(0, 0, 6, 0, wall, x, y));
    EXPECT_EQ(wall, straight);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(3, 0));

    // On the diagonal from (0, 4) to (4, 8) one wall at a corner of a step
    // lets the line through; two walls touching at that corner stop it.
    Wall(2, 5);
    EXPECT_FALSE(Between(0, 4, 4, 8, wall, x, y));
    Wall(1, 6);
    EXPECT_TRUE(Between(0, 4, 4, 8, wall, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 5));

    // A tile off the map: nothing is blocked, at (0, 0).
    EXPECT_FALSE(ZVUUFindWallBetweenTiles(T(0), T(0), 5000, T(0), wall, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
}

// A ring search past its first ring places nothing behind a wall. Walled in
// on every side but the east, where the tile is water (no place there, but
// the line runs free over it), the place found is beyond that gap. Walled in
// all round, no place is found within two rings, unless the search takes
// the corner tiles, which skips the line test and lands behind the walls.
TEST_F(LineOfFire, APlacementPastTheFirstRingIsNeverBehindAWall)
{
    ZVUUSetContinentTest([](int32_t, int32_t, int32_t, int32_t, const ZVUnitClass&, bool) { return true; });
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if ((dx != 0 || dy != 0) && (dx != 1 || dy != 0)) Wall(dx, dy);
    mSoldier->mTerrainPassable.fill(0);
    mSoldier->mTerrainPassable[0] = 1; // land only
    mMap->GetTileAt(T(1), T(0))->SetTerrainKind(1, T(1), T(0), mMap.get());
    struct Case {
        bool mEastWalled;
        bool mCorners;
        bool mFound;
    };
    const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mEastWalled << k.mCorners);
        if (k.mEastWalled && mMap->GetTileAt(T(1), T(0))->GetUnitList() == nullptr) Wall(1, 0);
        GETransformation where;
        GEOrientation angles;
        const bool found = ZVUUFindPlacementForUnit(GE3DPoint(float(T(0)), float(T(0)), 0.0f), nullptr, mSoldier,
                                                    T(0), T(0), 1, 2, k.mCorners, false, false, false, where, angles,
                                                    nullptr, nullptr);
        ASSERT_EQ(found, k.mFound);
        if (!found) continue;
        const int32_t x = ZVComplexUnit::TileOf(where.GetX()) - T(0), y = ZVComplexUnit::TileOf(where.GetY()) - T(0);
        EXPECT_EQ(std::max(std::abs(x), std::abs(y)), 2) << x << "," << y;
        ZVUnit* wall = nullptr;
        int32_t wx = 0, wy = 0;
        EXPECT_EQ(ZVUUFindWallBetweenTiles(T(0), T(0), T(x), T(y), wall, wx, wy), k.mCorners) << x << "," << y;
        if (!k.mEastWalled) {
            EXPECT_EQ(x, 2);
        }
    }
    ZVUUSetContinentTest(nullptr);
}

TEST_F(LineOfFire, AttackersAreBlockedByWallsAndHighGroundButNotNextToTheirTarget)
{
    struct Case {
        const char* what;
        int32_t targetX, targetY;
        bool aimsAtPositions;
        bool blocked;
    };
    ZVComplexUnit* archer = Put(mSoldier, 0, 0, 0);
    Raise(3, 0, mMap->GetTileAt(T(3), T(0))->GetElevation() + 5.0f); // a hill on the way east
    Wall(0, 3);             // a wall on the way north
    Wall(1, -2);            // a corner wall to the south-east
    Wall(2, -1);
    const Case cases[] = {
        {"hill", 6, 0, false, true},
        {"hill, walls only", 6, 0, true, false},
        {"wall", 0, 6, false, true},
        {"wall, walls only", 0, 6, true, true},
        {"corner walls", 2, -2, false, true},
        {"neighbour", 1, 0, false, false},
        {"open ground", -6, 0, false, false},
    };
    for (const Case& c : cases) {
        ZVComplexUnit* target = Put(mSoldier, c.targetX, c.targetY, 1);
        ZVUnit* wall = nullptr;
        int32_t x = 0, y = 0;
        EXPECT_EQ(ZVUUFindLineOfFireBlock(*archer, *target, wall, x, y, c.aimsAtPositions), c.blocked) << c.what;
        target->mHitPoints = 0;
        EXPECT_FALSE(ZVUUFindLineOfFireBlock(*archer, *target, wall, x, y, c.aimsAtPositions))
            << c.what << ": a target without hit points";
    }
}

TEST_F(LineOfFire, AnOpenGateLetsTheLineThroughAndAClosedOneDoesNot)
{
    ZVComplexUnit* archer = Put(mSoldier, 0, 0, 0);
    ZVComplexUnit* target = Put(mSoldier, 0, 6, 1);
    ZVComplexUnit* gate = Put(mGate, 0, 3, 2);
    ZVUnit* wall = nullptr;
    int32_t x = 0, y = 0;
    EXPECT_FALSE(ZVUUFindLineOfFireBlock(*archer, *target, wall, x, y));
    gate->mStateCode = 15001; // closed
    EXPECT_TRUE(ZVUUFindLineOfFireBlock(*archer, *target, wall, x, y));
    EXPECT_EQ(wall, gate);
    const float ground = mMap->GetTileAt(T(0), T(3))->GetElevation();
    EXPECT_FALSE(ZVUUIsTileWallAbove(T(0), T(3), ground + 1.1f, wall, true)) << "a wall counts 1.0 high with walls only";
    EXPECT_TRUE(ZVUUIsTileWallAbove(T(0), T(3), ground + 1.1f, wall, false)) << "and 1.2 without a model";
}

TEST_F(LineOfFire, MovingAUnitOffTheMapPutsItOnTheClosestTileBelowTheGround)
{
    ZVComplexUnit* u = Put(mSoldier, 0, 0, 0);
    struct Case {
        float x, y;
        bool onMap;
    };
    const Case cases[] = {
        {float(T(2)) + 0.4f, float(T(3)) - 0.4f, true}, // rounded to the nearest tile
        {-5.0f, float(T(1)), false},
        {200.0f, 190.0f, false},
    };
    for (const Case& c : cases) {
        GETransformation t;
        t.SetPosition(c.x, c.y, 1.0f);
        int32_t x = -1, y = -1;
        ZVUUSetUnitTransformation(t, *u, x, y);
        long cx = 0, cy = 0;
        mMap->GetTerrainMesh()->GetClosestTile(GE3DPoint(c.x, c.y, 0.0f), cx, cy);
        const std::pair<int32_t, int32_t> expected =
            c.onMap ? std::make_pair(T(2), T(3)) : std::make_pair(int32_t(cx), int32_t(cy));
        EXPECT_EQ(std::make_pair(x, y), expected) << c.x << ", " << c.y;
        EXPECT_NE(mMap->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)), nullptr);
        EXPECT_EQ(std::make_pair(u->GetTileX(), u->GetTileY()), expected);
        EXPECT_EQ(u->mLocation.GetX(), c.x) << "the transformation is kept as given";
        EXPECT_EQ(u->GetPosition3D().GetZ() == -10000.0f, !c.onMap) << c.x << ", " << c.y;
    }
    // No number: the unit stays where it was.
    const std::pair<int32_t, int32_t> before(u->GetTileX(), u->GetTileY());
    GETransformation bad;
    bad.SetPosition(std::numeric_limits<float>::quiet_NaN(), 3.0f, 0.0f);
    int32_t x = 0, y = 0;
    ZVUUSetUnitTransformation(bad, *u, x, y);
    EXPECT_EQ(std::make_pair(x, y), before);
    EXPECT_EQ(std::make_pair(u->GetTileX(), u->GetTileY()), before);
}

} // namespace

namespace {
bool gSkips = false;
bool Skips(const ZVUnitClass&) { return gSkips; }
bool OfferEnemy(std::array<ZVTargetingWeights, 3>& out)
{
    for (ZVTargetingWeights& w : out) w = ZVTargetingWeights{0, 0, 100, 5, 10, 77, 50, 400, 1, 1000};
    return true;
}
int32_t SomeInfluence(uint32_t, const ZVTargetArea&) { return 1; }
float FullHit(const ZVComplexUnit&, const ZVComplexUnit&) { return 1.0f; }
} // namespace

// The automatic target search by default leaves a candidate behind a wall,
// unless the attacker's class skips the line-of-fire test.
TEST_F(LineOfFire, TheTargetSearchSkipsCandidatesBehindWalls)
{
    ZVResetTargetSearchServices();
    ZVTargetSearchServices& s = ZVGetTargetSearchServices();
    s.mGetWeights = &OfferEnemy;
    s.mEnemyInfluence = &SomeInfluence;
    s.mToHitFactor = &FullHit;
    ZVGetCreationHooks().mSkipsLineOfFire = &Skips;
    mSoldier->mRange = 6.0f;
    Stats(mSoldier).mLineOfSight = 8.0f;
    Stats(mSoldier).mRangeFactor = 1.0f;
    ZVComplexUnit* archer = Put(mSoldier, 0, 0, 0);
    ZVComplexUnit* enemy = Put(mSoldier, 5, 0, 1);
    EnterGrid({archer, enemy});
    struct Case {
        bool wall, skips;
        bool found;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    ZVComplexUnit* wall = nullptr;
    for (const Case& c : cases) {
        if (c.wall && wall == nullptr) wall = Wall(3, 0);
        gSkips = c.skips;
        EXPECT_EQ(ZVUUFindAutoTarget(*archer), c.found ? enemy : nullptr) << c.wall << " " << c.skips;
    }
    ZVGetCreationHooks().mSkipsLineOfFire = nullptr;
    ZVResetTargetSearchServices();
}

// The default to-hit factor is the family table's; a candidate whose class
// cannot be targeted (class flag 29) gets 0 and is never chosen.
TEST_F(LineOfFire, TheTargetSearchsToHitFactorIsZeroForUntargetableClasses)
{
    ZVResetTargetSearchServices();
    ZVTargetSearchServices& s = ZVGetTargetSearchServices();
    s.mGetWeights = &OfferEnemy;
    s.mEnemyInfluence = &SomeInfluence;
    mSoldier->mRange = 6.0f;
    Stats(mSoldier).mLineOfSight = 8.0f;
    Stats(mSoldier).mRangeFactor = 1.0f;
    ZVUnitClass* ghost = MakeClass(33, 5);
    ZVComplexUnit* archer = Put(mSoldier, 0, 0, 0);
    ZVComplexUnit* enemy = Put(ghost, 4, 0, 1);
    EnterGrid({archer, enemy});
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), enemy);
    ghost->mClassFlags.Set(29);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), nullptr);
    ZVResetTargetSearchServices();
}
