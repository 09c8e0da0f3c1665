// The terrain passes and overlays of the plain rasterizer on the scripted
// backend: the mesh interface the rasterizer makes, one indexed draw per
// batch with the batch's counts, the data copied into the rings, the
// fixed-function fallback, failed locks, and the overlays' limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DX8Fixture.h"
#include "TerrainMap.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETextureSet.h"
#include "corvane/graphics/U2DPolygon.h"

using namespace dx8test;
using namespace terraintest;

namespace {

class DX8TerrainPasses : public DX8Fixture {
protected:
    void SetUp() override
    {
        DX8Fixture::SetUp();
        rasterizer->SetViewport(view, 0);
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        GEMeshInterface* found = map.mesh.GetInterfaceMap()->GetInterface(rasterizer.get(), 0);
        mi = dynamic_cast<DX8MeshInterface*>(found);
        ASSERT_NE(mi, nullptr);
        ASSERT_TRUE(mi->UpdateVisibleTerrain(view, 0, true));
        mi->UpdateFogOfWar(16, false);
        control->ClearJournal();
    }
    void TearDown() override
    {
        if (mi != nullptr) mi->Dereference();
        map.mesh.GetInterfaceMap()->RemoveAllInterfaces();
        rasterizer->EndScene(0);
        DX8Fixture::TearDown();
    }
    // The (vertices, triangles) of every indexed draw since the journal was cleared.
    std::vector<std::pair<unsigned long, unsigned long>> Draws()
    {
        std::vector<std::pair<unsigned long, unsigned long>> out;
        for (const d3d::JournalEntry& e : control->Journal()) {
            if (e.name != "DrawIndexedPrimitive") continue;
            EXPECT_EQ(e.result, d3d::kOk) << e.ToString();
            unsigned long type = 0, minIndex = 0, v = 0, start = 0, t = 0;
            EXPECT_EQ(std::sscanf(e.args.c_str(), "%lu, %lu, %lu, %lu, %lu", &type, &minIndex, &v, &start, &t), 5);
            EXPECT_EQ(type, 4u);
            out.push_back({v, t});
        }
        return out;
    }
    template <typename List>
    static std::vector<std::pair<unsigned long, unsigned long>> Batches(const List& list)
    {
        std::vector<std::pair<unsigned long, unsigned long>> out;
        for (const auto& e : list)
            for (unsigned long i = 0; i < e.second->GetSliceCount(); ++i) {
                const auto s = e.second->GetSlice(i);
                if (s.vertexCount > 0 && s.indexCount >= 3) out.push_back({s.vertexCount, s.indexCount / 3});
            }
        return out;
    }
    std::vector<std::string> Shaders()
    {
        std::vector<std::string> out;
        for (const d3d::JournalEntry& e : control->Journal())
            if (e.name == "SetVertexShader") out.push_back(e.args);
        return out;
    }

