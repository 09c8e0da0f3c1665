// The diamond map drawn through the terrain passes on OpenGL (Mesa under
// Xvfb), on the fixed-function formats, and compared pixel by pixel with the
// display layer's CPU reference of the same batches and device states.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "DX8Fixture.h"
#include "TerrainMap.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/GlslShaderTranslator.h"
#include "platform/d3d/tests/Reference.h"
#include "platform/d3d/tests/ReferenceBackend.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"

using namespace dx8test;
using namespace terraintest;

namespace {

// Both fixtures, the reference target and the pixel loops use this one size: 128 x 96 is 12288
// pixels, and a read-back of any other size stops the test.
constexpr unsigned long kWidth = 128, kHeight = 96;

// Builds the map's batches once in SetUp. Each pass then draws them on OpenGL, while Reference and
// AddReference turn the same batches into screen triangles for the CPU target.
class TerrainScene : public DX8Fixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        Start(Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
        // Nearly straight down, so that every skirt lies in front of the camera.
        view = Camera(GE3DPoint(16.5f, 16.0f, 70.0f), GE3DPoint(16.5f, 16.5f, 0.0f), 90.0f);
        view.SetViewRectangle(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
        // Reference() later reads the camera inverse and the projection from this same view, so
        // the CPU vertices go through the matrices that the rasterizer gets with SetViewport.
        view.ComputeMatrices();
        view.ComputePlanes();
        rasterizer->SetViewport(view, 0);
        // This takes a counted reference that TearDown gives back. The cast yields null if the
        // interface is of another type, and the assert then ends SetUp before anything uses it.
        mi = dynamic_cast<DX8MeshInterface*>(map.mesh.GetInterfaceMap()->GetInterface(rasterizer.get(), 0));
        ASSERT_NE(mi, nullptr);
        // Seen now around the pond, seen before towards the left corner.
        const long n = long(map.mesh.GetNumberOfPointRows());
        // Worked points: (16,10) is 6 away from the centre and gets 2. (9,16) is exactly 7 away,
        // so it misses the circle and gets 1 for x < 12. (23,16) is also 7 away and gets 0. The
        // counts are set before the two updates below, so that the fog is built from them.
        for (long y = 0; y < n; ++y)
            for (long x = 0; x < n; ++x)
                if (map.mesh.GetIsValidPoint(x, y))
                    map.mesh.SetVertexReferenceCount(x, y, std::hypot(x - 16.0, y - 16.0) < 7 ? 2 : x < 12 ? 1 : 0);
        ASSERT_TRUE(mi->UpdateVisibleTerrain(view, 0, true));
        mi->UpdateFogOfWar(10000, false);
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp stopped at an assert, so mi may still be null. The
        // interface was made for this rasterizer and is let go before the base class takes the
        // device down.
        if (mi != nullptr) mi->Dereference();
        map.mesh.GetInterfaceMap()->RemoveAllInterfaces();
        DX8Fixture::TearDown();
    }

    // The reference vertex of a world point with a packed colour.
    d3d::test::RefVertex Reference(float x, float y, float z, uint32_t argb)
    {
        GE3DPoint c;
        view.GetCameraInverse().Apply(GE3DPoint(x, y, z), c);
        const float* m = view.GetProjection().GetData();
        // The camera's Y axis is the viewing depth, so Y and Z change places to give the
        // projection x, height and depth. The loop multiplies this row vector by the matrix:
        // element (row, col) is m[4 * row + col].
        const float in[4] = {c.GetX(), c.GetZ(), c.GetY(), 1.0f};
        float clip[4];
        for (int col = 0; col < 4; ++col) {
            clip[col] = 0;
            for (int row = 0; row < 4; ++row) clip[col] += in[row] * m[4 * row + col];
        }
        d3d::test::RefVertex r;
        // The divide by w maps -1..1 to 0..128 across, and 1..-1 to 0..96 down, as screen rows
        // count from the top. A point at the centre lands on (64, 48). Nothing is clipped here, so
        // each vertex has to lie in front of the camera.
        r.x = (clip[0] / clip[3] + 1.0) * kWidth / 2.0;
        r.y = (1.0 - clip[1] / clip[3]) * kHeight / 2.0;
        r.z = clip[2] / clip[3];
        // Unpacks A, R, G, B from the high byte down into 0..1 values stored as r, g, b, a. For
        // example 0x80FF0000 becomes red 1.0 with alpha 128/255, about 0.5.
        r.diffuse = d3d::test::Color4{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                                      (argb >> 24) / 255.0};
        return r;
    }
    // Appends the batches to out as a plain triangle list, in list and index order. It does not
    // clear out, so two lists can be joined by two calls.
    template <typename List>
    void AddReference(const List& list, std::vector<d3d::test::RefVertex>& out)
    {
        for (const auto& e : list)
            for (unsigned long s = 0; s < e.second->GetSliceCount(); ++s) {
                const auto slice = e.second->GetSlice(s);
                const auto* v = e.second->GetVertices() + slice.firstVertex;
                for (unsigned long i = 0; i < slice.indexCount; ++i) {
                    // Indices count from the slice's first vertex, not from the start of the
                    // batch: with firstVertex 100, index 3 means vertex 103.
                    const auto& p = v[e.second->GetIndices()[slice.firstIndex + i]];
                    out.push_back(Reference(p.x, p.y, p.z, p.color));
                }
            }
    }

    DiamondMap map;
    GEViewport view;
    DX8MeshInterface* mi = nullptr;
};

// One pass at a time: the fog overlay (36-byte vertices, fog levels in the
// colours) and the water (44-byte vertices), each drawn opaque from its
// vertex colours over a cleared frame.
TEST_F(TerrainScene, PassesMatchTheReference)
{
    struct Case {
        const char* name;
        long (DX8Rasterizer::*pass)(GETerrainMesh&, unsigned long);
        int covers; // at least this many pixels drawn
    };
    // The pixel minimums differ because the passes cover very different areas: the shore passes
    // need only one pixel, the terrain and fog 1000 of the 12288.
    for (const Case c : {Case{"fog of war", &DX8Rasterizer::DrawTerrainFogOfWar, 1000},
                         Case{"water", &DX8Rasterizer::DrawTerrainWater, 50},
                         Case{"edge", &DX8Rasterizer::DrawTerrain, 1000},
                         Case{"caustic", &DX8Rasterizer::DrawTerrainWaterCaustic, 50},
                         Case{"shore line", &DX8Rasterizer::DrawTerrainShoreLine, 1},
                         Case{"shore waves", &DX8Rasterizer::DrawTerrainShoreWaves, 1}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetViewport(view, 0);
        ASSERT_EQ(rasterizer->Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0), 0);
        ASSERT_EQ(rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0), 0);
        rasterizer->SetLighting(0, 0);
        rasterizer->SetBlending(1, 0, 0);
        rasterizer->SetTexture(nullptr, 0);
        rasterizer->SetFog(0, 0);
        // SelectArg2 with Diffuse as the second argument passes the interpolated vertex colour
        // through, for colour and alpha alike. That is why the reference vertices need only a
        // position and a diffuse colour.
        device->SetTextureStageState(0, d3d::TSS::ColorOp, d3d::TexOp::SelectArg2);
        device->SetTextureStageState(0, d3d::TSS::ColorArg2, d3d::Arg::Diffuse);
        device->SetTextureStageState(0, d3d::TSS::AlphaOp, d3d::TexOp::SelectArg2);
        device->SetTextureStageState(0, d3d::TSS::AlphaArg2, d3d::Arg::Diffuse);
        device->SetRenderState(d3d::RS::CullMode, 1); // both sides
        // Cleared just before the pass, so that the journal check below sees none of the setup
        // calls.
        control->ClearJournal();
        ASSERT_EQ((rasterizer.get()->*c.pass)(map.mesh, 0), 0);
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        // The return value of a pass is not enough: DrawTerrain, for one, is expected to return 0
        // even when its locks fail. The device's own results are therefore checked call by call.
        for (const d3d::JournalEntry& e : control->Journal())
            if (e.name == "DrawIndexedPrimitive" || e.name == "SetVertexShader" || e.name == "SetStreamSource") {
                EXPECT_EQ(e.result, d3d::kOk) << e.ToString();
            }

        d3d::test::RefState state;
        // The reference draws with the states the device holds after the pass, so what the pass
        // itself set and left in place is included.
        for (uint32_t i = 0; i < uint32_t(d3d::RS::Count); ++i) device->GetRenderState(d3d::RS(i), state.rs[i]);
        for (uint32_t s = 0; s < d3d::kMaxTextureStages; ++s)
            for (uint32_t i = 0; i < uint32_t(d3d::TSS::Count); ++i)
                device->GetTextureStageState(s, d3d::TSS(i), state.ts[s][i]);
        // The reference vertices already carry their final colours, so lighting must not be
        // applied to them.
        state[d3d::RS::Lighting] = 0;
        std::vector<uint8_t> pixels;
        unsigned long w = 0, h = 0;
        // The frame is read before ShowScene, since the contents of a back buffer cannot be relied
        // on once it has been presented.
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);

