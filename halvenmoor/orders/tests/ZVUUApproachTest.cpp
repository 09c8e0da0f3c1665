#include <gtest/gtest.h>

#include <memory>

#include "halvenmoor/orders/ZVUUApproach.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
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
