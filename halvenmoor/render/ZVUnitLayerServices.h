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
    // Draws one layer of effects with the world camera.
    std::function<void(uint32_t layer, GERasterizer&, unsigned long screen)> mDrawEffectLayer;
};

ZVUnitLayerServices& ZVGetUnitLayerServices();
