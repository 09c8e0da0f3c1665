#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;

class Placement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        mX = mScene->GetOrigin() + 8;
        mY = mScene->GetOrigin() + 8;
    }
    void TearDown() override
    {
        ZVUUSetContinentTest(nullptr);
        mScene.reset();
    }
    ZVUnitClass& Footman() { return *mScene->GetClass(0); }

    std::unique_ptr<ZVWalkScene> mScene;
    int32_t mX = 0, mY = 0;
};

} // namespace

TEST(SpotPattern, StartsStepsAndTrialsByOffset)
{
    struct Case {
        int32_t size, dx, dy;
        bool centre;
        float startX, startY, stepX, stepY;
        uint32_t trials;
    };
    // p = 0.5: h = 0.25, k = 2.
    const Case cases[] = {
        {1, 0, 0, false, -0.25f, -0.25f, 0.0f, 0.5f, 4},     // the centre: BL up k^2
        {1, 4, 4, false, -0.25f, -0.25f, 0.0f, 0.25f, 1},    // BL up-half once
        {1, -3, -3, false, 0.25f, 0.25f, 0.0f, 0.0f, 1},     // TR, no step
        {1, 1, 0, false, -0.25f, -0.25f, 0.0f, 0.5f, 2},     // BL up k
        {1, 0, 1, false, 0.25f, -0.25f, -0.5f, 0.0f, 2},     // BR left k
        {1, -1, -4, false, -0.25f, 0.25f, 0.5f, 0.0f, 2},    // the one cell below the table
        {1, 5, 0, false, -0.25f, -0.25f, 0.0f, 0.5f, 4},     // outside: BL up t^2
        {3, -1, 3, false, 0.25f, -0.25f, 0.0f, -0.5f, 1},    // a size-3 centre: BR down once
        {3, 1, -1, false, -0.25f, 0.25f, 0.5f, 0.0f, 2},     // TL right k
        {1, 0, 1, true, 0.25f, -0.25f, -0.5f, 0.0f, 4},      // from the centre: k^2 trials
    };
    for (const Case& c : cases) {
        const ZVSpotPattern p = ZVUUGetSpotSearchPattern(0.5f, c.size, c.dx, c.dy, c.centre);
        EXPECT_EQ(p.mStartX, c.startX) << c.dx << "," << c.dy;
        EXPECT_EQ(p.mStartY, c.startY) << c.dx << "," << c.dy;
        EXPECT_EQ(p.mStepX, c.stepX) << c.dx << "," << c.dy;
        EXPECT_EQ(p.mStepY, c.stepY) << c.dx << "," << c.dy;
        EXPECT_EQ(p.mTrials, c.trials) << c.dx << "," << c.dy;
    }
}

TEST_F(Placement, SeparationIsMeasuredAgainstTheOccupantsRadiiAndAcceptsTheBoundary)
{
    ZVComplexUnit* occupant = mScene->AddUnit(0, 0, float(mX), float(mY), 0.0f);  // radius 0.6
    ZVUnitClass& c = Footman();
    // ((0.6 + 0.6) / 2)^2 = 0.36 = d^2 + 0.06 at d^2 = 0.3.
    const float d = std::sqrt(0.3f);
    EXPECT_TRUE(ZVUUOccupantLeavesRoom(nullptr, c, *occupant, GE3DPoint(float(mX) + d + 1e-6f, float(mY), 0.0f)));
    EXPECT_FALSE(ZVUUOccupantLeavesRoom(nullptr, c, *occupant, GE3DPoint(float(mX) + 0.5f, float(mY), 0.0f)));
    // A unit never stands in its own way.
    EXPECT_TRUE(ZVUUOccupantLeavesRoom(occupant, c, *occupant, GE3DPoint(float(mX), float(mY), 0.0f)));
}

TEST_F(Placement, AClassWithoutARadiusStillEndsItsSpotSearch)
{
    ZVUnitClass& c = Footman();
    c.mInnerRadius = 0.0f;
    GE3DPoint at;
    // Beside a unit standing in the middle of the tile a point is found
    // away from it.
    mScene->AddUnit(1, 0, float(mX), float(mY), 0.0f);
    ASSERT_TRUE(ZVUUFindFreeSpotInTile(nullptr, c, mX, mY, 1, mX, mY, false, at, nullptr, 0.0f));
    EXPECT_EQ(ZVComplexUnit::TileOf(at.GetX()), mX);
    EXPECT_GE(std::hypot(at.GetX() - float(mX), at.GetY() - float(mY)), 0.4f);
    // A tile full of units that leave no room is scanned to its end.
    for (int i = 0; i < 3; ++i) mScene->AddUnit(1, 0, float(mX), float(mY), 0.0f);
    EXPECT_FALSE(ZVUUFindFreeSpotInTile(nullptr, *mScene->GetClass(1), mX, mY, 1, mX, mY, false, at, nullptr, 3.0f));
}

