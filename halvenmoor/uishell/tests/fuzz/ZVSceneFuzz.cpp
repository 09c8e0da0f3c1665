// Fuzz target over the menu scene reader: whatever the bytes, loading them
// as a scene file, drawing a few frames and unloading must neither crash
// nor leak, and every descriptor and effect class taken is given back.

#include <cstdint>
#include <cstdlib>

#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/tests/ZVSceneFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZVFakeSceneServices services;
    services.tagModels["Models\\menu_points.gmf"] = {{"Eye", GE3DPoint(0, -10, 3)}, {"Mill", GE3DPoint(2, 5, 0)},
                                                     {"Pond", GE3DPoint(0, 0, 0)}, {"Sun", GE3DPoint(5, 5, 20)}};
    services.descriptorOrbitals = {{"windmill", 1}, {"cart", 2}, {"ship", 0}};
    services.effectNames = {"chimney_smoke", "pond_mist"};
    ZVRecordingSceneDrawer drawer;
    ZVSetSceneServices(&services);
    ZVSetSceneDrawer(&drawer);
    {
        ZVUIB3DScene scene(1, UWideString("fuzz"), UILayoutUtility(), nullptr, 1, true);
        scene.LoadBackground();
        std::string error;
        scene.LoadFromBytes(data, size, error);
        for (uint32_t t = 1; t < 2000; t += 450) {
            scene.DrawBackground(GERectangle());
        }
        scene.UnloadBackground();
    }
    ClearRecordedData();
    ZVSetSceneServices(nullptr);
    ZVSetSceneDrawer(nullptr);
    if (services.liveDescriptors != 0 || !services.liveClasses.empty()) {
        std::abort();
    }
    return 0;
}
