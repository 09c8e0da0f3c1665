#pragma once

#include <cstdint>
// Puts the unit-side layers into the game: creates the ground-shadow and
// effects layers in the game's render-object set, and installs the default
// frame services (the once-per-frame view and list build, the effects
// collection, the rasterizer, screen and environment of the graphics
// thread). Start-up calls it once the graphics thread exists; what the
// frame reads of the local player, the selection and the settings comes
// from ZVGetRenderListServices().mGatherFrame and ZVROUnits::sFrameFacts,
// which the game screen installs.

void ZVInstallUnitLayers();
// Fills the frame's defaults from the graphics thread and the world: the
// visible region and the share of water in view, the map, the frame time
// and presented-frame count, the incremental-frame flag, the camera's zoom,
// the local player's number and the rasterizer services.
struct ZVRenderListFrame;
void ZVGatherDefaultRenderListFrame(ZVRenderListFrame& frame);

// The presented-frame count the unit layers keep their caches by (records,
// buckets): it runs on for the whole program, where the rasterizer's frame
// statistics, read as `counted`, start over every twelve shown frames. A
// frame drawn but not shown (a screenshot's) keeps the count of the last.
class ZVPresentedFrameCount {
public:
    // The frames the statistics count before they start over.
    static constexpr unsigned long kStatisticsFrames = 12;

    uint32_t Advance(unsigned long counted);

private:
    unsigned long mLastCounted = 0;
    uint32_t mCount = 0;
    bool mHasCounted = false;
};
