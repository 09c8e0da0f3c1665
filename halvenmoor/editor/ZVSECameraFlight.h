#pragma once
// A camera path flown by the world's camera: through the path's camera
// units in order, each reached at its share of the path's length, the
// whole in the path's playing time; a unit that is gone is passed by. Any
// flight under way ends first. The game's View effect and the editor's
// Play button both fly a path this way.

#include <cstdint>

class ZVCameraControl;
class ZVSMCameraPath;

void ZVSEFlyCameraPath(ZVCameraControl& camera, const ZVSMCameraPath& path);
