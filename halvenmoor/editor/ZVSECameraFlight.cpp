/*
 * Turns a stored camera path into waypoints in path order, then starts the flight once they are
 * all queued.
 */
#include "halvenmoor/editor/ZVSECameraFlight.h"

#include <algorithm>

#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"

void ZVSEFlyCameraPath(ZVCameraControl& camera, const ZVSMCameraPath& path)
{
    camera.SkipToPathEnd();
    camera.SetZoomStyle(3);
    camera.SetZoom(0.0f);
    const uint32_t duration = path.GetDuration();
    // A duration of 250 gives 1 / 2.5 = 0.4; zero skips the division and makes the waypoints
    // instant.
    const float rate = duration > 0 ? 1.0f / (float(duration) * 0.01f) : 1.0f;
    const size_t count = std::min(path.mUnits.size(), path.mLengths.size());
    float reached = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        // Added before the lookup, so a missing camera's stretch still counts: lengths 0, 30 and
        // 10 of a total 40 put the third at 1 even without the second.
        reached += path.mLengths[i];
        const auto* unit = dynamic_cast<const ZVUnit*>(gWorld.GetUnit(path.mUnits[i]));
        if (unit == nullptr) continue;
        ZVCCScriptWaypoint waypoint;
        // From the camera as it is now, at the zoom just set.
        waypoint.mOffset = camera.mToOffset;
        waypoint.mFieldOfView = camera.mToFieldOfView;
        camera.GetRideOrientation(*unit, 0.0f, waypoint.mOrientation);
        const GE3DPoint& p = unit->GetPosition3D();
        waypoint.mFocus = GEVector(p.GetX(), p.GetY(), p.GetZ());
        waypoint.mTime = path.mTotalLength > 0.0f ? reached / path.mTotalLength : 0.0f;
        waypoint.mSpeed = rate;
        waypoint.mInstant = duration == 0 ? 1 : 0;
        camera.AddPathWaypoint(waypoint);
    }
    camera.StartPath();
}
