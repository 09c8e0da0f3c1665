// Projectiles: the launch node after a change of animation, scatter at the
// map's edge, which units a flying shot may run into, and a shot's own
// flight: its launch, the ground, water and unit tests and the hit.
#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/simulation/ZVProjectileFlight.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

struct ShotLog {
    uint32_t mNodes = 0;
    std::vector<int32_t> mIndexAtFire;
    ZVComplexUnit* mTarget = nullptr;
};
ShotLog gShots;

class ProjectileTest : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        gShots = ShotLog();
        ZVWeaponServices& w = ZVGetWeaponServices();
        w.mGetLaunchNodeCount = [](const ZVComplexUnit&) { return gShots.mNodes; };
        w.mGetShotTarget = [](const ZVComplexUnit&) { return gShots.mTarget; };
        w.mFireProjectile = [](ZVComplexUnit& u, ZVUnitClass&, ZVComplexUnit*, const GE3DPoint&, int32_t, bool) {
            gShots.mIndexAtFire.push_back(u.mCombat.mLaunchNodeIndex);
        };
    }
};

TEST_F(ProjectileTest, FiringAfterAChangeToFewerLaunchNodesStaysInRange)
{
    ZVUnitClass* stone = MakeRegistered(60, 9, 1);
    ZVUnitClass* catapult = MakeRegistered(61, 5, 100);
    catapult->mProjectileClass = stone;
    stone->Reference(); // a link holds a reference
    ZVComplexUnit* shooter = Make(catapult, 0, 0, 0);
    gShots.mTarget = Make(catapult, 6, 0, 1);
    // Four nodes in the last animation: the index stands at 3.
    shooter->mCombat.mLaunchNodeIndex = 3;
    gShots.mNodes = 2;
    for (int i = 0; i < 3; ++i) {
        shooter->mCombat.mReloadTimer = 0;
        catapult->ResolveAttack(*shooter, 0);
    }
    EXPECT_EQ(gShots.mIndexAtFire, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(shooter->mCombat.mLaunchNodeIndex, 0);
}

TEST_F(ProjectileTest, ScatterAtTheMapsEdgeNeverLandsOffTheMap)
{
    // The first tile of a row near the map's corner: most draws around it
    // fall off the map, some on it.
    const int32_t width = int32_t(mMap->GetWidth());
    int32_t edge = -1, row = 0;
    for (; row < width && edge < 0; ++row)
        for (int32_t x = 0; x < width && edge < 0; ++x)
            if (mMap->GetTileAt(x, row) != nullptr) edge = x;
    --row;
    ASSERT_GE(edge, 0);
    int taken = 0;
    for (unsigned long seed = 1; seed <= 300; ++seed) {
        mRandom.SetSeed(seed);
        GE3DPoint aim(float(edge), float(row), 0.0f);
        if (ZVUnitClass::ScatterAimPoint(aim, 6)) {
            ++taken;
            const int32_t x = ZVComplexUnit::TileOf(aim.GetX()), y = ZVComplexUnit::TileOf(aim.GetY());
            ASSERT_GE(x, 0) << seed;
            ASSERT_GE(y, 0) << seed;
            EXPECT_NE(mMap->GetTileAt(x, y), nullptr) << seed;
        } else {
            EXPECT_FLOAT_EQ(aim.GetX(), float(edge));
        }
    }
    // In the middle of the map every draw is on a tile.
    mRandom.SetSeed(5);
    GE3DPoint middle(20.0f, 20.0f, 0.0f);
    EXPECT_TRUE(ZVUnitClass::ScatterAimPoint(middle, 2));
    EXPECT_LE(std::abs(middle.GetX() - 20.0f), 2.0f);
    EXPECT_GT(taken, 0);
}

TEST_F(ProjectileTest, OnlyScatteredShotsBombsAndSiegeStonesHitBuildings)
{
    ZVUnitClass* arrow = MakeRegistered(70, 9, 1);
    ZVUnitClass* bomb = MakeRegistered(71, 11, 1);
    ZVUnitClass* siege = MakeRegistered(797, 9, 1);
    ZVUnitClass* archer = MakeRegistered(72, 5, 40);
    ZVUnitClass* house = MakeRegistered(73, 2, 300);
    house->mTileSize = 3;
    ZVComplexUnit* launcher = Make(archer, 0, 0, 0);
    ZVComplexUnit* enemyHouse = Make(house, 5, 5, 1);
    ZVComplexUnit* ownHouse = Make(house, -5, -5, 0);
    ZVComplexUnit* enemy = Make(archer, 3, 0, 1);
    struct Case {
        const char* name;
        ZVUnitClass* projectile;
        ZVComplexUnit* unit;
        bool scatters, hits;
    };
    const Case cases[] = {
        {"an arrow passes a building", arrow, enemyHouse, false, false},
        {"a scattered shot hits it", arrow, enemyHouse, true, true},
        {"a bomb hits it", bomb, enemyHouse, false, true},
        {"a siege stone hits it", siege, enemyHouse, false, true},
        {"an arrow hits an enemy", arrow, enemy, false, true},
        {"nothing hits its own side", bomb, ownHouse, true, false},
        {"nothing hits the launcher", arrow, launcher, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVUnitClass::CanProjectileHit(*c.projectile, launcher, *c.unit, c.scatters), c.hits) << c.name;
    enemy->mHitPoints = 0;
    EXPECT_FALSE(ZVUnitClass::CanProjectileHit(*arrow, launcher, *enemy, false));
}

} // namespace

namespace {

// The shots' own flight: the launch, the tests that end it and the hit.
class ShotFlight : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        SetTables(100, 100);
        // A shot's hit takes the target of its attack goal.
        ZVGetWeaponServices().mGetShotTarget = [](const ZVComplexUnit& u) {
            return ZVGetGoalTargetUnit(u.GetCurrentGoal());
        };
        mStone = MakeClass(62, 9, 1);
        mStone->mAcceleration = 9.8f;
        mStone->mMaxVelocity = 9.0f;
        mBombClass = MakeClass(63, 11, 1);
        mCatapult = MakeClass(64, 5, 100);
        Stats(mCatapult).mAttack = 30.0f;
        Stats(mStone).mAttack = 30.0f;
        mCatapult->mRange = 8.0f;
        Stats(mCatapult).mRangeFactor = 1.0f;
        mHouse = MakeClass(65, 2, 500);
        mHouse->mTileSize = 3;
        mHouse->mClassFlags.Set(12); // of a family the stones hurt
        mShooter = Make(mCatapult, 0, 0, 0);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) {
            u->StopAllGoals();
            u->mCreator.Set(nullptr);
        }
        ZVGetMissileServices() = ZVMissileServices();
        EconomyFixture::TearDown();
    }
    ZVComplexUnit* Shot(ZVUnitClass* c, float x, float y, float z)
    {
        ZVComplexUnit* s = Make(c, x, y, 0, z);
        s->mCreator.Set(mShooter);
        s->mProjectileStart = GE3DPoint(x + kOrigin, y + kOrigin, z);
        return s;
    }
    float Ground(float x, float y) const
    {
        GE3DPoint p(x + kOrigin, y + kOrigin, 0.0f);
        mMap->SnapPointToTerrain(p);
        return p.GetZ();
    }
    static ZVComplexUnit* AttackTarget(const ZVComplexUnit* u)
    {
        const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u->GetCurrentGoal());
        return attack != nullptr ? attack->GetTarget() : nullptr;
    }
    static const ZVUCProjectile& Of(const ZVComplexUnit* u) { return dynamic_cast<const ZVUCProjectile&>(*u->GetClass()); }

    ZVUnitClass *mStone = nullptr, *mBombClass = nullptr, *mCatapult = nullptr, *mHouse = nullptr;
    ZVComplexUnit* mShooter = nullptr;
};