        d3d::test::RefTarget target(kWidth, kHeight);
        // The same background as the Clear above: 0.1 * 255 = 25.5 is taken as 25, and 0.2 * 255
        // is 51.
        target.Clear(d3d::ClearFlag::Target | d3d::ClearFlag::ZBuffer | d3d::ClearFlag::Stencil,
                     d3d::PackArgb(255, 25, 25, 51), 1.0, 0);
        std::vector<d3d::test::RefVertex> vertices;
        if (c.pass == &DX8Rasterizer::DrawTerrainWater) {
            AddReference(mi->GetWaterPolygons(), vertices);
        } else if (c.pass == &DX8Rasterizer::DrawTerrainShoreLine) {
            AddReference(mi->GetShoreLinePolygons(), vertices);
        } else if (c.pass == &DX8Rasterizer::DrawTerrainShoreWaves) {
            AddReference(mi->GetShoreWavePolygons(), vertices);
        } else if (c.pass == &DX8Rasterizer::DrawTerrainWaterCaustic) {
            AddReference(mi->GetWaterCausticPolygons(), vertices);
        } else if (c.pass == &DX8Rasterizer::DrawTerrainFogOfWar) {
            AddReference(mi->GetFogOfWarPolygons(), vertices);
        } else {
            // DrawTerrain draws the terrain batches and then the edge, so both lists are joined in
            // that order. It draws the edge only when the edge list holds a single batch.
            AddReference(mi->GetTerrainPolygons(), vertices);
            AddReference(mi->GetTerrainEdgePolygons(), vertices);
        }
        target.DrawTriangles(vertices, state);

