// A unit placed beside another, in a headless game on the built data
// started as the program starts one: a spot is taken only when the
// straight line from it to the other unit's tile crosses no wall; a
// diagonal step is closed only when walls stand on both tiles beside it.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kVillager = 2;
constexpr int32_t kStoneWall = 5;
constexpr uint32_t kWallFlag = 26;

class HeadlessPlacementLine : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTownsApart(&mCentre);
        ASSERT_NE(mCentre, nullptr);
        const ZVUnitClass* wall = ZVGetUnitClass(kStoneWall);
        ASSERT_NE(wall, nullptr);
        ASSERT_TRUE(wall->mClassFlags.Test(kWallFlag));
    }
    ZVComplexUnit* mCentre = nullptr;
};

TEST_F(HeadlessPlacementLine, ASpotIsTakenOnlyWhenNoWallStandsBetweenItAndTheUnitItIsBeside)
{
    struct Case {
        bool wallBeside, wallBelow, skipLine;
        bool taken;
    };
    const Case cases[] = {
        {false, false, false, true},
        {true, false, false, true}, // one wall: the diagonal step passes beside it
        {true, true, false, false},
        {true, true, true, true}, // a caller that asks for no line test
    };
    int32_t x = mCentre->GetTileX() + 8;
    const int32_t y = mCentre->GetTileY() - 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "walls " << c.wallBeside << c.wallBelow << ", skip " << c.skipLine);
        x += 6;
        // The spot is the tile diagonally beside the anchor's.
        ZVComplexUnit* anchor = Place(mPlayer, kVillager, x, y);
        ZVComplexUnit* unit = Place(mPlayer, kVillager, x + 3, y + 3);
        ASSERT_NE(anchor, nullptr);
        ASSERT_NE(unit, nullptr);
        if (c.wallBeside) {
            ASSERT_NE(Place(mPlayer, kStoneWall, x + 1, y), nullptr);
        }
        if (c.wallBelow) {
            ASSERT_NE(Place(mPlayer, kStoneWall, x, y + 1), nullptr);
        }
        const ZVTileList tiles{ZVTilePoint(x + 1, y + 1)};
        GE3DPoint spot;
        EXPECT_EQ(ZVUUFindPlacementInTileList(tiles, unit, *anchor, c.skipLine, spot, 0.0f), c.taken);
        if (c.taken) {
            EXPECT_NEAR(spot.GetX(), float(x + 1), 0.5f);
            EXPECT_NEAR(spot.GetY(), float(y + 1), 0.5f);
        }
    }
}

} // namespace
