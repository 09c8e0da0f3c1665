// Painting terrain: layers under the fog, texture use counts, edge tiles,
// the paint record, cliffs and the terrain settings.

#include "halvenmoor/world/tests/MapFixture.h"

using namespace maptest;

namespace {

// Raises a plateau so that its rim is steep.
void RaisePlateau(ZVMap& map, long x0, long x1, long y0, long y1, float height)
{
    map.SetElevation(x0, x1, y1, y0, height, 0.0f, 2.0f, 1.0f, true);
}

} // namespace

TEST_F(MapTest, PaintingUnderTheFogChangesOnlyTheRealLayer)
{
    ZVMap map(10, 10, 2, kMeadow);
    const uint32_t meadowUses = ZVTerrainTable::GetUseCount(kMeadow);
    map.PaintTerrainAt(10, 10, kSand, false, 1);
    EXPECT_EQ(map.GetRealTerrain(10, 10), kSand);
    EXPECT_EQ(map.GetShownTerrain(10, 10), kMeadow);
    EXPECT_EQ(map.GetCurrentTerrain(10, 10), kMeadow); // selector 0: the shown layer
    EXPECT_EQ(ZVTerrainTable::GetUseCount(kSand), 1u);
    EXPECT_EQ(ZVTerrainTable::GetUseCount(kMeadow), meadowUses - 1);
    // Seen: the shown layer follows, and its use moves with it.
    map.UpdateTileTexture(10, 10);
    EXPECT_EQ(map.GetShownTerrain(10, 10), kSand);
    EXPECT_EQ(map.GetTerrainMesh()->GetVertexReferenceCount(10, 10), 2u);
    EXPECT_EQ(ZVTerrainTable::GetUseCount(kSand), 2u);
    EXPECT_EQ(ZVTerrainTable::GetUseCount(kMeadow), meadowUses - 2);
    // Painting a point in sight changes both layers at once.
    map.PaintTerrainAt(10, 10, kRoad, false, 1);
    EXPECT_EQ(map.GetShownTerrain(10, 10), kRoad);
    EXPECT_EQ(ZVTerrainTable::GetUseCount(kSand), 0u);
    // A point outside every tile is never brought into view.
    ASSERT_FALSE(map.GetTerrainMesh()->GetIsValidTile(10, 0));
    map.PaintTerrainAt(10, 0, kSand, false, 1);
    const uint64_t total = ZVTerrainTable::GetTotalUseCount();
    map.UpdateTileTexture(10, 0);
    EXPECT_EQ(ZVTerrainTable::GetTotalUseCount(), total);
    EXPECT_EQ(map.GetShownTerrain(10, 0), kMeadow);
}

TEST_F(MapTest, UseCountsStayBalanced)
{
    {
        ZVMap map(20, 20, 2, kMeadow);
        const uint64_t points = PointCount(map);
        EXPECT_EQ(ZVTerrainTable::GetTotalUseCount() - mUsesBefore, 2 * points);
        EXPECT_EQ(ZVTerrainTable::GetUseCount(kMeadow), 2 * points);
        map.PaintTerrainRect(15, 25, 25, 15, kSand, true, 1);
        const uint32_t sand = ZVTerrainTable::GetUseCount(kSand);
        map.PaintTerrainRect(15, 25, 25, 15, kSand, true, 1); // the same again
        EXPECT_EQ(ZVTerrainTable::GetUseCount(kSand), sand);
        map.PaintTerrainRect(18, 30, 22, 10, kRoad, false, 2);
        map.PaintTerrainAt(20, 20, kDeep, true, 3);
        map.SetKind2Terrain(kRoad, true);
        map.SetKind2Terrain(kRoad, true);
        EXPECT_EQ(ZVTerrainTable::GetTotalUseCount() - mUsesBefore, 2 * points + 1);
        // Out-of-range indices from scripts paint nothing.
        map.PaintTerrainAt(20, 20, kNone, true, 3);
        map.PaintTerrainRect(15, 25, 25, 15, 4000, true, 1);
        EXPECT_EQ(map.GetRealTerrain(20, 20), kDeep);
    }
    // The fixture checks that the map's destruction gave every use back.
}

