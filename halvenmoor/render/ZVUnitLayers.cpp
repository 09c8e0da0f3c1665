/*
 * Connects the unit-side layers to the running game. ZVInstallUnitLayers creates the layer objects
 * and stores callbacks; the work happens later, when the frame calls them. One refreshes the
 * rasterizer, screen and environment and then prepares the unit frame, one collects the visible
 * effects, and one fills the render-list frame from the graphics thread and the world. The
 * callbacks capture nothing and read the globals on each call, so a changed map or graphics thread
 * is picked up by the next frame.
 */
#include "halvenmoor/render/ZVUnitLayers.h"

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GERasterizer.h"
#include "halvenmoor/effects/ZVEffect.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVROEffects.h"
#include "halvenmoor/render/ZVROGroundShadows.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/render/ZVVisibleEffects.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The frame's rasterizer, screen and environment, refreshed each copy step.
void RefreshLayerServices()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    // Without a graphics thread the rasterizer, screen and reflection setting keep their last
    // values; the environment is refreshed either way.
    if (ZVGraphics* graphics = gGraphicsThread) {
        services.mRasterizer = graphics->GetRasterizer();
        services.mScreen = graphics->GetScreenIndex();
        services.mRenderReflections = graphics->GetFrameSettings().mRenderReflections;
    }
    ZVFrameViewServices& view = ZVGetFrameViewServices();
    services.mEnvironment = view.mCurrentEnvironment != nullptr ? view.mCurrentEnvironment() : nullptr;
}

} // namespace

uint32_t ZVPresentedFrameCount::Advance(unsigned long counted)
{
    // The first reading only sets the base, as the statistic may already stand anywhere in its
    // cycle; the count stays 0.
    if (!mHasCounted) {
        mHasCounted = true;
        mLastCounted = counted;
        return mCount;
    }
    // Fewer than twelve frames are shown between two gatherings; a value
    // out of the statistics' range counts as one frame when it changed.
    unsigned long shown = counted != mLastCounted ? 1 : 0;
    // Adding 12 before subtracting keeps the unsigned difference from wrapping below zero: last
    // 10, now 2 gives (2 + 12 - 10) % 12 = 4 frames.
    if (counted < kStatisticsFrames && mLastCounted < kStatisticsFrames)
        shown = (counted + kStatisticsFrames - mLastCounted) % kStatisticsFrames;
    mLastCounted = counted;
    mCount += uint32_t(shown);
    return mCount;
}

void ZVGatherDefaultRenderListFrame(ZVRenderListFrame& frame)
{
    // Read on the graphics thread only.
    static ZVPresentedFrameCount sPresented;
    ZVGraphics* graphics = gGraphicsThread;
    if (graphics != nullptr) {
        frame.mFrameTime = graphics->GetFrameStartTime();
        if (GEMeshInterface* mesh = graphics->GetCurrentMeshInterface()) {
            // The frame borrows the region by address, so it must not be used after the region is
            // gone.
            frame.mRegion = &mesh->GetVisibleRegion(2);
            // Nothing is mirrored while no water is in view.
            frame.mWaterLevel = mesh->GetVisibleWaterTilePercentage();
        }
        // With no current screen the counter does not advance, and the next reading is compared
        // with the last one taken.
        if (GERasterizer* r = graphics->GetRasterizer())
            if (GERasterizer::Screen* screen = r->GetCurrentScreen(graphics->GetScreenIndex()))
                frame.mPresentedFrames = sPresented.Advance(screen->mFramesCounted);
    }
    frame.mMap = dynamic_cast<ZVMap*>(gWorld.GetMap());
    frame.mGameTimeMs = ZVGetSimulationClock().mNowMs;
    // Brightness eases and new units fade in only while the frames run on
    // undisturbed (the terrain layer's copy step, earlier in the frame,
    // tells).
    frame.mIncremental = ZVGetIncrementalFrame();
    // Zoomed far out, only units by the water are mirrored.
    frame.mCameraZoom = gWorld.mCameraControl.mZoom;
    frame.mLocalPlayerSlot = gWorld.mLocalPlayer;
    frame.mPicker = gUnitPicker;
    frame.mCopying = gCopyingManager;
    frame.mGhosts = &gWorld.GetGhosts();
}

void ZVInstallUnitLayers()
{
    ZVGameRenderObjects& objects = gGameRenderObjects;
    // Layers that exist are kept, so a second call creates no duplicates.
    if (objects.mGroundShadows == nullptr) objects.mGroundShadows = new ZVROGroundShadows();
    if (objects.mEffects == nullptr) objects.mEffects = new ZVROEffects();

    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    services.mPrepareUnitFrame = [] {
        RefreshLayerServices();
        ZVPrepareUnitFrame();
    };
    services.mCollectEffects = [] {
        ZVGraphics* graphics = gGraphicsThread;
        auto* map = dynamic_cast<ZVMap*>(gWorld.GetMap());
        GEMeshInterface* mesh = graphics != nullptr ? graphics->GetCurrentMeshInterface() : nullptr;
        if (map == nullptr || mesh == nullptr || map->GetEffectsTable() == nullptr) {
            // Without this the list would still show the effects of an earlier frame.
            ZVGetEffectsRenderList().Clear();
            return;
        }
        ZVCollectVisibleEffects(mesh->GetVisibleRegion(2), *map->GetEffectsTable(), int32_t(gWorld.mLocalPlayer),
                                graphics->GetFrameStartTime(), ZVGetEffectsRenderList());
    };
    ZVRenderListServices& lists = ZVGetRenderListServices();
    // A gatherer installed earlier wins; the default only fills an empty slot.
    if (!lists.mGatherFrame)
        lists.mGatherFrame = [](ZVRenderListFrame& frame, ZVRenderListContext& context) {
            ZVGatherDefaultRenderListFrame(frame);
            context.mCameraHeading = ZVComputeCameraHeading(gWorld.GetCameraTransformation());
        };
}
