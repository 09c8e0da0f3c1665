// The menu scene's costs: one animation update (it allocates nothing) and
// loading the largest sample scene from its bytes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "halvenmoor/uishell/ZVAnimation.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/tests/ZVSceneFixture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

void AnimationUpdate(benchmark::State& state)
{
    // The descriptor is reference counted, so it is made with new and given up with Dereference at
    // the end, after the inner block has destroyed the animation that was handed it.
    auto* d = new RTSUnitDescriptor();
    d->mAnimationTiming[0].mFirstFrame = 0;
    // Frames 0 to 29 are thirty frames, so at 33 each one run of the animation spans 990 in the
    // unit of mFrameDuration.
    d->mAnimationTiming[0].mLastFrame = 29;
    d->mAnimationTiming[0].mFrameDuration = 33;
    d->mAnimationTiming[0].mLoops = 1;
    for (int i = 0; i < 4; ++i) {
        d->mParts[0].mOrbitals.emplace_back("orbital_ccw_90_", nullptr);
        d->mParts[0].mWheels.emplace_back(nullptr, 0.4f);
    }
    {
        ZVAnimation a(nullptr, nullptr);
        a.SetDescriptor(d);
        a.AllocatePartArrays();
        const float position[3] = {0, 0, 0};
        a.Play(0, position, 1.0f, ZVAnimation::kFirstFrame, false, false);
        bool finished = false;
        // The set-up, AllocatePartArrays and Play run once before this loop, so only Update is
        // timed; DoNotOptimize keeps its result in use, or the compiler could drop the call.
        for (auto _ : state) {
            benchmark::DoNotOptimize(a.Update(16, position, 1.0f, &finished));
        }
    }
    d->Dereference();
}
BENCHMARK(AnimationUpdate);

// The scene's source is read from the source tree, as the tests find it
// (CORVANE_SOURCE_DIR); without it, or when the scene does not load, the
// benchmark reports an error rather than timing an empty load.
void LoadMainMenuScene(benchmark::State& state)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    if (source == nullptr) {
        state.SkipWithError("CORVANE_SOURCE_DIR is not set (the source tree with data/ui/scenes)");
        return;
    }
    const std::string path = std::string(source) + "/data/ui/scenes/MainMenu.xml";
    // A file that cannot be opened puts nothing into the stream, so a missing scene and an empty
    // one both end at the check for empty bytes.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    if (bytes.empty()) {
        state.SkipWithError(("no scene in " + path).c_str());
        return;
    }
    ZVFakeSceneServices services;
    for (const char* tag : {"Eye", "Look", "EyeHigh", "Mill", "Cart", "CartGoal", "Ship", "Pond", "Sun", "Lamp",
                            "Chimney", "FogNear", "FogFar"}) {
        services.tagModels["Models\\MenuPoints"].emplace_back(tag, GE3DPoint(1, 2, 3));
    }
    services.descriptorOrbitals = {{"menu_windmill", 1}, {"menu_cart", 0}, {"menu_ship", 0}};
    services.effectNames = {"chimney_smoke", "pond_mist"};
    ZVSetSceneServices(&services);
    std::string failure;
    // The file was read before the loop, so each round times building the scene, loading and
    // unloading it, but no disk access.
    for (auto _ : state) {
        ZVUIB3DScene scene(1, UWideString("bench"), UILayoutUtility(), nullptr, 1, true);
        scene.LoadBackground();
        std::string error;
        const bool loaded = scene.LoadFromBytes(bytes.data(), bytes.size(), error);
        benchmark::DoNotOptimize(loaded);
        scene.UnloadBackground();
        // The first error text is kept and the loop runs to its end; the error is reported after
        // it.
        if (!loaded && failure.empty()) failure = "the scene did not load: " + error;
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    // The services are a local object, so the global pointer to them is cleared before they go out
    // of scope.
    ZVSetSceneServices(nullptr);
    ClearRecordedData();
}
BENCHMARK(LoadMainMenuScene)->Unit(benchmark::kMillisecond);

} // namespace
