// Model normals, bump-map tangents and progressive-mesh collapse costs
// checked against independent numpy versions (model_oracle.py beside this
// file) on seeded closed meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "corvane/graphics/GELODReduction.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Triangles index into vertices, and all three corners are wound the same way round as seen from
// outside.
struct Mesh {
    std::vector<std::array<float, 5>> vertices; // x y z u v
    std::vector<std::array<unsigned, 3>> triangles;
};

// A closed sphere of `rings` bands and `segments` slices, one vertex per
// position (single poles, no seam), its radius and texture coordinates
// disturbed by a seeded generator.
Mesh Sphere(unsigned rings, unsigned segments, uint32_t seed)
{
    // Unsigned overflow wraps, so a seed gives the same sequence everywhere. The top 24 bits fit a
    // float exactly, which keeps the result at or above 0 and strictly below 1.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    Mesh m;
    // Draws three numbers per vertex in a fixed order: radius, then u noise, then v noise; braces
    // evaluate left to right, so the mesh is repeatable. Texture coordinates come from the
    // position before the shift by (3, -1, 0).
    auto add = [&](float theta, float phi) {
        const float r = 1.0f + 0.25f * next();
        const float x = r * std::sin(theta) * std::cos(phi), y = r * std::sin(theta) * std::sin(phi),
                    z = 1.5f * r * std::cos(theta);
        m.vertices.push_back({x + 3.0f, y - 1.0f, z, 0.7f * x + 0.3f * y + 0.05f * next(), 0.5f * z + 0.2f * x + 0.05f * next()});
    };
    const float pi = 3.14159265f;
    // The north pole must be vertex 0 and the south pole the last one, because the ring formula
    // below starts at 1.
    add(0.0f, 0.0f);
    // Each ring is turned by 0.3 of a slice against the one before it, so the triangles are not
    // mirror images of each other. Sphere(9, 14) gets 2 + 8 * 14 = 114 vertices.
    for (unsigned r = 1; r < rings; ++r)
        for (unsigned s = 0; s < segments; ++s) add(pi * float(r) / float(rings), 2.0f * pi * (float(s) + 0.3f * float(r)) / float(segments));
    add(pi, 0.0f);
    const unsigned south = unsigned(m.vertices.size()) - 1;
    // The remainder joins the last slice to the first without a seam: with 14 segments, ring(2,
    // 14) is 15, the same vertex as ring(2, 0).
    auto ring = [segments](unsigned r, unsigned s) { return 1 + (r - 1) * segments + s % segments; };
    for (unsigned s = 0; s < segments; ++s) {
        m.triangles.push_back({0, ring(1, s), ring(1, s + 1)});
        // The two ring corners are swapped compared with the north cap, so that both caps face
        // outwards.
        m.triangles.push_back({south, ring(rings - 1, s + 1), ring(rings - 1, s)});
    }
    // Stops before the last ring, which the south cap has already closed.
    for (unsigned r = 1; r + 1 < rings; ++r)
        for (unsigned s = 0; s < segments; ++s) {
            m.triangles.push_back({ring(r, s), ring(r + 1, s), ring(r + 1, s + 1)});
            m.triangles.push_back({ring(r, s), ring(r + 1, s + 1), ring(r, s + 1)});
        }
    return m;
}

// Rows follow the order of the mesh's vertices and costs the order of the edges passed in. The
// vectors are sums, not unit length.
struct OracleResult {
    std::vector<std::array<double, 9>> perVertex; // normal, dP/du and dP/dv sums
    std::vector<double> costs;
};

