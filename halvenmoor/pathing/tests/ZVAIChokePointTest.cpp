// Choke points on fixture maps: the detection's flags, tiles, labels and
// continents (also written out for the independent model of
// choke_point_oracle.py when ZV_CHOKE_ORACLE_OUT names a file), the edge
// pruning, and the queries over them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/UnitTerrain.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using P = U2DPoint<long>;
using pathtest::UnitTerrain;

// A 20-tile map of open land with the given rows drawn into its top-left
// corner.
UnitTerrain Map(const std::vector<std::string>& rows)
{
    std::vector<std::string> full(20, std::string(20, '.'));
    for (std::size_t r = 0; r < rows.size() && r < full.size(); ++r)
        for (std::size_t x = 0; x < rows[r].size() && x < 20; ++x) full[r][x] = rows[r][x];
    return UnitTerrain::FromRows(full);
}

const std::vector<std::string> kLakesPass = {
    "....................",
    "....................",
    "..~~~~~~~..~~~~~~~..",
    "..~~~~~~~..~~~~~~~..",
    "..~~~~~~~..~~~~~~~..",
    "..~~~~~~~..~~~~~~~..",
    "..~~~~~~~..~~~~~~~..",
    "..~~~~~~~..~~~~~~~..",
    "..~~~~~~~..~~~~~~~..",
};

const std::vector<std::string> kOneLake = {
    "....................",
    "....................",
    "....~~~~~~~.........",
    "....~~~~~~~.........",
    "....~~~~~~~.........",
    "....~~~~~~~.........",
};

// A one-tile corridor (column 9) between a lake and a forest.
std::vector<std::string> Corridor(int forestTiles)
{
    std::vector<std::string> rows = {
        "....................",
        "....................",
        "....~~~~~.TTTT......",
        "....~~~~~.TTT.......",
        "....~~~~~...........",
        "....~~~~~...........",
    };
    if (forestTiles == 6) rows[3][12] = '.';
    return rows;
}

// The lakes' pass pushed against an edge band along the top.
const std::vector<std::string> kEdgePass = {
    "EEEEEEEEEEEEEEEEEEEE",
    "EEEEEEEEEEEEEEEEEEEE",
    "..~~~~~~~..~~~~~~~..",
    "..~~~~~~~..~~~~~~~..",
    "..~~~~~~~..~~~~~~~..",
    "..~~~~~~~..~~~~~~~..",
};

struct Case {
    const char* name;
    std::vector<std::string> rows;
    int iterations;
    std::size_t chokePoints;
};

std::vector<Case> Cases()
{
    return {
        {"lakes-pass", kLakesPass, 4, 1}, {"lakes-pass-7", kLakesPass, 7, 1}, {"one-lake", kOneLake, 4, 0},
        {"lakes-pass-1", kLakesPass, 1, 0}, {"lakes-pass-2", kLakesPass, 2, 0}, {"corridor-7", Corridor(7), 4, 1},
        {"corridor-6", Corridor(6), 4, 0},  {"edge-pass", kEdgePass, 4, 3},
    };
}

// The full analysis of the map.
void Analyzed(ZVAIContinentManager& m, const UnitTerrain& t)
{
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
}

struct Detection {
    ZVAIChokePoint::Grids grids;
    std::vector<const ZVAIChokePoint*> chokes;
};

// The full analysis, then the detection again with the case's passes and
// its grids kept (no pruning).
Detection Detect(ZVAIContinentManager& m, const UnitTerrain& t, int iterations)
{
    Analyzed(m, t);
    m.DropChokePointsAndRectangleAreas();
    Detection d;
    ZVAIChokePoint::DetectChokePoints(m, t, iterations, &d.grids);
    for (std::size_t n = 0; n < m.GetChokePointTableSize(); ++n)
        if (const ZVAIChokePoint* c = m.GetChokePoint(static_cast<std::uint32_t>(n))) d.chokes.push_back(c);
    return d;
}

