// The continents pass: floods by kind, ids, adjacency and shores, against
// connected components of the same tiles (Boost.Graph).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include "corvane/util/URandom.h"
#include "halvenmoor/pathing/ZVAIAStarGraphGoals.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIHill.h"

namespace {

using P = U2DPoint<long>;

// '.' land, '~' water, ',' shallow water, '^' terrain 9, ' ' no tile; an
// upper-case letter in the edge rows marks edge tiles: 'E' land, 'W' water.
class TestTerrain : public ZVAITerrainView {
public:
    explicit TestTerrain(long width) : mWidth(width), mTerrain(static_cast<std::size_t>(width * width), 0),
                                       mEdge(static_cast<std::size_t>(width * width), false),
                                       mMissing(static_cast<std::size_t>(width * width), false)
    {
    }
    // Rows from the top (largest y) down.
    static TestTerrain FromRows(const std::vector<std::string>& rows)
    {
        TestTerrain t(static_cast<long>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t x = 0; x < rows.size(); ++x) {
                const long y = t.mWidth - 1 - static_cast<long>(r);
                const char c = x < rows[r].size() ? rows[r][x] : '.';
                std::uint32_t type = 3;
                if (c == '~' || c == 'W') type = kzvTerrainWater;
                if (c == ',') type = kzvTerrainShallow;
                if (c == '^') type = kzvTerrainNine;
                t.Set(static_cast<long>(x), y, type, c == 'E' || c == 'W');
                if (c == ' ') t.mMissing[t.Index(static_cast<long>(x), y)] = true;
            }
        return t;
    }
    static TestTerrain Random(long width, unsigned seed, bool withEdge)
    {
        TestTerrain t(width);
        unsigned s = seed * 2654435761u + 7u;
        for (long y = 0; y < width; ++y)
            for (long x = 0; x < width; ++x) {
                s = s * 1664525u + 1013904223u;
                const unsigned r = (s >> 16) % 100;
                const std::uint32_t type = r < 40 ? 3 : r < 75 ? kzvTerrainWater : r < 88 ? kzvTerrainShallow : kzvTerrainNine;
                const bool edge = withEdge && (x < 2 || y < 2 || x >= width - 2 || y >= width - 2);
                t.Set(x, y, type, edge);
            }
        return t;
    }
    void Set(long x, long y, std::uint32_t type, bool edge)
    {
        mTerrain[Index(x, y)] = type;
        mEdge[Index(x, y)] = edge;
    }
    std::size_t Index(long x, long y) const { return static_cast<std::size_t>(y * mWidth + x); }

    long GetWidth() const override { return mWidth; }
    bool HasTile(std::uint32_t x, std::uint32_t y) const override
    {
        return x < mWidth && y < mWidth && !mMissing[Index(x, y)];
    }
    std::uint32_t GetTerrainType(std::uint32_t x, std::uint32_t y) const override { return mTerrain[Index(x, y)]; }
    bool IsEdgeTile(std::uint32_t x, std::uint32_t y) const override { return mEdge[Index(x, y)]; }
    float GetTileHeight(std::uint32_t x, std::uint32_t y) const override
    {
        return mHeights.empty() ? 0.0f : mHeights[Index(x, y)];
    }
    float GetTileSize() const override { return 4.0f; }
    std::vector<float> mHeights;

