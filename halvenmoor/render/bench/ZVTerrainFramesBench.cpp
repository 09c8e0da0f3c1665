// Terrain-only frames per second at 1024 x 768: the game frame with its
// terrain layer alone, drawn by the plain display plug-in on OpenGL (Mesa's
// llvmpipe under Xvfb) with the game's shader files, on a 240 x 240 map at
// the game camera, each frame shown. Beside the plug-in's own terrain
// benchmark (its terrain work without a device) in the same run. Skipped
// without a display or without the staged program folder (CORVANE_GAME_DIR).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DX8Rasterizer.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GETextureSet.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVGraphicsSetup.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/d3d/Display.h"
#include "platform/d3d/GlslShaderTranslator.h"

namespace {

constexpr unsigned long kWidth = 1024, kHeight = 768;

// The landscape comes from fixed formulas, with no random input, so runs can be compared with each
// other.
struct LargeTerrain {
    LargeTerrain()
    {
        mesh.CreateFlatMesh(240, 240, 1.0f);
        unsigned long id = 0;
        mesh.RegisterTextureSet(new GETextureSet(0), id);
        mesh.RegisterTextureSet(new GETextureSet(1), id);
        const long n = long(mesh.GetNumberOfPointRows());
        for (long y = 0; y < n; ++y)
            for (long x = 0; x < n; ++x) {
                if (!mesh.GetIsValidPoint(x, y)) continue;
                // Heights stay between -1.1 and 1.9, so the ground passes through zero in many
                // places.
                mesh.SetZ(x, y, 1.5f * std::sin(float(x) * 0.11f) * std::cos(float(y) * 0.07f) + 0.4f);
                // Texture set 1 covers blocks of 9 by 7 points, one block in three: the block at x
                // = 0 to 8, y = 0 to 6 has it, the next two along x do not, and the one from x =
                // 27 has it again.
                if ((x / 9 + y / 7) % 3 == 0) mesh.SetTextureSet(x, y, 1, true);
                mesh.SetVertexReferenceCount(x, y, (x + y) % 5 == 0 ? 1 : 2);
            }
        // Normals depend on the heights of neighbouring points, so this pass waits until all
        // heights are set. It leaves out the outermost rows and columns, which lack neighbours on
        // one side.
        for (long y = 1; y + 1 < n; ++y)
            for (long x = 1; x + 1 < n; ++x)
                if (mesh.GetIsValidPoint(x, y)) mesh.ComputeVertexNormal(x, y);
        mesh.ComputeShoreLines();
    }
    GETerrainMesh mesh;
};

class TerrainGraphics : public ZVGraphics {
public:
    TerrainGraphics(GERasterizer* r, GEMeshInterface* mesh) : ZVGraphics(r, 0, nullptr), mMesh(mesh) {}
    // The caller receives a reference of its own and has to release it. The benchmark holds its
    // own reference to the same interface until after this object is destroyed.
    GEMeshInterface* AcquireMeshInterface() const override
    {
        mMesh->Reference();
        return mMesh;
    }
    GEMeshInterface* mMesh;
};

void BM_TerrainOnlyFramesPerSecond(benchmark::State& state)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    // The null test must come first, because building a std::string from a null pointer is
    // undefined.
    if (game == nullptr ||
        !std::filesystem::exists(std::string(game) + "/Data/Vertex Shaders/DX8/Terrain 1 Light.vsh")) {
        state.SkipWithError("the staged program folder (CORVANE_GAME_DIR) has no shader files");
        return;
    }
    // The translator and the display options are locals installed by address. They stay in place
    // until the rasterizer's block has closed and are uninstalled before the function returns; the
    // early returns above come before either is installed.
    d3d::GlslShaderTranslator translator;
    d3d::SetShaderTranslator(&translator);
    d3d::AdapterProfile profile = d3d::DefaultAdapterProfile();
    std::string error;
    // The key has to be applied before the profile is copied into the adapter list below.
    d3d::ApplyProfileKey(profile, "hardware_tnl", "0", error);
    d3d::DisplayOptions options;
    options.backend = d3d::BackendKind::Gl;
    options.adapters = {profile};
    options.useEnvironment = false;
    d3d::SetDefaultDisplayOptions(&options);
    GEWindowSystem windows;
    GEWindow::SetWindowSystem(&windows);

