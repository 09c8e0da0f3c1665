// Whether a class may stand on a tile for a player, over a footprint, in
// free placement, and which standing units a footprint asks to leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

std::vector<ZVComplexUnit*> gAsked;

class TilePlacement : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mHouse = MakeClass(60, 2);
        mHouse->mTileSize = 2;
        mWall = MakeClass(61, 2);
        mWall->mClassFlags.Set(26);
        mSoldier = MakeClass(62, 5);
        mAnywhere = MakeClass(359, 2);
        for (ZVUnitClass* c : {mHouse, mWall, mSoldier, mAnywhere}) {
            c->mTerrainPassable.fill(1);
            ASSERT_TRUE(ZVRegisterUnitClass(c));
        }
        gAsked.clear();
    }
    void TearDown() override
    {
        ZVUUFreePlacementMode() = 0;
        ZVUUSetMoveAwayHandler(nullptr);
        ZVReleaseUnitClasses();
        CombatFixture::TearDown();
    }
    RTSPlayer* Player(uint32_t p) { return mPlayers[p].get(); }
    static constexpr int32_t kX = int32_t(kOrigin), kY = int32_t(kOrigin);
    ZVUnitClass* mHouse = nullptr;
    ZVUnitClass* mWall = nullptr;
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mAnywhere = nullptr;
};