    long mWidth;
    std::vector<std::uint32_t> mTerrain;
    std::vector<bool> mEdge;
    std::vector<bool> mMissing;
};

// The class a tile belongs to, and whether its class steps diagonally.
int ClassOf(const TestTerrain& t, long x, long y)
{
    if (t.IsEdgeTile(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) return 5;
    const std::uint32_t type = t.GetTerrainType(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return type == kzvTerrainWater ? 2 : type == kzvTerrainNine ? 3 : 1;
}

// Components: land and water 4-connected, terrain 9 and the edge band
// 8-connected.
std::vector<int> Components(const TestTerrain& t, int& count)
{
    const long w = t.mWidth;
    boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> g(static_cast<std::size_t>(w * w));
    for (long y = 0; y < w; ++y)
        for (long x = 0; x < w; ++x) {
            if (!t.HasTile(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) continue;
            const int c = ClassOf(t, x, y);
            const bool diagonal = c == 3 || c == 5;
            for (long dy = -1; dy <= 1; ++dy)
                for (long dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (!diagonal && dx != 0 && dy != 0)) continue;
                    const long nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= w) continue;
                    if (!t.HasTile(static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny))) continue;
                    if (ClassOf(t, nx, ny) == c) boost::add_edge(t.Index(x, y), t.Index(nx, ny), g);
                }
        }
    std::vector<int> component(static_cast<std::size_t>(w * w));
    count = boost::connected_components(g, component.data());
    return component;
}

TEST(ZVAIContinentManager, ContinentsAreTheConnectedComponentsOfEachKind)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        for (long width : {64L, 256L}) {
            if (width == 256 && seed > 2) continue;
            const TestTerrain t = TestTerrain::Random(width, seed, seed % 2 == 0);
            ZVAIContinentManager m;
            m.BuildContinents(t);
            int count = 0;
            const std::vector<int> component = Components(t, count);
            std::map<int, std::uint16_t> toContinent;
            std::map<std::uint16_t, int> toComponent;
            for (long y = 0; y < width; ++y)
                for (long x = 0; x < width; ++x) {
                    const std::uint16_t id = m.GetRegionIDAt(x, y);
                    ASSERT_NE(id, 0) << x << "," << y;
                    const int c = component[t.Index(x, y)];
                    const auto a = toContinent.emplace(c, id);
                    const auto b = toComponent.emplace(id, c);
                    ASSERT_EQ(a.first->second, id) << x << "," << y;
                    ASSERT_EQ(b.first->second, c) << x << "," << y;
                    ASSERT_EQ(m.GetContinent(id)->GetContinentKind(), ClassOf(t, x, y));
                }
            EXPECT_EQ(toContinent.size(), static_cast<std::size_t>(count));
            EXPECT_EQ(m.GetContinentIDCount(), static_cast<std::uint32_t>(count) + 1);
            std::uint32_t tiles = 0;
            for (std::uint32_t id = 1; id < m.GetContinentIDCount(); ++id) tiles += m.GetContinent(id)->GetTileCount();
            EXPECT_EQ(tiles, static_cast<std::uint32_t>(width * width));
            EXPECT_EQ(m.GetWaterTileCount() + m.GetLandTileCount(), tiles);
        }
    }
}

// A small map with every rule at once; ids run from the last column down.
TEST(ZVAIContinentManager, SmallMapFixture)
{
    const TestTerrain t = TestTerrain::FromRows({
        "EEEEEEEE",
        "E..^...E",
        "E~.^.~.E",
        "E.~^...E",
        "E..^..^E",
        "E...,.^E",
        "E.....^E",
        "EEEEEEEE",
    });
    ZVAIContinentManager m;
    m.BuildContinents(t);
    auto id = [&](long x, long y) { return m.GetRegionIDAt(x, y); };
    // The edge band first (flooded from (7, 7)), then the right land.
    EXPECT_EQ(id(7, 7), 1);
    EXPECT_EQ(id(0, 0), 1);
    EXPECT_EQ(m.GetContinent(1)->GetContinentKind(), kzvContinentEdge);
    EXPECT_EQ(m.GetContinent(1)->GetAdjacentContinentCount(), 0u);
    EXPECT_EQ(id(6, 6), 2);
    // The one-tile lake at (5, 5) is a water continent of its own.
    const std::uint16_t lake = id(5, 5);
    EXPECT_EQ(m.GetContinent(lake)->GetContinentKind(), kzvContinentWater);
    EXPECT_EQ(m.GetContinent(lake)->GetTileCount(), 1u);
    EXPECT_TRUE(m.AreContinentsAdjacent(lake, id(4, 5)));
    EXPECT_TRUE(m.GetContinent(id(4, 5))->mIsCoastal);
    // Two terrain-9 ridges, (3, 6) to (3, 3) and (6, 3) to (6, 1), far apart.
    EXPECT_EQ(m.GetContinent(id(3, 4))->GetContinentKind(), kzvContinentNine);
    EXPECT_EQ(m.GetContinent(id(6, 2))->GetContinentKind(), kzvContinentNine);
    EXPECT_NE(id(3, 4), id(6, 2));
    // The land right of the ridge reaches the left side below its end: one
    // continent.
    EXPECT_EQ(id(1, 1), id(4, 6));
    EXPECT_EQ(id(1, 4), id(1, 1));
    // The pocket (1, 6), (2, 6), (2, 5), shut in by the ridge and two water
    // tiles, is land of its own: not adjacent to the other land, both
    // adjacent to the ridge.
    const std::uint16_t pocket = id(2, 6);
    EXPECT_EQ(id(1, 6), pocket);
    EXPECT_EQ(id(2, 5), pocket);
    EXPECT_NE(pocket, id(1, 1));
    EXPECT_FALSE(m.AreContinentsAdjacent(pocket, id(1, 1)));
    EXPECT_TRUE(m.AreContinentsAdjacent(pocket, id(3, 6)));
    EXPECT_TRUE(m.AreContinentsAdjacent(id(4, 6), id(3, 6)));
    EXPECT_TRUE(m.GetContinent(pocket)->HasAdjacentContinent(m.GetContinent(id(3, 6))));
    // Two water tiles that touch only diagonally stay apart.
    EXPECT_NE(id(1, 5), id(2, 4));
    EXPECT_EQ(m.GetContinent(id(1, 5))->GetContinentKind(), kzvContinentWater);
    // Shore tiles: water next to land, the land facing it; never the edge.
    const std::vector<P>& shore = m.GetShoreTiles();
    EXPECT_TRUE(std::binary_search(shore.begin(), shore.end(), P(5, 5)));
    EXPECT_TRUE(std::binary_search(shore.begin(), shore.end(), P(4, 5)));
    for (const P& s : shore) EXPECT_NE(id(s.x, s.y), 1) << s.x << "," << s.y;
    EXPECT_TRUE(m.GetContinent(lake)->IsShorePoint(P(5, 5)));
    // The registry knows every continent by its serial.
    for (std::uint32_t i = 1; i < m.GetContinentIDCount(); ++i)
        EXPECT_EQ(m.FindArea(m.GetContinent(i)->GetSerial()), m.GetContinent(i));
}

