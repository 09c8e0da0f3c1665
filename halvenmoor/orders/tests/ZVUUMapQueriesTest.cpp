// The shared map queries: footprint bounds, a tile's path-area key through
// open gates, and the reach test over the path sub-sectors, on a field the
// world's map analysis has classified.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "halvenmoor/orders/ZVUUMapQueries.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

constexpr int32_t kO = 20; // the fixture's origin tile

// Open land with water and with blocking units where the test puts them.
class BlockedField : public pathtest::Field {
public:
    explicit BlockedField(long w) : Field(w) {}
    bool GetBlockingUnit(std::uint32_t x, std::uint32_t y, BlockingUnit& unit) const override
    {
        const auto found = mBlocks.find({long(x), long(y)});
        if (found == mBlocks.end()) return false;
        unit = found->second;
        return true;
    }
    std::map<std::pair<long, long>, BlockingUnit> mBlocks;
};

class MapQueries : public CombatFixture {
protected:
    void TearDown() override
    {
        gPathManager.Reset();
        gPathManager.SetTerrainView(nullptr);
        gAIContinentManager.Clear();
        CombatFixture::TearDown();
    }
    void Analyze()
    {
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gAIContinentManager.Analyze(mField);
        gPathManager.SetTerrainView(&mField);
    }
    ZVUnitClass* Walker(int32_t id, float range)
    {
        ZVUnitClass* c = MakeClass(id, 5);
        c->mRange = range;
        c->mMaxVelocity = 2.0f;
        c->mTerrainPassable.fill(1);
        c->mTerrainPassable[kzvTerrainWater] = 0;
        Stats(c).mMovementMask = ~(1u << kzvTerrainWater);
        Stats(c).mMaxVelocity = 2.0f;
        Stats(c).mRangeFactor = 1.0f;
        return c;
    }
    BlockedField mField{48};
};

} // namespace

// The footprint square's corners, widened by the square at the third laid-
// out tile: a one-tile unit keeps its own square, a 2 x 2 one reaches one
// tile further east; placed with a heading, the square three lengths ahead.
TEST_F(MapQueries, FootprintBoundsTable)
{
    ZVUnitClass* single = MakeClass(40, 5);
    ZVUnitClass* house = MakeClass(41, 2);
    house->mTileSize = 2;
    ZVComplexUnit* soldier = Make(single, 0, 0, 1);
    ZVComplexUnit* home = Make(house, 4, 4, 1);
    struct Case {
        const char* what;
        ZVComplexUnit* unit;
        int32_t minX, maxX, minY, maxY;
    } cases[] = {
        {"one tile facing north", soldier, kO, kO + 1, kO, kO + 1},
        {"2 x 2 square", home, kO + 4, kO + 4 + 3, kO + 4, kO + 4 + 2},
    };
    for (const Case& c : cases) {
        int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
        ZVUUGetFootprintBounds(*c.unit, minX, maxX, minY, maxY);
        EXPECT_EQ(minX, c.minX) << c.what;
        EXPECT_EQ(maxX, c.maxX) << c.what;
        EXPECT_EQ(minY, c.minY) << c.what;
        EXPECT_EQ(maxY, c.maxY) << c.what;
    }
    // Placed at (10, 10) facing along +y: the third length ahead is 3 tiles on.
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    ZVUUGetFootprintBoundsAt(*single, 10, 10, 0.0f, minX, maxX, minY, maxY);
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(maxX, 11);
    EXPECT_EQ(std::min(minY, 10), minY);
    EXPECT_EQ(maxY - minY, 4) << "both squares, three tiles apart";
}