TEST_F(TilePlacement, EachStepOfTheTileTestCanRefuse)
{
    // The outermost tile of the middle row has a missing neighbour.
    const int32_t side = int32_t(mMap->GetWidth()), mid = side / 2;
    int32_t edge = 0;
    while (edge < side && mMap->GetTileAt(static_cast<unsigned long>(edge), static_cast<unsigned long>(mid)) == nullptr)
        ++edge;
    ASSERT_LT(edge, side);
    Make(mSoldier, 3.0f, 0.0f, 1); // a unit of another player in the way at (kX + 3, kY)

    struct Case {
        const char* what;
        int32_t classId, x, y;
        bool placeable;
    };
    const Case cases[] = {
        {"open ground", 60, kX, kY, true},
        {"off the map", 60, -1, 4, false},
        {"past the map", 60, side + 3, mid, false},
        {"on the edge", 60, edge, mid, false},
        {"beside the edge", 60, edge + 1, mid, true},
        {"a unit in the way", 60, kX + 3, kY, false},
        {"no such class", 999, kX, kY, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVUUIsTilePlaceable(Player(0), c.classId, c.x, c.y, true, 0, true), c.placeable) << c.what;

    // Terrain the class may not stand on.
    const uint32_t terrain = mMap->GetTileAt(kX, kY)->GetTerrainKind();
    mHouse->mTerrainPassable[terrain] = 0;
    EXPECT_FALSE(ZVUUIsTilePlaceable(Player(0), 60, kX, kY, true, 0, true));
    mHouse->mTerrainPassable[terrain] = 1;

    // With player checks, an unexplored tile is refused when exploration is
    // asked for; explored (or not asked, or checks skipped) it passes.
    RTSTile* tile = mMap->GetTileAt(kX, kY);
    tile->SetVisibilityCount(0, Player(0));
    EXPECT_FALSE(ZVUUIsTilePlaceable(Player(0), 60, kX, kY, false, 0, true));
    EXPECT_TRUE(ZVUUIsTilePlaceable(Player(0), 60, kX, kY, false, 0, false));
    EXPECT_TRUE(ZVUUIsTilePlaceable(Player(0), 60, kX, kY, true, 0, true));
    tile->SetVisibilityCount(1, Player(0));
    EXPECT_TRUE(ZVUUIsTilePlaceable(Player(0), 60, kX, kY, false, 0, true));
}

TEST_F(TilePlacement, AFootprintNeedsEveryTileAndAWallMayGoOnTheOwnWall)
{
    // The footprint test asks for explored tiles.
    EXPECT_FALSE(ZVUUIsBuildingPlaceable(*mHouse, Player(0), kX, kY)) << "unexplored";
    for (int32_t dx = -3; dx <= 3; ++dx)
        for (int32_t dy = -3; dy <= 3; ++dy)
            mMap->GetTileAt(static_cast<unsigned long>(kX + dx), static_cast<unsigned long>(kY + dy))
                ->SetVisibilityCount(1, Player(0));
    EXPECT_TRUE(ZVUUIsBuildingPlaceable(*mHouse, Player(0), kX, kY));
    Make(mSoldier, 1.0f, 1.0f, 1); // on the far tile of the 2 x 2 square
    EXPECT_FALSE(ZVUUIsBuildingPlaceable(*mHouse, Player(0), kX, kY));
    EXPECT_FALSE(ZVUUIsBuildingPlaceable(*mHouse, Player(0), kX + 1, kY));
    EXPECT_TRUE(ZVUUIsBuildingPlaceable(*mHouse, Player(0), kX - 2, kY - 2));

    // The player's own living wall of the class: placed again; another
    // player's wall, or the wall of another class, refuses.
    ZVComplexUnit* wall = Make(mWall, -2.0f, 0.0f, 0);
    wall->mHitPoints = 10;
    const int32_t wx = kX - 2, wy = kY;
    EXPECT_FALSE(ZVUUIsTilePlaceable(Player(0), 61, wx, wy, true, 0, false));
    EXPECT_TRUE(ZVUUIsTilePlaceableForPlayer(Player(0), 61, wx, wy, true));
    EXPECT_FALSE(ZVUUIsTilePlaceableForPlayer(Player(1), 61, wx, wy, true));
    EXPECT_FALSE(ZVUUIsTilePlaceableForPlayer(Player(0), 60, wx, wy, true));
    wall->mHitPoints = 0;
    EXPECT_FALSE(ZVUUIsTilePlaceableForPlayer(Player(0), 61, wx, wy, true));
}

TEST_F(TilePlacement, FreePlacementPutsTheEditorsClassesAnywhere)
{
    Make(mSoldier, 0.0f, 0.0f, 1);
    const GE3DPoint at(kOrigin, kOrigin, 0.0f);
    EXPECT_FALSE(ZVUUIsTilePlaceableInMode(Player(0), 60, at, kX, kY, true, 0, false));
    ZVUUFreePlacementMode() = 1;
    EXPECT_FALSE(ZVUUIsTilePlaceableInMode(Player(0), 60, at, kX, kY, true, 0, false)) << "still in the way";
    EXPECT_TRUE(ZVUUIsTilePlaceableInMode(Player(0), 359, at, kX, kY, true, 0, false));
    EXPECT_TRUE(ZVUUIsTilePlaceableInMode(Player(0), 60, at, kX + 1, kY + 2, true, 0, false));
    EXPECT_FALSE(ZVUUIsTilePlaceableInMode(Player(0), 359, at, -1, 3, true, 0, false)) << "no neighbours";
}

TEST_F(TilePlacement, AClearedFootprintAsksOnlyTheUnitsThatMayLeave)
{
    ZVUUSetMoveAwayHandler([](ZVComplexUnit& unit, const RTSPlayer*, const ZVUnitClass& c, int32_t x, int32_t y,
                              bool) {
        EXPECT_EQ(c.mId, 60);
        EXPECT_EQ(x, kX);
        EXPECT_EQ(y, kY);
        gAsked.push_back(&unit);
    });
    // The 2 x 2 square centred on (kX, kY) starts at (kX - 1, kY - 1).
    ZVComplexUnit* idle = Make(mSoldier, -1.0f, -1.0f, 0);
    idle->SetState(kzvStateIdle);
    ZVComplexUnit* busy = Make(mSoldier, 0.0f, 0.0f, 0);
    busy->SetState(2018);
    ZVComplexUnit* enemy = Make(mSoldier, 0.0f, -1.0f, 1);
    enemy->SetState(kzvStateIdle);
    ZVUnitClass* animal = MakeClass(63, 5);
    animal->mCategory = 17;
    ZVComplexUnit* always = Make(animal, -1.0f, 0.0f, 1);
    always->SetState(2018);
    ZVComplexUnit* outside = Make(mSoldier, 1.0f, 1.0f, 0);
    outside->SetState(kzvStateIdle);

    ZVUUClearFootprint(nullptr, *mHouse, Player(0), kX, kY, false);
    std::sort(gAsked.begin(), gAsked.end());
    std::vector<ZVComplexUnit*> expected{idle, always};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(gAsked, expected);

    gAsked.clear();
    ZVUUClearFootprint(nullptr, *mHouse, Player(0), kX, kY, true);
    EXPECT_EQ(gAsked.size(), 4u) << "strict: every unit on the square";
    EXPECT_EQ(std::count(gAsked.begin(), gAsked.end(), outside), 0);
}

} // namespace

