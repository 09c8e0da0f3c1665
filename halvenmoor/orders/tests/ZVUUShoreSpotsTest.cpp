// Ships put on the water beside a unit: the circle's measures, the first
// trial toward a target, water cut off from the anchor, blocking ships and
// the spread of consecutive searches; and the thinning of naval paths.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/orders/ZVUUShoreSpots.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"

namespace {

constexpr float kPi = 3.14159265f;
int32_t gSplitX = 1 << 30; // tiles from here east are other water
int32_t gAnchorX = 0, gAnchorY = 0;
bool gNoWater = false;

class ShoreSpots : public ModelScene {
protected:
    void SetUp() override
    {
        ModelScene::SetUp();
        gSplitX = 1 << 30;
        gNoWater = false;
        // Three groups come out of this: 0 where there is no water, 1 west of the split and 2 from
        // the split eastward. The anchor's own tile keeps its group even under gNoWater, so a
        // search then fails because of the tiles around the anchor and not because the anchor
        // itself has no group.
        ZVGetShoreServices().mPathAreaGroup = [](int32_t x, int32_t y) -> uint16_t {
            if (gNoWater && !(x == gAnchorX && y == gAnchorY)) return 0;
            return x >= gSplitX ? 2 : 1;
        };
        mShip = Class(1490, 4);
        mShip->mTileSize = 1;
        mShip->mMovementDomain = kzvDomainWater;
        mShip->mTerrainPassable.fill(1);
        mSub = Class(1491, 10);
        mSub->mTileSize = 1;
        mSub->mMovementDomain = kzvDomainWater;
        mDock = Class(1492, 2);
        mAnchor = Unit(mDock, GE3DPoint(mX, mY + 10.0f, 0.0f));
        // The tests measure from the anchor's tile, not from the position it was created at, so
        // the tile is read back here.
        gAnchorX = mAnchor->GetTileX();
        gAnchorY = mAnchor->GetTileY();
    }
    void TearDown() override
    {
        // The services are shared by the whole process; without this the next user would still be
        // answered from this fixture's globals.
        ZVGetShoreServices() = ZVShoreServices();
        ModelScene::TearDown();
    }
    ZVComplexUnit* Standing(ZVUnitClass* c, float x, float y)
    {
        ZVComplexUnit* u = Unit(c, GE3DPoint(x, y, 0.0f));
        // Creating the unit is only half of it: the class also enters it on its tile. Tests that
        // need something in the way use this helper, while the ship whose path is thinned is made
        // by Unit alone.
        c->AddToTile(*u);
        return u;
    }
    ZVUnitClass* mShip = nullptr;
    ZVUnitClass* mSub = nullptr;
    ZVUnitClass* mDock = nullptr;
    ZVComplexUnit* mAnchor = nullptr;
};

} // namespace

TEST_F(ShoreSpots, TheCircleFollowsTheShipsSize)
{
    struct Case {
        int32_t size, kind;
        float distance, step;
    };
    // The step is an angle, an arc length divided by the radius: size 1 gives 0.5 / 2.25 = 0.222
    // radians, and size 0 gives 0.5 / 2.0 = 0.25.
    const Case cases[] = {
        {1, 4, 2.25f, 0.5f / 2.25f},
        {4, 4, 3.5f, 1.0f / 3.5f},
        {1, 10, 2.625f, 0.5f / 2.625f}, // submerged ships keep further off
        {0, 4, 2.0f, 0.25f},
    };
    for (const Case& k : cases) {
        // Size plus kind differs in each case, giving ids 1498, 1501, 1504 and 1497, clear of the
        // fixture's 1490 to 1492.
        ZVUnitClass* c = Class(1493 + k.size + k.kind, k.kind);
        c->mTileSize = k.size;
        const ZVShoreCircle circle = ZVUUGetShoreCircle(*c);
        EXPECT_FLOAT_EQ(circle.mDistance, k.distance) << k.size << " " << k.kind;
        EXPECT_FLOAT_EQ(circle.mStep, k.step);
    }
}

TEST_F(ShoreSpots, TheFirstTrialFacesTheTargetAndConsecutiveShipsSpread)
{
    GETransformation out;
    const float cx = float(gAnchorX), cy = float(gAnchorY);
    ASSERT_TRUE(ZVUUFindTransportLandingSpot(cx + 10.0f, cy, *mShip, *mAnchor, true, out));
    EXPECT_NEAR(out.GetX(), cx + 2.25f, 1e-4f);
    EXPECT_NEAR(out.GetY(), cy, 1e-4f);
    EXPECT_NEAR(ZVPMWrapAngle(out.GetYaw() + kPi * 0.5f), 0.0f, 1e-4f) << "facing along the circle";
    const float step = 0.5f / 2.25f;
    // The anchor carries this angle from one search to the next: the first spot lies at angle 0,
    // 0.222 is stored, and the following spot lies at 0.444.
    EXPECT_NEAR(mAnchor->mNextShoreAngle, step, 1e-5f);
    // Without a target each search starts a step past where the last ended.
    ASSERT_TRUE(ZVUUFindTransportLandingSpot(0, 0, *mShip, *mAnchor, false, out));
    EXPECT_NEAR(std::atan2(out.GetY() - cy, out.GetX() - cx), 2.0f * step, 1e-4f);
}