TEST(ZVAIContinentManager, DiagonalTerrainNineJoinsOneContinent)
{
    const TestTerrain t = TestTerrain::FromRows({
        "....",
        ".^..",
        "..^.",
        "....",
    });
    ZVAIContinentManager m;
    m.BuildContinents(t);
    EXPECT_EQ(m.GetRegionIDAt(1, 2), m.GetRegionIDAt(2, 1));
    // The land around is one continent (4-connected around the ridge).
    EXPECT_EQ(m.GetRegionIDAt(0, 0), m.GetRegionIDAt(3, 3));
}

TEST(ZVAIContinentManager, MissingTilesKeepIdZero)
{
    const TestTerrain t = TestTerrain::FromRows({
        "... ",
        "..  ",
        "....",
        "....",
    });
    ZVAIContinentManager m;
    m.BuildContinents(t);
    EXPECT_EQ(m.GetRegionIDAt(3, 3), 0);
    EXPECT_EQ(m.GetRegionIDAt(2, 2), 0);
    EXPECT_NE(m.GetRegionIDAt(0, 0), 0);
    EXPECT_EQ(m.GetRegionIDAt(-1, 0), 0);
    EXPECT_EQ(m.GetRegionIDAt(4, 0), 0);
    EXPECT_EQ(m.GetContinentAt(2, 2), nullptr);
}

// A checkerboard of land and water has one continent per tile: 65,536 on a
// 256 map, one more than 16-bit ids hold. The last tile keeps id 0; no id
// is given twice.
TEST(ZVAIContinentManager, IdsStopAtTheLastSixteenBitId)
{
    TestTerrain t(256);
    for (long y = 0; y < 256; ++y)
        for (long x = 0; x < 256; ++x) t.Set(x, y, ((x + y) % 2 == 0) ? kzvTerrainWater : 3, false);
    ZVAIContinentManager m;
    m.BuildContinents(t);
    EXPECT_EQ(m.GetContinentIDCount(), 65536u);
    std::vector<bool> seen(65536, false);
    long zeros = 0;
    for (long y = 0; y < 256; ++y)
        for (long x = 0; x < 256; ++x) {
            const std::uint16_t id = m.GetRegionIDAt(x, y);
            if (id == 0) {
                ++zeros;
                continue;
            }
            EXPECT_FALSE(seen[id]) << id;
            seen[id] = true;
        }
    EXPECT_EQ(zeros, 1);
    EXPECT_EQ(m.GetRegionIDAt(0, 0), 0);  // flooded last
}

