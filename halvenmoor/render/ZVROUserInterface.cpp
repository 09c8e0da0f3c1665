/*
 * Draws the interface layer from data gathered in an earlier copy step. CopyData asks the game for
 * its view through sGameView, keeps three flags in the object and places the shared minimap
 * viewport and camera, so it has to run before Render. Render switches to a flat, unlit state,
 * darkens the scene for a fade, then draws the interface polygons and the minimap effects.
 * RenderSecondPass follows with the text and the manager's own effects.
 */
#include "halvenmoor/render/ZVROUserInterface.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/ui/UIManager.h"

std::function<void(ZVUIGameView&)> ZVROUserInterface::sGameView;
std::function<void(uint32_t, GERasterizer&, const GETransformation&, unsigned long)> ZVROUserInterface::sDrawEffects;
std::atomic<float> ZVROUserInterface::sSceneBrightness{1.0f};
std::atomic<float> ZVROUserInterface::sBrightnessSetting{1.0f};
GETransformation ZVROUserInterface::sMiniMapCamera;
GEViewport ZVROUserInterface::sMiniMapViewport;
GEViewport ZVROUserInterface::sScreenViewport;

namespace {

GERectangle MakeRectangle(float left, float top, float right, float bottom)
{
    return GERectangle(left, top, right, bottom);
}

} // namespace

// The manager is borrowed, not owned, and may be null. Only the lens settings are fixed here; the
// rectangle, clipping distances and camera depend on the game and are set in CopyData.
ZVROUserInterface::ZVROUserInterface(UIManager* manager) : mUIManager(manager)
{
    sMiniMapViewport.SetFieldOfView(kMiniMapFieldOfView);
    sMiniMapViewport.SetDepthRange(0.0f, 1.0f);
}

void ZVROUserInterface::CopyData()
{
    if (mUIManager != nullptr) mUIManager->CopyData();
    ZVUIGameView view;
    if (sGameView) sGameView(view);
    mInGameFormVisible = mUIManager != nullptr && view.mInGameForm != nullptr && mUIManager->IsFormVisible(view.mInGameForm);
    mHasMiniMap = view.mHasMiniMap;
    mHasEffectManager = view.mHasEffectManager;

    const GERectangle& m = view.mMiniMapRectangle;
    // A rectangle without width or height would give the viewport no area, so it takes the 1 by 1
    // fallback. That branch leaves the camera and clipping distances as they last were.
    if (view.mHasMiniMap && m.GetBottom() - m.GetTop() != 0.0f && m.GetRight() - m.GetLeft() != 0.0f) {
        // Right and bottom move out by one: edges 10 and 109 become 10 and 110, a span of 100.
        sMiniMapViewport.SetViewRectangle(
            MakeRectangle(m.GetLeft(), m.GetTop(), m.GetRight() + 1.0f, m.GetBottom() + 1.0f));
        const float c = static_cast<float>(view.mMapWidth + view.mMapHeight) * 0.5f;
        const float z = view.mMesh != nullptr ? view.mMesh->GetMeshZ(c, c) : 0.0f;
        const float larger = static_cast<float>(std::max(view.mMapWidth, view.mMapHeight));
        // The distance at which half the diagonal of a square of side larger - 2 fills half the 10
        // degree field of view. For a 128 by 128 map, 126 * 0.7071 = 89.1, times 1 / tan(5
        // degrees) = 11.43, gives a d of about 1018.
        const float d = (1.0f / std::tan(kMiniMapFieldOfView * 0.5f)) * ((larger - 2.0f) * 0.70710677f);
        // With the camera at z + d looking down, the two planes keep the slab from 12 units above
        // z to 10 units below it.
        sMiniMapViewport.SetFrontClippingDistance(d - 12.0f);
        sMiniMapViewport.SetRearClippingDistance(d + 10.0f);
        sMiniMapCamera.SetFastOrientationYPR(0.7853982f, -1.5707964f, 0.0f);
        sMiniMapCamera.SetPosition(c, c, z + d);
        sMiniMapViewport.SetCamera(sMiniMapCamera);
    } else {
        sMiniMapViewport.SetViewRectangle(MakeRectangle(0.0f, 0.0f, 1.0f, 1.0f));
    }
}