std::vector<P> TilesOf(const ZVAIArea& a)
{
    std::vector<P> tiles;
    a.GetTiles().BuildPointList(tiles, 1);
    std::sort(tiles.begin(), tiles.end(), [](const P& l, const P& r) { return l.x != r.x ? l.x < r.x : l.y < r.y; });
    return tiles;
}

// What the model needs of one case: the label rule's inputs for every tile,
// and what the detection made of them.
void WriteCase(std::FILE* out, const Case& k, const ZVAIContinentManager& m, const UnitTerrain& t, const Detection& d)
{
    const long w = t.GetWidth();
    std::fprintf(out, "case %s %ld %d\n", k.name, w, k.iterations);
    for (long x = 0; x < w; ++x)
        for (long y = 0; y < w; ++y) {
            const ZVAIContinent* c = m.GetContinentAt(x, y);
            const ZVAIForest* f = m.GetForestAt(x, y);
            std::fprintf(out, "tile %ld %ld %u %u %u %u %u %u %u\n", x, y, c ? c->GetContinentID() : 0,
                         c ? c->GetContinentKind() : 0, c ? c->GetSerial() : 0,
                         t.GetForestKind(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)), f ? f->GetSerial() : 0,
                         f ? f->GetTileCount() : 0, d.grids.mFlags[d.grids.At(x, y)]);
        }
    for (const ZVAIChokePoint* c : d.chokes) {
        std::fprintf(out, "choke %u %u", c->mChokeNumber, c->mContinentID);
        for (std::uint32_t l : c->mLabels) std::fprintf(out, " L%u", l);
        for (const P& p : TilesOf(*c)) std::fprintf(out, " %ld,%ld", p.x, p.y);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "end\n");
}

TEST(ZVAIChokePoints, DetectionOnFixtureMaps)
{
    std::FILE* out = nullptr;
    if (const char* path = std::getenv("ZV_CHOKE_ORACLE_OUT")) out = std::fopen(path, "w");
    for (const Case& k : Cases()) {
        SCOPED_TRACE(k.name);
        const UnitTerrain t = Map(k.rows);
        ZVAIContinentManager m;
        const Detection d = Detect(m, t, k.iterations);
        if (out != nullptr) WriteCase(out, k, m, t, d);
        ASSERT_EQ(d.chokes.size(), k.chokePoints);
        const long w = t.GetWidth();
        // Border tiles are never flagged.
        for (long i = 0; i < w; ++i)
            for (const P& p : {P(i, 0), P(i, w - 1), P(0, i), P(w - 1, i)})
                EXPECT_EQ(d.grids.mFlags[d.grids.At(p.x, p.y)], 0) << p.x << "," << p.y;
        for (const ZVAIChokePoint* c : d.chokes) {
            EXPECT_EQ(c->GetKind(), kzvAreaChokePoint);
            EXPECT_EQ(m.FindArea(c->GetSerial()), c);
            // Every choke tile is flagged open land of the choke's continent.
            for (const P& p : TilesOf(*c)) {
                EXPECT_EQ(d.grids.mFlags[d.grids.At(p.x, p.y)], 1);
                EXPECT_EQ(m.GetRegionIDAt(p.x, p.y), c->mContinentID);
            }
            EXPECT_EQ(m.GetContinent(c->mContinentID)->GetContinentKind(), kzvContinentLand);
        }
    }
    if (out != nullptr) std::fclose(out);
}