TEST(ZVAIContinent, AreConnectedByMovementMask)
{
    ZVAIContinent a(1, kzvContinentLand), b(2, kzvContinentLand), c(3, kzvContinentWater);
    a.mChainIDs[0] = 5;
    b.mChainIDs[0] = 5;
    a.mChainIDs[1] = 7;
    b.mChainIDs[1] = 8;
    a.mChainIDs[2] = 9;
    b.mChainIDs[2] = 9;
    struct Case {
        const ZVAIContinent* x;
        const ZVAIContinent* y;
        std::uint32_t mask;
        bool connected;
    } cases[] = {
        {&a, &a, 0, true},  {&a, &b, 0, false}, {&a, nullptr, 4, false}, {&a, &b, 4, false},
        {&a, &b, 2, false}, {&a, &b, 6, false}, {&a, &b, 1, true},       {&a, &b, 3, true},
        {&a, &c, 1, false}, {&c, &a, 3, false},
    };
    for (const Case& k : cases) EXPECT_EQ(ZVAIContinent::AreConnected(k.x, k.y, k.mask), k.connected) << k.mask;
}

TEST(ZVAIArea, TilesHullAndQueries)
{
    ZVAIArea::sInfluenceCellSize = 9;
    ZVAIContinent area(1, kzvContinentLand);
    std::vector<P> tiles;
    for (long x = 2; x <= 20; ++x)
        for (long y = 3; y <= 5; ++y) tiles.emplace_back(x, y);
    area.SetTiles(tiles);
    EXPECT_EQ(area.GetTileCount(), tiles.size());
    EXPECT_EQ(area.GetBounds(), U2DRectangle<long>(5, 2, 20, 3));
    EXPECT_EQ(area.GetCellBounds(), U2DRectangle<long>(0, 0, 2, 0));
    EXPECT_TRUE(area.ContainsTile(P(10, 4)));
    EXPECT_FALSE(area.ContainsTile(P(10, 6)));
    EXPECT_EQ(area.GetClosestTile(P(10, 9)), P(10, 5));
    EXPECT_EQ(area.GetClosestHullPoint(P(10, 4)), P(10, 4));
    EXPECT_TRUE(area.RemoveTile(P(20, 5)));
    EXPECT_FALSE(area.RemoveTile(P(20, 5)));
    EXPECT_FALSE(area.ContainsTile(P(20, 5)));
    URandom random;
    random.SetSeed(17);
    for (int k = 0; k < 20; ++k) EXPECT_TRUE(area.ContainsTile(area.GetRandomTile(random)));
    ZVAIArea::sInfluenceCellSize = 0;

    ZVAIContinent empty;
    P here(1, 1), there(1, 1);
    EXPECT_FALSE(empty.GetClosestTilesTo(area, here, there));
    EXPECT_EQ(here, P(0, 0));
    EXPECT_EQ(empty.GetRandomTile(random), P(0, 0));
}

// Land a below a terrain-9 ridge, c above it, b and d right of a water
// channel that all four touch: pass 1 links a and c over the ridge, pass 2
// all four over the water, pass 3 everything.
TEST(ZVAIContinentManager, ContinentalChainsPerPass)
{
    const TestTerrain t = TestTerrain::FromRows({
        "....~~~~",
        "....~...",
        "....~...",
        "^^^^~...",
        "....~~~~",
        "....~...",
        "....~...",
        "....~...",
    });
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    const ZVAIContinent* a = m.GetContinentAt(0, 0);   // bottom left
    const ZVAIContinent* b = m.GetContinentAt(7, 0);   // bottom right
    const ZVAIContinent* c = m.GetContinentAt(0, 7);   // top left, past the ridge
    const ZVAIContinent* d = m.GetContinentAt(7, 5);   // right, past the water
    const ZVAIContinent* w = m.GetContinentAt(4, 0);
    const ZVAIContinent* r = m.GetContinentAt(0, 4);
    ASSERT_TRUE(a && b && c && d && w && r);
    EXPECT_EQ(w->GetContinentKind(), kzvContinentWater);
    EXPECT_EQ(r->GetContinentKind(), kzvContinentNine);
    struct Case {
        const ZVAIContinent* x;
        const ZVAIContinent* y;
        std::uint32_t mask;
        bool connected;
    } cases[] = {
        {a, b, 1, false}, {a, b, 2, true},  {a, b, 3, true},  {a, c, 1, true},  {a, c, 2, true},
        {a, c, 3, true},  {b, c, 3, true},  {b, c, 1, false}, {b, c, 2, true},  {b, d, 2, true},
        {c, d, 3, true},  {a, w, 2, true},  {a, r, 1, true},  {a, r, 2, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ZVAIContinent::AreConnected(k.x, k.y, k.mask), k.connected)
            << k.x->GetContinentID() << " " << k.y->GetContinentID() << " mask " << k.mask;
    EXPECT_TRUE(m.AreTilesConnected(0, 0, 7, 7, 2));
    // One chain per pass here: every land continent is linked.
    for (int pass = 1; pass <= 3; ++pass) EXPECT_GE(m.GetChainCounter(pass), 1) << pass;
}

TEST(ZVAIContinentManager, LoneContinentGetsAChainOfItsOwn)
{
    const TestTerrain t = TestTerrain::FromRows({
        "EEEE",
        "E..E",
        "E..E",
        "EEEE",
    });
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    const ZVAIContinent* land = m.GetContinentAt(1, 1);
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->GetAdjacentContinentCount(), 0u);
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(land->mChainIDs[pass], 1);
    EXPECT_EQ(m.GetContinentAt(0, 0)->mChainIDs[0], 0);  // the edge band is never stamped
}

