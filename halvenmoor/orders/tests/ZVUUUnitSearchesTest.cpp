// The square rings with wall-closed corners, the nearest footprint tile and
// the own drop-off buildings around a unit.
#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

class UnitSearches : public CombatFixture {};

TEST_F(UnitSearches, ASquaresCornerClosedByWallsOnBothSidesIsLeftOut)
{
    ZVUnitClass* wall = MakeClass(30, 2);
    wall->mClassFlags.Set(26);
    // Walls beside the corner left of and below the 2 x 2 square.
    Make(wall, -1.0f, 0.0f, 0);
    Make(wall, 0.0f, -1.0f, 0);
    const int32_t x = int32_t(kOrigin), y = int32_t(kOrigin);
    const ZVTilePoint closed(x - 1, y - 1);
    ZVTileList ring;
    ZVUUAppendTilesAroundSquareWithCorners(false, x, y, 2, ring, false);
    EXPECT_EQ(ring.size(), 11u);
    EXPECT_EQ(std::count(ring.begin(), ring.end(), closed), 0);
    ZVUUAppendTilesAroundSquareWithCorners(true, x, y, 2, ring, false);
    EXPECT_EQ(ring.size(), 12u);
    ZVUUAppendTilesAroundSquareWithCorners(true, x, y, 2, ring, true);
    EXPECT_EQ(ring.size(), 24u);
    ZVUUListTilesAroundSquareWithCorners(false, x, y, 2, ring);
    EXPECT_EQ(ring, (ZVTileList{{x - 1, y + 2}, {x + 2, y - 1}, {x + 2, y + 2}}));
    // One wall does not close a corner, and tiles off the map never do.
    EXPECT_TRUE(ZVUUTileWallPairClosed(x - 1, y, x, y - 1));
    EXPECT_FALSE(ZVUUTileWallPairClosed(x - 1, y, x + 5, y));
    EXPECT_FALSE(ZVUUTileWallPairClosed(-1, y, x, y - 1));
    EXPECT_FALSE(ZVUUTileWallPairClosed(x - 1, y, x, -1));
}

TEST_F(UnitSearches, TheNearestFootprintTileOfALargeUnitAndTheOwnTileOfASmallOne)
{
    ZVUnitClass* large = MakeClass(31, 2);
    large->mTileSize = 3;
    ZVUnitClass* small = MakeClass(32, 1);
    small->mTileSize = 1;
    ZVComplexUnit* building = Make(large, 0.0f, 0.0f, 0);
    ZVComplexUnit* soldier = Make(small, 5.0f, 5.0f, 0);
    const int32_t x = building->GetTileX(), y = building->GetTileY();
    struct Case {
        int32_t px, py, tileX, tileY;
    };
    const Case cases[] = {
        {x + 10, y + 1, x + 2, y + 1},
        {x - 4, y - 4, x, y},
        {x + 1, y + 1, x + 1, y + 1},
        {x + 1, y + 9, x + 1, y + 2},
    };
    for (const Case& c : cases) {
        int32_t outX = -1, outY = -1;
        const float d = ZVUUGetNearestFootprintTile(*building, c.px, c.py, outX, outY);
        EXPECT_EQ(outX, c.tileX) << c.px << "," << c.py;
        EXPECT_EQ(outY, c.tileY) << c.px << "," << c.py;
        const float z = mMap->GetTerrainMesh()->GetMeshZ(float(outX), float(outY));
        const float dx = float(outX - c.px), dy = float(outY - c.py);
        EXPECT_FLOAT_EQ(d, dx * dx + dy * dy + z * z);
    }
    int32_t outX = -1, outY = -1;
    EXPECT_FLOAT_EQ(ZVUUGetNearestFootprintTileToPoint(*soldier, GE3DPoint(0.0f, 0.0f, 2.0f), outX, outY),
                    float(soldier->GetTileX() * soldier->GetTileX() + soldier->GetTileY() * soldier->GetTileY() + 4));
    EXPECT_EQ(outX, soldier->GetTileX());
    const float dx = building->mLocation.GetX() - soldier->mLocation.GetX();
    const float dy = building->mLocation.GetY() - soldier->mLocation.GetY();
    EXPECT_FLOAT_EQ(ZVUUDistanceSquaredBetweenUnits(*building, *soldier), dx * dx + dy * dy);
    EXPECT_GT(dx * dx + dy * dy, 0.0f);
}