// The pass between two lakes separates them: its labels are the two lakes'
// serials and its tiles lie on the pass (columns 9 and 10) or at the lakes'
// corners beside it, below the open rows.
TEST(ZVAIChokePoints, APassBetweenTwoLakes)
{
    const UnitTerrain t = Map(kLakesPass);
    ZVAIContinentManager m;
    Analyzed(m, t);
    ASSERT_EQ(m.GetChokePointTableSize(), 2u);
    const ZVAIChokePoint* c = m.GetChokePoint(1);
    ASSERT_NE(c, nullptr);
    const ZVAIContinent* west = m.GetContinentAt(4, 15);
    const ZVAIContinent* east = m.GetContinentAt(14, 15);
    ASSERT_NE(west, east);
    std::vector<std::uint32_t> both = {west->GetSerial(), east->GetSerial()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(c->mLabels, both);
    for (const P& p : TilesOf(*c)) {
        EXPECT_TRUE(p.x >= 8 && p.x <= 11) << p.x << "," << p.y;
        EXPECT_TRUE(p.y >= 9 && p.y <= 18) << p.x << "," << p.y;
    }
    EXPECT_EQ(m.GetChokePointAt(TilesOf(*c).front()), c);
    EXPECT_EQ(m.GetChokePointAt(P(0, 0)), nullptr);
}

// A unit's choke point is the one holding its tile: on the pass it is the
// pass, on the open land, in a lake or off the map there is none.
TEST(ZVAIChokePoints, AUnitsChokePointIsTheOneAtItsTile)
{
    const UnitTerrain t = Map(kLakesPass);
    ZVAIContinentManager m;
    Analyzed(m, t);
    const ZVAIChokePoint* pass = m.GetChokePoint(1);
    ASSERT_NE(pass, nullptr);
    const P onPass = TilesOf(*pass).front();

    FixtureSources sources;
    ZVUnitClass* walker = ZVCreateUnitClass(MakeClassRecord(60, 5, "walker"), sources);
    ZVPlayer owner(UWideString("owner"), 1);
    GETransformation at;
    ZVComplexUnit* u = ZVComplexUnit::Create(walker, at, &owner, 1);
    struct Case {
        const char* what;
        int32_t x, y;
        const ZVAIChokePoint* expected;
    };
    const Case cases[] = {
        {"on the pass", int32_t(onPass.x), int32_t(onPass.y), pass},
        {"open land", 0, 0, nullptr},
        {"in a lake", 4, 5, nullptr},
        {"off the map", krtsNoTile, krtsNoTile, nullptr},
    };
    for (const Case& k : cases) {
        u->SetTilePosition(k.x, k.y);
        EXPECT_EQ(m.GetChokePointAtUnit(*u), k.expected) << k.what;
        if (k.x != krtsNoTile) {
            EXPECT_EQ(m.GetChokePointAtUnit(*u), m.GetChokePointAt(P(k.x, k.y))) << k.what;
        }
    }
    u->ReleaseReference();
    walker->Dereference();
}

// Choke points whose regions touch the edge band go (the pass between the
// lakes and the two gaps between each lake and the band): their entries are
// null, the registry forgets them, the queries pass over them.
TEST(ZVAIChokePoints, APassAgainstTheEdgeBandIsPruned)
{
    const UnitTerrain t = Map(kEdgePass);
    ZVAIContinentManager m;
    Analyzed(m, t);
    ASSERT_EQ(m.GetChokePointTableSize(), 4u);
    for (std::uint32_t n = 0; n < 4; ++n) EXPECT_EQ(m.GetChokePoint(n), nullptr) << n;
    std::vector<ZVAIChokePoint*> list;
    m.GetChokePointsOfContinent(0, list, true);
    EXPECT_TRUE(list.empty());
    const ZVAIContinent* land = m.GetContinentAt(9, 14);
    ASSERT_NE(land, nullptr);
    m.GetChokePointsOfContinent(land->GetContinentID(), list, true);
    EXPECT_TRUE(list.empty());
    for (long x = 0; x < 20; ++x)
        for (long y = 0; y < 20; ++y) EXPECT_EQ(m.GetChokePointAt(P(x, y)), nullptr);
    // Without pruning the same detection has it.
    ZVAIContinentManager kept;
    const Detection d = Detect(kept, t, 4);
    ASSERT_EQ(d.chokes.size(), 3u);
    for (const ZVAIChokePoint* c : d.chokes) EXPECT_EQ(kept.FindArea(c->GetSerial()), c);
}

// A full analysis run twice gives the same numbers, serials and tiles: what
// a reloaded game analyses again.
TEST(ZVAIChokePoints, AnalysisRepeatsExactly)
{
    const UnitTerrain t = Map(kLakesPass);
    ZVAIContinentManager a;
    Analyzed(a, t);
    ZVAIContinentManager b;
    Analyzed(b, t);
    Analyzed(b, t);
    EXPECT_FALSE(a.FormatAnalysisDigest().empty());
    EXPECT_EQ(a.FormatAnalysisDigest(), b.FormatAnalysisDigest());
}

TEST(ZVAIChokePoints, IterationsBySizeValue)
{
    const struct {
        long size;
        int iterations;
    } cases[] = {{48, 4}, {49, 5}, {58, 5}, {76, 6}, {106, 6}, {107, 7}, {160, 7}};
    for (const auto& c : cases) EXPECT_EQ(ZVAIContinentManager::ChokePointIterations(c.size), c.iterations) << c.size;
}

// The continent queries: id 0 lists every choke point, a continent its own,
// an id without a continent nothing; clearFirst decides whether the list
// starts empty.
TEST(ZVAIChokePoints, ChokePointsOfContinent)
{
    const UnitTerrain t = Map(kLakesPass);
    ZVAIContinentManager m;
    Analyzed(m, t);
    ZVAIChokePoint* c = m.GetChokePoint(1);
    ASSERT_NE(c, nullptr);
    std::vector<ZVAIChokePoint*> list;
    m.GetChokePointsOfContinent(0, list, true);
    EXPECT_EQ(list, std::vector<ZVAIChokePoint*>{c});
    m.GetChokePointsOfContinent(c->mContinentID, list, false);
    EXPECT_EQ(list.size(), 2u);
    const ZVAIContinent* lake = m.GetContinentAt(4, 15);
    m.GetChokePointsOfContinent(lake->GetContinentID(), list, true);
    EXPECT_TRUE(list.empty());
    list.push_back(c);
    m.GetChokePointsOfContinent(60000, list, false);
    EXPECT_EQ(list.size(), 1u);
}

} // namespace

