// Model drawing: frames per second of 200 animated models at 1024 x 768 on
// the OpenGL backend (Mesa's software rasterizer under Xvfb), through the
// fixed-function path and through the smoothed vertex shader on the models'
// own buffers; the CPU time of their shadows (queued from the cache and
// drawn); the built-in shader files preprocessed, assembled and
// translated; and frames of a thousand terrain tiles on the shader path
// beside the fixed-function fallback.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DX8Rasterizer.h"
#include "DX8ShaderPreprocessor.h"
#include "TerrainMap.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/graphics/GEWindow.h"
#include "platform/d3d/Display.h"
#include "platform/d3d/GlslShaderTranslator.h"
#include "platform/d3dx/PXShaderAssembler.h"

namespace {

// Times four workloads. Three of them share the Setup fixture, which brings up a rasterizer on the
// chosen backend, builds the sheets with MakeSheet and takes everything down in its destructor.
// Setup installs the shader translator and the display options process-wide, so two of them must
// not be alive together. The benchmarks that draw run one frame before the timed loop, which keeps
// first-use work out of the figures. The shader benchmark needs no device and calls the
// preprocessor, assembler and translator directly.
constexpr unsigned long kWidth = 1024, kHeight = 768, kModels = 200, kGrid = 16;

// A wavy sheet of kGrid x kGrid vertices in two materials, two frames.
GEModel* MakeSheet(GEModelManager& manager)
{
    // With kGrid at 16 this gives 256 vertices and 2 * 15 * 15 = 450 triangles, so each material
    // below gets 225.
    const unsigned long vertices = kGrid * kGrid, triangles = 2 * (kGrid - 1) * (kGrid - 1);
    GEModel* m = manager.CreateModel(triangles, vertices, 2 * vertices, 2, 0, 2, 0, "sheet");
    const unsigned long half = triangles / 2;
    unsigned long t = 0;
    for (unsigned long y = 0; y + 1 < kGrid; ++y)
        for (unsigned long x = 0; x + 1 < kGrid; ++x) {
            // Each grid cell is split into two triangles of the same winding: cell 0 gives 0, 1,
            // 16 and 1, 17, 16. The largest index is 255, well within unsigned short.
            const auto v = static_cast<unsigned short>(y * kGrid + x);
            m->GetPolygonIndexArray(0)->SetVertexIndices(t++, v, v + 1, static_cast<unsigned short>(v + kGrid));
            m->GetPolygonIndexArray(0)->SetVertexIndices(t++, v + 1, static_cast<unsigned short>(v + kGrid + 1),
                                                          static_cast<unsigned short>(v + kGrid));
        }
    for (unsigned long k = 0; k < 2; ++k) {
        // Material 0 takes triangles 0 to 224 and material 1 takes 225 to 449. The cut falls
        // inside a cell, so the two halves share vertices, and both materials name the whole
        // vertex range.
        GEMaterial* mt = m->GetMaterial(k);
        mt->SetVertexStartingIndex(0);
        mt->SetVertexRangeLength(vertices);
        mt->SetPolygonStartingIndex(k * half, 0);
        mt->SetPolygonRangeLength(half, 0);
    }
    for (unsigned long f = 0; f < 2; ++f)
        for (unsigned long v = 0; v < vertices; ++v) {
            // Both frames keep their points in one array, frame 1 after frame 0: vertex 3 of frame
            // 1 is point 256 + 3 = 259. The frame number shifts the sine by one radian, so the two
            // poses differ. Vertex 35 has x = 3/16 and y = 2/16, and that y becomes the point's
            // third coordinate.
            const float x = float(v % kGrid) / kGrid, y = float(v / kGrid) / kGrid;
            m->SetPoint(f * vertices + v, GE3DPoint(x, 0.2f * std::sin(6.0f * x + float(f)), y));
            m->GetFrameData(f)->SetPointIndex(v, static_cast<unsigned short>(f * vertices + v));
            // For vertex 255 the product runs past 24 bits (0x010100FD), but the spill lands in
            // the top byte, which is already 0xFF.
            m->GetVertexData()->SetPackedColor(v, 0xFF000000u | (v * 0x010203u));
        }
    // Normals, bounds and the shadow volume are worked out from the points and indices, so these
    // calls come after both are filled in.
    m->ComputeModelNormals();
    m->ComputePolyNormals();
    m->ComputeBoundingVolumes();
    m->ComputeShadowVolume(0);
    m->SetGraphicsCurrentFrame(0);
    m->SetGraphicsNextFrame(1);
    m->SetFractionalFramePosition(0.5f);
    return m;
}

// A rasterizer with one activated screen on the backend, the shader files
// of the staged game folder loaded; null (and the benchmark skipped) when it
// cannot be had.
struct Setup {
    std::unique_ptr<DX8Rasterizer> rasterizer;
    std::unique_ptr<GETextureManager> textures;
    GEWindow* window = nullptr;
    FSPath* path = nullptr;
    // Installed by address in Start, so the destructor takes it out again before this member goes
    // away.
    d3d::GlslShaderTranslator translator;
    GEModelManager models{nullptr};
    std::vector<GEModel*> sheets;
    GEWindowSystem windows;