        int bad = 0, covered = 0;
        std::ostringstream report;
        for (unsigned long y = 0; y < kHeight; ++y)
            for (unsigned long x = 0; x < kWidth; ++x) {
                const size_t i = y * kWidth + x;
                const uint8_t* g = &pixels[i * 4]; // B, G, R, A
                const d3d::Texel8& e = target.color[i];
                // Coverage is counted on the reference frame. Together with the minimum below it
                // keeps a pass that draws nothing on either side from counting as a match.
                covered += e.r != 25 || e.g != 25 || e.b != 51;
                // One step of rounding is allowed per channel, plus what the target grants this
                // pixel. With a tolerance of 0, a difference of 1 passes and 2 is bad.
                const int allow = 1 + target.tolerance[i];
                if (std::abs(g[2] - e.r) > allow || std::abs(g[1] - e.g) > allow || std::abs(g[0] - e.b) > allow) {
                    if (++bad <= 8)
                        report << " (" << x << "," << y << ") got " << int(g[2]) << "," << int(g[1]) << "," << int(g[0])
                               << " expected " << int(e.r) << "," << int(e.g) << "," << int(e.b) << ";";
                }
            }
        EXPECT_GE(covered, c.covers) << "the pass covers part of the picture";
        EXPECT_EQ(bad, 0) << "pixels that differ from the reference:" << report.str();
    }
}