namespace {

TEST_F(TilePlacement, TileUnitsAdmitAClassUnlessOneIsInItsWay)
{
    ZVUnitClass* scout = MakeClass(366, 5);
    ASSERT_TRUE(ZVRegisterUnitClass(scout));
    EXPECT_TRUE(ZVUUAreTileUnitsPassable(Player(0), 60, kX, kY)) << "nobody there";
    Make(mSoldier, 0.0f, 0.0f, 1);
    EXPECT_FALSE(ZVUUAreTileUnitsPassable(Player(0), 60, kX, kY));
    EXPECT_FALSE(ZVUUAreTileUnitsPassable(Player(0), 60, -1, 2)) << "no tile";
    // The class 366 needs the tile explored, even when it is empty.
    const int32_t x = kX + 2, y = kY;
    EXPECT_FALSE(ZVUUAreTileUnitsPassable(Player(0), 366, x, y));
    mMap->GetTileAt(x, y)->SetVisibilityCount(1, Player(0));
    EXPECT_TRUE(ZVUUAreTileUnitsPassable(Player(0), 366, x, y));
}

} // namespace

// A rectangle passes when each of its tiles does: one tile in the way, off
// the map or past it refuses the whole; a rectangle without tiles is
// refused; sides near the 32-bit limit do not wrap round.
TEST_F(TilePlacement, RectanglesPassTileByTile)
{
    Make(mSoldier, 3.0f, 1.0f, 1); // in the way at (kX + 3, kY + 1)
    ZVComplexUnit* builder = Make(mSoldier, -4.0f, 0.0f, 0);
    struct Case {
        const char* what;
        int32_t x, y, width, height;
        bool placeable;
    };
    const Case cases[] = {
        {"open 3 x 2", kX, kY, 3, 2, true},
        {"one tile", kX + 1, kY + 1, 1, 1, true},
        {"reaching the unit", kX, kY, 4, 2, false},
        {"the unit's own tile", kX + 3, kY + 1, 1, 1, false},
        {"beginning off the map", -1, kY, 3, 3, false},
        {"no width", kX, kY, 0, 2, false},
        {"negative height", kX, kY, 2, -1, false},
        {"sides that would wrap", kX, kY, INT32_MAX, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVUUIsRectPlaceable(Player(0), 60, c.x, c.y, c.width, c.height, true, 0, false), c.placeable)
            << c.what;
        EXPECT_EQ(ZVUUArePointsPlaceable(*builder, 60, c.x, c.y, c.width, c.height, true, 0, false), c.placeable)
            << c.what;
    }
}

// A building wider than a tile is listed on its corner tile only, yet every
// tile of its square refuses another building, and the tile beside it does
// not.
TEST_F(TilePlacement, EveryTileOfAWiderBuildingsSquareIsTaken)
{
    Make(mHouse, 0.0f, 0.0f, 0);
    struct Case {
        int32_t dx, dy;
        bool placeable;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 1, false},
                          {2, 0, true},  {0, 2, true},  {-1, -1, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZVUUIsTilePlaceable(Player(0), 61, kX + c.dx, kY + c.dy, true, 0, false), c.placeable)
            << c.dx << ", " << c.dy;
        EXPECT_EQ(ZVUUIsTilePlaceable(Player(1), 62, kX + c.dx, kY + c.dy, true, 0, false), c.placeable)
            << "another player's unit, " << c.dx << ", " << c.dy;
    }
}

