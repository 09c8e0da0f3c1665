// The tiles of a unit or a class: footprints (a gate's chain root first),
// the tiles ahead along a heading, the cleaned thin line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

class UnitTiles : public CombatFixture {};

TEST_F(UnitTiles, AClassSquareRunsXOuterOverItsFootprint)
{
    ZVUnitClass* c = MakeClass(70, 0);
    c->mTileSize = 2;
    ZVTileList list{{9, 9}};
    // The flag decides whether the list is emptied first: false keeps {9, 9} in front of the 2 x 2
    // square, true leaves just the four tiles where appending would have made nine.
    ZVUUCollectClassSquareTiles(*c, 3, 4, false, list);
    EXPECT_EQ(list, (ZVTileList{{9, 9}, {3, 4}, {3, 5}, {4, 4}, {4, 5}}));
    ZVUUCollectClassSquareTiles(*c, 3, 4, true, list);
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(UnitTiles, TilesAheadStepOneFootprintAlongTheHeading)
{
    ZVUnitClass* c = MakeClass(71, 0);
    c->mTileSize = 2;
    ZVTileList list{{1, 1}};
    // At yaw 0 the way ahead is +y. With a footprint of 2 the three tiles lie at y = 5 + 2, 5 + 4
    // and 5 + 6, and the old {1, 1} is gone, so this call empties the list itself.
    ZVUUCollectTilesAheadAt(*c, 5, 5, 0.0f, list);
    EXPECT_EQ(list, (ZVTileList{{5, 7}, {5, 9}, {5, 11}}));
    // A quarter turn keeps the row and walks along x, two tiles a step.
    ZVUUCollectTilesAheadAt(*c, 10, 10, kPi * 0.5f, list);
    ASSERT_EQ(list.size(), 3u);
    // The side is left open, hence the absolute value: distances of 2, 4 and 6 halve to the step
    // numbers 1, 2 and 3.
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(list[k].y, 10) << k;
        EXPECT_EQ(std::abs(list[k].x - 10) / 2, int32_t(k + 1)) << k;
    }
    // A unit's own attitude gives the same tiles as its yaw.
    ZVComplexUnit* u = Make(c, 0.0f, 0.0f, 1);
    ZVTileList own, at;
    ZVUUCollectTilesAhead(*u, own);
    ZVUUCollectTilesAheadAt(*c, u->GetTileX(), u->GetTileY(), 0.0f, at);
    EXPECT_EQ(own, at);
}

TEST_F(UnitTiles, FootprintsOfPlainUnitsAndGateChains)
{
    ZVUnitClass* rock = MakeClass(72, 0);
    rock->mTileSize = 2;
    ZVComplexUnit* r = Make(rock, 0.0f, 0.0f, 1);
    ZVTileList list{{0, 0}};
    // The first flag empties the list, so {0, 0} goes. The unit's own tile is the low corner of
    // its footprint, and y runs fastest, as in the class square.
    ZVUUCollectUnitFootprintTiles(*r, list, true, false);
    const int32_t x = r->GetTileX(), y = r->GetTileY();
    EXPECT_EQ(list, (ZVTileList{{x, y}, {x, y + 1}, {x + 1, y}, {x + 1, y + 1}}));

    ZVUnitClass* gate = MakeClass(73, 25);
    gate->mTileSize = 1;
    ZVComplexUnit* root = Make(gate, 0.0f, 4.0f, 1);
    ZVComplexUnit* mid = Make(gate, 1.0f, 4.0f, 1);
    ZVComplexUnit* tail = Make(gate, 2.0f, 4.0f, 1);
    // Each link is set from both ends: the tail has to lead back to the root, and the root on to
    // the tail.
    root->mLinkedChild.Set(mid);
    mid->mLinkedParent.Set(root);
    mid->mLinkedChild.Set(tail);
    tail->mLinkedParent.Set(mid);
    // Asked from any part, the chain comes root first.
    ZVUUCollectUnitFootprintTiles(*tail, list, true, false);
    EXPECT_EQ(list, (ZVTileList{{root->GetTileX(), root->GetTileY()},
                                {mid->GetTileX(), mid->GetTileY()},
                                {tail->GetTileX(), tail->GetTileY()}}));
    // The links are undone before the fixture takes the units down, so by then no part refers to
    // another.
    root->mLinkedChild.Set(nullptr);
    mid->mLinkedParent.Set(nullptr);
    mid->mLinkedChild.Set(nullptr);
    tail->mLinkedParent.Set(nullptr);
}

