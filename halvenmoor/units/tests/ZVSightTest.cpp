/*
 * Checks that the sight counts of tiles stay exact while viewers appear, move and vanish. A
 * counting player records how many viewers each tile has, and a slow, direct count of the same
 * discs gives the numbers it must match. The rings of offsets and the night settings are global,
 * so the fixture builds the rings before each test and clears the night settings after it. The
 * last two tests read the map's own tile counters, where 0 is unseen, 1 explored and 2 one viewer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// A player that counts its viewers per tile.
class CountingPlayer : public ZVSightPlayer {
public:
    std::map<std::pair<int32_t, int32_t>, int32_t> mCounts;
    const ZVSightPlayer* mAlly = nullptr;
    int32_t mDrops = 0; // a tile both old and new positions see that fell to 0

    void GainSightOfTile(RTSTile&, int32_t x, int32_t y) override { ++mCounts[{x, y}]; }
    void LoseSightOfTile(RTSTile&, int32_t x, int32_t y) override
    {
        // Tiles back at 0 are erased, so an empty map means that nothing is seen, and the map can
        // be compared directly with BruteForce, which holds no zeros. A tile lost without having
        // been gained goes to -1 and keeps its entry, so one removal too many also shows.
        if (--mCounts[{x, y}] == 0) mCounts.erase({x, y});
    }
    bool IsAlliedWith(const ZVSightPlayer& other) const override { return &other == this || &other == mAlly; }
    uint32_t GetSightSlot() const override { return 0; }
};

// The counts a set of sight sources must give: each whole point's disc of
// radius R, a fractional point as its four corners.
std::map<std::pair<int32_t, int32_t>, int32_t> BruteForce(const RTSMap& map,
                                                           const std::vector<std::pair<float, float>>& points,
                                                           int32_t r)
{
    std::map<std::pair<int32_t, int32_t>, int32_t> counts;
    auto disc = [&](int32_t cx, int32_t cy) {
        // With r = -1, the result for a negative radius, both loops run zero times and the disc is
        // empty.
        for (int32_t x = cx - r; x <= cx + r; ++x)
            for (int32_t y = cy - r; y <= cy + r; ++y) {
                const int64_t d2 = int64_t(x - cx) * (x - cx) + int64_t(y - cy) * (y - cy);
                // Negative coordinates must be dropped here, because the cast below would turn -1
                // into a huge unsigned number.
                if (d2 > int64_t(r) * r || x < 0 || y < 0) continue;
                if (map.GetTileAt((unsigned long)x, (unsigned long)y) == nullptr) continue;
                ++counts[{x, y}];
            }
    };
    for (const auto& [px, py] : points) {
        const int32_t fx = int32_t(std::floor(px));
        const int32_t fy = int32_t(std::floor(py));
        // A fraction in either coordinate leads to four discs. The point (40.5, 40.5) gives discs
        // round (40, 40), (41, 40), (40, 41) and (41, 41), and a tile inside several of them is
        // counted once for each.
        if (std::floor(px) == px && std::floor(py) == py) {
            disc(fx, fy);
        } else {
            disc(fx, fy);
            disc(fx + 1, fy);
            disc(fx, fy + 1);
            disc(fx + 1, fy + 1);
        }
    }
    return counts;
}

class Sight : public ::testing::Test {
protected:
    void SetUp() override { ZVSightBuildRings(); }
    void TearDown() override
    {
        gNightSightRadius = 0.0f;
        gNightSightPlayer = nullptr;
    }
    ZVMap mMap{40, 40, 2, 0};
};

} // namespace

TEST_F(Sight, RingsHoldTheOffsetsOfEachRoundedUpLengthInOrder)
{
    ASSERT_EQ(gSightRings[0].size(), 1u);
    auto list = [](size_t k) {
        std::vector<std::pair<int, int>> out;
        for (const ZVSightOffset& o : gSightRings[k]) out.emplace_back(int(o.mX), int(o.mY));
        return out;
    };
    // Within a ring the offsets are sorted by x, then by y. The diagonal (-1, -1) is 1.41 long,
    // rounds up to 2 and so belongs to the next ring.
    EXPECT_EQ(list(1), (std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {0, 1}, {1, 0}}));
    EXPECT_EQ(list(2), (std::vector<std::pair<int, int>>{{-2, 0}, {-1, -1}, {-1, 1}, {0, -2}, {0, 2}, {1, -1},
                                                          {1, 1}, {2, 0}}));
    size_t total = 0;
    for (int32_t k = 0; k < kzvSightRingCount; ++k) {
        if (k > 0) {
            // A quarter turn maps a ring onto itself and leaves only the origin in place, so each
            // ring after the first comes in groups of four.
            EXPECT_EQ(gSightRings[size_t(k)].size() % 4, 0u) << k;
        }
        for (const ZVSightOffset& o : gSightRings[size_t(k)])
            EXPECT_EQ(int32_t(std::ceil(std::sqrt(o.mX * o.mX + o.mY * o.mY))), k);
        total += gSightRings[size_t(k)].size();
    }
    size_t disc = 0; // offsets of length at most 32
    for (int dx = -32; dx <= 32; ++dx)
        for (int dy = -32; dy <= 32; ++dy) disc += dx * dx + dy * dy <= 32 * 32 ? 1 : 0;
    // The loop above shows that no offset sits in a wrong ring; the total shows a missing or
    // repeated one.
    EXPECT_EQ(total, disc);
    auto ringOf = [](int dx, int dy) {
        for (int32_t k = 0; k < kzvSightRingCount; ++k)
            for (const ZVSightOffset& o : gSightRings[size_t(k)])
                if (int(o.mX) == dx && int(o.mY) == dy) return k;
        return -1;
    };
    // (3, 4) is exactly 5 long and must not slip into ring 6, while (1, 2) is 2.24 long and rounds
    // up to 3.
    EXPECT_EQ(ringOf(3, 4), 5);
    EXPECT_EQ(ringOf(1, 2), 3);
}

TEST_F(Sight, RadiusRoundsCapsAndFollowsTheNight)
{
    CountingPlayer me;
    CountingPlayer caster;
    CountingPlayer friendOfCaster;
    // The alliance is set on one side only: caster.IsAlliedWith(friendOfCaster) stays false. The
    // last expectation therefore needs the viewing player to be the one asked.
    friendOfCaster.mAlly = &caster;
    struct Case {
        float radius;
        int32_t whole;
    };
    // Halves round up, 32 is the cap, and a negative radius gives -1, which differs from 0, where
    // the viewer's own tile is still seen.
    for (const Case c : {Case{0.4f, 0}, Case{0.5f, 1}, Case{7.49f, 7}, Case{40.0f, 32}, Case{-3.0f, -1}})
        EXPECT_EQ(ZVSightRadius(c.radius, me), c.whole) << c.radius;
    gNightSightRadius = 2.0f;
    gNightSightPlayer = &caster;
    EXPECT_EQ(ZVSightRadius(9.0f, me), 2);
    EXPECT_EQ(ZVSightRadius(9.0f, caster), 9);
    EXPECT_EQ(ZVSightRadius(9.0f, friendOfCaster), 9);
}

TEST_F(Sight, FourCornersOfAFractionalPointEachSeeTheirDisc)
{
    CountingPlayer p;
    ZVSightAddDisc(mMap, 40.5f, 40.5f, 1.0f, p);
    // With radius 1 a disc has five tiles. (40, 40) is seen from itself, (41, 40) and (40, 41),
    // but (40, 39) only from (40, 40).
    EXPECT_EQ((p.mCounts[{40, 40}]), 3);
    EXPECT_EQ((p.mCounts[{41, 41}]), 3);
    EXPECT_EQ((p.mCounts[{40, 39}]), 1);
    ZVSightRemoveDisc(mMap, 40.5f, 40.5f, 1.0f, p);
    EXPECT_TRUE(p.mCounts.empty());
}

TEST_F(Sight, WalksTeleportsEvenFootprintsEdgesAndNightMatchABruteForceCount)
{
    CountingPlayer p;
    CountingPlayer caster;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        // A fixed seed and wrapping unsigned arithmetic repeat the same walk in each run, so a
        // failing round and step can be reproduced.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const int32_t width = int32_t(mMap.GetWidth());
    for (int round = 0; round < 12; ++round) {
        const float radius = float(next(9)) + (round % 3 == 0 ? 0.5f : 0.0f);
        const bool even = round % 2 == 1; // a 2 x 2 footprint sees from its centre
        // Rounds 3, 7 and 11 are night rounds. They are odd, so night is tried with the 2 x 2
        // footprint.
        const bool night = round % 4 == 3;
        gNightSightRadius = night ? 2.0f : 0.0f;
        gNightSightPlayer = night ? &caster : nullptr;
        // Taken after the night is set and valid for the whole round. If the night changed between
        // an add and its removal, the two discs would differ in size.
        const int32_t r = ZVSightRadius(radius, p);
        int32_t tx = int32_t(next(uint32_t(width)));
        int32_t ty = int32_t(next(uint32_t(width)));
        float x = 0, y = 0;
        ZVSightCentre(tx, ty, even ? 2 : 1, x, y);
        ZVSightAddDisc(mMap, x, y, radius, p);
        for (int step = 0; step < 60; ++step) {
            int32_t nx = tx;
            int32_t ny = ty;
            if (next(10) == 0) {
                // Gives -2 to width - 3. The ordinary steps below can also leave the map, since
                // nothing holds them at its edge.
                nx = int32_t(next(uint32_t(width))) - 2; // a teleport, sometimes past the edge
                ny = int32_t(next(uint32_t(width))) - 2;
            } else {
                nx += int32_t(next(3)) - 1;
                ny += int32_t(next(3)) - 1;
            }
            float newX = 0, newY = 0;
            ZVSightCentre(nx, ny, even ? 2 : 1, newX, newY);
            ZVSightMove(mMap, x, y, newX, newY, radius, p);
            tx = nx;
            ty = ny;
            x = newX;
            y = newY;
            // Compared after each step, so an error shows at the move that caused it and not only
            // at the end of the round.
            ASSERT_EQ(p.mCounts, BruteForce(mMap, {{x, y}}, r)) << "round " << round << " step " << step;
        }
        ZVSightRemoveDisc(mMap, x, y, radius, p);
        ASSERT_TRUE(p.mCounts.empty()) << round;
    }
}

TEST_F(Sight, AMoveAddsBeforeItRemovesSoSharedTilesNeverDropToExplored)
{
    // Real tile counters: a tile both positions see stays at 2 or more.
    class TilePlayer : public CountingPlayer {
    public:
        int32_t mLowestShared = 100;
        void GainSightOfTile(RTSTile& tile, int32_t x, int32_t y) override
        {
            tile.AddSight(0u);
            CountingPlayer::GainSightOfTile(tile, x, y);
        }
        void LoseSightOfTile(RTSTile& tile, int32_t x, int32_t y) override
        {
            tile.RemoveSight(0u);
            // Read after the tile's own counter has gone down, so it records the value the tile
            // was left with.
            if (x == 40 && y == 40) mLowestShared = std::min<int32_t>(mLowestShared, tile.GetVisibilityCount(0));
            CountingPlayer::LoseSightOfTile(tile, x, y);
        }
    } p;
    ZVSightAddDisc(mMap, 40, 40, 3.0f, p);
    ZVSightMove(mMap, 40, 40, 41, 40, 3.0f, p);
    EXPECT_EQ((p.mCounts[{44, 40}]), 1);
    EXPECT_EQ(p.mCounts.count({37, 40}), 0u);
    // One viewer on an explored tile: the first sight raised the counter from 0 to 2, and the move
    // left it there.
    EXPECT_EQ(mMap.GetTileAt(40, 40)->GetVisibilityCount(0), 2);
    EXPECT_EQ(mMap.GetTileAt(37, 40)->GetVisibilityCount(0), 1); // explored, not in sight
    ZVSightMove(mMap, 41, 40, 55, 50, 3.0f, p); // a teleport: whole add, then whole remove
    EXPECT_EQ(p.mLowestShared, 1);              // lost at the end, never below 1
    EXPECT_EQ(mMap.GetTileAt(55, 50)->GetVisibilityCount(0), 2);
    ZVSightMove(mMap, 55, 50, 55, 51, 3.0f, p);
    EXPECT_EQ(mMap.GetTileAt(55, 50)->GetVisibilityCount(0), 2); // seen from both: never dropped
}

TEST_F(Sight, FootprintsChangeTheCountsOfEveryListedPlayer)
{
    class Slot : public CountingPlayer {
    public:
        explicit Slot(uint32_t slot) : mSlot(slot) {}
        // Tile counters are kept per slot, so two players on the same tile need different slots to
        // be told apart.
        uint32_t GetSightSlot() const override { return mSlot; }
        uint32_t mSlot;
    } a(0), b(1);
    const std::vector<ZVSightPlayer*> players{&a, &b};
    // The square runs from its low corner, x 35 to 37 and y 36 to 38, so (38, 36) is the first
    // column outside it. The inherited GainSightOfTile touches only mCounts, so the tile counters
    // read below are changed by the footprint call itself.
    ZVSightApplyFootprint(mMap, 35, 36, players, true, 3, true);
    for (int x = 35; x < 38; ++x)
        for (int y = 36; y < 39; ++y) {
            EXPECT_EQ(mMap.GetTileAt(x, y)->GetVisibilityCount(0), 2);
            EXPECT_EQ(mMap.GetTileAt(x, y)->GetVisibilityCount(1), 2);
        }
    EXPECT_EQ(mMap.GetTileAt(38, 36)->GetVisibilityCount(0), 0);
    ZVSightApplyFootprint(mMap, 35, 36, players, false, 3, true);
    EXPECT_EQ(mMap.GetTileAt(35, 36)->GetVisibilityCount(1), 1); // stays explored
    ZVSightApplyFootprint(mMap, -1, 0, players, true, 3, false); // off the map: nothing
    // Starts on the last column, so two of the three columns lie past the edge.
    ZVSightApplyFootprint(mMap, int32_t(mMap.GetWidth()) - 1, 0, players, true, 3, true);
}