TEST(ZVAIContinentManager, ChainTypeFourStampsNothing)
{
    ZVAIAStarContinentalChainMachine machine(7);
    std::uint16_t counters[3] = {3, 4, 5};
    machine.GetGoal().mChainType = 4;
    machine.GetGoal().StampChain(counters);
    EXPECT_EQ(counters[0], 3);
    EXPECT_EQ(counters[1], 4);
    EXPECT_EQ(counters[2], 5);
}

// Heights over tile size 4: level = floor(height / 2 + 0.00001); level 4 and
// up is high ground, never on water or terrain 9, one hill per continent.
TEST(ZVAIContinentManager, HillsAreHighGroundOfOneContinent)
{
    TestTerrain t = TestTerrain::FromRows({
        "......",
        "......",
        "...^..",
        "......",
        "..~...",
        "......",
    });
    t.mHeights.assign(36, 0.0f);
    auto height = [&](long x, long y, float h) { t.mHeights[t.Index(x, y)] = h; };
    // One patch at level 4 exactly (8 / 2 = 4) around the ridge tile (3, 3),
    // joined diagonally.
    height(2, 3, 8.0f);
    height(3, 3, 8.0f);  // terrain 9: never a hill
    height(4, 3, 8.0f);
    height(4, 4, 9.0f);
    height(3, 4, 8.0f);
    // Level 3 (7.99 / 2 = 3.995): not high ground.
    height(0, 0, 7.99f);
    // High water: not a hill.
    height(2, 1, 12.0f);
    // A second patch, apart from the first.
    height(0, 5, 10.0f);
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    EXPECT_EQ(m.GetHillCount(), 2u);
    const std::uint16_t first = m.GetHillIDAt(2, 3);
    ASSERT_NE(first, 0);
    EXPECT_EQ(m.GetHillIDAt(3, 4), first);
    EXPECT_EQ(m.GetHillIDAt(4, 4), first);
    EXPECT_EQ(m.GetHillIDAt(4, 3), first);
    EXPECT_EQ(m.GetHill(first)->GetTileCount(), 4u);
    EXPECT_EQ(m.GetHillIDAt(3, 3), 0);
    EXPECT_EQ(m.GetHillIDAt(0, 0), 0);
    EXPECT_EQ(m.GetHillIDAt(2, 1), 0);
    const std::uint16_t second = m.GetHillIDAt(0, 5);
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    const ZVAIContinent* land = m.GetContinentAt(0, 0);
    EXPECT_EQ(land->mHillIDs, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(m.GetHill(first)->mContinentID, land->GetContinentID());
    EXPECT_EQ(m.FindArea(m.GetHill(second)->GetSerial()), m.GetHill(second));
}

// A random hill: drawn among the hills in serial order, one draw per pick
// (none when nothing qualifies); only those centred on the continent asked.
TEST(ZVAIContinentManager, RandomHillsOfAContinent)
{
    TestTerrain t = TestTerrain::FromRows({
        "...~~~",
        "...~..",
        "...~..",
        "...~..",
        "...~..",
        "...~..",
    });
    t.mHeights.assign(36, 0.0f);
    t.mHeights[t.Index(0, 0)] = 10.0f;
    t.mHeights[t.Index(0, 5)] = 10.0f;
    t.mHeights[t.Index(5, 0)] = 10.0f;
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    ASSERT_EQ(m.GetHillCount(), 3u);
    const std::uint16_t left = m.GetRegionIDAt(0, 0);
    const std::uint16_t right = m.GetRegionIDAt(5, 0);
    ASSERT_NE(left, right);
    URandom random, copy;
    random.SetSeed(9);
    copy.SetSeed(9);
    std::map<std::uint16_t, int> seen;
    for (int k = 0; k < 40; ++k) {
        const auto* hill = static_cast<const ZVAIHill*>(m.GetRandomRegionOfKind(kzvAreaHill, random, left));
        ASSERT_NE(hill, nullptr);
        EXPECT_EQ(hill->mContinentID, left);
        ++seen[hill->mHillID];
        copy.Generate();
        EXPECT_EQ(static_cast<const ZVAIHill*>(m.GetRandomRegionOfKind(kzvAreaHill, random, right))->mContinentID, right);
        copy.Generate();
    }
    EXPECT_EQ(seen.size(), 2u) << "both hills of the left land";
    EXPECT_NE(m.GetRandomRegionOfKind(kzvAreaHill, random, 0), nullptr);
    copy.Generate();
    EXPECT_EQ(m.GetRandomRegionOfKind(kzvAreaHill, random, m.GetRegionIDAt(3, 3)), nullptr) << "no hill on the water";
    EXPECT_EQ(m.GetRandomRegionOfKind(kzvAreaChokePoint, random, 0), nullptr);
    EXPECT_EQ(random.Generate(), copy.Generate()) << "no draw without a candidate";
}

// Two land masses of 8 and 4 tiles split by water, an edge band round it.
TEST(ZVAIContinentManager, ContinentQueries)
{
    const TestTerrain t = TestTerrain::FromRows({
        "EEEEEE",
        "E..~.E",
        "E..~.E",
        "E..~.E",
        "E..~.E",
        "EEEEEE",
    });
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    EXPECT_TRUE(m.GetTerrainOnly());
    m.Analyze(t);
    EXPECT_FALSE(m.GetTerrainOnly());
    EXPECT_EQ(m.FormatChecksumLine(), "OUT OF SYNCH DUMP: ******* Continent Manager Checksum: 0 *******\n");
    const std::uint16_t left = m.GetRegionIDAt(1, 1), water = m.GetRegionIDAt(3, 1), right = m.GetRegionIDAt(4, 1);
    const std::uint16_t edge = m.GetRegionIDAt(0, 0);
    EXPECT_EQ(m.GetLargestContinentID(kzvContinentLand), left);
    EXPECT_EQ(m.GetLargestContinentID(0), edge);
    std::vector<std::uint16_t> ids;
    m.GetAdjacentContinentIDs(water, ids);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{std::max(left, right), std::min(left, right)}));
    m.GetAdjacentContinentIDsAndSelf(water, ids);
    EXPECT_EQ(ids.size(), 3u);
    m.GetAdjacentContinentIDs(60000, ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(m.AreAllNeighboursOfKind(water, kzvContinentLand));
    EXPECT_FALSE(m.AreAllNeighboursOfKind(left, kzvContinentLand));
    EXPECT_TRUE(m.AreAllNeighboursOfKind(edge, kzvContinentWater));  // none at all
    std::vector<P> tiles;
    m.GetContinentTiles(right, tiles);
    EXPECT_EQ(tiles.size(), 4u);
    EXPECT_EQ(m.GetContinentCentre(left), P(1, 2));
    EXPECT_EQ(m.GetContinentCentre(0), P(0, 0));
    // Touching: the right land's tiles touch the water, the left land's far
    // column does not.
    EXPECT_TRUE(m.TouchesContinent(4, 2, water));
    EXPECT_FALSE(m.TouchesContinent(1, 2, water));
    EXPECT_TRUE(m.TouchesContinent(3, 2, water));
    // Random picks never give the edge band; a minimum size filters.
    URandom random;
    random.SetSeed(3);
    for (int k = 0; k < 30; ++k) {
        const ZVAIContinent* c = m.GetRandomContinentOfKind(0, random, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c->GetContinentKind(), kzvContinentEdge);
        EXPECT_EQ(m.GetRandomContinentOfKind(kzvContinentLand, random, 5)->GetContinentID(), left);
    }
    EXPECT_EQ(m.GetRandomContinentOfKind(kzvContinentNine, random, 0), nullptr);
    // Regions in a box: the continents and path areas whose bounds meet it.
    std::vector<ZVAIArea*> regions;
    m.GetRegionsOverlappingBox(U2DRectangle<long>(2, 4, 4, 2), regions);
    for (const ZVAIArea* r : regions) {
        const U2DRectangle<long>& b = r->GetBounds();
        EXPECT_TRUE(b.right >= 4 && b.top >= 2 && b.bottom <= 2);
    }
    EXPECT_FALSE(regions.empty());
    // Group 1 is the water's: the two shores are not on one group 1.
    EXPECT_TRUE(m.AreAllOnSameGroup({P(3, 1), P(3, 4)}));
    EXPECT_EQ(m.GetPathAreaGroupAt(3, 1, 3), 0);
    EXPECT_EQ(m.FindPathAreaOfKindNear(P(2, 2), kzvPathWaterShore, 1, false), m.GetPathAreaIDAt(3, 2));
    EXPECT_EQ(m.FindPathAreaOfKindNear(P(1, 2), kzvPathWaterShore, 1, false), 0);
    EXPECT_EQ(m.FindPathAreaOfKindNear(P(1, 2), kzvPathWaterShore, 1, true), m.GetPathAreaIDAt(1, 2));
    EXPECT_LT(m.GetTerrainByteAt(3, 2), 0);
    EXPECT_EQ(m.GetTerrainByteAt(-1, 2), 0);

    // Shore points: the left land's face the water, all of them touch it.
    const ZVAIContinent* l = m.GetContinent(left);
    std::vector<P> shore;
    l->GetShorePointsTouchingContinent(m, water, shore, false);
    EXPECT_FALSE(shore.empty());
    for (const P& s : shore) EXPECT_TRUE(m.TouchesContinent(s.x, s.y, water));
    std::vector<P> first;
    l->GetShorePointsTouchingContinent(m, water, first, true);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], shore[0]);
    std::vector<P> grouped;
    const std::uint16_t g = m.GetPathAreaGroupAt(3, 2, 1);
    ASSERT_NE(g, 0);
    l->GetShorePointsForGroup(m, g, grouped);
    EXPECT_EQ(grouped.size(), l->mShorePoints.size());
    l->GetShorePointsForGroup(m, static_cast<std::uint16_t>(g + 100), grouped);
    EXPECT_TRUE(grouped.empty());
    l->GetShorePointsForGroups(m, {}, grouped);
    EXPECT_EQ(grouped, l->mShorePoints);
    EXPECT_EQ(l->FindPathAreaAt(m, P(1, 2)), m.GetPathAreaAt(1, 2));
    EXPECT_EQ(l->FindPathAreaAt(m, P(4, 2)), nullptr);
}