TEST_F(MapTest, EdgeTilesPaintTheOuterPointsToo)
{
    ZVMap map(10, 10, 2, kMeadow);
    const GETerrainMesh* mesh = map.GetTerrainMesh();
    ASSERT_TRUE(mesh->GetIsLeftEdgeTile(6, 6));
    map.PaintTile(6, 6, kSand, true, true);
    for (auto p : {std::pair{6ul, 6ul}, {7ul, 6ul}, {6ul, 7ul}, {7ul, 7ul}}) EXPECT_EQ(map.GetRealTerrain(p.first, p.second), kSand);
    map.PaintTile(10, 10, kSand, true, true);
    EXPECT_EQ(map.GetRealTerrain(10, 10), kSand);
    EXPECT_EQ(map.GetRealTerrain(11, 10), kMeadow);
    EXPECT_EQ(map.GetRealTerrain(11, 11), kMeadow);
}

TEST_F(MapTest, PaintRecordSkipsWaterAndCliffTiles)
{
    ZVMap::GetPaintTable().clear();
    ZVMap map(10, 10, 2, kMeadow);
    map.PaintTerrainAt(10, 10, kRoad, true, 7); // kind 2: recorded
    map.PaintTerrainAt(10, 10, kRoad, true, 7);
    map.PaintTerrainAt(10, 10, kRoad, true, 8);
    auto& table = ZVMap::GetPaintTable();
    ASSERT_EQ(table.count({10, 10}), 1u);
    const ZVMap::PaintRecord& record = table.at({10, 10});
    EXPECT_EQ(record.mFirstTerrain, kMeadow); // the terrain before the first painting
    EXPECT_EQ(record.mPainters, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 2}, {8, 1}}));
    for (uint32_t kind : {krtsKindDeepWater, krtsKindShallowWater, krtsKindCliff}) {
        table.clear();
        map.GetTileAt(11, 11)->SetElevation(0.5f);
        map.GetTileAt(11, 11)->SetTerrainKind(kind, 11, 11, &map);
        map.RecordPaint(11, 11, 1);
        EXPECT_TRUE(table.empty()) << kind;
    }
    table.clear();
}

TEST_F(MapTest, CliffsKeepTheirFirstChoiceUnlessForced)
{
    ZVMap map(30, 30, 2, kMeadow);
    map.GetTerrainMesh()->SetFullVisibilityState(1);
    RaisePlateau(map, 26, 33, 26, 33, 4.0f);
    map.SetCliffTerrain(0);
    map.PaintCliffs(0, 61, 0, 61, false);
    std::vector<std::pair<unsigned long, unsigned long>> cliffs;
    const unsigned long n = map.GetTerrainMesh()->GetNumberOfPointRows();
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            if (!map.IsTileSteep(x, y)) continue;
            cliffs.emplace_back(x, y);
            EXPECT_EQ(map.GetTileAt(x, y)->GetTerrainKind(), krtsKindCliff);
            const uint32_t t = map.GetRealTerrain(x, y);
            EXPECT_TRUE(t == kCliffA || t == kCliffB) << t;
        }
    ASSERT_FALSE(cliffs.empty());
    std::vector<uint32_t> first;
    for (auto [x, y] : cliffs) first.push_back(map.GetRealTerrain(x, y));
    EXPECT_NE(std::count(first.begin(), first.end(), kCliffA), 0);

    // Another cliff record: without force, cliffs stay as they were.
    map.SetCliffTerrain(1);
    map.PaintCliffs(0, 61, 0, 61, false);
    for (size_t i = 0; i < cliffs.size(); ++i) EXPECT_EQ(map.GetRealTerrain(cliffs[i].first, cliffs[i].second), first[i]);
    map.PaintCliffs(0, 61, 0, 61, true);
    for (auto [x, y] : cliffs) EXPECT_EQ(map.GetRealTerrain(x, y), kCliffB);
    // A record whose last face lies below its first uses the first.
    map.SetCliffTerrain(2);
    map.PaintCliffs(0, 61, 0, 61, true);
    for (auto [x, y] : cliffs) EXPECT_EQ(map.GetRealTerrain(x, y), kCliffB);

    // Levelled again, the cliffs go back to the default terrain.
    RaisePlateau(map, 20, 40, 20, 40, ZVMap::kHeightUnit);
    map.RemoveFlatCliffs(0, 61, 0, 61);
    for (auto [x, y] : cliffs) {
        EXPECT_EQ(map.GetRealTerrain(x, y), kMeadow);
        EXPECT_EQ(map.GetTileAt(x, y)->GetTerrainKind(), 0u);
    }
}

