#pragma once
// What the unit classes tell the layers that draw the ground when they
// change it (a building raised or levelled, a strip of wall laid): the
// renderer makes its terrain again, and the effects' ground marks over a
// rectangle of tiles lie on the new heights. The shell installs them with
// the game's process-wide objects; unset, nothing is told.

#include <cstdint>
#include <functional>

struct ZVTerrainChangeHooks {
    std::function<void()> mTerrainChanged;
    std::function<void(int32_t x0, int32_t y0, int32_t x1, int32_t y1)> mGroundChanged;
};
ZVTerrainChangeHooks& ZVGetTerrainChangeHooks();
