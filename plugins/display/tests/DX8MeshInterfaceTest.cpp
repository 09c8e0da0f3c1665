// The display plug-in's terrain mesh interface without a device: material
// storage and batches, list order, clearing, the rebuild of the lists for a
// view of a small diamond map, map edge skirts, shore polygons and the
// fog-of-war fade.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <limits>
#include <memory>
#include <set>
#include <type_traits>

#include "TerrainMap.h"
#include "corvane/graphics/GETMShoreSegment.h"

using namespace terraintest;

namespace {

// ------------------------------------------------------------------ materials

TEST(DX8TerrainMaterial, GrowsInStepsAndKeepsWhatItHeld)
{
    // A fresh material has room for 128 vertices and 384 indices, which is three indices for each
    // vertex. The two storages are checked separately below because each grows on its own count.
    TerrainMaterialData m(true, false);
    EXPECT_EQ(m.GetVertexCapacity(), 128u);
    EXPECT_EQ(m.GetIndexCapacity(), 384u);
    // Fills the vertex storage exactly to its first capacity, so that the next vertex is the one
    // that forces growth. Each x holds its own index, which lets the loop below prove that nothing
    // was lost or moved.
    for (int i = 0; i < 128; ++i)
        m.AddVertex(GE3DPoint(float(i), 0, 0), GEVector(0, 0, 1), 0xFF000000u, GETextureCoordinate(0, 0),
                    GEVector(1, 0, 0), GEVector(0, 1, 0));
    // The 129th vertex goes through the overload that takes a float colour and an opacity. Opacity
    // 0.5 gives 127.5, rounded to 0x80 in the top byte, red 1 gives 0xFF, green 0.5 gives 0x80 and
    // blue 0 stays 0.
    const uint16_t index = m.AddVertex(GE3DPoint(128, 0, 0), GEVector(0, 0, 1), GEColor(1, 0.5f, 0), 0.5f,
                                       GETextureCoordinate(0.25f, 0.75f), GEVector(1, 0, 0), GEVector(0, 1, 0));
    EXPECT_EQ(index, 128);
    EXPECT_EQ(m.GetVertexCapacity(), 256u);
    for (int i = 0; i < 129; ++i) ASSERT_EQ(m.GetVertices()[i].x, float(i));
    EXPECT_EQ(m.GetVertices()[128].color, 0x80FF8000u) << "each channel x 255, rounded";
    EXPECT_EQ(m.GetVectors()[128].ty, 1.0f);
    // 129 triangles need 387 indices, three more than the first 384, so the index storage has to
    // double to 768. The vertex count plays no part in this.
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
    // The first three fields describe the input, a number of equal pieces with their size, and
    // slices is the number of batches they must end up in.
    struct Case {
        unsigned long pieces, vertices, triangles, slices;
    };
    // The cases sit on both sides of each limit. With one triangle a piece, 1800 pieces make 9000
    // vertices and still fit, while 1801 make 9005 and need a second slice. With four triangles,
    // 1536 pieces make 6144 triangles and fit, 1537 do not. The last case has 65540 vertices in
    // total, more than a 16-bit index can reach, so it works only because numbering restarts in
    // each slice.
    for (const Case c : {Case{1800, 5, 1, 1}, Case{1801, 5, 1, 2}, Case{1536, 5, 4, 1}, Case{1537, 5, 4, 2},
                         Case{13108, 5, 4, 9}}) {
        SCOPED_TRACE(c.pieces);
        WaterMaterialData m;
        for (unsigned long p = 0; p < c.pieces; ++p) {
            // The size of the piece is announced before its vertices, while a new slice can still
            // be started ahead of it. A triangle can only index vertices of its own slice, so a
            // piece must not be divided between two.
            m.BeginPiece(c.vertices, c.triangles);
            uint16_t first = 0;
            for (unsigned long v = 0; v < c.vertices; ++v) {
                const uint16_t i = m.AddVertex(GE3DPoint(float(p), 0, 0), GEVector(0, 0, 1), GEColor(1, 1, 1), 1,
                                               GETextureCoordinate(), GETextureCoordinate());
                // The base index has to come from AddVertex. A running total kept here would be
                // wrong from the second slice on, where the indices begin at 0 again.
                if (v == 0) first = i;
            }
            for (unsigned long t = 0; t < c.triangles; ++t) m.AddTriangle(first, uint16_t(first + 1), uint16_t(first + 2));
        }
        ASSERT_EQ(m.GetSliceCount(), c.slices);
        unsigned long vertices = 0, indices = 0;
        for (unsigned long s = 0; s < m.GetSliceCount(); ++s) {
            const auto slice = m.GetSlice(s);
            // Slices must follow each other without gap or overlap, so each one starts where the
            // sum of the earlier vertex counts ends.
            EXPECT_EQ(slice.firstVertex, vertices);
            EXPECT_LE(slice.vertexCount, kDX8TerrainBatchVertices);
            EXPECT_LE(slice.indexCount / 3, kDX8TerrainBatchTriangles);
            const uint16_t* first = m.GetIndices() + slice.firstIndex;
            // The largest index of the slice must stay below its own vertex count, which shows
            // that the indices are relative to firstVertex and not to the whole list.
            EXPECT_LT(*std::max_element(first, first + slice.indexCount), slice.vertexCount);
            vertices += slice.vertexCount;
            indices += slice.indexCount;
        }
        // The totals show that slicing neither dropped nor repeated anything: 13108 pieces of 5
        // vertices must still add up to 65540.
        EXPECT_EQ(vertices, c.pieces * c.vertices);
        EXPECT_EQ(indices, c.pieces * c.triangles * 3);
    }
}

TEST(DX8TerrainMaterial, ListsRunByPriorityThenTextureAddress)
{
    // These addresses are made up and never dereferenced. Only their order matters, since the list
    // key is the pair of priority and texture pointer.
    auto* low = reinterpret_cast<GETexture*>(uintptr_t(0x1000));
    auto* high = reinterpret_cast<GETexture*>(uintptr_t(0x2000));
    TerrainPolygonList list;
    TerrainMaterialData a(false, false), b(false, false), c(false, false), d(false, false);
    // Inserted out of order on purpose. Priority decides first, so c and b with priority 0 come
    // before a, and the lower address puts c ahead of b. The null texture of d does not bring it
    // forward, because its priority of 2 is compared first.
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
    // Each test gets its own map, so changes to heights or texture sets do not carry over to the
    // next one.
    DiamondMap map;
    GEViewport view = WholeMapCamera();
};

TEST_F(DX8MeshRebuild, EveryTileOfRegionZeroIsBuiltOncePerMaterial)
{
    Interface mi(map.mesh);
    // The flag has to be set before any rebuild and is cleared by the first one, so the order of
    // these three lines matters.
    EXPECT_TRUE(mi->GetTextureSetChanged());
    mi->UpdateVisibleTerrainDataForTest(view, 0);
    EXPECT_FALSE(mi->GetTextureSetChanged()) << "the first rebuild starts from empty lists";
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    // Without this check an empty region would make the counts below agree at zero and prove
    // nothing.
    ASSERT_FALSE(r.mRows.empty());

    // The brute force: every tile of the rows whose four corners exist.
    unsigned long tiles = 0, water = 0, layers = 0;
    for (const GETMVisibleRow& row : r.mRows)
        for (long x = row.mFirstX; x <= row.mLastX; ++x) {
            // A tile is named by its lowest corner, so tile (x, y) also needs the points (x + 1,
            // y), (x, y + 1) and (x + 1, y + 1). At the rim of the diamond some of these do not
            // exist and the tile is left out.
            const long y = row.mY;
            if (!map.mesh.GetIsValidPoint(x + 1, y) || !map.mesh.GetIsValidPoint(x, y + 1) ||
                !map.mesh.GetIsValidPoint(x + 1, y + 1))
                continue;
            ++tiles;
            // The terrain array is indexed from the region's minimum, not by map coordinates,
            // hence the subtraction of mMinX and mMinY.
            EXPECT_EQ(mi->GetTerrainArrayData(int32_t(x - r.mMinX), int32_t(y - r.mMinY))->mTileBuilt, 1);
            // One corner below zero is enough to make the whole tile a water tile, which then adds
            // five vertices to the caustic list and five to the water list.
            const bool wet = map.mesh.GetZ(x, y) < 0 || map.mesh.GetZ(x + 1, y) < 0 || map.mesh.GetZ(x, y + 1) < 0 ||
                             map.mesh.GetZ(x + 1, y + 1) < 0;
            water += wet ? 1 : 0;
            // A set drops repeated ids, so its size is the number of ground layers of the tile.
            // Corners 0, 1, 1, 0 give two layers, which means 10 vertices and 24 indices.
            std::set<unsigned long> sets;
            for (const auto& [cx, cy] : {std::pair<long, long>{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}})
                sets.insert(map.mesh.GetTextureSetID(cx, cy));
            layers += sets.size();
            // The far corner is checked because it belongs to the tile although it may lie outside
            // the row's own range. Marking only the lowest corners as drawn would miss it.
            EXPECT_TRUE(map.mesh.GetIsVertexBeingDrawn(x + 1, y + 1));
        }
    ASSERT_GT(water, 0u);
    EXPECT_EQ(mi->GetVisibleTileCount(), tiles);
    EXPECT_EQ(mi->GetTerrainPolygons().size(), 2u) << "one material per ground";
    // Each layer is a fan of four corners and a centre: 5 vertices and 4 triangles, so 12 indices.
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
            // The top byte is the alpha; 102 of 255 is an opacity of 0.4.
            ASSERT_EQ(m.GetVertices()[i].color >> 24, 102u);
        }
    }

    // The second rebuild reuses the materials.
    const TerrainMaterialData* fog = mi->GetFogOfWarPolygons().begin()->second;
    // Comparing the pointer rather than the contents shows that the same material object is
    // refilled. The tile count must not add up over rebuilds either.
    mi->UpdateVisibleTerrainDataForTest(view, 0);
    EXPECT_EQ(mi->GetFogOfWarPolygons().begin()->second, fog);
    EXPECT_EQ(mi->GetVisibleTileCount(), tiles);
    // Raises the flag again that the first rebuild cleared. The rebuild after it must come to the
    // same number of tiles.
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
        // The order of the corners matters, because cases such as 0, 1, 1, 0 and 0, 1, 0, 1 differ
        // only in whether equal sets lie on a diagonal or along a side.
        unsigned long ids[4]; // (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
        unsigned long layers;
    };
    // The cases cover one to four different sets, a single odd corner, and with 2, 2, 3, 2 a tile
    // that does not use set 0 at all.
    for (const Case c : {Case{{0, 0, 0, 0}, 1}, Case{{0, 1, 1, 0}, 2}, Case{{0, 1, 0, 1}, 2}, Case{{0, 1, 2, 3}, 4},
                         Case{{0, 0, 0, 3}, 2}, Case{{2, 2, 3, 2}, 2}}) {
        SCOPED_TRACE(testing::Message() << c.ids[0] << c.ids[1] << c.ids[2] << c.ids[3]);
        DiamondMap map(false, false);
        unsigned long id = 0;
        // The cases use ids up to 3, so two more sets are registered on top of what the map
        // brings. The returned id is not read, and the cases rely on these two getting 2 and 3.
        map.mesh.RegisterTextureSet(new GETextureSet(2), id);
        map.mesh.RegisterTextureSet(new GETextureSet(3), id);
        const long x = 10, y = 12;
        // All four corners are set before the rebuild, because the layers are worked out there.
        // The neighbouring tiles share these corners and gain layers too, which is why only the
        // centre vertex is counted below.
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
                    // Counting the centres alone would not notice two layers put into the same
                    // material. As many different priorities as layers rules that out.
                    priorities.insert(key.first);
                }
        EXPECT_EQ(centres, c.layers);
        EXPECT_EQ(priorities.size(), c.layers) << "each layer in its ground's material";
    }
}