TEST_F(ShotFlight, ALaunchAimsAtThePointAndStartsTheClock)
{
    ZVComplexUnit* s = Shot(mStone, 0, 0, 0.5f);
    s->mFlightTime = 700;
    const GE3DPoint target(kOrigin, kOrigin + 6.0f, 0.0f);
    EXPECT_TRUE(Of(s).Launch(*s, target));
    EXPECT_EQ(s->mFlightTime, 0);
    EXPECT_NEAR(s->mOrientation.GetYaw(), 0.0f, 1e-6f) << "yaw 0 points along +y";
    EXPECT_GT(s->mOrientation.GetPitch(), 0.0f);
    EXPECT_LT(s->mOrientation.GetPitch(), 0.7853982f) << "the low root of a shot that does not lob";
    EXPECT_FLOAT_EQ(s->mProjectileStart.GetX(), kOrigin);
    // Out of reach: no solution, the shot still goes the right way.
    ZVComplexUnit* far = Shot(mStone, 0, 0, 0.5f);
    EXPECT_FALSE(Of(far).Launch(*far, GE3DPoint(kOrigin + 500.0f, kOrigin, 0.0f)));
    EXPECT_NEAR(far->mOrientation.GetYaw(), -1.5707964f, 1e-5f);
    // The clock runs by the tick, at least 1 ms.
    mStone->Update(*s, 0);
    mStone->Update(*s, 40);
    EXPECT_EQ(s->mFlightTime, 41);
}

