// Projectiles: the launch node after a change of animation, scatter at the
// map's edge and which units a flying shot may run into.
#include <gtest/gtest.h>

#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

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