// The diamond map drawn on the shader path, with the game's terrain, fog of
// war and water shaders from the built data set, on OpenGL and on the
// display layer's CPU reference (its shader interpreter runs the same
// tokens) from the very same calls: one step per channel.
class TerrainShaderScene : public DX8Fixture {
protected:
    // Prepares only what outlasts a device: the data path and the translator. The test starts the
    // devices itself through Open, two for each case.
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(dir, nullptr) << "CORVANE_GAME_DIR is not set";
        ASSERT_TRUE(std::filesystem::exists(std::string(dir) + "/Data/Vertex Shaders/DX8/Terrain 1 Light.vsh"))
            << "the data set is not built";
        data = new FSPath();
        data->AddDirectory(FSFileSpec(UWideString((std::string(dir) + "/Data/").c_str())), true);
        // The translator is a member of this fixture and is registered by address, so TearDown has
        // to unregister it before the fixture goes. It is set before the first Open, which loads
        // the shaders.
        d3d::SetShaderTranslator(&translator);
    }
    void TearDown() override
    {
        // The test normally closes each device itself; this call covers a case that stopped
        // between Open and Close.
        Close();
        d3d::SetShaderTranslator(nullptr);
        if (data != nullptr) data->Dereference();
    }

    // Starts a device on OpenGL or on the CPU reference and builds the same scene on it.
    // Everything after Start is shared, so the two frames can differ only through the backend.
    void Open(bool reference)
    {
        if (reference)
            Start(Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Fake, true,
                  d3d::test::ReferenceBackend::MakeFactory());
        else
            Start(Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
        // A failed assert inside Start returns from Start alone, so the failure has to be asked
        // for here before the rasterizer is used.
        ASSERT_FALSE(HasFatalFailure());
        rasterizer->SetDataPath(data);
        // The shaders are loaded from the data path, so the path has to be set first.
        ASSERT_EQ(rasterizer->ReloadPixelAndVertexShaders(0, 0), 0);
        view = Camera(GE3DPoint(16.5f, 16.0f, 70.0f), GE3DPoint(16.5f, 16.5f, 0.0f), 90.0f);
        view.SetViewRectangle(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
        view.ComputeMatrices();
        view.ComputePlanes();
        rasterizer->SetViewport(view, 0);
        mi = dynamic_cast<DX8MeshInterface*>(map.mesh.GetInterfaceMap()->GetInterface(rasterizer.get(), 0));
        ASSERT_NE(mi, nullptr);
        const long n = long(map.mesh.GetNumberOfPointRows());
        for (long y = 0; y < n; ++y)
            for (long x = 0; x < n; ++x)
                if (map.mesh.GetIsValidPoint(x, y))
                    map.mesh.SetVertexReferenceCount(x, y, std::hypot(x - 16.0, y - 16.0) < 7 ? 2 : x < 12 ? 1 : 0);
        ASSERT_TRUE(mi->UpdateVisibleTerrain(view, 0, true));
        mi->UpdateFogOfWar(10000, false);
    }
    void Close()
    {
        if (mi != nullptr) mi->Dereference();
        // Cleared so that a second Close does not give the same reference back twice.
        mi = nullptr;
        map.mesh.GetInterfaceMap()->RemoveAllInterfaces();
        DX8Fixture::TearDown();
        rasterizer.reset();
        window = nullptr;
    }

    // Draws one pass with the given shader numbers into pixels (B, G, R, X).
    void DrawPass(long (DX8Rasterizer::*pass)(GETerrainMesh&, unsigned long), unsigned long vertexShader,
                  unsigned long pixelShader, std::vector<uint8_t>& pixels)
    {
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetViewport(view, 0);
        ASSERT_EQ(rasterizer->Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0), 0);
        ASSERT_EQ(rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0), 0);
        rasterizer->SetLighting(0, 0);
        rasterizer->SetBlending(1, 0, 0);
        rasterizer->SetTexture(nullptr, 0);
        rasterizer->SetFog(0, 0);
        device->SetRenderState(d3d::RS::CullMode, 1); // both sides
        rasterizer->SetVertexShader(vertexShader, 0);
        rasterizer->SetPixelShader(pixelShader, 0);
        // Without its file a shader number falls back to a fixed-function format. Both backends
        // could then agree on a frame that no vertex shader had drawn, so the handle must not be a
        // format code.
        ASSERT_TRUE(d3d::IsFvfHandle(rasterizer->DX(0).mVertexShaders[vertexShader]) == false)
            << "vertex shader " << vertexShader << " was made from its file";
        ASSERT_EQ((rasterizer.get()->*pass)(map.mesh, 0), 0);
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
    }

    d3d::GlslShaderTranslator translator;
    FSPath* data = nullptr;
    DiamondMap map;
    GEViewport view;
    DX8MeshInterface* mi = nullptr;
};

