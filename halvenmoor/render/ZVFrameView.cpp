/*
 * Settles what a frame looks at, then readies the terrain for it. UpdateFrameView advances the
 * picture effects, moves the camera and copies the resulting viewport to the rasterizer and to
 * gFrameViewport, once until CopyData clears its flag. PrepareTerrainTechniques compares that copy
 * and the reveal state with those of the last preparation, asks the mesh for its visible part, and
 * has the techniques prepare their textures when something calls for it.
 */
#include "halvenmoor/render/ZVFrameView.h"

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETechnique.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVGraphicsSetup.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVRenderObject.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

GEViewport gFrameViewport;
std::atomic<bool> gForceTerrainPreparation{false};
std::atomic<bool> gVisibleTerrainRebuilt{false};

namespace {
ZVFrameViewServices gServices;
uint32_t gLastCameraTime = 0;
bool gHasCameraTime = false;
uint8_t gStoredReveal = 0;
// The camera the visible terrain was last worked out for.
GETransformation gTerrainCamera;

bool DefaultRevealState()
{
    return !ZVMap::GetFogOfWarEnabled() || !ZVMap::GetFogOfWarShown() || ZVGetUnitServices().mEditorMode;
}
} // namespace

ZVFrameViewServices& ZVGetFrameViewServices() { return gServices; }
uint8_t ZVGetStoredRevealState() { return gStoredReveal; }

void ZVRenderObject::UpdateFrameView()
{
    if (gViewUpdatedThisFrame.load()) return;
    ZVGraphics* graphics = gGraphicsThread;
    // Runs before the viewport is copied below, because the movie bars may change gMainViewport's
    // rectangle and aspect ratio.
    if (graphics != nullptr) graphics->AdvanceFrameEffects();
    const uint32_t now = graphics != nullptr ? graphics->GetFrameStartTime() : 0;
    // The first call takes the present time as its base, so the camera does not start with a jump
    // as long as the clock's whole reading.
    if (!gHasCameraTime) {
        gLastCameraTime = now;
        gHasCameraTime = true;
    }
    const bool mayMove = gServices.mCameraMayMove == nullptr || gServices.mCameraMayMove();
    if (now != gLastCameraTime && mayMove) {
        // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFFB to 5 is still 10 ms.
        const uint32_t elapsed = now - gLastCameraTime;
        gLastCameraTime = now;
        if (gServices.mMoveCamera != nullptr) gServices.mMoveCamera(elapsed);
    }
    gMainViewport.SetCamera(gWorld.GetCameraTransformation());
    if (graphics != nullptr && graphics->GetRasterizer() != nullptr)
        graphics->GetRasterizer()->SetViewport(gMainViewport, graphics->GetScreenIndex());
    gFrameViewport = gMainViewport;
    gViewUpdatedThisFrame.store(true);
}

void ZVRenderObject::PrepareTerrainTechniques()
{
    ZVGraphics* graphics = gGraphicsThread;
    GERasterizer* r = graphics != nullptr ? graphics->GetRasterizer() : nullptr;
    if (r == nullptr) return;
    const unsigned long screen = graphics->GetScreenIndex();
    GEViewport& viewport = r->GetViewport(screen);
    const uint8_t reveal = (gServices.mRevealState != nullptr ? gServices.mRevealState() : DefaultRevealState()) ? 1 : 0;
    const bool changed = !gTerrainPrepared.load() || reveal != gStoredReveal;
    if (changed) {
        gStoredReveal = reveal;
        UpdateFrameView();
    }
    GEMeshInterface* mesh = graphics->GetCurrentMeshInterface();
    // A camera that moved sees other terrain (and other units) even while
    // the mesh itself stays as it was.
    const bool cameraMoved = !(gFrameViewport.GetCamera() == gTerrainCamera);
    const bool visibleChanged = mesh != nullptr && mesh->UpdateVisibleTerrain(viewport, screen, changed || cameraMoved);
    // Kept back while there is no mesh, so a camera move made meanwhile still counts when one
    // appears.
    if (mesh != nullptr) gTerrainCamera = gFrameViewport.GetCamera();
    gVisibleTerrainRebuilt.store(visibleChanged);
    // A scene dimmed by a fade prepares the techniques on each call, since its brightness can
    // differ from the last one even where the visible terrain does not.
    if (visibleChanged || gForceTerrainPreparation.load() || graphics->GetFrameEffects().mBrightness < 1.0f) {
        RTSMap* map = gWorld.GetMap();
        // Looked up afresh because the map can change between games; ReleaseWorldRendering clears
        // the same pointer.
        gTerrainParameters.mTerrainMesh = map != nullptr ? map->GetTerrainMesh() : nullptr;
        gTerrainParameters.mViewport = &gFrameViewport;
        RTSEnvironment* environment = gServices.mCurrentEnvironment != nullptr ? gServices.mCurrentEnvironment() : nullptr;
        // The environment fills the shared parameters before the loop hands them to the
        // techniques.
        if (environment != nullptr) environment->FillTerrainParameters(gTerrainParameters, graphics->GetFrameStartTime());
        for (unsigned long i = 0; i < kzvEngineTechniqueCount; ++i)
            if (GETechnique* t = ZVGetEngineTechnique(i)) t->PrepareTextures(&gTerrainParameters, r, screen);
        gForceTerrainPreparation.store(false);
    }
    gTerrainPrepared.store(true);
}
