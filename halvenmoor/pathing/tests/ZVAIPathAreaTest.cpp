// Path areas and their groups: kinds by tile, shore values, fixtures with
// trees and blocking units, and connected components of the same rules
// (Boost.Graph) on seeded maps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/UnitTerrain.h"

namespace {

using P = U2DPoint<long>;
using pathtest::UnitTerrain;

ZVAIContinentManager& Analyzed(ZVAIContinentManager& m, const UnitTerrain& t)
{
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    return m;
}

TEST(ZVAIPathAreas, KindsOfAFixture)
{
    const UnitTerrain t = UnitTerrain::FromRows({
        "..........",
        ".AA.BB....",
        ".AA.BB.ww.",
        "......www.",
        ".TT.......",
        "..T.v.....",
        "...,......",
        "......~~~~",
        "......~~~~",
        ".G....~~~~",
    });
    ZVAIContinentManager m;
    Analyzed(m, t);
    auto kind = [&](long x, long y) {
        const ZVAIPathArea* a = m.GetPathAreaAt(x, y);
        return a == nullptr ? -1 : a->mPathKind;
    };
    auto id = [&](long x, long y) { return m.GetPathAreaIDAt(x, y); };
    // Two buildings side by side: two kind-12 areas holding their unit ids.
    EXPECT_EQ(kind(1, 8), kzvPathBuilding);
    EXPECT_EQ(id(1, 8), id(2, 7));
    EXPECT_NE(id(1, 8), id(4, 8));
    EXPECT_EQ(m.GetPathAreaAt(1, 8)->mBlockingUnitID, 100);
    EXPECT_EQ(m.GetPathAreaAt(4, 8)->mBlockingUnitID, 101);
    EXPECT_EQ(m.GetPathAreaAt(4, 8)->GetTileCount(), 4u);
    // Joined wall pieces of one player: one kind-13 area; another player's
    // piece apart.
    EXPECT_EQ(kind(7, 7), kzvPathWalls);
    EXPECT_EQ(id(7, 7), id(6, 6));
    EXPECT_EQ(m.GetPathAreaAt(7, 7)->GetTileCount(), 5u);
    EXPECT_EQ(kind(4, 4), kzvPathWalls);
    EXPECT_NE(id(4, 4), id(7, 7));
    // A gate.
    EXPECT_EQ(kind(1, 0), kzvPathGate);
    // Trees: one forest area, diagonal neighbours joined.
    EXPECT_EQ(kind(1, 5), kzvPathForest);
    EXPECT_EQ(id(1, 5), id(2, 4));
    EXPECT_EQ(m.GetPathAreaAt(1, 5)->GetTileCount(), 3u);
    // A lone shallow tile among land is a shore tile: value -10, kind 8.
    EXPECT_EQ(m.GetShoreValueAt(3, 3), -10);
    EXPECT_EQ(kind(3, 3), kzvPathShallowShore);
    // Water: the shore row and column are kind 10, the next ones kind 11,
    // the far corner open water.
    EXPECT_EQ(kind(6, 2), kzvPathWaterShore);
    EXPECT_EQ(kind(7, 1), kzvPathWaterNearShore);
    EXPECT_EQ(kind(9, 0), kzvPathOpenWater);
    EXPECT_LT(m.GetShoreValueAt(6, 0), 0);
    EXPECT_GT(m.GetShoreValueAt(7, 0), 0);
    // Open land around everything: one area.
    EXPECT_EQ(kind(0, 9), kzvPathOpenLand);
    EXPECT_EQ(id(0, 9), id(0, 0));
    EXPECT_EQ(id(0, 9), id(9, 9));
    // Land tiles count the trees within one tile.
    EXPECT_EQ(m.GetShoreValueAt(0, 5), 10);
    EXPECT_EQ(m.GetShoreValueAt(3, 5), 20);
    // Every area is listed by its continent.
    const ZVAIContinent* land = m.GetContinentAt(0, 0);
    for (std::uint16_t a : land->mPathAreaIDs) EXPECT_EQ(m.GetPathArea(a)->mContinentID, land->GetContinentID());
    EXPECT_TRUE(std::is_sorted(land->mPathAreaIDs.begin(), land->mPathAreaIDs.end()));
}

// Group 2 looks at terrain, forest and the edge only: buildings and walls
// share the land's group, a forest belt splits it; forests get no group.
TEST(ZVAIPathAreas, GroupsFollowTerrainNotBuildings)
{
    const UnitTerrain t = UnitTerrain::FromRows({
        "....T.....",
        ".AA.T.ww..",
        ".AA.T.....",
        "....T.....",
        "....T..G..",
        "....T.....",
        "....T.....",
        "....T.....",
        "....T.....",
        "....T.....",
    });
    ZVAIContinentManager m;
    Analyzed(m, t);
    auto g2 = [&](long x, long y) { return m.GetPathAreaGroupAt(x, y, 2); };
    EXPECT_NE(g2(0, 0), 0);
    EXPECT_EQ(g2(1, 8), g2(0, 0));  // the building
    EXPECT_NE(g2(9, 0), 0);
    EXPECT_NE(g2(9, 0), g2(0, 0));  // across the forest belt
    EXPECT_EQ(g2(6, 8), g2(9, 0));  // the walls
    EXPECT_EQ(g2(7, 5), g2(9, 0));  // the gate
    EXPECT_EQ(g2(4, 4), 0);         // the forest
    // No water: no group 1 at all.
    EXPECT_EQ(m.GetGroupCount(1), 0);
    for (long x = 0; x < 10; ++x)
        for (long y = 0; y < 10; ++y) EXPECT_EQ(m.GetPathAreaGroupAt(x, y, 1), 0);
    const ZVAIContinent* land = m.GetContinentAt(0, 0);
    EXPECT_EQ(land->mGroup2IDs.size(), 2u);
}

// The diagonal rule, kind by kind: open land needs an open side, trees
// join across corners.
TEST(ZVAIPathAreas, CornerRuleByKind)
{
    const UnitTerrain t = UnitTerrain::FromRows({
        ".A..",
        "B.T.",
        "..T.",
        "...T",
    });
    ZVAIContinentManager m;
    Analyzed(m, t);
    // (0, 3) reaches (1, 2) only diagonally between two buildings.
    EXPECT_NE(m.GetPathAreaIDAt(0, 3), m.GetPathAreaIDAt(1, 2));
    EXPECT_EQ(m.GetPathAreaAt(0, 3)->GetTileCount(), 1u);
    // The trees at (2, 2), (2, 1) and (3, 0) are one forest.
    EXPECT_EQ(m.GetPathAreaIDAt(2, 2), m.GetPathAreaIDAt(3, 0));
}

int KindOf(const ZVAIContinentManager& m, const UnitTerrain& t, long x, long y)
{
    const ZVAIContinent* c = m.GetContinentAt(x, y);
    const std::uint32_t type = t.GetTerrainType(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    const long shore = m.GetShoreValueAt(x, y);
    switch (c->GetContinentKind()) {
    case kzvContinentLand:
        if (type == kzvTerrainShallow) return shore == 0 ? 7 : shore < 0 ? 8 : 9;
        return 1;
    case kzvContinentWater: return shore < 0 ? 10 : shore == 0 ? 2 : 11;
    case kzvContinentNine: return 3;
    default: return 6;
    }
}

// Without units, path areas are the components of (continent, kind) under
// each kind's diagonal rule, and group 2 the components of land-or-shallow
// tiles (type-3 starts step diagonally, as here).
TEST(ZVAIPathAreas, AreasAndGroupsAreConnectedComponents)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const long w = seed == 3 ? 128 : 64;
        const UnitTerrain t = UnitTerrain::Random(w, seed);
        ZVAIContinentManager m;
        Analyzed(m, t);
        boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> g(static_cast<std::size_t>(w * w));
        for (long y = 0; y < w; ++y)
            for (long x = 0; x < w; ++x) {
                const int k = KindOf(m, t, x, y);
                const bool diagonal = k == 3 || k == 6;
                for (long dy = -1; dy <= 1; ++dy)
                    for (long dx = -1; dx <= 1; ++dx) {
                        const long nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= w) continue;
                        if (m.GetRegionIDAt(nx, ny) != m.GetRegionIDAt(x, y) || KindOf(m, t, nx, ny) != k) continue;
                        if (dx != 0 && dy != 0 && !diagonal) {
                            // A diagonal step needs one open side of the same kind.
                            auto same = [&](long ax, long ay) {
                                return m.GetRegionIDAt(ax, ay) == m.GetRegionIDAt(x, y) && KindOf(m, t, ax, ay) == k;
                            };
                            if (!same(x + dx, y) && !same(x, y + dy)) continue;
                        }
                        boost::add_edge(t.Index(x, y), t.Index(nx, ny), g);
                    }
            }
        std::vector<int> component(static_cast<std::size_t>(w * w));
        const int count = boost::connected_components(g, component.data());
        std::map<int, std::uint16_t> a;
        std::map<std::uint16_t, int> b;
        for (long y = 0; y < w; ++y)
            for (long x = 0; x < w; ++x) {
                const std::uint16_t id = m.GetPathAreaIDAt(x, y);
                ASSERT_NE(id, 0);
                ASSERT_EQ(m.GetPathArea(id)->mPathKind, KindOf(m, t, x, y)) << x << "," << y;
                const int c = component[t.Index(x, y)];
                ASSERT_EQ(a.emplace(c, id).first->second, id) << x << "," << y;
                ASSERT_EQ(b.emplace(id, c).first->second, c) << x << "," << y;
            }
        EXPECT_EQ(m.GetPathAreaCount(), static_cast<std::size_t>(count));
    }
}

