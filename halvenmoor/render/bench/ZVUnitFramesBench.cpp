// Unit-layer frames per second at 1024 x 768: 200 selected, animated
// villagers with their circles and bars and 300 oaks, drawn by the unit
// layer through the game's techniques and shader files on the plain display
// plug-in over OpenGL (Mesa's llvmpipe under Xvfb), each frame shown. Run at
// graphics quality 33 (hidden-unit silhouettes) and 66 (none) side by side;
// "layer_ms" is the CPU time of the layer's copy step and drawing a frame.
// The second benchmark draws the same scene at quality 33 with the
// volumetric shadow layer ("Shadow Quality" 3: every villager casts a
// shadow volume) and the water layer's mirror images (reflections on, a
// pool of water over the near half of the view, marked in the stencil as
// the water technique marks it) beside the same frames without them (arg
// 0); "layers_ms" is the CPU time of the two layers' passes a frame, the
// display plug-in's work on this thread included.
// Skipped without a display or without the staged program folder
// (CORVANE_GAME_DIR).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DX8Rasterizer.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEInterfaceManager.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/graphics/GEWindow.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVROVolumetricShadows.h"
#include "halvenmoor/render/ZVROWater.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/render/ZVUnitMediaLibrary.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "platform/d3d/Display.h"
#include "platform/d3d/GlslShaderTranslator.h"