// The farm-growing buildings a farm belongs to are those whose farm search
// reaches it: from the sides of a wide building's footprint, not from the
// one tile it is listed on, so every place it plants a farm on counts.
TEST_F(UnitSearches, AFarmBelongsToTheBuildingsWhoseFarmSearchReachesIt)
{
    ZVUnitClass* grower = MakeClass(33, 2);
    grower->mClassFlags.Set(55);
    grower->mTileSize = 4;
    ZVUnitClass* farmKind = MakeClass(34, 2);
    farmKind->mClassFlags.Set(53);
    farmKind->mTileSize = 1;
    const int32_t reach = ZVUUGetSearchStepCount();
    ASSERT_EQ(reach, 8);
    // Each building is also its player's unit, as in the game.
    std::vector<ZVComplexUnit*> listed;
    const auto owned = [&](ZVComplexUnit* u, uint32_t p) {
        mPlayers[p]->AddUnit(*u, true);
        listed.push_back(u);
        return u;
    };
    // Places counted from the centre's corner tile (the fixture's map is a
    // diamond: this keeps them on it).
    constexpr float ox = 2.0f, oy = 2.0f;
    ZVComplexUnit* centre = owned(Make(grower, ox, oy, 0), 0);
    ZVComplexUnit* theirs = owned(Make(grower, ox - 6.0f, oy + 6.0f, 1), 1);
    const auto scan = [&](float x, float y, uint32_t owner) {
        ZVComplexUnit* farm = Make(farmKind, ox + x, oy + y, owner);
        EXPECT_NE(farm->GetTile(), nullptr);
        std::vector<ZVComplexUnit*> found;
        const bool any = ZVUUScanSurroundingTiles(*farm, found);
        EXPECT_EQ(any, !found.empty());
        farm->mHitPoints = 0;
        return found;
    };
    struct Case {
        const char* name;
        float x, y;
        uint32_t owner;
        std::vector<ZVComplexUnit*> found;
    };
    const Case cases[] = {
        // The eight places the centre plants on, its own side apart.
        {"beside the far side", 4.0f, 0.0f, 0, {centre}},
        {"beyond the far corner", 4.0f, 4.0f, 0, {centre}},
        {"beside the near side", -4.0f, 0.0f, 0, {centre}},
        {"beyond the corner tile", -4.0f, -4.0f, 0, {centre}},
        {"above", 0.0f, 4.0f, 0, {centre}},
        {"below, at the far corner", 4.0f, -4.0f, 0, {centre}},
        {"at the edge of the reach", -8.0f, 3.0f, 0, {centre}},
        {"beyond the reach", -9.0f, 0.0f, 0, {}},
        {"another player's farm", -7.0f, 5.0f, 1, {theirs}},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(c.x, c.y, c.owner), c.found) << c.name;
    // Between two buildings the nearer comes first; a dead one is none.
    ZVComplexUnit* other = owned(Make(grower, ox + 8.0f, oy + 8.0f, 0), 0);
    EXPECT_EQ(scan(6.0f, 6.0f, 0), (std::vector<ZVComplexUnit*>{other, centre}));
    ZVComplexUnit* dead = owned(Make(grower, ox + 8.0f, oy - 4.0f, 0), 0);
    dead->mHitPoints = 0;
    EXPECT_EQ(scan(7.0f, -5.0f, 0), std::vector<ZVComplexUnit*>{centre});
    // A building finds itself; the farm search's rings are the measure.
    std::vector<ZVComplexUnit*> found;
    EXPECT_TRUE(ZVUUScanSurroundingTiles(*centre, found));
    EXPECT_EQ(found, (std::vector<ZVComplexUnit*>{centre, other}));
    const int32_t x = centre->GetTileX(), y = centre->GetTileY();
    EXPECT_EQ(ZVUUGetFarmSearchRing(*centre, x + 3, y + 3), 0);
    EXPECT_EQ(ZVUUGetFarmSearchRing(*centre, x + 4, y - 1), 1);
    EXPECT_EQ(ZVUUGetFarmSearchRing(*centre, x - 4, y + 2), 4);
    EXPECT_EQ(ZVUUGetFarmSearchRing(*centre, x + 1, y + 9), 6);
    // Off the map before the players let go of them.
    for (ZVComplexUnit* u : listed) u->GetClass()->RemoveFromTile(*u);
    for (auto& p : mPlayers) p->ReleaseUnits();
}

} // namespace