// Without the id grids the continent and sub-sector queries search the
// tile's path sector, and answer as the grids do on every tile.
TEST(ZVAIPathSectors, SearchesAnswerAsTheGridsDo)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        UnitTerrain t = UnitTerrain::Random(seed == 3 ? 96 : 48, seed + 20);
        ZVAIContinentManager kept;
        Analyzed(kept, t);
        t.mSmallGame = true;
        ZVAIContinentManager searched;
        Analyzed(searched, t);
        ASSERT_FALSE(searched.HasContinentIDGrid());
        const long w = t.GetWidth();
        for (long x = -1; x <= w; ++x)
            for (long y = -1; y <= w; ++y) {
                const std::uint16_t id = kept.GetRegionIDAt(x, y);
                ASSERT_EQ(kept.FindRegionIDAt(x, y), id) << x << "," << y;
                ASSERT_EQ(searched.GetRegionIDAt(x, y), id) << x << "," << y;
                ASSERT_EQ(searched.GetContinentAt(x, y) == nullptr, id == 0) << x << "," << y;
                const std::uint16_t sub = kept.GetPathSubSectorIDAt(x, y);
                ASSERT_EQ(kept.FindPathSubSectorIDAt(x, y), sub) << x << "," << y;
                ASSERT_EQ(searched.GetPathSubSectorIDAt(x, y), sub) << x << "," << y;
                ASSERT_EQ(searched.GetPathAreaIDAt(x, y), kept.GetPathAreaIDAt(x, y)) << x << "," << y;
                ASSERT_EQ(searched.GetForestAt(x, y) == nullptr, kept.GetForestAt(x, y) == nullptr) << x << "," << y;
            }
    }
    // Before any analysis there are no sectors to search.
    ZVAIContinentManager none;
    EXPECT_EQ(none.FindRegionIDAt(0, 0), 0);
    EXPECT_EQ(none.GetPathSubSectorIDAt(0, 0), 0);
}