TEST_F(ShotFlight, ACatapultShotOnAThreeByThreeBuildingHitsIt)
{
    ZVComplexUnit* house = Make(mHouse, 4, 4, 1);
    const int32_t hitPoints = house->mHitPoints;
    // Over the footprint's far corner tile, not the building's own tile.
    ZVComplexUnit* s = Shot(mStone, 6, 6, Ground(6, 6) - 0.01f);
    s->mFlightTime = 1500;
    s->AssignGoal(new ZVUGAttackUnit(s, house, false), false, 0);
    const auto stop = ZVUCProjectile::GetProjectileConditionTest(8015);
    ASSERT_TRUE(stop(s, nullptr));
    ASSERT_EQ(gCombatLog.mDeferred, (std::vector<int32_t>{6007}));
    EXPECT_EQ(s->GetCurrentGoal()->GetType(), kzvGoalAttackUnit) << "it keeps its target";
    ZVUnitClass::GoToState(*s, 6007);
    EXPECT_LT(house->mHitPoints, hitPoints);
    EXPECT_EQ(s->mHitPoints, 0);
    EXPECT_EQ(s->GetStateCode(), 6003u) << "a shot at a unit without remains is dead at once";
    // Beside the footprint the shot strikes the ground instead.
    ZVComplexUnit* miss = Shot(mStone, 8, 4, Ground(8, 4) - 0.01f);
    miss->mFlightTime = 1500;
    miss->AssignGoal(new ZVUGAttackUnit(miss, house, false), false, 0);
    EXPECT_TRUE(Of(miss).HasHitGround(*miss));
    EXPECT_EQ(miss->GetCurrentGoal()->GetType(), kzvGoalAttackGround);
}

TEST_F(ShotFlight, HighShotsSpareTheGroundForASecondAndShotsSpareTheWater)
{
    struct Case {
        const char* name;
        bool bomb;
        float launchHeight;
        int32_t flown;
        bool hits;
    };
    const Case cases[] = {
        {"from low, at once", false, 0.5f, 10, true},
        {"from high, in the first second", false, 3.0f, 1000, false},
        {"from high, after it", false, 3.0f, 1001, true},
        {"a bomb, at once", true, 3.0f, 10, true},
    };
    float x = -6.0f;
    for (const Case& c : cases) {
        ZVComplexUnit* s = Shot(c.bomb ? mBombClass : mStone, x, 0, Ground(x, 0) - 0.01f);
        s->mProjectileStart.SetZ(c.launchHeight);
        s->mFlightTime = c.flown;
        EXPECT_EQ(Of(s).HasHitGround(*s), c.hits) << c.name;
        x += 2.0f;
    }
    // In the air nothing is hit.
    ZVComplexUnit* up = Shot(mStone, 2, 2, Ground(2, 2) + 1.0f);
    up->mFlightTime = 5000;
    EXPECT_FALSE(Of(up).HasHitGround(*up));
    // Water the shot may not cross: not in the first 1001 ms, then a strike
    // at the surface; a bomb at once.
    ZVComplexUnit* wet = Shot(mStone, -2, -4, -0.2f);
    const_cast<RTSTile*>(wet->GetTile())->SetTerrainKind(1, wet->GetTileX(), wet->GetTileY(), mMap.get());
    Stats(mStone).mMovementMask = 0;
    Stats(mBombClass).mMovementMask = 0;
    wet->mFlightTime = 1000;
    EXPECT_FALSE(Of(wet).HasHitWater(*wet));
    wet->mFlightTime = 1001;
    EXPECT_TRUE(Of(wet).HasHitWater(*wet));
    GE3DPoint at;
    wet->GetCurrentGoal()->GetTargetPoint(at);
    EXPECT_EQ(at.GetZ(), 0.0f);
    ZVComplexUnit* bomb = Shot(mBombClass, -2, -4, -0.2f);
    EXPECT_TRUE(Of(bomb).HasHitWater(*bomb));
}