// The vertices of a list whose position is (x, y).
template <typename List>
std::vector<typename std::remove_pointer_t<typename List::mapped_type>::Vertex> At(const List& list, float x, float y)
{
    // The comparison with x and y is exact, which works for whole and half coordinates since a
    // float holds them without rounding. The vertices are copied in list order, and a position
    // shared by several tiles or layers is returned several times.
    std::vector<typename std::remove_pointer_t<typename List::mapped_type>::Vertex> found;
    for (const auto& e : list)
        for (unsigned long i = 0; i < e.second->GetVertexCount(); ++i)
            if (e.second->GetVertices()[i].x == x && e.second->GetVertices()[i].y == y) found.push_back(e.second->GetVertices()[i]);
    return found;
}

TEST(DX8MeshTile, CausticOpacityFollowsDepthAndFogCoordinatesWrap)
{
    DiamondMap map(false, false);
    // Tile (20, 20): one corner 0.8 deep; tile (10, 12): 2 deep everywhere.
    map.mesh.SetZ(20, 20, -0.8f);
    // All four corners of this tile are lowered, so both of its diagonals are deep and its centre
    // must be as opaque as its corners.
    for (const auto& [x, y] : {std::pair<long, long>{10, 12}, {11, 12}, {10, 13}, {11, 13}}) map.mesh.SetZ(x, y, -2.0f);
    GEViewport v = WholeMapCamera();
    Interface mi(map.mesh);
    mi->UpdateVisibleTerrainDataForTest(v, 0);
    // Looks up one alpha value and returns -1 if no such vertex exists, which cannot be mistaken
    // for a real alpha. A corner belongs to several tiles with different opacities, so the tile is
    // named by (tx, ty). Left out, it is taken from the rounded-down position, which suits a
    // tile's lowest corner and its centre. For (21, 20) that would pick tile (21, 20), so the
    // calls below name tile (20, 20).
    const auto alpha = [&](float x, float y, float tx = -1, float ty = -1) {
        // The caustic vertex of the tile whose lowest corner is (tx, ty).
        if (tx < 0) tx = std::floor(x), ty = std::floor(y);
        for (const auto& e : mi->GetWaterCausticPolygons()) {
            const TerrainMaterialData& m = *e.second;
            // The caustic list holds five vertices for each tile, starting with the lowest corner.
            // Stepping by five and comparing only the first vertex therefore finds the tile.
            for (unsigned long i = 0; i + 4 < m.GetVertexCount(); i += 5) {
                const D3DVERTEX_STD_COLOR* t = m.GetVertices() + i;
                if (t[0].x != tx || t[0].y != ty) continue;
                for (int k = 0; k < 5; ++k)
                    if (t[k].x == x && t[k].y == y) return long(t[k].color >> 24);
            }
        }
        return -1L;
    };
    // Half opacity is 127.5 and rounds up to 128.
    EXPECT_EQ(alpha(20, 20), 128) << "0.8 deep: opacity 0.5";
    EXPECT_EQ(alpha(21, 20, 20, 20), 0);
    EXPECT_EQ(alpha(21, 21, 20, 20), 0);
    // The diagonal through the deep corner has a mean opacity of 0.25 and the other one 0. The
    // lesser wins, so the centre is fully transparent.
    EXPECT_EQ(alpha(20.5f, 20.5f), 0) << "the centre takes the lesser diagonal mean";
    for (const auto& [x, y] : {std::pair<float, float>{10, 12}, {11, 12}, {10, 13}, {11, 13}, {10.5f, 12.5f}})
        EXPECT_EQ(alpha(x, y, 10, 12), 255) << x << ", " << y;
    // Tile (20, 20) has only one wet corner, yet it is drawn as a whole water tile. The dry tile
    // at (15, 15) must not appear in the list.
    EXPECT_EQ(At(mi->GetWaterPolygons(), 20.5f, 20.5f).size(), 1u) << "a water tile gets water polygons";
    EXPECT_EQ(At(mi->GetWaterPolygons(), 15.5f, 15.5f).size(), 0u);

    // The fog overlay repeats every 40 tiles; no tile here reaches x = 39,
    // so its coordinates run from -1 in 0.05 steps.
    const auto fog = At(mi->GetFogOfWarPolygons(), 13.0f, 12.0f);
    ASSERT_FALSE(fog.empty());
    // The tiles that meet at (13, 12) each bring their own copy of this vertex. Every copy must
    // carry the same coordinates, here u = -0.35 and v = 0.4, or the overlay would show a seam.
    for (const auto& f : fog) {
        EXPECT_NEAR(f.u, 13 * 0.05f - 1.0f, 1e-6f);
        EXPECT_NEAR(f.v, 1.0f - 12 * 0.05f, 1e-6f);
    }
}