// Hands the mesh to the script as text and reads plain numbers back. Returns false if the script
// fails or any expected number is missing; the folder is removed in both cases.
bool RunOracle(const Mesh& mesh, const std::vector<std::array<unsigned, 2>>& edges, OracleResult& result)
{
    const fs::path folder = fs::temp_directory_path() / ("model_oracle_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path in = folder / "mesh.txt", out = folder / "result.txt";
    {
        std::ofstream f(in);
        // Nine significant digits bring a float back unchanged, so both sides work on the same
        // input.
        f.precision(9);
        f << mesh.vertices.size() << ' ' << mesh.triangles.size() << ' ' << edges.size() << '\n';
        for (const auto& v : mesh.vertices) f << v[0] << ' ' << v[1] << ' ' << v[2] << ' ' << v[3] << ' ' << v[4] << '\n';
        for (const auto& t : mesh.triangles) f << t[0] << ' ' << t[1] << ' ' << t[2] << '\n';
        for (const auto& e : edges) f << e[0] << ' ' << e[1] << '\n';
    }
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string script = std::string(source != nullptr ? source : ".") + "/corvane/graphics/tests/model_oracle.py";
    const std::string command = "/usr/bin/python3 '" + script + "' '" + in.string() + "' '" + out.string() + "'";
    const bool ran = std::system(command.c_str()) == 0;
    std::ifstream f(out);
    result.perVertex.assign(mesh.vertices.size(), {});
    for (auto& row : result.perVertex)
        for (double& x : row) f >> x;
    result.costs.assign(edges.size(), 0.0);
    for (double& c : result.costs) f >> c;
    // After one failed read the stream stays failed, so a single check here covers every number
    // above, including a result file that was not written.
    const bool read = bool(f);
    fs::remove_all(folder);
    return ran && read;
}

double AngleTo(const GEVector& ours, const double* theirs)
{
    const double length = std::sqrt(theirs[0] * theirs[0] + theirs[1] * theirs[1] + theirs[2] * theirs[2]);
    // Rounding can push the quotient slightly past 1, where acos gives NaN, hence the clamp. A
    // zero vector makes the quotient NaN; fmax then picks -1 and the angle becomes pi, so it fails
    // the comparison instead of slipping through.
    const double dot = (ours.GetX() * theirs[0] + ours.GetY() * theirs[1] + ours.GetZ() * theirs[2]) /
                       (length * double(ours.GetMagnitude()));
    return std::acos(std::fmin(1.0, std::fmax(-1.0, dot)));
}

// The quantised vectors' table spaces neighbours a few hundredths of a radian apart.
constexpr double kQuantisedAngle = 0.05;

TEST(GEModelAgainstNumpy, NormalsAndTangentsOfTwoMaterials)
{
    // The same sphere twice, each half of the triangles in a material of
    // its own: the second material's corners count from its first vertex.
    const Mesh sphere = Sphere(9, 14, 20261219u);
    const unsigned v = unsigned(sphere.vertices.size()), t = unsigned(sphere.triangles.size());
    Mesh both;
    both.vertices = sphere.vertices;
    both.vertices.insert(both.vertices.end(), sphere.vertices.begin(), sphere.vertices.end());
    // Triangles alternate between the materials in pairs. The script knows no materials, so the
    // second one's corners are moved up by v to keep its sums apart.
    for (unsigned k = 0; k < t; ++k) {
        auto tri = sphere.triangles[k];
        if ((k / 2) % 2 == 1)
            for (unsigned& c : tri) c += v;
        both.triangles.push_back(tri);
    }
    OracleResult oracle;
    ASSERT_TRUE(RunOracle(both, {}, oracle)) << "python3-numpy missing? (scripts/deps/gemath.txt)";

    GEModelManager manager(nullptr);
    GEModel* m = manager.CreateModel(t, 2 * v, v, 2, 0, 1, 0, "sphere");
    unsigned half[2] = {0, 0};
    // The 224 triangles split into 112 and 112, so the second material's polygons start at 112.
    for (unsigned k = 0; k < t; ++k) ++half[(k / 2) % 2];
    for (unsigned g = 0; g < 2; ++g) {
        GEMaterial* material = m->GetMaterial(g);
        material->SetPolygonStartingIndex(g * half[0], 0);
        material->SetPolygonRangeLength(half[g], 0);
        material->SetVertexStartingIndex(g * v);
        material->SetVertexRangeLength(v);
    }
    for (unsigned p = 0; p < v; ++p) m->SetPoint(p, GE3DPoint(sphere.vertices[p][0], sphere.vertices[p][1], sphere.vertices[p][2]));
    for (unsigned k = 0; k < 2 * v; ++k) {
        // Both copies of a vertex share one point: vertices k and k + v differ in material, not in
        // position.
        m->GetFrameData(0)->SetPointIndex(k, static_cast<unsigned short>(k % v));
        m->GetVertexData()->SetUV(k, 0, GETextureCoordinate(both.vertices[k][3], both.vertices[k][4]));
    }
    // Write positions for the two materials, since the polygon array holds each material's
    // triangles as one block while the loop meets them alternately.
    unsigned next[2] = {0, half[0]};
    for (unsigned k = 0; k < t; ++k) {
        const auto& tri = sphere.triangles[k]; // local to the material
        m->GetPolygonIndexArray(0)->SetVertexIndices(next[(k / 2) % 2]++, tri[0], tri[1], tri[2]);
    }
    m->ComputeModelNormals();
    m->PrepareForBumpmapping();

    double worst[3] = {0, 0, 0};
    unsigned unused = 0;
    for (unsigned k = 0; k < 2 * v; ++k) {
        const auto& row = oracle.perVertex[k];
        if (row[0] == 0.0 && row[1] == 0.0 && row[2] == 0.0) {
            ++unused; // in no triangle of its material: nothing to compare
            continue;
        }
        GEVector s, tangent;
        m->GetBumpmapData(0)->GetVectors(k, s, tangent);
        const GEVector normal = *GEVector::GetQuantizedVector(m->GetFrameData(0)->GetNormalIndex(k));
        // The order must match a row's layout: normal at 0, dP/du at 3, dP/dv at 6.
        const GEVector* ours[3] = {&normal, &s, &tangent};
        for (int q = 0; q < 3; ++q) {
            const double angle = AngleTo(*ours[q], row.data() + 3 * q);
            worst[q] = std::fmax(worst[q], angle);
            EXPECT_LT(angle, kQuantisedAngle) << "vertex " << k << (q == 0 ? " normal" : q == 1 ? " dP/du" : " dP/dv");
        }
    }
    // Keeps the skip above from hollowing out the test: with 114 vertices, at most 10 of the 228
    // may go uncompared.
    EXPECT_LT(unused, v / 10);
    RecordProperty("worst_angles", std::to_string(worst[0]) + " " + std::to_string(worst[1]) + " " + std::to_string(worst[2]));
    m->Dereference();
}

TEST(GEModelAgainstNumpy, CollapseCostsOfClosedMeshes)
{
    for (const uint32_t seed : {7u, 1234567u, 99u}) {
        // The three seeds give 9 rings with 11, 11 and 13 segments.
        const Mesh sphere = Sphere(6 + seed % 4, 9 + seed % 5, seed);
        GELODList<GELODVertex*> vertices;
        GELODList<GELODPolygon*> polygons;
        std::vector<GELODVertex*> byIndex;
        for (const auto& p : sphere.vertices) {
            // The index is the vertex's place in the sphere. AddFront reverses the list, so later
            // lookups go by this index and not by list order.
            byIndex.push_back(new GELODVertex(GE3DPoint(p[0], p[1], p[2]), byIndex.size()));
            vertices.AddFront(byIndex.back());
        }
        for (const auto& tri : sphere.triangles) polygons.AddFront(new GELODPolygon(byIndex[tri[0]], byIndex[tri[1]], byIndex[tri[2]]));
        // Runs once the polygons exist, and before the meta vertices are built from this list.
        vertices.ForEach([](GELODVertex* x) { x->UpdateAdjacentVertexList(); });
        GELODList<GELODMetaVertex*> metas;
        GELODMetaVertex::BuildMetaVertexList(vertices, metas);
        ASSERT_EQ(metas.Size(), sphere.vertices.size()) << "one position per vertex";

        std::vector<std::array<unsigned, 2>> edges;
        std::vector<float> ours;
        for (GELODMetaVertex* u : metas.InOrder())
            for (GELODMetaVertex* w : u->GetAdjacentMetaVertices().InOrder()) {
                ASSERT_FALSE(u->GetIsOnBorder());
                // With one vertex to each meta vertex, the front one's index names the same
                // position for the script.
                edges.push_back({unsigned(u->GetVertices().Front()->GetIndex()), unsigned(w->GetVertices().Front()->GetIndex())});
                ours.push_back(u->ComputeEdgeCollapseCost(w));
            }
        // A closed mesh shares each edge between two triangles, so counting both directions gives
        // three per triangle: 176 triangles, 528 entries. Both directions are needed because the
        // cost is computed for u moving to w.
        ASSERT_EQ(edges.size(), 3 * sphere.triangles.size()) << "each edge both ways";
        OracleResult oracle;
        ASSERT_TRUE(RunOracle(sphere, edges, oracle)) << "python3-numpy missing? (scripts/deps/gemath.txt)";
        size_t curved = 0;
        for (size_t e = 0; e < edges.size(); ++e) {
            // The fixed part keeps the tolerance from vanishing for costs near zero; a cost of 0.5
            // may differ by 0.00006.
            EXPECT_NEAR(ours[e], oracle.costs[e], 1e-5 + 1e-4 * oracle.costs[e])
                << "seed " << seed << " edge " << edges[e][0] << " -> " << edges[e][1];
            const auto& a = sphere.vertices[edges[e][0]];
            const auto& b = sphere.vertices[edges[e][1]];
            const double length = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
            // Counts edges whose cost is clearly below their length. Without enough of them, code
            // that just returned the length could pass on these meshes.
            curved += oracle.costs[e] < 0.99 * length ? 1 : 0;
        }
        EXPECT_GT(curved, edges.size() / 4) << "most edges weigh their curvature, not the full length";
        // Taken down in the reverse order of construction, as polygons were built from vertex
        // pointers and meta vertices from the vertex list.
        GELODMetaVertex::DeleteAll(metas);
        polygons.ForEach([](GELODPolygon* p) { delete p; });
        vertices.ForEach([](GELODVertex* x) { delete x; });
    }
}

} // namespace
