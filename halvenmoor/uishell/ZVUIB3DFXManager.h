#pragma once
// The effects of a menu scene: a manager of effect instances of its own per
// scene, with no map and no visible area to test (everything a scene shows
// is in view). The scene's services start effects in it; the scene's
// drawer advances it by the frame's elapsed time and draws its batches with
// the scene's camera. Effects never reach the simulation.

#include <cstdint>

#include "halvenmoor/effects/ZVEffectManagers.h"

class GERasterizer;
class ZVUIB3DScene;

class ZVUIB3DFXManager : public ZVFXManager {
public:
    ZVUIB3DFXManager();

    // Advances the scene's effects by the frame's time, builds the batches
    // and draws every layer with the scene's camera; the number of
    // instances drawn comes back.
    uint32_t DrawFrame(GERasterizer& rasterizer, unsigned long screen, const GETransformation& camera,
                       uint32_t elapsed);
    uint32_t GetSceneTime() const { return mTime; }
    // Quads and models drawn by the last frame.
    uint32_t GetLastQuadsDrawn() const { return mLastQuads; }

    // The manager of a scene, made on the first request; Remove drops it
    // with its effects. Callers hold the user-interface manager's locks.
    static ZVUIB3DFXManager* ForScene(const ZVUIB3DScene& scene, bool create);
    static void RemoveForScene(const ZVUIB3DScene& scene);
    static void RemoveAll();
    // The instances the scenes' managers drew in their last frames.
    static uint32_t GetDrawnByAllScenes();

private:
    uint32_t mTime = 0;
    uint32_t mLastQuads = 0;
};
