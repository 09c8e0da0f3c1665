// The analysis and the unit search over a real game map.
#include <gtest/gtest.h>

#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/world/tests/MapFixture.h"

using namespace maptest;

namespace {

using P = U2DPoint<long>;
using MapMachine = ZVAIAStarMachine<ZVAIAStarStorage, ZVAIAStarPathfindingGoal<ZVAIMapTerrainView>, ZVAIMapTerrainView>;

class ZVAIMapAnalysisTest : public MapTest {};

// The map's diamond of tiles: every tile gets a continent, missing tiles
// none; the mesh's edge tiles form the edge band, the meadow inside is one
// land continent, a lake dug into it one water continent.
TEST_F(ZVAIMapAnalysisTest, ContinentsOfAGameMap)
{
    ZVMap map(20, 20, 2, kMeadow);
    const ZVAIMapTerrainView view(map);
    const long w = view.GetWidth();
    const long c = w / 2;
    for (long x = c - 1; x <= c + 1; ++x)
        for (long y = c - 1; y <= c + 1; ++y) {
            RTSTile* tile = map.GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
            ASSERT_NE(tile, nullptr);
            tile->SetTerrainKind(krtsKindDeepWater, static_cast<int32_t>(x), static_cast<int32_t>(y), &map);
        }
    ASSERT_EQ(view.GetTerrainType(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c)), kzvTerrainWater);

    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(view);
    m.Analyze(view);
    const ZVAIContinent* lake = m.GetContinentAt(c, c);
    ASSERT_NE(lake, nullptr);
    EXPECT_EQ(lake->GetContinentKind(), kzvContinentWater);
    EXPECT_EQ(lake->GetTileCount(), 9u);
    const ZVAIContinent* land = m.GetContinentAt(c + 3, c);
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->GetContinentKind(), kzvContinentLand);
    EXPECT_TRUE(land->mIsCoastal);
    EXPECT_TRUE(m.AreContinentsAdjacent(lake->GetContinentID(), land->GetContinentID()));
    for (long x = 0; x < w; ++x)
        for (long y = 0; y < w; ++y) {
            const bool has = view.HasTile(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const ZVAIContinent* here = m.GetContinentAt(x, y);
            EXPECT_EQ(here != nullptr, has) << x << "," << y;
            if (!has) continue;
            if (view.IsEdgeTile(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) {
                EXPECT_EQ(here->GetContinentKind(), kzvContinentEdge) << x << "," << y;
            } else if (here != lake) {
                EXPECT_EQ(here, land) << x << "," << y;
            }
        }
}

// A small game gives the continent id grid back after the full analysis;
// its continent queries then search the path sectors and answer as the grid
// did on every tile, missing and edge tiles included.
TEST_F(ZVAIMapAnalysisTest, SmallGamesAnswerWithoutTheContinentGrid)
{
    struct Case {
        long side;
        std::uint32_t players;
        std::uint32_t unitLimit;
        bool gridKept;
    } const cases[] = {{20, 4, 999, false}, {20, 5, 999, true}, {20, 4, 1000, true}, {76, 2, 200, true}, {74, 2, 200, false}};
    for (const Case& k : cases) {
        ZVMap map(k.side, k.side, 2, kMeadow);
        const long c = static_cast<long>(map.GetWidth()) / 2;
        for (long y = c - 3; y <= c + 3; ++y)
            map.GetTileAt(static_cast<unsigned long>(c), static_cast<unsigned long>(y))
                ->SetTerrainKind(krtsKindDeepWater, static_cast<int32_t>(c), static_cast<int32_t>(y), &map);
        const ZVAIMapTerrainView large(map);
        ZVAIMapTerrainView view(map);
        view.SetGame(k.players, k.unitLimit);
        EXPECT_EQ(view.IsSmallGame(), !k.gridKept) << k.side << " " << k.players << " " << k.unitLimit;
        ZVAIContinentManager kept, searched;
        kept.AnalyzeTerrainOnly(large);
        kept.Analyze(large);
        searched.AnalyzeTerrainOnly(view);
        searched.Analyze(view);
        ASSERT_TRUE(kept.HasContinentIDGrid());
        EXPECT_EQ(searched.HasContinentIDGrid(), k.gridKept) << k.side << " " << k.players << " " << k.unitLimit;
        const long w = view.GetWidth();
        for (long x = -1; x <= w; ++x)
            for (long y = -1; y <= w; ++y) {
                const std::uint16_t id = kept.GetRegionIDAt(x, y);
                ASSERT_EQ(searched.GetRegionIDAt(x, y), id) << x << "," << y;
                ASSERT_EQ(kept.FindRegionIDAt(x, y), id) << x << "," << y;
                ASSERT_EQ(searched.GetPathAreaIDAt(x, y), kept.GetPathAreaIDAt(x, y)) << x << "," << y;
            }
    }
}

// A land unit's search goes round the lake and never onto edge tiles.
TEST_F(ZVAIMapAnalysisTest, LandSearchGoesRoundWater)
{
    ZVMap map(20, 20, 2, kMeadow);
    const ZVAIMapTerrainView view(map);
    const long c = view.GetWidth() / 2;
    for (long y = c - 3; y <= c + 3; ++y)
        map.GetTileAt(static_cast<unsigned long>(c), static_cast<unsigned long>(y))
            ->SetTerrainKind(krtsKindDeepWater, static_cast<int32_t>(c), static_cast<int32_t>(y), &map);
    MapMachine machine(1, &view);
    machine.SetStart(P(c - 2, c));
    machine.SetDestination(P(c + 2, c));
    machine.FindPath();
    std::vector<P> path;
    machine.GetPathTiles(path);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), P(c + 2, c));
    EXPECT_EQ(path.back(), P(c - 2, c));
    for (const P& t : path) EXPECT_TRUE(view.IsTileOpen(static_cast<std::uint32_t>(t.x), static_cast<std::uint32_t>(t.y)));
}

} // namespace
