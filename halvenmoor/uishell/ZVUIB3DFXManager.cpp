/*
 * Keeps one effect manager per menu scene in a registry guarded by its own mutex, and lets a
 * manager advance and draw its scene's effects. DrawFrame updates the instances first, then builds
 * the batches, then draws the layers in a fixed order. The registry owns the managers, so a
 * pointer from ForScene ends with RemoveForScene or RemoveAll.
 */
#include "halvenmoor/uishell/ZVUIB3DFXManager.h"

#include <map>
#include <memory>
#include <mutex>

#include "halvenmoor/effects/RTSEffectDrawing.h"

namespace {

struct Registry {
    std::mutex mLock;
    // Keyed by address: an entry left behind by a destroyed scene would be handed to a new scene
    // at the same address.
    std::map<const ZVUIB3DScene*, std::unique_ptr<ZVUIB3DFXManager>> mManagers;
};

Registry& Scenes()
{
    static Registry registry;
    return registry;
}

// The layers in the order the game draws them.
constexpr uint32_t kLayerOrder[] = {0, 1, 2, 6, 3, 7, 4, 5};

} // namespace

ZVUIB3DFXManager::ZVUIB3DFXManager()
{
    // An empty rectangle tests nothing: every tile is in view.
    SetVisibleArea(0, 0, 0, 0);
    SetLimitEnabled(false);
}

uint32_t ZVUIB3DFXManager::DrawFrame(GERasterizer& rasterizer, unsigned long screen, const GETransformation& camera,
                                     uint32_t elapsed)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mTime += elapsed;
    UpdateEffectInstances(static_cast<float>(elapsed), mTime);
    BuildDrawSets();
    RTSEffectRasterizerDrawer drawer(rasterizer, screen);
    drawer.SetView(camera);
    for (uint32_t layer : kLayerOrder) DrawLayer(layer, drawer);
    mLastQuads = drawer.GetQuadsDrawn() + drawer.GetModelsDrawn();
    return GetDrawnCount();
}

ZVUIB3DFXManager* ZVUIB3DFXManager::ForScene(const ZVUIB3DScene& scene, bool create)
{
    Registry& r = Scenes();
    std::lock_guard<std::mutex> lock(r.mLock);
    auto it = r.mManagers.find(&scene);
    if (it != r.mManagers.end()) return it->second.get();
    if (!create) return nullptr;
    return (r.mManagers[&scene] = std::make_unique<ZVUIB3DFXManager>()).get();
}

void ZVUIB3DFXManager::RemoveForScene(const ZVUIB3DScene& scene)
{
    // Declared outside the lock's block, so the manager and its effects are destroyed after the
    // registry is unlocked.
    std::unique_ptr<ZVUIB3DFXManager> gone;
    {
        Registry& r = Scenes();
        std::lock_guard<std::mutex> lock(r.mLock);
        auto it = r.mManagers.find(&scene);
        if (it == r.mManagers.end()) return;
        gone = std::move(it->second);
        r.mManagers.erase(it);
    }
}

void ZVUIB3DFXManager::RemoveAll()
{
    // Declared before the lock and therefore destroyed after it: the managers go once the mutex is
    // free.
    std::map<const ZVUIB3DScene*, std::unique_ptr<ZVUIB3DFXManager>> gone;
    Registry& r = Scenes();
    std::lock_guard<std::mutex> lock(r.mLock);
    gone.swap(r.mManagers);
}

uint32_t ZVUIB3DFXManager::GetDrawnByAllScenes()
{
    Registry& r = Scenes();
    std::lock_guard<std::mutex> lock(r.mLock);
    uint32_t drawn = 0;
    for (const auto& [scene, manager] : r.mManagers) drawn += manager->GetLastQuadsDrawn();
    return drawn;
}