    DiamondMap map;
    GEViewport view = WholeMapCamera();
    DX8MeshInterface* mi = nullptr;
};

TEST_F(DX8TerrainPasses, EveryBatchIsOneIndexedDrawOfItsCounts)
{
    using Pass = long (DX8Rasterizer::*)(GETerrainMesh&, unsigned long);
    struct Case {
        const char* name;
        Pass pass;
        std::vector<std::pair<unsigned long, unsigned long>> batches;
        const char* shader;
    };
    auto terrainAndEdge = Batches(mi->GetTerrainPolygons());
    for (const auto& b : Batches(mi->GetTerrainEdgePolygons())) terrainAndEdge.push_back(b);
    const std::vector<Case> cases = {
        {"terrain", &DX8Rasterizer::DrawTerrain, terrainAndEdge, "0x152"},
        {"fog", &DX8Rasterizer::DrawTerrainFogOfWar, Batches(mi->GetFogOfWarPolygons()), "0x152"},
        {"caustic", &DX8Rasterizer::DrawTerrainWaterCaustic, Batches(mi->GetWaterCausticPolygons()), "0x152"},
        {"water", &DX8Rasterizer::DrawTerrainWater, Batches(mi->GetWaterPolygons()), "0x252"},
        {"shore", &DX8Rasterizer::DrawTerrainShoreLine, Batches(mi->GetShoreLinePolygons()), "0x252"},
        {"waves", &DX8Rasterizer::DrawTerrainShoreWaves, Batches(mi->GetShoreWavePolygons()), "0x252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.batches.empty());
        control->ClearJournal();
        rasterizer->SetVertexShader(0, 0);
        EXPECT_EQ((rasterizer.get()->*c.pass)(map.mesh, 0), 0);
        EXPECT_EQ(Draws(), c.batches);
        // No shader files here: the pass draws on the fixed-function format
        // of its vertex size, never the 64-byte one.
        const auto shaders = Shaders();
        ASSERT_FALSE(shaders.empty());
        EXPECT_EQ(shaders.front(), c.shader);
    }
    EXPECT_EQ(map.mesh.GetInterfaceMap()->GetInterfaceCount(), 1u) << "every pass reuses the one interface";
}

TEST_F(DX8TerrainPasses, BatchesAreCopiedUnchangedIntoTheRings)
{
    const WaterMaterialData& water = *mi->GetWaterPolygons().begin()->second;
    ASSERT_EQ(rasterizer->DrawTerrainWater(map.mesh, 0), 0);
    const auto& slot = rasterizer->DX(0).mDynamic[kDX8WaterVB];
    const unsigned long n = water.GetSlice(0).vertexCount;
    ASSERT_GE(slot.position, n);
    auto* vb = static_cast<d3d::VertexBuffer*>(slot.buffer);
    uint8_t* p = nullptr;
    ASSERT_FALSE(d3d::Failed(vb->Lock(uint32_t(44 * (slot.position - n)), uint32_t(44 * n), &p, d3d::Lock::ReadOnly)));
    EXPECT_EQ(std::memcmp(p, water.GetVertices(), 44 * n), 0);
    vb->Unlock();
    const auto& ring = rasterizer->DX(0).mDynamic[kDX8VSIndexBuffer];
    const unsigned long indices = water.GetSlice(0).indexCount;
    uint8_t* q = nullptr;
    auto* ib = static_cast<d3d::IndexBuffer*>(ring.buffer);
    ASSERT_FALSE(d3d::Failed(ib->Lock(uint32_t(2 * (ring.position - indices)), uint32_t(2 * indices), &q, d3d::Lock::ReadOnly)));
    EXPECT_EQ(std::memcmp(q, water.GetIndices(), 2 * indices), 0);
    ib->Unlock();
}

TEST_F(DX8TerrainPasses, AFailedLockEndsThePass)
{
    struct Case {
        const char* name;
        long (DX8Rasterizer::*pass)(GETerrainMesh&, unsigned long);
        long result;
    };
    for (const Case c : {Case{"fog", &DX8Rasterizer::DrawTerrainFogOfWar, 1}, Case{"water", &DX8Rasterizer::DrawTerrainWater, 1},
                         Case{"terrain", &DX8Rasterizer::DrawTerrain, 0},
                         Case{"caustic", &DX8Rasterizer::DrawTerrainWaterCaustic, 0}}) {
        SCOPED_TRACE(c.name);
        control->ClearJournal();
        control->FailCall("Lock", d3d::kErrInvalidCall, 100);
        EXPECT_EQ((rasterizer.get()->*c.pass)(map.mesh, 0), c.result);
        control->ClearFailures();
        EXPECT_TRUE(Draws().empty());
    }
}

TEST_F(DX8TerrainPasses, TheEdgeStepRestoresShadersAndFog)
{
    rasterizer->SetVertexShader(4, 0);
    rasterizer->SetPixelShader(0, 0);
    rasterizer->SetFogValue(0.75f, 0);
    ASSERT_EQ(rasterizer->DrawTerrainEdge(mi, 0), 0);
    EXPECT_EQ(rasterizer->GetVertexShader(0), 4u);
    EXPECT_EQ(rasterizer->GetPixelShader(0), 0u);
    GERFogAttributes fog;
    rasterizer->GetFogAttributes(fog, 0);
    EXPECT_FLOAT_EQ(fog.mValue, 0.75f);
    EXPECT_EQ(Draws(), Batches(mi->GetTerrainEdgePolygons()));
}

TEST_F(DX8TerrainPasses, OverlaysKeepToTheirLimits)
{
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    const auto ring = [&] { return rasterizer->DX(0).mDynamic[kDX8QuadVB].position; };
    const auto lines = [&] {
        unsigned long n = 0;
        for (const d3d::JournalEntry& e : control->Journal())
            if (e.name == "DrawPrimitive") {
                unsigned long type = 0, start = 0, count = 0;
                std::sscanf(e.args.c_str(), "%lu, %lu, %lu", &type, &start, &count);
                n += count;
            }
        return n;
    };
    // 4501 pairs: only the first 4500 are looked at; one built grid edge
    // between two used vertices, the rest outside region 0.
    std::vector<std::pair<U2DPoint<long>, U2DPoint<long>>> pairs(4501, {U2DPoint<long>(-5, -5), U2DPoint<long>(-5, -4)});
    pairs[7] = {U2DPoint<long>(16, 16), U2DPoint<long>(17, 16)};
    pairs[4500] = {U2DPoint<long>(16, 17), U2DPoint<long>(17, 17)};
    GEColor white(1, 1, 1);
    control->ClearJournal();
    const unsigned long before = ring();
    EXPECT_EQ(rasterizer->DrawGridLines(map.mesh, pairs, white, nullptr, 0.0f, 0), 0);
    EXPECT_EQ(lines(), 1u);
    EXPECT_TRUE(ring() == before + 9000 || ring() == 9000) << "the locked size counts every pair looked at";

    // A rectangle given backwards draws nothing; a first-column tile neither.
    control->ClearJournal();
    rasterizer->SetCulling(2);
    const unsigned long culling = rasterizer->GetCulling();
    EXPECT_EQ(rasterizer->DrawTerrainHighlight(map.mesh, U2DRectangle<long>(16, 18, 14, 18), 0, white, 1.0f), 0);
    EXPECT_EQ(rasterizer->DrawTerrainHighlight(map.mesh, U2DRectangle<long>(r.mMinY, r.mMinX, r.mMinX, r.mMinY), 0,
                                               white, 1.0f),
              0);
    EXPECT_EQ(lines(), 0u);
    EXPECT_EQ(rasterizer->DrawTerrainHighlight(map.mesh, U2DRectangle<long>(15, 15, 17, 17), 0, white, 1.0f), 0);
    EXPECT_EQ(lines(), 8u * 9u) << "eight triangles for each of the 3 x 3 tiles";
    EXPECT_EQ(rasterizer->GetCulling(), culling);

    // The grid outlines every tile of region 2 with four lines.
    unsigned long tiles = 0;
    for (const GETMVisibleRow& row : mi->GetVisibleRegion(2).mRows) tiles += row.mLastX - row.mFirstX + 1;
    control->ClearJournal();
    EXPECT_EQ(rasterizer->DrawTerrainGrid(map.mesh, 0), 0);
    EXPECT_EQ(lines(), 4 * tiles);
    control->ClearJournal();
    EXPECT_EQ(rasterizer->DrawVisibleRegion(map.mesh, 0, 0), 0);
    EXPECT_EQ(lines(), 5 * tiles);
    control->ClearJournal();
    EXPECT_EQ(rasterizer->DrawTerrainGridShoreLine(map.mesh, 0), 0);
    EXPECT_GT(lines(), 0u);
    EXPECT_EQ(lines() % 2, 0u);
}

// The highlight lies on the ground where the ground bends: over the pond's
// coast (the ground falls from 1 to -2 in a tile and a half) every triangle
// of the mark, at its corners, the middles of its sides and its centre, is at
// the height of the ground drawn there, and its depth bias is taken off again
// after it. Tiles of four triangles from the corners alone sank up to half a
// unit under the coast.
TEST_F(DX8TerrainPasses, AHighlightLiesOnTheBentGroundItMarks)
{
    const auto& slot = rasterizer->DX(0).mDynamic[kDX8QuadVB];
    GEColor white(1, 1, 1);
    control->ClearJournal();
    const unsigned long before = slot.position;
    ASSERT_EQ(rasterizer->DrawTerrainHighlight(map.mesh, U2DRectangle<long>(12, 11, 21, 21), 0, white, 1.0f), 0);
    const unsigned long drawn = slot.position - before;
    ASSERT_GT(drawn, 0u);
    ASSERT_EQ(drawn % 3, 0u);
    auto* vb = static_cast<d3d::VertexBuffer*>(slot.buffer);
    uint8_t* p = nullptr;
    ASSERT_FALSE(d3d::Failed(vb->Lock(uint32_t(64 * before), uint32_t(64 * drawn), &p, d3d::Lock::ReadOnly)));
    std::vector<std::array<float, 3>> v(drawn);
    for (unsigned long i = 0; i < drawn; ++i) std::memcpy(v[i].data(), p + 64 * i, 12);
    vb->Unlock();
    double worst = 0.0;
    unsigned long bent = 0;
    for (unsigned long t = 0; t + 2 < drawn; t += 3) {
        const auto& a = v[t];
        const auto& b = v[t + 1];
        const auto& c = v[t + 2];
        // Points of the triangle by their weights on its three corners.
        static const float kWeights[7][3] = {{1, 0, 0},       {0, 1, 0},       {0, 0, 1},      {.5f, .5f, 0},
                                             {0, .5f, .5f},   {.5f, 0, .5f},   {1 / 3.f, 1 / 3.f, 1 / 3.f}};
        for (const auto& w : kWeights) {
            const float x = w[0] * a[0] + w[1] * b[0] + w[2] * c[0];
            const float y = w[0] * a[1] + w[1] * b[1] + w[2] * c[1];
            const float z = w[0] * a[2] + w[1] * b[2] + w[2] * c[2];
            worst = std::max(worst, double(std::fabs(z - map.mesh.GetMeshZ(x, y))));
        }
        bent += a[2] != b[2] || b[2] != c[2];
    }
    EXPECT_GT(bent, 20u) << "the rectangle crosses the coast";
    EXPECT_LT(worst, 1e-4) << "the mark leaves the ground";
    uint32_t bias = 99;
    ASSERT_FALSE(d3d::Failed(rasterizer->DX(0).mDevice->GetRenderState(d3d::RS::ZBias, bias)));
    EXPECT_EQ(bias, 0u);
    bool biased = false;
    for (const d3d::JournalEntry& e : control->Journal())
        if (e.name == "SetRenderState" && e.args.find("ZBias") != std::string::npos &&
            e.args.find("ZBias, 0") == std::string::npos)
            biased = true;
    EXPECT_TRUE(biased) << "the mark is drawn with a depth bias";
}

// Batch limits and the edge step, on lists filled here: a batch of exactly
// 9000 vertices and 6144 triangles is drawn, one vertex more is skipped; the
// edge is drawn after an empty terrain list when the edge list holds one
// batch, and not when it holds two.
TEST_F(DX8TerrainPasses, BatchLimitsAndTheEdgeStep)
{
    GETerrainMesh empty;
    empty.CreateFlatMesh(4, 4, 0.0f);
    auto* fresh = dynamic_cast<DX8MeshInterface*>(empty.GetInterfaceMap()->GetInterface(rasterizer.get(), 0));
    ASSERT_NE(fresh, nullptr);
    const auto fill = [](TerrainMaterialData& m, unsigned long vertices, unsigned long triangles) {
        for (unsigned long i = 0; i < vertices; ++i)
            m.AddVertex(GE3DPoint(float(i % 7), float(i % 5), 0.0f), GEVector(0, 0, 1), 0xFF000000u, GETextureCoordinate(),
                        GEVector(), GEVector());
        for (unsigned long t = 0; t < triangles; ++t) m.AddTriangle(0, 1, 2);
    };
    struct Case {
        unsigned long vertices, triangles;
        bool drawn;
    };
    for (const Case c : {Case{9000, 6144, true}, Case{9001, 6144, false}, Case{9000, 6145, false}, Case{3, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, " << c.triangles << " triangles");
        fresh->RemoveData();
        auto* m = new TerrainMaterialData(false, false);
        fill(*m, c.vertices, c.triangles);
        ASSERT_EQ(m->GetSliceCount(), 1u);
        fresh->GetFogOfWarPolygons()[{0, nullptr}] = m;
        control->ClearJournal();
        EXPECT_EQ(rasterizer->DrawTerrainFogOfWar(empty, 0), 0);
        EXPECT_EQ(Draws().size(), c.drawn ? 1u : 0u);
    }

    fresh->RemoveData();
    auto* edge = new TerrainMaterialData(false, false);
    fill(*edge, 7, 5);
    fresh->GetTerrainEdgePolygons()[{0, nullptr}] = edge;
    control->ClearJournal();
    EXPECT_EQ(rasterizer->DrawTerrain(empty, 0), 0);
    EXPECT_EQ(Draws(), (std::vector<std::pair<unsigned long, unsigned long>>{{7, 5}}));
    auto* second = new TerrainMaterialData(false, false);
    fill(*second, 7, 5);
    fresh->GetTerrainEdgePolygons()[{1, nullptr}] = second;
    control->ClearJournal();
    EXPECT_EQ(rasterizer->DrawTerrain(empty, 0), 0);
    EXPECT_TRUE(Draws().empty()) << "two edge batches: no edge";
    fresh->Dereference();
    empty.GetInterfaceMap()->RemoveAllInterfaces();
}

// A ground texture the map stops using is let go by the next rebuild (the
// mesh interface held the last reference); the material it keyed stays for
// the rebuild after, empty, and drawing never binds the texture that is gone.
TEST_F(DX8TerrainPasses, ATextureTheLastRebuildLetGoIsNeverBound)
{
    GESurfaceDescription d;
    d.mKind = 1;
    d.mWidth = d.mHeight = 4;
    GESurface* surface = nullptr;
    ASSERT_EQ(screen->CreateSurface(d, surface), 0);
    GETexture* ground = manager->MakeTexture(surface);
    surface->Dereference();
    ASSERT_NE(ground, nullptr);
    GETextureSet* second = map.mesh.GetRegisteredTextureSet(1);
    ASSERT_NE(second, nullptr);
    second->SetBaseTexture(ground);
    second->SetBlendTexture(ground);
    manager->RemoveTexture(ground); // the set holds it alone now
    ASSERT_TRUE(mi->UpdateVisibleTerrain(view, 0, true));
    bool keyed = false;
    for (const auto& [key, material] : mi->GetTerrainPolygons()) keyed = keyed || key.second == ground;
    ASSERT_TRUE(keyed) << "the second ground is drawn with its texture";
    ASSERT_EQ(rasterizer->DrawTerrain(map.mesh, 0), 0);

    // The map is painted over with the first ground and the set lets its
    // texture go: the rebuild's release is the last one.
    second->SetBaseTexture(nullptr);
    second->SetBlendTexture(nullptr);
    const long n = long(map.mesh.GetNumberOfPointRows());
    for (long y = 0; y < n; ++y)
        for (long x = 0; x < n; ++x)
            if (map.mesh.GetIsValidPoint(x, y)) map.mesh.SetTextureSet(x, y, 0, true);
    ASSERT_TRUE(mi->UpdateVisibleTerrain(view, 0, true));
    control->ClearJournal();
    EXPECT_EQ(rasterizer->DrawTerrain(map.mesh, 0), 0);
    EXPECT_FALSE(Draws().empty());
}

// A view wider than the window: grid lines whose points lie inside region 0
// but past the window's 151 columns are skipped, never read off the window.
class DX8WideView : public DX8Fixture {
protected:
    void SetUp() override
    {
        DX8Fixture::SetUp();
        mesh.CreateFlatMesh(90, 90, 1.0f);
        unsigned long id = 0;
        mesh.RegisterTextureSet(new GETextureSet(0), id);
        rasterizer->SetViewport(view, 0);
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        mi = dynamic_cast<DX8MeshInterface*>(mesh.GetInterfaceMap()->GetInterface(rasterizer.get(), 0));
        ASSERT_NE(mi, nullptr);
        ASSERT_TRUE(mi->UpdateVisibleTerrain(view, 0, true));
        control->ClearJournal();
    }
    void TearDown() override
    {
        if (mi != nullptr) mi->Dereference();
        mesh.GetInterfaceMap()->RemoveAllInterfaces();
        rasterizer->EndScene(0);
        DX8Fixture::TearDown();
    }
    GETerrainMesh mesh;
    GEViewport view = Camera(GE3DPoint(90.5f, 45.0f, 200.0f), GE3DPoint(90.5f, 90.5f, 0.0f), 500.0f);
    DX8MeshInterface* mi = nullptr;
};

TEST_F(DX8WideView, GridLinesPastTheWindowAreSkipped)
{
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    ASSERT_GT(r.mMaxX - r.mMinX, 155);
    const long y = (r.mMinY + r.mMaxY) / 2;
    std::vector<std::pair<U2DPoint<long>, U2DPoint<long>>> pairs = {
        {U2DPoint<long>(r.mMinX + 151, y), U2DPoint<long>(r.mMinX + 152, y)},
        {U2DPoint<long>(r.mMinX + 154, y), U2DPoint<long>(r.mMinX + 155, y)},
    };
    GEColor white(1, 1, 1);
    EXPECT_EQ(rasterizer->DrawGridLines(mesh, pairs, white, nullptr, 0.0f, 0), 0);
    EXPECT_EQ(control->Count("DrawPrimitive"), 0u);
    EXPECT_EQ(rasterizer->DrawTerrainGridShoreLine(mesh, 0), 0);
}

} // namespace