TEST(ZVAIPathSectors, SectorSizeByMapSize)
{
    struct Case {
        long sizeValue;
        std::int32_t sectorSize;
        std::int32_t shortRange;
    } cases[] = {{48, 7, 8}, {58, 10, 10}, {76, 12, 12}, {96, 15, 14}, {106, 15, 14}, {160, 19, 16}, {220, 21, 18}, {221, 7, 14}};
    for (const Case& c : cases) {
        UnitTerrain t = UnitTerrain::Random(96, 5);
        t.mSizeValue = c.sizeValue;
        ZVAIContinentManager m;
        Analyzed(m, t);
        EXPECT_EQ(m.GetSectorInfo().mSectorSize, c.sectorSize) << c.sizeValue;
        EXPECT_EQ(ZVAIContinentManager::GetShortRangePathLimit(), c.shortRange) << c.sizeValue;
    }
    // 96 tiles, size value 96: sectors of 15, 7 a side, the last ones 6 wide.
    UnitTerrain t = UnitTerrain::Random(96, 5);
    ZVAIContinentManager m;
    EXPECT_EQ(m.GetPathSectorAt(0, 0), nullptr);  // before any analysis
    Analyzed(m, t);
    EXPECT_EQ(m.GetSectorInfo().mSectorsAcross, 7);
    EXPECT_EQ(m.GetPathSector(49)->mRectangle, U2DRectangle<long>(95, 90, 95, 90));
    EXPECT_EQ(m.GetPathSector(50), nullptr);
    EXPECT_EQ(m.GetPathSectorAt(95, 95)->mID, 49);
    EXPECT_EQ(m.GetPathSectorAt(0, 16)->mID, 2);
    EXPECT_EQ(m.GetPathSectorAt(16, 0)->mID, 8);
    EXPECT_EQ(m.GetPathSectorAt(96, 0), nullptr);
}

