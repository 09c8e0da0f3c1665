#pragma once
// The units of a game on screen: what the unit layers, the render lists and
// the unit techniques read of the game and its settings.
//
// - The techniques' media source: each unit descriptor's models and
//   textures, loaded on the graphics thread the first time a unit of it is
//   drawn, released with the world's render data.
// - The unit layer's frame facts (quality, movie mode, screenshots, screen
//   size) and the render lists' frame (the settings, the local selection,
//   the map's reveal option, the water level, the stencil buffer), and
//   which units are mirrored in water: ships and trees, zoomed far out only
//   on the tiles the reflection mask marks.
// - In the scenario editor, whether its camera markers and paths show, and
//   the markers of the path its camera tab has chosen, which the unit layer
//   previews as curves.
// - Whether a unit's shadow volume may come from the rasterizer's cache.
// - The world render data's set-up and release: the circle and bar models,
//   the ground-shadow model, the records, the media.

#include <cstdint>
#include <string>
#include <vector>

#include "halvenmoor/render/ZVNameBanners.h"

class ZVSMCameraPath;
class ZVUnitMediaLibrary;
class ZVWorld;

void ZVInstallUnitDrawing();
void ZVRemoveUnitDrawing();

// The media source installed (null before ZVInstallUnitDrawing).
ZVUnitMediaLibrary* ZVGetUnitMediaLibrary();

// The counts of the frame last built: units and trees in the lists, and
// those drawn with a model of their own.
struct ZVUnitDrawCounts {
    uint32_t mUnits = 0;
    uint32_t mTrees = 0;
    uint32_t mUnitsWithModels = 0;
    uint32_t mTreesWithModels = 0;
    // Groups of shadow casters (ground shadows by texture, shadow volumes).
    uint32_t mShadowGroups = 0;
};
ZVUnitDrawCounts ZVGetUnitDrawCounts();
// "units drawn U of N, trees drawn T of M, shadow groups S": the trace line written when the
// game's render data go, with the most of each count in one frame.
std::string ZVDescribeUnitDrawCounts(const ZVUnitDrawCounts& counts);

// The markers of a camera path as the editor's view previews them, in the
// path's order: each marker's camera transformation (a marker being placed,
// not on the map yet, stands at the world's first placement preview when
// that is a marker's), looking where its view meets the ground. Ids that
// name no unit with a full record are passed over.
std::vector<ZVCameraMarkerCopy> ZVCopyCameraPathMarkers(const ZVSMCameraPath& path, const ZVWorld& world);