namespace {

// A new attack target around a tile: who may be taken on, in grid order.
class TargetAroundTile : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        ZVGetUnitGrid().Reset(int32_t(mMap->GetWidth()), int32_t(mMap->GetWidth()), 8);
        ZVGetTargetingHooks().mFollowsVisibilityRules = [](const RTSPlayer*) { return false; };
        mSoldier = MakeClass(400, 5);
        mAttacker = At(mSoldier, 10, 10, 1);
        mOldTarget = At(mSoldier, 20, 20, 2);
    }
    void TearDown() override
    {
        ZVGetTargetAroundTileHooks() = ZVUUTargetAroundTileHooks();
        ZVGetTargetingHooks() = ZVTargetingHooks();
        ZVGetUnitGrid().Reset(0, 0, 1);
        CombatFixture::TearDown();
    }
    ZVComplexUnit* At(ZVUnitClass* c, int32_t x, int32_t y, uint32_t player)
    {
        ZVComplexUnit* u = Make(c, float(x), float(y), player);
        ZVGetUnitGrid().AddUnit(*u);
        return u;
    }
    // The target the goal holds after a search around (11, 10), radius 1
    // (tiles counted, as At counts them, from the map's middle region).
    const ZVComplexUnit* Search(bool expectFound, bool skipKindTest = false)
    {
        ZVUGAttackUnit goal(mAttacker, mOldTarget, false);
        AcceptAll screen;
        EXPECT_EQ(ZVUUSearchUnitsAroundTile(screen, goal, *mAttacker, kTile + 11, kTile + 10, 1, skipKindTest, false), expectFound);
        return goal.GetTarget();
    }
    static constexpr int32_t kTile = int32_t(kOrigin);
    struct AcceptAll : ZVUUUnitFilter {
        bool Accepts(const ZVComplexUnit&) const override { return true; }
    };
    ZVUnitClass* mSoldier = nullptr;
    ZVComplexUnit* mAttacker = nullptr;
    ZVComplexUnit* mOldTarget = nullptr;
};

TEST_F(TargetAroundTile, AnEnemyInTheSquareIsTakenOnAndOwnUnitsOnlyUnderAForcedAttack)
{
    ZVComplexUnit* friendly = At(mSoldier, 12, 11, 1);
    At(mSoldier, 13, 10, 2); // one tile outside the square
    EXPECT_EQ(Search(false), mOldTarget);

    // Told to attack, the attacker takes on its own side too, never itself
    // (it stands in the square as well).
    ZVGetTargetAroundTileHooks().mForceAttackCount = [](const ZVComplexUnit&) { return 1; };
    EXPECT_EQ(Search(true), friendly);
    ZVGetTargetAroundTileHooks().mForceAttackCount = nullptr;

    ZVComplexUnit* enemy = At(mSoldier, 12, 9, 2);
    EXPECT_EQ(Search(true), enemy);
}

TEST_F(TargetAroundTile, EachReasonToPassOverTheOnlyEnemyLeavesTheTargetAsItWas)
{
    ZVComplexUnit* enemy = At(mSoldier, 11, 11, 2);
    static const ZVComplexUnit* sEnemy = nullptr;
    sEnemy = enemy;
    using Hooks = ZVUUTargetAroundTileHooks;
    const struct {
        const char* what;
        void (*install)(Hooks&);
    } cases[] = {
        {"mounted", [](Hooks& h) { h.mIsMounted = [](const ZVComplexUnit& u) { return &u == sEnemy; }; }},
        {"at work", [](Hooks& h) { h.mHasWorkFlag = [](const ZVComplexUnit& u) { return &u == sEnemy; }; }},
        {"an untargetable part",
         [](Hooks& h) {
             h.mIsUntargetablePart = [](const ZVUnitClass&, const ZVComplexUnit& u) { return &u == sEnemy; };
         }},
        {"beyond the attacker's means",
         [](Hooks& h) { h.mCanAttack = [](const ZVComplexUnit&, const ZVComplexUnit&) { return false; }; }},
        {"a tech-tree node of kind 6",
         [](Hooks& h) { h.mTechNodeKind = [](const RTSPlayer*, const ZVUnitClass&) { return 6; }; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZVGetTargetAroundTileHooks() = Hooks();
        c.install(ZVGetTargetAroundTileHooks());
        EXPECT_EQ(Search(false), mOldTarget);
    }
    // The node kind is not asked when the caller skips it.
    EXPECT_EQ(Search(true, true), enemy);

    ZVGetTargetAroundTileHooks() = Hooks();
    mAttacker->RememberUnreachable(*enemy);
    EXPECT_EQ(Search(false), mOldTarget);
}

TEST_F(TargetAroundTile, NatureThatDoesNotAttackIsPassedOver)
{
    ZVComplexUnit* wolf = At(mSoldier, 10, 11, 2);
    mPlayers[2]->SetPlayerNumber(0);
    EXPECT_EQ(Search(false), mOldTarget);
    mPlayers[2]->SetPlayerNumber(3);
    EXPECT_EQ(Search(true), wolf);
}

} // namespace
