// The farm search around a farmer or a building: the pattern of steps
// around a tile, and the farms it takes ring by ring around the footprint
// (own, on the map, alive; free ones with food left when asked).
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

TEST_F(FarmSearch, TakesTheFirstOwnLivingFarmRingByRingAndGoesOnFromThere)
{
    ZVUnitClass* farmKind = Farm(60);
    ZVUnitClass* villager = MakeClass(61, 5);
    ZVComplexUnit* farmer = Make(villager, 0, 0, 1);
    ZVComplexUnit* enemyFarm = Make(farmKind, 0, -1, 2); // ring 1
    ZVComplexUnit* deadFarm = Make(farmKind, 1, -1, 1);  // ring 1
    deadFarm->mHitPoints = 0;
    ZVComplexUnit* busy = Make(farmKind, 2, 0, 1);       // ring 2, finished, a farmer on it
    busy->mConstructionComplete = 1;
    busy->mResourceAmount = 50;
    ZVComplexUnit* spent = Make(farmKind, 0, 2, 1);      // ring 2, finished, nothing left
    spent->mConstructionComplete = 1;
    spent->mResourceAmount = 0;
    ZVComplexUnit* building = Make(farmKind, -3, 0, 1);  // ring 3, unfinished, a builder at it
    building->mConstructionComplete = 0;
    building->mWorkersAtWork = 1;
    ZVComplexUnit* idle = Make(farmKind, 0, -4, 1);      // ring 4, unfinished, no builder
    idle->mConstructionComplete = 0;
    ZVComplexUnit* ready = Make(farmKind, 5, 5, 1);      // ring 5's corner, finished, food left
    ready->mConstructionComplete = 1;
    ready->mResourceAmount = 50;
    ZVComplexUnit* far = Make(farmKind, -9, 0, 1);       // ring 9, beyond the reach
    far->mConstructionComplete = 0;
    (void)enemyFarm;
    gWorld.AddGatherer(busy);

    struct Case {
        const char* what;
        bool freeOnly;
        int32_t from;
        ZVComplexUnit* found;
        int32_t next;
    } cases[] = {
        {"any farm", false, 1, busy, 3},
        {"any farm from ring 0", false, 0, busy, 3},
        {"going on: the rest of a ring is passed by", false, 3, building, 4},
        {"free farms only", true, 1, idle, 5},
        {"a finished free farm", true, 5, ready, 6},
        {"nothing within the reach", true, 6, nullptr, 9},
    };
    for (const Case& c : cases) {
        int32_t ring = c.from;
        EXPECT_EQ(ZVUUFindFarmNear(*farmer, c.freeOnly, ring), c.found) << c.what;
        EXPECT_EQ(ring, c.next) << c.what;
    }
    gWorld.RemoveGatherer(busy);
    int32_t ring = 1;
    EXPECT_EQ(ZVUUFindFarmNear(*farmer, true, ring), busy) << "its farmer left";
}

// Around a building the rings start at its sides: a farm beside its far
// side is in the first ring, as one beside its corner tile is.
TEST_F(FarmSearch, TheRingsGoAroundTheWholeFootprint)
{
    ZVUnitClass* farmKind = Farm(60);
    ZVUnitClass* grower = MakeClass(62, 2);
    grower->mTileSize = 4;
    ZVComplexUnit* centre = Make(grower, 0, 0, 1);
    ZVComplexUnit* beyondFarSide = Make(farmKind, 4, 2, 1);
    ZVComplexUnit* twoOff = Make(farmKind, -2, 1, 1);
    for (ZVComplexUnit* f : {beyondFarSide, twoOff}) {
        f->mConstructionComplete = 1;
        f->mResourceAmount = 50;
    }
    int32_t ring = 1;
    EXPECT_EQ(ZVUUFindFarmNear(*centre, true, ring), beyondFarSide);
    EXPECT_EQ(ring, 2);
    EXPECT_EQ(ZVUUFindFarmNear(*centre, true, ring), twoOff);
    EXPECT_EQ(ring, 3);
    // The ring a farm is found on is the ring its tile lies on.
    EXPECT_EQ(ZVUUGetFarmSearchRing(*centre, beyondFarSide->GetTileX(), beyondFarSide->GetTileY()), 1);
    EXPECT_EQ(ZVUUGetFarmSearchRing(*centre, twoOff->GetTileX(), twoOff->GetTileY()), 2);
    // The free farms around it: one a ring, nearest first.
    EXPECT_EQ(ZVUUListFreeFarmsAround(*centre), (std::vector<ZVComplexUnit*>{beyondFarSide, twoOff}));
}