namespace {

// A map whose column 10 has no tiles.
class GappedTerrain : public UnitTerrain {
public:
    explicit GappedTerrain(const UnitTerrain& t) : UnitTerrain(t) {}
    bool HasTile(std::uint32_t x, std::uint32_t y) const override { return x != 10 && UnitTerrain::HasTile(x, y); }
};

// The label rule: water is labelled with its continent's serial, a tree of
// a large forest with the forest's, a tree of a small one with 0, open land
// and a tile without a continent (no tile there) not at all.
TEST(ZVAIChokePoints, TileLabels)
{
    std::vector<std::string> rows = Corridor(7);
    const GappedTerrain t(Map(rows));
    ZVAIContinentManager m;
    Analyzed(m, t);
    std::uint32_t label = 99;
    EXPECT_FALSE(ZVAIChokePoint::GetTileLabel(m, t, 10, 5, label));
    EXPECT_EQ(label, 0u);
    EXPECT_FALSE(ZVAIChokePoint::GetTileLabel(m, t, 0, 0, label));
    ASSERT_TRUE(ZVAIChokePoint::GetTileLabel(m, t, 5, 15, label));
    EXPECT_EQ(label, m.GetContinentAt(5, 15)->GetSerial());
    // The forest lost its column 10: five trees are left, a small forest.
    ASSERT_TRUE(ZVAIChokePoint::GetTileLabel(m, t, 11, 17, label));
    EXPECT_EQ(label, 0u);
    const UnitTerrain whole = Map(rows);
    ZVAIContinentManager full;
    Analyzed(full, whole);
    ASSERT_TRUE(ZVAIChokePoint::GetTileLabel(full, whole, 11, 17, label));
    EXPECT_EQ(label, full.GetForestAt(11, 17)->GetSerial());
}

} // namespace
