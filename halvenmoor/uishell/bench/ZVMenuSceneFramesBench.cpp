// The main menu's scene, frames per second at 1024 x 768: the sample data's
// scene file, its tag points, models and descriptors as the kit built them,
// drawn through the scene drawer and the scene painter on the plain display
// plug-in over OpenGL (Mesa's llvmpipe under Xvfb), each frame shown. The
// scene's effects are named but not started (their own benchmarks time
// them). Skipped without a display or without the staged program folder
// (CORVANE_GAME_DIR).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DX8Rasterizer.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIB3DSceneDrawer.h"
#include "halvenmoor/uishell/ZVUIB3DScenePainter.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "platform/d3d/Display.h"

namespace {

constexpr unsigned long kWidth = 1024, kHeight = 768;

// The scene's files from the staged data folder.
class StagedSceneServices : public ZVUIB3DSceneServices {
public:
    // The model manager is held by reference, so it must outlive this object.
    StagedSceneServices(std::string data, GEModelManager& models) : mData(std::move(data)), mModels(models) {}

    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) override
    {
        // On failure the caller's bytes are left as they were; on success they are replaced, not
        // appended to. Binary mode keeps the bytes as they are on disk.
        std::ifstream in(Local(path), std::ios::binary);
        if (!in) return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    bool FileExists(const std::string& path) override { return std::filesystem::exists(Local(path)); }
    bool LoadTagPoints(const std::string& modelPath, ZVTagPointList& out) override
    {
        std::map<unsigned long, long> none;
        GEModel* m = mModels.LoadModel(UWideString(modelPath.c_str()), none, false);
        // The null check comes before out is cleared, so a model that does not load leaves the
        // caller's list untouched.
        if (m == nullptr) return false;
        out.clear();
        for (unsigned long t = 0; t < m->GetTagPointCount(); ++t)
            out.emplace_back(static_cast<const char*>(m->GetTagPointName(t)), m->GetTagPoint(t, 0));
        // The names and points are read out before this reference to the model is given back.
        m->Dereference();
        return true;
    }
    RTSUnitDescriptor* LoadUnitDescriptor(const std::string& name) override
    {
        // The name goes into the path as it stands, without the slash and case changes that Local
        // makes. A file that cannot be opened leaves bytes empty.
        std::ifstream in(mData + "/units/" + name + ".udf", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto* d = new RTSUnitDescriptor();
        // The empty check comes first, so LoadFromBytes is never handed an empty buffer; a result
        // other than 0 counts as failure. Either way the new descriptor is released here and the
        // caller gets null. On success the caller holds the reference and gives it back through
        // ReleaseUnitDescriptor.
        if (bytes.empty() || d->LoadFromBytes(bytes.data(), bytes.size()) != 0) {
            d->Dereference();
            return nullptr;
        }
        return d;
    }
    void ReleaseUnitDescriptor(RTSUnitDescriptor* d) override { d->Dereference(); }
    void GetModelPlacement(RTSUnitDescriptor&, GETransformation& placement, ZVTagPointList&) override
    {
        placement = GETransformation();
    }
    // All effect names share the address of one member as a non-null handle. Nothing here reads
    // through it, since starting and releasing effects do nothing.
    void* LoadEffectClass(const std::string&) override { return &mEffect; }
    void ReleaseEffectClass(void*) override {}
    void StartEffect(ZVUIB3DScene&, void*, const GE3DPoint&, float) override {}
    void RemoveAllEffects(ZVUIB3DScene&) override {}
    int32_t GetEffectiveShadowQuality() override { return 2; }
    bool GetRenderReflections() override { return true; }

private:
    // "User Interface\NAME" under the data folder, folders in lower case.
    std::string Local(const std::string& path) const
    {
        std::string local = path;
        // "User Interface\MainMenu.xml" becomes "user interface/MainMenu.xml": the backslashes
        // turn first, so that the last slash can be found, then only the part before it is put in
        // lower case. The file name keeps its case, which matters on a file system that tells
        // cases apart. A path without a folder is not lowered at all.
        std::replace(local.begin(), local.end(), '\\', '/');
        const size_t folder = local.rfind('/');
        if (folder != std::string::npos)
            std::transform(local.begin(), local.begin() + static_cast<std::ptrdiff_t>(folder), local.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return mData + "/" + local;
    }

    std::string mData;
    GEModelManager& mModels;
    int mEffect = 0;
};

void BM_MainMenuSceneFramesPerSecond(benchmark::State& state)
{
    const char* gameDir = std::getenv("CORVANE_GAME_DIR");
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // string, which the next check turns away.
    const std::string game = gameDir != nullptr ? gameDir : "";
    if (game.empty() || !std::filesystem::exists(game + "/data/user interface/MainMenu.xml")) {
        state.SkipWithError("the staged program folder (CORVANE_GAME_DIR) has no main-menu scene");
        return;
    }
    d3d::AdapterProfile profile = d3d::DefaultAdapterProfile();
    std::string error;
    d3d::ApplyProfileKey(profile, "hardware_tnl", "0", error);
    d3d::DisplayOptions options;
    options.backend = d3d::BackendKind::Gl;
    options.adapters = {profile};
    options.useEnvironment = false;
    // The display code is given a pointer to this local, so the options are set before the
    // rasterizer is built and cleared after the block that holds it has closed.
    d3d::SetDefaultDisplayOptions(&options);
    GEWindowSystem windows;
    GEWindow::SetWindowSystem(&windows);
    {
        DX8Rasterizer rasterizer(UWideString("Direct3D"));
        GEWindow* window = nullptr;
        GETextureManager textures;
        // These calls return 0 for success. Each later step is joined with &&, so after a failure
        // the rest are not tried: Capture needs the window and ActivateScreen needs the capture.
        bool ready = rasterizer.Activate() == 0 && rasterizer.GetScreenCount() == 1;
        if (ready) {
            UWideString cls("bench"), title("bench");
            ready = rasterizer.GetScreen(0)->CreateAWindow(GE2DPoint(0.0f, 0.0f), kWidth, kHeight, cls, title, window, 1,
                                                           nullptr) == 0;
        }
        GEScreenParameters parameters;
        parameters.mFullScreen = false;
        ready = ready && rasterizer.Capture(&textures, window, parameters, 0) == 0 && rasterizer.ActivateScreen(0, 0) == 0;
        if (!ready) {
            state.SkipWithError("no OpenGL screen could be made");
        } else {
            auto* path = new FSPath();
            path->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
            textures.SetTexturePath(path);
            auto models = std::make_unique<GEModelManager>(path);
            // The path is reference counted; this function gives up its own reference once both
            // managers have been handed it.
            path->Dereference();
            // The two global managers are swapped for local ones and put back after the scene is
            // gone, so the globals do not point at objects that have been destroyed.
            GEModelManager* savedModels = gModelManager;
            GETextureManager* savedTextures = gTextureManager;
            gModelManager = models.get();
            gTextureManager = &textures;
            StagedSceneServices services(game + "/data", *models);
            ZVSetSceneServices(&services);
            ZVOpenSceneModelPainter();
            ZVUIB3DRasterizerDrawer drawer(rasterizer, 0);
            drawer.SetModelPainter(ZVMakeSceneModelPainter());
            // Services, model painter and drawer are all in place before the scene is built. They
            // are taken down in the opposite order, after the inner block has destroyed the scene.
            ZVSetSceneDrawer(&drawer);
            {
                ZVUIB3DScene scene(1, UWideString("MainMenu"), UILayoutUtility(), nullptr, 0, true);
                // The scene's rectangle ends on the last pixel, 1023 by 767, while the drawing
                // call below is given the full 1024 by 768.
                scene.SetRectangle(GERectangle(0.0f, 0.0f, float(kWidth - 1), float(kHeight - 1)));
                scene.LoadBackground();
                uint32_t now = 1000;
                const unsigned long paintedBefore = ZVGetScenePaintCount();
                auto frame = [&] {
                    // The clock is set by hand and moved on by 33 for each frame, so the scene's
                    // time does not depend on how fast the machine draws. The warm-up frames see
                    // 1000, 1033 and 1066, and the first timed one 1099.
                    TMFixTimeForTesting(true, now);
                    now += 33;
                    rasterizer.BeginScene(0);
                    scene.DrawBackground(GERectangle(0.0f, 0.0f, float(kWidth), float(kHeight)));
                    rasterizer.EndScene(0);
                    rasterizer.ShowScene(0);
                };
                for (int i = 0; i < 3; ++i) frame(); // media load on first sight
                for (auto _ : state) frame();
                // A rate counter is divided by the elapsed time, so the iteration count comes out
                // as frames per second; UseRealTime below makes that wall-clock time.
                state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
                // The paint count was taken before the three warm-up frames, so they belong in the
                // divisor too: 100 timed frames make 103.
                const double frames = double(state.iterations()) + 3.0;
                state.counters["models_a_frame"] = double(ZVGetScenePaintCount() - paintedBefore) / frames;
                scene.UnloadBackground();
                // The real clock comes back before anything else in the program can run on the
                // fixed time.
                TMFixTimeForTesting(false);
            }
            ZVSetSceneDrawer(nullptr);
            ZVReleaseSceneModelPainter();
            ZVSetSceneServices(nullptr);
            gModelManager = savedModels;
            gTextureManager = savedTextures;
            // The models are destroyed while the screen is still active and only after the global
            // pointer to their manager has been put back.
            models.reset();
            rasterizer.DeactivateScreen(0);
        }
        rasterizer.Deactivate();
        // If no window was made the pointer is still null, and deleting null does nothing.
        delete window;
    }
    d3d::SetDefaultDisplayOptions(nullptr);
}
BENCHMARK(BM_MainMenuSceneFramesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
