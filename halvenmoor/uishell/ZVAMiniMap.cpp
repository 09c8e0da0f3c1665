/*
 * Turns a minimap click into a camera look or an order to the selection. Execute maps the click to
 * a world point and a tile, then splits on mMode: the order measures from the middle of the
 * selection, the look clamps its point with ZVClampToCameraBoundary before it moves the camera.
 * toWorld is the one callback it can't do without.
 */
#include "halvenmoor/uishell/ZVAMiniMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/graphics/GEVector.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/uishell/ZVClickScene.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVWorld gWorld;

namespace {

// The point moved along the plane's normal onto it.
GE3DPoint OntoPlane(const GE3DPoint& p, const GE3DPlane& plane)
{
    const GEVector& n = plane.GetNormal();
    // Squared length, so t counts in normals: with normal (0, 0, 2) and signed distance 6, t is
    // -1.5 and the point moves down by 3. A zero normal has no direction and would divide by zero.
    const float length = n.GetX() * n.GetX() + n.GetY() * n.GetY() + n.GetZ() * n.GetZ();
    if (length == 0.0f) return p;
    const float t = -plane.GetSignedDistance(p) / length;
    return GE3DPoint(p.GetX() + t * n.GetX(), p.GetY() + t * n.GetY(), p.GetZ() + t * n.GetZ());
}

} // namespace

GE3DPoint ZVClampToCameraBoundary(const GE3DPoint& point, const std::array<GE3DPlane, 4>& planes)
{
    GE3DPoint p = point;
    // Planes 0 and 1, then 2 and 3. The second pair tests the point as the first pair left it, so
    // the order of the pairs can matter.
    for (size_t pair = 0; pair < 4; pair += 2) {
        if (planes[pair].IsPointOnOrBelowPlane(p))
            p = OntoPlane(p, planes[pair]);
        else if (planes[pair + 1].IsPointOnOrBelowPlane(p))
            p = OntoPlane(p, planes[pair + 1]);
    }
    return p;
}

long ZVAMiniMap::Execute()
{
    if (mMode > 1 || !toWorld) return 0;
    float x = 0, y = 0;
    toWorld(mPoint, x, y);
    // Rounds to the nearest whole tile, halves upward: 3.5 gives 4 and -0.5 gives 0.
    auto tileX = static_cast<int32_t>(std::floor(x + 0.5f)), tileY = static_cast<int32_t>(std::floor(y + 0.5f));
    const bool found = hasTile && hasTile(tileX, tileY);
    if (!found && closestTile) closestTile(x, y, tileX, tileY);

    if (mMode == 1) {
        const ZVClickScene* scene = ZVUIGetClickScene();
        if (scene == nullptr) return 0;
        const std::vector<ZVClickUnit> selection = scene->GetSelection();
        if (selection.empty()) return 0;
        const uint8_t shift = (mModifiers & 1) != 0 ? 1 : 0;
        const bool ctrl = (mModifiers & 2) != 0;
        // Grows a bounding box, whose middle is not the average: units at x 0, 1 and 10 give 5.
        float left = selection[0].mX, right = left, top = selection[0].mY, bottom = top;
        bool rallyFlag = false;
        for (const ZVClickUnit& u : selection) {
            left = std::min(left, u.mX);
            right = std::max(right, u.mX);
            top = std::min(top, u.mY);
            bottom = std::max(bottom, u.mY);
            rallyFlag = rallyFlag || u.mCommandFlags[5];
        }
        const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
        // Orders go to the tile, while the facing angle is taken from the unrounded click.
        const auto tx = static_cast<float>(tileX), ty = static_cast<float>(tileY);
        auto allOf = [&](uint32_t kind) {
            return std::all_of(selection.begin(), selection.end(), [&](const ZVClickUnit& u) { return u.mKind == kind; });
        };
        if ((allOf(2) || allOf(31)) && rallyFlag)
            ZVUISendToAll(new ZVMSetRallyGoal(selection[0].mID, tx, ty, kzvNoUnit, shift));
        else
            ZVUISendToAll(new ZVMPathTo(tx, ty, ctrl ? 0 : 1, 1, UMArcTan2(cx - x, y - cy), scene->GetMoveOption(),
                                        shift, 0, 0));
        return 0;
    }

    // A click on a real tile keeps its exact point; elsewhere the look snaps to the closest tile.
    // This comes before the height lookup, so the height belongs to the final point.
    if (!found) {
        x = static_cast<float>(tileX);
        y = static_cast<float>(tileY);
    }
    GE3DPoint p(x, y, terrainHeight ? terrainHeight(x, y) : 0.0f);
    std::array<GE3DPlane, 4> planes;
    if (cameraBoundary && cameraBoundary(planes)) p = ZVClampToCameraBoundary(p, planes);
    ZVCameraControl* camera = mCamera != nullptr ? mCamera : &gWorld.mCameraControl;
    camera->LookAt(GEVector(p.GetX(), p.GetY(), p.GetZ()), false, true);
    camera->SetZoom(camera->mZoom);
    camera->MarkDirty();
    // Keeps the clamped point, not the clicked one.
    mLastLook = p;
    return 0;
}