TEST_F(ShoreSpots, WaterCutOffFromTheAnchorIsNeverChosen)
{
    // The target is due east, so the first trial at +2.25 falls in group 2 while the anchor is in
    // group 1. The ship has to settle elsewhere on the circle.
    gSplitX = gAnchorX + 1;
    GETransformation out;
    ASSERT_TRUE(ZVUUFindTransportLandingSpot(float(gAnchorX) + 10.0f, float(gAnchorY), *mShip, *mAnchor, true, out));
    EXPECT_LT(out.GetX(), float(gAnchorX) + 0.5f);

    gNoWater = true;
    const float before = mAnchor->mNextShoreAngle;
    EXPECT_FALSE(ZVUUFindTransportLandingSpot(0, 0, *mShip, *mAnchor, false, out));
    EXPECT_NE(mAnchor->mNextShoreAngle, before) << "the start still advances";
}

TEST_F(ShoreSpots, ShipsBlockTheSpotAndSubmergedOnesOnlyBlockSubmergedShips)
{
    const float cx = float(gAnchorX), cy = float(gAnchorY);
    Standing(mSub, cx + 2.25f, cy);
    GETransformation out;
    ASSERT_TRUE(ZVUUFindTransportLandingSpot(cx + 10.0f, cy, *mShip, *mAnchor, true, out));
    EXPECT_NEAR(out.GetX(), cx + 2.25f, 1e-4f) << "a submerged boat does not block a ship";
    // The submerged searcher's own circle has radius 2.625, so its first trial is 0.375 away from
    // the boat standing at 2.25, and that is still too close.
    ASSERT_TRUE(ZVUUFindTransportLandingSpot(cx + 10.0f, cy, *mSub, *mAnchor, true, out));
    EXPECT_GT(std::fabs(out.GetY() - cy), 0.5f) << "it blocks another submerged boat";
    Standing(mShip, cx + 2.25f, cy);
    ASSERT_TRUE(ZVUUFindTransportLandingSpot(cx + 10.0f, cy, *mShip, *mAnchor, true, out));
    // One step along the circle moves y by only 2.25 x sin(0.222) = 0.496, so the bound of 0.5
    // asks for at least two steps.
    EXPECT_GT(std::fabs(out.GetY() - cy), 0.5f);
}

TEST_F(ShoreSpots, NavalPathsThinInOpenWaterOnly)
{
    ZVComplexUnit* ship = Unit(mShip, GE3DPoint(mX - 10.0f, mY, 0.0f));
    // Point i lies i tiles east of the start, so differences in X count path points: a gap of 4
    // means three points were removed between two that stayed.
    const auto diagonal = [&](int n) {
        std::vector<GE3DPoint> path;
        for (int i = 0; i < n; ++i) path.emplace_back(mX - 10.0f + float(i), mY + float(i), 0.0f);
        return path;
    };
    for (int n : {1, 2, 6}) {
        std::vector<GE3DPoint> path = diagonal(n);
        ZVUUThinNavalPath(*ship, path, true);
        EXPECT_EQ(path.size(), size_t(n)) << "a short path stays";
    }
    std::vector<GE3DPoint> path = diagonal(20);
    std::vector<GE3DPoint> disabled = path;
    ZVUUThinNavalPath(*ship, disabled, false);
    EXPECT_EQ(disabled.size(), 20u);
    ZVUUThinNavalPath(*ship, path, true);
    ASSERT_LT(path.size(), 20u);
    EXPECT_EQ(path.front().GetX(), mX - 10.0f);
    EXPECT_EQ(path.back().GetX(), mX + 9.0f);
    // The first five stay, and never more than three in a row go.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(path[size_t(i)].GetX(), mX - 10.0f + float(i));
    for (size_t i = 1; i < path.size(); ++i) EXPECT_LE(path[i].GetX() - path[i - 1].GetX(), 4.0f);

    // Another unit in the cells around the path keeps every point.
    std::vector<GE3DPoint> crowded = diagonal(20);
    // Units stand only from point 5 on, because the first five points are kept in open water too
    // and would prove nothing.
    for (int i = 5; i < 20; ++i) Standing(mDock, mX - 10.0f + float(i), mY + float(i));
    ZVUUThinNavalPath(*ship, crowded, true);
    EXPECT_EQ(crowded.size(), 20u);
}
