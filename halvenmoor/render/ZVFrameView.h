#pragma once
// What the frame view and the terrain preparation share with the layers:
// the frame's copy of the game viewport, the flags that make the first
// caller of a frame do the work, and the services of other parts of the game
// they call (the camera control, the reveal state, the current
// environment), which those install.

#include <atomic>
#include <cstdint>

#include "corvane/graphics/GEViewport.h"

class RTSEnvironment;

// The game viewport as it stood after this frame's camera move; level of
// detail and depths read it.
extern GEViewport gFrameViewport;
// A map value the environment tracks changed: prepare the terrain
// techniques on the next frame even when the visible terrain did not change.
extern std::atomic<bool> gForceTerrainPreparation;
// The last terrain preparation found the visible terrain rebuilt (the fog
// levels then start again).
extern std::atomic<bool> gVisibleTerrainRebuilt;

struct ZVFrameViewServices {
    // Moves the camera control by the elapsed milliseconds and gives the
    // world its transformation (the game screen installs it).
    void (*mMoveCamera)(uint32_t elapsed) = nullptr;
    // Whether the camera may move: a game is in progress or the interface
    // does not block the camera. True while unset.
    bool (*mCameraMayMove)() = nullptr;
    // 1 when the local player sees the whole map, the editor is open or the
    // fog of war is off.
    bool (*mRevealState)() = nullptr;
    RTSEnvironment* (*mCurrentEnvironment)() = nullptr;
};
ZVFrameViewServices& ZVGetFrameViewServices();
// The reveal state the terrain was last prepared for.
uint8_t ZVGetStoredRevealState();