void ZVROUserInterface::Render()
{
    if (mUIManager == nullptr) return;
    GERasterizer* r = mUIManager->GetRasterizer();
    if (r == nullptr) return;
    const unsigned long s = mUIManager->GetScreen();

    // Fog and the alpha reference are saved here and put back at the end. The blending, lighting,
    // culling and shader settings below stay in force after the method returns.
    const unsigned long fog = r->GetFog(s);
    const float alphaReference = r->GetAlphaTestingRefValue(s);

    r->SetFog(0, s);
    r->SetShadingColorSource(1, s);
    r->SetStencilBufferState(0, s);
    r->SetLighting(0, s);
    r->SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), s);
    r->SetAmbientIntensity(1.0f, s);
    r->SetAmbientIntensityModifier(1.0f, s);
    r->SetBlending(4, 5, s);
    r->SetAlphaTestingRefValue(0.0f, s);
    r->SetZBuffer(0, s);
    r->SetCulling(0);
    r->SetPixelShader(0, s);
    r->SetVertexShader(0, s);
    r->SetSpecular(0, s);

    // Read once, so the test and the opacity agree even if another thread moves the fade
    // meanwhile. At 0.3 the black quad gets opacity 0.7; at 1.0 it is skipped.
    const float brightness = sSceneBrightness.load();
    if (brightness != 1.0f) {
        GEViewport& current = r->GetViewport(s);
        float nearDepth = 0.0f;
        float farDepth = 1.0f;
        current.GetDepthRange(nearDepth, farDepth);
        const unsigned long zMode = r->GetZBuffer(s);
        // A copy takes the squeezed depth range for the quad, then the original range again before
        // the interface is drawn.
        GEViewport veiled = current;
        veiled.SetDepthRange(0.00001f, 0.00001f);
        r->SetViewport(veiled, s);
        r->SetZBuffer(2, s);
        r->DrawScreenQuad(GEColor(0.0f, 0.0f, 0.0f), 1.0f - brightness, s);
        veiled.SetDepthRange(nearDepth, farDepth);
        r->SetViewport(veiled, s);
        r->SetZBuffer(zMode, s);
    }

    GEScreen* screen = r->GetScreen(s);
    float width = 0.0f;
    float height = 0.0f;
    if (screen != nullptr) {
        width = static_cast<float>(screen->GetCapturedVideoMode().mWidth);
        height = static_cast<float>(screen->GetCapturedVideoMode().mHeight);
    }
    sScreenViewport.SetViewRectangle(MakeRectangle(0.0f, 0.0f, width, height));
    r->SetViewport(sScreenViewport, s);

    mUIManager->DrawPolygons();

    if (mInGameFormVisible && mHasEffectManager && mHasMiniMap && sDrawEffects) {
        r->SetViewport(sMiniMapViewport, s);
        sDrawEffects(kMiniMapEffectLayer, *r, sMiniMapCamera, s);
        r->SetViewport(sScreenViewport, s);
    }

    r->SetFog(fog, s);
    r->SetAlphaTestingRefValue(alphaReference, s);
    r->SetAmbientIntensityModifier(sBrightnessSetting.load(), s);
}

void ZVROUserInterface::RenderSecondPass()
{
    if (mUIManager == nullptr) return;
    mUIManager->DrawTextA();
    // The queued text is flushed before DrawEffects runs. The two manager calls do not depend on a
    // rasterizer being there.
    if (GERasterizer* r = mUIManager->GetRasterizer()) r->DrawQueuedText(mUIManager->GetScreen());
    mUIManager->DrawEffects();
}