TEST_F(ShotFlight, ARunIntoUnitBecomesTheTargetAndALostTargetIsReplaced)
{
    static ZVComplexUnit* sHit = nullptr;
    ZVComplexUnit* enemy = Make(mCatapult, 3, 0, 1);
    ZVComplexUnit* friendHouse = Make(mHouse, -6, -6, 0);
    ZVGetMissileServices().mFindHitUnit = [](const ZVComplexUnit&) { return sHit; };
    ZVComplexUnit* s = Shot(mStone, 3, 0, 5.0f);
    sHit = enemy;
    EXPECT_TRUE(ZVUCProjectile::HasHitUnit(*s));
    ASSERT_NE(AttackTarget(s), nullptr);
    EXPECT_EQ(AttackTarget(s), enemy);
    // No target for the shot (its own side's building): a hit, no new goal.
    ZVComplexUnit* t = Shot(mStone, -6, -6, 5.0f);
    sHit = friendHouse;
    EXPECT_TRUE(ZVUCProjectile::HasHitUnit(*t));
    EXPECT_EQ(t->GetCurrentGoal(), nullptr);
    sHit = nullptr;
    EXPECT_FALSE(ZVUCProjectile::HasHitUnit(*t));
    // The target died: the shot is sent at its tile's ground.
    enemy->mHitPoints = 0;
    EXPECT_TRUE(ZVUCProjectile::IsTargetNoLongerValid(*s));
    ZVUnitClass::GoToState(*s, 14000);
    ASSERT_NE(s->GetCurrentGoal(), nullptr);
    EXPECT_EQ(s->GetCurrentGoal()->GetType(), kzvGoalAttackGround);
}

} // namespace