// Sub-sectors are the components of (sector, path area) under the path
// area's diagonal rule; touching sub-sectors are neighbours both ways.
TEST(ZVAIPathSectors, SubSectorsAreComponentsAndLinkBothWays)
{
    const long w = 64;
    const UnitTerrain t = UnitTerrain::Random(w, 9);
    ZVAIContinentManager m;
    Analyzed(m, t);
    const std::int32_t s = m.GetSectorInfo().mSectorSize;
    boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> g(static_cast<std::size_t>(w * w));
    auto same = [&](long x, long y, long nx, long ny) {
        return nx >= 0 && ny >= 0 && nx < w && ny < w && m.GetPathAreaIDAt(nx, ny) == m.GetPathAreaIDAt(x, y) &&
               nx / s == x / s && ny / s == y / s;
    };
    for (long y = 0; y < w; ++y)
        for (long x = 0; x < w; ++x) {
            const std::int32_t k = m.GetPathAreaAt(x, y)->mPathKind;
            const bool diagonal = k == 3 || k == 6 || k >= 12;
            for (long dy = -1; dy <= 1; ++dy)
                for (long dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || !same(x, y, x + dx, y + dy)) continue;
                    if (dx != 0 && dy != 0 && !diagonal && !same(x, y, x + dx, y) && !same(x, y, x, y + dy)) continue;
                    boost::add_edge(t.Index(x, y), t.Index(x + dx, y + dy), g);
                }
        }
    std::vector<int> component(static_cast<std::size_t>(w * w));
    const int count = boost::connected_components(g, component.data());
    std::map<int, const ZVAIPathSubSector*> a;
    std::map<const ZVAIPathSubSector*, int> b;
    for (long y = 0; y < w; ++y)
        for (long x = 0; x < w; ++x) {
            const ZVAIPathSubSector* sub = m.GetPathSubSectorAt(x, y);
            ASSERT_NE(sub, nullptr);
            ASSERT_EQ(sub->mPathAreaID, m.GetPathAreaIDAt(x, y));
            ASSERT_EQ(sub->mSector, m.GetPathSectorAt(x, y));
            const int c = component[t.Index(x, y)];
            ASSERT_EQ(a.emplace(c, sub).first->second, sub);
            ASSERT_EQ(b.emplace(sub, c).first->second, c);
            // Every touching pair is linked, both ways.
            for (const U2DPoint<long>& q : {U2DPoint<long>(x + 1, y), U2DPoint<long>(x, y + 1), U2DPoint<long>(x + 1, y + 1),
                                            U2DPoint<long>(x - 1, y + 1)}) {
                if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= w) continue;
                const ZVAIPathSubSector* other = m.GetPathSubSectorAt(q.x, q.y);
                if (other == sub) continue;
                EXPECT_TRUE(sub->IsNeighbour(other));
                EXPECT_TRUE(other->IsNeighbour(sub));
            }
        }
    EXPECT_EQ(b.size(), static_cast<std::size_t>(count));
    for (const auto& [sub, c] : b) {
        EXPECT_TRUE(sub->mTiles.Contains(sub->mCentre));
        EXPECT_TRUE(std::binary_search(sub->mSector->mPathAreaIDs.begin(), sub->mSector->mPathAreaIDs.end(), sub->mPathAreaID));
    }
}