TEST_F(UnitTiles, TheThinLineIsCleanedOfCornersAndOffMapTiles)
{
    ZVTileList list{{7, 7}};
    // Equal ends give one tile, not the same tile twice.
    ZVUUCollectThinLineTiles({4, 4}, {4, 4}, list);
    EXPECT_EQ(list, (ZVTileList{{4, 4}}));

    // Every line: both ends, no repeats, each step to one of the eight
    // neighbours, and no corner left between two diagonal neighbours.
    const ZVTilePoint ends[][2] = {{{20, 20}, {25, 22}}, {{25, 22}, {20, 20}}, {{23, 29}, {32, 21}}, {{22, 22}, {22, 34}}};
    // The pairs cover a shallow line in both directions, a nearly diagonal one with x rising while
    // y falls, and a straight column.
    for (const auto& e : ends) {
        ZVUUCollectThinLineTiles(e[0], e[1], list);
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ(list.front(), e[0]);
        EXPECT_EQ(list.back(), e[1]);
        for (size_t i = 1; i < list.size(); ++i) {
            EXPECT_FALSE(list[i] == list[i - 1]);
            EXPECT_LE(std::abs(list[i].x - list[i - 1].x), 1);
            EXPECT_LE(std::abs(list[i].y - list[i - 1].y), 1);
        }
        // Looking two tiles back finds a corner: in (20, 20), (21, 20), (21, 21) the outer two
        // already touch diagonally, so the middle one would be needless.
        for (size_t i = 2; i < list.size(); ++i)
            EXPECT_FALSE(std::abs(list[i].x - list[i - 2].x) == 1 && std::abs(list[i].y - list[i - 2].y) == 1);
    }
    // Running off the map, only the tiles on the map stay.
    ZVUUCollectThinLineTiles({20, 20}, {20, -6}, list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), ZVTilePoint(20, 20));
    for (const ZVTilePoint& t : list) {
        // This has to hold before the cast below, which would turn a negative y into a huge index.
        ASSERT_GE(t.y, 0);
        EXPECT_NE(mMap->GetTileAt(static_cast<unsigned long>(t.x), static_cast<unsigned long>(t.y)), nullptr);
    }
    // The whole line from y = 20 down to y = -6 has 27 tiles, so a smaller count shows that some
    // were dropped.
    EXPECT_LT(list.size(), 27u);

    // (21, 20) goes as a corner and (-1, 22) as off the map, while the diagonal step from (21, 21)
    // to (22, 22) stays.
    ZVTileList corner{{20, 20}, {21, 20}, {21, 21}, {22, 22}, {-1, 22}};
    ZVUUCleanTileList(corner);
    EXPECT_EQ(corner, (ZVTileList{{20, 20}, {21, 21}, {22, 22}}));
}

} // namespace

namespace {

class TilesWithMargin : public CombatFixture {};

TEST_F(TilesWithMargin, EachShapeOfUnitAppendsItsTilesAfterWhatTheListHeld)
{
    // A footprint of two tiles ignores radius and margin. For the small land unit 0.5 + 1.0 = 1.5
    // takes in the corners, about 1.41 away, while 0.5 + 0.5 = 1.0 leaves out even the neighbours
    // exactly 1 away. A ship with radius and margin adding up to 2 covers three tiles, one with
    // 0.6 just its own.
    const struct {
        const char* what;
        int32_t footprint;
        uint8_t domain;
        float radius, margin, yaw;
        std::vector<std::pair<int32_t, int32_t>> offsets; // from the unit's tile, in order
    } cases[] = {
        {"a two-tile footprint as it stands", 2, kzvDomainLand, 3.0f, 5.0f, 0.0f, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"a ship along its length, bow first", 1, kzvDomainWater, 1.0f, 1.0f, 0.0f, {{0, 1}, {0, 0}, {0, -1}}},
        {"a short ship covers its own tile", 1, kzvDomainWater, 0.4f, 0.2f, 0.0f, {{0, 0}}},
        {"a small land unit: its disc", 1, kzvDomainLand, 0.5f, 1.0f, 0.0f,
         {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}},
        {"a small land unit within a tile", 1, kzvDomainLand, 0.5f, 0.5f, 0.0f, {{0, 0}}},
    };
    int32_t id = 300;
    for (const auto& c : cases) {
        ZVUnitClass* cls = MakeClass(id++, 0);
        cls->mTileSize = c.footprint;
        cls->mMovementDomain = c.domain;
        cls->mInnerRadius = c.radius;
        ZVComplexUnit* u = Make(cls, 1.0f, 1.0f, 1);
        u->mLocation.SetOrientationYPR(c.yaw, 0.0f, 0.0f);
        u->mLocation.SetPosition(21.0f, 21.0f, 0.0f);
        // This entry lies off the map and must still survive: the call adds at the end and does
        // not clean what was there.
        ZVTileList list{{-5, -5}};
        ZVUUCollectTilesWithMargin(*u, list, c.margin);
        ZVTileList expected{{-5, -5}};
        for (const auto& [dx, dy] : c.offsets) expected.emplace_back(u->GetTileX() + dx, u->GetTileY() + dy);
        EXPECT_EQ(list, expected) << c.what;
    }
}

TEST_F(TilesWithMargin, ATurnedShipLiesAlongItsRowAndAUnitOffTheMapAddsNothing)
{
    ZVUnitClass* ship = MakeClass(310, 0);
    ship->mMovementDomain = kzvDomainWater;
    ship->mInnerRadius = 2.0f;
    ZVComplexUnit* u = Make(ship, 1.0f, 1.0f, 1);
    u->mLocation.SetOrientationYPR(kPi * 0.5f, 0.0f, 0.0f);
    u->mLocation.SetPosition(21.0f, 21.0f, 0.0f);
    ZVTileList list;
    ZVUUCollectTilesWithMargin(*u, list, 0.0f);
    ASSERT_EQ(list.size(), 3u);
    // Radius 2 without a margin spans the same three tiles as radius 1 with margin 1 above. Which
    // end comes first depends on the turn's direction, so the difference is taken without its
    // sign.
    EXPECT_EQ(std::abs(list.front().x - list.back().x), 2);
    for (const ZVTilePoint& t : list) EXPECT_EQ(t.y, 21);

    // Even a margin of 3 brings no tile in from here, and the list is left as it was, not emptied.
    u->SetTilePosition(-10000, -10000);
    list = {{7, 7}};
    ZVUUCollectTilesWithMargin(*u, list, 3.0f);
    EXPECT_EQ(list, (ZVTileList{{7, 7}}));
}

} // namespace
