#include <gtest/gtest.h>

#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/pathing/ZVAIArea.h"
#include "halvenmoor/units/ZVArchive.h"

TEST(ExploreGoal, RandomAreaFallsBackToAMapTileWithoutCandidates)
{
    URandomIntegers random(11);
    for (int i = 0; i < 50; ++i) {
        const ZVUGExplore::Tile t = ZVUGExplore::PickRandomArea({}, random, 40);
        EXPECT_GE(t.first, 0);
        EXPECT_LT(t.first, 40);
        EXPECT_GE(t.second, 0);
        EXPECT_LT(t.second, 40);
    }
    ZVAIArea a, b;
    a.SetTiles({{5, 6}});
    b.SetTiles({{20, 21}});
    const std::vector<const ZVAIArea*> areas = {&a, &b};
    bool sawA = false, sawB = false;
    for (int i = 0; i < 50; ++i) {
        const ZVUGExplore::Tile t = ZVUGExplore::PickRandomArea(areas, random, 40);
        sawA = sawA || t == ZVUGExplore::Tile{5, 6};
        sawB = sawB || t == ZVUGExplore::Tile{20, 21};
        EXPECT_TRUE(t == (ZVUGExplore::Tile{5, 6}) || t == (ZVUGExplore::Tile{20, 21}));
    }
    EXPECT_TRUE(sawA && sawB);
}

TEST(ExploreGoal, SavedBadTilesRoundTripAndOversizedCountsFail)
{
    ZVUGExplore goal(true);
    for (const ZVUGExplore::Tile& t : {ZVUGExplore::Tile{1, 2}, {3, 4}, {-1, 7}}) goal.AddBadTile(t);
    goal.SetTile({9, 10});
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(goal.VisitFields(w, 2, 23), 0);
    ZVUGExplore back;
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(back.VisitFields(r, 2, 23), 0);
    EXPECT_EQ(back.GetBadTiles(), goal.GetBadTiles());
    EXPECT_EQ(back.GetTile(), (ZVUGExplore::Tile{9, 10}));
    EXPECT_EQ(back.GetChecksum(), goal.GetChecksum());

    // The count sits after the base part: find it and blow it up.
    std::vector<uint8_t> base;
    ZVUGExplore empty;
    ZVArchive wb = ZVArchive::Writer(base);
    ZVUnitGoal& plain = empty;
    plain.ZVUnitGoal::VisitFields(wb, 2, 23);
    const size_t at = base.size();
    for (const uint32_t count : {4u, 1000u, 0x20000000u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> bad = bytes;
        for (int k = 0; k < 4; ++k) bad[at + size_t(k)] = uint8_t(count >> (8 * k));
        ZVUGExplore victim;
        victim.AddBadTile({42, 42});
        ZVArchive rb = ZVArchive::Reader(bad.data(), bad.size());
        EXPECT_NE(victim.VisitFields(rb, 2, 23), 0) << count;
        EXPECT_TRUE(victim.IsBadTile({42, 42})) << count; // nothing kept of the bad body
    }
    for (size_t n = 0; n < bytes.size(); ++n) {
        ZVUGExplore cut;
        ZVArchive c = ZVArchive::Reader(bytes.data(), n);
        EXPECT_NE(cut.VisitFields(c, 2, 23), 0) << n;
    }
}

TEST(ExploreGoal, RingsWidenByFiveAndStopAtTheLimit)
{
    // Sight 6, limit 30: rings 6-10, 11-15, 16-20, 21-25, then the radius
    // is held at 30 - 6 and the rings end below the limit.
    const struct {
        int32_t first, end, radius;
    } calls[] = {{6, 11, 5}, {11, 16, 10}, {16, 21, 15}, {21, 26, 20}, {25, 30, 24}, {25, 30, 24}};
    int32_t radius = 0;
    for (const auto& c : calls) {
        int32_t first = 0, end = 0;
        ZVUGExplore::NextSearchRings(6, 30, radius, first, end);
        EXPECT_EQ(first, c.first) << c.radius;
        EXPECT_EQ(end, c.end) << c.radius;
        EXPECT_EQ(radius, c.radius);
    }
}