// A diagonal-only contact flanked by two other sub-sectors is a corner link
// with the flanking pair; a plain contact removes it.
TEST(ZVAIPathSectors, CornerLinks)
{
    const UnitTerrain t = UnitTerrain::FromRows({
        "......",
        "......",
        "......",
        "......",
        "~A....",
        "B~....",
    });
    ZVAIContinentManager m;
    Analyzed(m, t);
    const ZVAIPathSubSector* low = m.GetPathSubSectorAt(1, 0);   // water
    const ZVAIPathSubSector* high = m.GetPathSubSectorAt(0, 1);  // water
    const ZVAIPathSubSector* a = m.GetPathSubSectorAt(1, 1);
    const ZVAIPathSubSector* bb = m.GetPathSubSectorAt(0, 0);
    ASSERT_TRUE(low && high && a && bb);
    ASSERT_NE(low, high);
    EXPECT_TRUE(low->IsNeighbour(high));
    std::vector<ZVAIPathSubSector::Pair> pairs;
    low->GetLinks(high->mID, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_TRUE((pairs[0].first == a && pairs[0].second == bb) || (pairs[0].first == bb && pairs[0].second == a));
    // The two buildings meet only across the same corner: linked with the
    // two water tiles as their pair.
    pairs.clear();
    a->GetLinks(bb->mID, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_TRUE((pairs[0].first == low && pairs[0].second == high) || (pairs[0].first == high && pairs[0].second == low));
    // A plain contact (the land beside A) has no corner entry.
    const ZVAIPathSubSector* land = m.GetPathSubSectorAt(2, 1);
    pairs.clear();
    a->GetLinks(land->mID, pairs);
    EXPECT_TRUE(pairs.empty());
    EXPECT_TRUE(a->IsNeighbour(land));

    // Passage across the corner: open when a flanking sub-sector's kind is
    // allowed; along a side, to itself or to none, always.
    std::uint8_t buildings[17] = {}, water[17] = {}, none[17] = {};
    buildings[a->mKind] = buildings[bb->mKind] = 1;
    water[low->mKind] = water[high->mKind] = 1;
    EXPECT_TRUE(low->IsPassageOpen(high, buildings, 17));
    EXPECT_FALSE(low->IsPassageOpen(high, water, 17));
    EXPECT_FALSE(low->IsPassageOpen(high, none, 17));
    EXPECT_TRUE(a->IsPassageOpen(bb, water, 17));
    EXPECT_FALSE(a->IsPassageOpen(bb, buildings, 17));
    EXPECT_FALSE(a->IsPassageOpen(bb, water, 0)) << "kinds past the table are not allowed";
    EXPECT_TRUE(a->IsPassageOpen(land, none, 17));
    EXPECT_TRUE(a->IsPassageOpen(a, none, 17));
    EXPECT_TRUE(a->IsPassageOpen(nullptr, none, 17));
}

std::vector<P> Square(long x0, long y0, long size)
{
    std::vector<P> tiles;
    for (long x = x0; x < x0 + size; ++x)
        for (long y = y0; y < y0 + size; ++y) tiles.emplace_back(x, y);
    return tiles;
}

// A 3 x 3 building placed on open land during play: once its sector is
// repaired its tiles are one kind-12 area and searches go round it; when it
// goes, its tiles return to the open land.
TEST(ZVAIPathUpdates, BuildingComesAndGoes)
{
    UnitTerrain t = UnitTerrain::FromRows(std::vector<std::string>(20, std::string(20, '.')));
    ZVAIContinentManager m;
    Analyzed(m, t);
    const std::uint16_t land = m.GetPathAreaIDAt(0, 0);
    ASSERT_EQ(m.GetPathAreaCount(), 1u);

    t.Put(8, 8, 3, 'A');
    m.MarkPathSectorsDirty(Square(8, 8, 3));
    while (!m.UpdateNextDirtyPathSector()) {
    }
    const ZVAIPathArea* building = m.GetPathAreaAt(9, 9);
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->mPathKind, kzvPathBuilding);
    EXPECT_EQ(building->mBlockingUnitID, 100);
    for (const P& q : Square(8, 8, 3)) EXPECT_EQ(m.GetPathAreaAt(q.x, q.y), building) << q.x << "," << q.y;
    EXPECT_EQ(building->GetTileCount(), 9u);
    const std::uint16_t buildingID = building->mPathAreaID;
    EXPECT_EQ(m.GetPathAreaIDAt(0, 0), land);
    EXPECT_EQ(m.GetPathArea(land)->GetTileCount(), 400u - 9u);
    EXPECT_NE(building->mGroup2ID, 0);
    EXPECT_EQ(building->mGroup2ID, m.GetPathArea(land)->mGroup2ID);
    // Every sub-sector under it follows the area.
    for (const P& q : Square(8, 8, 3)) EXPECT_EQ(m.GetPathSubSectorAt(q.x, q.y)->mKind, kzvPathBuilding);

    using Machine = ZVAIAStarMachine<ZVAIAStarStorage, ZVAIAStarPathfindingGoal<UnitTerrain>, UnitTerrain>;
    Machine search(1, &t);
    search.SetStart(P(7, 9));
    search.SetDestination(P(11, 9));
    search.FindPath();
    std::vector<P> path;
    search.GetPathTiles(path);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), P(11, 9));
    for (const P& q : path) EXPECT_NE(m.GetPathAreaAt(q.x, q.y), building);

    t.Put(8, 8, 3, '.');
    m.MarkPathSectorsDirty(Square(8, 8, 3));
    while (!m.UpdateNextDirtyPathSector()) {
    }
    EXPECT_EQ(m.GetPathAreaIDAt(9, 9), land);
    EXPECT_EQ(m.GetPathArea(land)->GetTileCount(), 400u);
    EXPECT_EQ(m.GetPathArea(buildingID), nullptr);  // the building's area is gone, its id free again
    EXPECT_EQ(m.AllocatePathAreaID(), buildingID);
}