TEST_F(MapTest, TerrainSettingsFallBackToTheDefaults)
{
    ZVMap map(4, 4, 2, kSand);
    EXPECT_EQ(map.GetDefaultTerrain(), kSand);
    EXPECT_EQ(map.GetKind2Terrain(), kRoad); // the last terrain of kind 2
    EXPECT_EQ(map.GetCliffTerrain(), 0u);
    map.SetDefaultTerrain(kNone);
    EXPECT_EQ(map.GetDefaultTerrain(), kMeadow);
    map.SetDefaultTerrain(kDeep);
    EXPECT_EQ(map.GetDefaultTerrain(), kDeep);
    map.SetCliffTerrain(3);
    EXPECT_EQ(map.GetCliffTerrain(), 0u);
    map.SetCliffTerrain(2);
    EXPECT_EQ(map.GetCliffTerrain(), 2u);
    map.SetKind2Terrain(kNone, true); // no terrain: no use held
    EXPECT_EQ(map.GetKind2Terrain(), kNone);
}

TEST_F(MapTest, WholeMapFogOperations)
{
    ZVMap map(10, 10, 3, kMeadow);
    RTSTile* seen = map.GetTileAt(10, 10);
    RTSTile* explored = map.GetTileAt(11, 10);
    seen->SetVisibilityCount(4, 1u);
    explored->SetVisibilityCount(1, 1u);
    const uint32_t tiles = map.GetTerrainMesh()->GetNumberOfTiles();
    EXPECT_EQ(map.SetAllExplored(1, true), 2u);
    EXPECT_EQ(seen->GetVisibilityCount(1), 1);
    EXPECT_EQ(map.GetTerrainMesh()->GetVertexReferenceCount(10, 10), 1u);
    EXPECT_EQ(map.UnexploreAll(1, false), 2u);
    EXPECT_EQ(seen->GetVisibilityCount(1), 0);
    EXPECT_EQ(map.GetTerrainMesh()->GetVertexReferenceCount(10, 10), 1u); // not local: mesh untouched
    EXPECT_EQ(map.RevealAll(1, true), tiles);
    EXPECT_EQ(map.RevealAll(1, true), 0u);
    EXPECT_EQ(map.GetTileAt(12, 12)->GetVisibilityCount(1), 1);
    EXPECT_EQ(map.GetTileAt(12, 12)->GetVisibilityCount(2), 0);
    EXPECT_EQ(map.RevealAll(3, true), 0u); // no such slot
}

TEST_F(MapTest, ScriptRectanglesBeyondTheMapCostOnlyTheMap)
{
    ZVMap map(6, 6, 2, kMeadow);
    const long huge = 2000000000L;
    map.PaintTerrainRect(-huge, huge, huge, -huge, kSand, true, 1);
    const GETerrainMesh* mesh = map.GetTerrainMesh();
    for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
        for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
            if (mesh->GetIsValidPoint(x, y)) {
                EXPECT_EQ(map.GetRealTerrain(x, y), kSand);
            }
    map.PaintCliffs(-huge, huge, -huge, huge, true);
    map.RemoveFlatCliffs(-huge, huge, -huge, huge);
    // Flat ground: tiles that are no cliffs keep their paint; points without
    // a tile take the default.
    EXPECT_EQ(map.GetRealTerrain(6, 6), kSand);
    ASSERT_FALSE(mesh->GetIsValidTile(6, 0));
    EXPECT_EQ(map.GetRealTerrain(6, 0), kMeadow);
}