// Every skirt triangle faces up, each edge tile makes 7 vertices and 5
// triangles, and the corners 7 and 6.
TEST_F(DX8MeshRebuild, SkirtsRunAlongEveryVisibleEdgeCounterClockwise)
{
    Interface mi(map.mesh);
    mi->UpdateVisibleTerrainDataForTest(view, 0);
    ASSERT_EQ(mi->GetTerrainEdgePolygons().size(), 1u);
    const TerrainMaterialData& edge = *mi->GetTerrainEdgePolygons().begin()->second;
    // The whole map is in view: 16 tiles along each edge, all four corners
    // with both of their edges.
    EXPECT_EQ(edge.GetVertexCount(), 4u * 16u * 7u + 4u * 7u);
    // For the 64 edge tiles and four corners this comes to 344 triangles, or 1032 indices, on 476
    // vertices.
    EXPECT_EQ(edge.GetIndexCount(), 3u * (4u * 16u * 5u + 4u * 6u));
    // The fog list is checked as well, because it holds a copy of the skirts in addition to the
    // map tiles.
    for (const auto* list : {&mi->GetTerrainEdgePolygons(), &mi->GetFogOfWarPolygons()}) {
        const TerrainMaterialData& m = *list->begin()->second;
        for (unsigned long s = 0; s < m.GetSliceCount(); ++s) {
            const auto slice = m.GetSlice(s);
            // Indices count from the first vertex of their slice, so the vertex pointer is moved
            // there before they are used.
            const D3DVERTEX_STD_COLOR* v = m.GetVertices() + slice.firstVertex;
            for (unsigned long i = 0; i < slice.indexCount; i += 3) {
                const auto& a = v[m.GetIndices()[slice.firstIndex + i]];
                const auto& b = v[m.GetIndices()[slice.firstIndex + i + 1]];
                const auto& c = v[m.GetIndices()[slice.firstIndex + i + 2]];
                // This is the z part of the cross product of two triangle sides. It is positive
                // when a, b, c run counter-clockwise seen from above: (0, 0), (1, 0), (0, 1) gives
                // 1. Zero is allowed, since a triangle without area faces nowhere.
                const float z = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                ASSERT_GE(z, 0.0f) << "triangle " << i / 3 << " at (" << a.x << ", " << a.y << ")";
            }
        }
    }
    for (unsigned long i = 0; i < edge.GetVertexCount(); ++i) {
        const D3DVERTEX_STD_COLOR& e = edge.GetVertices()[i];
        ASSERT_EQ(e.color, 0xFF000000u);
        // This has to come before the conversion to long below, which is undefined for a value
        // that is not finite. The assertion leaves the test at the first such vertex.
        ASSERT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
        // Skirt vertices lie on the border or outside the diamond.
        const bool onMesh = e.x == std::floor(e.x) && e.y == std::floor(e.y) &&
                            map.mesh.GetIsValidPoint(long(e.x), long(e.y));
        // A height other than zero can only come from the terrain, so such a vertex must sit on an
        // existing grid point. The outer vertices of the skirt lie at height zero and are exempt.
        if (e.z != 0.0f) {
            ASSERT_TRUE(onMesh) << e.x << ", " << e.y;
        }
    }
}