// Five buildings in five sectors: five calls, lowest sector id first; the
// first four answer that work is left.
TEST(ZVAIPathUpdates, OneSectorPerCallLowestIdFirst)
{
    UnitTerrain t = UnitTerrain::FromRows(std::vector<std::string>(40, std::string(40, '.')));
    t.mSizeValue = 40;  // sectors of 7
    ZVAIContinentManager m;
    Analyzed(m, t);
    const P corners[5] = {P(36, 36), P(1, 1), P(15, 29), P(29, 8), P(8, 22)};
    std::vector<P> tiles;
    for (const P& c : corners) {
        t.Put(c.x, c.y, 2, 'B');
        const std::vector<P> sq = Square(c.x, c.y, 2);
        tiles.insert(tiles.end(), sq.begin(), sq.end());
    }
    m.MarkPathSectorsDirty(tiles);
    std::vector<std::uint16_t> expected;
    for (const P& c : corners) expected.push_back(m.GetPathSectorAt(c.x, c.y)->mID);
    std::sort(expected.begin(), expected.end());
    for (int call = 0; call < 5; ++call) {
        const P& next = *std::find_if(std::begin(corners), std::end(corners),
                                      [&](const P& c) { return m.GetPathSectorAt(c.x, c.y)->mID == expected[call]; });
        EXPECT_NE(m.GetPathAreaAt(next.x, next.y)->mPathKind, kzvPathBuilding);
        EXPECT_EQ(m.UpdateNextDirtyPathSector(), call == 4) << call;
        EXPECT_EQ(m.GetPathAreaAt(next.x, next.y)->mPathKind, kzvPathBuilding) << call;
    }
    EXPECT_FALSE(m.HasDirtySectors());
}