    // The benchmark library may call this function several times while it settles the iteration
    // count, so the costly mesh is built once and kept for the whole program.
    static LargeTerrain* terrain = new LargeTerrain();
    {
        DX8Rasterizer rasterizer(UWideString("Direct3D"));
        GEWindow* window = nullptr;
        GETextureManager textures;
        FSPath* data = new FSPath();
        data->AddDirectory(FSFileSpec(UWideString((std::string(game) + "/Data/").c_str())), true);
        // Each later step runs only if the ones before it succeeded. A failure at any point leads
        // to the single skip message below, and the cleanup at the end of the block still runs.
        bool ready = rasterizer.Activate() == 0 && rasterizer.GetScreenCount() == 1;
        if (ready) {
            UWideString cls("bench"), title("bench");
            ready = rasterizer.GetScreen(0)->CreateAWindow(GE2DPoint(0.0f, 0.0f), kWidth, kHeight, cls, title, window, 1,
                                                           nullptr) == 0;
        }
        GEScreenParameters parameters;
        parameters.mFullScreen = false;
        ready = ready && rasterizer.Capture(&textures, window, parameters, 0) == 0 && rasterizer.ActivateScreen(0, 0) == 0;
        if (ready) {
            rasterizer.SetDataPath(data);
            ready = rasterizer.ReloadPixelAndVertexShaders(0, 0) == 0;
        }
        if (!ready) {
            state.SkipWithError("no OpenGL screen could be made");
        } else {
            ZVRegisterTechniques();
            ZVInitializeGraphics();
            ZVValidateTechniques(&rasterizer, 0, 100);
            GEMeshInterface* mi = terrain->mesh.GetInterfaceMap()->GetInterface(&rasterizer, 0);
            gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
            gMainViewport.SetFrontClippingDistance(1.0f);
            gMainViewport.SetRearClippingDistance(26.29f);
            gMainViewport.ComputePlanes();
            GETransformation camera;
            // The eye is 16 back from the target and 16 above it, which looks down at 45 degrees.
            camera.MakeLookAtTransform(GE3DPoint(240.0f, 224.0f, 16.0f), GE3DPoint(240.0f, 240.0f, 0.0f));
            // The camera is shared world state, so it is set under the write lock. The lock is
            // released before any frame is drawn, since the frame's copy step takes the world lock
            // itself.
            gWorld.GetLock()->WriteLock();
            gWorld.SetCameraTransformation(camera);
            gWorld.GetLock()->WriteUnlock();
            {
                TerrainGraphics graphics(&rasterizer, mi);
                gGraphicsThread = &graphics;
                ZVROTerrain layer;
                graphics.PostAddRenderObject(&layer);
                graphics.SynchronizeWithGraphicsThread(false);
                uint32_t now = 1000;
                ZVROUnitCopyingManager::RequestReset(); // takes the mesh interface up
                for (int i = 0; i < 3; ++i) { // the first frames build the visible terrain
                    // The clock is fixed and moved 16 per frame, whatever a frame really takes:
                    // the warm frames run at 1016, 1032 and 1048, and the first measured one at
                    // 1064.
                    TMFixTimeForTesting(true, now += 16);
                    graphics.RenderFrame(false, true);
                }
                for (auto _ : state) {
                    TMFixTimeForTesting(true, now += 16);
                    graphics.RenderFrame(false, true);
                }
                // kIsRate divides the frame count by the elapsed time, so 120 frames in 2 seconds
                // show as 60.
                state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
                state.counters["tiles"] = double(mi->GetVisibleTileCount());
                state.counters["rows"] = double(mi->GetVisibleRegion(0).mRows.size());
                // The layer is a local that is destroyed before graphics, so its removal is posted
                // and synchronized while it still exists. The global pointer is then cleared
                // before graphics goes out of scope.
                graphics.PostRemoveAllRenderObjects();
                graphics.SynchronizeWithGraphicsThread(false);
                graphics.StopThread();
                gGraphicsThread = nullptr;
            }
            TMFixTimeForTesting(false);
            mi->Dereference();
            // The mesh outlives this call but the rasterizer does not, so the interfaces made for
            // it are removed here and the next call gets a new one.
            terrain->mesh.GetInterfaceMap()->RemoveAllInterfaces();
            rasterizer.DeactivateScreen(0);
        }
        rasterizer.Deactivate();
        // The window is deleted only after the rasterizer that captured it is deactivated. If none
        // was created the pointer is still null, and the delete does nothing.
        delete window;
        data->Dereference();
    }
    d3d::SetDefaultDisplayOptions(nullptr);
    d3d::SetShaderTranslator(nullptr);
}
// Wall-clock time is used because llvmpipe draws on worker threads, whose work the main thread's
// processor time would not show.
BENCHMARK(BM_TerrainOnlyFramesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
