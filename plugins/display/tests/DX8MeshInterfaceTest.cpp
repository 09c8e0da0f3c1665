// The display plug-in's terrain mesh interface without a device: material
// storage and batches, list order, clearing, the rebuild of the lists for a
// view of a small diamond map, map edge skirts, shore polygons and the
// fog-of-war fade.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "TerrainMap.h"
#include "corvane/graphics/GETMShoreSegment.h"

using namespace terraintest;

namespace {

// ------------------------------------------------------------------ materials

TEST(DX8TerrainMaterial, GrowsInStepsAndKeepsWhatItHeld)
{
    TerrainMaterialData m(true, false);
    EXPECT_EQ(m.GetVertexCapacity(), 128u);
    EXPECT_EQ(m.GetIndexCapacity(), 384u);
    for (int i = 0; i < 128; ++i)
        m.AddVertex(GE3DPoint(float(i), 0, 0), GEVector(0, 0, 1), 0xFF000000u, GETextureCoordinate(0, 0),
                    GEVector(1, 0, 0), GEVector(0, 1, 0));
    const uint16_t index = m.AddVertex(GE3DPoint(128, 0, 0), GEVector(0, 0, 1), GEColor(1, 0.5f, 0), 0.5f,
                                       GETextureCoordinate(0.25f, 0.75f), GEVector(1, 0, 0), GEVector(0, 1, 0));
    EXPECT_EQ(index, 128);
    EXPECT_EQ(m.GetVertexCapacity(), 256u);
    for (int i = 0; i < 129; ++i) ASSERT_EQ(m.GetVertices()[i].x, float(i));
    EXPECT_EQ(m.GetVertices()[128].color, 0x80FF8000u) << "each channel x 255, rounded";
    EXPECT_EQ(m.GetVectors()[128].ty, 1.0f);
    for (int i = 0; i < 129; ++i) m.AddTriangle(0, 1, 2);
    EXPECT_EQ(m.GetIndexCapacity(), 768u);
    m.Reset();
    EXPECT_EQ(m.GetVertexCount(), 0u);
    EXPECT_EQ(m.GetVertexCapacity(), 256u) << "a reset keeps the storage";
}

// A material that grows past one batch is cut into slices that each index
// their vertices from 0 and fit a batch.
TEST(DX8TerrainMaterial, LongListsAreCutIntoBatchesThatIndexFromZero)
{
    struct Case {
        unsigned long pieces, vertices, triangles, slices;
    };
    for (const Case c : {Case{1800, 5, 1, 1}, Case{1801, 5, 1, 2}, Case{1536, 5, 4, 1}, Case{1537, 5, 4, 2},
                         Case{13107 * 2, 5, 4, 18}}) {
        SCOPED_TRACE(c.pieces);
        WaterMaterialData m;
        for (unsigned long p = 0; p < c.pieces; ++p) {
            m.BeginPiece(c.vertices, c.triangles);
            uint16_t first = 0;
            for (unsigned long v = 0; v < c.vertices; ++v) {
                const uint16_t i = m.AddVertex(GE3DPoint(float(p), 0, 0), GEVector(0, 0, 1), GEColor(1, 1, 1), 1,
                                               GETextureCoordinate(), GETextureCoordinate());
                if (v == 0) first = i;
            }
            for (unsigned long t = 0; t < c.triangles; ++t) m.AddTriangle(first, uint16_t(first + 1), uint16_t(first + 2));
        }
        ASSERT_EQ(m.GetSliceCount(), c.slices);
        unsigned long vertices = 0, indices = 0;
        for (unsigned long s = 0; s < m.GetSliceCount(); ++s) {
            const auto slice = m.GetSlice(s);
            EXPECT_EQ(slice.firstVertex, vertices);
            EXPECT_LE(slice.vertexCount, kDX8TerrainBatchVertices);
            EXPECT_LE(slice.indexCount / 3, kDX8TerrainBatchTriangles);
            for (unsigned long i = 0; i < slice.indexCount; ++i)
                ASSERT_LT(m.GetIndices()[slice.firstIndex + i], slice.vertexCount);
            vertices += slice.vertexCount;
            indices += slice.indexCount;
        }
        EXPECT_EQ(vertices, c.pieces * c.vertices);
        EXPECT_EQ(indices, c.pieces * c.triangles * 3);
    }
}

TEST(DX8TerrainMaterial, ListsRunByPriorityThenTextureAddress)
{
    auto* low = reinterpret_cast<GETexture*>(uintptr_t(0x1000));
    auto* high = reinterpret_cast<GETexture*>(uintptr_t(0x2000));
    TerrainPolygonList list;
    TerrainMaterialData a(false, false), b(false, false), c(false, false), d(false, false);
    list[{1, low}] = &a;
    list[{0, high}] = &b;
    list[{0, low}] = &c;
    list[{2, nullptr}] = &d;
    std::vector<TerrainMaterialData*> order;
    for (const auto& e : list) order.push_back(e.second);
    EXPECT_EQ(order, (std::vector<TerrainMaterialData*>{&c, &b, &a, &d}));
}

// ------------------------------------------------------------------ rebuild

class DX8MeshRebuild : public testing::Test {
protected:
    DiamondMap map;
    GEViewport view = WholeMapCamera();
};

TEST_F(DX8MeshRebuild, EveryTileOfRegionZeroIsBuiltOncePerMaterial)
{
    Interface mi(map.mesh);
    EXPECT_TRUE(mi->GetTextureSetChanged());
    mi->UpdateVisibleTerrainDataForTest(view, 0);
    EXPECT_FALSE(mi->GetTextureSetChanged()) << "the first rebuild starts from empty lists";
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    ASSERT_FALSE(r.mRows.empty());

    // The brute force: every tile of the rows whose four corners exist.
    unsigned long tiles = 0, water = 0, layers = 0;
    for (const GETMVisibleRow& row : r.mRows)
        for (long x = row.mFirstX; x <= row.mLastX; ++x) {
            const long y = row.mY;
            if (!map.mesh.GetIsValidPoint(x + 1, y) || !map.mesh.GetIsValidPoint(x, y + 1) ||
                !map.mesh.GetIsValidPoint(x + 1, y + 1))
                continue;
            ++tiles;
            EXPECT_EQ(mi->GetTerrainArrayData(int32_t(x - r.mMinX), int32_t(y - r.mMinY))->mTileBuilt, 1);
            const bool wet = map.mesh.GetZ(x, y) < 0 || map.mesh.GetZ(x + 1, y) < 0 || map.mesh.GetZ(x, y + 1) < 0 ||
                             map.mesh.GetZ(x + 1, y + 1) < 0;
            water += wet ? 1 : 0;
            std::set<unsigned long> sets;
            for (const auto& [cx, cy] : {std::pair<long, long>{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}})
                sets.insert(map.mesh.GetTextureSetID(cx, cy));
            layers += sets.size();
            EXPECT_TRUE(map.mesh.GetIsVertexBeingDrawn(x + 1, y + 1));
        }
    ASSERT_GT(water, 0u);
    EXPECT_EQ(mi->GetVisibleTileCount(), tiles);
    EXPECT_EQ(mi->GetTerrainPolygons().size(), 2u) << "one material per ground";
    EXPECT_EQ(Vertices(mi->GetTerrainPolygons()), 5 * layers);
    EXPECT_EQ(Indices(mi->GetTerrainPolygons()), 12 * layers);
    EXPECT_EQ(Vertices(mi->GetWaterCausticPolygons()), 5 * water);
    EXPECT_EQ(Vertices(mi->GetWaterPolygons()), 5 * water);
    EXPECT_TRUE(mi->GetWaterIsVisible());
    // Every skirt vertex is in the fog list too.
    EXPECT_EQ(Vertices(mi->GetFogOfWarPolygons()), 5 * tiles + Vertices(mi->GetTerrainEdgePolygons()));
    EXPECT_EQ(Indices(mi->GetFogOfWarPolygons()), 12 * tiles + Indices(mi->GetTerrainEdgePolygons()));
    for (const auto& e : mi->GetWaterPolygons()) {
        const WaterMaterialData& m = *e.second;
        for (unsigned long i = 0; i < m.GetVertexCount(); ++i) {
            ASSERT_EQ(m.GetVertices()[i].z, 0.0f) << "water lies on the plane z = 0";
            ASSERT_EQ(m.GetVertices()[i].color >> 24, 102u);
        }
    }

    // The second rebuild reuses the materials.
    const TerrainMaterialData* fog = mi->GetFogOfWarPolygons().begin()->second;
    mi->UpdateVisibleTerrainDataForTest(view, 0);
    EXPECT_EQ(mi->GetFogOfWarPolygons().begin()->second, fog);
    EXPECT_EQ(mi->GetVisibleTileCount(), tiles);
    mi->ChangedTextureSet();
    mi->UpdateVisibleTerrainDataForTest(view, 0);
    EXPECT_EQ(mi->GetVisibleTileCount(), tiles);

    // Disabled: the lists stay empty and the count as it was.
    mi->Invalidate();
    mi->UpdateVisibleTerrainDataForTest(view, 0);
    EXPECT_TRUE(mi->GetTerrainPolygons().empty());
    EXPECT_TRUE(mi->GetFogOfWarPolygons().empty());
    EXPECT_FALSE(mi->GetWaterIsVisible());
    EXPECT_EQ(mi->GetVisibleTileCount(), tiles);
}

// Tile layers by the texture sets of its corners: the tile's centre vertex
// appears once per layer.
TEST(DX8MeshLayers, OneLayerPerDistinctCornerSet)
{
    struct Case {
        unsigned long ids[4]; // (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
        unsigned long layers;
    };
    for (const Case c : {Case{{0, 0, 0, 0}, 1}, Case{{0, 1, 1, 0}, 2}, Case{{0, 1, 0, 1}, 2}, Case{{0, 1, 2, 3}, 4},
                         Case{{0, 0, 0, 3}, 2}, Case{{2, 2, 3, 2}, 2}}) {
        SCOPED_TRACE(testing::Message() << c.ids[0] << c.ids[1] << c.ids[2] << c.ids[3]);
        DiamondMap map(false, false);
        unsigned long id = 0;
        map.mesh.RegisterTextureSet(new GETextureSet(2), id);
        map.mesh.RegisterTextureSet(new GETextureSet(3), id);
        const long x = 10, y = 12;
        map.mesh.SetTextureSet(x, y, c.ids[0], true);
        map.mesh.SetTextureSet(x + 1, y, c.ids[1], true);
        map.mesh.SetTextureSet(x, y + 1, c.ids[2], true);
        map.mesh.SetTextureSet(x + 1, y + 1, c.ids[3], true);
        GEViewport v = WholeMapCamera();
        Interface mi(map.mesh);
        mi->UpdateVisibleTerrainDataForTest(v, 0);
        unsigned long centres = 0;
        std::set<uint32_t> priorities;
        for (const auto& [key, m] : mi->GetTerrainPolygons())
            for (unsigned long i = 0; i < m->GetVertexCount(); ++i)
                if (m->GetVertices()[i].x == x + 0.5f && m->GetVertices()[i].y == y + 0.5f) {
                    ++centres;
                    priorities.insert(key.first);
                }
        EXPECT_EQ(centres, c.layers);
        EXPECT_EQ(priorities.size(), c.layers) << "each layer in its ground's material";
    }
}

} // namespace