// With only the front edge in view, both front corners prolong its skirt 50
// tiles towards them: six vertices and four upward triangles each, the far
// ones 2.5 away in the fog coordinates.
TEST(DX8MeshSkirts, AnEdgeAloneRunsOnFiftyTilesTowardsItsCorners)
{
    DiamondMap map(false, false);
    GEViewport v = Camera(GE3DPoint(6.0f, 21.0f, 3.0f), GE3DPoint(6.0f, 22.5f, 0.0f), 4.0f);
    Interface mi(map.mesh);
    mi->UpdateVisibleTerrainDataForTest(v, 0);
    ASSERT_EQ(mi->GetTerrainEdgePolygons().size(), 1u);
    const TerrainMaterialData& edge = *mi->GetTerrainEdgePolygons().begin()->second;
    // The two prolonged corners alone make 12 vertices, so more than 12 means that at least one
    // edge tile is in view.
    ASSERT_GT(edge.GetVertexCount(), 12u);
    // How many edge tiles the camera sees is left open, so only remainders are compared. With n
    // tiles there are 7n + 12 vertices, remainder 5, and 15n + 24 indices, remainder 9.
    EXPECT_EQ(edge.GetVertexCount() % 7, 12u % 7) << "7 per edge tile and 6 per prolonged corner";
    EXPECT_EQ(edge.GetIndexCount() % 15, 24u % 15);
    // The prolonged runs: pairs of vertices 50 tiles apart along the edge.
    const TerrainMaterialData& fog = *mi->GetFogOfWarPolygons().begin()->second;
    // The skirt vertices stand at the end of the fog list in the same order as in the edge list.
    // Vertex i of the edge list is therefore vertex skirtStart + i of the fog list, which the loop
    // below depends on.
    const unsigned long skirtStart = fog.GetVertexCount() - edge.GetVertexCount();
    unsigned long runs = 0;
    for (unsigned long i = 0; i < edge.GetVertexCount(); ++i)
        for (unsigned long j = 0; j < edge.GetVertexCount(); ++j) {
            const auto& a = edge.GetVertices()[i];
            const auto& b = edge.GetVertices()[j];
            // Only a difference of +50 in both directions counts, so a pair is taken once and not
            // again with its ends exchanged. A run towards the lower corner is still found, with
            // the far vertex as a. Height zero is skipped to leave out the outer side of the
            // skirt.
            if (b.x - a.x != 50.0f || b.y - a.y != 50.0f || a.z != b.z || a.z == 0.0f) continue;
            ++runs;
            const auto& fa = fog.GetVertices()[skirtStart + i];
            const auto& fb = fog.GetVertices()[skirtStart + j];
            // The fog coordinates change by 0.05 for each tile, so 50 tiles make 2.5. They must
            // run on beyond one repeat, and v falls while y rises.
            EXPECT_NEAR(fb.u - fa.u, 2.5f, 1e-4f);
            EXPECT_NEAR(fb.v - fa.v, -2.5f, 1e-4f);
        }
    // One run towards each front corner, each found twice: its base vertex
    // is also the end vertex of the last edge tile's skirt.
    EXPECT_EQ(runs, 4u);
}

// A camera far beyond the rear distance from every edge gives depth 0, never
// a skirt folded back over the map.
TEST(DX8MeshSkirts, ShortRearDistanceNeverFoldsTheSkirtInward)
{
    DiamondMap map(false, false);
    GEViewport v = Camera(GE3DPoint(16.5f, 10.0f, 8.0f), GE3DPoint(16.5f, 16.5f, 0.0f), 9.0f);
    Interface mi(map.mesh);
    mi->UpdateVisibleTerrainDataForTest(v, 0);
    for (const auto& e : mi->GetTerrainEdgePolygons()) {
        const TerrainMaterialData& m = *e.second;
        for (unsigned long i = 0; i < m.GetVertexCount(); ++i) {
            const D3DVERTEX_STD_COLOR& p = m.GetVertices()[i];
            // Inside the diamond only the border itself may carry a skirt vertex.
            const float sum = p.x + p.y, diff = p.x - p.y;
            EXPECT_FALSE(sum > 15.01f && sum < 48.99f && diff < 16.99f && diff > -16.99f) << p.x << ", " << p.y;
        }
    }
}

// ------------------------------------------------------------------ fog of war