namespace {

// A unit facing along +y: the narrow and wide facing tests, the firing arc
// of a full turn, the backwards-firing byte and a point on the unit.
TEST_F(ShotFlight, FacingTestsFollowTheArcAndTheBackwardsByte)
{
    ZVComplexUnit* u = Make(mCatapult, 0, 0, 0);
    const GE3DPoint at = u->GetPosition3D();
    auto point = [&](float degrees, float distance) {
        const float a = degrees * 0.017453292f;
        return GE3DPoint(at.GetX() - std::sin(a) * distance, at.GetY() + std::cos(a) * distance, at.GetZ());
    };
    struct Case {
        const char* name;
        float degrees;
        float arc;
        uint8_t backwards;
        bool narrow, wide;
    };
    const float turn = 6.2831855f;
    const Case cases[] = {
        {"straight ahead", 0.0f, 0.0f, 0, true, true},
        {"two degrees off", 2.0f, 0.0f, 0, true, true},
        {"eight degrees off: wide only (an arc of 0 is 20 degrees)", 8.0f, 0.0f, 0, false, true},
        {"twelve degrees off", -12.0f, 0.0f, 0, false, false},
        {"beside, in a wide arc", 80.0f, 3.0f, 0, false, true},
        {"behind", 180.0f, 0.0f, 0, false, false},
        {"behind, firing backwards", 180.0f, 0.0f, 1, true, true},
        {"anywhere with a full turn", 135.0f, turn, 0, true, true},
    };
    for (const Case& c : cases) {
        mCatapult->mFiringArc = c.arc;
        mCatapult->mCanFireBackwards = c.backwards;
        EXPECT_EQ(mCatapult->IsFacingPoint(*u, point(c.degrees, 5.0f), false), c.narrow) << c.name;
        EXPECT_EQ(mCatapult->IsFacingPoint(*u, point(c.degrees, 5.0f), true), c.wide) << c.name;
    }
    mCatapult->mFiringArc = 0.0f;
    mCatapult->mCanFireBackwards = 0;
    EXPECT_TRUE(mCatapult->IsFacingPoint(*u, point(90.0f, 0.001f), false)) << "a point on the unit";
    ZVComplexUnit* ahead = Make(mCatapult, 0, 6, 1);
    ZVComplexUnit* aside = Make(mCatapult, 6, 0, 1);
    EXPECT_TRUE(mCatapult->IsFacingUnit(*u, *ahead, false));
    EXPECT_FALSE(mCatapult->IsFacingUnit(*u, *aside, true));
}

// A shot runs into its target when it comes within the two sizes of it,
// into another enemy on its tile only through that unit's body along the
// way it came, never into its own side.
TEST_F(ShotFlight, AShotRunsIntoItsTargetFirstThenEnemiesAlongItsWay)
{
    ZVComplexUnit* target = Make(mCatapult, 4, 0, 1);
    ZVComplexUnit* s = Shot(mStone, 3.2f, 0, Ground(3.2f, 0) + 0.5f);
    ZVPreviousPosition(*s) = s->GetPosition3D();
    EXPECT_EQ(ZVUnitClass::FindCollidingUnit(*s), nullptr) << "no goal: nothing near on its tile";
    s->AssignGoal(new ZVUGAttackUnit(s, target, false), false, 0);
    EXPECT_EQ(ZVUnitClass::FindCollidingUnit(*s), target);
    // High above the target: out of reach.
    ZVComplexUnit* high = Shot(mStone, 3.8f, 0, Ground(3.8f, 0) + 6.0f);
    ZVPreviousPosition(*high) = high->GetPosition3D();
    high->AssignGoal(new ZVUGAttackUnit(high, target, false), false, 0);
    EXPECT_EQ(ZVUnitClass::FindCollidingUnit(*high), nullptr);
    // A shot aimed elsewhere crossed an enemy's tile this step: the enemy's
    // body lies on the way it came.
    ZVComplexUnit* enemy = Make(mCatapult, -4, 4, 1);
    ZVComplexUnit* crossing = Shot(mStone, -4, 4.3f, Ground(-4, 4.3f) + 0.3f);
    ZVPreviousPosition(*crossing) = GE3DPoint(kOrigin - 4.0f, kOrigin + 2.0f, Ground(-4, 2) + 0.3f);
    crossing->AssignGoal(new ZVUGAttackGround(GE3DPoint(kOrigin - 4.0f, kOrigin + 12.0f, 0.0f), false), false, 0);
    EXPECT_EQ(ZVUnitClass::FindCollidingUnit(*crossing), enemy);
    // Its own side's unit there is passed.
    ZVComplexUnit* own = Make(mCatapult, 8, 8, 0);
    ZVComplexUnit* past = Shot(mStone, 8, 8, Ground(8, 8) + 0.3f);
    ZVPreviousPosition(*past) = past->GetPosition3D();
    (void)own;
    EXPECT_EQ(ZVUnitClass::FindCollidingUnit(*past), nullptr);
}

} // namespace

namespace {

// A counted class link, as the loader makes them.
void Link(ZVUnitClass*& link, ZVUnitClass* to)
{
    to->Reference();
    link = to;
}

} // namespace