    // Returns false after marking the benchmark as skipped. The caller must then return at once,
    // since the rasterizer may have no screen and the sheets, which are made last, do not exist.
    bool Start(benchmark::State& state, d3d::BackendKind backend)
    {
        d3d::SetShaderTranslator(&translator);
        d3d::AdapterProfile profile = d3d::DefaultAdapterProfile();
        // Clears the capability bit so that the adapter reports no hardware transform and
        // lighting, whichever backend is used.
        profile.caps.devCaps &= ~d3d::DevCaps::HwTransformAndLight;
        d3d::DisplayOptions o;
        o.backend = backend;
        o.adapters = {profile};
        o.useEnvironment = false;
        d3d::SetDefaultDisplayOptions(&o);
        if (backend == d3d::BackendKind::Fake) {
            // The scripted backend needs no operating-system windows.
            windows.Create = [](const char*, long, long, unsigned long, unsigned long, bool, HWND& out) {
                out = nullptr;
                return true;
            };
            GEWindow::SetWindowSystem(&windows);
        }
        rasterizer = std::make_unique<DX8Rasterizer>(UWideString("Direct3D"));
        if (rasterizer->Activate() != 0 || rasterizer->GetScreenCount() == 0) {
            state.SkipWithError("no screen");
            return false;
        }
        UWideString cls("bench"), title("bench");
        rasterizer->GetScreen(0)->CreateAWindow(GE2DPoint(0.0f, 0.0f), kWidth, kHeight, cls, title, window, 1,
                                                nullptr);
        GEScreenParameters p;
        p.mFullScreen = false;
        textures = std::make_unique<GETextureManager>();
        path = new FSPath;
        path->AddDirectory(FSFileSpec(UWideString(CORVANE_BENCH_DATA_DIR)), true);
        rasterizer->SetDataPath(path);
        if (rasterizer->Capture(textures.get(), window, p, 0) != 0 || rasterizer->ActivateScreen(0, 0) != 0) {
            state.SkipWithError("capture failed");
            return false;
        }
        for (unsigned long k = 0; k < kModels; ++k) {
            GEModel* m = MakeSheet(models);
            GETransformation at;
            // Lays the sheets out in ten rows of 20, each row farther along the second axis and
            // higher than the last. Sheet 45 is column 5 of row 2, at (-3.5, 9.0, -1.2).
            at.SetPosition(-7.0f + 0.7f * float(k % 20), 8.0f + 0.5f * float(k / 20), -2.0f + 0.4f * float(k / 20));
            m->SetGraphicsPreModelTransform(at);
            m->PrepareTransforms();
            sheets.push_back(m);
        }
        return true;
    }
    // Draws one complete frame with the given vertex shader number. The viewport and the render
    // state are set afresh each time, so their cost is part of the measured frame.
    void Frame(unsigned long shader)
    {
        rasterizer->BeginScene(0);
        GEViewport viewport(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(float(kWidth), float(kHeight))),
                            GETransformation(), 1.0f, 100.0f, 1.0f);
        viewport.ComputeMatrices();
        viewport.ComputePlanes();
        rasterizer->SetViewport(viewport, 0);
        rasterizer->SetLighting(0, 0);
        rasterizer->SetZBuffer(1, 0);
        rasterizer->SetZCompare(2, 0);
        rasterizer->SetVertexShader(shader, 0);
        rasterizer->Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0);
        rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
        for (GEModel* m : sheets) rasterizer->Draw(m, 0, false, nullptr);
        rasterizer->EndScene(0);
        rasterizer->ShowScene(0);
    }
    // The order matters: the models let go of their interfaces while the rasterizer still exists,
    // the textures go before it is deactivated, and the window is deleted only after that. The
    // translator is cleared last, just before the member it points to is destroyed.
    ~Setup()
    {
        for (GEModel* m : sheets) {
            m->GetInterfaceMap()->RemoveAllInterfaces();
            if (m->GetExistingShadowVolume() != nullptr)
                m->GetExistingShadowVolume()->GetInterfaceMap()->RemoveAllInterfaces();
            m->Dereference();
        }
        if (rasterizer) {
            if (rasterizer->GetScreenCount() != 0) rasterizer->DeactivateScreen(0);
            textures.reset();
            rasterizer->Deactivate();
        }
        delete window;
        if (path != nullptr) path->Dereference();
        d3d::SetDefaultDisplayOptions(nullptr);
        d3d::SetShaderTranslator(nullptr);
    }
};