// Trees make forests with their kind counts; felling a forest's last tree
// deletes it, and a felled tile that still holds a tree stays.
TEST(ZVAIPathUpdates, FellingTrees)
{
    UnitTerrain t = UnitTerrain::FromRows({
        "........",
        ".TTK....",
        "........",
        "........",
        "......T.",
        "........",
        "........",
        "........",
    });
    ZVAIContinentManager m;
    Analyzed(m, t);
    ASSERT_EQ(m.GetForestCount(), 2u);
    ZVAIForest* big = m.GetForestAt(1, 6);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetTileCount(), 3u);
    EXPECT_EQ(big->mKindCounts[0], 2u);
    EXPECT_EQ(big->mKindCounts[2], 1u);
    EXPECT_EQ(big->mDominantKind, 3u);
    EXPECT_EQ(m.FindArea(big->GetSerial()), big);
    const ZVAIContinent* land = m.GetContinentAt(0, 0);
    EXPECT_EQ(land->mForestIDs.size(), 2u);
    EXPECT_GT(m.GetTerrainByteAt(1, 5), 0);

    // A tree felled where another still stands (the view still shows one):
    // nothing changes.
    m.OnTreeRemoved(P(2, 6), 1);
    EXPECT_EQ(big->GetTileCount(), 3u);

    // The lone tree: its forest goes.
    ZVAIForest* lone = m.GetForestAt(6, 3);
    ASSERT_NE(lone, nullptr);
    const std::uint16_t loneID = lone->mForestID;
    const std::int8_t before = m.GetTerrainByteAt(6, 2);
    t.mCells[t.Index(6, 3)] = '.';
    m.OnTreeRemoved(P(6, 3), 1);
    EXPECT_EQ(m.GetForest(loneID), nullptr);
    EXPECT_EQ(m.GetForestAt(6, 3), nullptr);
    EXPECT_EQ(land->mForestIDs.size(), 1u);
    EXPECT_EQ(m.GetTerrainByteAt(6, 2), before - 10);

    // The big forest loses its tiles one by one; the kind-3 count drops.
    t.mCells[t.Index(3, 6)] = '.';
    m.OnTreeRemoved(P(3, 6), 3);
    EXPECT_EQ(big->GetTileCount(), 2u);
    EXPECT_EQ(big->mKindCounts[2], 0u);
    EXPECT_EQ(big->mDominantKind, 3u);  // fixed when the forest was made
}

