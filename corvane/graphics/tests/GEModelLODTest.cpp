/*
 * Checks triangle reduction and index reordering on small meshes built in memory. The model tests
 * build grids with MakeGrid, run a reduction or an ordering on them, and then look at level sizes,
 * saved bytes or triangles. The mesh tests work one step lower: they add vertices, then triangles,
 * then call Prepare, and only after that ask for costs or collapse something. Because reordering
 * may renumber vertices and triangles, the ordering tests compare triangles by what their corners
 * carry, through Triangles, and not by index. Expected costs come from ClassicCost, a second
 * computation that shares no code with the mesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "corvane/graphics/GELODReduction.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"

namespace {

// A grid of w x h quads in the plane z = height(x, y), two triangles each,
// one material per entry of `names` (each its own copy, shifted in y).
GEModel* MakeGrid(GEModelManager& manager, unsigned long w, unsigned long h, std::vector<const char*> names,
                  float (*height)(float, float) = nullptr)
{
    // Counts per material: a 10 x 5 grid has 11 * 6 = 66 vertices and 2 * 10 * 5 = 100 triangles.
    // Each material gets its own block of both, laid out one after another.
    const unsigned long vertices = (w + 1) * (h + 1), triangles = 2 * w * h, k = names.size();
    GEModel* m = manager.CreateModel(triangles * k, vertices * k, vertices * k, k, 0, 1, 0, "grid");
    for (unsigned long g = 0; g < k; ++g) {
        GEMaterial* material = m->GetMaterial(g);
        material->SetName(names[g]);
        material->SetPolygonStartingIndex(g * triangles, 0);
        material->SetPolygonRangeLength(triangles, 0);
        material->SetVertexStartingIndex(g * vertices);
        material->SetVertexRangeLength(vertices);
        for (unsigned long j = 0; j <= h; ++j)
            for (unsigned long i = 0; i <= w; ++i) {
                const unsigned long v = j * (w + 1) + i;
                // The shift of 100 per material keeps the copies from meeting in space. It also
                // goes into height(), so with Bumpy two materials get different relief, not two
                // equal sheets.
                const float x = static_cast<float>(i), y = static_cast<float>(j) + 100.0f * static_cast<float>(g);
                m->SetPoint(g * vertices + v, GE3DPoint(x, y, height != nullptr ? height(x, y) : 0.0f));
                // Each vertex gets a point of its own. The point index is 16 bits wide, so
                // vertices * k must not exceed 65536.
                m->GetFrameData(0)->SetPointIndex(g * vertices + v, static_cast<unsigned short>(g * vertices + v));
                m->GetVertexData()->SetUV(g * vertices + v, 0, GETextureCoordinate(x / w, static_cast<float>(j) / h));
                // Coordinate set 5 and the colour both carry the vertex number within its
                // material. They act as a label that shows after a reordering whether a corner
                // still has its own attributes.
                m->GetVertexData()->SetUV(g * vertices + v, 5, GETextureCoordinate(static_cast<float>(v), 1.0f));
                m->GetVertexData()->SetPackedColor(g * vertices + v, 0xFF000000u | v);
            }
        unsigned long t = g * triangles;
        for (unsigned long j = 0; j < h; ++j)
            for (unsigned long i = 0; i < w; ++i) {
                // Corners count from the material's first vertex, so g does not appear here. With
                // w = 10 the first quad has a = 0, b = 1, c = 12, d = 11 and becomes 0 1 12 and 0
                // 12 11, which share the diagonal a-c.
                const unsigned long a = j * (w + 1) + i, b = a + 1, c = a + w + 2, d = a + w + 1;
                m->GetPolygonIndexArray(0)->SetVertexIndices(t++, a, b, c);
                m->GetPolygonIndexArray(0)->SetVertexIndices(t++, a, c, d);
            }
    }
    // Normals and bounds are derived from the points and corners, so this comes after the loops.
    m->ComputeModelNormals();
    m->ComputeBoundingVolumes();
    return m;
}

// Stays within 0.3 of zero but bends in both directions, so neighbouring triangles differ in
// normal and edges differ in cost.
float Bumpy(float x, float y) { return 0.3f * std::sin(1.3f * x) * std::cos(0.7f * y); }

TEST(GEModelLOD, LevelsAimAtEvenShares)
{
    GEModelManager manager(nullptr);
    GEModel* m = MakeGrid(manager, 10, 5, {"ground"}, Bumpy);
    ASSERT_EQ(m->GetPolygonCount(), 100u);
    m->ComputeLODReduction(4);
    ASSERT_EQ(m->GetLODCount(), 4u);
    // Level l of 4 aims at 100 * (4 - l) / 4 triangles.
    const unsigned long targets[4] = {100, 75, 50, 25};
    for (unsigned long l = 1; l < 4; ++l) {
        const unsigned long n = m->GetPolygonCount(l);
        EXPECT_LE(n, targets[l]) << l;
        // A collapse inside the sheet removes two triangles at once, so a level can land a little
        // under its target: 73 to 75 pass for 75. The 2 is added to n because subtracting in
        // unsigned arithmetic could wrap.
        EXPECT_GE(n + 2, targets[l]) << l;
        EXPECT_EQ(m->GetPolygonIndexArray(l)->GetSize(), n);
        // Every corner is a vertex of the material.
        for (unsigned long t = 0; t < n; ++t)
            EXPECT_LT(m->GetPolygonIndexArray(l)->GetVertexIndex3(t), 66u);
    }
    EXPECT_EQ(m->CheckIndices(), 0);
    // The model still saves and loads with its levels.
    const auto bytes = GEModelTest::Save(m);
    // The saved bytes do not depend on the model, so it can go before they are read back.
    m->Dereference();
    struct Loaded : GEModel {
        Loaded() : GEModel(static_cast<GEModelManager*>(nullptr)) {}
    };
    // This model has no manager behind it, so the test does both steps of its release below: it
    // drops the reference, then unregisters the model as an owner.
    GEModel* back = new Loaded();
    std::map<unsigned long, long> none;
    auto file = GEModelTest::MemoryFile(bytes);
    ASSERT_EQ(back->Load(*file, none, false, true), 0);
    EXPECT_EQ(back->GetLODCount(), 4u);
    back->Dereference();
    GEModel::GetInterfaceManager()->UnregisterOwner(back);
}

TEST(GEModelLOD, OneLevelChangesNothing)
{
    GEModelManager manager(nullptr);
    GEModel* m = MakeGrid(manager, 2, 2, {"a"});
    // Comparing saved bytes catches a change in anything the format stores, not just in the number
    // of levels.
    const auto before = GEModelTest::Save(m);
    m->ComputeLODReduction(1);
    EXPECT_EQ(GEModelTest::Save(m), before);
    m->Dereference();
}

TEST(GEModelLOD, PlayerColourLosesTrianglesOnlyWhenHalfAsCostly)
{
    GEModelManager manager(nullptr);
    // Both squares have the same edge lengths and are flat, so the name is what tips the choice
    // between them. Each has two triangles, and level 1 of 2 aims at half of the four.
    GEModel* m = MakeGrid(manager, 1, 1, {"player color", "plain"});
    m->ComputeLODReduction(2);
    // Four triangles down to two: both collapses go to the plain material.
    EXPECT_EQ(m->GetMaterial(0)->GetPolygonRangeLength(1), 2u);
    // A material may run empty at a lower level. It keeps its slot with a range of length 0, so
    // material numbers stay the same across levels.
    EXPECT_EQ(m->GetMaterial(1)->GetPolygonRangeLength(1), 0u);
    EXPECT_EQ(m->GetMaterial(0)->GetName(), "player color");
    m->Dereference();
}

// The working mesh directly.
struct Mesh {
    GELODList<GELODVertex*> vertices;
    GELODList<GELODPolygon*> polygons;
    GELODList<GELODMetaVertex*> metas;
    // Vertices by order of creation, the numbers the tests use. It does not own them: after a
    // collapse the test must clear the entries of the vertices that went, as the pointers are no
    // longer valid.
    std::vector<GELODVertex*> byIndex;

    GELODVertex* Vertex(float x, float y, float z)
    {
        // The id is taken before the push, so it equals the position in byIndex. The list itself
        // runs backwards because of AddFront.
        auto* v = new GELODVertex(GE3DPoint(x, y, z), byIndex.size());
        byIndex.push_back(v);
        vertices.AddFront(v);
        return v;
    }
    // The new polygon enters itself in the adjacency of its three corners, so those vertices must
    // exist already.
    void Triangle(int a, int b, int c) { polygons.AddFront(new GELODPolygon(byIndex[a], byIndex[b], byIndex[c])); }
    void Prepare()
    {
        // The order matters: neighbours are read off the triangles, meta vertices are built from
        // vertices that know their neighbours, and costs need the finished meta vertices.
        // Triangles added after Prepare would not be reflected in any of the three.
        vertices.ForEach([](GELODVertex* v) { v->UpdateAdjacentVertexList(); });
        GELODMetaVertex::BuildMetaVertexList(vertices, metas);
        GELODMetaVertex::ComputeAllCollapseCosts(metas);
    }
    GELODMetaVertex* MetaOf(int index)
    {
        // Stays null if no meta vertex holds the vertex. The walk goes through the whole list,
        // which is fine for meshes of this size.
        GELODMetaVertex* found = nullptr;
        metas.ForEach([&](GELODMetaVertex* m) {
            if (m->GetVertices().Contains(byIndex[index])) found = m;
        });
        return found;
    }
    ~Mesh()
    {
        // Frees what the lists still hold and leaves byIndex alone, since a collapse takes its
        // vertices and polygons out of the lists.
        polygons.ForEach([](GELODPolygon* p) { delete p; });
        vertices.ForEach([](GELODVertex* v) { delete v; });
        GELODMetaVertex::DeleteAll(metas);
    }
};

TEST(GELODMetaVertex, ASquaresCornersAreOnTheBorderAndCostTheirShortestEdge)
{
    Mesh mesh;
    mesh.Vertex(0, 0, 0);
    mesh.Vertex(3, 0, 0);
    mesh.Vertex(3, 1, 0);
    mesh.Vertex(0, 1, 0);
    mesh.Triangle(0, 1, 2);
    mesh.Triangle(0, 2, 3);
    mesh.Prepare();
    ASSERT_EQ(mesh.metas.Size(), 4u);
    mesh.metas.ForEach([](GELODMetaVertex* m) {
        EXPECT_TRUE(m->GetIsOnBorder());
        // The rectangle is flat, so a factor based on differing normals would be 0 and make each
        // collapse free. Border vertices are charged plain length instead: 1 along the short
        // sides, 3 along the long ones.
        EXPECT_FLOAT_EQ(m->GetMinEdgeToCollapseCost(), 1.0f);
    });
    EXPECT_EQ(mesh.MetaOf(0)->GetMinEdgeToCollapse(), mesh.MetaOf(3));
    EXPECT_EQ(mesh.MetaOf(1)->GetMinEdgeToCollapse(), mesh.MetaOf(2));
    // The diagonal costs its length.
    EXPECT_FLOAT_EQ(mesh.MetaOf(0)->ComputeEdgeCollapseCost(mesh.MetaOf(2)), std::sqrt(10.0f));
}

TEST(GELODMetaVertex, ASeamsTwoVerticesAreOneMetaVertexAndGoTogether)
{
    Mesh mesh;
    mesh.Vertex(0, 0, 0);
    mesh.Vertex(1, 0, 0);
    mesh.Vertex(1, 1, 0);
    mesh.Vertex(1, 0, 0); // 3: the seam copy of 1
    mesh.Vertex(2, 0, 0);
    mesh.Vertex(1, 1, 0); // 5: the seam copy of 2
    mesh.Triangle(0, 1, 2);
    mesh.Triangle(3, 4, 5);
    mesh.Prepare();
    // Six vertices at four positions: 1 and 3 coincide, and so do 2 and 5.
    EXPECT_EQ(mesh.metas.Size(), 4u);
    EXPECT_EQ(mesh.MetaOf(1), mesh.MetaOf(3));
    EXPECT_EQ(mesh.MetaOf(1)->GetVertices().Size(), 2u);
    GELODMetaVertex::CollapseEdge(mesh.polygons, mesh.vertices, mesh.metas, mesh.MetaOf(1));
    // The collapse took both vertices of the seam point out of the mesh, six down to four, so the
    // table must not hand them out again.
    mesh.byIndex[1] = mesh.byIndex[3] = nullptr;
    EXPECT_EQ(mesh.vertices.Size(), 4u);
    // Both triangles had an edge into the seam: both degenerate and go.
    EXPECT_EQ(mesh.polygons.Size(), 0u);
}

TEST(GELODMetaVertex, AnIsolatedVertexCostsNothingAndGoesAlone)
{
    Mesh mesh;
    mesh.Vertex(0, 0, 0);
    mesh.Vertex(1, 0, 0);
    mesh.Vertex(0, 1, 0);
    mesh.Vertex(5, 5, 5);
    mesh.Triangle(0, 1, 2);
    mesh.Prepare();
    GELODMetaVertex* lonely = mesh.MetaOf(3);
    // With no neighbour there is nothing to collapse onto, so a null target is a valid state and
    // goes with a cost of 0.
    EXPECT_EQ(lonely->GetMinEdgeToCollapse(), nullptr);
    EXPECT_EQ(lonely->GetMinEdgeToCollapseCost(), 0.0f);
    // The static form searches the list and returns the meta vertex to remove, not the one it
    // would move to. The triangle's corners cost at least 1, so the isolated one wins.
    EXPECT_EQ(GELODMetaVertex::GetMinEdgeToCollapse(mesh.metas), lonely);
    GELODMetaVertex::CollapseEdge(mesh.polygons, mesh.vertices, mesh.metas, lonely);
    mesh.byIndex[3] = nullptr;
    EXPECT_EQ(mesh.vertices.Size(), 3u);
    EXPECT_EQ(mesh.polygons.Size(), 1u);
}

TEST(GELODPolygon, ReplacingAVertexThatIsNoCornerChangesNothing)
{
    // The vertices are declared before the polygon and so outlive it.
    GELODVertex a(GE3DPoint(0, 0, 0), 0), b(GE3DPoint(1, 0, 0), 1), c(GE3DPoint(0, 1, 0), 2), d(GE3DPoint(3, 3, 3), 3),
        e(GE3DPoint(4, 4, 4), 4);
    GELODPolygon p(&a, &b, &c);
    p.ReplaceVertex(&d, &e);
    EXPECT_EQ(p.GetVertex(2), &c);
    EXPECT_FALSE(e.GetAdjacentPolygons().Contains(&p));
    // (b - c) x (a - b) = (1, -1, 0) x (-1, 0, 0) = (0, 0, -1): a triangle that runs
    // counter-clockwise seen from +z has its normal along -z.
    EXPECT_FLOAT_EQ(p.GetNormal().GetZ(), -1.0f);
    EXPECT_FLOAT_EQ(p.ComputeArea(), 0.5f);
    // A real replacement has to update both sides: the corner in the polygon, and the adjacency
    // lists of the old and the new vertex.
    p.ReplaceVertex(&b, &e);
    EXPECT_EQ(p.GetVertex(1), &e);
    EXPECT_TRUE(e.GetAdjacentPolygons().Contains(&p));
    EXPECT_FALSE(b.GetAdjacentPolygons().Contains(&p));
}

// The classic progressive-mesh cost of collapsing u onto v, written here on
// its own: length times the largest, over the triangles around u, of the
// smallest (1 - n_f . n_s) / 2 over the triangles on the edge.
float ClassicCost(const std::vector<std::array<float, 3>>& p, const std::vector<std::array<int, 3>>& tris, int u, int v)
{
    // The direction of the normal does not affect the cost, as normals are only multiplied with
    // each other. A triangle without area would divide by zero here, so the input must have none.
    const auto normal = [&p](const std::array<int, 3>& t) {
        const auto& a = p[t[0]];
        const auto& b = p[t[1]];
        const auto& c = p[t[2]];
        // (p1 - p2) x (p0 - p1), normalised.
        const float e1[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
        const float e2[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        return std::array<float, 3>{n[0] / l, n[1] / l, n[2] / l};
    };
    // around depends on u alone, so collapsing u onto v can cost something else than v onto u.
    std::vector<std::array<float, 3>> around, sides;
    for (const auto& t : tris)
        if (t[0] == u || t[1] == u || t[2] == u) {
            around.push_back(normal(t));
            if (t[0] == v || t[1] == v || t[2] == v) sides.push_back(normal(t));
        }
    float curvature = 0.0f;
    for (const auto& f : around) {
        // 1 is the largest value the term can take, for opposite normals; equal normals give 0 and
        // a right angle 0.5. A triangle that lies on the edge itself finds its own normal in sides
        // and adds nothing.
        float m = 1.0f;
        for (const auto& s : sides) m = std::min(m, (1.0f - (f[0] * s[0] + f[1] * s[1] + f[2] * s[2])) * 0.5f);
        curvature = std::max(curvature, m);
    }
    const float d[3] = {p[u][0] - p[v][0], p[u][1] - p[v][1], p[u][2] - p[v][2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * curvature;
}

TEST(GELODMetaVertex, CostsOnAClosedMeshAreTheClassicCost)
{
    // An octahedron, stretched so that edges differ, outward triangles.
    const std::vector<std::array<float, 3>> p = {{2, 0, 0}, {-1.5f, 0, 0}, {0, 1, 0}, {0, -1.2f, 0}, {0, 0, 1.7f}, {0, 0, -1}};
    const std::vector<std::array<int, 3>> tris = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                                  {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    Mesh mesh;
    for (const auto& q : p) mesh.Vertex(q[0], q[1], q[2]);
    for (const auto& t : tris) mesh.Triangle(t[0], t[1], t[2]);
    mesh.Prepare();
    // Counts the directed edges checked against the classic formula, so the test cannot pass on
    // full-length edges alone.
    int compared = 0;
    for (int u = 0; u < 6; ++u) {
        EXPECT_FALSE(mesh.MetaOf(u)->GetIsOnBorder());
        mesh.MetaOf(u)->GetAdjacentMetaVertices().ForEach([&](GELODMetaVertex* n) {
            // Turns the neighbour back into its vertex number. There is no bound on the loop: it
            // ends because each neighbour holds one of the six vertices.
            int v = 0;
            while (mesh.MetaOf(v) != n) ++v;
            // Edges whose two triangles' normals sum to the negative octant
            // are charged at full length.
            float sum[3] = {0, 0, 0};
            for (const auto& t : tris)
                if ((t[0] == u || t[1] == u || t[2] == u) && (t[0] == v || t[1] == v || t[2] == v)) {
                    // Built only to get the normal with the sign the mesh itself uses, since the
                    // octant test below depends on that sign.
                    GELODPolygon probe(mesh.byIndex[t[0]], mesh.byIndex[t[1]], mesh.byIndex[t[2]]);
                    for (int k = 0; k < 3; ++k) sum[k] += probe.GetNormal().GetX() * (k == 0) +
                                                          probe.GetNormal().GetY() * (k == 1) +
                                                          probe.GetNormal().GetZ() * (k == 2);
                    // The constructor entered the probe in its corners' adjacency. Left there, it
                    // would count as an extra triangle in the cost computed below and dangle once
                    // it leaves scope.
                    for (int k = 0; k < 3; ++k) mesh.byIndex[t[k]]->RemoveAdjacentPolygon(&probe);
                }
            // Edge 0-4 is such a case: its normals sum to about (-0.84, -0.06, -0.98), so it costs
            // its length. For edge 0-2 the z sum is about +0.2 and the classic cost applies.
            const bool full = sum[0] < 0.001f && sum[1] < 0.001f && sum[2] < 0.001f;
            const float expected = full ? mesh.byIndex[u]->GetPosition().DistanceTo(mesh.byIndex[v]->GetPosition())
                                        : ClassicCost(p, tris, u, v);
            EXPECT_NEAR(mesh.MetaOf(u)->ComputeEdgeCollapseCost(n), expected, 1e-5f) << u << " " << v;
            compared += full ? 0 : 1;
        });
    }
    EXPECT_GT(compared, 6);
}

// ------------------------------------------------------------ ordering

TEST(GEModelOrder, TheCacheModel)
{
    EXPECT_EQ(GEModel::ComputeVertexCacheMisses({0, 1, 2, 2, 1, 3, 4, 5, 6}), 7u);
    // A repeat within one triangle is no hit: all three corners miss.
    EXPECT_EQ(GEModel::ComputeVertexCacheMisses({4, 4, 5}), 3u);
    // After 4, 4, 5 the cache holds 4 twice; a repeat finds only its first 4.
    EXPECT_EQ(GEModel::ComputeVertexCacheMisses({4, 4, 5, 4, 4, 5}), 4u);
    EXPECT_EQ(GEModel::ComputeVertexCacheMisses({4, 5, 9, 4, 4, 5}), 4u);
    // Six new indices push the first ones out.
    EXPECT_EQ(GEModel::ComputeVertexCacheMisses({0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2}), 12u);
    std::vector<std::uint32_t> identity = {0, 1, 2, 3};
    // The sum of the steps between consecutive corners, after mapping each through the second
    // list: 1 + 1 + 0 + 1 + 2 = 5. Reversing the map keeps the distances, so the next line gives 5
    // as well.
    EXPECT_EQ(GEModel::ComputeMemoryCoherency({0, 1, 2, 2, 1, 3}, identity), 5u);
    EXPECT_EQ(GEModel::ComputeMemoryCoherency({0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}), 5u);
    EXPECT_EQ(GEModel::ComputeMemoryCoherency({3, 0}, {0, 1, 2, 3}), 3u);
}

TEST(GEModelOrder, EfficienciesOfUnsharedTriangles)
{
    GEModelManager manager(nullptr);
    GEModel* m = manager.CreateModel(2, 6, 6, 1, 0, 1, 0, "two");
    GEMaterial* material = m->GetMaterial(0);
    material->SetPolygonRangeLength(2, 0);
    material->SetVertexRangeLength(6);
    // No index occurs twice, so all six corners miss the cache.
    m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 1, 2);
    m->GetPolygonIndexArray(0)->SetVertexIndices(1, 3, 4, 5);
    float vertexRatio = 0, hitRatio = 0;
    m->ComputeVertexCacheEfficiency(0, vertexRatio, hitRatio);
    EXPECT_EQ(vertexRatio, 1.0f);
    EXPECT_EQ(hitRatio, 0.0f);
    // Corners 0 to 5 in sequence make five steps of 1, a spread of 5 set against 6.
    EXPECT_FLOAT_EQ(m->ComputeMemoryLocalityEfficiency(0), 6.0f / 5.0f);
    m->Dereference();
}

using Corner = std::tuple<GE3DPoint, unsigned short, float, float, float, float, std::uint32_t>;

// Each level-0 triangle as the attributes of its corners, in a rotation-free
// form, sorted.
std::vector<std::array<Corner, 3>> Triangles(const GEModel* m)
{
    std::vector<std::array<Corner, 3>> out;
    for (unsigned long k = 0; k < m->GetMaterialCount(); ++k) {
        const GEMaterial* material = m->GetMaterial(k);
        const unsigned long first = material->GetPolygonStartingIndex(0);
        for (unsigned long t = first; t < first + material->GetPolygonRangeLength(0); ++t) {
            std::array<Corner, 3> tri;
            for (int c = 0; c < 3; ++c) {
                const unsigned long v = material->GetVertexStartingIndex() + m->GetPolygonIndexArray(0)->GetData()[3 * t + c];
                // Everything is read through the vertex, with the point looked up by its index, so
                // the result does not depend on how vertices or points are numbered.
                tri[c] = Corner(m->GetPoint(m->GetFrameData(0)->GetPointIndex(v)), m->GetFrameData(0)->GetNormalIndex(v),
                                m->GetVertexData()->GetUV(v, 0).GetU(), m->GetVertexData()->GetUV(v, 0).GetV(),
                                m->GetVertexData()->GetUV(v, 5).GetU(), m->GetVertexData()->GetUV(v, 5).GetV(),
                                m->GetVertexData()->GetColor(v));
            }
            // Turning the smallest corner to the front makes (a, b, c) and (b, c, a) equal but
            // keeps (a, c, b) apart, so a flipped triangle would still show. The final sort
            // removes the order of the triangles.
            std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
            out.push_back(tri);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GEModelOrder, AFixedSeedNeverWorsensAndEveryCornerKeepsItsAttributes)
{
    GEModelManager manager(nullptr);
    GEModel* m = MakeGrid(manager, 6, 4, {"a", "b"}, Bumpy);
    m->ComputeLODReduction(3);
    const auto before = Triangles(m);
    unsigned long misses = 0, spread = 0;
    // Must be longer than the largest corner. Corners count within a material, and a 6 x 4 grid
    // has 35 vertices.
    std::vector<std::uint32_t> identity(200);
    for (std::uint32_t i = 0; i < identity.size(); ++i) identity[i] = i;
    for (unsigned long k = 0; k < 2; ++k)
        for (unsigned long l = 0; l < 3; ++l) {
            std::vector<std::uint32_t> corners;
            const GEMaterial* material = m->GetMaterial(k);
            for (unsigned long t = material->GetPolygonStartingIndex(l);
                 t < material->GetPolygonStartingIndex(l) + material->GetPolygonRangeLength(l); ++t)
                for (int c = 0; c < 3; ++c) corners.push_back(m->GetPolygonIndexArray(l)->GetData()[3 * t + c]);
            misses += GEModel::ComputeVertexCacheMisses(corners);
            if (l == 0) spread += GEModel::ComputeMemoryCoherency(corners, identity);
        }
    // Copied before the ordering, so both models start from the same state and only the seed
    // drives the outcome.
    GEModel* twin = manager.CreateModelCopy(m);
    m->ComputeOptimalDataOrdering(2, 1, 1234);
    twin->ComputeOptimalDataOrdering(2, 1, 1234);
    // The same seed, the same result.
    for (unsigned long k = 0; k < 2; ++k)
        for (unsigned long l = 0; l < 3; ++l)
            EXPECT_EQ(GEModelTest::Corners(m, k, l), GEModelTest::Corners(twin, k, l));
    for (unsigned long v = 0; v < m->GetVertexCount(); ++v)
        EXPECT_EQ(m->GetFrameData(0)->GetPointIndex(v), twin->GetFrameData(0)->GetPointIndex(v));
    EXPECT_EQ(Triangles(m), before);
    unsigned long missesAfter = 0, spreadAfter = 0;
    for (unsigned long k = 0; k < 2; ++k)
        for (unsigned long l = 0; l < 3; ++l) {
            std::vector<std::uint32_t> corners;
            const GEMaterial* material = m->GetMaterial(k);
            for (unsigned long t = material->GetPolygonStartingIndex(l);
                 t < material->GetPolygonStartingIndex(l) + material->GetPolygonRangeLength(l); ++t)
                for (int c = 0; c < 3; ++c) corners.push_back(m->GetPolygonIndexArray(l)->GetData()[3 * t + c]);
            missesAfter += GEModel::ComputeVertexCacheMisses(corners);
            if (l == 0) spreadAfter += GEModel::ComputeMemoryCoherency(corners, identity);
        }
    EXPECT_LE(missesAfter, misses);
    EXPECT_LE(spreadAfter, spread);
    // Neither sum may grow, and together they must shrink: an ordering that did nothing would fail
    // here.
    EXPECT_LT(missesAfter + spreadAfter, misses + spread);
    EXPECT_EQ(m->CheckIndices(), 0);
    m->Dereference();
    twin->Dereference();
}

TEST(GEModelOrder, UpdateKeepsEveryCornersAttributes)
{
    GEModelManager manager(nullptr);
    GEModel* m = MakeGrid(manager, 5, 3, {"a", "player color"}, Bumpy);
    const auto before = Triangles(m);
    m->Update();
    EXPECT_EQ(m->GetLODCount(), 10u);
    // Update adds levels and reorders, but level 0 must still be the original triangles.
    EXPECT_EQ(Triangles(m), before);
    EXPECT_EQ(m->CheckIndices(), 0);
    EXPECT_TRUE(m->Verify());
    m->Dereference();
}

TEST(GEModelOrder, TwoTrianglesAreAPopulationOfTwoChildren)
{
    GEModelManager manager(nullptr);
    GEModel* m = MakeGrid(manager, 1, 1, {"a"});
    const auto before = Triangles(m);
    // The smallest case with anything to order: two triangles allow just two sequences.
    m->ComputeOptimalDataOrdering(3, 2, 99);
    EXPECT_EQ(Triangles(m), before);
    // Four distinct vertices must each miss once, so 4 is also the best possible result.
    EXPECT_LE(GEModel::ComputeVertexCacheMisses(GEModelTest::Corners(m, 0, 0)), 4u);
    m->Dereference();
}

} // namespace