// Argument: the vertex shader number (0 the fixed-function path, 36 the
// smoothed shader on the models' own buffers).
void BM_ModelFrames(benchmark::State& state)
{
    // Tested before Setup so that a machine without a display server skips the benchmark instead
    // of failing while opening a window.
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display server (run under xvfb-run)");
        return;
    }
    Setup s;
    if (!s.Start(state, d3d::BackendKind::Gl)) return;
    const auto shader = static_cast<unsigned long>(state.range(0));
    s.Frame(shader); // the first frame makes the models' own buffers
    for (auto _ : state) s.Frame(shader);
    // With UseRealTime below, the rate is frames per wall-clock second, which also counts time
    // spent outside the benchmark's own thread.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["optimised bytes"] = double(s.rasterizer->GetMemoryUsed(1, 0));
}
BENCHMARK(BM_ModelFrames)->Arg(0)->Arg(36)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of one frame's shadows of the 200 models from their caches, on the
// scripted backend.
void BM_ShadowFrame(benchmark::State& state)
{
    Setup s;
    // The scripted backend opens no desktop window, so there is no DISPLAY test here.
    if (!s.Start(state, d3d::BackendKind::Fake)) return;
    // Close to unit length: 0.09 + 0.04 + 0.8649 = 0.9949. The direction stays the same in every
    // frame, so what the first frame cached still applies.
    const GEVector down(0.3f, 0.2f, -0.93f);
    auto frame = [&] {
        s.rasterizer->BeginScene(0);
        for (GEModel* m : s.sheets)
            s.rasterizer->QueueShadow(m, GEColor(0, 0, 0), down, 0.5f, 10.0f, 0, true, nullptr);
        s.rasterizer->DrawShadows(GEColor(0, 0, 0), 0.5f, 0, true);
        s.rasterizer->EndScene(0);
    };
    frame(); // builds the caches
    for (auto _ : state) frame();
    state.counters["cached bytes"] = double(s.rasterizer->GetMemoryUsed(3, 0));
}
BENCHMARK(BM_ShadowFrame)->Unit(benchmark::kMillisecond);

// The 22 built-in shader files through the preprocessor, the assembler and
// the translator.
void BM_ShaderFiles(benchmark::State& state)
{
    namespace fs = std::filesystem;
    FSPath* path = new FSPath;
    const std::string root = CORVANE_BENCH_DATA_DIR;
    path->AddDirectory(FSFileSpec(UWideString(root.c_str())), true);
    std::vector<std::string> files;
    // The names are gathered before timing starts. The folders are walked with forward slashes,
    // while the names handed to the preprocessor use backslashes.
    for (const char* folder : {"Vertex Shaders/DX8", "Pixel Shaders/DX8"})
        for (const auto& e : fs::directory_iterator(fs::path(root) / folder))
            files.push_back(std::string(folder == std::string("Vertex Shaders/DX8") ? "Vertex Shaders\\DX8\\"
                                                                                     : "Pixel Shaders\\DX8\\") +
                            e.path().filename().string());
    d3d::GlslShaderTranslator translator;
    for (auto _ : state)
        for (const std::string& file : files) {
            // One iteration runs the whole set, so the reported time is for all files together.
            // The buffers are new for each file, which puts their allocation in the figure.
            std::vector<char> text;
            PreprocessShaderSource(UWideString(file.c_str()), {{"varGfxQuality", 60}, {"varHardwareVS", 1}}, *path,
                                   text);
            d3dx::PXAssembledShader out;
            d3dx::PXAssembleShader(std::string_view(text.data(), text.size()), out);
            std::string glsl, error;
            // The name starts with its folder, so 'V' marks a vertex shader and everything else
            // goes to the pixel shader translator.
            if (file[0] == 'V')
                translator.TranslateVertexShader(out.tokens.data(), glsl, error);
            else
                translator.TranslatePixelShader(out.tokens.data(), glsl, error);
            benchmark::DoNotOptimize(glsl);
        }
    state.counters["files"] = double(files.size());
    path->Dereference();
}
BENCHMARK(BM_ShaderFiles)->Unit(benchmark::kMillisecond);

