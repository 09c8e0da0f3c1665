#pragma once
// A click on the minimap: a look at the point (mode 0), kept inside the
// map's camera boundary, or an order of the selection to it (mode 1): the
// rally point of a selection of rallying buildings, else a move facing away
// from the selection. Orders leave at once; looks move this machine's
// camera only.

#include <array>
#include <cstdint>
#include <functional>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPlane.h"
#include "halvenmoor/uishell/ZVAction.h"

class ZVCameraControl;

// Moves a point onto the camera boundary: for each of the two pairs, onto
// the first plane when the point lies on or below it, else onto the second
// when on or below that one.
GE3DPoint ZVClampToCameraBoundary(const GE3DPoint& point, const std::array<GE3DPlane, 4>& planes);

class ZVAMiniMap : public ZVAction {
public:
    ZVAMiniMap() : ZVAction(false) {}
    long Execute() override;

    GE2DPoint mPoint;
    uint32_t mMode = 0;
    uint32_t mModifiers = 0;

    // The minimap's point transformation to the world.
    std::function<void(const GE2DPoint& minimap, float& x, float& y)> toWorld;
    // The tile at a point, exactly (floor(v + 0.5)) or else the closest.
    std::function<bool(int32_t x, int32_t y)> hasTile;
    std::function<void(float x, float y, int32_t& tileX, int32_t& tileY)> closestTile;
    std::function<float(float x, float y)> terrainHeight;
    // The map's two pairs of camera boundary planes; false without a map.
    std::function<bool(std::array<GE3DPlane, 4>& planes)> cameraBoundary;
    ZVCameraControl* mCamera = nullptr;
    // Where the last look went.
    GE3DPoint mLastLook;
};