// Within a site search each answer is kept by its tile and every argument:
// asked again with other arguments (player, class, flags) on the same tile,
// or on the tile beside it, the answer is that of the full test; the kept
// one stands until the search ends, and the next one asks afresh.
TEST_F(TilePlacement, ASiteSearchKeepsEachAnswerApartByTileAndArguments)
{
    Make(mSoldier, 3.0f, 0.0f, 1); // another player's unit in the way at (kX + 3, kY)
    RTSTile* unexplored = mMap->GetTileAt(kX + 1, kY);
    unexplored->SetVisibilityCount(0, Player(0));
    mMap->GetTileAt(kX + 1, kY)->SetVisibilityCount(1, Player(1));
    struct Ask {
        uint32_t player;
        int32_t classId, x, y;
        bool skipPlayerChecks, checkExploration;
    };
    std::vector<Ask> asks;
    for (uint32_t p : {0u, 1u})
        for (int32_t c : {60, 62, 999})
            for (int32_t dx : {0, 1, 3})
                for (bool skip : {false, true})
                    for (bool explore : {false, true}) asks.push_back({p, c, kX + dx, kY, skip, explore});
    const auto ask = [this](const Ask& a) {
        return ZVUUIsTilePlaceable(Player(a.player), a.classId, a.x, a.y, a.skipPlayerChecks, 0, a.checkExploration);
    };
    std::vector<bool> plain;
    for (const Ask& a : asks) plain.push_back(ask(a));
    // The cases differ: the table holds refusals and passes on each tile.
    EXPECT_NE(std::count(plain.begin(), plain.end(), true), 0);
    EXPECT_NE(std::count(plain.begin(), plain.end(), false), 0);
    {
        const ZVUUPlacementSearchScope search;
        for (size_t k = 0; k < asks.size(); ++k) EXPECT_EQ(ask(asks[k]), plain[k]) << "ask " << k;
        for (size_t k = asks.size(); k-- > 0;) EXPECT_EQ(ask(asks[k]), plain[k]) << "again, ask " << k;
        // The search looks only: a tile explored during it keeps its answer.
        unexplored->SetVisibilityCount(1, Player(0));
        EXPECT_FALSE(ZVUUIsTilePlaceable(Player(0), 60, kX + 1, kY, false, 0, true));
    }
    EXPECT_TRUE(ZVUUIsTilePlaceable(Player(0), 60, kX + 1, kY, false, 0, true));
}

// Ground that slopes a whole height unit and more from tile to tile (a sea
// bed falling off a shore) refuses a building, but not one whose class
// leaves the slope out (a dock): every placement test that reads the
// ground, the player's, the footprint's and free placement's, lets it
// stand there, and it still needs everything else of the test.
TEST_F(TilePlacement, AClassThatIgnoresTheSlopeStandsOnSlopingGroundAndNoOtherDoes)
{
    GETerrainMesh& mesh = *mMap->GetTerrainMesh();
    for (int32_t dx = -4; dx <= 4; ++dx)
        for (int32_t dy = -4; dy <= 4; ++dy)
            if (GETMVertex* v = mesh.GetVertex(static_cast<unsigned long>(kX + dx),
                                               static_cast<unsigned long>(kY + dy)))
                v->mZ = float(dx) * 2.0f * std::max(mMap->GetHeightUnit(), 1.0f);
    for (int32_t dx = -3; dx <= 3; ++dx)
        for (int32_t dy = -3; dy <= 3; ++dy) {
            RTSTile* t = mMap->GetTileAt(static_cast<unsigned long>(kX + dx), static_cast<unsigned long>(kY + dy));
            t->SetVisibilityCount(1, Player(0));
            ASSERT_FALSE(mMap->IsFlatOrOneStep(static_cast<unsigned long>(kX + dx),
                                               static_cast<unsigned long>(kY + dy), kzvPlacementSlopeTolerance));
        }
    ZVUnitClass* dock = MakeClass(63, 2);
    dock->mTileSize = 2;
    dock->mTerrainPassable.fill(1);
    ASSERT_TRUE(ZVRegisterUnitClass(dock));
    const GE3DPoint at(kOrigin, kOrigin, 0.0f);
    auto placeable = [&](int32_t classId, const ZVUnitClass& c) {
        return std::vector<bool>{ZVUUIsTilePlaceable(Player(0), classId, kX, kY, false, 0, true),
                                 ZVUUIsTilePlaceableForPlayer(Player(0), classId, kX, kY, false),
                                 ZVUUIsBuildingPlaceable(c, Player(0), kX, kY),
                                 ZVUUIsRectPlaceable(Player(0), classId, kX - 1, kY - 1, 3, 3, false, 0, true),
                                 ZVUUCheckTilePlacementFree(Player(0), classId, at, kX, kY)};
    };
    const std::vector<bool> none(5, false), all(5, true);
    EXPECT_EQ(placeable(63, *dock), none) << "the class byte clear: the slope refuses";
    EXPECT_EQ(placeable(60, *mHouse), none);
    dock->mDbByte593 = 1;
    ASSERT_TRUE(dock->IgnoresSlope());
    EXPECT_EQ(placeable(63, *dock), all);
    EXPECT_EQ(placeable(60, *mHouse), none) << "a land building on the same slope";
    // The rest of the test still holds for it: terrain, a unit in the way.
    const uint32_t terrain = mMap->GetTileAt(kX, kY)->GetTerrainKind();
    dock->mTerrainPassable[terrain] = 0;
    EXPECT_EQ(placeable(63, *dock), none);
    dock->mTerrainPassable[terrain] = 1;
    Make(mSoldier, 0.0f, 0.0f, 1);
    EXPECT_FALSE(ZVUUIsTilePlaceable(Player(0), 63, kX, kY, false, 0, true));
    EXPECT_FALSE(ZVUUIsBuildingPlaceable(*dock, Player(0), kX, kY));
}

