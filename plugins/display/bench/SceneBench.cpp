// Frames per second of the test program's scene at 1024 x 768 with 200
// meshes, through the plain rasterizer on the OpenGL backend (Mesa's software
// rasterizer under Xvfb). The renderer string is reported with the result.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "DX8Rasterizer.h"
#include "SceneProgram.h"
#include "corvane/graphics/GEWindow.h"
#include "platform/d3d/Display.h"
#include "platform/d3d/TestControl.h"

namespace {

// Draws 200 meshes per frame, one Draw call each, on a rasterizer that the benchmark sets up and
// takes down itself. No frame is drawn before the timed loop, so the first frame's extra cost is
// part of the figure. The display options are process-wide, so each exit after they are set clears
// them again.
constexpr unsigned long kWidth = 1024, kHeight = 768, kMeshes = 200;

void BM_SceneFrames(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display server (run under xvfb-run)");
        return;
    }
    d3d::AdapterProfile profile = d3d::DefaultAdapterProfile();
    profile.caps.devCaps &= ~d3d::DevCaps::HwTransformAndLight;
    d3d::DisplayOptions o;
    o.backend = d3d::BackendKind::Gl;
    o.adapters = {profile};
    o.useEnvironment = false;
    d3d::SetDefaultDisplayOptions(&o);
    {
        // Lives in its own block so that it is destroyed before the display options are cleared.
        DX8Rasterizer r(UWideString("Direct3D"));
        if (r.Activate() != 0 || r.GetScreenCount() == 0) {
            state.SkipWithError("no screen");
            d3d::SetDefaultDisplayOptions(nullptr);
            return;
        }
        GEScreen* screen = r.GetScreen(0);
        UWideString cls("bench"), title("bench");
        GEWindow* window = nullptr;
        screen->CreateAWindow(GE2DPoint(0.0f, 0.0f), kWidth, kHeight, cls, title, window, 1, nullptr);
        GEScreenParameters p;
        p.mFullScreen = false;
        auto manager = std::make_unique<GETextureManager>();
        if (r.Capture(manager.get(), window, p, 0) != 0 || r.ActivateScreen(0, 0) != 0) {
            state.SkipWithError("capture failed");
        } else {
            GETexture* checker = scene::MakeChecker(screen, *manager);
            std::vector<scene::Mesh> meshes;
            // Ten rows of 20 meshes: mesh 45 is column 5 of row 2, at (-3.0, -2.4).
            for (unsigned long k = 0; k < kMeshes; ++k)
                meshes.push_back(scene::MakeMesh(r, -6.0f + 0.6f * float(k % 20), -4.0f + 0.8f * float(k / 20), 0.5f));
            // Two triangles for each cell between the vertices: a 3 x 3 grid would give 2 * 2 * 2
            // = 8.
            const unsigned long triangles = (scene::kGrid - 1) * (scene::kGrid - 1) * 2;
            for (auto _ : state) {
                r.BeginScene(0);
                scene::SetUpFrame(r, kWidth, kHeight);
                r.Clear(GEColor(0.1f, 0.1f, 0.2f), nullptr, 0);
                r.ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
                for (scene::Mesh& m : meshes)
                    r.Draw(*m.indices, *m.vertices, checker, scene::kGrid * scene::kGrid, triangles, 0);
                r.EndScene(0);
                r.ShowScene(0);
            }
            state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
            // Read here because the device is still in use; the screen is deactivated just below.
            state.SetLabel(d3d::GetTestControl(static_cast<d3d::Device*>(r.GetDevice(0)))->RendererName());
            meshes.clear();
            checker->Dereference();
            r.DeactivateScreen(0);
        }
        // Reached after a finished run and after a failed capture alike. The textures go before
        // the rasterizer is deactivated, and the window outlasts both.
        manager.reset();
        r.Deactivate();
        delete window;
    }
    d3d::SetDefaultDisplayOptions(nullptr);
}
BENCHMARK(BM_SceneFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
