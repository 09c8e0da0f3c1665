// The farm search around a farmer: the pattern of steps around its tile and
// the farms it takes (own, on the map, alive; free ones when asked).
#include <gtest/gtest.h>

#include <climits>

#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

class FarmSearch : public CombatFixture {
protected:
    void TearDown() override
    {
        ZVReleaseUnitClasses();
        CombatFixture::TearDown();
    }
    ZVUnitClass* Farm(int32_t id)
    {
        ZVUnitClass* c = MakeClass(id, 2);
        c->mClassFlags.Set(53);
        return c;
    }
};

} // namespace

TEST_F(FarmSearch, StepsWalkTheRingsFromTheSouthWestCorner)
{
    struct Case {
        int32_t step, dx, dy;
    } cases[] = {
        {0, 0, 0}, {-3, 0, 0}, {1, -1, -1}, {2, 0, -1}, {3, 1, -1}, {4, 1, 0}, {5, 1, 1},
        {6, 0, 1}, {7, -1, 1}, {8, -1, 0}, {9, -2, -2}, {13, 2, -2}, {24, -2, -1},
    };
    for (const Case& c : cases) {
        const ZVTilePoint t = ZVUUGetSearchStepTile(10, 10, c.step);
        EXPECT_EQ(t.x, 10 + c.dx) << c.step;
        EXPECT_EQ(t.y, 10 + c.dy) << c.step;
    }
    // Far steps stay on their ring's square.
    const ZVTilePoint far = ZVUUGetSearchStepTile(0, 0, INT32_MAX);
    EXPECT_EQ(std::max(std::abs(far.x), std::abs(far.y)), 23170);

    // Eight steps unless the farm class is wider than three tiles.
    EXPECT_EQ(ZVUUGetSearchStepCount(), 8);
    ZVUnitClass* farm = Farm(52);
    ASSERT_TRUE(ZVRegisterUnitClass(farm));
    farm->mTileSize = 3;
    EXPECT_EQ(ZVUUGetSearchStepCount(), 8);
    farm->mTileSize = 5;
    EXPECT_EQ(ZVUUGetSearchStepCount(), 24);
}

TEST_F(FarmSearch, TakesTheFirstOwnLivingFarmAndGoesOnFromThere)
{
    ZVUnitClass* farmKind = Farm(60);
    ZVUnitClass* villager = MakeClass(61, 5);
    ZVComplexUnit* farmer = Make(villager, 0, 0, 1);
    ZVComplexUnit* enemyFarm = Make(farmKind, 0, -1, 2); // step 2
    ZVComplexUnit* deadFarm = Make(farmKind, 1, -1, 1);  // step 3
    deadFarm->mHitPoints = 0;
    ZVComplexUnit* busy = Make(farmKind, 1, 1, 1);       // step 5, finished, a farmer on it
    busy->mConstructionComplete = 1;
    ZVComplexUnit* building = Make(farmKind, 0, 1, 1);   // step 6, unfinished, a builder at it
    building->mConstructionComplete = 0;
    building->mWorkersAtWork = 1;
    ZVComplexUnit* idle = Make(farmKind, -1, 0, 1);      // step 8, unfinished, no builder
    idle->mConstructionComplete = 0;
    (void)enemyFarm;
    gWorld.AddGatherer(busy);

    struct Case {
        const char* what;
        bool freeOnly;
        int32_t from;
        ZVComplexUnit* found;
        int32_t next;
    } cases[] = {
        {"any farm", false, 1, busy, 6},
        {"any farm from step 0", false, 0, busy, 6},
        {"going on", false, 6, building, 7},
        {"free farms only", true, 1, idle, 9},
        {"nothing left", true, 9, nullptr, 9},
    };
    for (const Case& c : cases) {
        int32_t step = c.from;
        EXPECT_EQ(ZVUUFindFarmNear(*farmer, c.freeOnly, step), c.found) << c.what;
        EXPECT_EQ(step, c.next) << c.what;
    }
    gWorld.RemoveGatherer(busy);
    int32_t step = 1;
    EXPECT_EQ(ZVUUFindFarmNear(*farmer, true, step), busy) << "its farmer left";
}