namespace {

// Free placement keeps a spaced class's unit from the units around it by
// the mean of the two classes' radii, unless the other class is one the
// class admits beside it or both share the exemption; a building is not
// spaced, nor a class whose spacing is off.
TEST_F(TilePlacement, FreePlacementKeepsASpacedClassFromTheUnitsAroundIt)
{
    mListInGrid = true;
    ZVUnitClass* post = MakeClass(64, 5);
    post->mTerrainPassable.fill(1);
    ASSERT_TRUE(ZVRegisterUnitClass(post));
    constexpr uint32_t kAdmitted = 7, kExempt = 421;
    for (ZVUnitClass* c : {mSoldier, post, mHouse}) {
        c->mInnerRadius = 1.0f;
        c->mUnitSetBits.Resize(512, false);
    }
    const GE3DPoint at(kOrigin, kOrigin, 0.0f);
    struct Case {
        const char* what;
        int32_t classId;
        float neighbourDx;
        int32_t mode, admittedSet;
        bool postAdmitted, bothExempt, clear;
    };
    const Case cases[] = {
        {"a post a tile away, within the mean radii", 62, 1.0f, 1, -1, false, false, false},
        {"the spacing off", 62, 1.0f, 0, -1, false, false, true},
        {"a post two tiles away", 62, 2.0f, 1, -1, false, false, true},
        {"a post of a class admitted beside it", 62, 1.0f, 1, int32_t(kAdmitted), true, false, true},
        {"a post of a class of another set", 62, 1.0f, 1, int32_t(kAdmitted), false, false, false},
        {"both classes exempt", 62, 1.0f, 1, -1, false, true, true},
        {"a building", 60, 1.0f, 1, -1, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVUnitClass* placed = ZVGetUnitClass(c.classId);
        ZVUUClassSpacing* spacing = ZVUUGetClassSpacing(c.classId);
        ASSERT_NE(spacing, nullptr);
        spacing->mMode = c.mode;
        spacing->mNeighbourSet = c.admittedSet;
        if (c.postAdmitted) post->mUnitSetBits.Set(kAdmitted);
        else post->mUnitSetBits.Clear(kAdmitted);
        for (ZVUnitClass* k : {placed, post}) {
            if (c.bothExempt) k->mUnitSetBits.Set(kExempt);
            else k->mUnitSetBits.Clear(kExempt);
        }
        ZVComplexUnit* neighbour = Make(post, c.neighbourDx, 0.0f, 1);
        EXPECT_EQ(ZVUUCheckTilePlacementFree(Player(0), c.classId, at, kX, kY), c.clear);
        ZVGetUnitGrid().RemoveUnit(*neighbour);
        post->RemoveFromTile(*neighbour);
        *spacing = ZVUUClassSpacing();
    }
}

} // namespace