// Frames per second of about 1,000 terrain tiles in view at 1024 x 768 on the
// OpenGL backend. Arguments: the vertex and pixel shader numbers (0, 0: the
// fixed-function fallback; 42, 2: the lit terrain shader and the
// depth-fogged pixel shader).
void BM_TerrainFrames(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display server (run under xvfb-run)");
        return;
    }
    Setup s;
    if (!s.Start(state, d3d::BackendKind::Gl)) return;
    // Declared after Setup so that the mesh is destroyed while the rasterizer still exists.
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(22, 22, 1.0f);
    unsigned long id = 0;
    mesh.RegisterTextureSet(new GETextureSet(0), id);
    mesh.RegisterTextureSet(new GETextureSet(1), id);
    const long n = long(mesh.GetNumberOfPointRows());
    for (long y = 0; y < n; ++y)
        for (long x = 0; x < n; ++x) {
            if (!mesh.GetIsValidPoint(x, y)) continue;
            mesh.SetZ(x, y, 0.6f * std::sin(float(x) * 0.3f) * std::cos(float(y) * 0.2f));
            if (x >= 23) mesh.SetTextureSet(x, y, 1, true);
            mesh.SetVertexReferenceCount(x, y, 2);
        }
    // Runs after every height is set, because a normal depends on the neighbouring points; the
    // outermost rows and columns are left out.
    for (long y = 1; y + 1 < n; ++y)
        for (long x = 1; x + 1 < n; ++x)
            if (mesh.GetIsValidPoint(x, y)) mesh.ComputeVertexNormal(x, y);
    // Looks almost straight down: 42 units up and only 1.5 to the side, a distance of about 42.03,
    // well inside the far clip of 120.
    GEViewport view = terraintest::Camera(GE3DPoint(22.5f, 21.0f, 42.0f), GE3DPoint(22.5f, 22.5f, 0.0f), 120.0f);
    view.SetViewRectangle(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
    view.ComputeMatrices();
    view.ComputePlanes();
    s.rasterizer->SetViewport(view, 0);
    // A null result, from the lookup or from the cast, skips the benchmark. Otherwise the
    // reference is given back after the loop.
    auto* mi = dynamic_cast<DX8MeshInterface*>(mesh.GetInterfaceMap()->GetInterface(s.rasterizer.get(), 0));
    if (mi == nullptr) {
        state.SkipWithError("no terrain interface");
        return;
    }
    // The camera never moves, so the visible lists are built once here and stay out of the timed
    // frames.
    mi->UpdateVisibleTerrain(view, 0, true);
    const auto vertexShader = static_cast<unsigned long>(state.range(0));
    const auto pixelShader = static_cast<unsigned long>(state.range(1));
    auto frame = [&] {
        s.rasterizer->BeginScene(0);
        s.rasterizer->SetViewport(view, 0);
        s.rasterizer->SetLighting(0, 0);
        s.rasterizer->SetZBuffer(1, 0);
        s.rasterizer->SetZCompare(2, 0);
        s.rasterizer->Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0);
        s.rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
        s.rasterizer->SetVertexShader(vertexShader, 0);
        s.rasterizer->SetPixelShader(pixelShader, 0);
        s.rasterizer->DrawTerrain(mesh, 0);
        s.rasterizer->EndScene(0);
        s.rasterizer->ShowScene(0);
    };
    frame();
    for (auto _ : state) frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["tiles"] = double(mi->GetVisibleTileCount());
    mi->Dereference();
    mesh.GetInterfaceMap()->RemoveAllInterfaces();
}
BENCHMARK(BM_TerrainFrames)->Args({0, 0})->Args({42, 2})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
