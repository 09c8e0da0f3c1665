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

// ---- choosing where to go ----

#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

class ExploreSearch : public EconomyFixture {
protected:
    // The tiles within Chebyshev distance `radius` of the explorer's tile
    // explored by its player.
    void ExploreAround(const ZVComplexUnit& unit, int32_t radius)
    {
        const uint32_t slot = RTSPlayerSlot(unit.GetOwner());
        for (int32_t dy = -radius; dy <= radius; ++dy)
            for (int32_t dx = -radius; dx <= radius; ++dx)
                if (RTSTile* t = ZVGetUnitServices().mMap->GetTileAt((unsigned long)(unit.GetTileX() + dx),
                                                                     (unsigned long)(unit.GetTileY() + dy)))
                    t->SetVisibilityCount(1, slot);
    }
    // Nothing explored by the unit's player.
    static void ForgetAll(const ZVComplexUnit& unit)
    {
        const uint32_t slot = RTSPlayerSlot(unit.GetOwner());
        for (unsigned long y = 0; y < 32; ++y)
            for (unsigned long x = 0; x < 32; ++x)
                if (RTSTile* t = ZVGetUnitServices().mMap->GetTileAt(x, y)) t->SetVisibilityCount(0, slot);
    }
    static int32_t Chebyshev(const ZVComplexUnit& unit, const ZVUGExplore::Tile& t)
    {
        return std::max(std::abs(t.first - unit.GetTileX()), std::abs(t.second - unit.GetTileY()));
    }
};

} // namespace

// Sight 0 and the limit 30: rings 0 to 4 on the first call, 5 to 9 on the
// next; the first unexplored tile beyond the explored square is taken, and
// the search radius is back at 0 once a tile was chosen.
TEST_F(ExploreSearch, TheNearestRingsWithAnUnexploredTileGiveTheDestination)
{
    const struct {
        int32_t explored;
        int32_t calls;
        int32_t distance;
    } cases[] = {{0, 1, 1}, {2, 1, 3}, {6, 2, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.explored);
        ZVUnitClass* scoutClass = MakeClass(980 + c.explored, 5);
        ZVComplexUnit* scout = Make(scoutClass, 0.0f, 0.0f, 0);
        ASSERT_EQ(scout->GetLineOfSight(), 0.0f);
        ASSERT_NE(scout->GetStats(), nullptr);
        const uint32_t mask = scout->GetStats()->mMovementMask;
        scout->GetStats()->mMovementMask = ~0u;
        ForgetAll(*scout);
        ExploreAround(*scout, c.explored);
        ZVUGExplore goal(true);
        EXPECT_EQ(goal.GetInitialState(), 11002u);
        for (int32_t call = 1; call < c.calls; ++call) {
            EXPECT_FALSE(goal.FindUnexploredArea(scout));
            EXPECT_TRUE(goal.GetConditionTest(11003)(scout, &goal)) << "still searching";
        }
        ASSERT_TRUE(goal.FindUnexploredArea(scout));
        EXPECT_EQ(Chebyshev(*scout, goal.GetTile()), c.distance);
        EXPECT_EQ(goal.GetSearchRadius(), 0);
        EXPECT_FALSE(goal.GetConditionTest(11003)(scout, &goal));
        EXPECT_FALSE(goal.GetConditionTest(8009)(scout, &goal));
        EXPECT_FALSE(goal.HasNoUnexploredAreas());
        scout->GetStats()->mMovementMask = mask;
    }
}

// A unit that may enter no tile marks each ring tile bad once; once the
// rings reach the limit a random map tile is chosen and unexplored areas
// are given up. The same generator state gives the same choices.
TEST_F(ExploreSearch, TilesThatCannotBeEnteredAreBadAndTheLimitEndsInARandomTile)
{
    std::vector<ZVUGExplore::Tile> chosen;
    for (int run = 0; run < 2; ++run) {
        mRandom = URandom(777);
        ZVUnitClass* walkerClass = MakeClass(990 + run, 5);
        ZVComplexUnit* walker = Make(walkerClass, 0.0f, 0.0f, 0);
        ForgetAll(*walker);
        ZVUnitClassUpgrade* stats = walker->GetStats();
        ASSERT_NE(stats, nullptr);
        const uint32_t mask = stats->mMovementMask;
        stats->mMovementMask = 0u;
        // The tiles of rings 0 to 4 (a 9 x 9 square, as far as the map has
        // tiles there).
        size_t present = 0;
        for (int32_t dy = -4; dy <= 4; ++dy)
            for (int32_t dx = -4; dx <= 4; ++dx)
                present += ZVGetUnitServices().mMap->GetTileAt((unsigned long)(walker->GetTileX() + dx),
                                                               (unsigned long)(walker->GetTileY() + dy)) != nullptr
                               ? 1u
                               : 0u;
        ASSERT_GT(present, 70u);
        ZVUGExplore goal(true);
        EXPECT_FALSE(goal.FindUnexploredArea(walker));
        EXPECT_EQ(goal.GetBadTiles().size(), present);
        int32_t calls = 1;
        bool found = false;
        while (!found && calls < 10) {
            found = goal.FindUnexploredArea(walker);
            ++calls;
        }
        EXPECT_EQ(calls, 6) << "radius 5, 10, ... 30: the sixth call reaches the limit";
        EXPECT_TRUE(goal.HasNoUnexploredAreas());
        EXPECT_EQ(goal.GetSearchRadius(), 0);
        EXPECT_GE(goal.GetTile().first, 0);
        EXPECT_LT(goal.GetTile().first, 32);
        chosen.push_back(goal.GetTile());
        stats->mMovementMask = mask;
    }
    EXPECT_EQ(chosen[0], chosen[1]);
}