namespace {

// The shared size of the window, the viewport and the frame facts given to the unit layer, so the
// three agree.
constexpr unsigned long kWidth = 1024, kHeight = 768;
constexpr size_t kUnits = 200, kTrees = 300;

// Returns a descriptor whose reference the caller must release with Dereference, or null. A file
// that can't be opened reads as no bytes, so a missing file, an empty one and one that
// LoadFromBytes refuses all end the same way, with the new object released here.
RTSUnitDescriptor* LoadDescriptor(const std::string& game, const std::string& name)
{
    std::ifstream in(game + "/data/units/" + name + ".udf", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* d = new RTSUnitDescriptor();
    if (bytes.empty() || d->LoadFromBytes(bytes.data(), bytes.size()) != 0) {
        d->Dereference();
        return nullptr;
    }
    return d;
}

// A square of water from (x0, y0) to (x1, y1) at height 0.
GEModel* WaterPlane(GEModelManager& manager, float x0, float y0, float x1, float y1)
{
    GEModel* m = manager.CreateModel(2, 4, 4, 1, 0, 1, 0, "water");
    m->GetMaterial(0)->SetVertexRangeLength(4);
    m->GetMaterial(0)->SetPolygonRangeLength(2, 0);
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from corner 0 to corner 2. The corner
    // table below runs round the square in order; swapping two of its entries would fold the
    // square over itself.
    m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 1, 2);
    m->GetPolygonIndexArray(0)->SetVertexIndices(1, 0, 2, 3);
    const float c[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (unsigned long v = 0; v < 4; ++v) {
        m->SetPoint(v, GE3DPoint(c[v][0], c[v][1], 0.0f));
        m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
        m->GetVertexData()->SetPackedColor(v, 0xFF204060u);
    }
    return m;
}

// The ground's depth, and the water's pixels marked with the water stencil,
// both without colour, as the terrain and the water technique's
// stencil-only pass leave them.
void MarkGround(GERasterizer& r, GEModel* plane, bool water)
{
    // Lighting, shaders and texture are switched off first because the frame before may have left
    // its own set, and this draw is only meant to lay down depth and stencil.
    r.SetLighting(0, 0);
    r.SetVertexShader(0, 0);
    r.SetPixelShader(0, 0);
    r.SetTexture(nullptr, 0);
    r.SetCulling(0);
    r.SetBlending(0, 1, 0);
    r.SetZBuffer(3, 0);
    r.SetZCompare(2, 0);
    // The ground is drawn with the stencil off and the water with it on, so only the water's
    // pixels take the reference value. The write mask 0x7F keeps the draw to the low seven bits of
    // the stencil.
    r.SetStencilBufferState(water ? 1 : 0, 0);
    r.SetStencilBufferValueMask(0x7F, 0);
    r.SetStencilBufferValueWriteMask(0x7F, 0);
    r.SetStencilBufferValueReference(ZVROWater::kWaterStencil, 0);
    r.SetStencilBufferCompareState(7, 0);
    r.SetStencilBufferOperationPass(2, 0);
    r.Draw(plane, 0, true, nullptr);
    // Puts the stencil pass operation, the stencil and the blending back so the units drawn next
    // don't mark pixels or lose their colour. The other states set above stay as they are.
    r.SetStencilBufferOperationPass(0, 0);
    r.SetStencilBufferState(0, 0);
    r.SetBlending(1, 0, 0);
}

// The body of both benchmarks. It points several program-wide hooks (display options, shader
// translator, unit media, layer services, frame facts) at local objects, so these must be cleared
// again before the locals go. Every early exit or skip comes before the timed loop, and once setup
// has begun a failure runs on to the shared clean-up at the end instead of returning.
void RunUnitFrames(benchmark::State& state, uint32_t quality, bool layers)
{
    const char* gameDir = std::getenv("CORVANE_GAME_DIR");
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // name, which the next test turns into a skip.
    const std::string game = gameDir != nullptr ? gameDir : "";
    // Checks one file under "data" and one under "Data". Where file names are case-sensitive these
    // are two folders, and both must be there.
    if (game.empty() || !std::filesystem::exists(game + "/data/units/villager.udf") ||
        !std::filesystem::exists(game + "/Data/Vertex Shaders/DX8/Model.vsh")) {
        state.SkipWithError("the staged program folder (CORVANE_GAME_DIR) has no sample units or shader files");
        return;
    }
    // The translator, and the options below, are handed over by address. They are declared outside
    // the inner block so that they outlive the rasterizer.
    d3d::GlslShaderTranslator translator;
    d3d::SetShaderTranslator(&translator);
    d3d::AdapterProfile profile = d3d::DefaultAdapterProfile();
    std::string error;
    d3d::ApplyProfileKey(profile, "hardware_tnl", "0", error);
    d3d::DisplayOptions options;
    options.backend = d3d::BackendKind::Gl;
    options.adapters = {profile};
    options.useEnvironment = false;
    d3d::SetDefaultDisplayOptions(&options);
    GEWindowSystem windows;
    GEWindow::SetWindowSystem(&windows);
    {
        // The rasterizer lives in a block of its own, so it is destroyed before the display
        // options and the translator are withdrawn at the end.
        DX8Rasterizer rasterizer(UWideString("Direct3D"));
        GEWindow* window = nullptr;
        GETextureManager textures;
        FSPath* data = new FSPath();
        data->AddDirectory(FSFileSpec(UWideString((game + "/Data/").c_str())), true);
        // Each step of the setup runs only if the ones before it worked, as GetScreen(0) needs an
        // active rasterizer with a screen. A failure leaves both descriptors null, which leads to
        // the one skip message below.
        bool ready = rasterizer.Activate() == 0 && rasterizer.GetScreenCount() == 1;
        if (ready) {
            UWideString cls("bench"), title("bench");
            ready = rasterizer.GetScreen(0)->CreateAWindow(GE2DPoint(0.0f, 0.0f), kWidth, kHeight, cls, title, window, 1,
                                                           nullptr) == 0;
        }
        GEScreenParameters parameters;
        parameters.mFullScreen = false;
        parameters.mLockableBackBuffer = true; // one frame is read back
        ready = ready && rasterizer.Capture(&textures, window, parameters, 0) == 0 && rasterizer.ActivateScreen(0, 0) == 0;
        if (ready) {
            rasterizer.SetDataPath(data);
            // The data path is set and the shaders are registered before the reload, which turns
            // the registered shaders and their files into device shaders.
            RTSRegisterVertexShaders();
            RTSRegisterPixelShaders();
            ready = rasterizer.ReloadPixelAndVertexShaders(0, 0) == 0;
        }
        RTSUnitDescriptor* villager = ready ? LoadDescriptor(game, "villager") : nullptr;
        RTSUnitDescriptor* oak = ready ? LoadDescriptor(game, "oak_tree") : nullptr;
        if (villager == nullptr || oak == nullptr) {
            state.SkipWithError("no OpenGL screen could be made, or the sample units do not load");
        } else {
            auto* models = new FSPath();
            models->AddDirectory(FSFileSpec(UWideString((game + "/data/models/").c_str())), true);
            auto manager = std::make_unique<GEModelManager>(models);
            models->Dereference();
            ZVUnitMediaLoaders loaders;
            // The loader looks the manager up through this reference at each call, so the library
            // must be gone before the manager is reset.
            loaders.mModels = [&manager] { return manager.get(); };
            auto library = std::make_unique<ZVUnitMediaLibrary>(loaders);
            RTSUnitTechnique::sMedia = library.get();
            GETechniqueManager techniques;
            // The order matters: techniques are registered, then validated for this device, and
            // only then is the table built for the given quality. The RTSGetUnitTechnique calls
            // below read that table, so the units can be set up only after it.
            RTSRegisterTechniques(&techniques);
            techniques.ValidateTechniques(&rasterizer, 0);
            RTSBuildUnitTechniqueTable(techniques, &rasterizer, 0, quality);

            GEViewport viewport;
            viewport.SetViewRectangle(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
            viewport.SetFieldOfView(1.0f);
            viewport.SetFrontClippingDistance(1.0f);
            viewport.SetRearClippingDistance(200.0f);
            GETransformation camera;
            // The eye is 22 back from and 18 above the origin, about 28.4 away (the root of 484 +
            // 324), so the whole scene lies well between the clipping distances 1 and 200.
            camera.MakeLookAtTransform(GE3DPoint(0.0f, -22.0f, 18.0f), GE3DPoint(0.0f, 0.0f, 0.0f));
            viewport.SetCamera(camera);
            // The same view goes to this global here and to the rasterizer in each frame, so code
            // using either one sees the same camera.
            gFrameViewport = viewport;

            ZVUnitLayerServices& services = ZVGetUnitLayerServices();
            // Starts from default services, so nothing set by an earlier run in this process
            // carries over.
            services = ZVUnitLayerServices();
            services.mRasterizer = &rasterizer;
            RTSEnvironment environment;
            RTSEnvironmentLightSetting& sun = environment.mLights[RTSEnvironment::kShadowLight];
            sun.mElevation = 50.0f;
            // The direction is derived from the angles, so it is computed after the elevation has
            // been set.
            sun.ComputeDirection();
            sun.mLightIntensity = 0.5f;
            sun.mLightColor = GEColor(0.0f, 0.0f, 0.0f); // the shadow's colour
            services.mEnvironment = &environment;
            services.mRenderReflections = layers;
            GEModel* ground = WaterPlane(*manager, -40.0f, -40.0f, 40.0f, 40.0f);
            // The pool spans y from -12 to -3 and the villagers' rows start at y = -6, so the
            // first three rows (60 villagers) stand inside it and the fourth stands on its far
            // edge.
            GEModel* water = WaterPlane(*manager, -12.0f, -12.0f, 12.0f, -3.0f);
            ZVROVolumetricShadows shadows;
            // The quality is captured by value, and must match the one the technique table was
            // built for.
            ZVROUnits::sFrameFacts = [quality](ZVUnitFrameFacts& f) {
                f.mQuality = quality;
                f.mScreenWidth = kWidth;
                f.mScreenHeight = kHeight;
            };
            ZVROUnits::LoadStaticResources(*manager);
            ZVROUnits::PrepareSharedVertexBuffers(true);
            // The depth lists must exist before the first frame, which inserts into
            // gReflectionList when the extra layers are on.
            ZVCreateDepthLists();
            rasterizer.SetAlphaTestingCompareState(5, 0);

            // Villagers in a 20 x 10 block, oaks in a 20 x 15 grove behind
            // and among them; every villager selected.
            ZVRenderObject::ZVROUnit* units = ZVGetUnitRecords();
            // Sized once and not resized afterwards, because the buckets keep the addresses of its
            // elements during a frame.
            std::vector<RTSUnitParameters> trees(kTrees);
            for (size_t i = 0; i < kUnits; ++i) {
                ZVRenderObject::ZVROUnit& r = units[i];
                // The records and their overlay copies are shared tables that outlive a run, so
                // each entry is reset before it is filled. Entry i of one belongs to entry i of
                // the other.
                r = ZVRenderObject::ZVROUnit();
                r.mDescriptor = villager;
                r.mModelScale = 1.0f;
                r.mOwnerIndex = 1 + uint32_t(i % 4);
                r.mPlayerColor = GEColor(0.2f, 0.3f, 0.9f);
                r.mSelectionRadius = 0.42f;
                // The bar's share goes round in four steps, 0.25, 0.5, 0.75 and 1.0. For i = 2 it
                // is 0.25 + 0.75 * 2 / 3 = 0.75.
                r.mBars.assign(1, 0.25f + 0.75f * float(i % 4) / 3.0f);
                r.mFootprint = 1;
                // Integer division gives the row. Unit 37 is in column 17 of row 1, at (7.5, -5).
                r.mTransformation.SetPosition(-9.5f + float(i % 20), -6.0f + float(i / 20), 0.0f);
                r.mTechniques = {RTSGetUnitTechnique(RTSUnitTechnique::kNormalUnit)};
                ZVGetUnitOverlayCopies()[i] = ZVRecordOverlayCopy();
                ZVGetUnitOverlayCopies()[i].mSilhouette = true;
                ZVGetUnitOverlayCopies()[i].mCircle = 2;
                ZVGetUnitOverlayCopies()[i].mHasGroundZ = true;
                ZVGetUnitOverlayCopies()[i].mTagPoint = GE3DPoint(0.0f, 0.0f, 0.9f);
            }
            for (size_t i = 0; i < kTrees; ++i) {
                RTSUnitParameters& t = trees[i];
                t.mDescriptor = oak;
                t.mModelScale = 1.0f;
                // Fifteen rows 0.8 apart: the last oak, i = 299, stands at (9.2, 5.7), behind the
                // villagers' last row at y = 3.
                t.mTransformation.SetPosition(-9.8f + float(i % 20), -5.5f + 0.8f * float(i / 20), 0.0f);
                t.mTechniques = {RTSGetUnitTechnique(RTSUnitTechnique::kNormalTree)};
            }
            uint32_t now = 1000;
            double layerSeconds = 0.0, layersSeconds = 0.0;
            ZVROUnits layer;
            double drawnShare = 0.0;
            // Runs one whole frame: queue the objects, clear, lay down ground and water, draw the
            // units, draw the optional layers, draw the units' second pass, show. "timed" adds its
            // times to the sums, "read" measures the picture.
            auto frame = [&](bool timed, bool read = false) {
                now += 16;
                ZVFrameRecordVectors& vectors = ZVGetFrameRecordVectors();
                vectors.Clear();
                // This clock runs from the queueing of the objects to the end of the second pass,
                // so filling the buckets, the clears and MarkGround count towards layer_ms too.
                // Ending, reading back and showing the frame don't.
                const auto start = std::chrono::steady_clock::now();
                for (size_t i = 0; i < kUnits; ++i) {
                    ZVRenderObject::ZVROUnit& r = units[i];
                    // The offset of 37 per unit puts the villagers' clocks out of step with each
                    // other.
                    r.mFrameTime = now + uint32_t(i) * 37;
                    // The model frame moves on every 100 units of time, about every six frames,
                    // and differs along a row. With now = 1032 and i = 3 it is (10 + 3) % 10 = 3.
                    r.mCurrentFrame = (now / 100 + i) % 10;
                    // The depth grows by one with each row away from the camera, from 10 to 19.
                    ZVAddToTechniqueBucket(kzvBucketOpaque, nullptr, &r, 10.0f + float(i / 20), now);
                    vectors.mSelected.push_back(&r);
                    if (layers) {
                        ZVAddToTechniqueBucket(kzvBucketShadowVolume, nullptr, &r, 10.0f + float(i / 20), now);
                        gReflectionList->Insert(&r, 10.0f + float(i / 20));
                    }
                }
                for (RTSUnitParameters& t : trees) {
                    t.mFrameTime = now;
                    // Restarting the highlight in each frame keeps its age at zero, so the trees
                    // look the same however long the benchmark runs.
                    t.mHighlightStartTime = now;
                    ZVAddToTechniqueBucket(kzvBucketTrees, nullptr, &t, 12.0f, now);
                }
                rasterizer.BeginScene(0);
                rasterizer.SetViewport(viewport, 0);
                rasterizer.Clear(GEColor(0.3f, 0.5f, 0.2f), nullptr, 0);
                // Depth and stencil are cleared before MarkGround, which has to write into a fresh
                // buffer. The units come after it, so that they meet the ground's depth.
                rasterizer.ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
                MarkGround(rasterizer, ground, false);
                MarkGround(rasterizer, water, true);
                layer.CopyData();
                layer.Render();
                // The optional layers run between the unit layer's two passes. Their time is taken
                // separately and subtracted from the outer span below, so it isn't counted twice.
                const auto layersStart = std::chrono::steady_clock::now();
                if (layers) {
                    shadows.CopyData();
                    shadows.Render();
                    // Calls the reflection pass by itself, relying on the stencil that MarkGround
                    // left in place of the water layer's own drawing.
                    ZVROWater::RenderReflections(rasterizer, 0);
                }
                const auto layersEnd = std::chrono::steady_clock::now();
                layer.RenderSecondPass();
                const auto end = std::chrono::steady_clock::now();
                rasterizer.EndScene(0);
                // Read before ShowScene, while the back buffer still holds this frame.
                if (read) {
                    // The share of the picture the units and trees cover
                    // (anything but the cleared green).
                    std::vector<uint8_t> pixels;
                    unsigned long w = 0, h = 0;
                    size_t drawn = 0;
                    // The bytes are compared in blue, green, red order with the clear colour (0.3,
                    // 0.5, 0.2) times 255, rounded to 77, 128 and 51. A difference of up to 2 in a
                    // channel still counts as background.
                    if (rasterizer.ReadBackBuffer(0, pixels, w, h) == 0)
                        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
                            drawn += (std::abs(pixels[i] - 51) > 2 || std::abs(pixels[i + 1] - 128) > 2 ||
                                      std::abs(pixels[i + 2] - 77) > 2)
                                         ? 1
                                         : 0;
                    drawnShare = pixels.empty() ? 0.0 : double(drawn) / double(pixels.size() / 4);
                }
                // Showing the frame is outside layer_ms but inside the loop's wall-clock time, so
                // it does count in fps.
                rasterizer.ShowScene(0);
                // The objects were queued with the time now, and the next frame queues them all
                // again, so this frame's entries have to go first. The reflection list is emptied
                // for the same reason.
                ZVPruneTechniqueBuckets(now + 1);
                if (gReflectionList != nullptr) gReflectionList->Clear();
                if (timed) {
                    const double passes = std::chrono::duration<double>(layersEnd - layersStart).count();
                    layerSeconds += std::chrono::duration<double>(end - start).count() - passes;
                    layersSeconds += passes;
                }
            };
            // Only the third of these untimed frames is read back, so the slow read stays out of
            // the measurements.
            for (int i = 0; i < 3; ++i) frame(false, i == 2); // media load on first sight
            for (auto _ : state) frame(true);
            // A rate counter is divided by the elapsed time, which is wall-clock time here because
            // of UseRealTime.
            state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
            // The sum is in seconds: 0.5 s over 250 frames gives 2 ms. The test avoids dividing by
            // zero when no frame was run.
            state.counters["layer_ms"] = state.iterations() > 0 ? 1000.0 * layerSeconds / double(state.iterations()) : 0.0;
            state.counters["silhouettes"] = layer.GetMarking() ? 1.0 : 0.0;
            state.counters["drawn_share"] = drawnShare;
            if (layers)
                state.counters["layers_ms"] =
                    state.iterations() > 0 ? 1000.0 * layersSeconds / double(state.iterations()) : 0.0;

            // The record vectors and buckets hold plain pointers to the units and trees, so they
            // are emptied before the trees go out of scope.
            ZVGetFrameRecordVectors().Clear();
            ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
            ZVDeleteDepthLists();
            ZVROUnits::ReleaseSharedVertexBuffers();
            ZVROUnits::FreeStaticResources();
            ZVROUnits::sFrameFacts = nullptr;
            services = ZVUnitLayerServices();
            RTSUnitTechnique::sMedia = nullptr;
            // The library goes before the manager its loader refers to, and after sMedia has
            // stopped pointing at it.
            library.reset();
            for (GEModel* plane : {ground, water}) {
                // The planes give up their interfaces while the screen is still active, and are
                // released before the manager that made them.
                plane->GetInterfaceMap()->RemoveAllInterfaces();
                plane->Dereference();
            }
            manager.reset();
            rasterizer.DeactivateScreen(0);
        }
        // Outside the else branch, because one descriptor may have loaded when the other did not.
        if (villager != nullptr) villager->Dereference();
        if (oak != nullptr) oak->Dereference();
        rasterizer.Deactivate();
        // The rasterizer captured this window, so it is deactivated first. If no window was made
        // the pointer is null and the delete does nothing.
        delete window;
        data->Dereference();
    }
    d3d::SetDefaultDisplayOptions(nullptr);
    d3d::SetShaderTranslator(nullptr);
}
void BM_UnitLayerFramesPerSecond(benchmark::State& state) { RunUnitFrames(state, uint32_t(state.range(0)), false); }
// Wall-clock time is used because the software renderer can draw on threads of its own, whose work
// this thread's CPU time would miss.
BENCHMARK(BM_UnitLayerFramesPerSecond)->Arg(33)->Arg(66)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The quality stays at 33 for both arguments, so the two results differ only by the shadow and
// reflection work.
void BM_UnitFramesWithShadowsAndReflections(benchmark::State& state) { RunUnitFrames(state, 33, state.range(0) != 0); }
BENCHMARK(BM_UnitFramesWithShadowsAndReflections)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace
