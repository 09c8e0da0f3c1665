/*
 * Turns the steps of a menu scene's frame into rasterizer calls on one screen. BeginFrame saves
 * the screen's viewport and sets the states that models, shadows and effects are drawn under, and
 * EndFrame puts the viewport back, so the two go in pairs. Models are painted through an optional
 * callback; without it the frame still runs its states, clears and lighting. The installed drawer
 * is owned here while the scene code holds a plain pointer to it, so that pointer is cleared or
 * replaced whenever the drawer changes.
 */
#include "halvenmoor/uishell/ZVUIB3DSceneDrawer.h"

#include <memory>

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/ZVUIB3DFXManager.h"

// Keeps a reference, not a copy: the rasterizer must outlive the drawer, so null is installed
// before the rasterizer goes away.
ZVUIB3DRasterizerDrawer::ZVUIB3DRasterizerDrawer(GERasterizer& rasterizer, unsigned long screen)
    : mRasterizer(rasterizer), mScreen(screen)
{
}

// Goes through the form instead of the rasterizer and so needs no BeginFrame. A scene without a
// form or a manager draws nothing, since the window's size comes from the manager.
void ZVUIB3DRasterizerDrawer::DrawBlack(ZVUIB3DScene& scene)
{
    UIForm* form = scene.GetForm();
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    if (manager == nullptr) {
        return;
    }
    GERhombus black;
    black.SetRectangle(GERectangle(0.0f, 0.0f, static_cast<float>(manager->GetWindowWidth()),
                                   static_cast<float>(manager->GetWindowHeight())));
    black.SetColor(GEColor(0.0f, 0.0f, 0.0f));
    black.SetOpacity(1.0f);
    form->Draw(black, false);
}

void ZVUIB3DRasterizerDrawer::BeginFrame(ZVUIB3DScene& scene)
{
    GERasterizer& r = mRasterizer;
    const unsigned long s = mScreen;
    // There is one slot for the saved viewport, so a second BeginFrame before EndFrame would lose
    // the first.
    mSavedViewport = r.GetViewport(s);
    r.SetViewport(scene.GetViewport(), s);
    r.SetCulling(1);
    r.SetDithering(1, s);
    r.SetDrawStyle(0, s);
    r.SetShading(1, s);
    r.SetLighting(1, s);
    r.SetBlending(4, 5, s);
    r.SetSpecular(0, s);
    r.SetZBuffer(3, s);
    r.SetZCompare(2, s);
    r.SetAlphaTesting(1, s);
    r.SetAlphaTestingCompareState(5, s);
    r.SetShadingColorSource(0, s);
    r.SetPixelShader(0, s);
    r.SetVertexShader(0, s);
    r.SetStencilBufferState(0, s);
    // Runs even when the colour is not cleared: the scene then draws over what is on the screen,
    // but older depth values cannot hide its models. The reflection pass also starts from this
    // stencil value of 0.
    r.ClearDepthStencilBuffer(1.0f, 0, nullptr, s);
    if (scene.GetClearScreen()) {
        r.Clear(scene.GetClearColor(), nullptr, s);
    }
    if (scene.GetFogEnabled()) {
        r.SetFog(1, s);
        r.SetFogColor(scene.GetFogColor(), s);
        r.SetFogRange(scene.GetFogStart(), scene.GetFogEnd(), s);
        r.SetFogType(1, s);
    } else {
        r.SetFog(0, s);
    }
}

void ZVUIB3DRasterizerDrawer::ApplyLighting(const ZVUIB3DLighting& lighting)
{
    // Used for the scene's lighting and for a model's own, so the lights set before are dropped
    // first; otherwise they would add up. With ten lights in the list, i runs from 0 to 7 and the
    // last two are left out.
    mRasterizer.RemoveAllLights(mScreen);
    mRasterizer.SetLighting(1, mScreen);
    for (size_t i = 0; i < lighting.GetUsedLightCount(); ++i) {
        GELight light = lighting.mLights[i];
        unsigned long slot = 0;
        mRasterizer.AddLight(light, mScreen, slot);
    }
    mRasterizer.SetAmbientColor(lighting.mAmbientColor, mScreen);
    mRasterizer.SetAmbientIntensity(lighting.mAmbientIntensity, mScreen);
}

void ZVUIB3DRasterizerDrawer::DrawModel(ZVUIB3DScene& scene, const ZVUIB3DModel& model)
{
    // The mode stays on the rasterizer after the call, so each model sets its own and none
    // inherits that of the model before it.
    mRasterizer.SetZBuffer(model.mZBufferMode, mScreen);
    if (mPainter) {
        mPainter(scene, model, mRasterizer, mScreen, false);
    }
}

void ZVUIB3DRasterizerDrawer::QueueShadow(ZVUIB3DScene&, const ZVUIB3DModel& model, const ZVUIB3DShadow& shadow)
{
    GEModel* shadowModel = mShadowModel ? mShadowModel(model) : nullptr;
    mRasterizer.QueueShadow(shadowModel, shadow.mColor, shadow.mDirection, shadow.mIntensity, shadow.mScale, mScreen,
                            shadow.mCache, nullptr);
}

void ZVUIB3DRasterizerDrawer::DrawShadows(const GEColor& color, float intensity)
{
    mRasterizer.DrawShadows(color, intensity, mScreen, true);
}

bool ZVUIB3DRasterizerDrawer::BeginReflections()
{
    // Tested before any state is touched, so a false return leaves nothing to undo.
    if (!mRasterizer.GetCanStencilBuffer(mScreen)) {
        return false;
    }
    GERasterizer& r = mRasterizer;
    const unsigned long s = mScreen;
    r.SetStencilBufferState(1, s);
    // 127 covers the low seven bits, for comparing and for writing alike; the top bit of the
    // stencil value is neither looked at nor changed.
    r.SetStencilBufferValueMask(127, s);
    r.SetStencilBufferValueWriteMask(127, s);
    r.SetStencilBufferCompareState(3, s);
    r.SetStencilBufferOperationFail(0, s);
    r.SetStencilBufferOperationZFail(0, s);
    // The painter mirrors a reflected model by scaling z with -1, which reverses the winding of
    // its triangles, hence another culling mode than BeginFrame's.
    r.SetCulling(2);
    r.SetFog(0, s);
    // Full white ambient light and no lights: reflections do not depend on the scene's lighting.
    // EndReflections does not bring the lights back, so anything lit that follows needs
    // ApplyLighting again.
    r.SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), s);
    r.SetAmbientIntensity(1.0f, s);
    r.RemoveAllLights(s);
    return true;
}

void ZVUIB3DRasterizerDrawer::DrawReflection(ZVUIB3DScene& scene, const ZVUIB3DModel& model)
{
    if (mPainter) {
        mPainter(scene, model, mRasterizer, mScreen, true);
    }
}

void ZVUIB3DRasterizerDrawer::EndReflections(ZVUIB3DScene& scene)
{
    mRasterizer.SetStencilBufferState(0, mScreen);
    mRasterizer.SetZCompare(2, mScreen);
    mRasterizer.SetCulling(1);
    // The scene's own fog state: a fogless scene's effects stay unfogged.
    mRasterizer.SetFog(scene.GetFogEnabled() ? 1 : 0, mScreen);
}

void ZVUIB3DRasterizerDrawer::DrawEffects(ZVUIB3DScene& scene, uint32_t elapsed)
{
    // False only looks the manager up; StartEffect passes true. A scene that has no manager draws
    // no effects.
    if (ZVUIB3DFXManager* effects = ZVUIB3DFXManager::ForScene(scene, false)) {
        effects->DrawFrame(mRasterizer, mScreen, scene.GetViewport().GetCamera(), elapsed);
    }
}

void ZVUIB3DRasterizerDrawer::EndFrame(ZVUIB3DScene&)
{
    GERasterizer& r = mRasterizer;
    const unsigned long s = mScreen;
    // Only the viewport returns to what it was before the frame. The states below get fixed
    // values, whatever they held earlier.
    r.SetViewport(mSavedViewport, s);
    r.SetFog(0, s);
    r.SetShadingColorSource(1, s);
    r.SetStencilBufferState(0, s);
    r.SetLighting(0, s);
    r.SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), s);
    r.SetAmbientIntensity(1.0f, s);
    r.SetAlphaTestingRefValue(0.0f, s);
    r.SetZBuffer(0, s);
    r.SetCulling(0);
    r.SetPixelShader(0, s);
    r.SetVertexShader(0, s);
    r.SetSpecular(0, s);
    r.SetBlending(4, 5, s);
    r.RemoveAllLights(s);
}

namespace {
std::unique_ptr<ZVUIB3DRasterizerDrawer> gInstalledDrawer;
}

void ZVInstallSceneDrawer(GERasterizer* rasterizer, unsigned long screen)
{
    if (rasterizer == nullptr) {
        // A drawer that someone else has set stays in place. Our own is taken out of the scene
        // code before the reset below destroys it.
        if (ZVGetSceneDrawer() == gInstalledDrawer.get()) {
            ZVSetSceneDrawer(nullptr);
        }
        gInstalledDrawer.reset();
        return;
    }
    // The assignment destroys the drawer installed before, so this must not run during a frame.
    // The new one starts without a painter or shadow callback; both have to be set again.
    gInstalledDrawer = std::make_unique<ZVUIB3DRasterizerDrawer>(*rasterizer, screen);
    ZVSetSceneDrawer(gInstalledDrawer.get());
}

ZVUIB3DRasterizerDrawer* ZVGetInstalledSceneDrawer()
{
    return gInstalledDrawer.get();
}