// Where a forest closes round its trees: the centre of a 3 x 3 block, no
// tile of a plus shape (four open corners), every tile at detail level 2,
// and nothing without a map to find the trees on.
TEST(ZVAIPathUpdates, ForestRefreshFindsTheInteriorTrees)
{
    UnitTerrain t = UnitTerrain::FromRows({
        "..........",
        ".TTT......",
        ".TTT...T..",
        ".TTT..TTT.",
        ".......T..",
        "..........",
        "..........",
        "TTTTT.....",
        "TTTTT.....",
        "TTTTT.....",
    });
    ZVAIContinentManager m;
    Analyzed(m, t);
    ASSERT_EQ(m.GetForestCount(), 3u);
    struct Case {
        P at;
        std::uint32_t level;
        std::vector<P> tiles;
    } cases[] = {
        {P(2, 7), 0, {P(2, 7)}},
        {P(7, 6), 0, {}},
        {P(0, 0), 0, {P(1, 1), P(2, 1), P(3, 1)}},
        {P(2, 7), 1, {P(2, 7)}},
    };
    for (const Case& c : cases) {
        const ZVAIForest* forest = m.GetForestAt(c.at.x, c.at.y);
        ASSERT_NE(forest, nullptr);
        std::vector<P> tiles;
        ZVAIContinentManager::CollectForestRefreshTiles(*forest, c.level, tiles);
        EXPECT_EQ(tiles, c.tiles) << c.at.x << "," << c.at.y;
    }
    for (const P& at : {P(2, 7), P(7, 6), P(0, 0)}) {
        const ZVAIForest* forest = m.GetForestAt(at.x, at.y);
        std::vector<P> tiles;
        ZVAIContinentManager::CollectForestRefreshTiles(*forest, 2, tiles);
        EXPECT_EQ(tiles.size(), forest->GetTileCount()) << "every tree at detail level 2";
    }

    int calls = 0;
    auto old = ZVAIContinentManager::sStopTileEffects;
    ZVAIContinentManager::sStopTileEffects = [&](long, long, const std::vector<std::uint32_t>& kinds) {
        ++calls;
        EXPECT_EQ(kinds, (std::vector<std::uint32_t>{29, 6}));
    };
    m.RefreshAllForests();  // the world has no map here
    m.RefreshForest(nullptr);
    EXPECT_EQ(calls, 0);
    ZVAIContinentManager::sStopTileEffects = old;
}

// Crossing tiles: shallow tiles off the land's shore with two water
// continents in reach along their row or column, sorted; none between two
// parts of one sea, and none after a clear.
TEST(ZVAIPathAreas, CrossingTilesJoinTwoSeas)
{
    std::vector<std::string> rows(16, std::string("~~~~~~,,,,,~~~~~"));
    UnitTerrain t = UnitTerrain::FromRows(rows);
    ZVAIContinentManager m;
    Analyzed(m, t);
    const std::vector<P>& crossing = m.GetCrossingTiles();
    ASSERT_FALSE(crossing.empty());
    EXPECT_TRUE(std::is_sorted(crossing.begin(), crossing.end()));
    for (const P& p : crossing) {
        EXPECT_EQ(t.GetTerrainType(std::uint32_t(p.x), std::uint32_t(p.y)), kzvTerrainShallow);
        EXPECT_TRUE(m.IsWaterCrossingTile(p.x, p.y, t));
    }
    std::size_t expected = 0;
    for (long x = 0; x < 16; ++x)
        for (long y = 0; y < 16; ++y) expected += m.IsWaterCrossingTile(x, y, t) ? 1 : 0;
    EXPECT_EQ(crossing.size(), expected);

    // One sea round a shallow bank: nothing to cross.
    UnitTerrain one = UnitTerrain::FromRows(std::vector<std::string>(16, std::string("~~~~~~~~~~~~~~~~")));
    one.Put(6, 6, 4, ',');
    ZVAIContinentManager n;
    Analyzed(n, one);
    EXPECT_TRUE(n.GetCrossingTiles().empty());
    m.Clear();
    EXPECT_TRUE(m.GetCrossingTiles().empty());
}

} // namespace