class DX8MeshFog : public testing::Test {
protected:
    void SetUp() override
    {
        mi = std::make_unique<Interface>(map.mesh);
        // The first rebuild has no earlier view to clear; the second starts
        // every level of the window clear.
        (*mi)->UpdateVisibleTerrainDataForTest(view, 0);
        (*mi)->UpdateVisibleTerrainDataForTest(view, 0);
    }
    // The first dereference goes through the unique_ptr, the second through the Interface wrapper
    // to the mesh interface itself.
    DX8MeshInterface& I() { return **mi; }
    // The record of grid vertex (x, y).
    TerrainVertexData& Record(long x, long y)
    {
        // Needs a rebuild first, as the region comes from it. The point must lie within the
        // window: the result is dereferenced without a check, and GetTerrainArrayData returns null
        // beyond it.
        const GETMVisibleRegion& r = I().GetVisibleRegion(0);
        return *I().GetTerrainArrayData(int32_t(x - r.mMinX), int32_t(y - r.mMinY));
    }
    // Declared before mi, so it is destroyed after it and the mesh outlives the interface built on
    // it.
    DiamondMap map{false, false};
    GEViewport view = WholeMapCamera();
    std::unique_ptr<Interface> mi;
};

TEST_F(DX8MeshFog, LevelsFadeFromClearTowardsTheirTargets)
{
    // The loops cover the square around the diamond, in which many points do not exist; those are
    // skipped before a count is set.
    const long n = long(map.mesh.GetNumberOfPointRows());
    // Seen now around (16, 16), seen before around (8, 20), a border vertex
    // whose existing neighbours are all seen now.
    for (long y = 0; y < n; ++y)
        for (long x = 0; x < n; ++x) {
            if (!map.mesh.GetIsValidPoint(x, y)) continue;
            // A count of 2 stands for seen now and adds 255 to the mean over a vertex and its
            // eight neighbours, a count of 1 adds half of that, and 0 adds nothing. The block is 3
            // by 3 so that its middle vertex reaches the full value.
            if (std::labs(x - 16) <= 1 && std::labs(y - 16) <= 1) map.mesh.SetVertexReferenceCount(x, y, 2);
            if (std::labs(x - 8) <= 1 && std::labs(y - 20) <= 1) map.mesh.SetVertexReferenceCount(x, y, 1);
        }
    // (0, 15) is the diamond's left corner: only (0, 15), (1, 15), (0, 16)
    // and (1, 14) exist of its nine.
    for (const auto& [x, y] : {std::pair<long, long>{0, 15}, {1, 15}, {0, 16}, {1, 14}, {1, 16}, {0, 14}})
        if (map.mesh.GetIsValidPoint(x, y)) map.mesh.SetVertexReferenceCount(x, y, 2);
    // Neighbours outside the map add nothing, but the sum is still divided by nine. With four
    // existing neighbours, all seen now, the target is 255 * 4 / 9 = 113.3, rounded to 113.
    long existing = 0;
    for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx) existing += map.mesh.GetIsValidPoint(0 + dx, 15 + dy) ? 1 : 0;

    EXPECT_EQ(Record(16, 16).mFogLevel, 255) << "a rebuild starts every level clear";
    // The update sets the targets and moves the levels by one time step. In 16 ms a level moves by
    // 2.048, from 255 to 252.95, which is stored as 253.
    I().UpdateFogOfWar(16, false);
    EXPECT_EQ(Record(16, 16).mFogTarget, 255);
    EXPECT_EQ(Record(8, 20).mFogTarget, 128) << "127.5 rounds up";
    EXPECT_EQ(Record(0, 15).mFogTarget, std::lround(255.0 * existing / 9.0));
    EXPECT_EQ(Record(4, 20).mFogTarget, 0);
    EXPECT_EQ(Record(4, 20).mFogLevel, 253) << "16 ms at 128 levels a second";
    EXPECT_EQ(Record(16, 16).mFogLevel, 255);
    // Some levels are still on their way, so the mesh must keep asking for fog updates.
    EXPECT_TRUE(map.mesh.GetUpdateFOW());
    // 2 ms move a level by 0.256, and 252.744 is rounded back to 253. Levels are whole numbers and
    // keep no remainder between calls.
    I().UpdateFogOfWar(2, false);
    EXPECT_EQ(Record(4, 20).mFogLevel, 253) << "a step below half a level is lost";

    // 10000 ms allow 1280 levels, far more than the whole range. Each level must stop at its
    // target and not run past it.
    I().UpdateFogOfWar(10000, false);
    EXPECT_EQ(Record(4, 20).mFogLevel, 0);
    EXPECT_EQ(Record(8, 20).mFogLevel, 128);
    EXPECT_EQ(Record(8, 20).mFogTarget, 128);
    // The vertex colours follow: a tile corner takes its level, a centre the
    // mean of its four corners.
    const auto fog = At(I().GetFogOfWarPolygons(), 8.0f, 20.0f);
    ASSERT_FALSE(fog.empty());
    EXPECT_EQ(fog[0].color, 0xFF808080u);
    // For tile (16, 16) the corner levels are 255, 170, 170 and 113, since nine, six, six and four
    // of the nine vertices are seen now. Their mean is 177.
    for (const auto& [x, y] : {std::pair<long, long>{16, 16}, {17, 16}, {8, 19}}) {
        const auto centre = At(I().GetTerrainPolygons(), x + 0.5f, y + 0.5f);
        ASSERT_EQ(centre.size(), 1u);
        const long mean = std::lround(0.25 * (Record(x, y).mFogLevel + Record(x + 1, y).mFogLevel +
                                              Record(x, y + 1).mFogLevel + Record(x + 1, y + 1).mFogLevel));
        // Multiplying by 0x010101 copies the level into red, green and blue, so 177 becomes the
        // opaque grey 0xFFB1B1B1.
        EXPECT_EQ(centre[0].color, 0xFF000000u | uint32_t(mean) * 0x010101u) << x << ", " << y;
    }
    EXPECT_EQ(Record(17, 17).mFogTarget, 113) << "four of nine neighbours seen now";

    // Once every level is at its target the vertices are clean and the
    // update stops.
    I().UpdateFogOfWar(16, false);
    EXPECT_FALSE(map.mesh.GetUpdateFOW());
    EXPECT_FALSE(map.mesh.GetIsVertexFOWDirty(16, 16));
}