TEST_F(TerrainShaderScene, ShaderPassesMatchTheReference)
{
    struct Case {
        const char* name;
        long (DX8Rasterizer::*pass)(GETerrainMesh&, unsigned long);
        unsigned long vertexShader, pixelShader;
        int covers; // at least this many pixels drawn
    };
    // The terrain is drawn with three different shader pairs, and both shore passes share vertex
    // shader 51. The shader numbers index the rasterizer's shader tables.
    const Case cases[] = {{"terrain, one light", &DX8Rasterizer::DrawTerrain, 42, 0, 1000},
                          {"terrain, depth fogged", &DX8Rasterizer::DrawTerrain, 47, 2, 1000},
                          {"terrain, bump-mapped, plain pixels", &DX8Rasterizer::DrawTerrain, 46, 1, 1000},
                          {"fog of war", &DX8Rasterizer::DrawTerrainFogOfWar, 44, 0, 1000},
                          {"water", &DX8Rasterizer::DrawTerrainWater, 48, 0, 50},
                          {"caustic", &DX8Rasterizer::DrawTerrainWaterCaustic, 45, 0, 50},
                          {"shore line", &DX8Rasterizer::DrawTerrainShoreLine, 51, 0, 1},
                          {"shore waves", &DX8Rasterizer::DrawTerrainShoreWaves, 51, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> gl, ref;
        Open(false);
        // An assert inside Open, DrawPass or Close leaves only that function, so the test asks for
        // a fatal failure after them before it goes on.
        ASSERT_FALSE(HasFatalFailure());
        DrawPass(c.pass, c.vertexShader, c.pixelShader, gl);
        Close();
        ASSERT_FALSE(HasFatalFailure());
        Open(true);
        ASSERT_FALSE(HasFatalFailure());
        DrawPass(c.pass, c.vertexShader, c.pixelShader, ref);
        const d3d::test::ReferenceBackend* backend = d3d::test::ReferenceBackend::Last();
        ASSERT_NE(backend, nullptr);
        // The counts are copied while the device is still open, because Close takes it down.
        const auto counts = backend->GetCounts();
        Close();
        ASSERT_FALSE(HasFatalFailure());
        // A skipped draw would be absent from the reference frame and make the comparison
        // meaningless, so none is accepted, and at least one draw must have run.
        EXPECT_EQ(counts.skipped, 0u) << counts.firstSkip;
        EXPECT_GT(counts.draws, 0u);
        int bad = 0, covered = 0;
        std::ostringstream report;
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
            // The reference is cleared through the rasterizer here, so one step of slack is left
            // around 25 and 51. Green is not looked at, which can only make the count smaller.
            covered += std::abs(int(ref[4 * i + 2]) - 25) > 1 || std::abs(int(ref[4 * i]) - 51) > 1;
            int worst = 0;
            // Takes the largest difference over B, G and R; the fourth byte is not compared.
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(gl[4 * i + k]) - int(ref[4 * i + k])));
            // The count goes up only for pixels more than one step apart, and the first eight are
            // listed. Pixel i = 300 is reported as (44,2), from 300 = 2 * 128 + 44.
            if (worst > 1 && ++bad <= 8)
                report << " (" << i % kWidth << "," << i / kWidth << ") gl " << int(gl[4 * i + 2]) << ","
                       << int(gl[4 * i + 1]) << "," << int(gl[4 * i]) << " ref " << int(ref[4 * i + 2]) << ","
                       << int(ref[4 * i + 1]) << "," << int(ref[4 * i]) << ";";
        }
        EXPECT_GE(covered, c.covers) << "the pass covers part of the picture";
        EXPECT_EQ(bad, 0) << "pixels that differ from the reference:" << report.str();
    }
}

} // namespace