// Remains come for the unit's owner where it stood, on the ground there;
// a unit inside a container, one off the map or a missing class leaves
// nothing; flying remains leave the body as a launched unit.
TEST_F(ShotFlight, RemainsComeWhereTheUnitStoodOnTheGround)
{
    ZVUnitClass* rubble = MakeClass(70, 0, 1);
    ZVUnitClass* feathers = MakeClass(71, 9, 1);
    feathers->mMovementDomain = kzvDomainAir;
    feathers->mAcceleration = 9.8f;
    ZVComplexUnit* holder = Make(mHouse, 10, 10, 0);
    enum Where { kOnTheMap, kCarried, kOffTheMap };
    struct Case {
        const char* name;
        ZVUnitClass* remains;
        Where where;
        bool made;
    };
    const Case cases[] = {
        {"remains on the ground", rubble, kOnTheMap, true},
        {"no remains class", nullptr, kOnTheMap, false},
        {"inside a container", rubble, kCarried, false},
        {"off the map", rubble, kOffTheMap, false},
        {"flying remains are launched", feathers, kOnTheMap, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* dead = Make(mCatapult, 3.4f, 5.2f, 1, 1.5f);
        if (c.where == kCarried) dead->mHolder.Set(holder);
        if (c.where == kOffTheMap) {
            mCatapult->RemoveFromTile(*dead);
            dead->SetTilePosition(krtsNoTile, krtsNoTile);
        }
        const size_t before = gEconomy.mCreated.size();
        ZVComplexUnit* made = ZVUnitClass::SpawnRemains(*dead, c.remains);
        dead->mHolder.Set(nullptr);
        EXPECT_EQ(made != nullptr, c.made);
        EXPECT_EQ(gEconomy.mCreated.size(), before + (c.made ? 1u : 0u));
        if (made == nullptr) continue;
        EXPECT_EQ(made->GetClass(), c.remains);
        EXPECT_EQ(made->GetOwner(), dead->GetOwner());
        if (c.remains == rubble) {
            EXPECT_FLOAT_EQ(made->mLocation.GetX(), dead->mLocation.GetX());
            EXPECT_FLOAT_EQ(made->mLocation.GetY(), dead->mLocation.GetY());
        } else {
            ASSERT_NE(made->GetCurrentGoal(), nullptr);
            EXPECT_EQ(made->GetCurrentGoal()->GetType(), kzvGoalAttackGround) << "launched toward the death point";
        }
        made->StopAllGoals();
        made->mCreator.Set(nullptr);
    }
}

// A dying unit's class explosion goes off at the unit's tile, or at its
// transformation (at least 0.3 high) with class flag 36, or at its
// container's; it sets off at once toward that point. A class without one,
// or class 1875 unfinished or without status 25, makes none.
TEST_F(ShotFlight, ADeathExplosionGoesOffWhereTheUnitOrItsContainerIs)
{
    ZVUnitClass* blast = MakeClass(72, 9, 1);
    ZVUnitClass* bomber = MakeClass(73, 5, 50);
    ZVUnitClass* flat = MakeClass(74, 5, 50);
    ZVUnitClass* special = MakeClass(1875, 5, 50);
    for (ZVUnitClass* c : {bomber, flat, special}) Link(c->mAlternativeClass, blast);
    flat->mClassFlags.Set(36);
    ZVComplexUnit* holder = Make(mHouse, 12, 14, 0);
    struct Case {
        const char* name;
        ZVUnitClass* cls;
        bool carried, built, status25;
        bool made;
        float x, y, z; // where it goes off, from the origin
    };
    const Case cases[] = {
        {"at the unit's tile", bomber, false, true, false, true, 3.0f, 5.0f, 0.0f},
        {"at the transformation, raised", flat, false, true, false, true, 3.4f, 5.2f, 0.3f},
        {"at the container's tile", bomber, true, true, false, true, 12.0f, 14.0f, 0.0f},
        {"no explosion class", mCatapult, false, true, false, false, 0, 0, 0},
        {"class 1875 unfinished", special, false, false, true, false, 0, 0, 0},
        {"class 1875 without status 25", special, false, true, false, false, 0, 0, 0},
        {"class 1875 finished with status 25", special, false, true, true, true, 3.0f, 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* dying = Make(c.cls, 3.4f, 5.2f, 1);
        dying->mConstructionComplete = c.built ? 1 : 0;
        if (c.status25) dying->mFlags.Set(25);
        if (c.carried) dying->mHolder.Set(holder);
        ZVComplexUnit* boom = ZVUnitClass::SpawnDeathExplosion(*dying);
        dying->mHolder.Set(nullptr);
        ASSERT_EQ(boom != nullptr, c.made);
        if (boom == nullptr) continue;
        EXPECT_EQ(boom->GetClass(), blast);
        EXPECT_EQ(boom->GetOwner(), dying->GetOwner());
        EXPECT_EQ(boom->GetStateCode(), 10003u) << "it sets off at once";
        EXPECT_EQ(boom->mVelocity, 0.0f);
        EXPECT_NEAR(boom->mProjectileStart.GetX(), kOrigin + c.x, 1e-4f);
        EXPECT_NEAR(boom->mProjectileStart.GetY(), kOrigin + c.y, 1e-4f);
        EXPECT_NEAR(boom->mProjectileStart.GetZ(), c.z, 1e-4f);
        ASSERT_NE(boom->GetCurrentGoal(), nullptr);
        EXPECT_EQ(boom->GetCurrentGoal()->GetType(), kzvGoalAttackGround);
        GE3DPoint aim(0, 0, 0);
        boom->GetCurrentGoal()->GetTargetPoint(aim);
        EXPECT_NEAR(aim.GetX(), kOrigin + c.x, 1e-4f);
        boom->StopAllGoals();
    }
}

// The kill operation sets the explosion off, unless the death is told to
// spawn nothing or the unit is removed or replaced.
TEST_F(ShotFlight, AKilledUnitGoesOffWithItsClassExplosion)
{
    ZVUnitClass* blast = MakeClass(72, 9, 1);
    ZVUnitClass* bomber = MakeClass(73, 5, 50);
    Link(bomber->mAlternativeClass, blast);
    struct Case {
        const char* name;
        bool removed, replaced, noSpawn;
        size_t explosions;
    };
    const Case cases[] = {
        {"killed", false, false, false, 1},
        {"told to spawn nothing", false, false, true, 0},
        {"removed", true, false, false, 0},
        {"replaced", false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* dying = Make(bomber, 6, 6, 1);
        const size_t before = gEconomy.mCreated.size();
        dying->Die(true, c.removed, c.replaced, c.noSpawn, 0);
        size_t explosions = 0;
        for (size_t i = before; i < gEconomy.mCreated.size(); ++i)
            if (gEconomy.mCreated[i]->GetClass() == blast) {
                ++explosions;
                gEconomy.mCreated[i]->StopAllGoals();
            }
        EXPECT_EQ(explosions, c.explosions);
    }
}

// A shot that its hit kills (class flag 52) and that has related classes
// leaves its remains at the impact; one without related classes leaves none.
TEST_F(ShotFlight, AShotKilledByItsHitLeavesItsRemainsAtTheImpact)
{
    ZVUnitClass* crater = MakeClass(75, 0, 1);
    for (const bool related : {true, false}) {
        SCOPED_TRACE(related);
        ZVUnitClass* shell = MakeClass(related ? 76 : 77, 9, 1);
        shell->mAcceleration = 9.8f;
        shell->mClassFlags.Set(52);
        Link(shell->mRemainsClass, crater);
        if (related) shell->AddRelatedClass(crater);
        ZVComplexUnit* s = Shot(shell, 7, 3, Ground(7, 3));
        s->AssignGoal(new ZVUGAttackGround(GE3DPoint(kOrigin + 7, kOrigin + 3, Ground(7, 3)), false), false, 0);
        const size_t before = gEconomy.mCreated.size();
        ZVUnitClass::GoToState(*s, 6007);
        size_t craters = 0;
        for (size_t i = before; i < gEconomy.mCreated.size(); ++i) {
            const ZVComplexUnit* made = gEconomy.mCreated[i];
            if (made->GetClass() != crater) continue;
            ++craters;
            EXPECT_FLOAT_EQ(made->mLocation.GetX(), kOrigin + 7);
            EXPECT_FLOAT_EQ(made->mLocation.GetY(), kOrigin + 3);
        }
        EXPECT_EQ(craters, related ? 1u : 0u);
        s->StopAllGoals();
        s->mCreator.Set(nullptr);
    }
}