TEST_F(DX8MeshFog, FullVisibilityClearsValidTilesAndBlackensTheRest)
{
    // This test sets no reference count, so the normal targets would fade the map to black. The
    // second argument overrides the counts, and the long time step lets every level arrive.
    I().UpdateFogOfWar(10000, true);
    const GETMVisibleRegion& r = I().GetVisibleRegion(0);
    // The last tile column needs one more column of vertices for its far corners, hence + 2 where
    // + 1 would count the tiles. The window ends at 151 vertices, enough for 150 tiles.
    const long cols = std::min<long>(r.mMaxX - r.mMinX + 2, 151), rows = std::min<long>(r.mMaxY - r.mMinY + 2, 151);
    for (long j = 0; j < cols; ++j)
        for (long i = 0; i < rows; ++i) {
            const long x = r.mMinX + j, y = r.mMinY + i;
            // The test is for a valid tile and not for a valid point. A point at the rim that
            // exists but starts no valid tile is expected to be black.
            ASSERT_EQ(Record(x, y).mFogLevel, map.mesh.GetIsValidTile(x, y) ? 255 : 0) << x << ", " << y;
        }
    // No water at all: the percentage is 0 without a water list.
    EXPECT_EQ(I().GetVisibleWaterTilePercentage(), 0.0f);
    // Skirt vertices outside the window are black.
    EXPECT_EQ(I().GetFogLevelAt(-30.0f, 40.0f), 0);
    // A position that is not a number cannot be turned into an array index, so it has to be caught
    // and answered with 0.
    EXPECT_EQ(I().GetFogLevelAt(std::numeric_limits<float>::quiet_NaN(), 4.0f), 0);
}

// ------------------------------------------------------------------ shore

TEST(DX8MeshShore, EverySegmentMakesAStripOnTheCoastAndAWaveOverTheWater)
{
    DiamondMap map;
    GEViewport v = WholeMapCamera();
    Interface mi(map.mesh);
    mi->UpdateVisibleTerrainDataForTest(v, 0);
    // Counted from the map itself, using the same condition as for built tiles, since a tile with
    // a missing corner draws none of its segments.
    unsigned long segments = 0;
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    for (const GETMVisibleRow& row : r.mRows)
        for (long x = row.mFirstX; x <= row.mLastX; ++x)
            if (map.mesh.GetIsValidPoint(x + 1, row.mY + 1) && map.mesh.GetIsValidPoint(x + 1, row.mY) &&
                map.mesh.GetIsValidPoint(x, row.mY + 1))
                segments += map.mesh.GetShoreSegmentCount(x, row.mY);
    ASSERT_GT(segments, 8u);
    // The single material is fetched through begin() below, which is only valid if the list is not
    // empty.
    ASSERT_EQ(mi->GetShoreWavePolygons().size(), 1u);
    const WaterMaterialData& waves = *mi->GetShoreWavePolygons().begin()->second;
    // Each segment makes one wave quad, so four vertices and two triangles.
    EXPECT_EQ(waves.GetVertexCount(), 4 * segments);
    EXPECT_EQ(waves.GetIndexCount(), 6 * segments);
    // The first two vertices of a quad form its inner edge and the last two the outer one, with 2
    // opposite 0 and 3 opposite 1.
    for (unsigned long i = 0; i + 3 < waves.GetVertexCount(); i += 4) {
        const D3DVERTEX_DOUBLEUV_COLOR* w = waves.GetVertices() + i;
        EXPECT_EQ(w[2].color >> 24, 0u) << "the outer edge is transparent";
        EXPECT_EQ(w[3].color >> 24, 0u);
        // Across the quad one pair is measured in the first texture coordinate set and the other
        // in the second. Both must span exactly one texture height.
        EXPECT_FLOAT_EQ(w[2].v0 - w[0].v0, 1.0f);
        EXPECT_FLOAT_EQ(w[3].v1 - w[1].v1, 1.0f);
    }
    ASSERT_EQ(mi->GetShoreLinePolygons().size(), 1u);
    const WaterMaterialData& lines = *mi->GetShoreLinePolygons().begin()->second;
    // A strip is cut along the terrain it lies on, so a segment may need several triangles, but it
    // makes at least one.
    EXPECT_GE(lines.GetVertexCount(), 3 * segments);
    EXPECT_EQ(lines.GetVertexCount(), lines.GetIndexCount()) << "three new vertices per triangle";
    for (unsigned long i = 0; i < lines.GetVertexCount(); ++i) {
        const D3DVERTEX_DOUBLEUV_COLOR& p = lines.GetVertices()[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.z) && std::isfinite(p.nz));
        ASSERT_GE(p.v0, 0.0f);
        ASSERT_LE(p.v0, 1.0f);
        // Draped on the terrain, 0.01 above it, near the coast.
        ASSERT_NEAR(p.z, map.mesh.GetMeshZ(p.x, p.y) + 0.01f, 2e-3f);
        ASSERT_LT(std::fabs(p.z), 1.5f);
    }
}

// ------------------------------------------------------------------ hostile meshes

