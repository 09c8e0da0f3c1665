#pragma once
// What the unit-side layers (ground shadows, units, effects) read of the
// game besides their records: the rasterizer and screen they draw on, the
// current environment, the brightness setting, and the steps of the frame
// that other parts of the game own. Start-up fills it; the layers draw
// nothing while the rasterizer is missing.

#include <cstdint>
#include <functional>

#include "halvenmoor/render/ZVNameBanners.h"

class GERasterizer;
class RTSEnvironment;
class ZVUnit;

struct ZVUnitLayerServices {
    GERasterizer* mRasterizer = nullptr;
    unsigned long mScreen = 0;
    const RTSEnvironment* mEnvironment = nullptr;
    // The "Brightness" setting: the ambient intensity modifier passes that
    // set it to 1 put back.
    float mBrightness = 1.0f;
    // The copy step's once-per-frame work: the frame view update and the
    // unit render lists (whichever layer asks first runs them).
    std::function<void()> mPrepareUnitFrame;
    // Collects the map's effects in view into the effects render list.
    std::function<void()> mCollectEffects;
    // The graphics thread's animation phase (the camera path's dashes run
    // with it).
    float mAnimationPhase = 0.0f;
    // Where a ray meets the terrain (the map's intersection), used in the
    // copy step for camera markers without a look-at point.
    ZVTerrainHit mTerrainHit;
    // Copy step: whether the unit's shadow volume may come from the
    // rasterizer's cache this frame (the map's day-night blend is not
    // moving, the unit is ready, at rest and not in its excluded states).
    // Unset: never cached.
    std::function<bool(const ZVUnit&)> mShadowMayBeCached;
    // The "Render Reflections" setting, read by the water layer.
    bool mRenderReflections = false;
    // Draws one layer of effects with the world camera.
    std::function<void(uint32_t layer, GERasterizer&, unsigned long screen)> mDrawEffectLayer;
};

ZVUnitLayerServices& ZVGetUnitLayerServices();