// A wall across the field with a gate in it: the gate tile is an area of
// its own, joined to the searcher's area while the gate stands open.
TEST_F(MapQueries, PathAreaKeyJoinsThroughAnOpenGate)
{
    for (long y = 0; y < 48; ++y) {
        ZVAITerrainView::BlockingUnit piece;
        piece.mUnitID = int32_t(100 + y);
        piece.mOwner = 1;
        piece.mWall = true;
        piece.mGate = y == kO;
        mField.mBlocks[{kO + 2, y}] = piece;
    }
    Analyze();
    const ZVAIPathArea* left = gAIContinentManager.GetPathAreaAt(kO + 1, kO);
    const ZVAIPathArea* gateArea = gAIContinentManager.GetPathAreaAt(kO + 2, kO);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(gateArea, nullptr);
    ASSERT_EQ(gateArea->mPathKind, kzvPathGate);
    ZVUUPathAreaKey searcher;
    searcher.mPathAreaID = left->mPathAreaID;
    searcher.mGroupKind = 2;
    searcher.mGroupID = left->mGroup2ID;

    // Without a gate unit on the tile the gate's own area stays.
    ZVUUPathAreaKey key = ZVUUGetPathAreaKeyWithGates(searcher, kO + 2, kO);
    EXPECT_EQ(key.mPathAreaID, gateArea->mPathAreaID);
    EXPECT_EQ(key.mGroupID, gateArea->mGroup2ID);
    EXPECT_EQ(key.mTileX, kO + 2);
    EXPECT_EQ(key.mGroupKind, 2);

    ZVUnitClass* gateKind = MakeClass(42, 25);
    ZVComplexUnit* gate = Make(gateKind, 2, 0, 1);
    struct Case {
        const char* what;
        int32_t state;
        uint16_t searcherArea;
        bool joined;
    } cases[] = {
        {"open gate", 15000, left->mPathAreaID, true},
        {"closed gate", 15001, left->mPathAreaID, false},
        {"searcher from an area not beside it", 15000, uint16_t(left->mPathAreaID + 1000), false},
    };
    for (const Case& c : cases) {
        gate->mStateCode = uint32_t(c.state);
        searcher.mPathAreaID = c.searcherArea;
        key = ZVUUGetPathAreaKeyWithGates(searcher, kO + 2, kO);
        EXPECT_EQ(key.mPathAreaID == c.searcherArea, c.joined) << c.what;
        EXPECT_EQ(key.mPathAreaID == gateArea->mPathAreaID, !c.joined) << c.what;
    }
    // Group kind 1 reads the first group.
    searcher.mGroupKind = 1;
    EXPECT_EQ(ZVUUGetPathAreaKeyWithGates(searcher, kO + 1, kO).mGroupID, left->mGroup1ID);
    // A tile off every area has none.
    EXPECT_EQ(ZVUUGetPathAreaKeyWithGates(searcher, -5, 3).mPathAreaID, 0);
}

// A river the walkers cannot cross: the same sub-sector, or a unit that
// cannot move, reaches at once; across it a melee unit never does, a ranged
// one when the route's last sub-sector lies within its range.
TEST_F(MapQueries, ReachBySubSectorsTable)
{
    for (long y = 0; y < 48; ++y)
        for (long x = kO + 4; x < kO + 7; ++x) mField.Water(x, y);
    Analyze();
    ZVUnitClass* melee = Walker(50, 1.0f);
    ZVUnitClass* archer = Walker(51, 12.0f);
    ZVUnitClass* shortBow = Walker(52, 3.0f);
    ZVUnitClass* tower = MakeClass(53, 5);
    ZVUnitClass* target = MakeClass(54, 5);
    ZVComplexUnit* beside = Make(target, 0.3f, 0, 2);
    ZVComplexUnit* near = Make(target, 1, 0, 2);
    ZVComplexUnit* across = Make(target, 8, 0, 2);
    struct Case {
        const char* what;
        ZVUnitClass* kind;
        ZVComplexUnit* target;
        bool reaches;
    } cases[] = {
        {"cannot move", tower, across, true},
        {"same sub-sector", melee, beside, true},
        {"the next sub-sector on the same bank", melee, near, true},
        {"melee across the river", melee, across, false},
        {"long range across the river", archer, across, true},
        {"short range across the river", shortBow, across, false},
    };
    for (const Case& c : cases) {
        ZVComplexUnit* u = Make(c.kind, 0, 0, 1);
        ASSERT_NE(gAIContinentManager.GetPathSubSectorAt(u->GetTileX(), u->GetTileY()), nullptr);
        int32_t x = -1, y = -1;
        EXPECT_EQ(ZVUUCanReachTargetBySubSectors(*u, *c.target, x, y, false, 0), c.reaches) << c.what;
    }
    // With the nearest point the tile given lies on the walkers' bank.
    ZVComplexUnit* u = Make(archer, 0, 0, 1);
    int32_t x = -1, y = -1;
    EXPECT_TRUE(ZVUUCanReachTargetBySubSectors(*u, *across, x, y, true, 0));
    EXPECT_LT(x, kO + 4);
    EXPECT_GE(x, 0);
    // A route search of 25 steps does not end at once: it counts as not
    // reaching and is dropped.
    EXPECT_FALSE(ZVUUCanReachTargetBySubSectors(*u, *across, x, y, false, 25));
    EXPECT_EQ(x, 0);
}