TEST(DX8MeshHostile, DamagedMapsDrawNothingUndefined)
{
    DiamondMap map;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each damaged height belongs to the four tiles around its point, so all of those are affected
    // and not just the tile of the same name.
    map.mesh.SetZ(10, 12, nan);
    map.mesh.SetZ(20, 20, inf);
    map.mesh.SetZ(5, 16, -inf);
    // Formats beyond the atlases and a set id no one registered.
    map.mesh.SetTextureFormatTopRight(12, 12, 0, 32);
    map.mesh.SetTextureFormatTopRight(13, 12, 0, 255);
    map.mesh.SetTextureSet(14, 14, 200, true);
    GEViewport v = WholeMapCamera();
    Interface mi(map.mesh);
    mi->UpdateVisibleTerrainDataForTest(v, 0);
    // The fog pass writes to the vertices that the rebuild made, so it runs before the lists are
    // checked.
    mi->UpdateFogOfWar(16, false);
    // A generic lambda, because the lists hold two material types whose vertices differ. It
    // reports the first bad vertex and stops, so one damaged tile does not flood the output.
    const auto finite = [](const auto& list) {
        for (const auto& e : list)
            for (unsigned long i = 0; i < e.second->GetVertexCount(); ++i) {
                const auto& p = e.second->GetVertices()[i];
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.nx) ||
                    !std::isfinite(p.nz)) {
                    ADD_FAILURE() << p.x << ", " << p.y << ", " << p.z << " n " << p.nx << ", " << p.nz;
                    return false;
                }
            }
        return true;
    };
    EXPECT_TRUE(finite(mi->GetTerrainPolygons()));
    EXPECT_TRUE(finite(mi->GetFogOfWarPolygons()));
    EXPECT_TRUE(finite(mi->GetTerrainEdgePolygons()));
    EXPECT_TRUE(finite(mi->GetWaterCausticPolygons()));
    EXPECT_TRUE(finite(mi->GetWaterPolygons()));
    EXPECT_TRUE(finite(mi->GetShoreLinePolygons()));
    EXPECT_TRUE(finite(mi->GetShoreWavePolygons()));
    // The format is damaged on the tile itself and not on its corners, so the neighbours keep
    // their ground. The last check shows that tile (12, 12) is still built and has its fog.
    EXPECT_TRUE(At(mi->GetTerrainPolygons(), 12.5f, 12.5f).empty()) << "format 32 draws no layer";
    EXPECT_TRUE(At(mi->GetTerrainPolygons(), 13.5f, 12.5f).empty());
    EXPECT_TRUE(At(mi->GetFogOfWarPolygons(), 10.5f, 12.5f).empty()) << "a tile without a height is not built";
    EXPECT_EQ(At(mi->GetFogOfWarPolygons(), 12.5f, 12.5f).size(), 1u);
}

TEST(DX8MeshHostile, ShoreSegmentsWithoutLengthOrWaterSideMakeNoStrip)
{
    DiamondMap map(false, false);
    // One lowered point in a dry map makes a small pond. Its coast crosses the four tiles that
    // share the point, the ones named in the check below.
    map.mesh.SetZ(16, 16, -1.0f);
    // The shore segments are derived from the heights, so this has to follow SetZ and come before
    // the damage, which it would otherwise replace.
    map.mesh.ComputeShoreLines();
    ASSERT_GT(map.mesh.GetShoreSegmentCount(15, 15) + map.mesh.GetShoreSegmentCount(16, 16) +
                  map.mesh.GetShoreSegmentCount(15, 16) + map.mesh.GetShoreSegmentCount(16, 15),
              0u);
    // Damage every segment of the pond: half without length, half without a
    // water side.
    unsigned long damaged = 0;
    // The range is one tile wider than the pond on each side. Tiles without segments just skip the
    // inner loop.
    for (long y = 14; y <= 17; ++y)
        for (long x = 14; x <= 17; ++x)
            for (unsigned long i = 0; i < map.mesh.GetShoreSegmentCount(x, y); ++i) {
                GETMShoreSegment* s = map.mesh.GetShoreSegment(x, y, uint8_t(i));
                // The count runs on across tiles, so both kinds of damage occur even where a tile
                // has a single segment. Equal start and end leave no direction to normalise, and a
                // zero water direction leaves no side to widen the strip to.
                if (damaged++ % 2 == 0)
                    s->SetStartAndEnd(s->GetStart(), s->GetStart());
                else
                    s->SetWaterDirection(GEVector(0, 0, 0));
            }
    GEViewport v = WholeMapCamera();
    Interface mi(map.mesh);
    mi->UpdateVisibleTerrainDataForTest(v, 0);
    EXPECT_EQ(Vertices(mi->GetShoreLinePolygons()), 0u);
    // Waves are not ruled out for such segments, but whatever is drawn must have finite
    // coordinates.
    for (const auto& e : mi->GetShoreWavePolygons())
        for (unsigned long i = 0; i < e.second->GetVertexCount(); ++i)
            ASSERT_TRUE(std::isfinite(e.second->GetVertices()[i].x));
}

