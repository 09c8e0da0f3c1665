#pragma once
// The menu scene's frame on a rasterizer: the render states of a scene
// frame, its clears and fog, the scene and model lighting (at most eight
// lights), the shadow pass, the stencilled reflection pass and the states
// given back at the end. The models themselves are painted by the unit
// techniques through a painter the graphics side installs.

#include <cstdint>
#include <functional>

#include "halvenmoor/uishell/ZVUIB3DScene.h"

class GERasterizer;
class GEModel;

// Paints one scene model (reflected: in the reflection pass) with the unit
// rendering techniques.
using ZVSceneModelPainter = std::function<void(ZVUIB3DScene& scene, const ZVUIB3DModel& model,
                                               GERasterizer& rasterizer, unsigned long screen, bool reflected)>;
// The shadow model of a model's current animation, or null.
using ZVSceneShadowModel = std::function<GEModel*(const ZVUIB3DModel& model)>;

class ZVUIB3DRasterizerDrawer : public ZVUIB3DSceneDrawer {
public:
    ZVUIB3DRasterizerDrawer(GERasterizer& rasterizer, unsigned long screen);
    void SetModelPainter(ZVSceneModelPainter painter) { mPainter = std::move(painter); }
    void SetShadowModel(ZVSceneShadowModel shadowModel) { mShadowModel = std::move(shadowModel); }

    void DrawBlack(ZVUIB3DScene& scene) override;
    void BeginFrame(ZVUIB3DScene& scene) override;
    void ApplyLighting(const ZVUIB3DLighting& lighting) override;
    void DrawModel(ZVUIB3DScene& scene, const ZVUIB3DModel& model) override;
    void QueueShadow(ZVUIB3DScene& scene, const ZVUIB3DModel& model, const ZVUIB3DShadow& shadow) override;
    void DrawShadows(const GEColor& color, float intensity) override;
    bool BeginReflections() override;
    void DrawReflection(ZVUIB3DScene& scene, const ZVUIB3DModel& model) override;
    void EndReflections(ZVUIB3DScene& scene) override;
    void DrawEffects(ZVUIB3DScene& scene, uint32_t elapsed) override;
    void EndFrame(ZVUIB3DScene& scene) override;

private:
    GERasterizer& mRasterizer;
    unsigned long mScreen;
    GEViewport mSavedViewport;
    ZVSceneModelPainter mPainter;
    ZVSceneShadowModel mShadowModel;
};

// Installs a drawer over the rasterizer for the UI screen (the graphics
// side's start-up); null removes it.
void ZVInstallSceneDrawer(GERasterizer* rasterizer, unsigned long screen);
ZVUIB3DRasterizerDrawer* ZVGetInstalledSceneDrawer();