TEST_F(Placement, RingSearchFindsTheNearestFreeTileAndFacesPiWithoutAnAnchor)
{
    ZVUnitClass& c = Footman();
    GETransformation where;
    GEOrientation angles;
    const GE3DPoint reference(float(mX), float(mY), 0.0f);
    // Ring 0 only with the start-at-centre flag.
    EXPECT_FALSE(ZVUUFindPlacementForUnit(reference, nullptr, &c, mX, mY, 1, 0, false, false, false, false, where,
                                          angles, nullptr, nullptr));
    ASSERT_TRUE(ZVUUFindPlacementForUnit(reference, nullptr, &c, mX, mY, 1, 0, false, true, false, false, where,
                                         angles, nullptr, nullptr));
    EXPECT_EQ(ZVComplexUnit::TileOf(where.GetX()), mX);
    EXPECT_EQ(angles.GetYaw(), kPi);

    // With the centre's ring all water, the search goes one ring further.
    for (int32_t y = mY - 1; y <= mY + 1; ++y)
        for (int32_t x = mX - 1; x <= mX + 1; ++x)
            if (x != mX || y != mY)
                mScene->GetMap().GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x, y,
                                                                                            &mScene->GetMap());
    ASSERT_TRUE(ZVUUFindPlacementForUnit(reference, nullptr, &c, mX, mY, 1, 3, true, false, false, false, where,
                                         angles, nullptr, nullptr));
    const int32_t tx = ZVComplexUnit::TileOf(where.GetX()), ty = ZVComplexUnit::TileOf(where.GetY());
    EXPECT_EQ(std::max(std::abs(tx - mX), std::abs(ty - mY)), 2);

    // Tiles the continent test refuses are skipped.
    ZVUUSetContinentTest([](int32_t, int32_t, int32_t, int32_t, const ZVUnitClass&, bool) { return false; });
    EXPECT_FALSE(ZVUUFindPlacementForUnit(reference, nullptr, &c, mX, mY, 1, 3, true, false, false, false, where,
                                          angles, nullptr, nullptr));
}

TEST_F(Placement, EdgeTilesAreNeverChosen)
{
    ZVMap& map = mScene->GetMap();
    const int32_t width = int32_t(map.GetWidth());
    // Find an edge tile of the mesh and search around it.
    for (int32_t y = 0; y < width; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (map.GetTileAt((unsigned long)x, (unsigned long)y) == nullptr ||
                !map.GetTerrainMesh()->GetIsEdgeTile(x, y))
                continue;
            EXPECT_FALSE(ZVUUCanUnitEnterTile(x, y, nullptr));
            GETransformation where;
            GEOrientation angles;
            if (ZVUUFindPlacementForUnit(GE3DPoint(float(x), float(y), 0.0f), nullptr, mScene->GetClass(0), x, y, 1,
                                         0, false, true, false, false, where, angles, nullptr, nullptr))
                ADD_FAILURE() << x << "," << y;
            return;
        }
    FAIL() << "no edge tile";
}

// The default continent test reads the world's map analysis: a river
// (columns 20 to 22) splits the land in two. A walker stays on its bank; a
// class that moves on water, or a placement that may cross, reaches the
// river beside its bank but never the far bank; before any analysis every
// tile passes, and a tile without a continent never does.
TEST(PlacementContinents, TheDefaultTestFollowsTheMapAnalysis)
{
    ZVUUSetContinentTest(nullptr); // the default
    const ZVContinentTest test = ZVUUGetContinentTest();
    ASSERT_NE(test, nullptr);
    FixtureSources sources;
    ZVUnitClass* walker = ZVCreateUnitClass(MakeClassRecord(80, 5, "Walker"), sources);
    walker->mTerrainPassable.fill(0);
    walker->mTerrainPassable[0] = walker->mTerrainPassable[3] = 1;
    walker->mMovementDomain = kzvDomainLand;
    ZVUnitClass* boat = ZVCreateUnitClass(MakeClassRecord(81, 4, "Boat"), sources);
    boat->mTerrainPassable.fill(0);
    boat->mTerrainPassable[kzvTerrainWater] = 1;
    boat->mMovementDomain = kzvDomainWater;

    gAIContinentManager.Clear();
    EXPECT_TRUE(test(5, 5, 30, 5, *walker, false)) << "no analysis yet";
    pathtest::Field field(40);
    for (long x = 20; x <= 22; ++x)
        for (long y = 0; y < 40; ++y) field.Water(x, y);
    gAIContinentManager.AnalyzeTerrainOnly(field);
    gAIContinentManager.Analyze(field);
    struct Case {
        const char* what;
        const ZVUnitClass* unitClass;
        int32_t toX;
        bool cross;
        bool passes;
    } cases[] = {
        {"the same bank", walker, 15, false, true},
        {"the far bank", walker, 30, false, false},
        {"the far bank, crossing allowed", walker, 30, true, false},
        {"the river beside the bank", walker, 21, false, false},
        {"the river beside the bank, crossing allowed", walker, 21, true, true},
        {"a boat into the river beside the bank", boat, 21, false, true},
        {"off the map", walker, 60, true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(test(5, 5, c.toX, 5, *c.unitClass, c.cross), c.passes) << c.what;
    gAIContinentManager.Clear();
    walker->Dereference();
    boat->Dereference();
}