// The shore strips against shapely: the union of the shore-line triangles
// covers the union of the segments' strips cut by their tiles.
TEST(DX8MeshShore, StripsEqualTheirShapelyCut)
{
    // Tries the import in a separate process. A missing interpreter and a missing module both give
    // a status other than zero, and the test is skipped rather than failed.
    if (std::system("/usr/bin/python3 -c 'import shapely' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-shapely is not installed (scripts/deps)";
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    // The oracle script is found through this variable, so the test has to run with it set.
    ASSERT_NE(source, nullptr);
    DiamondMap map;
    GEViewport v = WholeMapCamera();
    Interface mi(map.mesh);
    mi->UpdateVisibleTerrainDataForTest(v, 0);
    // This must be a writable array, because mkstemp replaces the X characters in place with the
    // name it chose.
    char path[] = "/tmp/shore-strips.XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // The stream takes over the descriptor, so the later fclose closes both.
    FILE* out = ::fdopen(fd, "w");
    unsigned long segments = 0;
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    for (const GETMVisibleRow& row : r.mRows)
        for (long x = row.mFirstX; x <= row.mLastX; ++x) {
            const long y = row.mY;
            if (!map.mesh.GetIsValidPoint(x + 1, y) || !map.mesh.GetIsValidPoint(x, y + 1) ||
                !map.mesh.GetIsValidPoint(x + 1, y + 1))
                continue;
            for (unsigned long i = 0; i < map.mesh.GetShoreSegmentCount(x, y); ++i) {
                const GETMShoreSegment* seg = map.mesh.GetShoreSegment(x, y, uint8_t(i));
                // A segment at the end of its chain has no neighbour on one side. It then reports
                // a direction of 0, 0, and the oracle needs no separate mark for it.
                const auto direction = [](const GETMShoreSegment* s, float& dx, float& dy) {
                    dx = dy = 0.0f;
                    if (s == nullptr) return;
                    dx = s->GetEnd().GetX() - s->GetStart().GetX();
                    dy = s->GetEnd().GetY() - s->GetStart().GetY();
                };
                float px, py, nx, ny;
                direction(seg->GetPrevious(), px, py);
                direction(seg->GetNext(), nx, ny);
                // An S line holds ten numbers: start, end, water direction and the directions of
                // the previous and the next segment. Nine significant digits are enough to restore
                // a float exactly.
                std::fprintf(out, "S %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", seg->GetStart().GetX(),
                             seg->GetStart().GetY(), seg->GetEnd().GetX(), seg->GetEnd().GetY(),
                             seg->GetWaterDirection().GetX(), seg->GetWaterDirection().GetY(), px, py, nx, ny);
                ++segments;
            }
        }
    const WaterMaterialData& lines = *mi->GetShoreLinePolygons().begin()->second;
    for (unsigned long s = 0; s < lines.GetSliceCount(); ++s) {
        const auto slice = lines.GetSlice(s);
        const D3DVERTEX_DOUBLEUV_COLOR* vtx = lines.GetVertices() + slice.firstVertex;
        // A T line holds the x and y of the three corners of one drawn triangle. The height is
        // left out because the comparison is made in the plane.
        for (unsigned long i = 0; i < slice.indexCount; i += 3) {
            std::fprintf(out, "T");
            for (int k = 0; k < 3; ++k) {
                const auto& p = vtx[lines.GetIndices()[slice.firstIndex + i + k]];
                std::fprintf(out, " %.9g %.9g", p.x, p.y);
            }
            std::fprintf(out, "\n");
        }
    }
    // The file must be closed before the script starts, or the last lines could still be in the
    // buffer and missing from what it reads.
    std::fclose(out);
    ASSERT_GT(segments, 8u);
    const std::string command =
        std::string("/usr/bin/python3 '") + source + "/plugins/display/tests/shore_strip_oracle.py' " + path;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    double expected = 0, got = 0, difference = 0;
    const int read = std::fscanf(pipe, "%lf %lf %lf", &expected, &got, &difference);
    // pclose waits for the script and returns its exit status, so a script that fails after
    // printing is noticed too.
    EXPECT_EQ(::pclose(pipe), 0);
    std::remove(path);
    // Checked only after the temporary file is removed, because a failed assertion leaves the
    // function at once.
    ASSERT_EQ(read, 3);
    // An expected area near zero would let an empty result pass the comparison that follows.
    EXPECT_GT(expected, 1.0);
    EXPECT_NEAR(got, expected, 1e-4);
    // Equal areas could still lie in different places, so the difference between the two shapes
    // must vanish as well.
    EXPECT_LT(difference, 1e-4);
}

// A view wider than the window: tiles beyond 150 columns are marked drawn
// but not built, and the window's far column of vertices (the corners of the
// last built tiles) takes part in the fog like every other.
TEST(DX8MeshWindow, AViewWiderThanTheWindowKeepsItsFarCornersInTheFog)
{
    GETerrainMesh mesh;
    // A square of 90 by 90 stands on its corner in grid coordinates, so it spans about 180
    // columns, more than the window holds.
    mesh.CreateFlatMesh(90, 90, 1.0f);
    unsigned long id = 0;
    mesh.RegisterTextureSet(new GETextureSet(0), id);
    GEViewport v = Camera(GE3DPoint(90.5f, 45.0f, 200.0f), GE3DPoint(90.5f, 90.5f, 0.0f), 500.0f);
    Interface mi(mesh);
    mi->UpdateVisibleTerrainDataForTest(v, 0);
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    ASSERT_GT(r.mMaxX - r.mMinX, 155) << "the view spans more than the window";
    unsigned long beyond = 0, built = 0;
    for (const GETMVisibleRow& row : r.mRows)
        for (long x = row.mFirstX; x <= row.mLastX; ++x) {
            if (!mesh.GetIsValidPoint(x + 1, row.mY) || !mesh.GetIsValidPoint(x, row.mY + 1) ||
                !mesh.GetIsValidPoint(x + 1, row.mY + 1))
                continue;
            // Window columns and rows count from the region's minimum and run from 0 to 149 for
            // tiles. A tile at offset 150 in either direction is already outside.
            if (x - r.mMinX >= 150 || row.mY - r.mMinY >= 150) {
                ++beyond;
                EXPECT_TRUE(mesh.GetIsVertexBeingDrawn(x, row.mY));
            } else {
                ++built;
            }
        }
    ASSERT_GT(beyond, 0u);
    EXPECT_EQ(mi->GetVisibleTileCount(), built);
    for (const auto& e : mi->GetTerrainPolygons())
        for (unsigned long i = 0; i < e.second->GetVertexCount(); ++i)
            ASSERT_LE(e.second->GetVertices()[i].x - r.mMinX, 150.0f) << "no tile beyond the window";

    // Full visibility: the corners at window column 150 of valid tiles are clear.
    mi->UpdateFogOfWar(10000, true);
    unsigned long farCorners = 0;
    // The region may end before row 150, so both limits are needed.
    for (long i = 0; i <= 150 && r.mMinY + i <= r.mMaxY; ++i) {
        const long x = r.mMinX + 150, y = r.mMinY + i;
        if (!mesh.GetIsValidTile(x, y)) continue;
        ++farCorners;
        // Read twice, once directly from the array and once by position, since the lookup by
        // position must also accept the last vertex column.
        EXPECT_EQ(mi->GetTerrainArrayData(150, int32_t(i))->mFogLevel, 255) << y;
        EXPECT_EQ(mi->GetFogLevelAt(float(x), float(y)), 255);
    }
    EXPECT_GT(farCorners, 0u);
    // The array has 151 vertex columns, 0 to 150. Anything beyond gives null instead of a record.
    EXPECT_EQ(mi->GetTerrainArrayData(151, 0), nullptr);
}

} // namespace