// A shallow tile amid shallows, between two lakes within 7 tiles on its row,
// crosses water; a shallow tile on its continent's shore points does not.
TEST(ZVAIContinentManager, WaterCrossingTiles)
{
    const TestTerrain t = TestTerrain::FromRows({
        "..........",
        "..........",
        "..........",
        "...,,,....",
        "~~.,,,..~~",
        "~~.,,,..~~",
        "..........",
        "..........",
        "..........",
        "..........",
    });
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    ASSERT_NE(m.GetRegionIDAt(0, 5), m.GetRegionIDAt(9, 5));
    const ZVAIContinent* land = m.GetContinentAt(4, 5);
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->IsShorePoint(P(4, 5)), false);
    EXPECT_TRUE(m.IsWaterCrossingTile(4, 5, t));
    EXPECT_TRUE(land->IsShorePoint(P(3, 5)));
    EXPECT_FALSE(m.IsWaterCrossingTile(3, 5, t));  // on the shore points
    EXPECT_FALSE(m.IsWaterCrossingTile(2, 5, t));  // not shallow
    EXPECT_FALSE(m.IsWaterCrossingTile(0, 5, t));
    std::vector<std::uint16_t> ids;
    const std::uint16_t lake = m.GetRegionIDAt(0, 5);
    m.CollectAdjacentContinentIDs(lake, m.GetRegionIDAt(9, 5), ids, [&](std::uint16_t id) {
        return m.GetContinent(id)->GetContinentKind() == kzvContinentWater;
    });
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

} // namespace
